#pragma once
#include "Bytes.h"
#include "net/ClientConnection.h"
#include "protocol/ConnectionHub.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <map>
#include <memory>
#include <optional>

namespace cr {

class SocketListener;

// The TCP side of cardroomd: a listener per transport mode and the live connections.
// Implements ConnectionHub so handlers can answer and push.
class ConnectionServer : public QObject, public ConnectionHub {
    Q_OBJECT
public:
    using MessageFn = std::function<void(Session &, const std::string &)>;
    using ClosedFn = std::function<void(Session &)>;

    ConnectionServer(ServerLog &log, const Key16 &connectionKey, const ClientConnection::Limits &limits);
    ~ConnectionServer() override;

    void SetHandlers(MessageFn onMessage, ClosedFn onClosed);
    // TLS listeners use this configuration (certificate, key, TLS 1.2 or newer).
    void SetTlsConfiguration(const QSslConfiguration &config) { FTls = config; }
    // Starts listening; returns the port (a free one for 0) or -1 with the error logged.
    int Listen(Transport mode, const QHostAddress &address, int port);
    // Reports every live connection as closed (so modules settle their sessions), then drops them.
    void Shutdown();
    std::size_t ConnectionCount() const { return FConnections.size(); }
    ClientConnection *Connection(std::uint64_t id);

    // ConnectionHub
    bool SendTo(std::uint64_t connectionId, const std::string &xml) override;
    int SendToUser(std::int32_t userId, const std::string &xml) override;
    int SendToAll(const std::string &xml) override;
    std::vector<std::uint64_t> ConnectionsOfUser(std::int32_t userId) const override;
    void SetSessionKey(std::uint64_t connectionId, const std::string &magicWord) override;
    Session *FindSession(std::uint64_t connectionId) override;

private:
    void Accept(Transport mode, qintptr descriptor);
    void Closed(ClientConnection &connection);

    ServerLog &FLog;
    Key16 FConnectionKey;
    ClientConnection::Limits FLimits;
    std::optional<QSslConfiguration> FTls;
    std::map<Transport, std::unique_ptr<SocketListener>> FListeners;
    std::map<std::uint64_t, std::unique_ptr<ClientConnection>> FConnections;
    std::uint64_t FNextId = 1;
    MessageFn FOnMessage;
    ClosedFn FOnClosed;
};

} // namespace cr
