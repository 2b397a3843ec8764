/*
 * Runs one client TCP connection over a fresh QSslSocket per Connect, in plain, tmBlowfish or TLS
 * mode. Outgoing text goes from Send through StripEmptyNamespaces, optional encoding and cr::Frame
 * into FSendQueue. ReallySendText drains that queue within FWriteWindow and resumes on each
 * bytesWritten notification. Incoming bytes go from ClientSocketRead through DataReceived into
 * FReceiveBuffer; ReadDataTimerTimer cuts them into bodies, decodes them, drops pings and hands
 * the rest to the receive hook. Every socket error or close funnels into Disconnect, which clears
 * the queues, stops both timers, detaches the socket and fires the disconnected hook.
 */
#include "net/TTCPSocketModule.h"

#include "LmdDigest.h"
#include "StringCipher.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSettingsStore.h"

#include <QSignalBlocker>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <cctype>

// Set by the constructor and cleared by the destructor only while it still points at that
// instance, so destroying an older module never nulls a newer one.
TTCPSocketModule *TCPSocketModule = nullptr;

namespace {

// The keep-alive body sent every PingInterval by PingTimerTimer; a received body equal to it is
// dropped by ReadDataTimerTimer and never reaches the receive hook.
constexpr std::string_view kPing = "<ping/>";

bool Logs(int level)
{
    return Logger.Logs(level);
}

void Log(const QString &message, int level)
{
    Logger.Log(message, level);
}

void Log(std::string_view message, int level)
{
    Logger.LogUtf8(message, level);
}

void Log(const char *message, int level)
{
    Logger.LogUtf8(message, level);
}

QString ProtocolName(QSsl::SslProtocol protocol)
{
    switch (protocol) {
    case QSsl::TlsV1_2:
        return QStringLiteral("TLS1.2");
    case QSsl::TlsV1_3:
        return QStringLiteral("TLS1.3");
    default:
        return QStringLiteral("TLS");
    }
}

// Forward-secret AEAD suites only: the TLS 1.3 suites and the ECDHE/DHE GCM or
// ChaCha20 suites of TLS 1.2.
bool IsCurrentSuite(const QSslCipher &cipher)
{
    // Names starting TLS_ pass whole; any other name must carry both an ECDHE- or DHE- prefix and
    // GCM or CHACHA20, so ECDHE-RSA-AES128-GCM-SHA256 passes while ECDHE-RSA-AES128-SHA and
    // AES128-GCM-SHA256 fail.
    const QString name = cipher.name();
    if (name.startsWith(QLatin1String("TLS_")))
        return true;
    const bool forwardSecret =
        name.startsWith(QLatin1String("ECDHE-")) || name.startsWith(QLatin1String("DHE-"));
    const bool aead = name.contains(QLatin1String("GCM")) || name.contains(QLatin1String("CHACHA20"));
    return forwardSecret && aead;
}

// Removes every  xmlns=""  (any capitalisation), which the server does not expect.
void StripEmptyNamespaces(std::string &text)
{
    // The leading space is part of the match, so the attribute is removed together with the space
    // before it.
    static constexpr std::string_view needle = " xmlns=\"\"";
    // Compacts in place: out trails i and every byte outside a match is copied down, so one pass
    // needs no second string; for example <a xmlns=""/> becomes <a/>.
    size_t out = 0;
    for (size_t i = 0; i < text.size();) {
        if (text.size() - i >= needle.size() &&
            std::equal(needle.begin(), needle.end(), text.begin() + i,
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
            i += needle.size();
            continue;
        }
        text[out++] = text[i++];
    }
    // Drops the tail left over after removed matches were skipped.
    text.resize(out);
}

} // namespace

TTCPSocketModule::TTCPSocketModule(QObject *parent) : QObject(parent)
{
    TCPSocketModule = this;
    FPingTimer.setInterval(PingInterval);
    connect(&FPingTimer, &QTimer::timeout, this, &TTCPSocketModule::PingTimerTimer);
    FReadDataTimer.setInterval(ReadDataInterval);
    // Single-shot, so DataReceived starts it again for each new burst of bytes.
    FReadDataTimer.setSingleShot(true);
    connect(&FReadDataTimer, &QTimer::timeout, this, &TTCPSocketModule::ReadDataTimerTimer);
    Reset();
}

TTCPSocketModule::~TTCPSocketModule()
{
    // The hook is cleared first so that tearing down a live socket below cannot call back into an
    // owner while this module is being destroyed.
    FOnDisconnected.Clear();
    if (FSocket)
        Disconnect();
    Reset();
    if (TCPSocketModule == this)
        TCPSocketModule = nullptr;
}

// Unlike Disconnect, this also forgets host and port, and it touches neither the timers, the
// socket nor the hooks; it runs only at construction and destruction.
void TTCPSocketModule::Reset()
{
    FSendQueue.clear();
    FNextSeq = 1;
    FReceiveBuffer.Clear();
    FSending = false;
    FInSend = false;
    FConnected = false;
    FHost.clear();
    FPort = 0;
}

void TTCPSocketModule::SetOnConnected(QObject *Owner, Hook Handler)
{
    // An empty std::function clears the slot instead of storing a handler that cannot be called;
    // the other two setters follow the same rule.
    if (Handler)
        FOnConnected.Set(Owner, std::move(Handler));
    else
        FOnConnected.Clear();
}

void TTCPSocketModule::SetOnDisconnected(QObject *Owner, Hook Handler)
{
    if (Handler)
        FOnDisconnected.Set(Owner, std::move(Handler));
    else
        FOnDisconnected.Clear();
}

void TTCPSocketModule::SetOnReceive(QObject *Owner, ReceiveHook Handler)
{
    if (Handler)
        FOnReceive.Set(Owner, std::move(Handler));
    else
        FOnReceive.Clear();
}

void TTCPSocketModule::SetMaxReceiveBuffer(size_t Bytes)
{
    FMaxReceiveBuffer = Bytes;
    // Assigning a new cutter drops any bytes already buffered, so calling this mid-connection
    // loses a half-received frame.
    FReceiveBuffer = cr::FrameCutter(Bytes);
}

QString TTCPSocketModule::Setting(const char *Name) const
{
    const QString name = QString::fromLatin1(Name);
    // Without a settings tree, each call builds a fresh TDataList filled by
    // TSettingsStore::ApplyDefaults and reads the name from it.
    if (FSettings)
        return FSettings->GetString(name);
    TDataList defaults;
    TSettingsStore::ApplyDefaults(defaults);
    return defaults.GetString(name);
}

void TTCPSocketModule::Connect()
{
    Log("ConnectionModule.Connect", 1);
    // A second Connect on a live connection does nothing; a socket that is still connecting or
    // handshaking is not connected yet and is replaced below.
    if (FConnected)
        return;
    try {
        if (FMode == tmBlowfish) {
            Log("ConnectionModule use BlowFish version", 3);
            // The key comes from the passphrase setting on every Connect, so a key set earlier by
            // SetKeyFromMagicWord does not survive a reconnect.
            FKey = cr::GenerateKey(Setting(TSettingsStore::PassPhrase).toStdString());
        }
        if (FMode == tmSSL)
            Log("ConnectionModule use SSL version", 3);
        Log(QStringLiteral("ConnectionModule.Connect init TCP connection - Host: %1 Port: %2")
                .arg(FHost)
                .arg(FPort),
            2);

        // Any earlier socket is cut and detached before the new one is made, so none of its late
        // signals reach this module.
        ReleaseSocket(false);
        FSocket = new QSslSocket(this);
        // The TLS configuration has to be in place before connectToHost; the other modes never
        // call startClientEncryption and use the socket as plain TCP.
        if (FMode == tmSSL)
            ConfigureTls(*FSocket);
        connect(FSocket, &QAbstractSocket::connected, this, &TTCPSocketModule::ClientSocketConnect);
        connect(FSocket, &QAbstractSocket::disconnected, this, &TTCPSocketModule::ClientSocketDisconnect);
        connect(FSocket, &QAbstractSocket::errorOccurred, this, &TTCPSocketModule::ClientSocketError);
        connect(FSocket, &QIODevice::readyRead, this, &TTCPSocketModule::ClientSocketRead);
        // Each bytesWritten lets ReallySendText continue a chunk that was written only in part.
        connect(FSocket, &QIODevice::bytesWritten, this, &TTCPSocketModule::ClientSocketWrite);
        connect(FSocket, &QSslSocket::encrypted, this, &TTCPSocketModule::ElSecureClientOpenConnection);
        connect(FSocket, &QSslSocket::sslErrors, this, &TTCPSocketModule::ElSecureClientSslErrors);
        // Qt resolves names itself and takes dotted addresses as they stand.
        FSocket->connectToHost(FHost, FPort);
    } catch (...) {
        Log("ConnectionModule.Connect failed", 1);
    }
}

// TLS 1.2 or newer, current suites, the server's certificate checked against the
// system store plus the CA file of the setting "sslcafile". A failed check fails the
// handshake.
void TTCPSocketModule::ConfigureTls(QSslSocket &Socket)
{
    // Starting from the default configuration keeps every setting not changed below.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QList<QSslCipher> ciphers;
    for (const QSslCipher &cipher : QSslConfiguration::supportedCiphers())
        if (IsCurrentSuite(cipher))
            ciphers.append(cipher);
    config.setCiphers(ciphers);
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    const QString caFile = Setting(TSettingsStore::SslCaFile);
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        // An unreadable or empty CA file is only logged; the handshake then relies on the system
        // store alone.
        if (extra.isEmpty())
            Log(QStringLiteral("ConnectionModule no certificate read from the CA file ") + caFile, 1);
        authorities += extra;
    }
    config.setCaCertificates(authorities);
    Socket.setSslConfiguration(config);
}

// Detaches the current socket: nothing it reports reaches the module any more. A TLS
// session is closed with its close notification; anything else is cut at once.
void TTCPSocketModule::ReleaseSocket(bool Graceful)
{
    if (!FSocket)
        return;
    QSslSocket *socket = FSocket;
    // FSocket is cleared first, so code reached from here sees no current socket.
    FSocket = nullptr;
    // Removing every connection to this module, and blocking the socket's signals for the rest of
    // this call, keeps abort or disconnectFromHost from re-entering Disconnect.
    disconnect(socket, nullptr, this, nullptr);
    const QSignalBlocker blocker(socket);
    if (Graceful && socket->isEncrypted()) {
        socket->disconnectFromHost();
        // If the close notification cannot finish at once, the socket deletes itself on its own
        // disconnected signal or after 2000 ms, whichever comes first.
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(2000, socket, &QObject::deleteLater);
            return;
        }
    }
    socket->abort();
    socket->deleteLater();
}

void TTCPSocketModule::Disconnect()
{
    Log("ConnectionModule.Disconnect", 1);
    // State is cleared before the hook runs, so a handler that calls Connect starts with an empty
    // queue and buffer.
    FConnected = false;
    FSendQueue.clear();
    FNextSeq = 1;
    FSending = false;
    FReceiveBuffer.Clear();
    FPingTimer.stop();
    FReadDataTimer.stop();
    // A close notification is sent only when the handshake had completed; a half-done handshake is
    // cut at once.
    const bool secure = FMode == tmSSL && FSecureActive;
    FSecureActive = false;
    ReleaseSocket(secure);
    // Fired on every call, including a second Disconnect when no socket is left.
    FOnDisconnected();
}

void TTCPSocketModule::ClientSocketConnect()
{
    Log("ConnectionModule.ClientSocketConnect", 1);
    if (FMode == tmSSL) {
        // In TLS mode a finished TCP connect only starts the handshake; the module counts as
        // connected once encrypted arrives.
        FSocket->startClientEncryption();
        return;
    }
    FConnected = true;
    FOnConnected();
    // The hook may already have called Disconnect; the ping timer starts only if the connection
    // still stands.
    if (FConnected)
        FPingTimer.start();
}

void TTCPSocketModule::ElSecureClientOpenConnection()
{
    // Ignores an encrypted signal that reaches this module outside TLS mode or after the socket
    // was released.
    if (FMode != tmSSL || !FSocket)
        return;
    FSecureActive = true;
    Log(QStringLiteral("ConnectionModule.ElSecureClientOpenConnection using %1 and CipherSuite: %2")
            .arg(ProtocolName(FSocket->sessionProtocol()), FSocket->sessionCipher().name()),
        1);
    FConnected = true;
    // The timer starts before the hook here; a hook that disconnects stops it again through
    // Disconnect.
    FPingTimer.start();
    FOnConnected();
}

void TTCPSocketModule::ElSecureClientSslErrors(const QList<QSslError> &Errors)
{
    // Not ignored: the handshake fails and the error notification follows.
    for (const QSslError &error : Errors)
        Log(QStringLiteral("ConnectionModule certificate check failed: ") + error.errorString(), 1);
}

void TTCPSocketModule::ClientSocketDisconnect()
{
    Log("ConnectionModule.ClientSocketDisconnect", 1);
    if (FMode == tmSSL)
        Log(FSecureActive ? "ConnectionModule ElSecureClient disconnected: By close reason"
                          : "ConnectionModule ElSecureClient disconnected: By error reason",
            2);
    Disconnect();
}

void TTCPSocketModule::ClientSocketError(QAbstractSocket::SocketError Error)
{
    // A remote close is handled as an orderly disconnect and is not logged as an error.
    if (Error == QAbstractSocket::RemoteHostClosedError) {
        ClientSocketDisconnect();
        return;
    }
    Log(QStringLiteral("ConnectionModule.ClientSocketError: %1").arg(int(Error)), 1);
    if (FSocket)
        Log(QStringLiteral("ConnectionModule socket error text: ") + FSocket->errorString(), 3);
    const bool tlsFailure = Error == QAbstractSocket::SslHandshakeFailedError ||
                            Error == QAbstractSocket::SslInternalError ||
                            Error == QAbstractSocket::SslInvalidUserDataError;
    if (FMode == tmSSL && tlsFailure)
        Log("ConnectionModule ElSecureClient disconnected: By error reason", 2);
    // Every other error ends the connection; after the first Disconnect the socket is detached, so
    // its later signals never arrive here.
    Disconnect();
}

bool TTCPSocketModule::Send(const QString &Message)
{
    // toStdString converts to UTF-8, and the text then follows the std::string path.
    return Send(Message.toStdString());
}

bool TTCPSocketModule::Send(const std::string &Message)
{
    try {
        Log("ConnectionModule.Send", 3);
        // The whole message goes to the logger at level 2 before the connection check, so refused
        // messages are logged too.
        Log(std::string_view(Message), 2);
        if (!FConnected || Message.empty())
            return false;
        std::string text = Message;
        StripEmptyNamespaces(text);
        // In tmBlowfish mode the body is the encoded text, and an empty result counts as an
        // encoding failure; the other modes queue the stripped text unchanged.
        std::string body = FMode == tmBlowfish ? cr::SecureTextEncode(text, FKey) : std::move(text);
        if (body.empty()) {
            Log("TCPSocketModule.SecureTextEncode failed", 1);
            return false;
        }
        // Sequence numbers run 1, 2, 3 and so on per connection, since Disconnect resets them;
        // each framed message is queued whole, and the write below sends what the window allows.
        FSendQueue.push_back({FNextSeq++, cr::Frame(body)});
        ReallySendText();
        return true;
    } catch (...) {
        Log("ConnectionModule.Send failed", 1);
        return false;
    }
}

// Writes queued chunks in order while the socket takes them. A chunk the socket takes
// only in part keeps its unwritten rest at the head of the queue; the rest goes out on
// the next write notification, before any later chunk, and no byte is written twice.
void TTCPSocketModule::ReallySendText()
{
    // FSending means a partly written chunk is waiting for bytesWritten; FInSend stops a nested
    // call made while this loop runs.
    if (FSending || FInSend)
        return;
    FInSend = true;
    try {
        if (FSendQueue.empty())
            FSending = false;
        while (FSocket && FSocket->state() == QAbstractSocket::ConnectedState && !FSendQueue.empty()) {
            FSending = true;
            Chunk &chunk = FSendQueue.front();
            // Counts both the socket's plaintext buffer and its encrypted buffer against the
            // window.
            const qint64 pending = FSocket->bytesToWrite() + FSocket->encryptedBytesToWrite();
            // With the default window of 262144, 200000 bytes pending and a 100000-byte chunk,
            // room is 62144; the first 62144 bytes go out and 37856 stay queued. When pending
            // reaches the window, room is 0 and nothing is written.
            const qint64 room = std::min<qint64>(FWriteWindow - pending, qint64(chunk.Bytes.size()));
            const qint64 written = room > 0 ? FSocket->write(chunk.Bytes.data(), room) : 0;
            if (!FSocket || written < 0 || FSocket->state() != QAbstractSocket::ConnectedState) {
                FSending = false;
                // A write error or a socket that left the connected state drops the whole queue.
                FSendQueue.clear();
                break;
            }
            if (written < qint64(chunk.Bytes.size())) {
                // Also reached with written 0 when the window is full; erase(0, 0) leaves the
                // chunk whole and FSending stays set until the next bytesWritten.
                chunk.Bytes.erase(0, size_t(written));
                break;
            }
            // The chunk went out whole, so the loop moves on to the next one without waiting.
            FSending = false;
            FSendQueue.pop_front();
        }
    } catch (...) {
        Log("ConnectionModule.ReallySendText failed", 1);
    }
    FInSend = false;
}

void TTCPSocketModule::ClientSocketWrite()
{
    // A bytesWritten notification ends the wait set by a partial write, so the queue resumes.
    FSending = false;
    ReallySendText();
}

void TTCPSocketModule::ClientSocketRead()
{
    if (!FConnected || !FSocket)
        return;
    // readAll takes everything the socket holds, so one notification may carry several frames or
    // only part of one.
    const QByteArray bytes = FSocket->readAll();
    DataReceived(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void TTCPSocketModule::DataReceived(std::string_view Bytes)
{
    if (!FConnected)
        return;
    FReceiveBuffer.Append(Bytes);
    // A half frame past the cap is cut now rather than after the next quiet moment.
    if (FReceiveBuffer.Buffered() > FMaxReceiveBuffer) {
        // The immediate cut can find an Overflow and disconnect, so no timer is started
        // afterwards.
        ReadDataTimerTimer();
        return;
    }
    // Started, not restarted: a steady stream is still cut every 10 ms.
    if (!FReadDataTimer.isActive())
        FReadDataTimer.start();
}

void TTCPSocketModule::ReadDataTimerTimer()
{
    // Also stopped on the direct call from DataReceived, so no second cut follows 10 ms later.
    FReadDataTimer.stop();
    std::vector<std::string> bodies;
    if (FReceiveBuffer.Cut(bodies) == cr::FrameCutter::Status::Overflow) {
        Log("ConnectionModule receive buffer overflow: message without end marker, connection dropped", 1);
        Disconnect();
        return;
    }
    const bool logMessages = Logs(2); // read once per tick, not per message
    for (std::string &body : bodies) {
        // Decoding happens at cut time with the key current then; a failed decode gives an empty
        // body, which is skipped below.
        if (FMode == tmBlowfish && !body.empty()) {
            body = cr::SecureTextDecode(body, FKey);
            if (body.empty())
                Log("TCPSocketModule.SecureTextDecode failed", 1);
        }
        // With no receive hook set, bodies are dropped, not kept for later.
        if (body.empty() || body == kPing || !FOnReceive.IsSet())
            continue;
        if (logMessages) {
            Log("ConnectionModule Receive:", 2);
            Log(std::string_view(body), 2);
        }
        FOnReceive(body);
        // A handler may have dropped the connection; the rest belongs to it.
        if (!FConnected)
            return;
    }
}

void TTCPSocketModule::PingTimerTimer()
{
    // Goes through Send, so a ping is framed and encoded like any other message and is refused
    // while not connected.
    Send(std::string(kPing));
}

void TTCPSocketModule::SetKeyFromMagicWord(const QString &MagicWord)
{
    // Ignored outside tmBlowfish; in that mode the new key applies to every later Send and to
    // every body cut later, including bytes already buffered.
    if (FMode == tmBlowfish)
        FKey = cr::GenerateKey(MagicWord.toStdString());
}
