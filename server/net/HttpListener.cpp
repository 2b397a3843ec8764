/*
 * Accepts HTTP connections for a QTcpServer. A new socket is refused, by closing its descriptor at
 * once, when the descriptor guard is near the limit or the peer's address already holds the
 * per-address count. An admitted socket is counted per host and in the guard until it is
 * destroyed, gets an HttpConnectionWatch, and is then queued for the HTTP server through
 * addPendingConnection.
 */
#include "net/HttpListener.h"

#include "net/ConnectionServer.h"
#include "net/DescriptorGuard.h"
#include "net/HttpConnectionWatch.h"
#include "protocol/ServerLog.h"

#include <QPointer>
#include <QTcpSocket>
#include <unistd.h>

namespace cr {

HttpListener::HttpListener(const Limits &limits, DescriptorGuard &descriptors, ServerLog &log,
                           QObject *parent)
    : QTcpServer(parent), FLimits(limits), FDescriptors(descriptors), FLog(log)
{
    // Qt stops a listener whose accept failed; listen again shortly instead of staying deaf.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        FLog.Write("http accept failed: " + errorString().toStdString() + "; listening again in a second");
        // Accepting resumes after a one-second pause rather than at once.
        QTimer::singleShot(1000, this, [this] { resumeAccepting(); });
    });
}

std::size_t HttpListener::OpenConnections() const
{
    std::size_t n = 0;
    // Sums the per-host counts.
    for (const auto &[host, count] : FOpenPerHost)
        n += static_cast<std::size_t>(count);
    return n;
}

void HttpListener::incomingConnection(qintptr descriptor)
{
    const std::string host = ConnectionServer::PeerHostOf(descriptor);
    // The descriptor guard is checked before the per-address count, so near the limit every
    // address is refused.
    const char *why = !FDescriptors.Admit()                      ? "near the descriptor limit"
                      : FOpenPerHost[host] >= FLimits.PerAddress ? "too many connections from the address"
                                                                 : nullptr;
    if (why) {
        ++FRefused;
        // Logs only when the refusal count is a power of two (1, 2, 4, 8 and so on), so a flood of
        // refusals writes few lines.
        if ((FRefused & (FRefused - 1)) == 0)
            FLog.Write("http connection from " + host + " refused: " + why + " (" + std::to_string(FRefused) +
                       " refused so far)");
        ::close(static_cast<int>(descriptor));
        return;
    }
    auto *socket = new QTcpSocket(this);
    // If Qt cannot adopt the descriptor it is closed here; nothing has been counted yet, so
    // nothing needs undoing.
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        delete socket;
        return;
    }
    ++FOpenPerHost[host];
    FDescriptors.Opened();
    // The counts are undone when the socket is destroyed, whichever side closes it; a host whose
    // count reaches zero is removed.
    connect(socket, &QObject::destroyed, this, [this, host] {
        if (const auto it = FOpenPerHost.find(host); it != FOpenPerHost.end() && --it->second <= 0)
            FOpenPerHost.erase(it);
        FDescriptors.Closed();
    });
    // Connected before the HTTP server takes the socket, so the watch sees every byte first.
    new HttpConnectionWatch(socket, FLimits.HeaderTimeoutMs, FLimits.KeepAliveMs, FLimits.MaxBodyBytes);
    addPendingConnection(socket);
}

} // namespace cr
