/*
 * Keeps the open tournament lobbies, each a TTournamentProcess paired with its ID, and routes the
 * parser's "tournament" messages to RunCommand. Server requests go through the FRequests function
 * table, and links to the rest of the client go through FLinks. Closing takes two steps:
 * FinishTournament hides the lobby and queues the ID, then the finish timer calls StopTournament.
 * StopTournament destroys the process and, once none is left, stops the refresh timer and restores
 * the main lobby. The public actions run their bodies through Guarded.
 */
#include "tournaments/TTournamentModule.h"

#include "core/Guarded.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "net/TParserModule.h"

#include <algorithm>
#include <exception>

// Set by the constructor; the destructor clears it only while it still points at that instance.
TTournamentModule *TournamentModule = nullptr;

namespace {

TTournamentModule::Requests ParserRequests()
{
    TTournamentModule::Requests r;
    // Each request returns false without sending anything while ParserModule is null.
    r.GetInfo = [](int ID) { return ParserModule && ParserModule->Send_GetTournamentDetails(ID); };
    r.GetPlayers = [](int ID) { return ParserModule && ParserModule->Send_GetTournamentPlayers(ID); };
    r.GetProcesses = [](int ID) { return ParserModule && ParserModule->Send_GetTournamentProcesses(ID); };
    r.GetLevelsInfo = [](int ID) { return ParserModule && ParserModule->Send_GetLevelsInfo(ID); };
    r.Register = [](int ID, const QString &Password) {
        return ParserModule && ParserModule->Send_TournamentRegister(ID, Password);
    };
    r.Unregister = [](int ID) { return ParserModule && ParserModule->Send_TournamentUnregister(ID); };
    r.Rebuy = [](int ID, int Value) { return ParserModule && ParserModule->Send_Rebuy(ID, Value); };
    r.AutoRebuy = [](int ID, int Value) { return ParserModule && ParserModule->Send_AutoRebuy(ID, Value); };
    return r;
}

void Present(TMessagePresenter::Kind Kind, const QString &Text, const char *Caption)
{
    cr::MessagePresenter().Present(Kind, Text, QLatin1String(Caption));
}

} // namespace

TTournamentModule::TTournamentModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TournamentModule"));
    DataModuleCreate();
    TournamentModule = this;
    // The route exists only if the parser was there at construction; the destructor unregisters
    // the same name.
    if (ParserModule)
        ParserModule->RegisterRoute("tournament", [this](const pugi::xml_node &Node) { RunCommand(Node); });
}

TTournamentModule::~TTournamentModule()
{
    if (ParserModule)
        ParserModule->UnregisterRoute("tournament");
    DataModuleDestroy();
    if (TournamentModule == this)
        TournamentModule = nullptr;
}

void TTournamentModule::DataModuleCreate()
{
    FRequests = ParserRequests();
    // Intervals only: the update and finish timers are started elsewhere, the finish one by
    // FinishTournament.
    FFinishProcessTimer.setInterval(FinishProcessInterval);
    FUpdateTimer.setInterval(UpdateInterval);
    FRegisterInfoTimer.setInterval(RegisterInfoInterval);
    connect(&FFinishProcessTimer, &QTimer::timeout, this, &TTournamentModule::FinishProcessTimerTimer);
    connect(&FUpdateTimer, &QTimer::timeout, this, &TTournamentModule::UpdateTimerTimer);
    connect(&FRegisterInfoTimer, &QTimer::timeout, this, &TTournamentModule::RegisterInfoTimerTimer);
}

void TTournamentModule::DataModuleDestroy()
{
    FFinishProcessTimer.stop();
    FUpdateTimer.stop();
    FRegisterInfoTimer.stop();
    // Each process takes its window with it.
    FTournaments.clear();
}

void TTournamentModule::Guarded(const char *Operation, const std::function<void()> &Body) const
{
    cr::Guarded("TournamentModule", Operation, Body);
}

bool TTournamentModule::Logged() const
{
    // A missing Logged link counts as logged out.
    return FLinks.Logged && FLinks.Logged();
}

int TTournamentModule::UserID() const
{
    // 0 when logged out or when there is no UserID link.
    return Logged() && FLinks.UserID ? FLinks.UserID() : 0;
}

QString TTournamentModule::CaptionSuffix() const
{
    return FLinks.CaptionSuffix ? FLinks.CaptionSuffix() : QString();
}

TTournamentProcess *TTournamentModule::FindTournament(int TournamentID) const
{
    // Linear search returning the first match; StartTournament never adds a second entry for an ID
    // already open.
    for (const auto &[id, process] : FTournaments) {
        if (id == TournamentID)
            return process.get();
    }
    return nullptr;
}

bool TTournamentModule::TournamentOptions(int TournamentID, bool &RebuyOrAddon, bool &AutoRebuy,
                                          bool &AddOn) const
{
    const TTournamentProcess *p = FindTournament(TournamentID);
    if (!p)
        return false;
    // Rebuy-or-add-on is set when either is allowed. On a missing tournament the result is false
    // and the out-parameters are left untouched.
    RebuyOrAddon = p->FRebuyAllowed || p->FAddOnAllowed;
    AutoRebuy = p->FAutoRebuy;
    AddOn = p->FAddOnAllowed;
    return true;
}

void TTournamentModule::RequestLists(int TournamentID)
{
    // Info, players and processes are asked for in turn, each skipped when its function is empty.
    if (FRequests.GetInfo)
        FRequests.GetInfo(TournamentID);
    if (FRequests.GetPlayers)
        FRequests.GetPlayers(TournamentID);
    if (FRequests.GetProcesses)
        FRequests.GetProcesses(TournamentID);
}

void TTournamentModule::RefreshButtons(TTournamentProcess &Process)
{
    if (Process.FLobbyForm)
        Process.FLobbyForm->UpdateButtons(Process.ButtonState(Logged()));
}

// --- opening and closing ---

void TTournamentModule::StartTournament(int TournamentID, const QString &Name)
{
    Guarded("StartTournament", [&] {
        // An open tournament gets no second process and sends no new requests.
        if (TTournamentProcess *open = FindTournament(TournamentID)) {
            // A lobby still waiting for its first replies shows itself once they are in.
            if (open->FLobbyForm && open->FOpenState == TTournamentProcess::OpenState)
                open->FLobbyForm->ShowTournamentLobby(open->ButtonState(Logged()));
            return;
        }
        if (FLinks.SessionTournamentLimit) {
            // A non-negative session limit replaces the stored one, and a negative one keeps the
            // old value. A limit of 0 means no limit; with a limit of 3 and 3 open, the warning
            // shows and nothing opens.
            const int sessionLimit = FLinks.SessionTournamentLimit();
            if (sessionLimit >= 0)
                FTournamentLimit = sessionLimit;
        }
        if (FTournamentLimit > 0 && TournamentCount() >= FTournamentLimit) {
            Present(TMessagePresenter::Kind::Warning,
                    QLatin1String(LimitText) + QString::number(FTournamentLimit) + QLatin1String(LimitTail),
                    "Warning...");
            return;
        }
        auto process = std::make_unique<TTournamentProcess>(TournamentID, Name);
        // Without the link the process has no lobby window, which the code below checks before
        // each use.
        if (FLinks.CreateLobbyWindow)
            process->FLobbyForm = FLinks.CreateLobbyWindow(*process);
        // Added before the requests go out, so replies can find the process.
        FTournaments.emplace_back(TournamentID, std::move(process));
        RequestLists(TournamentID);
        Logger.Log(QStringLiteral("TournamentModule.StartTournament ID: %1: %2").arg(TournamentID).arg(Name),
                   1);
    });
}

void TTournamentModule::StopTournament(int TournamentID)
{
    Guarded("StopTournament", [&] {
        auto it = std::find_if(FTournaments.begin(), FTournaments.end(),
                               [TournamentID](const auto &Entry) { return Entry.first == TournamentID; });
        if (it == FTournaments.end())
            return;
        // Taken out of the list first: the window's own close handling may look for it.
        std::unique_ptr<TTournamentProcess> process = std::move(it->second);
        FTournaments.erase(it);
        // Destroys the process, and its window with it, after it has left the list.
        process.reset();
        if (FTournaments.empty()) {
            FUpdateTimer.stop();
            // The main lobby comes back only while the session is working.
            if (FLinks.SessionWorking && FLinks.SessionWorking())
                FLinks.RestoreLobbyWindow();
        }
        Logger.Log(QStringLiteral("TournamentModule.StopTournament ID: %1").arg(TournamentID), 1);
    });
}

void TTournamentModule::FinishTournament(int TournamentID)
{
    Guarded("FinishTournament", [&] {
        TTournamentProcess *p = FindTournament(TournamentID);
        if (!p)
            return;
        if (p->FLobbyForm)
            p->FLobbyForm->HideLobby();
        // A second finish for the same ID is queued once; each call starts the timer again.
        if (std::find(FPendingStops.begin(), FPendingStops.end(), TournamentID) == FPendingStops.end())
            FPendingStops.push_back(TournamentID);
        FFinishProcessTimer.start();
    });
}

void TTournamentModule::FinishProcessTimerTimer()
{
    FFinishProcessTimer.stop();
    // Moved out before stopping, so a FinishTournament reached during StopTournament queues for
    // the next run instead of touching the list being walked. The clear leaves the moved-from
    // vector in a known empty state.
    const std::vector<int> stops = std::move(FPendingStops);
    FPendingStops.clear();
    for (int id : stops)
        StopTournament(id);
}

// --- refresh ---

void TTournamentModule::UpdateTimerTimer()
{
    Guarded("UpdateTimerTimer", [this] {
        // Once no tournament is open the timer stops itself; StartTournament does not restart it.
        if (FTournaments.empty()) {
            FUpdateTimer.stop();
            return;
        }
        for (const auto &entry : FTournaments)
            RequestLists(entry.first);
    });
}

void TTournamentModule::RefreshAll()
{
    Guarded("RefreshAll", [this] {
        for (const auto &entry : FTournaments)
            RequestLists(entry.first);
        // Each registered flag is recomputed from the process's player list for the current user,
        // which is 0 when logged out.
        const int user = UserID();
        for (const auto &entry : FTournaments) {
            entry.second->FRegistered = entry.second->HasPlayer(user);
            RefreshButtons(*entry.second);
        }
    });
}

// --- the player's actions ---

void TTournamentModule::Register(int TournamentID)
{
    Guarded("Register", [&] {
        TTournamentProcess *p = FindTournament(TournamentID);
        if (!p)
            return;
        // The buy-in shown is buy-in plus fee, in the tournament's currency.
        const QString buyIn = Conversions.Cur2Str(p->FCurrencyID, 2, p->FBuyIn + p->FFee);
        const QString question = QStringLiteral("Are you sure you agree to register for ") + p->FName +
                                 QStringLiteral(". Buy-In is ") + buyIn;
        // Nothing is sent if the player declines.
        if (!cr::MessagePresenter().Present(TMessagePresenter::Kind::Confirm, question,
                                            QStringLiteral("Question...")))
            return;
        // Private tournaments send nothing here and leave it to the AskPassword link;
        // RegisterWithPassword sends the request with a password.
        if (p->FType == TTournamentProcess::PrivateType)
            FLinks.AskPassword(TournamentID);
        else if (FRequests.Register)
            FRequests.Register(TournamentID, QString());
    });
}

void TTournamentModule::RegisterWithPassword(int TournamentID, const QString &Password)
{
    Guarded("RegisterWithPassword", [&] {
        // Unlike Unregister, this does not check that the tournament is open.
        if (FRequests.Register)
            FRequests.Register(TournamentID, Password);
    });
}

void TTournamentModule::Unregister(int TournamentID)
{
    Guarded("Unregister", [&] {
        if (FindTournament(TournamentID) && FRequests.Unregister)
            FRequests.Unregister(TournamentID);
    });
}

void TTournamentModule::RequestRebuy(int TournamentID, int Value)
{
    Guarded("RequestRebuy", [&] {
        if (FRequests.Rebuy)
            FRequests.Rebuy(TournamentID, Value);
    });
}

void TTournamentModule::SetAutoRebuy(int TournamentID, int Value)
{
    Guarded("SetAutoRebuy", [&] {
        TTournamentProcess *p = FindTournament(TournamentID);
        if (!p)
            return;
        // The local flag is on only for Value 1, while Value is sent to the server as given.
        p->FAutoRebuy = Value == 1;
        if (FRequests.AutoRebuy)
            FRequests.AutoRebuy(TournamentID, Value);
    });
}

void TTournamentModule::ShowLogin()
{
    FLinks.ShowLogin();
}

void TTournamentModule::ShowMainLobby()
{
    FLinks.RestoreLobbyWindow();
}

void TTournamentModule::RequestLevels(int TournamentID)
{
    Guarded("RequestLevels", [&] {
        if (FRequests.GetLevelsInfo)
            FRequests.GetLevelsInfo(TournamentID);
    });
}

void TTournamentModule::UpdateOptions()
{
    FLinks.UpdateOptions();
}

void TTournamentModule::SelectTable(int TournamentID, int TableID)
{
    Guarded("SelectTable", [&] {
        TTournamentProcess *p = FindTournament(TournamentID);
        if (!p)
            return;
        // The selection is kept, then the lobby's player list is refilled for that table from the
        // whole players list.
        p->FSelectedTable = TableID;
        if (p->FLobbyForm)
            p->FLobbyForm->FillTablePlayers(TableID, *p->FPlayers);
    });
}

void TTournamentModule::WatchTable(int TournamentID, int TableID)
{
    Guarded("WatchTable", [&] {
        TTournamentProcess *p = FindTournament(TournamentID);
        // A missing tournament and a missing table both end here silently.
        const TDataList *table = p ? p->FTables->FindChild(TableID) : nullptr;
        if (!table)
            return;
        FLinks.OpenTournamentTable(TableID, TournamentID, 0, table->Name(), p->FName,
                                   table->GetInteger(QStringLiteral("actiondispatcherid")));
    });
}

void TTournamentModule::ShowPlayerDetails(int TournamentID, int UserID)
{
    Guarded("ShowPlayerDetails", [&] {
        TTournamentProcess *p = FindTournament(TournamentID);
        const TDataList *player = p ? p->FPlayers->FindChild(UserID) : nullptr;
        if (!player)
            return;
        QString text = QStringLiteral("PlayerID: ") + player->GetString(QStringLiteral("name")) +
                       QStringLiteral("\r\nCity: ") + player->GetString(QStringLiteral("city")) +
                       QStringLiteral("\r\n");
        // The place is added only when "finished" is exactly "1".
        if (player->GetString(QStringLiteral("finished")) == QLatin1String("1"))
            text += QStringLiteral("Finished. Place #") + player->GetString(QStringLiteral("place"));
        Present(TMessagePresenter::Kind::InfoModal, text, "Information...");
    });
}
