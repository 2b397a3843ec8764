/*
 * Accepts connections on one listener per transport and admits each one only if there is
 * descriptor headroom and the address has not reached its connection count. Each admitted socket
 * is wrapped in a ClientConnection under a rising id. Messages reach the server's handler together
 * with their session, and a close updates the counts, calls the close handler and frees the
 * connection later from the event loop. The user-to-connections index (FByUser, FFiledUser) is
 * brought up to date lazily: sessions a handler may change are recorded in FTouched and filed
 * after the handler returns, or at once when ConnectionsOfUser needs them. One timer sweeps out
 * idle peers, and a single-shot timer resumes the listeners after an accept error.
 */
#include "net/ConnectionServer.h"

#include "net/DescriptorGuard.h"
#include "net/SocketListener.h"
#include "protocol/ServerLog.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

namespace cr {

namespace {
const char *ModeName(Transport mode)
{
    switch (mode) {
    case Transport::Plain:
        return "plain";
    case Transport::Blowfish:
        return "blowfish";
    case Transport::Tls:
        return "tls";
    }
    return "?";
}
} // namespace

std::string ConnectionServer::PeerHostOf(qintptr descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Every descriptor whose peer cannot be read is counted under the one host "?".
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return "?";
    return ClientConnection::HostKey(QHostAddress(reinterpret_cast<const sockaddr *>(&address)));
}

ConnectionServer::ConnectionServer(ServerLog &log, const Key16 &connectionKey,
                                   const ClientConnection::Limits &limits, DescriptorGuard &descriptors,
                                   int connectionsPerAddress)
    : FLog(log), FConnectionKey(connectionKey), FLimits(limits), FDescriptors(descriptors),
      FPerAddress(connectionsPerAddress)
{
    ResumeTimer.setSingleShot(true);
    ResumeTimer.setInterval(1000);
    connect(&ResumeTimer, &QTimer::timeout, this, &ConnectionServer::ResumeTimerTimer);
    // A sweep every eighth of the time-out (1 s at most): a peer goes at most that much late.
    if (FLimits.IdleTimeoutMs > 0) {
        // Example: a 60 000 ms time-out gives 7500, which is clamped to 1000 ms; a 40 ms time-out
        // gives 5, which is raised to 10 ms.
        FIdleSweep.setInterval(std::clamp(FLimits.IdleTimeoutMs / 8, 10, 1000));
        connect(&FIdleSweep, &QTimer::timeout, this, &ConnectionServer::IdleSweepTimerTimer);
        FIdleSweep.start();
    }
}

ConnectionServer::~ConnectionServer()
{
    // Connections go first so their close reports never reach a half-destroyed server.
    for (auto &[id, c] : FConnections)
        c->SetHandlers(nullptr, nullptr);
    // No close is reported here, unlike in Shutdown.
    FConnections.clear();
}

void ConnectionServer::Shutdown()
{
    // The listeners go first so nothing new is accepted. Each session still open is reported to
    // the close handler, and the handlers are then cleared so destroying the connections reports
    // nothing more.
    FListeners.clear();
    for (auto &[id, c] : FConnections)
        if (!c->Closing() && FOnClosed)
            FOnClosed(c->Sess());
    for (auto &[id, c] : FConnections)
        c->SetHandlers(nullptr, nullptr);
    FConnections.clear();
}

void ConnectionServer::SetHandlers(MessageFn onMessage, ClosedFn onClosed)
{
    FOnMessage = std::move(onMessage);
    FOnClosed = std::move(onClosed);
}

int ConnectionServer::Listen(Transport mode, const QHostAddress &address, int port)
{
    if (mode == Transport::Tls && !FTls) {
        FLog.Write("tls listener not started: no certificate");
        return -1;
    }
    // The listener passes on the raw descriptor, so Accept can check it before any socket object
    // exists.
    auto listener = std::make_unique<SocketListener>([this, mode](qintptr d) { Accept(mode, d); });
    connect(listener.get(), &QTcpServer::acceptError, this,
            [this, mode](QAbstractSocket::SocketError) { AcceptError(mode); });
    if (!listener->listen(address, static_cast<quint16>(port))) {
        FLog.Write(std::string("cannot listen (") + ModeName(mode) + ") on port " + std::to_string(port) +
                   ": " + listener->errorString().toStdString());
        return -1;
    }
    // The actual port is returned, which differs from the requested one when port 0 lets the
    // system choose.
    const int actual = listener->serverPort();
    FListeners[mode] = std::move(listener);
    FLog.Write(std::string("listening ") + ModeName(mode) + " on " + address.toString().toStdString() + ":" +
               std::to_string(actual));
    return actual;
}

void ConnectionServer::AcceptError(Transport mode)
{
    // Qt stops a listener whose accept failed (descriptors ran out after all); it listens
    // again shortly instead of staying deaf.
    FLog.Write(std::string("accept failed (") + ModeName(mode) +
               "): " + FListeners[mode]->errorString().toStdString() + "; listening again in a second");
    // A second error while the timer runs does not restart it, so every listener resumes at the
    // same moment.
    if (!ResumeTimer.isActive())
        ResumeTimer.start();
}

void ConnectionServer::ResumeTimerTimer()
{
    for (auto &[mode, listener] : FListeners)
        listener->resumeAccepting();
}

bool ConnectionServer::Admit(const std::string &host)
{
    const char *why = nullptr;
    // The descriptor headroom is checked before the per-address count.
    if (!FDescriptors.Admit())
        why = "near the descriptor limit";
    else if (FOpenPerHost[host] >= FPerAddress)
        why = "too many connections from the address";
    if (!why)
        return true;
    // Logged at the first refusal and then at every power of two, so a flood stays a few lines.
    ++FRefused;
    // x & (x - 1) is zero only for powers of two; 1000 refusals give 10 lines, at 1, 2, 4 and so
    // on up to 512.
    if ((FRefused & (FRefused - 1)) == 0)
        FLog.Write("connection from " + host + " refused: " + why + " (" + std::to_string(FRefused) +
                   " refused so far, " + std::to_string(FDescriptors.InUse()) + " of " +
                   std::to_string(FDescriptors.Limit()) + " descriptors in use)");
    return false;
}

void ConnectionServer::Accept(Transport mode, qintptr descriptor)
{
    const std::string host = PeerHostOf(descriptor);
    if (!Admit(host)) {
        ::close(static_cast<int>(descriptor));
        return;
    }
    std::unique_ptr<QTcpSocket> socket;
    if (mode == Transport::Tls) {
        auto ssl = std::make_unique<QSslSocket>();
        if (!ssl->setSocketDescriptor(descriptor))
            return;
        ssl->setSslConfiguration(*FTls);
        QSslSocket *raw = ssl.get();
        // FNextId is read here and only raised below, so the TLS error lines carry the id the
        // connection will get.
        const std::uint64_t id = FNextId;
        connect(raw, &QSslSocket::sslErrors, raw, [this, id](const QList<QSslError> &errors) {
            for (const QSslError &e : errors)
                FLog.Write("conn=" + std::to_string(id) + " tls: " + e.errorString().toStdString());
        });
        ssl->startServerEncryption();
        socket = std::move(ssl);
    } else {
        socket = std::make_unique<QTcpSocket>();
        if (!socket->setSocketDescriptor(descriptor))
            return;
    }
    const std::uint64_t id = FNextId++;
    auto connection =
        std::make_unique<ClientConnection>(id, mode, std::move(socket), FConnectionKey, FLimits, FLog);
    connection->SetHandlers([this](ClientConnection &c, const std::string &text) { Delivered(c, text); },
                            [this](ClientConnection &c) { Closed(c); });
    FLog.Write("conn=" + std::to_string(id) + " accepted (" + ModeName(mode) + ") from " +
               connection->Sess().PeerAddress);
    FConnections.emplace(id, std::move(connection));
    // The counts go up only once the connection is stored; Closed lowers them again.
    ++FOpenPerHost[host];
    FDescriptors.Opened();
}

void ConnectionServer::Closed(ClientConnection &connection)
{
    const std::uint64_t id = connection.Id();
    const Session &s = connection.Sess();
    std::string counts;
    // The counts are added only past one, since the connection already logs the first unreadable
    // message.
    if (s.BadMessages > 1 || s.RefusedCommands > 1)
        counts = " (" + std::to_string(s.BadMessages) + " unreadable messages or unknown commands, " +
                 std::to_string(s.RefusedCommands) + " refused commands)";
    FLog.Write("conn=" + std::to_string(id) + " closed" + counts);
    // A host is removed from the map at zero, so the map holds only hosts with open connections.
    if (const auto it = FOpenPerHost.find(s.PeerHost); it != FOpenPerHost.end() && --it->second <= 0)
        FOpenPerHost.erase(it);
    FDescriptors.Closed();
    if (FOnClosed)
        FOnClosed(connection.Sess());
    // Filing under 0 removes the connection from the user index.
    File(id, 0);
    // The connection is inside one of its own slots now; free it from the event loop.
    QMetaObject::invokeMethod(
        this, [this, id] { FConnections.erase(id); }, Qt::QueuedConnection);
}

ClientConnection *ConnectionServer::Connection(std::uint64_t id)
{
    const auto it = FConnections.find(id);
    // A closing connection counts as gone, so sends, keys, holds and session lookups skip it.
    return it == FConnections.end() || it->second->Closing() ? nullptr : it->second.get();
}

bool ConnectionServer::SendTo(std::uint64_t connectionId, const std::string &xml)
{
    ClientConnection *c = Connection(connectionId);
    return c && c->Send(xml);
}

int ConnectionServer::SendToUser(std::int32_t userId, const std::string &xml)
{
    int sent = 0;
    for (const std::uint64_t id : ConnectionsOfUser(userId))
        sent += SendTo(id, xml) ? 1 : 0;
    return sent;
}

int ConnectionServer::SendToAll(const std::string &xml)
{
    // Collected first: a send that fails closes its connection, which must not disturb the walk.
    std::vector<ClientConnection *> to;
    to.reserve(FConnections.size());
    for (const auto &[id, c] : FConnections)
        if (!c->Closing() && c->Sess().Handshaken)
            to.push_back(c.get());
    // The plain frame is built once and shared by every connection that is not in the Blowfish
    // mode.
    const std::string plainFrame = Frame(xml);
    int sent = 0;
    for (ClientConnection *c : to)
        sent += c->SendUnlogged(xml, plainFrame) ? 1 : 0;
    // One line for the whole broadcast instead of one per receiver.
    FLog.WriteMessage("send all (" + std::to_string(sent) + " connections) ", xml);
    return sent;
}

std::vector<std::uint64_t> ConnectionServer::ConnectionsOfUser(std::int32_t userId) const
{
    std::vector<std::uint64_t> ids;
    if (userId <= 0)
        return ids;
    // Pending touches are filed first, so a login done by the handler that is still running is
    // found.
    const_cast<ConnectionServer *>(this)->FileTouched();
    const auto filed = FByUser.find(userId);
    if (filed == FByUser.end())
        return ids;
    // Each filed id is checked again against the live session's UserId and closing state.
    for (const std::uint64_t id : filed->second)
        if (const auto it = FConnections.find(id);
            it != FConnections.end() && !it->second->Closing() && it->second->Sess().UserId == userId)
            ids.push_back(id);
    return ids;
}

void ConnectionServer::Delivered(ClientConnection &connection, const std::string &text)
{
    // The touch comes before the handler because the handler may change the session's user.
    Touch(connection.Id());
    if (FOnMessage)
        FOnMessage(connection.Sess(), text);
}

void ConnectionServer::Touch(std::uint64_t id)
{
    // Only a repeat of the last id is skipped; other repeats are harmless, because File does
    // nothing for an unchanged user.
    if (FTouched.empty() || FTouched.back() != id)
        FTouched.push_back(id);
    if (FFilingQueued)
        return;
    // Once the handler at work has returned, nothing changes these sessions any more: file
    // them and forget them.
    FFilingQueued = true;
    // One queued filing serves every touch made until it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FFilingQueued = false;
            FileTouched();
            FTouched.clear();
        },
        Qt::QueuedConnection);
}

void ConnectionServer::FileTouched()
{
    for (const std::uint64_t id : FTouched)
        if (const auto it = FConnections.find(id); it != FConnections.end())
            File(id, it->second->Closing() ? 0 : it->second->Sess().UserId);
}

void ConnectionServer::File(std::uint64_t id, std::int32_t userId)
{
    const auto old = FFiledUser.find(id);
    const std::int32_t was = old == FFiledUser.end() ? 0 : old->second;
    // Example: connection 7, filed under user 3, moving to user 5 is removed from FByUser[3] (and
    // that entry is erased if it is left empty), appended to FByUser[5], and FFiledUser[7] becomes
    // 5.
    if (was == userId)
        return;
    if (was > 0) {
        const auto list = FByUser.find(was);
        if (list != FByUser.end()) {
            std::erase(list->second, id);
            if (list->second.empty())
                FByUser.erase(list);
        }
    }
    if (userId > 0) {
        FByUser[userId].push_back(id);
        FFiledUser[id] = userId;
    } else if (old != FFiledUser.end()) {
        FFiledUser.erase(old);
    }
}

void ConnectionServer::IdleSweepTimerTimer()
{
    SweepIdle(ClientConnection::NowMs());
}

int ConnectionServer::SweepIdle(std::int64_t nowMs)
{
    // A time-out of zero or less turns the sweep off; in that case the constructor never starts
    // the timer either.
    if (FLimits.IdleTimeoutMs <= 0)
        return 0;
    // The idle connections are collected first because closing one reports back into this server.
    std::vector<ClientConnection *> idle;
    for (const auto &[id, c] : FConnections)
        if (!c->Closing() && nowMs - c->LastHeardMs() >= FLimits.IdleTimeoutMs)
            idle.push_back(c.get());
    for (ClientConnection *c : idle)
        c->CloseIdle();
    return static_cast<int>(idle.size());
}

void ConnectionServer::SetSessionKey(std::uint64_t connectionId, const std::string &magicWord)
{
    if (ClientConnection *c = Connection(connectionId))
        c->SetKeyFromMagicWord(magicWord);
}

void ConnectionServer::HoldMessages(std::uint64_t connectionId, bool hold)
{
    if (ClientConnection *c = Connection(connectionId)) {
        Touch(connectionId);
        c->Hold(hold);
    }
}

Session *ConnectionServer::FindSession(std::uint64_t connectionId)
{
    ClientConnection *c = Connection(connectionId);
    if (!c)
        return nullptr;
    // The caller may change the session's user through this pointer, so the session is touched for
    // refiling.
    Touch(connectionId);
    return &c->Sess();
}

} // namespace cr
