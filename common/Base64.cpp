/*
 * Standard Base64 driven by a lookup table built at compile time, which maps every byte to its
 * six-bit value, to kInvalid, or to kPad for '='. EncodeBase64 writes whole groups of three bytes
 * as four characters, then pads a shorter tail. DecodeBase64 reads four characters at a time and
 * accepts padding only in the last group.
 */
#include "Base64.h"

namespace cr {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;
constexpr uint8_t kPad = 0xFE;

constexpr std::array<uint8_t, 256> MakeDecodeTable()
{
    // Every byte starts invalid; only the 64 alphabet characters and '=' are then given values.
    std::array<uint8_t, 256> table{};
    for (auto &entry : table)
        entry = kInvalid;
    for (uint8_t i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = i;
    table['='] = kPad;
    return table;
}

constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

} // namespace

std::string EncodeBase64(ByteView bytes)
{
    std::string out;
    // Four characters per started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters.
    out.resize((bytes.size() + 2) / 3 * 4);
    char *dst = out.data();
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        *dst++ = kAlphabet[v >> 18];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = kAlphabet[(v >> 6) & 63];
        *dst++ = kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One leftover byte gives two characters and '=='; two leftover bytes give three characters
    // and '='.
    if (rest > 0) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (rest == 2)
            v |= uint32_t(bytes[i + 1]) << 8;
        *dst++ = kAlphabet[v >> 18];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *dst++ = '=';
    }
    return out;
}

std::optional<Bytes> DecodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    Bytes out;
    // Padding can only shorten the result, so 8 characters reserve at most 6 bytes.
    out.reserve(text.size() / 4 * 3);
    const auto *src = reinterpret_cast<const uint8_t *>(text.data());
    const size_t groups = text.size() / 4;
    for (size_t g = 0; g < groups; ++g, src += 4) {
        const uint8_t a = kDecode[src[0]], b = kDecode[src[1]], c = kDecode[src[2]], d = kDecode[src[3]];
        // kInvalid and kPad both have a bit at or above 64 set, so the OR stays below 64 only when
        // all four characters come from the alphabet.
        if ((a | b | c | d) < 64) {
            const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | d;
            out.push_back(uint8_t(v >> 16));
            out.push_back(uint8_t(v >> 8));
            out.push_back(uint8_t(v));
            continue;
        }
        // Only the last group may carry padding: "xx==" or "xxx=".
        const bool last = g + 1 == groups;
        if (!last || a >= 64 || b >= 64)
            return std::nullopt;
        if (c == kPad && d == kPad) {
            // A group 'xx==' carries one byte: the six bits of a and the top two bits of b.
            out.push_back(uint8_t((a << 2) | (b >> 4)));
        } else if (c < 64 && d == kPad) {
            const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6);
            out.push_back(uint8_t(v >> 16));
            out.push_back(uint8_t(v >> 8));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace cr
