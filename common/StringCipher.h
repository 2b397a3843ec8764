// The enciphered text body of the Blowfish transport and of the remembered credentials:
// text -> zlib (level 9) -> CBC over the LockBox Blowfish transform with a leading
// enciphered IV block and a trailing count block -> Base64. Failures never throw; they give
// the empty result.
#pragma once

#include "Bytes.h"

#include <optional>

namespace cr {

using Iv8 = std::array<uint8_t, 8>;

// 8 fresh random bytes for the chaining block.
Iv8 RandomIv();

// The CBC byte layer without packing. The layout: C0 = E(IV), Ci = E(Pi ^ C(i-1)); the last
// plaintext block holds the n mod 8 remaining bytes, zero filled, with n mod 8 in its 8th byte.
std::string EncipherCbc(ByteView plain, const Key16 &key, const Iv8 &iv);
// Reverses EncipherCbc. Fails on bad Base64, fewer than 16 bytes, or a count byte above 7.
// Bytes after the last whole block are ignored.
std::optional<Bytes> DecipherCbc(std::string_view body, const Key16 &key);

// The block-by-block layout without chaining (only for diagnosing a peer that left its
// cipher in ECB mode; the wire never uses it).
std::string EncipherEcb(ByteView plain, const Key16 &key);
std::optional<Bytes> DecipherEcb(std::string_view body, const Key16 &key);

// Pack + EncipherCbc with the given IV. Empty text gives the empty body.
std::string SecureTextEncode(std::string_view text, const Key16 &key, const Iv8 &iv);
// The same with a fresh random IV.
std::string SecureTextEncode(std::string_view text, const Key16 &key);
// DecipherCbc + unpack; the empty text on empty input and on any failure, also when the text
// would unpack to more than maxOutput bytes.
std::string SecureTextDecode(std::string_view body, const Key16 &key, std::size_t maxOutput);
std::string SecureTextDecode(std::string_view body, const Key16 &key);

// The stored-credential names of the same operations.
inline std::string EncryptString(std::string_view text, const Key16 &key)
{
    return SecureTextEncode(text, key);
}
inline std::string DecryptString(std::string_view body, const Key16 &key)
{
    return SecureTextDecode(body, key);
}

} // namespace cr
