// Byte strings of the wire library: the cipher, packing and Base64 work on raw bytes,
// the connection layers on 8-bit text; these helpers move between the two.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cr {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// A 128-bit cipher key as the wire and the stored credentials use it.
using Key16 = std::array<uint8_t, 16>;

inline ByteView AsBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

inline Bytes ToBytes(std::string_view text)
{
    const ByteView view = AsBytes(text);
    return {view.begin(), view.end()};
}

inline std::string ToText(ByteView bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// Little-endian 32-bit words, as the cipher formats lay them out.
inline uint32_t LoadLE(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreLE(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace cr
