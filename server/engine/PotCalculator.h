#pragma once

#include "SeatState.h"
#include "TableEvent.h"

#include <optional>
#include <vector>

namespace cr {

// Pot arithmetic over the seats' contributions to a hand: uncalled bets, main and side pots, and
// splitting a pot between tied winners.
class PotCalculator {
public:
    struct Return {
        size_t FSeatIndex = 0;
        Chips FAmount = 0;
    };

    // The part of the largest contribution of a player still in the hand that nobody matched, if
    // any: it goes back to its owner.
    static std::optional<Return> UncalledBet(const std::vector<SeatState> &seats);

    // Main pot first, then one side pot per all-in level; each lists the seats (1-based) still
    // contesting it. Chips of folded players stay in the pots they reached.
    static std::vector<ev::Pot> BuildPots(const std::vector<SeatState> &seats);

    // Shares of `amount` for `winners` players in award order: whole multiples of `unit` each, the
    // odd units one by one from the first winner on, any fraction of a unit to the first.
    static std::vector<Chips> Split(Chips amount, size_t winners, Chips unit);
};

} // namespace cr
