// The 128-bit block cipher that finishes the LMD digest: 16-byte key, 16-byte blocks,
// 4 to 16 rounds (the digest uses 8). Kept separate so its round keys can be checked.
#pragma once

#include "Bytes.h"

namespace cr {

class LockBoxBlockCipher {
public:
    static constexpr int kMinRounds = 4;
    static constexpr int kMaxRounds = 16;

    // rounds is clamped to 4..16.
    LockBoxBlockCipher(const Key16 &key, int rounds);

    int Rounds() const { return FRounds; }
    // Round key words W[2r], W[2r+1] of round r.
    uint32_t RoundKey(int index) const { return FRoundKeys[index]; }

    // Enciphers one 16-byte block in place.
    void EncipherBlock(uint8_t *block) const;

private:
    int FRounds;
    std::array<uint32_t, 2 * kMaxRounds> FRoundKeys{};
};

// The four-word mixer shared by the digest and the block cipher.
void LockBoxMix(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d);

} // namespace cr
