/*
 * Runs the lobby: it parses the server's "lobby" replies into trees of statistics and categories,
 * refreshes them with three timers and tells the lobby window what to redraw. The constructor
 * hooks the module into the parser route and the session slots, and the destructor unhooks it
 * before tearing down. Window calls (SelectSubCategory, SortByColumn, SelectProcess) change the
 * selection and then go through RebuildProcessList, which hands the shown list to cr::ProcessList.
 * Requests go out through the replaceable Requests functions and other modules' work through
 * Links. Most window notifications pass through Notify and so reach the window only while the
 * lobby is active.
 */
#include "lobby/TLobbyModule.h"

#include "core/ChildCommands.h"
#include "core/Guarded.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "lobby/LobbyCommands.h"
#include "net/TParserModule.h"

#include <QDesktopServices>
#include <QUrl>

#include <array>
#include <exception>
#include <string_view>
#include <utility>

// Set by the constructor; the destructor clears it only if it still points to this module.
TLobbyModule *LobbyModule = nullptr;

namespace {

// Lists -7 and -8 use the tournament requests; every other list uses the table requests.
bool IsTournamentList(int SubCategoryID)
{
    return SubCategoryID == TLobbyModule::TourneysID || SubCategoryID == TLobbyModule::SitAndGoID;
}

TLobbyModule::Requests ParserRequests()
{
    // Each sender checks ParserModule when it runs, not when it is built, so without a parser
    // module a request sends nothing and returns false.
    TLobbyModule::Requests r;
    r.UpdateSummary = [] { return ParserModule && ParserModule->Send_UpdateSummary(); };
    r.UpdateLobby = [](int Sub, int Process) {
        return ParserModule && ParserModule->Send_UpdateLobby(Sub, Process);
    };
    r.GetProcesses = [](int Sub) { return ParserModule && ParserModule->Send_GetProcesses(Sub); };
    r.GetProcessInfo = [](int ID) { return ParserModule && ParserModule->Send_GetProcessInfo(ID); };
    r.GetTournaments = [](int Sub) { return ParserModule && ParserModule->Send_GetTournaments(Sub); };
    r.GetTournamentInfo = [](int ID) { return ParserModule && ParserModule->Send_GetTournamentInfo(ID); };
    r.CustomSupport = [](const QString &Subject, const QString &Message) {
        return ParserModule && ParserModule->Send_CustomSupport(Subject, Message);
    };
    r.GetBalanceInfo = [] { return ParserModule && ParserModule->Send_GetBalanceInfo(); };
    return r;
}

template <typename Body> void Guarded(const char *Operation, Body &&Run)
{
    // Every guarded operation reports under the module name "LobbyModule" plus its own operation
    // name.
    cr::Guarded("LobbyModule", Operation, std::forward<Body>(Run));
}

} // namespace

TLobbyModule::TLobbyModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("LobbyModule"));
    // The trees and timers exist before any route or session slot can call into the module.
    DataModuleCreate();
    LobbyModule = this;
    if (ParserModule)
        ParserModule->RegisterRoute("lobby", [this](const pugi::xml_node &Node) { RunCommand(Node); });
    if (SessionModule) {
        SessionModule->StopLobbyWork.Set(this, [this] { StopWork(); });
        SessionModule->RefreshLobby.Set(this, [this] { RefreshDisplay(); });
        SessionModule->StartLobby.Set(this, [this] { ShowLobby(); });
    }
}

TLobbyModule::~TLobbyModule()
{
    // The route and slots are removed before the data goes, so a late reply or session call cannot
    // reach torn-down trees.
    if (ParserModule)
        ParserModule->UnregisterRoute("lobby");
    if (SessionModule) {
        SessionModule->StopLobbyWork.Clear();
        SessionModule->RefreshLobby.Clear();
        SessionModule->StartLobby.Clear();
    }
    DataModuleDestroy();
    if (LobbyModule == this)
        LobbyModule = nullptr;
}

void TLobbyModule::DataModuleCreate()
{
    FStats = std::make_unique<TDataList>();
    FCategories = std::make_unique<TDataList>();
    FRequests = ParserRequests();
    FLinks.UserID = [] { return 0; };
    // The session module is looked up at each step, so a missing one makes the step do nothing.
    FLinks.SyncStep.Set(this, [] {
        if (SessionModule)
            SessionModule->SyncStep();
    });
    FLinks.OpenUrl = [](const QUrl &Url) { QDesktopServices::openUrl(Url); };

    // The 10 ms intervals make a start() act as a send on the next event loop pass. The details
    // timer is single-shot, the list timer stops itself in its handler, and the update timer
    // repeats at the slow interval until SetFastUpdate changes it.
    FSendProcessesTimer.setInterval(SendProcessInfoInterval);
    FSendProcessInfoTimer.setInterval(SendProcessInfoInterval);
    FSendProcessInfoTimer.setSingleShot(true);
    FUpdateTimer.setInterval(SlowUpdateInterval);
    connect(&FSendProcessesTimer, &QTimer::timeout, this, &TLobbyModule::SendProcessesTimerTimer);
    connect(&FSendProcessInfoTimer, &QTimer::timeout, this, &TLobbyModule::SendProcessInfoTimerTimer);
    connect(&FUpdateTimer, &QTimer::timeout, this, &TLobbyModule::UpdateTimerTimer);
}

void TLobbyModule::DataModuleDestroy()
{
    FSendProcessesTimer.stop();
    FSendProcessInfoTimer.stop();
    FUpdateTimer.stop();
    // The list's pointers point into FCategories and must not outlive it.
    FList.ForgetLists();
}

TDataList &TLobbyModule::Settings() const
{
    // Without a session module (benchmarks) the lobby reads an empty tree: every
    // setting at its "off" value.
    static TDataList none;
    // The fallback is one static tree shared by every call and every instance.
    return SessionModule ? SessionModule->Settings() : none;
}

bool TLobbyModule::Synchronizing() const
{
    // Only connecting or reconnecting counts; in those states the list is reselected even when
    // nothing changed.
    return SessionModule &&
           (SessionModule->State() == ssConnecting || SessionModule->State() == ssReconnecting);
}

void TLobbyModule::SyncStep()
{
    if (Synchronizing())
        FLinks.SyncStep();
}

void TLobbyModule::Notify(const TEventSlot<> &Slot) const
{
    // Slots passed through here are skipped while the lobby is inactive.
    if (FActive)
        Slot();
}

// --- replies ---

void TLobbyModule::RunCommand(const pugi::xml_node &Node)
{
    using Handler = void (TLobbyModule::*)(const pugi::xml_node &);
    // The array size must match the entry count. Both process-list and tournament-list replies go
    // to Run_GetProcesses, and names match ignoring case.
    static constexpr std::array<std::pair<std::string_view, Handler>, 13> Handlers{{
        {"apgetprocessinfo", &TLobbyModule::Run_GetProcessInfo},
        {"togettournamentinfo", &TLobbyModule::Run_GetTournamentInfo},
        {"togetleaderboard", &TLobbyModule::Run_GetLeaderBoard},
        {"togetleaderpoints", &TLobbyModule::Run_GetLeaderPoints},
        {"apupdateprocess", &TLobbyModule::Run_UpdateProcess},
        {"apcreateprocess", &TLobbyModule::Run_CreateProcess},
        {"apdeleteprocess", &TLobbyModule::Run_DeleteProcess},
        {"apgetprocesses", &TLobbyModule::Run_GetProcesses},
        {"togettournaments", &TLobbyModule::Run_GetProcesses},
        {"apgetcategories", &TLobbyModule::Run_GetCategories},
        {"apgetstats", &TLobbyModule::Run_GetStats},
        {"apupdatesummary", &TLobbyModule::Run_UpdateSummary},
        {"apcustomsupport", &TLobbyModule::Run_CustomSupport},
    }};
    cr::RunChildCommands(*this, Node, Handlers, "LobbyModule", cr::NameMatch::IgnoreCase);
}

// --- categories and the process list ---

TDataList *TLobbyModule::CurrentCategory() const
{
    // An id of 0 or less means no category is chosen.
    return FCategoryID > 0 ? FCategories->FindChild(FCategoryID) : nullptr;
}

TDataList *TLobbyModule::CurrentSubCategory() const
{
    TDataList *category = CurrentCategory();
    return category ? category->FindChild(FSubCategoryID) : nullptr;
}

void TLobbyModule::ApplyCategories()
{
    // Without a chosen category, the first one is taken and the subcategory and process reset; an
    // empty tree leaves the id at 0.
    if (FCategoryID <= 0) {
        FCategoryID = FSubCategoryID = 0;
        FList.SetProcessID(0);
        if (const TDataList *first = FCategories->GetChild(0))
            FCategoryID = first->ID();
    }

    bool defaultChosen = false;
    TDataList *category = CurrentCategory();
    if (!category || !category->FindChild(FSubCategoryID)) {
        FSubCategoryID = 0;
        FList.SetProcessID(0);
        if (category && category->ChildCount() > 0) {
            // A new lobby opens on Hold'em, the game most players come for; without it,
            // on the first list.
            FSubCategoryID = category->GetChild(0)->ID();
            // The loop keeps the last name match, so of two "Hold'em" lists the later one wins.
            for (int i = 0; i < category->ChildCount(); ++i)
                if (category->GetChild(i)->Name().compare(QStringLiteral("Hold'em"), Qt::CaseInsensitive) ==
                    0)
                    FSubCategoryID = category->GetChild(i)->ID();
            // The game lists (1 to 5) take the table filters, the others the tournament ones.
            FList.SetTournamentFilter(FSubCategoryID < 1 || FSubCategoryID > 5);
            defaultChosen = true;
        }
    }

    Notify(OnCategoriesChanged);
    // A kept subcategory is left as shown outside synchronisation; only a new default or a sync
    // step rebuilds it here.
    if (defaultChosen || Synchronizing())
        SelectSubCategory(FSubCategoryID);
    Notify(OnSummaryChanged);
}

void TLobbyModule::RebuildProcessList()
{
    const int oldProcessID = FList.ProcessID();
    FList.Rebuild(CurrentSubCategory(), FSubCategoryID);
    Notify(OnSummaryChanged);
    // A changed process, or any sync step, reselects and starts the details timer, so the details
    // for the new row are asked for.
    if (FList.ProcessID() != oldProcessID || Synchronizing()) {
        SelectProcess(FList.ProcessID(), FList.ProcessIndex());
        FSendProcessInfoTimer.start();
    }
    Notify(OnProcessesChanged);
}

// --- selection ---

void TLobbyModule::SelectSubCategory(int ID)
{
    // The list is rebuilt before the immediate request, so UpdateTimerTimer sends the new
    // selection. Restarting the update timer puts the next periodic request a full interval away.
    FSubCategoryID = ID;
    RebuildProcessList();
    UpdateTimerTimer();
    FUpdateTimer.start();
    if (ID == TourneysID && FList.SortColumn() != StatStartTime)
        SortByColumn(StatStartTime);
}

void TLobbyModule::SortByColumn(int StatID)
{
    // A column the shown list lacks changes nothing and skips the rebuild.
    if (FList.SortBy(StatID))
        RebuildProcessList();
}

void TLobbyModule::SelectProcess(int ID, int Row)
{
    // The details request waits for the timer, so quick moves ask only for the last row.
    if (ID != FList.ProcessID())
        FSendProcessInfoTimer.start();
    // The id and row are stored as given, without checking that the row exists.
    FList.Select(ID, Row);
    Notify(OnProcessInfoChanged);
}

void TLobbyModule::GoToTable(int ID)
{
    // The row is looked up in the current subcategory's tree, not through the list's pointers; an
    // unknown id does nothing.
    TDataList *sub = CurrentSubCategory();
    TDataList *processes = sub ? sub->FindChild(cr::ProcessList::ProcessesItem) : nullptr;
    TDataList *row = processes ? processes->FindChild(ID) : nullptr;
    if (!row)
        return;
    if (IsTournamentList(FSubCategoryID))
        FLinks.StartTournament(ID, row->Name());
    else
        FLinks.OpenTable(ID, row->GetInteger(QStringLiteral("actiondispatcherid")), row->Name(), sub->Name());
}

// --- refresh cycle ---

void TLobbyModule::UpdateTimerTimer()
{
    Guarded("UpdateTimerTimer", [this] {
        // Tournament lists have no combined update, so the summary, the list and the details are
        // requested at once. Game lists send one UpdateLobby carrying the selected process.
        if (IsTournamentList(FSubCategoryID)) {
            FRequests.UpdateSummary();
            SendProcessesTimerTimer();
            SendProcessInfoTimerTimer();
        } else {
            FRequests.UpdateLobby(FSubCategoryID, FList.ProcessID());
        }
    });
}

void TLobbyModule::SendProcessesTimerTimer()
{
    // Stopping first makes each start of this repeating timer a single send.
    FSendProcessesTimer.stop();
    Guarded("SendProcessesTimerTimer", [this] {
        if (IsTournamentList(FSubCategoryID))
            FRequests.GetTournaments(FSubCategoryID);
        else if (FSubCategoryID > 0)
            FRequests.GetProcesses(FSubCategoryID);
    });
}

void TLobbyModule::SendProcessInfoTimerTimer()
{
    FSendProcessInfoTimer.stop();
    Guarded("SendProcessInfoTimerTimer", [this] {
        const int id = FList.ProcessID();
        // With no selected process (id 0 or less) no details are asked for.
        if (id <= 0)
            return;
        if (IsTournamentList(FSubCategoryID))
            FRequests.GetTournamentInfo(id);
        else
            FRequests.GetProcessInfo(id);
    });
}

void TLobbyModule::SetFastUpdate(bool On)
{
    // Setting the current speed again neither sends a request nor resets the timer.
    if (On == FFastUpdate)
        return;
    FFastUpdate = On;
    if (On)
        UpdateTimerTimer();
    FUpdateTimer.stop();
    // The timer is restarted at 10000 ms (fast) or 100000 ms (slow), and the new interval is
    // logged at level 3.
    FUpdateTimer.setInterval(On ? FastUpdateInterval : SlowUpdateInterval);
    FUpdateTimer.start();
    Logger.Log(QStringLiteral("UpdateTimer interval=") + QString::number(FUpdateTimer.interval()), 3);
}

// --- life of the lobby ---

void TLobbyModule::ShowLobby()
{
    // Already active: the window is only raised again.
    if (FActive) {
        Notify(OnShowLobby);
        return;
    }
    // The hidden setting holding the access code keeps the remembered login unused.
    const QString code = Settings().GetString(QLatin1String(LobbyAccessCodeSetting));
    // Auto-login runs unless the access code is set and the hidden setting holds the same text.
    if (code.isEmpty() || Settings().GetString(QLatin1String(LobbyAccessSetting)) != code)
        FLinks.AutoLogin();
    // Backdated so the first play-chips request of the run is allowed.
    FLinks.SetLastPlayChipsRequest(cr::Now() - 21.0 / (24 * 60));
    // Set before notifying, because Notify drops slots while inactive.
    FActive = true;
    Notify(OnStartWork);
}

void TLobbyModule::StopWork()
{
    // Notified before clearing FActive, for the same reason.
    if (FActive)
        Notify(OnStopWork);
    FActive = false;
    FUpdateTimer.stop();
    FSendProcessInfoTimer.stop();
}

void TLobbyModule::MinimizeLobbyWindow()
{
    Notify(OnMinimizeLobby);
}

void TLobbyModule::RestoreLobbyWindow()
{
    Notify(OnShowLobby);
}

void TLobbyModule::RefreshDisplay()
{
    Notify(OnSummaryChanged);
}

void TLobbyModule::ExecuteCommand(int Command)
{
    // OnCommandExecuted bypasses Notify, so it fires even while inactive, but only for a number
    // that has a command.
    if (cr::LobbyCommands::Run(*this, Command))
        OnCommandExecuted();
}

void TLobbyModule::PlayerChanged()
{
    // Bypasses Notify: the player line updates even while the lobby is inactive.
    OnPlayerChanged();
}

void TLobbyModule::SendCustomSupport(const QString &Subject, const QString &Message)
{
    // Runs under the guard, so a failure while sending is reported under SendCustomSupport.
    Guarded("SendCustomSupport", [&] { FRequests.CustomSupport(Subject, Message); });
}
