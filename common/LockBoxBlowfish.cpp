#include "LockBoxBlowfish.h"

namespace cr {

namespace {

// The standard Blowfish initial P-array (fractional hexadecimal digits of pi).
constexpr uint32_t kInitialP[18] = {
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0,
    0x082EFA98, 0xEC4E6C89, 0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C,
    0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917, 0x9216D5D9, 0x8979FB1B,
};

uint32_t XorEven(const std::array<uint32_t, 18> &p)
{
    uint32_t x = 0;
    for (size_t i = 0; i < 18; i += 2)
        x ^= p[i];
    return x;
}

uint32_t XorOdd(const std::array<uint32_t, 18> &p)
{
    uint32_t x = 0;
    for (size_t i = 1; i < 18; i += 2)
        x ^= p[i];
    return x;
}

} // namespace

LockBoxBlowfish::LockBoxBlowfish(const Key16 &key)
{
    // Key injection reads the key cyclically as big-endian words.
    size_t cursor = 0;
    for (size_t i = 0; i < 18; ++i) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            word = (word << 8) | key[cursor];
            cursor = (cursor + 1) % key.size();
        }
        FP[i] = kInitialP[i] ^ word;
    }
    // "Encipher the zero block and replace the P pairs": with the degenerate rounds each
    // encipherment only XORs the current even and odd parities into the halves.
    uint32_t l = 0, r = 0;
    for (size_t i = 0; i < 18; i += 2) {
        l ^= XorEven(FP);
        r ^= XorOdd(FP);
        FP[i] = l;
        FP[i + 1] = r;
    }
    FKL = XorEven(FP);
    FKR = XorOdd(FP);
    for (int b = 0; b < 4; ++b) {
        FMask[b] = uint8_t(FKL >> (8 * b));
        FMask[4 + b] = uint8_t(FKR >> (8 * b));
    }
}

void LockBoxBlowfish::Transform(uint8_t *block) const
{
    for (size_t i = 0; i < kBlockSize; ++i)
        block[i] ^= FMask[i];
}

} // namespace cr
