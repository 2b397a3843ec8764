/*
 * Plans seat moves for a multi-table field. Balance works on its own copy of the tables. It first
 * empties whole free tables while the rest can still seat everybody, then moves one player at a
 * time from the largest free table to the smallest table with room. Every move and every emptied
 * table is recorded in the returned Plan. Seat deals a starting field round the tables, and Even
 * checks the one-player spread.
 */
#include "tournaments/TableBalancer.h"

#include <algorithm>

namespace cr {

namespace {

using Table = TableBalancer::Table;

// Returns the table with the fewest players that still has a seat open, skipping the table
// numbered `except`. Ties go to the earliest table, and the result is null when no other table has
// room.
Table *Smallest(std::vector<Table> &tables, int seats, int except)
{
    Table *best = nullptr;
    for (Table &t : tables)
        if (t.Number != except && static_cast<int>(t.Players.size()) < seats &&
            (!best || t.Players.size() < best->Players.size()))
            best = &t;
    return best;
}

} // namespace

bool TableBalancer::Even(const std::vector<Table> &tables)
{
    if (tables.empty())
        return true;
    const auto [lo, hi] =
        std::minmax_element(tables.begin(), tables.end(), [](const Table &a, const Table &b) {
            return a.Players.size() < b.Players.size();
        });
    // Example: sizes 7, 8 and 9 give 9 <= 7 + 1, which is false, so the tables are not even.
    return hi->Players.size() <= lo->Players.size() + 1;
}

TableBalancer::Plan TableBalancer::Balance(std::vector<Table> tables, int seats)
{
    Plan plan;
    // Empty tables are dropped before counting, so they never receive players and are not reported
    // as Broken.
    tables.erase(
        std::remove_if(tables.begin(), tables.end(), [](const Table &t) { return t.Players.empty(); }),
        tables.end());
    std::size_t total = 0;
    for (const Table &t : tables)
        total += t.Players.size();
    const auto move = [&](Table &from, Table &to) {
        plan.Moves.push_back({from.Players.back(), from.Number, to.Number});
        to.Players.push_back(from.Players.back());
        from.Players.pop_back();
    };
    // Break tables while the players fit at one table fewer: the smallest free table goes.
    for (;;) {
        // needed is the ceiling of total over seats: 19 players at 9 seats need 3 tables, so a
        // fourth table gets broken.
        const std::size_t needed = seats > 0 ? (total + static_cast<std::size_t>(seats) - 1) / seats : 1;
        if (tables.size() <= std::max<std::size_t>(needed, 1))
            break;
        Table *victim = nullptr;
        for (Table &t : tables)
            if (t.Free && (!victim || t.Players.size() < victim->Players.size()))
                victim = &t;
        // Only a free table can be broken; if every table is busy, breaking waits for a later
        // call.
        if (!victim)
            break;
        while (!victim->Players.empty()) {
            Table *to = Smallest(tables, seats, victim->Number);
            if (!to)
                break;
            move(*victim, *to);
        }
        // When the other tables run out of seats partway, the victim keeps the rest of its
        // players, the moves already made stay in the plan, and breaking stops.
        if (!victim->Players.empty())
            break;
        plan.Broken.push_back(victim->Number);
        const int gone = victim->Number;
        // Erasing shifts the vector, which is why victim and target pointers are looked up again
        // on every pass.
        tables.erase(
            std::remove_if(tables.begin(), tables.end(), [gone](const Table &t) { return t.Number == gone; }),
            tables.end());
    }
    // Even out: the largest free table gives one player to the smallest table.
    for (;;) {
        Table *small = Smallest(tables, seats, 0);
        if (!small)
            break;
        Table *large = nullptr;
        // Only a free table holding at least two more players than the smallest open table gives
        // one up. For example, 9 and 7 become 8 and 8 after one move, and 8, 7, 7 are left alone.
        for (Table &t : tables)
            if (t.Free && t.Players.size() > small->Players.size() + 1 &&
                (!large || t.Players.size() > large->Players.size()))
                large = &t;
        if (!large)
            break;
        move(*large, *small);
    }
    return plan;
}

std::vector<std::vector<std::int64_t>> TableBalancer::Seat(const std::vector<std::int64_t> &players,
                                                           int seats)
{
    // Example: 20 players at 9 seats make 3 tables, and dealing by i % 3 gives them 7, 7 and 6
    // players.
    const std::size_t count = std::max<std::size_t>(1, (players.size() + seats - 1) / std::max(seats, 1));
    std::vector<std::vector<std::int64_t>> tables(count);
    for (std::size_t i = 0; i < players.size(); ++i)
        tables[i % count].push_back(players[i]);
    return tables;
}

} // namespace cr
