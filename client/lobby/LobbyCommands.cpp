// The lobby's numbered commands: the lobby window's menu items and buttons, one table
// from number to action.
#include "lobby/LobbyCommands.h"

#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"

#include <QUrl>

#include <array>
#include <functional>
#include <map>

namespace cr {

namespace {

// Leader board periods of commands 34-39, in command order.
constexpr std::array<const char *, 6> LeaderBoardPeriods{"thisweek",     "thismonth",     "thisyear",
                                                         "previousweek", "previousmonth", "previousyear"};

} // namespace

// Looks Command up in a table that is built on the first call. It returns false only for an
// unknown number, and true otherwise, even when the action threw; that exception is logged and
// swallowed. Each entry comes from a small factory lambda that captures a slot, setting name, path
// or period, so adding a command means adding one map entry.
bool LobbyCommands::Run(TLobbyModule &Lobby, int Command)
{
    using Action = std::function<void(TLobbyModule &)>;
    using Links = TLobbyModule::Links;
    // Turns a pointer to one of the Links event slots into an action that fires that slot with no
    // arguments.
    const auto hook = [](TEventSlot<> Links::*Slot) {
        return [Slot](TLobbyModule &M) { (M.FLinks.*Slot)(); };
    };
    const auto toggleOption = [](const char *Name) {
        return [Name](TLobbyModule &M) {
            ToggleSetting(M, Name);
            AfterOptionToggle(M);
        };
    };
    const auto toggleFilter = [](const char *Name) {
        return [Name](TLobbyModule &M) {
            ToggleSetting(M, Name);
            AfterFilterToggle(M);
        };
    };
    // Example: command 8 calls tableKinds(false, false, true) and shows only limit tables, while
    // command 6 turns all three kinds on.
    const auto tableKinds = [](bool PlayMoney, bool NoLimit, bool Limit) {
        return [=](TLobbyModule &M) {
            TDataList &settings = M.Settings();
            settings.SetBoolean(QStringLiteral("ShowPlayMoneyTables"), PlayMoney);
            settings.SetBoolean(QStringLiteral("ShowNoLimitTables"), NoLimit);
            settings.SetBoolean(QStringLiteral("ShowLimitTables"), Limit);
            ReselectAfterKindChange(M);
        };
    };
    const auto webPage = [](const char *Path) {
        return [Path](TLobbyModule &M) { OpenWebPage(M, QLatin1String(Path)); };
    };
    // Period indexes LeaderBoardPeriods, so command 36 calls leaderBoard(2) and asks for
    // "thisyear".
    const auto leaderBoard = [](int Period) {
        return [Period](TLobbyModule &M) {
            M.FLinks.ShowLeaderBoard(QLatin1String(LeaderBoardPeriods[Period]));
        };
    };

    // Static, so it is built once. The actions capture only literals and factory arguments, never
    // Lobby, which lets one table serve any module passed in.
    static const std::map<int, Action> Commands{
        {1,
         [](TLobbyModule &) {
             // Skipped when no session module exists.
             if (SessionModule)
                 SessionModule->CloseApplication();
         }},
        {2, hook(&Links::ShowLogin)},
        {3, hook(&Links::NewUser)},
        {4, hook(&Links::OpenCashier)},
        {5,
         [](TLobbyModule &M) {
             // Tournament and sit-and-go lists have no waiting list. Any other subcategory
             // requests one for the process selected in the list.
             if (M.FSubCategoryID == TLobbyModule::TourneysID || M.FSubCategoryID == TLobbyModule::SitAndGoID)
                 cr::MessagePresenter().Present(
                     TMessagePresenter::Kind::Warning,
                     QStringLiteral(
                         "The waiting list is currently unavailable, please select an open table to play."),
                     QStringLiteral("Warning..."));
             else
                 M.FLinks.RequestWaitingList(M.FList.ProcessID());
         }},
        {6, tableKinds(true, true, true)},
        // Written with the other settings at shutdown.
        {7, [](TLobbyModule &M) { ToggleSetting(M, "HideWelcomeMessage"); }},
        {8, tableKinds(false, false, true)},
        {9, tableKinds(false, true, false)},
        {10, hook(&Links::ShowAllIns)},
        {11, hook(&Links::ResetAllIns)},
        {12, hook(&Links::ShowRecordedHands)},
        {13, hook(&Links::ShowHandHistory)},
        {14, hook(&Links::ShowStatistics)},
        {15, hook(&Links::ShowTransferFunds)},
        {16, hook(&Links::ShowFindPlayer)},
        {17, hook(&Links::ShowChangeProfile)},
        {18, hook(&Links::ShowChangePlayerImage)},
        {19, hook(&Links::ShowValidateEmail)},
        {20, hook(&Links::OpenMailingAddress)},
        {21, hook(&Links::ShowChangePassword)},
        {22, toggleOption("Use4ColorsDeck")},
        {23, toggleOption("EnableAnimation")},
        {24, toggleOption("EnableChatBubbles")},
        {25, toggleOption("EnableSounds")},
        {26, toggleOption("ReverseStereoPanning")},
        {27, webPage("/support_commonquestions")},
        {28, webPage("/Rules")},
        {29, webPage("/Tip")},
        {30, hook(&Links::ShowWelcomeModal)},
        {31, webPage("/WhatsNew")},
        {32, webPage("/WhyChoose")},
        {33, hook(&Links::ShowAboutModal)},
        {34, leaderBoard(0)},
        {35, leaderBoard(1)},
        {36, leaderBoard(2)},
        {37, leaderBoard(3)},
        {38, leaderBoard(4)},
        {39, leaderBoard(5)},
        {40, hook(&Links::ShowTournLeaderPoints)},
        {41, toggleFilter("HideCompletedTournament")},
        {42, toggleFilter("HideRunningTournamens")},
        {43, toggleFilter("HideFullTables")},
        {44,
         [](TLobbyModule &M) {
             M.FRequests.GetBalanceInfo();
             M.FMoreChipsRequested = true;
         }},
        {45, webPage("/forum")},
        {46, [](TLobbyModule &M) { M.SendLogFile(); }},
    };

    const auto command = Commands.find(Command);
    if (command == Commands.end())
        return false;
    try {
        command->second(Lobby);
    } catch (...) {
        Logger.Log(QStringLiteral("LobbyModule.ExecuteCommand failed"), 1);
    }
    return true;
}

// Changes only the in-memory settings. Callers that must persist the change follow with
// SaveSettings; command 7 does not.
void LobbyCommands::ToggleSetting(TLobbyModule &Lobby, const char *Name)
{
    const QString name = QLatin1String(Name);
    Lobby.Settings().SetBoolean(name, !Lobby.Settings().GetBoolean(name));
}

// Without a session module, nothing is written.
void LobbyCommands::SaveSettings()
{
    if (SessionModule)
        SessionModule->SaveToRegistry();
}

// Saves first, then resets the list selection with Select(0, 0) and selects the current
// subcategory again, so it is shown under the new table-kind settings.
void LobbyCommands::ReselectAfterKindChange(TLobbyModule &Lobby)
{
    SaveSettings();
    Lobby.FList.Select(0, 0);
    Lobby.SelectSubCategory(Lobby.FSubCategoryID);
}

// Order: the setting is saved, then the Links hook updates the displayed options, then the module
// reacts to the new values.
void LobbyCommands::AfterOptionToggle(TLobbyModule &Lobby)
{
    SaveSettings();
    Lobby.FLinks.UpdateOptions();
    Lobby.OnOptionsChanged();
}

// A filter changes what the current subcategory shows, so that subcategory is selected again after
// saving.
void LobbyCommands::AfterFilterToggle(TLobbyModule &Lobby)
{
    SaveSettings();
    Lobby.SelectSubCategory(Lobby.FSubCategoryID);
}

// Joins the site setting and Path with a single slash, since every Path starts with one. Example:
// a setting ending in "// " loses the space and both slashes before "/Rules" is appended.
void LobbyCommands::OpenWebPage(TLobbyModule &Lobby, const QString &Path)
{
    QString site = Lobby.Settings().GetString(QLatin1String(TLobbyModule::WebSiteSetting)).trimmed();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    const QUrl url(site + Path);
    // Only a web address is handed to the desktop: the setting must not start programs.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        // An empty or scheme-less setting gives a relative address and ends here too; only the
        // site is logged, not Path.
        Logger.Log(QStringLiteral("LobbyModule.OpenWebPage: not a web address: ") + site, 1);
        return;
    }
    Lobby.FLinks.OpenUrl(url);
}

} // namespace cr
