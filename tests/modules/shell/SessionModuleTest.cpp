/*
 * Exercises the session module's life cycle: settings loaded at creation and saved at destruction,
 * starting, the close confirmation, the ordered shutdown, last-chance exception logging,
 * activation notices and showing the lobby. The fixture points the options at a temporary folder
 * before creating the module, sets the global SessionModule pointer, and opens the log with the
 * module's settings. TearDown undoes these in reverse. QuitApplication is replaced by a recorder
 * so that shutdown tests do not end the event loop. The final test builds its own module to check
 * the default quit.
 */
#include "core/TSessionModule.h"

#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"

#include "RecordingPresenter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A session module in a temporary data folder with its own settings file and log.
class SessionModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The data folder and the settings file must be set before the module is constructed,
        // because construction loads the settings.
        cr::AppOptions::SetDataDir(dir.path());
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        module = std::make_unique<TSessionModule>();
        SessionModule = module.get();
        Logger.Open(dir.path(), module->Settings());
        module->QuitApplication = [this] { calls.push_back("quit"); };
    }

    // The log is closed and the global pointer cleared before the module is destroyed, in the
    // reverse of the order used in SetUp.
    void TearDown() override
    {
        Logger.Close();
        SessionModule = nullptr;
        module.reset();
        cr::AppOptions::Reset();
    }

    // Records each shutdown step by name, in order.
    void RecordShutdownSteps()
    {
        // Records each shutdown step by name. The exit window hook also checks that the state is
        // already terminating when that window is shown.
        module->LogoutUser.Set(nullptr, [this] { calls.push_back("logout"); });
        module->StopLobbyWork.Set(nullptr, [this] { calls.push_back("stopwork"); });
        module->OnHideAllWindows.Set(nullptr, [this] { calls.push_back("hide"); });
        module->OnShowExitWindow.Set(nullptr, [this] {
            EXPECT_EQ(module->State(), ssTerminating);
            calls.push_back("exit");
        });
        module->DisconnectServer.Set(nullptr, [this] { calls.push_back("disconnect"); });
        module->OnCloseMainWindow.Set(nullptr, [this] { calls.push_back("closemain"); });
    }

    // The log is flushed before reading. A missing file reads as an empty string.
    QString MainLog() const
    {
        Logger.Flush();
        QFile file(dir.filePath(QStringLiteral("DAZ.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> module;
    std::vector<std::string> calls;
};

TEST_F(SessionModuleTest, CreationLoadsSettingsAndDestructionSavesThem)
{
    EXPECT_EQ(module->State(), ssIdle);
    EXPECT_EQ(module->AppPath(), cr::AppOptions::DataDir());
    EXPECT_FALSE(module->AppFileName().isEmpty());
    EXPECT_FALSE(module->AppFileName().contains(QLatin1Char('/')));
    // A fresh settings file gives ChatMode the default "2".
    EXPECT_EQ(module->Settings().GetString(QStringLiteral("ChatMode")), QStringLiteral("2"));

    module->Settings().SetString(QStringLiteral("ChatMode"), QStringLiteral("0"));
    Logger.Close();
    module.reset();
    SessionModule = nullptr;

    QSettings stored(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // The saved key is the lowercase "chatmode", so lookups through Settings() must not depend on
    // case.
    EXPECT_EQ(stored.value(QStringLiteral("chatmode")).toString(), QStringLiteral("0"));

    // The next run finds the saved value.
    module = std::make_unique<TSessionModule>();
    SessionModule = module.get();
    EXPECT_EQ(module->Settings().GetString(QStringLiteral("ChatMode")), QStringLiteral("0"));
}

// StartApplication tells the connecting window first, then starts the connection. It restarts the
// log, so the earlier line is gone and the call itself leaves no entry.
TEST_F(SessionModuleTest, StartApplicationAnnouncesConnectingStartsTheLogAfreshAndConnects)
{
    Logger.Log(QStringLiteral("line of the previous run"), 1);
    ASSERT_TRUE(MainLog().contains(QStringLiteral("line of the previous run")));
    bool connecting = false;
    bool connectionStarted = false;
    module->OnConnecting.Set(nullptr, [&] { connecting = true; });
    module->StartConnection = [&] {
        EXPECT_TRUE(connecting) << "the connecting window is told first";
        connectionStarted = true;
    };

    module->StartApplication();

    EXPECT_TRUE(connecting);
    EXPECT_TRUE(connectionStarted);
    EXPECT_FALSE(MainLog().contains(QStringLiteral("previous run")));
    EXPECT_FALSE(MainLog().contains(QStringLiteral("SessionModule.StartApplication")));
}

// connected and loggedIn feed the two stubs, answer is the presenter's reply, and asked and
// terminated are the expected outcomes.
struct CloseCase {
    const char *name;
    bool connected;
    bool loggedIn;
    bool answer;
    bool asked;
    bool terminated;
};

class CloseApplicationTest : public SessionModuleTest, public ::testing::WithParamInterface<CloseCase> {};

// A confirmation is shown only when the user is both connected and logged in. Any other
// combination shuts down without asking, and a cancel leaves the state unchanged with no quit
// recorded.
TEST_P(CloseApplicationTest, AsksOnlyALoggedInConnectedUser)
{
    const CloseCase &c = GetParam();
    RecordingPresenter presenter;
    presenter.defaultAnswer = c.answer;
    RecordShutdownSteps();
    module->ConnectionOpen = [&] { return c.connected; };
    module->UserLoggedIn = [&] { return c.loggedIn; };

    module->CloseApplication();

    if (c.asked) {
        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_EQ(presenter.shown[0].kind, TMessagePresenter::Kind::Confirm);
        EXPECT_EQ(presenter.shown[0].text, QStringLiteral("Are you sure you want to leave CorvalenPoker?"));
    } else {
        EXPECT_TRUE(presenter.shown.empty());
    }
    EXPECT_EQ(module->State() == ssTerminating, c.terminated);
    // When shutting down, quit must be the last recorded step.
    EXPECT_EQ(!calls.empty() && calls.back() == "quit", c.terminated);
    if (c.terminated) {
        EXPECT_NE(std::find(calls.begin(), calls.end(), "exit"), calls.end()) << "the exit window is shown";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseApplicationTest,
                         ::testing::Values(CloseCase{"NotConnected", false, true, true, false, true},
                                           CloseCase{"NobodyLoggedIn", true, false, true, false, true},
                                           CloseCase{"LoggedInAnswersOk", true, true, true, true, true},
                                           CloseCase{"LoggedInAnswersCancel", true, true, false, true,
                                                     false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Logout and stopping lobby work come before hiding windows. The exit window is shown before
// disconnecting. Closing the main window and quitting come last.
TEST_F(SessionModuleTest, TerminateRunsTheShutdownStepsInOrderOnce)
{
    RecordShutdownSteps();
    module->TerminateApplication(false);
    const std::vector<std::string> expected{"logout",     "stopwork",  "hide", "exit",
                                            "disconnect", "closemain", "quit"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(module->State(), ssTerminating);

    // Once terminating, a second request repeats no steps, and SetState cannot move the module out
    // of that state.
    module->TerminateApplication(false);
    EXPECT_EQ(calls, expected) << "a second request changes nothing";
    module->SetState(ssWorking);
    EXPECT_EQ(module->State(), ssTerminating) << "nothing leaves the terminating state";
}

TEST_F(SessionModuleTest, SilentTerminateAfterAnUpdateShowsNoExitWindow)
{
    RecordShutdownSteps();
    // The silent form, passed true, omits only the exit window from the same sequence.
    module->TerminateApplication(true);
    const std::vector<std::string> expected{"logout", "stopwork", "hide", "disconnect", "closemain", "quit"};
    EXPECT_EQ(calls, expected);
}

TEST_F(SessionModuleTest, AFailingStepDoesNotStopTheShutdown)
{
    RecordShutdownSteps();
    // The throwing logout never records its step. The exception is caught and logged, and every
    // later step still runs.
    module->LogoutUser.Set(nullptr, [] { throw std::runtime_error("logout request could not be built"); });
    module->TerminateApplication(true);
    const std::vector<std::string> expected{"stopwork", "hide", "disconnect", "closemain", "quit"};
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(MainLog().contains(QStringLiteral("] SessionModule.TerminateApplication failed\r\n")));
}

TEST_F(SessionModuleTest, LastChanceHandlerLogsTheExceptionClassAndMessage)
{
    // Each exception is logged with its class name in parentheses followed by its message, one
    // line per call, ending with CRLF.
    module->ApplicationEventsException(std::runtime_error("table view vanished"));
    module->ApplicationEventsException(std::out_of_range("index 7"));
    const QString log = MainLog();
    EXPECT_TRUE(log.contains(QStringLiteral("] EXCEPTION (std::runtime_error):table view vanished\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("] EXCEPTION (std::out_of_range):index 7\r\n")))
        << log.toStdString();
}

// stayOnTopHandled expects the stay-on-top notices, and tablesTold expects the active and inactive
// notices as well.
struct ActivationCase {
    const char *name;
    TSessionState state;
    bool stayOnTopHandled;
    bool tablesTold;
};

class ActivationTest : public SessionModuleTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationTest, ActivationReleasesAndReappliesStayOnTop)
{
    const ActivationCase &c = GetParam();
    std::vector<std::string> seen;
    module->OnStayOnTopChange.Set(
        nullptr, [&](bool reapply) { seen.push_back(reapply ? "release+apply" : "release"); });
    module->OnApplicationActiveChange.Set(
        nullptr, [&](bool active) { seen.push_back(active ? "active" : "inactive"); });
    module->SetState(c.state);

    // Activation gives release+apply and then active. Deactivation gives release and then
    // inactive. A change of active form gives only release+apply. In idle and terminating, nothing
    // is sent at all.
    module->ApplicationEventsActivate();
    module->ApplicationEventsDeactivate();
    module->ScreenActiveFormChange();

    std::vector<std::string> expected;
    if (c.stayOnTopHandled) {
        expected.push_back("release+apply");
        if (c.tablesTold)
            expected.push_back("active");
        expected.push_back("release");
        if (c.tablesTold)
            expected.push_back("inactive");
        expected.push_back("release+apply");
    }
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActivationTest,
                         ::testing::Values(ActivationCase{"Idle", ssIdle, false, false},
                                           ActivationCase{"Connecting", ssConnecting, true, false},
                                           ActivationCase{"Disconnected", ssDisconnected, true, false},
                                           ActivationCase{"Working", ssWorking, true, true},
                                           ActivationCase{"Reconnecting", ssReconnecting, true, false},
                                           ActivationCase{"Terminating", ssTerminating, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SessionModuleTest, LobbyIsShownOnlyWhileWorking)
{
    int shown = 0;
    module->OnShowLobby.Set(nullptr, [&] { ++shown; });
    module->SetState(ssConnecting);
    // While connecting, the request is ignored. Only the working state shows the lobby.
    module->ShowLobbyIfWorking();
    EXPECT_EQ(shown, 0);
    module->SetState(ssWorking);
    module->ShowLobbyIfWorking();
    EXPECT_EQ(shown, 1);
}

// The default quit ends the event loop even while a window refuses to close (the lobby
// answers a close by asking to leave), so a shutdown under way is never cancelled.
TEST(SessionModuleQuit, EndsTheLoopWhileAWindowRefusesToClose)
{
    // Ignores every close request and counts them, like a window that refuses to close.
    class Stubborn : public QWindow {
    protected:
        bool event(QEvent *Event) override
        {
            if (Event->type() == QEvent::Close) {
                Event->ignore();
                ++refused;
                return true;
            }
            return QWindow::event(Event);
        }

    public:
        int refused = 0;
    };
    Stubborn window;
    window.show();
    // Built outside the fixture, so QuitApplication is the module's default.
    TSessionModule module;
    module.QuitApplication();
    // A guard, not a wait: the loop ends at once when the quit works.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
    // An exit code of 0 means the default quit ended the loop. A 7 would mean only the guard timer
    // did.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // The window is still open after the loop ends, so quitting did not depend on closing windows.
    EXPECT_TRUE(window.isVisible());
}

} // namespace
