#pragma once
#include <QSslConfiguration>
#include <QString>
#include <optional>

namespace cr {

// The server side of TLS: certificate and key from PEM files, TLS 1.2 or newer, the
// library's current cipher suites, no client certificates asked for.
class TlsIdentity {
public:
    static std::optional<QSslConfiguration> Load(const QString &certificateFile, const QString &keyFile,
                                                 QString *error);
};

} // namespace cr
