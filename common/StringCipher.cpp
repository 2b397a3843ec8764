/*
 * Packs text, pads it with a count block, enciphers it with the XOR-mask transform of
 * LockBoxBlowfish and Base64-encodes the result, either chained behind a leading IV block or block
 * by block. The decoders reverse each step and return nullopt or an empty string on any failure.
 * The SecureText functions wrap the chained mode with packing and an output limit.
 */
#include "StringCipher.h"

#include "Base64.h"
#include "LockBoxBlowfish.h"
#include "Zlib.h"

#include <openssl/rand.h>

#include <cstring>
#include <random>

namespace cr {

namespace {

constexpr size_t kBlock = LockBoxBlowfish::kBlockSize;

// The plaintext cut into blocks: full groups of 8, then the count block holding the
// n mod 8 remaining bytes, zero filled, with n mod 8 in its last byte.
Bytes PadWithCountBlock(ByteView plain)
{
    // 11 bytes give one full block and a rest of 3: a 16-byte buffer with the bytes copied, zeros
    // after them and 3 in byte 15; empty input gives one block ending in 0.
    const size_t full = plain.size() / kBlock * kBlock;
    const size_t rest = plain.size() - full;
    Bytes out(full + kBlock, 0);
    if (!plain.empty())
        std::memcpy(out.data(), plain.data(), plain.size());
    out[full + kBlock - 1] = uint8_t(rest);
    return out;
}

// Cuts the count block off again; fails on a count above 7.
bool StripCountBlock(Bytes &plain)
{
    // Needs at least one block, which both decoders ensure; a count of 3 on 16 bytes keeps 16 - 8
    // + 3 = 11.
    const uint8_t count = plain.back();
    if (count >= kBlock)
        return false;
    plain.resize(plain.size() - kBlock + count);
    return true;
}

} // namespace

Iv8 RandomIv()
{
    Iv8 iv{};
    // RAND_bytes returns 1 on success; otherwise random_device fills the IV.
    if (RAND_bytes(iv.data(), int(iv.size())) != 1) {
        // The IV needs no secrecy (the receiver never uses it), only variety.
        std::random_device device;
        for (auto &b : iv)
            b = uint8_t(device());
    }
    return iv;
}

std::string EncipherCbc(ByteView plain, const Key16 &key, const Iv8 &iv)
{
    const LockBoxBlowfish cipher(key);
    Bytes blocks = PadWithCountBlock(plain);
    Bytes out(kBlock + blocks.size());
    std::memcpy(out.data(), iv.data(), kBlock);
    // The first output block is the transformed IV; each later block is plaintext XOR previous
    // output block XOR the mask.
    cipher.Transform(out.data());
    const auto &mask = cipher.Mask();
    for (size_t i = 0; i < blocks.size(); i += kBlock) {
        uint8_t *dst = &out[kBlock + i];
        const uint8_t *prev = dst - kBlock;
        for (size_t j = 0; j < kBlock; ++j)
            dst[j] = uint8_t(blocks[i + j] ^ prev[j] ^ mask[j]);
    }
    return EncodeBase64(out);
}

std::optional<Bytes> DecipherCbc(std::string_view body, const Key16 &key)
{
    auto decoded = DecodeBase64(body);
    // At least the IV block and the count block are needed.
    if (!decoded || decoded->size() < 2 * kBlock)
        return std::nullopt;
    const LockBoxBlowfish cipher(key);
    const auto &mask = cipher.Mask();
    // Trailing bytes beyond a whole block are ignored, and the first block serves only as the
    // chain value for the second.
    const size_t blocks = decoded->size() / kBlock - 1;
    Bytes plain(blocks * kBlock);
    const uint8_t *src = decoded->data();
    for (size_t i = 0; i < plain.size(); i += kBlock) {
        for (size_t j = 0; j < kBlock; ++j)
            plain[i + j] = uint8_t(src[kBlock + i + j] ^ mask[j] ^ src[i + j]);
    }
    if (!StripCountBlock(plain))
        return std::nullopt;
    return plain;
}

std::string EncipherEcb(ByteView plain, const Key16 &key)
{
    const LockBoxBlowfish cipher(key);
    Bytes blocks = PadWithCountBlock(plain);
    for (size_t i = 0; i < blocks.size(); i += kBlock)
        cipher.Transform(&blocks[i]);
    return EncodeBase64(blocks);
}

std::optional<Bytes> DecipherEcb(std::string_view body, const Key16 &key)
{
    auto decoded = DecodeBase64(body);
    if (!decoded || decoded->size() < kBlock)
        return std::nullopt;
    const LockBoxBlowfish cipher(key);
    // A trailing partial block is cut off before deciphering.
    Bytes plain(decoded->begin(), decoded->begin() + decoded->size() / kBlock * kBlock);
    for (size_t i = 0; i < plain.size(); i += kBlock)
        cipher.Transform(&plain[i]);
    if (!StripCountBlock(plain))
        return std::nullopt;
    return plain;
}

std::string SecureTextEncode(std::string_view text, const Key16 &key, const Iv8 &iv)
{
    // Empty text, or packing that fails, gives an empty string rather than an enciphered empty
    // body.
    if (text.empty())
        return {};
    const auto packed = PackBytes(AsBytes(text));
    if (!packed)
        return {};
    return EncipherCbc(*packed, key, iv);
}

std::string SecureTextEncode(std::string_view text, const Key16 &key)
{
    return SecureTextEncode(text, key, RandomIv());
}

std::string SecureTextDecode(std::string_view body, const Key16 &key, std::size_t maxOutput)
{
    if (body.empty())
        return {};
    const auto plain = DecipherCbc(body, key);
    // Undecodable input, a count byte above 7, an empty plaintext or a failing UnpackText, given
    // maxOutput as its limit, all give an empty string.
    if (!plain || plain->empty())
        return {};
    return UnpackText(*plain, maxOutput).value_or(std::string{});
}

std::string SecureTextDecode(std::string_view body, const Key16 &key)
{
    // Applies kMaxUnpackedSize as the output limit.
    return SecureTextDecode(body, key, kMaxUnpackedSize);
}

} // namespace cr
