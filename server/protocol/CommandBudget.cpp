/*
 * Spends tokens from a connection's single bucket, using the pre-login or logged-in size and rate
 * depending on the caller's state. Once a take fails, the budget stays exhausted for good.
 */
#include "protocol/CommandBudget.h"

#include "protocol/RateLimiter.h"

namespace cr {

bool CommandBudget::Take(bool loggedIn, double cost)
{
    return Take(loggedIn, cost, RateLimiter::NowMs());
}

bool CommandBudget::Take(bool loggedIn, double cost, std::int64_t nowMs)
{
    // Exhaustion is sticky: a bucket that has refilled later still refuses.
    if (FExhausted)
        return false;
    const bool ok = loggedIn ? FBucket.Take(FRates.Burst, FRates.PerSecond, nowMs, cost)
                             : FBucket.Take(FRates.PreLoginBurst, FRates.PreLoginPerSecond, nowMs, cost);
    FExhausted = !ok;
    return ok;
}

} // namespace cr
