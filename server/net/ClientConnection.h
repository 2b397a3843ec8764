#pragma once
#include "Bytes.h"
#include "FrameCutter.h"
#include "protocol/Session.h"

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QHostAddress;
class QTcpSocket;

namespace cr {

class ServerLog;

// One client connection: reads bytes, cuts frames, deciphers Blowfish-mode bodies and
// hands each message to the dispatcher; frames (and enciphers) what the server sends.
// Pings are swallowed. The peer is dropped when it sends no complete message for longer
// than the idle time-out (bytes of an unfinished frame do not count; the connection keeps
// the time of the last complete message and the server's idle sweep closes it), when a frame grows
// past the cap (far lower before login), when a Blowfish body would unpack past its allowance, when it spends
// its command budget, or when it stops reading what we send. While the server works on a request away from
// the event loop (a password check), the connection is held: later messages wait in order, up to a cap.
class ClientConnection : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int IdleTimeoutMs = 60000;
        std::size_t MaxFrameBytes = 1 << 20;
        qint64 MaxPendingWrite = 16 << 20;
        std::size_t MaxUnpackRatio = 50;
        std::size_t MinUnpackAllowance = 64 * 1024;
        std::size_t MaxHeldMessages = 64;
        std::size_t PreLoginMaxMessage = 64 * 1024; // before login no message needs more
        CommandBudget::Rates Budget;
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
    // Queues one message without a log line of its own (a broadcast logs once for everybody).
    // `plainFrame` is the message framed as is, shared by every connection not in the
    // Blowfish mode; a Blowfish connection enciphers `xml` under its own key.
    bool SendUnlogged(const std::string &xml, const std::string &plainFrame);
    void SetKeyFromMagicWord(const std::string &magicWord);
    // Closes the socket after what is queued has been written.
    void Close(const char *why);
    bool Closing() const { return FClosing; }
    // The key of the per-address limits: the address without port, IPv4 as such.
    static std::string HostKey(const QHostAddress &address);

    // Holds or releases the messages that arrive after this moment; a release delivers the
    // waiting ones from the event loop.
    void Hold(bool held);
    bool Held() const { return FHeld; }

    // Steady-clock milliseconds of the last complete message (of the accept before the first).
    std::int64_t LastHeardMs() const { return FLastHeardMs; }
    // Closes the connection for saying nothing past the idle time-out (the server's sweep decides).
    void CloseIdle();
    // The clock of LastHeardMs.
    static std::int64_t NowMs();

private:
    void ReadyRead();
    void Deliver(std::string text);
    void DeliverHeld();
    void Drop(const std::string &why);
    bool Queue(const std::string &framed);
    void Disconnected();

    Session FSession;
    std::unique_ptr<QTcpSocket> FSocket;
    FrameCutter FCutter;
    Key16 FKey;
    Limits FLimits;
    ServerLog &FLog;
    std::int64_t FLastHeardMs = 0;
    MessageFn FOnMessage;
    ClosedFn FOnClosed;
    bool FClosing = false;
    bool FClosedReported = false;
    bool FHeld = false;
    std::deque<std::string> FHeldMessages;
};

} // namespace cr
