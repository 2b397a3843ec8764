#pragma once
#include "protocol/TokenBucket.h"

#include <cstdint>
#include <map>
#include <string>

namespace cr {

// A rate per key (a peer's address): each key has its own token bucket of the same size
// and refill rate. Keys whose bucket is full again are forgotten, so the map stays small.
class RateLimiter {
public:
    RateLimiter(double burst, double perSecond) : FBurst(burst), FPerSecond(perSecond) {}
    // Spends one token of the key's bucket; false when it is empty.
    bool Take(const std::string &key);
    bool Take(const std::string &key, std::int64_t nowMs);
    std::size_t Keys() const { return FBuckets.size(); }

    static std::int64_t NowMs(); // monotonic

private:
    void Prune(std::int64_t nowMs);

    double FBurst;
    double FPerSecond;
    std::map<std::string, TokenBucket> FBuckets;
    std::int64_t FLastPruneMs = 0;
};

} // namespace cr
