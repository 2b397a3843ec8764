#include "PotCalculator.h"

#include <algorithm>
#include <limits>

namespace cr {

std::optional<PotCalculator::Return> PotCalculator::UncalledBet(const std::vector<SeatState> &seats)
{
    // Only a player still in the hand takes chips back; chips of a player who folded (say, by
    // leaving the table) are dead money, even when nobody matched them.
    std::optional<size_t> top;
    for (size_t i = 0; i < seats.size(); ++i)
        if (seats[i].Contesting() && (!top || seats[i].FCommitted > seats[*top].FCommitted))
            top = i;
    if (!top)
        return std::nullopt;
    Chips second = 0;
    for (size_t i = 0; i < seats.size(); ++i)
        if (i != *top && seats[i].FInHand)
            second = std::max(second, seats[i].FCommitted);
    if (seats[*top].FCommitted <= second)
        return std::nullopt;
    return Return{*top, seats[*top].FCommitted - second};
}

std::vector<ev::Pot> PotCalculator::BuildPots(const std::vector<SeatState> &seats)
{
    std::vector<Chips> levels;
    for (const SeatState &seat : seats)
        if (seat.Contesting() && seat.FAllIn)
            levels.push_back(seat.FCommitted);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    levels.push_back(std::numeric_limits<Chips>::max());

    std::vector<ev::Pot> pots;
    Chips previous = 0;
    for (Chips level : levels) {
        ev::Pot pot;
        for (size_t i = 0; i < seats.size(); ++i) {
            const SeatState &seat = seats[i];
            if (!seat.FInHand)
                continue;
            pot.FAmount += std::min(seat.FCommitted, level) - std::min(seat.FCommitted, previous);
            if (seat.Contesting() && seat.FCommitted > previous)
                pot.FSeats.push_back(static_cast<int>(i) + 1);
        }
        previous = level;
        if (pot.FAmount == 0)
            continue;
        // Chips nobody left in the hand can win (or a pot with the same players) join the pot before.
        if (!pots.empty() && (pot.FSeats.empty() || pot.FSeats == pots.back().FSeats)) {
            pots.back().FAmount += pot.FAmount;
            continue;
        }
        pots.push_back(std::move(pot));
    }
    return pots;
}

std::vector<Chips> PotCalculator::Split(Chips amount, size_t winners, Chips unit)
{
    std::vector<Chips> shares(winners, 0);
    if (winners == 0)
        return shares;
    const Chips units = amount / unit;
    const Chips base = units / static_cast<Chips>(winners);
    const Chips odd = units % static_cast<Chips>(winners);
    for (size_t i = 0; i < winners; ++i)
        shares[i] = base * unit + (static_cast<Chips>(i) < odd ? unit : 0);
    shares[0] += amount % unit;
    return shares;
}

} // namespace cr
