#pragma once
#include "Bytes.h"
#include "FrameCutter.h"
#include "protocol/Session.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

class QTcpSocket;

namespace cr {

class ServerLog;

// One client connection: reads bytes, cuts frames, deciphers Blowfish-mode bodies and
// hands each message to the dispatcher; frames (and enciphers) what the server sends.
// Pings are swallowed. The peer is dropped when it stays silent longer than the idle
// time-out, when a frame grows past the cap, or when it stops reading what we send.
class ClientConnection : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int IdleTimeoutMs = 60000;
        std::size_t MaxFrameBytes = 1 << 20;
        qint64 MaxPendingWrite = 16 << 20;
    };
    using MessageFn = std::function<void(ClientConnection &, const std::string &)>;
    using ClosedFn = std::function<void(ClientConnection &)>;

    ClientConnection(std::uint64_t id, Transport mode, std::unique_ptr<QTcpSocket> socket, const Key16 &key,
                     const Limits &limits, ServerLog &log);
    ~ClientConnection() override;

    void SetHandlers(MessageFn onMessage, ClosedFn onClosed);
    Session &Sess() { return FSession; }
    std::uint64_t Id() const { return FSession.ConnectionId; }
    // Frames and queues one message; false when the connection is closing.
    bool Send(const std::string &xml);
    void SetKeyFromMagicWord(const std::string &magicWord);
    // Closes the socket after what is queued has been written.
    void Close(const char *why);
    bool Closing() const { return FClosing; }

    // Named timer handler; tests call it directly.
    void IdleTimerTimer();

private:
    void ReadyRead();
    void Disconnected();

    Session FSession;
    std::unique_ptr<QTcpSocket> FSocket;
    FrameCutter FCutter;
    Key16 FKey;
    Limits FLimits;
    ServerLog &FLog;
    QTimer IdleTimer;
    MessageFn FOnMessage;
    ClosedFn FOnClosed;
    bool FClosing = false;
    bool FClosedReported = false;
};

} // namespace cr
