#include "net/ConnectionServer.h"

#include "net/DescriptorGuard.h"
#include "net/SocketListener.h"
#include "protocol/ServerLog.h"

#include <QSslSocket>
#include <QTcpSocket>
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
}

ConnectionServer::~ConnectionServer()
{
    // Connections go first so their close reports never reach a half-destroyed server.
    for (auto &[id, c] : FConnections)
        c->SetHandlers(nullptr, nullptr);
    FConnections.clear();
}

void ConnectionServer::Shutdown()
{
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
    auto listener = std::make_unique<SocketListener>([this, mode](qintptr d) { Accept(mode, d); });
    connect(listener.get(), &QTcpServer::acceptError, this,
            [this, mode](QAbstractSocket::SocketError) { AcceptError(mode); });
    if (!listener->listen(address, static_cast<quint16>(port))) {
        FLog.Write(std::string("cannot listen (") + ModeName(mode) + ") on port " + std::to_string(port) +
                   ": " + listener->errorString().toStdString());
        return -1;
    }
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
    if (!FDescriptors.Admit())
        why = "near the descriptor limit";
    else if (FOpenPerHost[host] >= FPerAddress)
        why = "too many connections from the address";
    if (!why)
        return true;
    // Logged at the first refusal and then at every power of two, so a flood stays a few lines.
    ++FRefused;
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
    connection->SetHandlers(
        [this](ClientConnection &c, const std::string &text) {
            if (FOnMessage)
                FOnMessage(c.Sess(), text);
        },
        [this](ClientConnection &c) { Closed(c); });
    FLog.Write("conn=" + std::to_string(id) + " accepted (" + ModeName(mode) + ") from " +
               connection->Sess().PeerAddress);
    FConnections.emplace(id, std::move(connection));
    ++FOpenPerHost[host];
    FDescriptors.Opened();
}

void ConnectionServer::Closed(ClientConnection &connection)
{
    const std::uint64_t id = connection.Id();
    const Session &s = connection.Sess();
    std::string counts;
    if (s.BadMessages > 1 || s.RefusedCommands > 1)
        counts = " (" + std::to_string(s.BadMessages) + " unreadable messages or unknown commands, " +
                 std::to_string(s.RefusedCommands) + " refused commands)";
    FLog.Write("conn=" + std::to_string(id) + " closed" + counts);
    if (const auto it = FOpenPerHost.find(s.PeerHost); it != FOpenPerHost.end() && --it->second <= 0)
        FOpenPerHost.erase(it);
    FDescriptors.Closed();
    if (FOnClosed)
        FOnClosed(connection.Sess());
    // The connection is inside one of its own slots now; free it from the event loop.
    QMetaObject::invokeMethod(
        this, [this, id] { FConnections.erase(id); }, Qt::QueuedConnection);
}

ClientConnection *ConnectionServer::Connection(std::uint64_t id)
{
    const auto it = FConnections.find(id);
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
    std::vector<std::uint64_t> ids;
    for (const auto &[id, c] : FConnections)
        if (!c->Closing() && c->Sess().Handshaken)
            ids.push_back(id);
    int sent = 0;
    for (const std::uint64_t id : ids)
        sent += SendTo(id, xml) ? 1 : 0;
    return sent;
}

std::vector<std::uint64_t> ConnectionServer::ConnectionsOfUser(std::int32_t userId) const
{
    std::vector<std::uint64_t> ids;
    if (userId <= 0)
        return ids;
    for (const auto &[id, c] : FConnections)
        if (!c->Closing() && c->Sess().UserId == userId)
            ids.push_back(id);
    return ids;
}

void ConnectionServer::SetSessionKey(std::uint64_t connectionId, const std::string &magicWord)
{
    if (ClientConnection *c = Connection(connectionId))
        c->SetKeyFromMagicWord(magicWord);
}

void ConnectionServer::HoldMessages(std::uint64_t connectionId, bool hold)
{
    if (ClientConnection *c = Connection(connectionId))
        c->Hold(hold);
}

Session *ConnectionServer::FindSession(std::uint64_t connectionId)
{
    ClientConnection *c = Connection(connectionId);
    return c ? &c->Sess() : nullptr;
}

} // namespace cr
