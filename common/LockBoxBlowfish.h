// The Blowfish block transform of the wire cipher for a 128-bit key. Its rounds read the
// round-function input from a copy of the block taken before the first round, so every
// S-box term cancels: the transform is an XOR with two key-dependent words, and it
// enciphers and deciphers alike. Standard Blowfish does not interoperate with it.
#pragma once

#include "Bytes.h"

namespace cr {

class LockBoxBlowfish {
public:
    static constexpr size_t kBlockSize = 8;

    explicit LockBoxBlowfish(const Key16 &key);

    // The P-array after the key schedule (for diagnosis against reference values).
    const std::array<uint32_t, 18> &PArray() const { return FP; }
    uint32_t KL() const { return FKL; }
    uint32_t KR() const { return FKR; }
    // The eight-byte XOR mask the transform applies: LE(KL) then LE(KR).
    const std::array<uint8_t, kBlockSize> &Mask() const { return FMask; }

    // Transforms one 8-byte block in place (enciphering and deciphering are the same).
    void Transform(uint8_t *block) const;

private:
    std::array<uint32_t, 18> FP{};
    uint32_t FKL = 0;
    uint32_t FKR = 0;
    std::array<uint8_t, kBlockSize> FMask{};
};

} // namespace cr
