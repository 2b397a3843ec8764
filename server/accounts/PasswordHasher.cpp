/*
 * Derives and checks PBKDF2-HMAC-SHA256 password hashes with OpenSSL. Make draws a fresh random
 * salt and derives a 32-byte digest. Verify derives again with the stored salt and iteration count
 * and compares the two digests in constant time.
 */
#include "accounts/PasswordHasher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <string>

namespace cr {

QByteArray PasswordHasher::Derive(const std::string &password, const QByteArray &salt, int iterations)
{
    QByteArray out(32, '\0');
    // OpenSSL returns 1 on success; anything else throws rather than handing back the zeroed
    // buffer.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

PasswordHasher::Hash PasswordHasher::Make(const std::string &password, int iterations)
{
    Hash h;
    h.Salt = QByteArray(16, '\0');
    // A failure of the random generator throws, so no hash is ever made with an all-zero salt.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(h.Salt.data()), static_cast<int>(h.Salt.size())) != 1)
        throw std::runtime_error("no random bytes for a salt");
    h.Iterations = iterations;
    h.Digest = Derive(password, h.Salt, iterations);
    return h;
}

bool PasswordHasher::Verify(const std::string &password, const Hash &stored)
{
    // A stored hash with no salt, a non-positive iteration count or a digest that is not 32 bytes
    // is refused before any derivation. This also keeps the 32-byte compare within the stored
    // digest.
    if (stored.Iterations <= 0 || stored.Digest.size() != 32 || stored.Salt.isEmpty())
        return false;
    const QByteArray d = Derive(password, stored.Salt, stored.Iterations);
    return CRYPTO_memcmp(d.constData(), stored.Digest.constData(), 32) == 0;
}

} // namespace cr
