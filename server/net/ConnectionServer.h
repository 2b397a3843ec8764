#pragma once
#include "Bytes.h"
#include "net/ClientConnection.h"
#include "protocol/ConnectionHub.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace cr {

class DescriptorGuard;
class SocketListener;

// The TCP side of cardroomd: a listener per transport mode and the live connections.
// Implements ConnectionHub so handlers can answer and push. A new connection is refused
// (accepted and closed at once, the listener carries on) when its address already holds
// the configured number of connections or when the process nears its descriptor limit.
//
// The connections are filed by logged-in user, so finding a user's connections costs the
// same with ten or fifty thousand peers. Handlers change Session::UserId themselves; every
// session this class hands out (to a delivered message or through FindSession) is noted and
// filed again before the next lookup and once control is back in the event loop. A filed
// entry is also checked against the session's user at lookup, so a logout is never missed.
// One timer sweeps every connection for the idle time-out instead of a timer per connection.
class ConnectionServer : public QObject, public ConnectionHub {
    Q_OBJECT
public:
    using MessageFn = std::function<void(Session &, const std::string &)>;
    using ClosedFn = std::function<void(Session &)>;

    ConnectionServer(ServerLog &log, const Key16 &connectionKey, const ClientConnection::Limits &limits,
                     DescriptorGuard &descriptors, int connectionsPerAddress);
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
    void HoldMessages(std::uint64_t connectionId, bool hold) override;

    // The peer's address of an accepted socket, as ClientConnection::HostKey gives it.
    static std::string PeerHostOf(qintptr descriptor);

    // Named timer handler: listeners that stopped on an accept error listen again.
    void ResumeTimerTimer();
    // Named timer handler: closes the connections idle past the time-out (SweepIdle now).
    void IdleSweepTimerTimer();
    // Closes every connection that has sent no complete message since nowMs minus the idle
    // time-out (on ClientConnection::NowMs's clock); returns how many.
    int SweepIdle(std::int64_t nowMs);
    QTimer &IdleSweepTimer() { return FIdleSweep; }

private:
    void Accept(Transport mode, qintptr descriptor);
    bool Admit(const std::string &host);
    void AcceptError(Transport mode);
    void Closed(ClientConnection &connection);
    void Delivered(ClientConnection &connection, const std::string &text);
    // Marks a connection whose session a handler may change.
    void Touch(std::uint64_t id);
    // Files the touched connections under their sessions' current users.
    void FileTouched();
    void File(std::uint64_t id, std::int32_t userId);

    ServerLog &FLog;
    Key16 FConnectionKey;
    ClientConnection::Limits FLimits;
    std::optional<QSslConfiguration> FTls;
    std::map<Transport, std::unique_ptr<SocketListener>> FListeners;
    std::map<std::uint64_t, std::unique_ptr<ClientConnection>> FConnections;
    std::uint64_t FNextId = 1;
    MessageFn FOnMessage;
    ClosedFn FOnClosed;
    DescriptorGuard &FDescriptors;
    int FPerAddress;
    std::map<std::string, int> FOpenPerHost;
    std::uint64_t FRefused = 0;
    QTimer ResumeTimer;
    QTimer FIdleSweep;
    std::unordered_map<std::int32_t, std::vector<std::uint64_t>> FByUser;
    std::unordered_map<std::uint64_t, std::int32_t> FFiledUser;
    std::vector<std::uint64_t> FTouched;
    bool FFilingQueued = false;
};

} // namespace cr
