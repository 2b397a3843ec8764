// The LMD message digest and the key derivation built on it. The digest is a 256-byte state
// seeded with the first 2048 bits of pi; every input byte is XORed into it cyclically and into
// a 16-byte accumulator that is mixed every 8 bytes; the accumulator finally keys the block
// cipher that enciphers the state.
#pragma once

#include "Bytes.h"

namespace cr {

class LmdDigest {
public:
    static constexpr size_t kStateSize = 256;

    LmdDigest();

    void Update(ByteView bytes);
    void Update(std::string_view text) { Update(AsBytes(text)); }

    // Pads, enciphers the state and returns all 256 digest bytes. Call once.
    std::array<uint8_t, kStateSize> Finish();

    // Inspection for tests and diagnosis.
    size_t KeyPosition() const { return FKeyPos; }
    size_t DigestPosition() const { return FDigestPos; }
    const std::array<uint8_t, 16> &KeyAccumulator() const { return FKey; }
    const std::array<uint8_t, kStateSize> &State() const { return FDigest; }
    // Pads without enciphering (Finish does this first).
    void Pad();

private:
    void Absorb(uint8_t byte);
    void MixKey();

    std::array<uint8_t, kStateSize> FDigest;
    std::array<uint8_t, 16> FKey;
    size_t FDigestPos = 0;
    size_t FKeyPos = 0;
    bool FPadded = false;
};

// Writes the first keySize (at most 256) bytes of the LMD digest of text's bytes to key.
void GenerateLMDKey(uint8_t *key, int keySize, std::string_view text);

// The 16-byte key of a pass phrase, magic word or credentials key text.
Key16 GenerateKey(std::string_view text);

} // namespace cr
