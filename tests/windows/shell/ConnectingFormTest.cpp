/*
 * Tests the connecting window against the session module that ShellFixture builds in a temporary
 * data folder. Each test creates a fresh TConnectingForm after that session exists. The test then
 * sets the session's state and progress, fires one of the session hooks or calls UpdateProgress
 * directly, and reads back the status label, the progress bar and the form's visibility. Quitting
 * goes only to the fixture's counter, so Cancel and close can be checked without ending the test
 * run.
 */
#include "ui/forms/TConnectingForm.h"

#include "ShellFixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class ConnectingFormTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Made after the fixture's SetUp because the form registers itself on the live
        // SessionModule's hooks (OnConnecting, OnReady, OnCloseMainWindow), which later tests read
        // back.
        form = std::make_unique<TConnectingForm>();
    }
    void TearDown() override
    {
        // The form goes first, while SessionModule still points at a live session, so that its
        // destructor can clear the hooks it set there, as DestroyedFormLeavesNoHooks checks.
        form.reset();
        ShellFixture::TearDown();
    }
    std::unique_ptr<TConnectingForm> form;
};

TEST_F(ConnectingFormTest, LayoutAndStartState)
{
    EXPECT_EQ(form->size(), QSize(541, 320));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("CorvalenPoker"));
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Loading..."));
    EXPECT_EQ(form->StatusLabel->geometry(), QRect(16, 220, 393, 16));
    EXPECT_EQ(form->ProgressBar->geometry(), QRect(16, 245, 513, 20));
    EXPECT_EQ(form->CancelButton->geometry(), QRect(422, 290, 106, 21));
    EXPECT_TRUE(form->CancelButton->isHidden());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// One row: the bar's value before the update, the session progress to apply, and the bar value
// UpdateProgress must leave.
struct ProgressCase {
    const char *name;
    int bar;
    double progress;
    int expected;
};

class ProgressRule : public ConnectingFormTest, public ::testing::WithParamInterface<ProgressCase> {};

// The cases give the rule: progress is rounded, a step of exactly one point is ignored, two or
// more points are applied, reaching 0 or 100 always applies, and values past 100 are clamped. For
// example, 41.4 rounds to 41, one above the bar's 40, so the bar stays at 40, while 41.5 rounds to
// 42 and moves it.
TEST_P(ProgressRule, SinglePointStepsWaitButTheEndsAlwaysMove)
{
    form->ProgressBar->setValue(GetParam().bar);
    SessionModule->SetProgress(GetParam().progress);
    form->UpdateProgress();
    EXPECT_EQ(form->ProgressBar->value(), GetParam().expected);
}

// The lambda turns each row's name into its test name, so a failing rule shows up as a readable
// case.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressRule,
                         ::testing::Values(ProgressCase{"FortyToFortyOneStays", 40, 41, 40},
                                           ProgressCase{"FortyOneToFortyStays", 41, 40, 41},
                                           ProgressCase{"TwoPointsMove", 40, 42, 42},
                                           ProgressCase{"RoundedToFortyOneStays", 40, 41.4, 40},
                                           ProgressCase{"RoundedToFortyTwoMoves", 40, 41.5, 42},
                                           ProgressCase{"NinetyNineToHundredMoves", 99, 100, 100},
                                           ProgressCase{"OneToZeroMoves", 1, 0, 0},
                                           ProgressCase{"SyncStepSeventeen", 0, 17, 17},
                                           ProgressCase{"AboveTheRangeIsClamped", 50, 140, 100}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConnectingFormTest, HooksMirrorTheSession)
{
    // The state is set before the hook fires, and OnConnecting then shows the form with Cancel
    // available.
    SessionModule->SetState(ssConnecting);
    SessionModule->OnConnecting();
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Connecting to CorvalenPoker..."));
    EXPECT_FALSE(form->CancelButton->isHidden());
    EXPECT_TRUE(form->isVisible());

    struct Row {
        const char *name;
        TEventSlot<> *hook;
        const char *status;
    };
    const Row rows[] = {
        {"Synchronizing", &SessionModule->OnSynchronizing, "Synchronizing with CorvalenPoker Servers..."},
        {"ClientUpdate", &SessionModule->OnClientUpdateProgress, "Updating CorvalenPoker Client..."},
        {"GraphicsUpdate", &SessionModule->OnGraphicsUpdateProgress, "Updating CorvalenPoker Graphics..."},
    };
    // Starting at 10 and adding 20 gives 30, 50 and 70, each at least two points past the last, so
    // the one-point rule never holds a row back and the bar must equal the progress.
    int progress = 10;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        progress += 20;
        SessionModule->SetProgress(progress);
        // Calls the form's handler through the hook slot, which must report true.
        EXPECT_TRUE((*row.hook)());
        EXPECT_EQ(form->StatusLabel->text(), QString::fromLatin1(row.status));
        EXPECT_EQ(form->ProgressBar->value(), progress);
    }
    // The form also takes OnConnectionLost, and its handler reports true too.
    EXPECT_TRUE(SessionModule->OnConnectionLost.IsSet());
    EXPECT_TRUE(SessionModule->OnConnectionLost());

    // Once the session is ready the connecting window goes away.
    SessionModule->OnReady();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ConnectingFormTest, NotShownAgainOnceWorking)
{
    // In ssWorking the bar still follows the progress, but the form is not brought back on screen.
    SessionModule->SetState(ssWorking);
    SessionModule->SetProgress(100);
    form->UpdateProgress();
    EXPECT_EQ(form->ProgressBar->value(), 100);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ConnectingFormTest, CancelLeavesTheApplication)
{
    SessionModule->SetState(ssConnecting);
    form->show();
    // Cancel moves the session to ssTerminating and quits exactly once through the fixture's
    // counter.
    form->CancelButton->click();
    EXPECT_EQ(SessionModule->State(), ssTerminating);
    EXPECT_EQ(quitCalls, 1);
    EXPECT_FALSE(form->isVisible()) << "the shutdown closes the main window";
}

TEST_F(ConnectingFormTest, ClosingByHandAsksLikeCancel)
{
    bool asked = false;
    // With a connection open and UserLoggedIn answering false, closing the window must consult
    // UserLoggedIn and then quit once, the same as Cancel does.
    SessionModule->ConnectionOpen = [] { return true; };
    SessionModule->UserLoggedIn = [&] {
        asked = true;
        return false;
    };
    form->show();
    form->close();
    EXPECT_TRUE(asked);
    EXPECT_EQ(quitCalls, 1);
}

TEST_F(ConnectingFormTest, MessageForTheLobbyShowsItWhileWorking)
{
    int shown = 0;
    SessionModule->OnShowLobby.Set(nullptr, [&] { ++shown; });
    // sendEvent delivers the custom event at once, so the count can be read straight after. The
    // lobby hook only runs while the session is in ssWorking.
    QEvent message(static_cast<QEvent::Type>(TConnectingForm::ShowLobbyMessage));
    QApplication::sendEvent(form.get(), &message);
    EXPECT_EQ(shown, 0);
    SessionModule->SetState(ssWorking);
    QApplication::sendEvent(form.get(), &message);
    EXPECT_EQ(shown, 1);
}

TEST_F(ConnectingFormTest, DestroyedFormLeavesNoHooks)
{
    // Destroying the form ahead of the fixture's teardown must leave every hook it set on the
    // session unset.
    form.reset();
    EXPECT_FALSE(SessionModule->OnConnecting.IsSet());
    EXPECT_FALSE(SessionModule->OnReady.IsSet());
    EXPECT_FALSE(SessionModule->OnCloseMainWindow.IsSet());
}

} // namespace
