#pragma once
#include "lobby/LobbyListing.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cr {

// The live lobby: every table and tournament the server lists, kept current by the code
// that runs them. Each change is pushed at once to every connection as the command the
// client's lobby merges into its lists ("apcreateprocess", "apupdateprocess",
// "apdeleteprocess"), so open lobbies follow without polling.
class TableDirectory {
public:
    // Receives one finished reply text meant for every connection.
    using Broadcast = std::function<void(const std::string &xml)>;

    void SetBroadcast(Broadcast broadcast) { FBroadcast = std::move(broadcast); }
    // Told after a listed table's figures changed here (UpdateTable, UpdatePlayers), so other
    // nodes can follow; not told of changes applied with ApplyRemote.
    using Observer = std::function<void(const LobbyTable &table)>;
    void SetObserver(Observer observer) { FObserver = std::move(observer); }
    // Applies another node's change of a listed table like UpdateTable, without telling the
    // observer. False when the table is not listed here.
    bool ApplyRemote(const LobbyTable &table);
    // Hands the broadcast back and stops pushing (for a bulk load nobody needs pushed).
    Broadcast TakeBroadcast() { return std::exchange(FBroadcast, nullptr); }

    // Lists a new table (or refills one with the same id); a GroupId of 0 is filled in
    // from the table's kind. Returns the group id.
    std::int32_t AddTable(LobbyTable table);
    // Replaces a table's figures; false when it is not listed. A change of its list
    // (subcategory) is sent as a removal and a creation.
    bool UpdateTable(const LobbyTable &table);
    // Seats and waiting list only: what changes hand by hand.
    bool UpdatePlayers(std::int32_t tableId, std::vector<LobbySeat> players,
                       std::vector<std::string> waiting);
    bool RemoveTable(std::int32_t tableId);

    void AddTournament(LobbyTournament tournament);
    bool UpdateTournament(const LobbyTournament &tournament);
    bool RemoveTournament(std::int32_t tournamentId);

    const LobbyTable *FindTable(std::int32_t id) const;
    const LobbyTournament *FindTournament(std::int32_t id) const;
    // In id order.
    std::vector<const LobbyTable *> TablesIn(int subCategoryId) const;
    std::vector<const LobbyTournament *> TournamentsOfKind(int kind) const;
    std::size_t TableCount() const { return FTables.size(); }
    std::size_t TournamentCount() const { return FTournaments.size(); }

    // A number that changes whenever a table listed in the subcategory (or a tournament of
    // the kind) is added, changed or removed, so a list reply built from them stays valid
    // for as long as the number stays the same. Never repeats for a subcategory or kind.
    std::uint64_t TablesRevision(int subCategoryId) const;
    std::uint64_t TournamentsRevision(int kind) const;

    // Summary counters: players seated anywhere (and playing in running tournaments),
    // tables with anybody seated.
    int ActivePlayers() const;
    int ActiveTables() const;

    // The statistic entries of a row, the same in lists and in pushes.
    static LobbyEntries EntriesOf(const LobbyTable &table);
    static LobbyEntries EntriesOf(const LobbyTournament &tournament);

private:
    void Send(const std::string &xml) const;
    std::string CreateText(const LobbyTable &table) const;
    std::string CreateText(const LobbyTournament &tournament) const;
    std::string UpdateText(std::int32_t id, int subCategoryId, const LobbyEntries &entries) const;
    std::string DeleteText(std::int32_t id, int subCategoryId) const;

    void TouchTables(int subCategoryId) { FTableRevisions[subCategoryId] = ++FRevision; }
    void TouchTournaments(int kind) { FTournamentRevisions[kind] = ++FRevision; }

    std::map<std::int32_t, LobbyTable> FTables;
    std::map<std::int32_t, LobbyTournament> FTournaments;
    std::map<std::string, std::int32_t> FGroups; // kind of table -> group id
    Broadcast FBroadcast;
    Observer FObserver;
    std::uint64_t FRevision = 0;
    std::map<int, std::uint64_t> FTableRevisions;      // by listed subcategory
    std::map<int, std::uint64_t> FTournamentRevisions; // by kind
};

} // namespace cr
