#pragma once

#include <QString>
#include <QStringList>

// What the connect handshake tells the server about this machine: the hardware
// addresses of its network adapters, its host name and its first IPv4 address.
class TMachineIdentity {
public:
    // The adapter list as sent: up to four 12-digit upper-case addresses joined by "|",
    // or "000000000000" when there are none.
    static QString GetAdapterAddresses();

    // Host name and its first IPv4 address in dotted decimal; the address is empty
    // when the name does not resolve.
    static void GetLocalHostAndIP(QString &hostName, QString &ip);

    // Joins adapter addresses the way the handshake expects: an address is appended
    // while the text is shorter than 50 characters, so at most four are listed.
    static QString JoinAdapterAddresses(const QStringList &addresses);

    // Formats a hardware address ("aa:bb:cc:dd:ee:ff" or raw) as 12 upper-case hex
    // digits; anything that is not six bytes gives "000000000000".
    static QString FormatHardwareAddress(const QString &address);

    static constexpr const char *NoAddress = "000000000000";
};
