/*
 * Settles a hand into FSeats and FEvents. Pots are rebuilt from the seats and announced, each
 * contesting hand is evaluated, then hands are shown or mucked around the table. Each pot is split
 * among its shown seats: high and low winners in seat order after the button, with chips added to
 * stacks and one PotAwarded per nonzero share.
 */
#include "ShowdownResolver.h"

#include "PotCalculator.h"
#include "ShowdownEvaluator.h"

#include <algorithm>
#include <map>

namespace cr {

ShowdownResolver::ShowdownResolver(const GameVariant &variant, const TableConfig &config,
                                   std::vector<SeatState> &seats, const Cards &board, size_t button,
                                   std::vector<TableEvent> &events)
    : FVariant(variant), FConfig(config), FSeats(seats), FBoard(board), FButton(button), FEvents(events)
{
}

std::vector<size_t> ShowdownResolver::AwardOrder(std::vector<size_t> seats) const
{
    const size_t n = FSeats.size();
    std::sort(seats.begin(), seats.end(),
              [&](size_t a, size_t b) { return (a + n - FButton - 1) % n < (b + n - FButton - 1) % n; });
    return seats;
}

void ShowdownResolver::Award(size_t index, int pot, Chips amount, ev::WinKind kind, const std::string &hand)
{
    // Empty shares, such as Split gives when a pot has fewer units than winners, add no event.
    if (amount <= 0)
        return;
    FSeats[index].FStack += amount;
    FEvents.emplace_back(
        ev::PotAwarded{static_cast<int>(index) + 1, pot, amount, kind, hand, FSeats[index].FStack});
}

void ShowdownResolver::AwardUncontested()
{
    // Every seat listed on a pot receives that pot's whole amount, so a single contesting player
    // takes every pot.
    const std::vector<ev::Pot> pots = PotCalculator::BuildPots(FSeats);
    FEvents.emplace_back(ev::PotsChanged{pots});
    for (size_t n = 0; n < pots.size(); ++n)
        for (int seat : pots[n].FSeats)
            Award(static_cast<size_t>(seat - 1), static_cast<int>(n), pots[n].FAmount, ev::WinKind::All, {});
}

void ShowdownResolver::Showdown(std::optional<size_t> lastAggressor)
{
    const std::vector<ev::Pot> pots = PotCalculator::BuildPots(FSeats);
    FEvents.emplace_back(ev::PotsChanged{pots});

    const ShowdownEvaluator evaluator(FVariant);
    std::map<size_t, ShowdownHand> hands;
    bool anyAllIn = false;
    for (size_t i = 0; i < FSeats.size(); ++i)
        if (FSeats[i].Contesting()) {
            hands[i] = evaluator.Evaluate(FSeats[i].FCards, FBoard);
            anyAllIn = anyAllIn || FSeats[i].FAllIn;
        }

    // Showing order.
    const size_t n = FSeats.size();
    // The seat after the button shows first, unless the last aggressor is still in the hand.
    size_t first = (FButton + 1) % n;
    if (lastAggressor && FSeats[*lastAggressor].Contesting())
        first = *lastAggressor;
    // Every hand is shown when anyone is all-in or when losers may not muck.
    const bool showAll = anyAllIn || !FConfig.FMuckLosers;
    std::map<size_t, bool> shown;
    HandValue bestHigh = 0;
    std::optional<LowValue> bestLow;
    for (size_t step = 0; step < n; ++step) {
        const size_t i = (first + step) % n;
        if (!FSeats[i].Contesting())
            continue;
        const ShowdownHand &hand = hands[i];
        const bool lowCounts = hand.FLow && (!bestLow || *hand.FLow <= *bestLow);
        // A hand shows when it is first, at least ties the best high shown so far, or at least
        // ties the best low shown.
        const bool show = showAll || shown.empty() || hand.FHigh >= bestHigh || lowCounts;
        shown[i] = show;
        if (!show) {
            FEvents.emplace_back(ev::HandMucked{static_cast<int>(i) + 1});
            continue;
        }
        bestHigh = std::max(bestHigh, hand.FHigh);
        if (hand.FLow && (!bestLow || *hand.FLow < *bestLow))
            bestLow = hand.FLow;
        FEvents.emplace_back(ev::HandShown{static_cast<int>(i) + 1, FSeats[i].FCards, FSeats[i].FUp,
                                           hand.FHighText, hand.FHighFive, hand.FLowText, hand.FLowFive});
    }

    for (size_t p = 0; p < pots.size(); ++p) {
        std::vector<size_t> eligible;
        // Only shown seats can win; seats listed on a pot are contesting, so each has an entry in
        // shown.
        for (int seat : pots[p].FSeats)
            if (shown[static_cast<size_t>(seat - 1)])
                eligible.push_back(static_cast<size_t>(seat - 1));
        if (eligible.empty()) // only when everyone mucked into a pot, which showing rules prevent
            continue;
        if (eligible.size() == 1) { // a side pot nobody else reached
            Award(eligible[0], static_cast<int>(p), pots[p].FAmount, ev::WinKind::All,
                  hands[eligible[0]].FHighText);
            continue;
        }
        HandValue high = 0;
        std::optional<LowValue> low;
        for (size_t i : eligible) {
            high = std::max(high, hands[i].FHigh);
            if (hands[i].FLow && (!low || *hands[i].FLow < *low))
                low = hands[i].FLow;
        }
        std::vector<size_t> highWinners;
        std::vector<size_t> lowWinners;
        // Winners are listed in award order, so Split's odd units go to the first after the
        // button.
        for (size_t i : AwardOrder(eligible)) {
            if (hands[i].FHigh == high)
                highWinners.push_back(i);
            if (low && hands[i].FLow == low)
                lowWinners.push_back(i);
        }
        Chips highAmount = pots[p].FAmount;
        if (!lowWinners.empty()) {
            const Chips units = pots[p].FAmount / FConfig.FChipUnit;
            // The high half rounds up in whole units and keeps any fraction of a unit: pot 95 with
            // unit 10 gives high 55 and low 40.
            highAmount = (units + 1) / 2 * FConfig.FChipUnit + pots[p].FAmount % FConfig.FChipUnit;
        }
        // With no low winner the high takes the whole pot as WinKind::All.
        const ev::WinKind highKind = lowWinners.empty() ? ev::WinKind::All : ev::WinKind::High;
        const std::vector<Chips> highShares =
            PotCalculator::Split(highAmount, highWinners.size(), FConfig.FChipUnit);
        for (size_t k = 0; k < highWinners.size(); ++k)
            Award(highWinners[k], static_cast<int>(p), highShares[k], highKind,
                  hands[highWinners[k]].FHighText);
        // With no low winners this splits 0 among none and awards nothing.
        const std::vector<Chips> lowShares =
            PotCalculator::Split(pots[p].FAmount - highAmount, lowWinners.size(), FConfig.FChipUnit);
        for (size_t k = 0; k < lowWinners.size(); ++k)
            Award(lowWinners[k], static_cast<int>(p), lowShares[k], ev::WinKind::Low,
                  hands[lowWinners[k]].FLowText);
    }
}

} // namespace cr
