/*
 * Derives round keys from a 16-byte key and enciphers 16-byte blocks in a Feistel network whose
 * round function is LockBoxMix. The constructor runs the key words through four salted passes, and
 * EncipherBlock reads the round keys two words per round, so keys past the clamped round count go
 * unused.
 */
#include "LockBoxBlockCipher.h"

#include <algorithm>

namespace cr {

namespace {

constexpr uint32_t kSalt[4] = {0x55555555u, 0xAAAAAAAAu, 0x33333333u, 0xCCCCCCCCu};

} // namespace

void LockBoxMix(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d)
{
    a += d;
    d += a;
    a ^= a >> 7;
    b += a;
    a += b;
    b ^= b << 13;
    c += b;
    b += c;
    c ^= c >> 17;
    d += c;
    c += d;
    d ^= d << 9;
    a += d;
    d += a;
    a ^= a >> 3;
    b += a;
    a += b;
    b ^= b << 7;
    // This line shifts d, not c; the reference computes it this way.
    c += b;
    b += c;
    c ^= d >> 15;
    d += c;
    c += d;
    d ^= d << 11;
}

LockBoxBlockCipher::LockBoxBlockCipher(const Key16 &key, int rounds)
    : FRounds(std::clamp(rounds, kMinRounds, kMaxRounds))
{
    const uint32_t k0 = LoadLE(&key[0]), k1 = LoadLE(&key[4]), k2 = LoadLE(&key[8]), k3 = LoadLE(&key[12]);
    // Each pass mixes the four key words, interleaved with its salt word, for eight rounds and
    // keeps all eight words, so four passes fill the 32 words that 16 rounds need.
    for (int j = 0; j < 4; ++j) {
        const uint32_t s = kSalt[j];
        uint32_t a = k0, b = s, c = k1, d = s, e = k2, f = s, g = k3, h = s;
        for (int i = 0; i < 8; ++i) {
            a ^= b << 11;
            d += a;
            b += c;
            b ^= c >> 2;
            e += b;
            c += d;
            c ^= d << 8;
            f += c;
            d += e;
            d ^= e >> 16;
            g += d;
            e += f;
            e ^= f << 10;
            h += e;
            f += g;
            f ^= g >> 4;
            a += f;
            g += h;
            g ^= h << 8;
            b += g;
            h += a;
            h ^= a >> 9;
            c += h;
            a += b;
        }
        uint32_t *w = &FRoundKeys[8 * j];
        w[0] = a;
        w[1] = b;
        w[2] = c;
        w[3] = d;
        w[4] = e;
        w[5] = f;
        w[6] = g;
        w[7] = h;
    }
}

void LockBoxBlockCipher::EncipherBlock(uint8_t *block) const
{
    uint32_t r0 = LoadLE(block), r1 = LoadLE(block + 4);
    uint32_t l0 = LoadLE(block + 8), l1 = LoadLE(block + 12);
    // Bytes 0 to 7 form the right half and 8 to 15 the left; each round mixes the right half with
    // its two key words, XORs the result into the left half and swaps the halves.
    for (int r = 0; r < FRounds; ++r) {
        uint32_t a = r0, b = FRoundKeys[2 * r], c = r1, d = FRoundKeys[2 * r + 1];
        LockBoxMix(a, b, c, d);
        std::swap(a, c);
        std::swap(b, d);
        LockBoxMix(a, b, c, d);
        const uint32_t t0 = l0 ^ a ^ b, t1 = l1 ^ c ^ d;
        l0 = r0;
        l1 = r1;
        r0 = t0;
        r1 = t1;
    }
    // The halves are stored back in the positions opposite to those they were read from.
    StoreLE(block, l0);
    StoreLE(block + 4, l1);
    StoreLE(block + 8, r0);
    StoreLE(block + 12, r1);
}

} // namespace cr
