#pragma once
#include <QList>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QString>
#include <optional>

namespace cr {

// The server side of TLS: certificate and key from PEM files, TLS 1.2 or newer, only
// forward-secret AEAD cipher suites, no client certificates asked for.
class TlsIdentity {
public:
    // The suites the server offers: every TLS 1.3 suite, and the TLS 1.2 suites with an
    // ephemeral (EC)DH key exchange and an AEAD cipher (GCM, ChaCha20-Poly1305). CBC suites
    // and static RSA key exchange are left out.
    static QList<QSslCipher> OfferedCiphers();
    static std::optional<QSslConfiguration> Load(const QString &certificateFile, const QString &keyFile,
                                                 QString *error);
};

} // namespace cr
