// The whole client as BuildApplication builds it (not started): every command of the lobby
// and every hook the modules hand on to each other is linked, and taking the client down
// leaves no module or window behind.
#include "app/forms/ClientApplication.h"

#include "account/TUserModule.h"
#include "account/forms/TLoginForm.h"
#include "cashier/TCashierModule.h"
#include "cashier/forms/TCashierForm.h"
#include "core/AppOptions.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "files/TFileManagerModule.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/TLobbyForm.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"
#include "tables/RecordedHands.h"
#include "tables/SessionStatistics.h"
#include "tables/TProcessModule.h"
#include "tables/WaitingLists.h"
#include "tournaments/TTournamentModule.h"
#include "ui/forms/TConnectingForm.h"
#include "ui/forms/TThemeEngineModule.h"
#include "webservice/forms/TLogUploadForm.h"

#include "RecordingPresenter.h"

#include <QApplication>
#include <QFont>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// One parameter row: a name for output and a check that some hook or callback is set.
struct LinkCase {
    const char *Name;
    std::function<bool()> IsLinked;
};

// gtest calls this to print a row, so failures show the name instead of the struct's raw bytes.
void PrintTo(const LinkCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// The skin holder gives the whole application its font and style sheet, which outlive it;
// the other tests of this binary expect the plain look back.
class KeepApplicationLook {
public:
    // Captures the application font and style sheet when made and puts both back when destroyed,
    // so a client built in between cannot change the look for later tests.
    KeepApplicationLook() : FFont(QApplication::font()), FStyleSheet(qApp->styleSheet()) {}
    ~KeepApplicationLook()
    {
        qApp->setStyleSheet(FStyleSheet);
        QApplication::setFont(FFont);
    }

private:
    QFont FFont;
    QString FStyleSheet;
};

// One client for every row: building it is what the rows look at.
class ClientApplicationTest : public ::testing::TestWithParam<LinkCase> {
protected:
    // Builds one client before the first row runs, and every row only inspects it. The look guard
    // comes first so it outlasts the client; the folder and presenter exist before the options
    // point at them.
    static void SetUpTestSuite()
    {
        look = std::make_unique<KeepApplicationLook>();
        dir = std::make_unique<QTemporaryDir>();
        presenter = std::make_unique<RecordingPresenter>();
        cr::ClientApplication::Options options;
        options.DataDir = dir->path() + QLatin1Char('/');
        options.SettingsFile = dir->filePath(QStringLiteral("Settings.ini"));
        // No splash window and no desktop credential store, so building needs no user action and
        // leaves the system's credential store alone.
        options.ShowSplash = false;
        options.UseCredentialStore = false;
        // The PresenterInstalled row expects to find this recording presenter installed as the
        // message presenter.
        options.Presenter = presenter.get();
        client = cr::BuildApplication(options);
    }

    // Reverses SetUpTestSuite: the client goes first, while the presenter and folder it uses still
    // exist. The look guard goes last, so it restores the font and style sheet after the client is
    // gone.
    static void TearDownTestSuite()
    {
        client.reset();
        presenter.reset();
        dir.reset();
        look.reset();
    }

    // static inline defines these in the class, shared by every row of the suite.
    static inline std::unique_ptr<KeepApplicationLook> look;
    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline std::unique_ptr<RecordingPresenter> presenter;
    static inline std::unique_ptr<cr::ClientApplication> client;
};

TEST_P(ClientApplicationTest, Linked)
{
    // Each row runs its check against the one shared client.
    EXPECT_TRUE(GetParam().IsLinked());
}

// Reads the global LobbyModule, so it is valid only while a client is built.
TLobbyModule::Links &Lobby()
{
    return LobbyModule->Hooks();
}

// Rows call IsSet on a link, or convert a plain std::function to bool, which is true once a target
// is assigned. The generator names each row after Name, which must therefore be unique and a valid
// test name.
INSTANTIATE_TEST_SUITE_P(
    Links, ClientApplicationTest,
    ::testing::Values(
        // The lobby's commands and notices reach the module or window that carries them out.
        LinkCase{"LobbySyncStep", [] { return Lobby().SyncStep.IsSet(); }},
        LinkCase{"LobbyAutoLogin", [] { return Lobby().AutoLogin.IsSet(); }},
        LinkCase{"LobbyShowLogin", [] { return Lobby().ShowLogin.IsSet(); }},
        LinkCase{"LobbyNewUser", [] { return Lobby().NewUser.IsSet(); }},
        LinkCase{"LobbyShowTransferFunds", [] { return Lobby().ShowTransferFunds.IsSet(); }},
        LinkCase{"LobbyShowFindPlayer", [] { return Lobby().ShowFindPlayer.IsSet(); }},
        LinkCase{"LobbyShowChangeProfile", [] { return Lobby().ShowChangeProfile.IsSet(); }},
        LinkCase{"LobbyShowChangePlayerImage", [] { return Lobby().ShowChangePlayerImage.IsSet(); }},
        LinkCase{"LobbyShowValidateEmail", [] { return Lobby().ShowValidateEmail.IsSet(); }},
        LinkCase{"LobbyShowChangePassword", [] { return Lobby().ShowChangePassword.IsSet(); }},
        LinkCase{"LobbyShowLeaderBoard", [] { return Lobby().ShowLeaderBoard.IsSet(); }},
        LinkCase{"LobbyShowTournLeaderPoints", [] { return Lobby().ShowTournLeaderPoints.IsSet(); }},
        LinkCase{"LobbyOpenCashier", [] { return Lobby().OpenCashier.IsSet(); }},
        LinkCase{"LobbyOpenMailingAddress", [] { return Lobby().OpenMailingAddress.IsSet(); }},
        LinkCase{"LobbyRequestWaitingList", [] { return Lobby().RequestWaitingList.IsSet(); }},
        LinkCase{"LobbyShowAllIns", [] { return Lobby().ShowAllIns.IsSet(); }},
        LinkCase{"LobbyResetAllIns", [] { return Lobby().ResetAllIns.IsSet(); }},
        LinkCase{"LobbyShowRecordedHands", [] { return Lobby().ShowRecordedHands.IsSet(); }},
        LinkCase{"LobbyShowHandHistory", [] { return Lobby().ShowHandHistory.IsSet(); }},
        LinkCase{"LobbyShowStatistics", [] { return Lobby().ShowStatistics.IsSet(); }},
        LinkCase{"LobbyUpdateOptions", [] { return Lobby().UpdateOptions.IsSet(); }},
        LinkCase{"LobbyOpenTable", [] { return Lobby().OpenTable.IsSet(); }},
        LinkCase{"LobbyStartTournament", [] { return Lobby().StartTournament.IsSet(); }},
        LinkCase{"LobbyShowLeaderBoardForm", [] { return Lobby().ShowLeaderBoardForm.IsSet(); }},
        LinkCase{"LobbyShowWelcomeModal", [] { return Lobby().ShowWelcomeModal.IsSet(); }},
        LinkCase{"LobbyShowAboutModal", [] { return Lobby().ShowAboutModal.IsSet(); }},
        LinkCase{"LobbyUploadsTheLog", [] { return Lobby().StartLogUpload.IsSet(); }},
        // The lobby's player line: the user's name and the cashier's balances, redrawn on each reply.
        LinkCase{"LobbyNamesThePlayer", [] { return bool(Lobby().LoginName); }},
        LinkCase{"LobbyShowsBalances", [] { return bool(Lobby().BalanceSummary); }},
        LinkCase{"CashierRedrawsPlayerLine", [] { return CashierModule->OnBalancesChanged.IsSet(); }},
        // The session protocol drives the session; the lobby takes its start and redraws.
        LinkCase{"SessionConnects", [] { return bool(SessionModule->StartConnection); }},
        LinkCase{"SessionCountsSyncSteps", [] { return SessionModule->SyncStep.IsSet(); }},
        LinkCase{"SessionStartsLobby", [] { return SessionModule->StartLobby.IsSet(); }},
        LinkCase{"SessionRefreshesLobby", [] { return SessionModule->RefreshLobby.IsSet(); }},
        LinkCase{"SessionDisconnects", [] { return SessionModule->DisconnectServer.IsSet(); }},
        // The user module hands on to the statistics, tournaments, cashier and windows.
        LinkCase{"UserStartsStatistics", [] { return UserModule->Hooks().StartStatisticsSession.IsSet(); }},
        LinkCase{"UserRefreshesTournaments", [] { return UserModule->Hooks().RefreshTournaments.IsSet(); }},
        LinkCase{"UserShowsTransferFunds", [] { return UserModule->Hooks().ShowTransferFunds.IsSet(); }},
        LinkCase{"UserShowsFindPlayer", [] { return UserModule->Hooks().ShowFindPlayer.IsSet(); }},
        LinkCase{"UserShowsTournLeaderPoints",
                 [] { return UserModule->Hooks().ShowTournLeaderPoints.IsSet(); }},
        LinkCase{"UserReadsPlayMoney", [] { return bool(UserModule->Hooks().PlayMoneyTotal); }},
        LinkCase{"UserNamesNoteLabels", [] { return bool(UserModule->Hooks().NoteLabelName); }},
        LinkCase{"UserRedrawsTablesOnLogin", [] { return UserModule->Hooks().LoginStateChanged.IsSet(); }},
        LinkCase{"UserRedrawsTablesOnChat", [] { return UserModule->Hooks().ChatStateChanged.IsSet(); }},
        // The session asks the user module; the tables ask the user and cashier modules.
        LinkCase{"SessionAsksLogin", [] { return bool(SessionModule->UserLoggedIn); }},
        LinkCase{"SessionLogsOut", [] { return SessionModule->LogoutUser.IsSet(); }},
        LinkCase{"TablesAskLogin", [] { return bool(ProcessModule->Hooks().Logged); }},
        LinkCase{"TablesAskBalance", [] { return bool(ProcessModule->Hooks().Balance); }},
        LinkCase{"TablesShowCashier", [] { return ProcessModule->Hooks().ShowCashier.IsSet(); }},
        LinkCase{"TablesShowTournamentLobby",
                 [] { return ProcessModule->Hooks().ShowTournamentLobby.IsSet(); }},
        LinkCase{"CashierAsksLogin", [] { return bool(CashierModule->Hooks().Logged); }},
        LinkCase{"TournamentsOpenTables",
                 [] { return TournamentModule->Hooks().OpenTournamentTable.IsSet(); }},
        // The skin holder's message windows give way to the presenter the options name.
        LinkCase{"PresenterInstalled",
                 [] { return dynamic_cast<RecordingPresenter *>(&cr::MessagePresenter()) != nullptr; }}),
    [](const ::testing::TestParamInfo<LinkCase> &Info) { return std::string(Info.param.Name); });

// Builds its own client with the same kind of options, then checks what building sets and what
// taking it down clears.
TEST(ClientApplication, TakingTheClientDownLeavesNothingBehind)
{
    KeepApplicationLook look;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Read before the build, so the data folder can be compared with it once the client is gone.
    const QString defaultDataDir = cr::AppOptions::DataDir();
    RecordingPresenter presenter;
    cr::ClientApplication::Options options;
    options.DataDir = dir.path() + QLatin1Char('/');
    options.SettingsFile = dir.filePath(QStringLiteral("Settings.ini"));
    options.ShowSplash = false;
    options.UseCredentialStore = false;
    options.Presenter = &presenter;
    auto client = cr::BuildApplication(options);
    // Building sets the global data folder from the options.
    EXPECT_EQ(cr::AppOptions::DataDir(), options.DataDir);
    EXPECT_EQ(UserModule->CredentialVault(), nullptr) << "no desktop credential store when asked";
    ASSERT_NE(LogUploadForm, nullptr) << "the last window built";

    // Resetting the client must null every module and window global in the list below.
    client.reset();
    for (const void *global :
         {static_cast<const void *>(SessionModule), static_cast<const void *>(TCPSocketModule),
          static_cast<const void *>(ParserModule), static_cast<const void *>(FileManagerModule),
          static_cast<const void *>(ThemeEngineModule), static_cast<const void *>(LobbyModule),
          static_cast<const void *>(ProcessModule), static_cast<const void *>(UserModule),
          static_cast<const void *>(CashierModule), static_cast<const void *>(TournamentModule),
          static_cast<const void *>(WaitingListsModule), static_cast<const void *>(SessionStats),
          static_cast<const void *>(RecordedHandsModule), static_cast<const void *>(ConnectingForm),
          static_cast<const void *>(LobbyForm), static_cast<const void *>(LoginForm),
          static_cast<const void *>(CashierForm), static_cast<const void *>(LogUploadForm)})
        EXPECT_EQ(global, nullptr);
    EXPECT_EQ(cr::AppOptions::DataDir(), defaultDataDir) << "the data folder set for the client goes with it";
    // After teardown, the installed presenter is no longer this local one.
    EXPECT_NE(dynamic_cast<RecordingPresenter *>(&cr::MessagePresenter()), &presenter)
        << "the presenter is removed with the client";
}

} // namespace
