/*
 * Tests how TSessionModule::TerminateApplication ends the application while a connecting window is
 * shown and an exit window exists. Without an update, the exit window is shown once, other windows
 * are hidden and a 2000 ms exit timer is armed. The call blocks in an event loop until the timer's
 * handler runs, and only then is quitting recorded. A zero-timer queued beforehand runs inside
 * that loop and calls the handler directly, instead of waiting two seconds. After an update, no
 * exit window appears and quitting happens at once.
 */
#include "ui/forms/TConnectingForm.h"
#include "ui/forms/TExitForm.h"

#include "ShellFixture.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts how often a window is shown.
class ShowCounter : public QObject {
public:
    // Returning false only observes the event; the Show still reaches the window.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
    int shows = 0;
};

class ShutdownTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        connecting = std::make_unique<TConnectingForm>();
        exitForm = std::make_unique<TExitForm>();
        exitForm->installEventFilter(&exitShows);
        connecting->show();
        // Put in ssConnecting, as it would be while the connecting window is up.
        SessionModule->SetState(ssConnecting);
    }
    void TearDown() override
    {
        exitForm.reset();
        connecting.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<TConnectingForm> connecting;
    std::unique_ptr<TExitForm> exitForm;
    ShowCounter exitShows;
};

TEST_F(ShutdownTest, ExitWindowStaysTwoSecondsThenTheApplicationEnds)
{
    bool timerArmed = false;
    int interval = 0;
    bool otherWindowsHidden = false;
    // This runs inside the loop that TerminateApplication enters while the exit window is up, so
    // it sees the timer armed before it fires the handler by hand.
    QTimer::singleShot(0, qApp, [&] {
        timerArmed = exitForm->ExitTimer()->isActive();
        interval = exitForm->ExitTimer()->interval();
        otherWindowsHidden = !connecting->isVisible();
        EXPECT_EQ(quitCalls, 0) << "the loop ends only after the exit window";
        exitForm->ExitTimerTimer();
    });

    SessionModule->TerminateApplication(false);

    EXPECT_EQ(exitShows.shows, 1);
    EXPECT_TRUE(timerArmed);
    EXPECT_EQ(interval, 2000);
    EXPECT_TRUE(otherWindowsHidden);
    EXPECT_FALSE(exitForm->isVisible());
    EXPECT_FALSE(connecting->isVisible());
    EXPECT_EQ(quitCalls, 1);
}

TEST_F(ShutdownTest, AfterAnUpdateTheApplicationEndsSilently)
{
    SessionModule->TerminateApplication(true);
    EXPECT_EQ(exitShows.shows, 0);
    // The silent path never arms the exit timer.
    EXPECT_FALSE(exitForm->ExitTimer()->isActive());
    EXPECT_FALSE(connecting->isVisible());
    EXPECT_EQ(quitCalls, 1);
}

TEST_F(ShutdownTest, ExitTimerIsIdleUntilTheWindowIsShown)
{
    EXPECT_FALSE(exitForm->ExitTimer()->isActive());
    // The exit window has the same size as the connecting window, 541 x 320.
    EXPECT_EQ(exitForm->size(), QSize(541, 320));
}

} // namespace
