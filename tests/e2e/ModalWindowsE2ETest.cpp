// The paths on which a player meets a modal window, against a real cardroomd, with the
// client's modules and windows in this process and the real message windows (no recording
// presenter): each modal window must come up visible, stay up, sit on top of its owner
// (centred on it, or on the screen when it has none), take an answer from the keyboard,
// and leave the application answering the mouse afterwards.
#include "ClientE2EFixture.h"

#include "../server/CardRoomTestServer.h"
#include "ModalProbe.h"
#include "UserInput.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using cr::test::CentredOn;
using cr::test::ModalProbe;
using cr::test::ModalSeen;
using cr::test::Patience;
using cr::test::UserClick;
using cr::test::WaitFor;

constexpr int MiniTourneys = 17;
constexpr int Holdem = 1;

class ModalWindowsE2E : public cr::test::ClientE2EFixture {
protected:
    // A modal window was seen, stayed visible on screen with the keyboard focus, and
    // was answered.
    static void ExpectShownAndAnswered(const ModalSeen &Seen, const char *ClassName)
    {
        ASSERT_TRUE(Seen.Seen) << "no modal window came up";
        EXPECT_FALSE(Seen.Lost) << "the modal window vanished before it could be answered";
        ASSERT_TRUE(Seen.Settled);
        EXPECT_EQ(Seen.ClassName.toStdString(), ClassName);
        EXPECT_TRUE(Seen.Visible);
        EXPECT_TRUE(Seen.Active) << "the modal window has no keyboard focus";
        EXPECT_TRUE(Seen.OnScreen) << "frame " << Seen.Geometry.x() << "," << Seen.Geometry.y() << " "
                                   << Seen.Geometry.width() << "x" << Seen.Geometry.height();
        EXPECT_TRUE(Seen.Answered);
    }

    // Nothing modal is left, and the lobby takes a click: its Hold'em button opens Hold'em.
    static void ExpectLobbyAnswers()
    {
        ASSERT_TRUE(WaitFor(
            [] { return !QApplication::activeModalWidget() && !QGuiApplication::modalWindow(); }, 5000))
            << "a modal window is still registered";
        LobbyForm->ShowLobbyWindow();
        QPushButton *holdem = nullptr;
        for (QPushButton *button : LobbyForm->SubCategoryButtons())
            if (button->toolTip() == QLatin1String("Hold'em"))
                holdem = button;
        ASSERT_NE(holdem, nullptr);
        if (LobbyModule->SubCategoryID() == Holdem) {
            for (QPushButton *button : LobbyForm->SubCategoryButtons())
                if (button != holdem && button->isEnabled()) {
                    ASSERT_TRUE(UserClick(button));
                    break;
                }
            ASSERT_NE(LobbyModule->SubCategoryID(), Holdem);
        }
        ASSERT_TRUE(UserClick(holdem));
        EXPECT_EQ(LobbyModule->SubCategoryID(), Holdem) << "the lobby does not answer the mouse";
    }
};

// Cashier ▸ "Reload Chips" with more than 200 play chips: the refusal is shown above the
// cashier, Return closes it, and "Leave Cashier" still works.
TEST_F(ModalWindowsE2E, ReloadChipsRefusalIsShownAnsweredAndTheCashierStillCloses)
{
    LogIn();
    CashierModule->ShowCashier();
    ASSERT_TRUE(WaitFor([] { return CashierForm->isVisible() && CashierForm->isActiveWindow(); }, Patience));
    ASSERT_TRUE(WaitFor(
        [] { return CashierModule->Balance(TCashierModule::PlayMoney) > TCurrency::FromInteger(200); },
        Patience));

    ModalProbe probe;
    ASSERT_TRUE(UserClick(CashierForm->ReloadChipsButton));
    ASSERT_TRUE(WaitFor([&] { return probe.Done(); }, Patience));
    const ModalSeen &seen = probe.Result();
    ExpectShownAndAnswered(seen, "TMessageForm");
    EXPECT_EQ(seen.Text,
              QStringLiteral("You can only request play chips if your balance is less than 200 play chips"));
    EXPECT_EQ(seen.Owner.data(), CashierForm) << "the message belongs to the window it answers";
    EXPECT_TRUE(CentredOn(seen.Geometry, seen.OwnerGeometry));

    ASSERT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }, 5000));
    ASSERT_TRUE(UserClick(CashierForm->LeaveButton));
    EXPECT_TRUE(WaitFor([] { return !CashierForm->isVisible(); }, 5000)) << "Leave Cashier does not answer";
    ExpectLobbyAnswers();
}

// "Go to table" on a lobby row whose table the server does not run (the row stands for one
// the server closed since the list came): the server's reason is shown on the lobby, Return
// closes it and the lobby answers.
TEST_F(ModalWindowsE2E, ClosedTableReasonIsShownAndTheLobbyAnswers)
{
    QPushButton *mini = nullptr;
    for (QPushButton *button : LobbyForm->SubCategoryButtons())
        if (button->toolTip() == QLatin1String("Mini-Tourneys"))
            mini = button;
    ASSERT_NE(mini, nullptr);
    ASSERT_TRUE(UserClick(mini));
    ASSERT_TRUE(WaitFor(
        [] {
            return LobbyModule->SubCategoryID() == MiniTourneys && LobbyModule->Processes() &&
                   LobbyModule->Processes()->ChildCount() > 0 && LobbyModule->ProcessID() > 0;
        },
        Patience));
    constexpr int GoneTable = 4999; // no table or tournament of the demo card room has this id
    ASSERT_NE(LobbyModule->Processes()->CreateChildAt(GoneTable, 0), nullptr);
    LobbyModule->SelectProcess(GoneTable, 0);

    ModalProbe probe({}, 60000);
    LobbyForm->GoToTableButtonClick();
    ASSERT_TRUE(WaitFor([&] { return probe.Done(); }, 60000));
    const ModalSeen &seen = probe.Result();
    ExpectShownAndAnswered(seen, "TMessageForm");
    EXPECT_EQ(seen.Text, QStringLiteral("This table is closed."));
    ASSERT_TRUE(seen.Owner);
    EXPECT_EQ(seen.Owner.data(), LobbyForm);
    EXPECT_TRUE(CentredOn(seen.Geometry, seen.OwnerGeometry));
    ASSERT_TRUE(WaitFor([] { return ProcessModule->Processes().empty(); }, Patience));
    ExpectLobbyAnswers();
}

// Lobby ▸ "Log Off And Exit" while logged in: the question comes up on the lobby, Return
// says yes, the exit window shows centred on the screen, and the application ends.
TEST_F(ModalWindowsE2E, LogOffAndExitAsksShowsTheExitWindowAndEnds)
{
    LogIn();
    QAction *logOff = LobbyForm->MenuItem(QStringLiteral("LogOffItem"));
    ASSERT_NE(logOff, nullptr);

    ModalProbe question;
    ModalSeen exitSeen;
    bool exitAnswered = false;
    // The exit window comes up from inside the question's answer; a second probe waits for it.
    std::unique_ptr<ModalProbe> exitProbe;
    QTimer arm;
    arm.setInterval(10);
    QObject::connect(&arm, &QTimer::timeout, [&] {
        if (!question.Done() || exitProbe)
            return;
        exitProbe = std::make_unique<ModalProbe>(
            [&](QWidget *Modal) {
                exitAnswered = true;
                static_cast<TExitForm *>(Modal)->ExitTimerTimer();
            },
            Patience);
    });
    arm.start();
    logOff->trigger();
    ASSERT_TRUE(WaitFor([&] { return exitProbe && exitProbe->Done(); }, Patience));
    arm.stop();

    ExpectShownAndAnswered(question.Result(), "TMessageForm");
    EXPECT_EQ(question.Result().Text, QStringLiteral("Are you sure you want to leave CorvalenPoker?"));
    EXPECT_EQ(question.Result().Owner.data(), LobbyForm);
    EXPECT_TRUE(CentredOn(question.Result().Geometry, question.Result().OwnerGeometry));

    exitSeen = exitProbe->Result();
    ExpectShownAndAnswered(exitSeen, "TExitForm");
    EXPECT_TRUE(exitAnswered);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(CentredOn(exitSeen.Geometry, screen));
    EXPECT_TRUE(WaitFor([this] { return quits == 1; }, 5000)) << "the application did not end";
    EXPECT_EQ(SessionModule->State(), ssTerminating);
    EXPECT_FALSE(LobbyForm->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A login of the same account from another computer: the server's reason is shown (not a
// lost connection), the session is not resumed behind the player's back, and once the
// logout delay has run out the client ends without asking.
TEST_F(ModalWindowsE2E, LoginElsewhereShowsTheServersReasonThenEnds)
{
    LogIn();
    std::vector<TSessionState> states;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (states.empty() || states.back() != SessionModule->State())
            states.push_back(SessionModule->State());
    });
    watch.start();

    std::unique_ptr<ModalProbe> exitProbe;
    ModalProbe reason([&](QWidget *) {
        // The player reads the reason; meanwhile the logout delay runs out.
        exitProbe = std::make_unique<ModalProbe>(
            [](QWidget *Modal) { static_cast<TExitForm *>(Modal)->ExitTimerTimer(); }, Patience);
        UserModule->LogoutDelayTimerTimer();
    });
    crtest::WireClient elsewhere(*server, cr::Transport::Plain);
    ASSERT_TRUE(elsewhere.Connected());
    const cr::DemoAccount &account = server->DemoAccounts().front();
    EXPECT_GT(elsewhere.Login(account.LoginName, account.Password), 0);

    ASSERT_TRUE(WaitFor([&] { return reason.Done(); }, Patience));
    ExpectShownAndAnswered(reason.Result(), "TMessageForm");
    EXPECT_EQ(reason.Result().Text, QStringLiteral("You have logged in from another computer."));
    ASSERT_TRUE(WaitFor([&] { return exitProbe && exitProbe->Done(); }, Patience));
    EXPECT_TRUE(exitProbe->Result().Settled) << "the exit window shows";
    EXPECT_TRUE(WaitFor([this] { return quits == 1; }, 5000)) << "the application did not end";
    watch.stop();
    for (TSessionState state : states) {
        EXPECT_NE(state, ssDisconnected) << "the client took the logout for a lost connection";
        EXPECT_NE(state, ssReconnecting);
    }
    EXPECT_FALSE(UserModule->Logged());
}

} // namespace
