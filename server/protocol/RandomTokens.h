#pragma once
#include <cstdint>
#include <string>

namespace cr {

// Unpredictable numbers and tokens from OpenSSL's generator, for session ids, magic words,
// validation codes and passwords the server makes up.
class RandomTokens {
public:
    // Uniform in [0, bound) without modulo bias; bound > 0.
    static std::uint32_t Below(std::uint32_t bound);
    // Letters and digits.
    static std::string Token(std::size_t length);
};

} // namespace cr
