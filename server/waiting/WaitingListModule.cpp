/*
 * Keeps in-memory waiting lists per table and per group and turns them into timed seat offers
 * stored in FOffers, at most one per table. The three requests edit or read the lists and then
 * call Match, which walks every table; MatchTable picks the first eligible waiter and MakeOffer
 * pushes "wltakeplace". Hooks installed in Start let the tables module ask whether a seat is held,
 * report a player sitting down (Seated clears his offers and lists) and report changes, which
 * queue a Match. Connection events mark entries away, and the one-second sweep ends expired offers
 * and drops players away too long. Register must run before Start, since the hooks and the sweep
 * log through the FServices pointer it stores.
 */
#include "waiting/WaitingListModule.h"

#include "lobby/LobbyModule.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/ConnectionHub.h"
#include "protocol/ReplyBuilder.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "tables/TablesModule.h"

#include <QDateTime>

#include <algorithm>

namespace cr {

namespace {

// Linear scan by user id only; the name in the entry plays no part.
bool Contains(const std::vector<WaitingListModule::Entry> &list, std::int32_t userId)
{
    return std::any_of(list.begin(), list.end(), [userId](const auto &e) { return e.UserId == userId; });
}

} // namespace

// With no clock given, time is wall-clock milliseconds; SetClock or the constructor argument lets
// a caller drive time itself, which both offer expiry and the away limit read.
WaitingListModule::WaitingListModule(Clock clock) : FClock(std::move(clock))
{
    if (!FClock)
        FClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    SweepTimer.setInterval(1000);
    connect(&SweepTimer, &QTimer::timeout, this, &WaitingListModule::SweepTimerTimer);
}

void WaitingListModule::Register(CommandRegistry &registry, ServerServices &services)
{
    // Each handler is a member pointer bound in the lambda, so adding a command only needs one
    // more row in the table; all three sit on the "process" object and need a logged-in session.
    FServices = &services;
    using Method = void (WaitingListModule::*)(RequestContext &);
    static const std::pair<const char *, Method> commands[] = {
        {"apgetwaitinglistinfo", &WaitingListModule::GetInfo},
        {"apregisteratwaitinglist", &WaitingListModule::Join},
        {"apunregisterfromwaitinglist", &WaitingListModule::Leave},
    };
    for (const auto &[command, handler] : commands)
        registry.Add("api", command, "process", Access::LoggedIn,
                     [this, h = handler](RequestContext &ctx) { (this->*h)(ctx); });
}

void WaitingListModule::Start(ServerServices &services)
{
    // Without a tables module nothing is hooked and the sweep timer never starts; without the
    // lobby, FDirectory stays null, so GroupOf returns -1 and PushLobby does nothing.
    FTables = dynamic_cast<TablesModule *>(services.FindModule(TablesModule::ModuleName));
    if (auto *lobby = dynamic_cast<LobbyModule *>(services.FindModule("lobby")))
        FDirectory = &lobby->Directory();
    if (!FTables)
        return;
    TableSeatHooks &hooks = FTables->SeatHooks();
    hooks.HeldForOthers = [this](std::int32_t tableId, std::int32_t userId) {
        const Offer *offer = OfferAt(tableId);
        // 1 tells the tables module the seat is kept for another user's open offer; the offered
        // user himself, or anyone at a table without an offer, gets 0.
        return offer && offer->UserId != userId ? 1 : 0;
    };
    hooks.Seated = [this](TableProcess &table, std::int32_t userId) { Seated(table, userId); };
    // Tables report from inside their own work: match once that is done.
    hooks.Changed = [this](TableProcess &) {
        // FMatching folds every Changed report made before the queued call runs into one Match; it
        // is cleared before Match so changes made during that Match queue a fresh one.
        if (!FMatching) {
            FMatching = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    FMatching = false;
                    Match();
                },
                Qt::QueuedConnection);
        }
    };
    FTables->SetActionHook("wldecline", [this](const TableRequester &who, std::int32_t tableId,
                                               pugi::xml_node) { Decline(who, tableId); });
    SweepTimer.start();
}

// --- requests ---

void WaitingListModule::GetInfo(RequestContext &ctx)
{
    // state is 0 when the user waits nowhere here, 1 on this table's own list, and 2 only on the
    // list of the table's group; waitingplayerscount counts only the table list.
    const std::int32_t tableId = ctx.Int("processid", 1, INT32_MAX);
    TableProcess *table = FTables ? FTables->Table(tableId) : nullptr;
    if (!table)
        throw BadRequest(result::WrongParameter, "no waiting list for this table");
    const std::int32_t user = ctx.Sess().UserId;
    const std::int32_t group = GroupOf(tableId);
    const auto &list = FTableLists[tableId];
    int state = 0;
    if (Contains(list, user))
        state = 1;
    else if (group > 0 && Contains(FGroupLists[group], user))
        state = 2;
    ReplyBuilder reply = ctx.NewReply();
    reply.Command("apgetwaitinglistinfo", result::Ok)
        .Attr("state", state)
        .Attr("processid", tableId)
        .Attr("groupid", group)
        .Attr("waitingplayerscount", static_cast<int>(list.size()))
        .Attr("processname", table->Name());
    ctx.Reply(reply);
}

void WaitingListModule::Join(RequestContext &ctx)
{
    const std::int32_t user = ctx.Sess().UserId;
    // A processid above 0 wins over groupid; the new entry starts with AwaySinceMs 0 because the
    // requester is connected.
    const std::int32_t tableId = ctx.OptInt("processid", 0, INT32_MAX).value_or(0);
    const std::int32_t group = ctx.OptInt("groupid", 0, INT32_MAX).value_or(0);
    Entry entry{user, ctx.Sess().LoginName, 0, 0};
    if (tableId > 0) {
        TableProcess *table = FTables ? FTables->Table(tableId) : nullptr;
        if (!table)
            throw BadRequest(result::WrongParameter, "no waiting list for this table");
        if (table->SeatOfUser(user) > 0)
            throw BadRequest(result::WrongParameter, "already seated at this table");
        auto &list = FTableLists[tableId];
        // Joining twice keeps the first place in line rather than adding a second entry.
        if (!Contains(list, user))
            list.push_back(entry);
        PushLobby(tableId);
    } else {
        if (group <= 0)
            throw BadRequest(result::WrongParameter, "no table or group");
        bool known = false;
        // A group is accepted only if some current table maps to it, so with no tables module
        // every group join is rejected.
        if (FTables)
            FTables->ForEachTable([&](TableProcess &t) { known = known || GroupOf(t.Id()) == group; });
        if (!known)
            throw BadRequest(result::WrongParameter, "no such group");
        // MinPlayers is the number of seated players a group table needs before it is offered; a
        // missing or 0 playerscount becomes 1, and 12 becomes 9.
        entry.MinPlayers = std::clamp(ctx.OptInt("playerscount", 0, 100).value_or(0), 1, 9);
        auto &list = FGroupLists[group];
        if (!Contains(list, user))
            list.push_back(entry);
    }
    FServices->Log.Write(
        "waiting lists: user " + std::to_string(user) + " joined " +
        (tableId > 0 ? "table " + std::to_string(tableId) : "group " + std::to_string(group)));
    ReplyBuilder reply = ctx.NewReply();
    reply.Command("apregisteratwaitinglist", result::Ok)
        .Attr("processid", tableId)
        .Attr("groupid", tableId > 0 ? 0 : group);
    ctx.Reply(reply);
    // Matching right after joining lets a free seat be offered at once instead of waiting for the
    // next sweep.
    Match();
}

void WaitingListModule::Leave(RequestContext &ctx)
{
    const std::int32_t user = ctx.Sess().UserId;
    const std::int32_t tableId = ctx.OptInt("processid", 0, INT32_MAX).value_or(0);
    const std::int32_t group = ctx.OptInt("groupid", 0, INT32_MAX).value_or(0);
    if (tableId > 0) {
        // His own offer at this table ends quietly: he asked to leave, so no "wlcancel" is pushed
        // and no list removal is needed.
        RemoveUser(FTableLists[tableId], user);
        if (const Offer *offer = OfferAt(tableId); offer && offer->UserId == user)
            EndOffer(tableId, false, false);
        PushLobby(tableId);
    } else if (group > 0) {
        RemoveUser(FGroupLists[group], user);
        // Only offers that came from this group's list end; an offer he got through a table's own
        // list stays.
        std::vector<std::int32_t> ended;
        for (const auto &[id, offer] : FOffers)
            if (offer.UserId == user && offer.FromGroup == group)
                ended.push_back(id);
        for (const std::int32_t id : ended)
            EndOffer(id, false, false);
    } else {
        throw BadRequest(result::WrongParameter, "no table or group");
    }
    ReplyBuilder reply = ctx.NewReply();
    reply.Command("apunregisterfromwaitinglist", result::Ok)
        .Attr("processid", tableId)
        .Attr("groupid", group);
    ctx.Reply(reply);
    Match();
}

void WaitingListModule::Decline(const TableRequester &who, std::int32_t tableId)
{
    const Offer *offer = OfferAt(tableId);
    // Only the user holding the offer can decline it; anything else is ignored without a reply.
    if (!offer || offer->UserId != who.UserId)
        return;
    FServices->Log.Write("waiting lists: user " + std::to_string(who.UserId) +
                         " declined the seat at table " + std::to_string(tableId));
    // remove=true costs him his place in the list the offer came from, so the next Match moves on
    // to the next in line.
    EndOffer(tableId, true, false);
    Match();
}

// --- seats ---

void WaitingListModule::Seated(TableProcess &table, std::int32_t userId)
{
    const std::int32_t id = table.Id();
    // The offer at this table goes whoever it was for, since the seat it held is now taken.
    FOffers.erase(id);
    RemoveUser(FTableLists[id], userId);
    const std::int32_t group = GroupOf(id);
    if (group > 0) {
        RemoveUser(FGroupLists[group], userId);
        // Offers at the other tables of the group are of no use to him now.
        std::vector<std::int32_t> ended;
        for (const auto &[other, offer] : FOffers)
            if (offer.UserId == userId && GroupOf(other) == group)
                ended.push_back(other);
        // withdraw=true pushes "wlcancel" for each of his offers at the other tables of the group.
        for (const std::int32_t other : ended)
            EndOffer(other, true, true);
    }
    PushLobby(id);
}

void WaitingListModule::Match()
{
    if (!FTables)
        return;
    std::vector<TableProcess *> tables;
    // The table pointers are gathered first so each MatchTable runs after ForEachTable's walk has
    // finished.
    FTables->ForEachTable([&](TableProcess &t) { tables.push_back(&t); });
    for (TableProcess *t : tables)
        MatchTable(*t);
}

void WaitingListModule::MatchTable(TableProcess &table)
{
    const std::int32_t id = table.Id();
    // One offer per table at a time: while one is open the table is skipped.
    if (FOffers.count(id))
        return;
    const auto eligible = [&](const Entry &e, int minPlayers) {
        // Eligible means connected, not already seated here, not holding an offer at another
        // table, and the table has at least minPlayers seated; a group entry with MinPlayers 4 is
        // passed over at a table seating 3.
        return e.AwaySinceMs == 0 && table.SeatOfUser(e.UserId) == 0 && !OfferedElsewhere(e.UserId, id) &&
               SeatedPlayers(table) >= minPlayers;
    };
    const Entry *chosen = nullptr;
    std::int32_t fromGroup = 0;
    // The table's own list is tried first with no player minimum, so it takes precedence over the
    // group list.
    for (const Entry &e : FTableLists[id])
        if (eligible(e, 0)) {
            chosen = &e;
            break;
        }
    if (!chosen)
        if (const std::int32_t group = GroupOf(id); group > 0)
            for (const Entry &e : FGroupLists[group])
                if (eligible(e, e.MinPlayers)) {
                    chosen = &e;
                    fromGroup = group;
                    break;
                }
    if (!chosen)
        return;
    // With a free seat the offer records its origin, the table id or the group; with none, a robot
    // is asked to stand up and no offer is made now.
    if (table.FreeSeats() > 0) {
        const Entry entry = *chosen;
        MakeOffer(table, entry, fromGroup == 0 ? id : 0, fromGroup);
    } else {
        // A robot makes room; the freed seat brings this table back here.
        table.YieldRobotSeat();
    }
}

void WaitingListModule::MakeOffer(TableProcess &table, const Entry &entry, std::int32_t fromTable,
                                  std::int32_t fromGroup)
{
    const std::int32_t id = table.Id();
    // The seat is held for OfferSeconds plus OfferGraceSeconds, now + 40000 ms, while the client
    // is told only the 30-second timeout.
    FOffers[id] = Offer{entry.UserId, fromTable, fromGroup,
                        FClock() + static_cast<std::int64_t>(OfferSeconds + OfferGraceSeconds) * 1000};
    ReplyBuilder push("process");
    push.Command("wltakeplace")
        .Attr("processid", id)
        .Attr("processname", table.Name())
        .Attr("playerscount", SeatedPlayers(table))
        .Attr("timeout", OfferSeconds);
    FServices->Hub.SendToUser(entry.UserId, push.Text());
    FServices->Log.Write("waiting lists: seat at table " + std::to_string(id) + " offered to user " +
                         std::to_string(entry.UserId));
}

void WaitingListModule::EndOffer(std::int32_t tableId, bool remove, bool withdraw)
{
    // The offer is copied before erasing because the erase invalidates the iterator; ending an
    // offer that does not exist is a no-op.
    const auto it = FOffers.find(tableId);
    if (it == FOffers.end())
        return;
    const Offer offer = it->second;
    FOffers.erase(it);
    if (withdraw) {
        ReplyBuilder push("process");
        push.Command("wlcancel").Attr("processid", tableId);
        FServices->Hub.SendToUser(offer.UserId, push.Text());
    }
    if (remove) {
        // The removal targets the list recorded as the offer's origin, table or group, not
        // necessarily this table's list.
        if (offer.FromTable > 0)
            RemoveUser(FTableLists[offer.FromTable], offer.UserId);
        if (offer.FromGroup > 0)
            RemoveUser(FGroupLists[offer.FromGroup], offer.UserId);
    }
    PushLobby(tableId);
}

void WaitingListModule::SweepTimerTimer()
{
    // Expired ids are collected first because EndOffer erases from FOffers; each one also costs
    // the player his place and pushes "wlcancel".
    const std::int64_t now = FClock();
    std::vector<std::int32_t> expired;
    for (const auto &[id, offer] : FOffers)
        if (offer.ExpiresMs <= now)
            expired.push_back(id);
    for (const std::int32_t id : expired) {
        FServices->Log.Write("waiting lists: the offer at table " + std::to_string(id) + " ran out");
        EndOffer(id, true, true);
    }
    // With now at 121000 ms, limit is 1000, so an entry away since 1000 ms or earlier is dropped
    // while one away since 1001 stays.
    const std::int64_t limit = now - static_cast<std::int64_t>(ReconnectSeconds) * 1000;
    for (auto *lists : {&FTableLists, &FGroupLists})
        for (auto &[id, list] : *lists) {
            const auto before = list.size();
            list.erase(std::remove_if(
                           list.begin(), list.end(),
                           [limit](const Entry &e) { return e.AwaySinceMs != 0 && e.AwaySinceMs <= limit; }),
                       list.end());
            // Only table lists are shown in the lobby, so only their changes are pushed there.
            if (list.size() != before && lists == &FTableLists)
                PushLobby(id);
        }
    Match();
}

// --- connections ---

void WaitingListModule::OnLogin(ServerServices &, const Session &session)
{
    // Every away mark of the user is cleared, then Match runs so he can be offered a seat again at
    // once.
    for (auto *lists : {&FTableLists, &FGroupLists})
        for (auto &[id, list] : *lists)
            for (Entry &e : list)
                if (e.UserId == session.UserId)
                    e.AwaySinceMs = 0;
    Match();
}

void WaitingListModule::OnLogout(ServerServices &services, const Session &session)
{
    OnConnectionClosed(services, session);
}

void WaitingListModule::OnConnectionClosed(ServerServices &services, const Session &session)
{
    if (session.UserId <= 0)
        return;
    // Only the user's last open connection marks him away; any other live connection keeps his
    // entries as they are.
    for (const std::uint64_t other : services.Hub.ConnectionsOfUser(session.UserId))
        if (other != session.ConnectionId)
            return;
    const std::int64_t now = FClock();
    for (auto *lists : {&FTableLists, &FGroupLists})
        for (auto &[id, list] : *lists)
            for (Entry &e : list)
                if (e.UserId == session.UserId && e.AwaySinceMs == 0)
                    e.AwaySinceMs = now;
}

// --- helpers ---

const std::vector<WaitingListModule::Entry> *WaitingListModule::TableList(std::int32_t tableId) const
{
    // These lookups return null instead of creating an empty list, unlike the operator[] uses
    // elsewhere.
    const auto it = FTableLists.find(tableId);
    return it == FTableLists.end() ? nullptr : &it->second;
}

const std::vector<WaitingListModule::Entry> *WaitingListModule::GroupList(std::int32_t groupId) const
{
    const auto it = FGroupLists.find(groupId);
    return it == FGroupLists.end() ? nullptr : &it->second;
}

const WaitingListModule::Offer *WaitingListModule::OfferAt(std::int32_t tableId) const
{
    const auto it = FOffers.find(tableId);
    return it == FOffers.end() ? nullptr : &it->second;
}

void WaitingListModule::RemoveUser(std::vector<Entry> &list, std::int32_t userId)
{
    list.erase(
        std::remove_if(list.begin(), list.end(), [userId](const Entry &e) { return e.UserId == userId; }),
        list.end());
}

bool WaitingListModule::OfferedElsewhere(std::int32_t userId, std::int32_t tableId) const
{
    // Used by MatchTable to keep each user to at most one open offer across all tables.
    return std::any_of(FOffers.begin(), FOffers.end(),
                       [&](const auto &o) { return o.first != tableId && o.second.UserId == userId; });
}

void WaitingListModule::PushLobby(std::int32_t tableId)
{
    // Names are sent in list order, and the directory is updated only when they differ from what
    // it shows; the player list is passed back unchanged.
    const LobbyTable *listed = FDirectory ? FDirectory->FindTable(tableId) : nullptr;
    if (!listed)
        return;
    std::vector<std::string> names;
    if (const auto *list = TableList(tableId))
        for (const Entry &e : *list)
            names.push_back(e.Name);
    if (names != listed->Waiting)
        FDirectory->UpdatePlayers(tableId, listed->Players, std::move(names));
}

std::int32_t WaitingListModule::GroupOf(std::int32_t tableId) const
{
    // -1 when no lobby is known, 0 for a table the lobby does not list, otherwise its listed
    // group; callers treat only values above 0 as a group.
    if (!FDirectory)
        return -1;
    const LobbyTable *listed = FDirectory->FindTable(tableId);
    return listed ? listed->GroupId : 0;
}

int WaitingListModule::SeatedPlayers(TableProcess &table) const
{
    // A table of 9 seats with 3 free has 6 seated players.
    return table.Engine().SeatCount() - table.FreeSeats();
}

} // namespace cr
