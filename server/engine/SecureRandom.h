#pragma once

#include "RandomSource.h"

#include <array>
#include <cstddef>

namespace cr {

// Cryptographically secure numbers from OpenSSL's RAND_bytes, fetched in blocks. The default for
// dealing: nobody can predict the next card from the cards already seen.
class SecureRandom : public RandomSource {
public:
    uint64_t Next64() override;

private:
    std::array<uint64_t, 64> FBuffer{};
    std::size_t FUsed = 64;
};

} // namespace cr
