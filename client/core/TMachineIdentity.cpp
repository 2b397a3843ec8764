/*
 * Builds what the handshake reports about this machine. GetAdapterAddresses walks the non-loopback
 * interfaces, normalises each hardware address with FormatHardwareAddress, drops those that come
 * out as NoAddress, and hands the rest to JoinAdapterAddresses. GetLocalHostAndIP resolves the
 * local host name and keeps its first IPv4 address.
 */
#include "TMachineIdentity.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

QString TMachineIdentity::FormatHardwareAddress(const QString &address)
{
    QString digits;
    for (QChar c : address) {
        if (c == QLatin1Char(':') || c == QLatin1Char('-'))
            continue;
        // Any character other than a separator or hex digit rejects the whole address, so a bad
        // address gives NoAddress rather than a shortened string.
        if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            return QString::fromLatin1(NoAddress);
        digits.append(c.toUpper());
    }
    // Digits are counted after the separators are dropped: "aa:bb:cc:dd:ee:ff" gives 12 and
    // passes, while an eight-byte address gives 16 and is rejected.
    if (digits.size() != 12)
        return QString::fromLatin1(NoAddress);
    return digits;
}

QString TMachineIdentity::JoinAdapterAddresses(const QStringList &addresses)
{
    QString text;
    for (const QString &address : addresses) {
        // The length is checked before each append. After three addresses the text is 38
        // characters, so a fourth is added. After four it is 51, so a fifth never is.
        if (text.size() >= 50)
            break;
        if (!text.isEmpty())
            text.append(QLatin1Char('|'));
        text.append(FormatHardwareAddress(address));
    }
    // An empty input list also ends here.
    if (text.isEmpty())
        return QString::fromLatin1(NoAddress);
    return text;
}

QString TMachineIdentity::GetAdapterAddresses()
{
    QStringList addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &adapter : interfaces) {
        if (adapter.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString formatted = FormatHardwareAddress(adapter.hardwareAddress());
        // Loopback-like and virtual adapters without a real address carry all zeros.
        if (formatted == QLatin1String(NoAddress))
            continue;
        addresses.append(formatted);
    }
    return JoinAdapterAddresses(addresses);
}

void TMachineIdentity::GetLocalHostAndIP(QString &hostName, QString &ip)
{
    // Both outputs start empty, so an early return leaves ip empty.
    hostName.clear();
    ip.clear();
    hostName = QHostInfo::localHostName();
    if (hostName.isEmpty())
        return;
    const QHostInfo info = QHostInfo::fromName(hostName);
    for (const QHostAddress &address : info.addresses()) {
        // IPv6 results are skipped. If there is no IPv4 address, ip stays empty.
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            ip = address.toString();
            return;
        }
    }
}
