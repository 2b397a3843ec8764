#include "RandomSource.h"

#include "SecureRandom.h"
#include "SeededRandom.h"

namespace cr {

std::unique_ptr<RandomSource> RandomSource::Create(std::optional<uint64_t> seed)
{
    if (seed)
        return std::make_unique<SeededRandom>(*seed);
    return std::make_unique<SecureRandom>();
}

uint64_t RandomSource::Below(uint64_t bound)
{
    // The largest multiple of bound that fits in 2^64; values at or above it would favour low results.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t value = Next64();
    while (value >= limit)
        value = Next64();
    return value % bound;
}

} // namespace cr
