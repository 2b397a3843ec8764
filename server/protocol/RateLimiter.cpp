/*
 * Keeps one token bucket per key, with the same burst and refill rate for every key, timed on the
 * monotonic clock. Pruning of full buckets runs lazily inside Take.
 */
#include "protocol/RateLimiter.h"

#include <chrono>

namespace cr {

std::int64_t RateLimiter::NowMs()
{
    // The steady clock means a wall-clock change cannot refill or drain any bucket.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool RateLimiter::Take(const std::string &key)
{
    return Take(key, NowMs());
}

bool RateLimiter::Take(const std::string &key, std::int64_t nowMs)
{
    // Pruning only starts above 1024 keys and runs at most once a second, so a small map costs
    // nothing extra per call.
    if (FBuckets.size() > 1024 && nowMs - FLastPruneMs > 1000)
        Prune(nowMs);
    // operator[] creates a bucket for a key not seen before.
    return FBuckets[key].Take(FBurst, FPerSecond, nowMs);
}

void RateLimiter::Prune(std::int64_t nowMs)
{
    FLastPruneMs = nowMs;
    for (auto it = FBuckets.begin(); it != FBuckets.end();)
        it = it->second.Full(FBurst, FPerSecond, nowMs) ? FBuckets.erase(it) : std::next(it);
}

} // namespace cr
