#pragma once
#include "engine/TableEvent.h"

#include <cstdint>
#include <deque>

namespace cr {

// The figures the lobby shows for a table — average pot, players per flop, hands per hour —
// gathered from the table's events over its recent hands.
class TableStats {
public:
    static constexpr std::size_t Window = 30; // hands the figures cover

    void Observe(const TableEvent &event, std::int64_t nowMs);

    std::int64_t AveragePot() const;
    int PlayersPerFlop() const; // percent of the players dealt in who saw the second street
    int HandsPerHour() const;   // 0 until two hands have ended some time apart
    std::size_t Hands() const { return FHands.size(); }

private:
    struct Hand {
        std::int64_t Pot = 0;
        int Dealt = 0;
        int SawFlop = 0;
        std::int64_t EndedMs = 0;
    };
    std::deque<Hand> FHands;
    Hand FCurrent;
    bool FBeforeFlop = false;
    int FFoldsBeforeFlop = 0;
};

} // namespace cr
