#pragma once
#include <QString>

namespace cr {

// A self-made certificate authority and a server certificate for 127.0.0.1 and localhost,
// made with OpenSSL for the demo server: ca.pem (the CA certificate the client trusts through
// its "sslcafile" setting), server.pem and server.key (mode 0600) in the given folder.
class DemoCertificates {
public:
    // Creates the three files unless all of them exist. False with a message on failure.
    static bool Ensure(const QString &folder, QString *error);
};

} // namespace cr
