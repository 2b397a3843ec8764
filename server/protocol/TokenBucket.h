#pragma once
#include <algorithm>
#include <cstdint>

namespace cr {

// A token bucket: holds up to Burst tokens, refills at PerSecond, starts full. Take spends
// tokens when there are enough. Times are milliseconds of a monotonic clock.
class TokenBucket {
public:
    bool Take(double burst, double perSecond, std::int64_t nowMs, double cost = 1.0)
    {
        if (FLastMs < 0) {
            FTokens = burst;
        } else if (nowMs > FLastMs) {
            FTokens += static_cast<double>(nowMs - FLastMs) * perSecond / 1000.0;
        }
        FTokens = std::min(FTokens, burst);
        FLastMs = std::max(FLastMs, nowMs);
        if (FTokens < cost)
            return false;
        FTokens -= cost;
        return true;
    }
    // True when, at nowMs, the bucket would be full again (nothing to remember about the peer).
    bool Full(double burst, double perSecond, std::int64_t nowMs) const
    {
        return FLastMs < 0 || FTokens + static_cast<double>(nowMs - FLastMs) * perSecond / 1000.0 >= burst;
    }

private:
    double FTokens = 0;
    std::int64_t FLastMs = -1;
};

} // namespace cr
