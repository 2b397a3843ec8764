/*
 * Draws uniform numbers with OpenSSL's RAND_bytes using rejection sampling, and builds
 * alphanumeric tokens from them. A generator failure throws rather than falling back to a weaker
 * source.
 */
#include "protocol/RandomTokens.h"

#include <openssl/rand.h>
#include <stdexcept>

namespace cr {

std::uint32_t RandomTokens::Below(std::uint32_t bound)
{
    if (bound == 0)
        throw std::invalid_argument("empty range");
    // For bound 62, UINT32_MAX % 62 is 3, so limit is 4294967292. That is exactly 62 × 69273666
    // accepted values, and each residue gets the same share.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        std::uint32_t v = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char *>(&v), sizeof v) != 1)
            throw std::runtime_error("no random bytes");
        if (v < limit)
            return v % bound;
    }
}

std::string RandomTokens::Token(std::size_t length)
{
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(Alphabet[Below(sizeof Alphabet - 1)]);
    return out;
}

} // namespace cr
