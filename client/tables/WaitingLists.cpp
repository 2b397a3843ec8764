/*
 * Tracks which tables the player waits for and the one seat the server offers, and keeps every
 * open table told about both. Server replies and view messages reach it through handlers
 * registered with ProcessModule in the constructor and removed in the destructor. Requests go out
 * through the replaceable FRequests senders. An offer sets FOfferedProcessID and starts the
 * repeating time-out timer. Each way out of an offer (decline, time-out, unregister, cancel,
 * sitting down) funnels through LeaveWaitingList, which stops the timer, fires OnTakePlaceClosed,
 * clears the offer and resends the table's status.
 */
#include "tables/WaitingLists.h"

#include "core/Guarded.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "lobby/TLobbyModule.h"
#include "net/TParserModule.h"
#include "tables/TProcessModule.h"

#include <algorithm>

// Set by the constructor and cleared by the destructor only while it still points at that
// instance.
cr::WaitingLists *WaitingListsModule = nullptr;

namespace cr {

const QString WaitingLists::UnavailableText =
    QStringLiteral("The waiting list is currently unavailable, please select an open table to play.");

namespace {

QString Attr(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).as_string());
}

// A missing, empty or non-numeric attribute yields Fallback; surrounding spaces are trimmed first,
// so " 5 " reads as 5.
int IntAttr(const pugi::xml_node &Node, const char *Name, int Fallback)
{
    bool ok = false;
    const int value = Attr(Node, Name).trimmed().toInt(&ok);
    return ok ? value : Fallback;
}

// Each sender returns false when ParserModule is null, otherwise whatever the matching
// ParserModule send returns.
WaitingLists::Requests DefaultRequests()
{
    WaitingLists::Requests r;
    r.GetInfo = [](int ProcessID) {
        return ParserModule && ParserModule->Send_GetWaitingListInfo(ProcessID);
    };
    r.Register = [](int ProcessID, int GroupID, int PlayersCount) {
        return ParserModule && ParserModule->Send_RegisterAtWaitingList(ProcessID, GroupID, PlayersCount);
    };
    r.Unregister = [](int ProcessID, int GroupID) {
        return ParserModule && ParserModule->Send_UnregisterFromWaitingList(ProcessID, GroupID);
    };
    r.Decline = [](int ProcessID, const QString &Reason) {
        return ParserModule && ParserModule->Send_DeclineWaitingList(ProcessID, Reason);
    };
    return r;
}

bool Confirm(const QString &Text)
{
    return cr::MessagePresenter().Present(TMessagePresenter::Kind::Confirm, Text,
                                          QStringLiteral("Question..."));
}

} // namespace

WaitingLists::WaitingLists(QObject *Parent) : QObject(Parent), FWaitingLists(std::make_unique<TDataList>())
{
    setObjectName(QStringLiteral("WaitingLists"));
    FRequests = DefaultRequests();
    // The timer repeats, so WaitingListTimeOutTimerTimer stops it itself before declining.
    FWaitingListTimeOutTimer.setSingleShot(false);
    connect(&FWaitingListTimeOutTimer, &QTimer::timeout, this, &WaitingLists::WaitingListTimeOutTimerTimer);
    WaitingListsModule = this;

    if (ProcessModule) {
        using View = void (WaitingLists::*)(TGameProcess &, const pugi::xml_node &);
        using Server = void (WaitingLists::*)(const pugi::xml_node &);
        static const std::pair<const char *, View> views[] = {
            {"waitinglist", &WaitingLists::View_WaitingList},
            {"waitingliststatus", &WaitingLists::View_WaitingListStatus},
            {"sitdown", &WaitingLists::View_SitDown},
        };
        static const std::pair<const char *, Server> replies[] = {
            {"apgetwaitinglistinfo", &WaitingLists::Run_GetWaitingListInfo},
            {"apregisteratwaitinglist", &WaitingLists::Run_RegisterWaitingList},
            {"apunregisterfromwaitinglist", &WaitingLists::Run_UnregisterWaitingList},
            {"wltakeplace", &WaitingLists::Run_TakePlaceWaitingList},
            {"wlcancel", &WaitingLists::Run_CancelWaitingList},
        };
        // The lambdas capture this, which is why the destructor must clear every one of these
        // names again.
        for (const auto &[name, handler] : views)
            ProcessModule->SetViewHandler(
                name, [this, h = handler](TGameProcess &P, const pugi::xml_node &N) { (this->*h)(P, N); });
        for (const auto &[name, handler] : replies)
            ProcessModule->SetServerHandler(name,
                                            [this, h = handler](const pugi::xml_node &N) { (this->*h)(N); });
        ProcessModule->Hooks().WaitingListStatusXML = [this](TGameProcess &P) {
            return WaitingListStatusXML(P);
        };
    }
}

WaitingLists::~WaitingLists()
{
    if (ProcessModule) {
        // These name lists must match the constructor's tables, or a handler would outlive the
        // object it calls into.
        for (const char *name : {"waitinglist", "waitingliststatus", "sitdown"})
            ProcessModule->SetViewHandler(name, nullptr);
        for (const char *name : {"apgetwaitinglistinfo", "apregisteratwaitinglist",
                                 "apunregisterfromwaitinglist", "wltakeplace", "wlcancel"})
            ProcessModule->SetServerHandler(name, nullptr);
        ProcessModule->Hooks().WaitingListStatusXML = nullptr;
    }
    // A newer instance may already have taken the global pointer; only clear it when it is still
    // this one.
    if (WaitingListsModule == this)
        WaitingListsModule = nullptr;
}

void WaitingLists::Guarded(const char *Operation, const std::function<void()> &Body) const
{
    cr::Guarded("LobbyModule", Operation, Body);
}

bool WaitingLists::Logged() const
{
    // False when there is no ProcessModule or no Logged hook is installed.
    return ProcessModule && ProcessModule->Hooks().Logged && ProcessModule->Hooks().Logged();
}

bool WaitingLists::Waiting(int ProcessID) const
{
    // Process id 0 never counts as waiting.
    return ProcessID != 0 && FWaitingLists->FindChild(ProcessID) != nullptr;
}

void WaitingLists::Remember(int ProcessID)
{
    // Id 0 is ignored; GetOrAddChild leaves an existing record as it is, so repeated calls keep
    // one record per table.
    if (ProcessID != 0)
        FWaitingLists->GetOrAddChild(ProcessID);
}

void WaitingLists::SendStatusIfOpen(int ProcessID)
{
    if (!ProcessModule || ProcessID == 0)
        return;
    // Only a table that is open gets the status; a table opened later asks for it through the
    // start sequence hook.
    if (TGameProcess *p = ProcessModule->FindProcess(ProcessID, 0))
        SendWaitingListStatus(*p);
}

// --- requests ---

void WaitingLists::ShowLobbyWaitingList()
{
    Guarded("ShowLobbyWaitingList", [&] {
        if (!ProcessModule)
            return;
        auto &links = ProcessModule->Hooks();
        // Not logged in: this command is stored as the after-login action so it runs again once
        // the login succeeds.
        if (!Logged()) {
            links.SetAfterLoginAction([this] { ShowLobbyWaitingList(); });
            links.ShowLogin();
            return;
        }
        // Logged in: the pending action is cleared so a later login does not repeat the request.
        links.SetAfterLoginAction(std::function<void()>());
        RequestWaitingListInfo(LobbyModule ? LobbyModule->ProcessID() : 0);
    });
}

void WaitingLists::RequestWaitingListInfo(int ProcessID)
{
    Guarded("RequestWaitingListInfo", [&] {
        // The after-login action stored here is ShowLobbyWaitingList, so after login the question
        // is about the lobby's selected table, not ProcessID.
        if (!Logged()) {
            if (ProcessModule) {
                ProcessModule->Hooks().SetAfterLoginAction([this] { ShowLobbyWaitingList(); });
                ProcessModule->Hooks().ShowLogin();
            }
            return;
        }
        if (FRequests.GetInfo)
            FRequests.GetInfo(ProcessID);
    });
}

void WaitingLists::RegisterWaitingList(int ProcessID, int GroupID, int PlayersCount)
{
    // Nothing is recorded here; the table is remembered only when Run_RegisterWaitingList sees a
    // successful reply.
    if (FRequests.Register)
        FRequests.Register(ProcessID, GroupID, PlayersCount);
}

// --- the status a table shows ---

QString WaitingLists::WaitingListStatusXML(const TGameProcess &Process) const
{
    const bool waiting = Waiting(Process.FProcessID);
    // Sitting is allowed only at the table of the current offer. Example: process 7, waiting and
    // offered, gives <waitingliststatus value="1" sitallowed="1"/>.
    const bool offered = Process.FProcessID != 0 && Process.FProcessID == FOfferedProcessID;
    return QStringLiteral("<waitingliststatus value=\"") + (waiting ? QLatin1Char('1') : QLatin1Char('0')) +
           QStringLiteral("\" sitallowed=\"") + (offered ? QLatin1Char('1') : QLatin1Char('0')) +
           QStringLiteral("\"/>");
}

void WaitingLists::SendWaitingListStatus(TGameProcess &Process)
{
    if (ProcessModule)
        ProcessModule->Send(Process, WaitingListStatusXML(Process), false);
}

// --- the offer ---

void WaitingLists::LeaveWaitingList(int ProcessID)
{
    // The record goes first, so the status sent at the end reads value="0".
    FWaitingLists->DeleteChildByID(ProcessID);
    // Sitting down at, or leaving the list of, another table keeps an open offer.
    if (ProcessID == FOfferedProcessID) {
        FWaitingListTimeOutTimer.stop();
        OnTakePlaceClosed();
        FOfferedProcessID = 0;
    }
    SendStatusIfOpen(ProcessID);
}

void WaitingLists::AcceptSeat()
{
    Guarded("AcceptSeat", [&] {
        // The offer is not cleared here, so the status sent next still says sitallowed="1" and the
        // table is remembered as waited for.
        const int processID = FOfferedProcessID;
        OnTakePlaceAccepted();
        Remember(processID);
        SendStatusIfOpen(processID);
        if (ProcessModule && processID != 0)
            ProcessModule->OpenTable(processID, 0, QString(), QString());
    });
}

void WaitingLists::DeclineSeat()
{
    Guarded("DeclineSeat", [&] {
        const int processID = FOfferedProcessID;
        // The server is told before the local record and offer are dropped.
        if (FRequests.Decline)
            FRequests.Decline(processID, QStringLiteral("unjoin"));
        LeaveWaitingList(processID);
    });
}

void WaitingLists::WaitingListTimeOutTimerTimer()
{
    const int processID = FOfferedProcessID;
    // Stopped first because the timer repeats and would decline again after another interval.
    FWaitingListTimeOutTimer.stop();
    if (FRequests.Decline)
        FRequests.Decline(processID, QStringLiteral("timeout"));
    LeaveWaitingList(processID);
}

// --- server replies ---

void WaitingLists::Run_GetWaitingListInfo(const pugi::xml_node &Node)
{
    Guarded("Run_GetWaitingListInfo", [&] {
        // A missing result reads as -1 and is treated as a failure.
        if (IntAttr(Node, "result", -1) != 0) {
            cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, UnavailableText,
                                           QStringLiteral("Warning..."));
            return;
        }
        const int state = IntAttr(Node, "state", -1);
        const int processID = IntAttr(Node, "processid", 0);
        const int groupID = IntAttr(Node, "groupid", 0);
        const int count = IntAttr(Node, "waitingplayerscount", 0);
        const QString name = Attr(Node, "processname");
        // State 0 opens the join window; states 1 and 2 ask to leave the table's list or the
        // group's list, sending the id that the other argument leaves as 0. Any other state does
        // nothing.
        if (state == 0) {
            OnWaitingListJoinShow(processID, groupID, name, count);
        } else if (state == 1) {
            if (Confirm(QStringLiteral("Are you sure you want to unjoin waiting list of table \"") + name +
                        QStringLiteral("\"?")) &&
                FRequests.Unregister)
                FRequests.Unregister(processID, 0);
        } else if (state == 2) {
            if (Confirm(QStringLiteral("Are you sure you want to unjoin group waiting list?")) &&
                FRequests.Unregister)
                FRequests.Unregister(0, groupID);
        }
    });
}

void WaitingLists::Run_RegisterWaitingList(const pugi::xml_node &Node)
{
    Guarded("Run_RegisterWaitingList", [&] {
        // Failed registrations change nothing locally.
        if (IntAttr(Node, "result", -1) != 0)
            return;
        const int processID = IntAttr(Node, "processid", 0);
        Remember(processID);
        SendStatusIfOpen(processID);
    });
}

void WaitingLists::Run_UnregisterWaitingList(const pugi::xml_node &Node)
{
    Guarded("Run_UnregisterWaitingList", [&] {
        if (IntAttr(Node, "result", -1) != 0)
            return;
        const int processID = IntAttr(Node, "processid", 0);
        // A group list is left with process id 0: only an offer made from it ends.
        LeaveWaitingList(processID != 0 ? processID : FOfferedProcessID);
    });
}

void WaitingLists::Run_TakePlaceWaitingList(const pugi::xml_node &Node)
{
    Guarded("Run_TakePlaceWaitingList", [&] {
        const int processID = IntAttr(Node, "processid", 0);
        // A negative time-out becomes 0; the interval is in milliseconds, so "30" gives 30000.
        // With 0 the timer fires as soon as the event loop runs, declining at once.
        const int timeout = std::max(0, IntAttr(Node, "timeout", 0));
        // Example: processname "Table A" and playerscount "6" give "Table A Number of players: 6".
        const QString text =
            Attr(Node, "processname") + QStringLiteral(" Number of players: ") + Attr(Node, "playerscount");
        // A new offer replaces an older one without closing it first.
        FOfferedProcessID = processID;
        FWaitingListTimeOutTimer.setInterval(timeout * 1000);
        FWaitingListTimeOutTimer.start();
        // Remembered before the status is sent, so an open table gets value="1" sitallowed="1".
        Remember(processID);
        SendStatusIfOpen(processID);
        OnTakePlaceShow(text, timeout);
    });
}

void WaitingLists::Run_CancelWaitingList(const pugi::xml_node &Node)
{
    Guarded("Run_CancelWaitingList", [&] {
        // The timer stops even when the message names no table.
        FWaitingListTimeOutTimer.stop();
        // Only a present processid attribute leaves a list; a non-numeric one reads as 0.
        if (Node.attribute("processid"))
            LeaveWaitingList(IntAttr(Node, "processid", 0));
    });
}

// --- view messages ---

void WaitingLists::View_WaitingList(TGameProcess &Process, const pugi::xml_node &)
{
    // The info request is about the table whose view sent the message.
    RequestWaitingListInfo(Process.FProcessID);
}

void WaitingLists::View_WaitingListStatus(TGameProcess &Process, const pugi::xml_node &)
{
    SendWaitingListStatus(Process);
}

void WaitingLists::View_SitDown(TGameProcess &Process, const pugi::xml_node &)
{
    const int processID = Process.FProcessID;
    LeaveWaitingList(processID);
    // LeaveWaitingList told the table already when it is open; a table still loading
    // has its status in the start sequence.
}

} // namespace cr
