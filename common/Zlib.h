// zlib packing (RFC 1950 format, level 9) with a bounded unpacker.
#pragma once

#include "Bytes.h"

#include <optional>

namespace cr {

// The unpacker stops and fails once the output would pass this many bytes, so a small
// hostile stream cannot inflate into gigabytes.
inline constexpr size_t kMaxUnpackedSize = 64u * 1024u * 1024u;

// Packs the bytes into one zlib stream at level 9 (32 KiB window, memLevel 8, default
// strategy). Returns std::nullopt only if zlib itself fails.
std::optional<Bytes> PackBytes(ByteView bytes);

// Unpacks exactly one complete zlib stream. Fails (std::nullopt) on a bad header, corrupt
// data, a wrong Adler-32, a truncated stream, bytes after the stream's end, or output larger
// than maxOutput.
std::optional<Bytes> UnpackBytes(ByteView packed, size_t maxOutput = kMaxUnpackedSize);

// The same, giving the bytes as 8-bit text.
std::optional<std::string> UnpackText(ByteView packed, size_t maxOutput = kMaxUnpackedSize);

// Text convenience forms: an empty input gives an empty result, any failure as well.
Bytes PackString(std::string_view text);
std::string UnpackString(ByteView packed);

} // namespace cr
