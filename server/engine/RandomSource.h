#pragma once

#include <cstdint>

namespace cr {

// A source of uniformly distributed integers for shuffling and for the robots' choices.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    virtual uint64_t Next64() = 0;

    // Uniform in [0, bound), without modulo bias: draws that fall in the incomplete last block of
    // 2^64 are rejected and drawn again. bound must be > 0.
    uint64_t Below(uint64_t bound);
    // Uniform in [0, 1).
    double NextDouble() { return static_cast<double>(Next64() >> 11) * 0x1.0p-53; }
};

} // namespace cr
