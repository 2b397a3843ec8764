#pragma once
#include "protocol/TokenBucket.h"

#include <cstdint>

namespace cr {

// How many commands one connection may send: a token bucket whose size and refill rate are
// far lower before login than after. Every received message costs one token (a ping too),
// every further command in it one more. A connection that runs out is closed: a real client
// never comes near the budget.
class CommandBudget {
public:
    struct Rates {
        double PreLoginBurst = 40;
        double PreLoginPerSecond = 5;
        double Burst = 200;
        double PerSecond = 50;
    };
    CommandBudget() = default;
    explicit CommandBudget(const Rates &rates) : FRates(rates) {}

    // Spends cost tokens; false (and Exhausted from then on) when there are not enough.
    bool Take(bool loggedIn, double cost = 1.0);
    bool Take(bool loggedIn, double cost, std::int64_t nowMs);
    bool Exhausted() const { return FExhausted; }

private:
    Rates FRates;
    TokenBucket FBucket;
    bool FExhausted = false;
};

} // namespace cr
