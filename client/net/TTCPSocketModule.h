#pragma once

#include "Bytes.h"
#include "FrameCutter.h"
#include "core/TEventSlot.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <string>
#include <string_view>

class QSslSocket;
class TDataList;

enum TTransportMode { tmPlain, tmSSL, tmBlowfish };

// The one TCP connection to the card-room server. Frames every outgoing message between
// "&1&1&1" and "&2&2&2", queues the framed chunks and writes them as the socket accepts
// them, cuts received bytes into messages, pings every 10 seconds, and reports
// connected, disconnected and received messages through its hooks. Three transport
// modes: plain XML, Blowfish-enciphered bodies, or TLS. Every error and every loss of
// the connection ends in OnDisconnected.
class TTCPSocketModule : public QObject {
    Q_OBJECT
public:
    using Hook = std::function<void()>;
    using ReceiveHook = std::function<void(const std::string &)>;

    static constexpr int PingInterval = 10000;
    static constexpr int ReadDataInterval = 10;
    // Queued bytes the socket may hold unsent before a chunk waits for the next write
    // notification; keeps a slow peer from growing the socket's own buffer without end.
    static constexpr qint64 DefaultWriteWindow = 256 * 1024;

    explicit TTCPSocketModule(QObject *parent = nullptr);
    ~TTCPSocketModule() override;

    void SetMode(TTransportMode Mode) { FMode = Mode; }
    TTransportMode Mode() const { return FMode; }
    void SetHost(const QString &Host) { FHost = Host; }
    void SetPort(quint16 Port) { FPort = Port; }
    QString Host() const { return FHost; }
    quint16 Port() const { return FPort; }
    // Settings read at Connect: "passphrase" (Blowfish connection key) and "sslcafile"
    // (extra trusted CA certificates). Not owned; without a tree the defaults apply.
    void SetSettings(const TDataList *Settings) { FSettings = Settings; }

    // An empty handler unregisters. The owner guards the call (may be null).
    void SetOnConnected(QObject *Owner, Hook Handler);
    void SetOnDisconnected(QObject *Owner, Hook Handler);
    void SetOnReceive(QObject *Owner, ReceiveHook Handler);

    void Connect();
    void Disconnect();
    // Frames and queues one message; false when not connected, empty, or on failure.
    bool Send(const std::string &Message);
    bool Send(const QString &Message);
    // In the Blowfish mode the session key replaces the connection key.
    void SetKeyFromMagicWord(const QString &MagicWord);
    bool Connected() const { return FConnected; }

    // Received bytes (plain socket bytes, or the TLS channel's deciphered bytes): kept
    // for the next cutting tick. Ignored while not connected.
    void DataReceived(std::string_view Bytes);

    // Timer handlers (also called directly by tests).
    void ReadDataTimerTimer();
    void PingTimerTimer();

    QTimer &ReadDataTimer() { return FReadDataTimer; }
    QTimer &PingTimer() { return FPingTimer; }
    const cr::Key16 &Key() const { return FKey; }
    size_t QueuedChunks() const { return FSendQueue.size(); }
    void SetWriteWindow(qint64 Bytes) { FWriteWindow = Bytes; }
    void SetMaxReceiveBuffer(size_t Bytes);

private:
    struct Chunk {
        quint64 Seq;
        std::string Bytes;
    };

    void Reset();
    void ReallySendText();
    void ConfigureTls(QSslSocket &Socket);
    void ReleaseSocket(bool Graceful);
    QString Setting(const char *Name) const;

    // Socket notifications.
    void ClientSocketConnect();
    void ClientSocketDisconnect();
    void ClientSocketError(QAbstractSocket::SocketError Error);
    void ClientSocketRead();
    void ClientSocketWrite();
    void ElSecureClientOpenConnection();
    void ElSecureClientSslErrors(const QList<QSslError> &Errors);

    TTransportMode FMode = tmPlain;
    QString FHost;
    quint16 FPort = 0;
    cr::Key16 FKey{};
    bool FConnected = false;
    std::deque<Chunk> FSendQueue;
    quint64 FNextSeq = 1;
    bool FSending = false;
    bool FInSend = false;
    bool FSecureActive = false;
    cr::FrameCutter FReceiveBuffer;
    size_t FMaxReceiveBuffer = cr::FrameCutter::kDefaultMaxBuffered;
    qint64 FWriteWindow = DefaultWriteWindow;
    const TDataList *FSettings = nullptr;

    QSslSocket *FSocket = nullptr; // owned (child); a fresh socket per connection
    QTimer FPingTimer;
    QTimer FReadDataTimer;
    TEventSlot<> FOnConnected;
    TEventSlot<> FOnDisconnected;
    TEventSlot<const std::string &> FOnReceive;
};

// The connection module of the running client (null until created).
extern TTCPSocketModule *TCPSocketModule;
