#pragma once

#include "RandomSource.h"

namespace cr {

// A fast deterministic generator (xoshiro256**) for reproducible games and tests: the same seed
// deals the same cards and makes the robots take the same decisions. Never used for real games.
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(uint64_t seed);

    uint64_t Next64() override;

private:
    uint64_t FState[4];
};

} // namespace cr
