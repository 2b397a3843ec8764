/*
 * Refills a 64-word buffer from RAND_bytes once all words are used, so one OpenSSL call serves 64
 * draws; a failed refill throws.
 */
#include "SecureRandom.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace cr {

uint64_t SecureRandom::Next64()
{
    if (FUsed == FBuffer.size()) {
        if (RAND_bytes(reinterpret_cast<unsigned char *>(FBuffer.data()),
                       static_cast<int>(sizeof(FBuffer))) != 1)
            throw std::runtime_error("the system's secure random generator failed");
        FUsed = 0;
    }
    return FBuffer[FUsed++];
}

} // namespace cr
