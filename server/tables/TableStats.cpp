/*
 * Gathers per-hand figures from a table's event stream and keeps the last Window finished hands in
 * a deque. Observe must see events in table order: HandStarted resets the current hand, folds
 * before the first new street are counted, and HandFinished moves the hand into the window. The
 * three read methods only compute over the stored hands.
 */
#include "tables/TableStats.h"

#include <algorithm>

namespace cr {

void TableStats::Observe(const TableEvent &event, std::int64_t nowMs)
{
    if (const auto *started = std::get_if<ev::HandStarted>(&event)) {
        FCurrent = Hand{0, static_cast<int>(started->FPlayers.size()), 0, 0};
        FBeforeFlop = true;
        FFoldsBeforeFlop = 0;
    } else if (const auto *taken = std::get_if<ev::ActionTaken>(&event)) {
        if (FBeforeFlop && taken->FType == ActionType::Fold)
            ++FFoldsBeforeFlop;
    } else if (std::holds_alternative<ev::StreetStarted>(event)) {
        if (FBeforeFlop)
            FCurrent.SawFlop = FCurrent.Dealt - FFoldsBeforeFlop;
        FBeforeFlop = false;
    } else if (const auto *won = std::get_if<ev::PotAwarded>(&event)) {
        FCurrent.Pot += won->FAmount;
    } else if (std::holds_alternative<ev::HandFinished>(event) && FCurrent.Dealt > 0) {
        FCurrent.EndedMs = nowMs;
        FHands.push_back(FCurrent);
        if (FHands.size() > Window)
            FHands.pop_front();
        FCurrent = {};
        FBeforeFlop = false;
    }
}

std::int64_t TableStats::AveragePot() const
{
    if (FHands.empty())
        return 0;
    std::int64_t sum = 0;
    for (const Hand &h : FHands)
        sum += h.Pot;
    // Integer division truncates: pots of 10 and 15 average 12.
    return sum / static_cast<std::int64_t>(FHands.size());
}

int TableStats::PlayersPerFlop() const
{
    int dealt = 0;
    int saw = 0;
    for (const Hand &h : FHands) {
        dealt += h.Dealt;
        saw += h.SawFlop;
    }
    // Players are pooled over all hands rather than averaging per hand. Example: 6 dealt with 3
    // seeing, then 2 dealt with 2 seeing, gives 5 * 100 / 8 = 62.
    return dealt > 0 ? saw * 100 / dealt : 0;
}

int TableStats::HandsPerHour() const
{
    if (FHands.size() < 2)
        return 0;
    const std::int64_t span = FHands.back().EndedMs - FHands.front().EndedMs;
    if (span <= 0)
        return 0;
    // N hands give N-1 gaps. Example: 30 hands over 1,740,000 ms gives 29 * 3600000 / 1740000 =
    // 60.
    const std::int64_t perHour = static_cast<std::int64_t>(FHands.size() - 1) * 3600000 / span;
    return static_cast<int>(std::min<std::int64_t>(perHour, 9999));
}

} // namespace cr
