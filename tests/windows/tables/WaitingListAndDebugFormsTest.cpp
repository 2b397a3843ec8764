// The waiting-list join window, the seat offer window with its countdown and re-show, and
// the debug window's repeating actions.
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "tables/WaitingLists.h"
#include "tables/forms/TDebugForm.h"
#include "tables/forms/TWaitingListJoinForm.h"
#include "tables/forms/TWaitingListTakePlaceForm.h"

#include "RecordingPresenter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class WaitingListFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lists = std::make_unique<cr::WaitingLists>();
        cr::WaitingLists::Requests r;
        // Register records one line as "register ID Group Count". The join test shows the unused
        // choice arriving as zeros: joining the table gives "register 12 0 0" and joining the
        // group gives "register 0 3 5".
        r.Register = [this](int ID, int Group, int Count) {
            sent << QStringLiteral("register %1 %2 %3").arg(ID).arg(Group).arg(Count);
            return true;
        };
        // Decline records the table ID and the reason text. Returning true reports the request as
        // sent.
        r.Decline = [this](int ID, const QString &Reason) {
            sent << QStringLiteral("decline %1 %2").arg(ID).arg(Reason);
            return true;
        };
        lists->SetRequests(r);
        join = std::make_unique<TWaitingListJoinForm>();
        offer = std::make_unique<TWaitingListTakePlaceForm>();
    }

    // Teardown runs in reverse of creation: the two windows are released before the waiting lists
    // that drive them.
    void TearDown() override
    {
        offer.reset();
        join.reset();
        lists.reset();
    }

    RecordingPresenter presenter;
    std::unique_ptr<cr::WaitingLists> lists;
    std::unique_ptr<TWaitingListJoinForm> join;
    std::unique_ptr<TWaitingListTakePlaceForm> offer;
    // Holds one entry per request, in call order. Tests compare it whole, or by its last entry or
    // its size.
    QStringList sent;
};

TEST_F(WaitingListFormsTest, JoinWindowJoinsTheTableOrTheGroupWithItsPlayerCount)
{
    // The arguments are table ID 12, group 3, table name "Aurora" and 4 users ahead. The window
    // opens with the table choice checked, so the player-count spin box is disabled.
    lists->OnWaitingListJoinShow(12, 3, QStringLiteral("Aurora"), 4);
    ASSERT_TRUE(join->isVisible());
    EXPECT_EQ(join->windowTitle(), QStringLiteral("CorvalenPoker - Join the Hold'em waiting list..."));
    EXPECT_EQ(join->TableRadioButton->text(), QStringLiteral("Aurora table"));
    EXPECT_EQ(join->TablePlayersLabel->text(), QStringLiteral("There are 4 users before you."));
    EXPECT_TRUE(join->TableRadioButton->isChecked());
    EXPECT_FALSE(join->PlayersSpinEdit->isEnabled());

    // With the table chosen, Join sends the table ID and zeros for group and count, then hides the
    // window.
    join->JoinButton->click();
    EXPECT_FALSE(join->isVisible());
    EXPECT_EQ(sent, QStringList({QStringLiteral("register 12 0 0")}));

    // Shown again with 0 users ahead. Choosing the group enables the spin box, and Join then sends
    // ID 0, group 3 and the spin value 5.
    lists->OnWaitingListJoinShow(12, 3, QStringLiteral("Aurora"), 0);
    join->GroupRadioButton->click();
    EXPECT_TRUE(join->PlayersSpinEdit->isEnabled());
    join->PlayersSpinEdit->setValue(5);
    join->JoinButton->click();
    EXPECT_EQ(sent.last(), QStringLiteral("register 0 3 5"));

    // Shown again, the table is the choice once more; Cancel joins nothing.
    lists->OnWaitingListJoinShow(14, 3, QStringLiteral("Borealis"), 0);
    EXPECT_TRUE(join->TableRadioButton->isChecked());
    EXPECT_FALSE(join->PlayersSpinEdit->isEnabled());
    join->Cancel->click();
    // Two entries, the same as before the third show, means Cancel added no request.
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(WaitingListFormsTest, OfferCountsDownToZeroAndStaysThere)
{
    // The timeout is 3 seconds. The label ends with the seconds left, and the update timer ticks
    // every 1000 ms.
    lists->OnTakePlaceShow(QStringLiteral("Aurora Number of players: 5"), 3);
    ASSERT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->windowTitle(), QStringLiteral("A seat is available for you..."));
    EXPECT_TRUE(offer->TextLabel->text().endsWith(QStringLiteral("You have 3 sec to claim your seat.")));
    EXPECT_TRUE(offer->UpdateTimeTimer().isActive());
    EXPECT_EQ(offer->UpdateTimeTimer().interval(), 1000);
    // Five ticks against a 3-second timeout reach 0 after three. The last two leave it at 0 rather
    // than going below.
    for (int i = 0; i < 5; ++i)
        offer->UpdateTimeTimerTimer();
    // The offer text and the countdown line are joined by "\r\n".
    EXPECT_EQ(offer->TextLabel->text(),
              QStringLiteral("Aurora Number of players: 5\r\nYou have 0 sec to claim your seat."));
    // The window is 440 wide, and each button is 130x25 with its bottom 10 px above the window's
    // bottom edge. The x positions 10, 153 and 296 step by 143, which is a button width of 130
    // plus a 13 px gap.
    EXPECT_EQ(offer->width(), 440);
    for (QPushButton *b : {offer->YesButton, offer->NoButton, offer->HideButton}) {
        EXPECT_EQ(b->size(), QSize(130, 25));
        // geometry().bottom() is the last pixel row inside the button, so adding 1 gives its
        // bottom edge.
        EXPECT_EQ(b->geometry().bottom() + 1, offer->height() - 10);
    }
    EXPECT_EQ(offer->YesButton->x(), 10);
    EXPECT_EQ(offer->NoButton->x(), 153);
    EXPECT_EQ(offer->HideButton->x(), 296);
}

TEST_F(WaitingListFormsTest, ClosedFromItsTitleBarTheOfferComesBackWhileItRuns)
{
    // A 30-second timeout keeps the countdown running while the window is closed and shown again.
    lists->OnTakePlaceShow(QStringLiteral("Aurora Number of players: 5"), 30);
    offer->close();
    EXPECT_FALSE(offer->isVisible());
    // A title-bar close arms a 10000 ms re-show timer instead of ending the offer. The test calls
    // the timer slot directly rather than waiting for it.
    ASSERT_TRUE(offer->ShowAgainTimer().isActive());
    EXPECT_EQ(offer->ShowAgainTimer().interval(), 10000);
    offer->ShowAgainTimerTimer();
    EXPECT_TRUE(offer->isVisible());

    // "Let me think about it" hides it the same way.
    offer->HideButton->click();
    EXPECT_FALSE(offer->isVisible());
    EXPECT_TRUE(offer->ShowAgainTimer().isActive());

    // The offer ends: both timers stop and it stays closed.
    lists->OnTakePlaceClosed();
    EXPECT_FALSE(offer->isVisible());
    EXPECT_FALSE(offer->ShowAgainTimer().isActive());
    EXPECT_FALSE(offer->UpdateTimeTimer().isActive());
}

TEST_F(WaitingListFormsTest, TakeMeOffTheListDeclinesAndCloses)
{
    lists->OnTakePlaceShow(QStringLiteral("Aurora Number of players: 5"), 30);
    // The module sets the offered table from the server's push.
    pugi::xml_document doc;
    doc.load_string(
        "<wltakeplace processid=\"12\" processname=\"Aurora\" playerscount=\"5\" timeout=\"30\"/>");
    lists->Run_TakePlaceWaitingList(doc.first_child());
    // Unlike Hide, No sends a decline with reason "unjoin", closes the window and leaves no
    // re-show timer running.
    offer->NoButton->click();
    EXPECT_EQ(sent, QStringList({QStringLiteral("decline 12 unjoin")}));
    EXPECT_FALSE(offer->isVisible());
    EXPECT_FALSE(offer->ShowAgainTimer().isActive());
}

class DebugFormTest : public ::testing::Test {
protected:
    // Settings live in a fresh temporary folder, so each test starts from empty settings. The
    // global SessionModule points at this test's session until TearDown clears it.
    void SetUp() override
    {
        // Inside SetUp, a failed ASSERT stops the test before anything uses the folder.
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        form = new TDebugForm();
        // The window's three actions go to lambdas that record their text. SendToServer and
        // RegisterRobot report success.
        TDebugForm::Steps steps;
        steps.SendToServer = [this](const QString &Text) {
            sent << Text;
            return true;
        };
        steps.RouteReply = [this](const QString &Text) { routed << Text; };
        // Name and email are recorded together and the password separately, so the test can
        // compare passwords across robots.
        steps.RegisterRobot = [this](const QString &Name, const QString &Password, const QString &EMail) {
            robots << Name + QLatin1Char(' ') + EMail;
            passwords << Password;
            return true;
        };
        form->SetSteps(steps);
    }
    void TearDown() override
    {
        // The form is a raw pointer owned by the fixture. It is deleted first, then SessionModule
        // is cleared and the session released, the reverse of SetUp.
        delete form;
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    TDebugForm *form = nullptr;
    QStringList sent, routed, robots, passwords;
};

TEST_F(DebugFormTest, RepeatsEachActionItsQuantityOfTimes)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Debug"));
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Ready..."));
    // This XML is the payload for both the route action and the send action.
    form->XMLMemo->setPlainText(
        QStringLiteral("<objects><object name=\"api\"><apupdatesummary/></object></objects>"));
    // With quantity 1, the memo text is routed once. The status then reads "Done.", a time, and
    // ends with "cnt".
    form->SrvRspnEdit->setText(QStringLiteral("1"));
    form->SrvRspnButton->click();
    EXPECT_EQ(routed.size(), 1);
    EXPECT_TRUE(form->StatusLabel->text().startsWith(QStringLiteral("Done.\r\n\r\nTime: ")));
    EXPECT_TRUE(form->StatusLabel->text().endsWith(QStringLiteral("cnt")));

    // With quantity 4, the memo text goes to SendToServer four times, and each entry equals the
    // memo.
    form->SrvRqstEdit->setText(QStringLiteral("4"));
    form->SrvRqstButton->click();
    EXPECT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0], form->XMLMemo->toPlainText());

    // Each robot gets the base name plus its number, 1 to 3, and a matching lower-case email, as
    // the expected list shows.
    form->RobotNameEdit->setText(QStringLiteral("Robot"));
    form->RobotQuantityEdit->setText(QStringLiteral("3"));
    form->RobotsButton->click();
    EXPECT_EQ(robots, QStringList({QStringLiteral("Robot1 robot1@robots.invalid"),
                                   QStringLiteral("Robot2 robot2@robots.invalid"),
                                   QStringLiteral("Robot3 robot3@robots.invalid")}));
    // No built-in password: one made for this window, the same for every robot.
    EXPECT_GE(passwords[0].size(), 12);
    // The picture is saved only when CR_SCREENSHOT_DIR is set; the test result does not depend on
    // it.
    if (const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR"); !folder.isEmpty())
        form->grab().save(folder + QStringLiteral("/debug-window.png"));
    // The first password occurring three times means all three robots got the same one.
    EXPECT_EQ(passwords.count(passwords[0]), 3);
}

TEST_F(DebugFormTest, AQuantityThatIsNotANumberIsAnError)
{
    // Text, zero, a negative number and empty text all give the same error status with a zero
    // count. So the quantity must read as a positive integer before anything is sent.
    for (const char *text : {"abc", "0", "-2", ""}) {
        // SCOPED_TRACE adds the input text to any failure reported inside the loop.
        SCOPED_TRACE(text);
        form->SrvRqstEdit->setText(QString::fromLatin1(text));
        form->SrvRqstButton->click();
        EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Error...\r\n\r\nTime: 0cnt"));
    }
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(DebugFormTest, OpensOnlyUnderTheDiagnosticsCondition)
{
    // The settings are fresh from the temporary folder, so the condition starts out false.
    TDataList &s = session->Settings();
    EXPECT_FALSE(TDebugForm::Allowed(s));
    // Turning Logging on and setting this one key is still not enough, as the message below
    // states.
    s.SetString(QStringLiteral("Logging"), QStringLiteral("1"));
    s.SetString(QStringLiteral("67738PGU14BX841UBPHO251WBMZEVQN1969173J712L896GNO6G3"),
                QStringLiteral("R8W3N6Y1L4P9Z2X7C5V0B3M8Q1T6K4J9H2G7F5D0S3A8E1U6W4R9"));
    EXPECT_FALSE(TDebugForm::Allowed(s)) << "diagnostics alone are not enough";
    // Copying the "lobbyaccesscode" setting into this second key is what makes Allowed return
    // true.
    s.SetString(QStringLiteral("L7X2PC1136IB150322WF343CY39AVCQ24WXKGFG61164CWGI11U9"),
                s.GetString(QStringLiteral("lobbyaccesscode")));
    EXPECT_TRUE(TDebugForm::Allowed(s));
    // Open takes no settings argument, yet it returns nullptr once Logging is back to "0".
    s.SetString(QStringLiteral("Logging"), QStringLiteral("0"));
    EXPECT_EQ(TDebugForm::Open(), nullptr);
}

} // namespace
