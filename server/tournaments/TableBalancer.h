#pragma once
#include <cstdint>
#include <vector>

namespace cr {

// Decides the moves that keep a multi-table tournament's tables even: a table is broken when
// the players left fit at one table fewer, and players move from the largest table to the
// smallest until no table has more than one player more than another. Only tables between
// hands ("free") give up players; a busy table is dealt with when its hand is over.
class TableBalancer {
public:
    struct Table {
        int Number = 0;
        std::vector<std::int64_t> Players; // in the order they would leave (the last first)
        bool Free = true;
    };
    struct Move {
        std::int64_t Player = 0;
        int From = 0;
        int To = 0;
    };
    struct Plan {
        std::vector<Move> Moves;
        std::vector<int> Broken; // tables emptied by this plan
    };

    // `seats` is the most players one table holds.
    static Plan Balance(std::vector<Table> tables, int seats);
    // The starting seating: `players` dealt round the fewest tables that hold them, as evenly
    // as possible. Returns the players of each table.
    static std::vector<std::vector<std::int64_t>> Seat(const std::vector<std::int64_t> &players, int seats);
    // True when no table holds more than one player more than another.
    static bool Even(const std::vector<Table> &tables);
};

} // namespace cr
