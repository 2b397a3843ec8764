#include "SeededRandom.h"

namespace cr {

namespace {

// Spreads the one seed over the four state words, giving each its own value.
uint64_t SplitMix(uint64_t &x)
{
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t RotateLeft(uint64_t x, int k)
{
    // k must be in 1..63, since shifting by 64 is undefined; it is called with 7 and 45.
    return (x << k) | (x >> (64 - k));
}

} // namespace

SeededRandom::SeededRandom(uint64_t seed)
{
    for (uint64_t &word : FState)
        word = SplitMix(seed);
}

uint64_t SeededRandom::Next64()
{
    // The output comes from the second state word before the state advances.
    const uint64_t result = RotateLeft(FState[1] * 5, 7) * 9;
    const uint64_t t = FState[1] << 17;
    FState[2] ^= FState[0];
    FState[3] ^= FState[1];
    FState[1] ^= FState[2];
    FState[0] ^= FState[3];
    FState[2] ^= t;
    FState[3] = RotateLeft(FState[3], 45);
    return result;
}

} // namespace cr
