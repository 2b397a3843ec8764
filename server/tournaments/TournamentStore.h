#pragma once
#include "store/Migration.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cr {

class Database;
class Ledger;

// What the tournaments keep in the database so a stop of the server loses nothing: each
// tournament's money (prize pool, what was paid, the fees and the house's part for robots) and
// each entrant's payments, chips after the last hand and result.
class TournamentStore {
public:
    struct Run {
        std::int32_t Id = 0;
        std::string Name;
        int Currency = 1;
        int State = 0; // as togetinfo numbers it
        std::int64_t Pool = 0, Paid = 0, Fees = 0, HouseIn = 0, HouseOut = 0;
    };
    struct Entry {
        std::int32_t TournamentId = 0;
        std::int64_t UserId = 0; // negative: a robot
        std::string Name;
        std::int64_t BuyIn = 0, Fee = 0, Rebuys = 0; // money paid
        std::int64_t Chips = 0;
        int Place = 0;
        std::int64_t Prize = 0;
    };

    static std::vector<Migration> Migrations();
    static void SaveRun(Database &db, const Run &run);
    static void SaveEntry(Database &db, const Entry &entry);
    // Moves a finished tournament's rows to a new negative id, which no listed tournament uses,
    // so its id can start afresh (a Mini-Tourney's next round) while the finished round's money
    // (fees, the house's part for robots) stays on record. Returns the id the rows now have, or 0
    // when the tournament has no finished run (its entries, if any, are dropped).
    static std::int32_t ArchiveRun(Database &db, std::int32_t tournamentId);
    static void DeleteEntry(Database &db, std::int32_t tournamentId, std::int64_t userId);
    static std::vector<Run> UnfinishedRuns(Database &db);
    static std::vector<Entry> Entries(Database &db, std::int32_t tournamentId);
    static std::vector<Run> AllRuns(Database &db);

    // Calls one tournament off: before its start every entrant gets buy-in and fee back; under
    // way the unpaid prize money is shared by the players still in, by their stored chips.
    static void CancelRun(Database &db, Run run, const std::string &why);
    // Cancels every tournament a stop left unfinished: money back as the note says. Returns
    // the number of tournaments cancelled.
    static int CancelUnfinished(Database &db, const std::function<void(const std::string &)> &log);
};

} // namespace cr
