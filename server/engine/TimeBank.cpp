/*
 * Keeps each player's time bank in a map filled lazily: an account starts at StartSeconds on its
 * first deal or charge, HandDealt refills it and Charge deducts from it.
 */
#include "TimeBank.h"

#include <algorithm>

namespace cr {

TimeBank::Account &TimeBank::AccountOf(std::int64_t player)
{
    const auto [it, added] = FAccounts.try_emplace(player);
    if (added)
        it->second.Seconds = std::max(0, FRules.StartSeconds);
    return it->second;
}

int TimeBank::Seconds(std::int64_t player) const
{
    const auto it = FAccounts.find(player);
    // Reads without creating an account, so a query never changes the map.
    return it == FAccounts.end() ? std::max(0, FRules.StartSeconds) : it->second.Seconds;
}

void TimeBank::HandDealt(std::int64_t player)
{
    Account &a = AccountOf(player);
    if (FRules.RefillEveryHands <= 0 || FRules.RefillSeconds <= 0)
        return;
    if (++a.HandsSinceRefill < FRules.RefillEveryHands)
        return;
    a.HandsSinceRefill = 0;
    // The cap is at least StartSeconds, and a bank already above the cap is left as it is. With
    // refills of 10 every 10 hands, the tenth hand dealt adds 10.
    const int cap = std::max(FRules.MaxSeconds, FRules.StartSeconds);
    if (a.Seconds < cap)
        a.Seconds = std::min(cap, a.Seconds + FRules.RefillSeconds);
}

int TimeBank::Charge(std::int64_t player, std::int64_t ms)
{
    Account &a = AccountOf(player);
    // Rounds up to whole seconds, so 1200 ms costs 2 s; zero or negative time costs nothing.
    const std::int64_t seconds = ms <= 0 ? 0 : (ms + 999) / 1000;
    a.Seconds = static_cast<int>(std::max<std::int64_t>(0, a.Seconds - seconds));
    return a.Seconds;
}

} // namespace cr
