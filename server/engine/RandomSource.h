#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace cr {

// A source of uniformly distributed integers for shuffling and for the robots' choices.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    // The secure generator, or a deterministic one when a seed is given (the server's --seed).
    static std::unique_ptr<RandomSource> Create(std::optional<uint64_t> seed);

    virtual uint64_t Next64() = 0;

    // Uniform in [0, bound), without modulo bias: draws that fall in the incomplete last block of
    // 2^64 are rejected and drawn again. bound must be > 0.
    uint64_t Below(uint64_t bound);
    // Uniform in [0, 1).
    double NextDouble() { return static_cast<double>(Next64() >> 11) * 0x1.0p-53; }
};

} // namespace cr
