#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace cr {

// Ed25519 signatures over the client update file, with the private key named in the config.
class UpdateSigner {
public:
    // Base64 of the 64-byte signature of data, or nothing (message in error) when the key
    // cannot be read or is not an Ed25519 key.
    static std::optional<QByteArray> Sign(const QString &privateKeyPemFile, const QByteArray &data,
                                          QString *error);
    // Checks a Base64 signature against the Base64 of a raw 32-byte public key.
    static bool Verify(const QByteArray &publicKeyBase64, const QByteArray &data,
                       const QByteArray &signatureBase64);
};

} // namespace cr
