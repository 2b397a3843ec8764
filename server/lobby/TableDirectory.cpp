/*
 * Holds the tables and tournaments the lobby lists and turns each one into the statistic entries
 * of its list row. On every change, it sends an XML create, update or delete command through the
 * broadcast callback, if one is set. Each change first calls TouchTables for the table's
 * subcategory or TouchTournaments for the tournament's kind. LobbyModule compares the revisions of
 * those lists against its reply caches. If a table's subcategory or name changes, or a
 * tournament's kind or name, the row is added again: the old list is told to delete it when the
 * list differs, then a full create follows.
 */
#include "lobby/TableDirectory.h"

#include "cashier/Money.h"
#include "protocol/ReplyBuilder.h"
#include "protocol/ResultCodes.h"

#include <QDateTime>
#include <QTimeZone>

namespace cr {

namespace {

// The scheduled list has eight columns in the lobby's fixed width, so its start time has a
// two-digit year (the client still sorts it as a date) and its limit the short form; the
// details panel beside the list spells them out. The entrants keep "N of M": the client
// counts players from that text.
std::string StartText(std::int64_t ms)
{
    // A start of 0 or below is read as a sit & go that starts when full.
    if (ms <= 0)
        return "When full";
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(QStringLiteral("MM/dd/yy hh:mm"))
        .toStdString();
}

std::string ShortLimitName(LimitKind kind)
{
    switch (kind) {
    case LimitKind::Fixed:
        return "FL";
    case LimitKind::Pot:
        return "PL";
    case LimitKind::NoLimit:
        return "NL";
    }
    // Gives an empty text for any value outside the three limit kinds.
    return {};
}

void AppendEntries(ReplyBuilder::Element element, const LobbyEntries &entries)
{
    for (const auto &[id, value] : entries)
        element.Child("stat").Attr("id", id).Attr("value", value);
}

// Tables that match in listed subcategory, game, limit, currency, big blind, seats and tourney
// buy-in share a key. Name and id are not part of it, so two tables that differ only in name share
// a group.
std::string GroupKey(const LobbyTable &t)
{
    return std::to_string(t.ListedSubCategory()) + "/" + std::to_string(t.GameTypeId) + "/" +
           std::to_string(static_cast<int>(t.Limit)) + "/" + std::to_string(t.Currency) + "/" +
           std::to_string(t.BigBlind) + "/" + std::to_string(t.Seats) + "/" + std::to_string(t.TourneyBuyIn);
}

} // namespace

LobbyEntries TableDirectory::EntriesOf(const LobbyTable &t)
{
    // The client also derives "200", "108", "202" and the dispatcher id from the row's own
    // attributes, but only when it builds a whole list: a pushed row needs them as entries.
    LobbyEntries e{
        {std::to_string(stat::Players), std::to_string(t.Players.size())},
        {std::to_string(stat::Seats), std::to_string(t.Seats)},
        {std::to_string(stat::ProcessId), std::to_string(t.Id)},
        {std::to_string(stat::Game), LobbyCatalog::GameName(t.GameTypeId)},
        {std::to_string(stat::Limit), LobbyCatalog::LimitName(t.Limit)},
        {"actiondispatcherid", std::to_string(t.ActionDispatcherId)},
    };
    // A single-table tournament shows its buy-in as "entry+fee" and its state, which reads
    // "Registering" while empty. Other tables show stakes, average pot, players per flop (35
    // becomes "35%"), hands per hour and the waiting count.
    if (t.ListedSubCategory() == subcategory::MiniTourneys) {
        e.emplace_back(std::to_string(stat::BuyIn), Money::Display(t.Currency, t.TourneyBuyIn) + "+" +
                                                        Money::Display(t.Currency, t.TourneyFee));
        e.emplace_back(std::to_string(stat::State), t.State.empty() ? "Registering" : t.State);
    } else {
        e.emplace_back(std::to_string(stat::Stakes), t.StakesText());
        e.emplace_back(std::to_string(stat::AveragePot), Money::Display(t.Currency, t.AveragePot));
        e.emplace_back(std::to_string(stat::PlayersPerFlop), std::to_string(t.PlayersPerFlop) + "%");
        e.emplace_back(std::to_string(stat::HandsPerHour), std::to_string(t.HandsPerHour));
        e.emplace_back(std::to_string(stat::Waiting), std::to_string(t.Waiting.size()));
    }
    return e;
}

LobbyEntries TableDirectory::EntriesOf(const LobbyTournament &t)
{
    return {
        {std::to_string(stat::ProcessId), std::to_string(t.Id)},
        {std::to_string(stat::Start), StartText(t.StartMs)},
        {std::to_string(stat::Game), LobbyCatalog::GameName(t.GameTypeId)},
        {std::to_string(stat::Limit),
         t.Kind == 1 ? ShortLimitName(t.Limit) : LobbyCatalog::LimitName(t.Limit)},
        {std::to_string(stat::BuyIn), t.BuyInText()},
        {std::to_string(stat::State), t.State},
        {std::to_string(stat::Entrants), t.EntrantsText()},
        {"tournamentstateid", std::to_string(LobbyCatalog::TournamentStateNumber(t.State))},
    };
}

void TableDirectory::Send(const std::string &xml) const
{
    // Without a broadcast the text is dropped; EnsureLoaded relies on this during a load.
    if (FBroadcast)
        FBroadcast(xml);
}

std::string TableDirectory::CreateText(const LobbyTable &t) const
{
    ReplyBuilder r("lobby");
    auto cmd = r.Command("apcreateprocess", result::Ok)
                   .Attr("subcategoryid", t.ListedSubCategory())
                   .Attr("processid", t.Id)
                   .Attr("name", t.Name)
                   .Attr("groupid", t.GroupId)
                   .Attr("currencyid", t.Currency);
    AppendEntries(cmd, EntriesOf(t));
    return r.Text();
}

std::string TableDirectory::CreateText(const LobbyTournament &t) const
{
    ReplyBuilder r("lobby");
    auto cmd = r.Command("apcreateprocess", result::Ok)
                   .Attr("subcategoryid", t.ListedSubCategory())
                   .Attr("processid", t.Id)
                   .Attr("name", t.Name)
                   .Attr("groupid", 0)
                   .Attr("currencyid", t.Currency);
    AppendEntries(cmd, EntriesOf(t));
    return r.Text();
}

// The update carries the row's complete entry list, not only the entries that changed.
std::string TableDirectory::UpdateText(std::int32_t id, int subCategoryId, const LobbyEntries &entries) const
{
    ReplyBuilder r("lobby");
    auto cmd =
        r.Command("apupdateprocess", result::Ok).Attr("subcategoryid", subCategoryId).Attr("processid", id);
    AppendEntries(cmd, entries);
    return r.Text();
}

std::string TableDirectory::DeleteText(std::int32_t id, int subCategoryId) const
{
    ReplyBuilder r("lobby");
    r.Command("apdeleteprocess", result::Ok).Attr("subcategoryid", subCategoryId).Attr("processid", id);
    return r.Text();
}

std::int32_t TableDirectory::AddTable(LobbyTable table)
{
    if (table.GroupId == 0) {
        // emplace keeps the existing id for a known key. A new key gets the map's size plus one,
        // so keys get 1, 2, 3 in order of first appearance.
        const auto [it, added] =
            FGroups.emplace(GroupKey(table), static_cast<std::int32_t>(FGroups.size()) + 1);
        table.GroupId = it->second;
    }
    const std::int32_t group = table.GroupId;
    const auto old = FTables.find(table.Id);
    // If the id was listed under another subcategory, that list is touched and told to delete the
    // row. Otherwise clients would keep a row in the old list.
    if (old != FTables.end() && old->second.ListedSubCategory() != table.ListedSubCategory()) {
        TouchTables(old->second.ListedSubCategory());
        Send(DeleteText(old->first, old->second.ListedSubCategory()));
    }
    TouchTables(table.ListedSubCategory());
    // This replaces the whole stored entry, including its players and waiting list, with the given
    // table.
    LobbyTable &stored = FTables[table.Id] = std::move(table);
    Send(CreateText(stored));
    return group;
}

bool TableDirectory::UpdateTable(const LobbyTable &table)
{
    // ApplyRemote does not call the observer, so it is called here with the stored entry once the
    // change is applied. at() cannot miss because ApplyRemote has just found or stored the id.
    if (!ApplyRemote(table))
        return false;
    if (FObserver)
        FObserver(FTables.at(table.Id));
    return true;
}

bool TableDirectory::ApplyRemote(const LobbyTable &table)
{
    const auto it = FTables.find(table.Id);
    // An unknown id is ignored and nothing is pushed.
    if (it == FTables.end())
        return false;
    // A change of subcategory or name goes through AddTable: a delete for the old list if needed,
    // then a full create. An incoming group of 0 keeps the old group.
    if (it->second.ListedSubCategory() != table.ListedSubCategory() || it->second.Name != table.Name) {
        LobbyTable copy = table;
        if (copy.GroupId == 0)
            copy.GroupId = it->second.GroupId;
        AddTable(std::move(copy));
        return true;
    }
    const std::int32_t group = it->second.GroupId;
    TouchTables(table.ListedSubCategory());
    it->second = table;
    // An incoming group of 0 would otherwise wipe the group the directory assigned.
    if (it->second.GroupId == 0)
        it->second.GroupId = group;
    Send(UpdateText(table.Id, table.ListedSubCategory(), EntriesOf(it->second)));
    return true;
}

bool TableDirectory::UpdatePlayers(std::int32_t tableId, std::vector<LobbySeat> players,
                                   std::vector<std::string> waiting)
{
    const auto it = FTables.find(tableId);
    if (it == FTables.end())
        return false;
    TouchTables(it->second.ListedSubCategory());
    // Only the seat and waiting lists change; the rest of the stored table stays as it was.
    it->second.Players = std::move(players);
    it->second.Waiting = std::move(waiting);
    Send(UpdateText(tableId, it->second.ListedSubCategory(), EntriesOf(it->second)));
    if (FObserver)
        FObserver(it->second);
    return true;
}

bool TableDirectory::RemoveTable(std::int32_t tableId)
{
    const auto it = FTables.find(tableId);
    if (it == FTables.end())
        return false;
    // The subcategory is read before erase because the iterator is invalid afterwards.
    const int sub = it->second.ListedSubCategory();
    TouchTables(sub);
    FTables.erase(it);
    Send(DeleteText(tableId, sub));
    return true;
}

void TableDirectory::AddTournament(LobbyTournament tournament)
{
    const auto old = FTournaments.find(tournament.Id);
    // A tournament's list is decided by its Kind, so a change of kind deletes the row from the old
    // list first.
    if (old != FTournaments.end() && old->second.Kind != tournament.Kind) {
        TouchTournaments(old->second.Kind);
        Send(DeleteText(old->first, old->second.ListedSubCategory()));
    }
    TouchTournaments(tournament.Kind);
    LobbyTournament &stored = FTournaments[tournament.Id] = std::move(tournament);
    Send(CreateText(stored));
}

bool TableDirectory::UpdateTournament(const LobbyTournament &tournament)
{
    const auto it = FTournaments.find(tournament.Id);
    if (it == FTournaments.end())
        return false;
    // A change of kind or name re-adds the tournament, which sends a create instead of an update.
    if (it->second.Kind != tournament.Kind || it->second.Name != tournament.Name) {
        AddTournament(tournament);
        return true;
    }
    TouchTournaments(tournament.Kind);
    it->second = tournament;
    Send(UpdateText(tournament.Id, tournament.ListedSubCategory(), EntriesOf(tournament)));
    return true;
}

bool TableDirectory::RemoveTournament(std::int32_t tournamentId)
{
    const auto it = FTournaments.find(tournamentId);
    if (it == FTournaments.end())
        return false;
    // The subcategory is taken before the erase, for the delete text.
    const int sub = it->second.ListedSubCategory();
    TouchTournaments(it->second.Kind);
    FTournaments.erase(it);
    Send(DeleteText(tournamentId, sub));
    return true;
}

const LobbyTable *TableDirectory::FindTable(std::int32_t id) const
{
    const auto it = FTables.find(id);
    return it == FTables.end() ? nullptr : &it->second;
}

const LobbyTournament *TableDirectory::FindTournament(std::int32_t id) const
{
    const auto it = FTournaments.find(id);
    return it == FTournaments.end() ? nullptr : &it->second;
}

// Scans every table on each call and keeps the ones whose listed subcategory matches.
std::vector<const LobbyTable *> TableDirectory::TablesIn(int subCategoryId) const
{
    std::vector<const LobbyTable *> out;
    for (const auto &[id, t] : FTables)
        if (t.ListedSubCategory() == subCategoryId)
            out.push_back(&t);
    return out;
}

std::vector<const LobbyTournament *> TableDirectory::TournamentsOfKind(int kind) const
{
    std::vector<const LobbyTournament *> out;
    for (const auto &[id, t] : FTournaments)
        if (t.Kind == kind)
            out.push_back(&t);
    return out;
}

std::uint64_t TableDirectory::TablesRevision(int subCategoryId) const
{
    const auto it = FTableRevisions.find(subCategoryId);
    // A list that has never been touched reports revision 0.
    return it == FTableRevisions.end() ? 0 : it->second;
}

std::uint64_t TableDirectory::TournamentsRevision(int kind) const
{
    const auto it = FTournamentRevisions.find(kind);
    return it == FTournamentRevisions.end() ? 0 : it->second;
}

int TableDirectory::ActivePlayers() const
{
    int n = 0;
    for (const auto &[id, t] : FTables)
        n += static_cast<int>(t.Players.size());
    for (const auto &[id, t] : FTournaments)
        if (t.State == "Running" || t.State == "Break started")
            n += t.Entrants;
    return n;
}

int TableDirectory::ActiveTables() const
{
    int n = 0;
    // Counts a table only if at least one player is seated; waiting names alone do not count.
    for (const auto &[id, t] : FTables)
        if (!t.Players.empty())
            ++n;
    return n;
}

} // namespace cr
