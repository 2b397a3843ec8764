#include "core/SecretScan.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cr {

namespace {

// The names, in lower case, each with a pair of adjacent letters rare in ordinary
// traffic: the block scan looks for the pairs, and only a block holding one gets the
// exact comparison.
struct SecretName {
    std::string_view Name;
    size_t Pair; // offset of the rare pair in Name
};

constexpr SecretName Names[] = {
    {"password", 3}, {"number", 2}, {"cvv", 1}, {"magicword", 4}, {"uploadtoken", 5},
};

// How far a name can reach before the first and after the second letter of its pair.
constexpr size_t Reach = 16;

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

bool NameAt(std::string_view Text, size_t At, std::string_view Name)
{
    if (Text.size() - At < Name.size())
        return false;
    for (size_t k = 0; k < Name.size(); ++k)
        if (Lower(Text[At + k]) != Name[k])
            return false;
    return true;
}

} // namespace

bool SecretScan::NamesSecret(std::string_view Text)
{
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Lower(Text[i]);
        for (const SecretName &name : Names)
            if (c == name.Name[0] && NameAt(Text, i, name.Name))
                return true;
    }
    return false;
}

bool SecretScan::IsPlain(std::string_view Text)
{
#if defined(__SSE2__)
    // Sixteen positions at a time: the bytes at i and at i + 1, lowered (| 0x20 maps
    // 'A'..'Z' to 'a'..'z'; what else it maps only adds candidates), compared with each
    // rare pair. A byte of 0x80 or above is not ASCII. Every name holds its pair, so a
    // block without a candidate holds no name; a block with one gets the exact look.
    static_assert(std::size(Names) == 5);
    const auto pair = [](const __m128i &a, const __m128i &b, const SecretName &name) {
        return _mm_and_si128(_mm_cmpeq_epi8(a, _mm_set1_epi8(name.Name[name.Pair])),
                             _mm_cmpeq_epi8(b, _mm_set1_epi8(name.Name[name.Pair + 1])));
    };
    const auto candidates = [&](const char *here) {
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(here)), caseBit);
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(here + 1)), caseBit);
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(pair(a, b, Names[0]), pair(a, b, Names[1])),
            _mm_or_si128(_mm_or_si128(pair(a, b, Names[2]), pair(a, b, Names[3])), pair(a, b, Names[4])));
        return _mm_movemask_epi8(hit) != 0;
    };
    const auto ascii = [](const char *here) {
        return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(here))) == 0;
    };
    // The exact look around a block starting at i: every name whose pair starts in it.
    const auto namesAround = [&](size_t i) {
        const size_t from = i > Reach ? i - Reach : 0;
        return NamesSecret(Text.substr(from, i + 16 + Reach - from));
    };
    size_t i = 0;
    for (; i + 17 <= Text.size(); i += 16) {
        if (!ascii(Text.data() + i))
            return false;
        if (candidates(Text.data() + i) && namesAround(i))
            return false;
    }
    if (i == Text.size())
        return true;
    // The last bytes in a block of their own, padded with zeros (no letter, no pair).
    char last[32] = {};
    std::copy(Text.begin() + static_cast<std::ptrdiff_t>(i), Text.end(), last);
    if (!ascii(last))
        return false;
    return !(candidates(last) && namesAround(i));
#else
    return std::all_of(Text.begin(), Text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
           !NamesSecret(Text);
#endif
}

} // namespace cr
