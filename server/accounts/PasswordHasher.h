#pragma once
#include <QByteArray>
#include <QString>

namespace cr {

// Salted password hashes: PBKDF2-HMAC-SHA256 with a random 16-byte salt. Only the salt, the
// iteration count and the 32-byte hash are stored; the comparison takes constant time.
class PasswordHasher {
public:
    struct Hash {
        QByteArray Salt;
        QByteArray Digest;
        int Iterations = 0;
    };
    static Hash Make(const std::string &password, int iterations);
    static bool Verify(const std::string &password, const Hash &stored);
    static QByteArray Derive(const std::string &password, const QByteArray &salt, int iterations);
};

} // namespace cr
