#include "lobby/TLobbyModule.h"

#include "core/ChildCommands.h"
#include "core/Guarded.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "net/TParserModule.h"

#include <QDesktopServices>
#include <QUrl>

#include <array>
#include <exception>
#include <string_view>
#include <utility>

TLobbyModule *LobbyModule = nullptr;

namespace {

// Children 1, 2 and 3 of a subcategory: its columns, processes and details.
constexpr int ColumnsItem = 1;
constexpr int ProcessesItem = 2;
constexpr int ProcessInfosItem = 3;

const QString SortAttribute = QStringLiteral("sort");
const QString StakePrefixAttribute = QStringLiteral("stakenopotlimit");

bool IsTournamentList(int SubCategoryID)
{
    return SubCategoryID == TLobbyModule::TourneysID || SubCategoryID == TLobbyModule::SitAndGoID;
}

QString Stat(int ID)
{
    return QString::number(ID);
}

// A row's group id; false for rows without a readable one, which form no group.
bool GroupOf(const TDataList *Row, std::int32_t &Group)
{
    return Row && !Row->Value().IsNull() && !Row->Value().ToString().isEmpty() &&
           Row->Value().ToInteger(Group);
}

TLobbyModule::Requests ParserRequests()
{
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
    cr::Guarded("LobbyModule", Operation, std::forward<Body>(Run));
}

} // namespace

TLobbyModule::TLobbyModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("LobbyModule"));
    DataModuleCreate();
    LobbyModule = this;
    if (ParserModule)
        ParserModule->RegisterRoute("lobby", [this](const pugi::xml_node &Node) { RunCommand(Node); });
    if (SessionModule)
        SessionModule->StopLobbyWork.Set(this, [this] { StopWork(); });
}

TLobbyModule::~TLobbyModule()
{
    if (ParserModule)
        ParserModule->UnregisterRoute("lobby");
    if (SessionModule)
        SessionModule->StopLobbyWork.Clear();
    DataModuleDestroy();
    if (LobbyModule == this)
        LobbyModule = nullptr;
}

void TLobbyModule::DataModuleCreate()
{
    FStats = std::make_unique<TDataList>();
    FCategories = std::make_unique<TDataList>();
    FLeaderBoard = std::make_unique<TDataList>();
    FRequests = ParserRequests();
    FLinks.UserID = [] { return 0; };
    FLinks.OpenUrl = [](const QUrl &Url) { QDesktopServices::openUrl(Url); };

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
    FColumns = FProcesses = FProcessInfos = nullptr;
}

TDataList &TLobbyModule::Settings() const
{
    // Without a session module (benchmarks) the lobby reads an empty tree: every
    // setting at its "off" value.
    static TDataList none;
    return SessionModule ? SessionModule->Settings() : none;
}

bool TLobbyModule::Synchronizing() const
{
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
    if (FActive)
        Slot();
}

// --- replies ---

void TLobbyModule::RunCommand(const pugi::xml_node &Node)
{
    using Handler = void (TLobbyModule::*)(const pugi::xml_node &);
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
    return FCategoryID > 0 ? FCategories->FindChild(FCategoryID) : nullptr;
}

TDataList *TLobbyModule::CurrentSubCategory() const
{
    TDataList *category = CurrentCategory();
    return category ? category->FindChild(FSubCategoryID) : nullptr;
}

TDataList *TLobbyModule::SelectedProcess() const
{
    return FProcesses ? FProcesses->FindChild(FProcessID) : nullptr;
}

void TLobbyModule::ApplyCategories()
{
    if (FCategoryID <= 0) {
        FCategoryID = FSubCategoryID = FProcessID = 0;
        if (const TDataList *first = FCategories->GetChild(0))
            FCategoryID = first->ID();
    }

    bool defaultChosen = false;
    TDataList *category = CurrentCategory();
    if (!category || !category->FindChild(FSubCategoryID)) {
        FSubCategoryID = 0;
        FProcessID = 0;
        if (category && category->ChildCount() > 0) {
            // A new lobby opens on Hold'em, the game most players come for; without it,
            // on the first list.
            FSubCategoryID = category->GetChild(0)->ID();
            for (int i = 0; i < category->ChildCount(); ++i)
                if (category->GetChild(i)->Name().compare(QStringLiteral("Hold'em"), Qt::CaseInsensitive) ==
                    0)
                    FSubCategoryID = category->GetChild(i)->ID();
            // The game lists (1 to 5) take the table filters, the others the tournament ones.
            FTournamentFilter = FSubCategoryID < 1 || FSubCategoryID > 5;
            defaultChosen = true;
        }
    }

    Notify(OnCategoriesChanged);
    if (defaultChosen || Synchronizing())
        SelectSubCategory(FSubCategoryID);
    Notify(OnSummaryChanged);
}

void TLobbyModule::RebuildProcessList()
{
    const int oldProcessID = FProcessID;
    FColumns = FProcesses = nullptr;
    bool selectionLost = true;
    if (TDataList *sub = CurrentSubCategory()) {
        TDataList *columns = sub->FindChild(ColumnsItem);
        TDataList *processes = sub->FindChild(ProcessesItem);
        TDataList *infos = sub->FindChild(ProcessInfosItem);
        if (columns && processes && infos) {
            FColumns = columns;
            FProcesses = processes;
            FProcessInfos = infos;
            selectionLost = !processes->FindChild(FProcessID);
        }
    }

    if (FColumns && FColumns->ChildCount() > 0) {
        TDataList *column = FColumns->FindChild(FSortColumn);
        if (column) {
            column->SetBoolean(SortAttribute, FSortAscending);
        } else {
            column = FColumns->FindChild(FSubCategoryID == TourneysID ? StatStartTime : StatStakes);
            if (!column)
                column = FColumns->GetChild(0);
            if (column)
                column->SetBoolean(SortAttribute, true);
        }
        if (column) {
            FSortColumn = column->ID();
            FSortAscending = column->GetBoolean(SortAttribute);
        }
    }
    if (FProcesses && FProcesses->ChildCount() > 0) {
        // Real-money tables first, then play money: each block sorted on its own by the
        // sort column, so play and real tables are never interleaved.
        const QString currency = QStringLiteral("currencyid");
        FProcesses->Sort(currency, false, false);
        const int count = FProcesses->ChildCount();
        int blockStart = 0;
        for (int i = 1; i <= count; ++i) {
            if (i < count && FProcesses->GetChild(i)->GetString(currency) ==
                                 FProcesses->GetChild(blockStart)->GetString(currency))
                continue;
            SortProcesses(blockStart, i - 1);
            blockStart = i;
        }
    }

    if (selectionLost) {
        FProcessIndex = 0;
        FProcessID = 0;
    }
    if (FProcessID == 0 && FProcesses && FProcesses->ChildCount() > 0) {
        if (const TDataList *first = FProcesses->GetChild(0))
            FProcessID = first->ID();
    }
    int row = -1;
    if (FProcesses && FProcesses->FindChildIndex(FProcessID, row))
        FProcessIndex = row;

    Notify(OnSummaryChanged);
    if (FProcessID != oldProcessID || Synchronizing()) {
        SelectProcess(FProcessID, FProcessIndex);
        FSendProcessInfoTimer.start();
    }
    Notify(OnProcessesChanged);
}

void TLobbyModule::SortProcesses(int First, int Last)
{
    if (!FProcesses)
        return;
    if (FSortColumn == StatStakes) {
        // Fixed-limit stakes ("$1/$2") form the first block, the rows with a limit
        // prefix ("NL ", "PL ") follow, each block sorted by amount.
        FProcesses->SortRange(StakePrefixAttribute, true, false, First, Last);
        const QString space(QLatin1Char(' '));
        int prefixed = -1;
        for (int i = std::max(First, 0); i <= Last && i < FProcesses->ChildCount(); ++i) {
            const TDataList *row = FProcesses->GetChild(i);
            if (row && QString::compare(row->GetString(StakePrefixAttribute), space) > 0) {
                prefixed = i;
                break;
            }
        }
        if (prefixed > First) {
            SortStakeRange(First, prefixed - 1);
            SortStakeRange(prefixed, Last);
        } else {
            SortStakeRange(First, Last);
        }
    } else if (FSortColumn == StatStartTime) {
        // By state, then by start time within each run of one state text.
        FProcesses->SortRange(QStringLiteral("tournamentstateid"), true, false, First, Last);
        const QString state = Stat(StatTournamentState);
        int runStart = First;
        for (int i = First + 1; i <= Last + 1; ++i) {
            const TDataList *start = FProcesses->GetChild(runStart);
            const TDataList *row = i <= Last ? FProcesses->GetChild(i) : nullptr;
            if (row && start && row->GetString(state) == start->GetString(state))
                continue;
            FProcesses->SortRange(Stat(StatStartTime), FSortAscending, false, runStart, i - 1, true);
            runStart = i;
        }
    } else {
        FProcesses->SortRange(Stat(FSortColumn), FSortAscending, false, First, Last);
    }
}

void TLobbyModule::SortStakeRange(int First, int Last)
{
    FProcesses->SortRange(Stat(StatStakes), FSortAscending, true, First, Last);
    // Within a run of like tables (one group) the fullest comes first.
    int runStart = First;
    for (int i = First + 1; i <= Last + 1; ++i) {
        std::int32_t startGroup = 0, group = 0;
        const bool startGrouped = GroupOf(FProcesses->GetChild(runStart), startGroup);
        if (i <= Last && startGrouped && GroupOf(FProcesses->GetChild(i), group) && group == startGroup)
            continue;
        FProcesses->SortRange(Stat(StatPlayers), false, true, runStart, i - 1);
        runStart = i;
    }
}

// --- selection ---

void TLobbyModule::SelectSubCategory(int ID)
{
    FSubCategoryID = ID;
    RebuildProcessList();
    UpdateTimerTimer();
    FUpdateTimer.start();
    if (ID == TourneysID && FSortColumn != StatStartTime)
        SortByColumn(StatStartTime);
}

void TLobbyModule::SortByColumn(int StatID)
{
    TDataList *column = FColumns ? FColumns->FindChild(StatID) : nullptr;
    if (!column)
        return;
    FSortAscending = StatID == FSortColumn ? !column->GetBoolean(SortAttribute) : true;
    column->SetBoolean(SortAttribute, FSortAscending);
    FSortColumn = StatID;
    RebuildProcessList();
}

void TLobbyModule::SelectProcess(int ID, int Row)
{
    // The details request waits for the timer, so quick moves ask only for the last row.
    if (ID != FProcessID)
        FSendProcessInfoTimer.start();
    FProcessID = ID;
    FProcessIndex = Row;
    Notify(OnProcessInfoChanged);
}

void TLobbyModule::GoToTable(int ID)
{
    TDataList *sub = CurrentSubCategory();
    TDataList *processes = sub ? sub->FindChild(ProcessesItem) : nullptr;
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
        if (IsTournamentList(FSubCategoryID)) {
            FRequests.UpdateSummary();
            SendProcessesTimerTimer();
            SendProcessInfoTimerTimer();
        } else {
            FRequests.UpdateLobby(FSubCategoryID, FProcessID);
        }
    });
}

void TLobbyModule::SendProcessesTimerTimer()
{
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
        if (FProcessID <= 0)
            return;
        if (IsTournamentList(FSubCategoryID))
            FRequests.GetTournamentInfo(FProcessID);
        else
            FRequests.GetProcessInfo(FProcessID);
    });
}

void TLobbyModule::SetFastUpdate(bool On)
{
    if (On == FFastUpdate)
        return;
    FFastUpdate = On;
    if (On)
        UpdateTimerTimer();
    FUpdateTimer.stop();
    FUpdateTimer.setInterval(On ? FastUpdateInterval : SlowUpdateInterval);
    FUpdateTimer.start();
    Logger.Log(QStringLiteral("UpdateTimer interval=") + QString::number(FUpdateTimer.interval()), 3);
}

// --- life of the lobby ---

void TLobbyModule::ShowLobby()
{
    if (FActive) {
        Notify(OnShowLobby);
        return;
    }
    // The hidden setting holding the access code keeps the remembered login unused.
    const QString code = Settings().GetString(QLatin1String(LobbyAccessCodeSetting));
    if (code.isEmpty() || Settings().GetString(QLatin1String(LobbyAccessSetting)) != code)
        FLinks.AutoLogin();
    // Backdated so the first play-chips request of the run is allowed.
    FLinks.SetLastPlayChipsRequest(cr::Now() - 21.0 / (24 * 60));
    FActive = true;
    Notify(OnStartWork);
}

void TLobbyModule::StopWork()
{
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

void TLobbyModule::SendCustomSupport(const QString &Subject, const QString &Message)
{
    Guarded("SendCustomSupport", [&] { FRequests.CustomSupport(Subject, Message); });
}
