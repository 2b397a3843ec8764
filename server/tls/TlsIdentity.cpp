/*
 * Builds the server's TLS configuration from PEM files. Load reads the certificate chain and the
 * private key and starts from Qt's default configuration. It then sets TLS 1.2 or later, restricts
 * the suites to what OfferedCiphers picks from the backend's supported list, and turns off peer
 * verification. Failures return nothing and, if a pointer is given, a message.
 */
#include "tls/TlsIdentity.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace cr {

QList<QSslCipher> TlsIdentity::OfferedCiphers()
{
    QList<QSslCipher> offered;
    for (const QSslCipher &c : QSslConfiguration::supportedCiphers()) {
        if (c.protocol() == QSsl::TlsV1_3) {
            offered << c;
            continue;
        }
        if (c.protocol() != QSsl::TlsV1_2)
            continue;
        // OpenSSL-style names are matched, upper-cased: "ECDHE-RSA-AES128-GCM-SHA256" passes,
        // "AES128-GCM-SHA256" fails for lacking an ephemeral exchange, and
        // "ECDHE-RSA-AES128-SHA256" fails for lacking AEAD.
        const QString name = c.name().toUpper();
        const bool ephemeral =
            name.startsWith(QLatin1String("ECDHE-")) || name.startsWith(QLatin1String("DHE-"));
        const bool aead =
            name.contains(QLatin1String("-GCM-")) || name.contains(QLatin1String("CHACHA20-POLY1305"));
        const bool anonymousOrPsk =
            name.contains(QLatin1String("PSK")) || name.contains(QLatin1String("ANON")) ||
            name.startsWith(QLatin1String("ADH")) || name.startsWith(QLatin1String("AECDH"));
        if (ephemeral && aead && !anonymousOrPsk)
            offered << c;
    }
    return offered;
}

std::optional<QSslConfiguration> TlsIdentity::Load(const QString &certificateFile, const QString &keyFile,
                                                   QString *error)
{
    const auto fail = [&](const QString &message) -> std::optional<QSslConfiguration> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // The first certificate in the file is the server's own; any that follow form the chain sent
    // with it.
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificateFile, QSsl::Pem);
    if (chain.isEmpty())
        return fail(QStringLiteral("no certificate in %1").arg(certificateFile));
    QFile keyIn(keyFile);
    if (!keyIn.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read key %1").arg(keyFile));
    const QByteArray keyPem = keyIn.readAll();
    // The key is tried as EC first and then as RSA; a key of any other type, or an encrypted one,
    // ends as "unreadable key".
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        return fail(QStringLiteral("unreadable key %1").arg(keyFile));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(chain.first());
    // The chain is set only when the file holds intermediates beyond the server's certificate.
    if (chain.size() > 1)
        config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setCiphers(OfferedCiphers());
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients do not present certificates
    return config;
}

} // namespace cr
