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

} // namespace cr
