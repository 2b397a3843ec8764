#include "net/ClientConnection.h"

#include "LmdDigest.h"
#include "StringCipher.h"
#include "protocol/ServerLog.h"

#include <QTcpSocket>

namespace cr {

ClientConnection::ClientConnection(std::uint64_t id, Transport mode, std::unique_ptr<QTcpSocket> socket,
                                   const Key16 &key, const Limits &limits, ServerLog &log)
    : FSocket(std::move(socket)), FCutter(limits.MaxFrameBytes), FKey(key), FLimits(limits), FLog(log)
{
    FSession.ConnectionId = id;
    FSession.Mode = mode;
    FSession.PeerAddress =
        FSocket->peerAddress().toString().toStdString() + ":" + std::to_string(FSocket->peerPort());
    IdleTimer.setSingleShot(true);
    IdleTimer.setInterval(FLimits.IdleTimeoutMs);
    connect(&IdleTimer, &QTimer::timeout, this, &ClientConnection::IdleTimerTimer);
    connect(FSocket.get(), &QTcpSocket::readyRead, this, &ClientConnection::ReadyRead);
    connect(FSocket.get(), &QTcpSocket::disconnected, this, &ClientConnection::Disconnected);
    connect(FSocket.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            FLog.Write("conn=" + std::to_string(Id()) + " socket error " +
                       FSocket->errorString().toStdString());
        if (FSocket->state() == QAbstractSocket::UnconnectedState)
            Disconnected();
    });
    if (FLimits.IdleTimeoutMs > 0)
        IdleTimer.start();
}

ClientConnection::~ClientConnection()
{
    IdleTimer.stop();
    if (FSocket) {
        FSocket->disconnect(this);
        FSocket->abort();
    }
}

void ClientConnection::SetHandlers(MessageFn onMessage, ClosedFn onClosed)
{
    FOnMessage = std::move(onMessage);
    FOnClosed = std::move(onClosed);
}

bool ClientConnection::Send(const std::string &xml)
{
    if (FClosing || !FSocket || FSocket->state() != QAbstractSocket::ConnectedState)
        return false;
    FLog.WriteMessage("send conn=" + std::to_string(Id()) + " ", xml);
    const std::string body = FSession.Mode == Transport::Blowfish ? SecureTextEncode(xml, FKey) : xml;
    const std::string framed = Frame(body);
    FSocket->write(framed.data(), static_cast<qint64>(framed.size()));
    if (FSocket->bytesToWrite() > FLimits.MaxPendingWrite) {
        // A peer that stops reading would otherwise make us buffer without end.
        FLog.Write("conn=" + std::to_string(Id()) + " dropped: not reading its replies");
        FClosing = true;
        FSocket->abort();
        Disconnected();
        return false;
    }
    return true;
}

void ClientConnection::SetKeyFromMagicWord(const std::string &magicWord)
{
    if (FSession.Mode == Transport::Blowfish)
        FKey = GenerateKey(magicWord);
}

void ClientConnection::Close(const char *why)
{
    if (FClosing)
        return;
    FClosing = true;
    FLog.Write("conn=" + std::to_string(Id()) + " closing: " + why);
    IdleTimer.stop();
    if (FSocket->state() == QAbstractSocket::UnconnectedState)
        Disconnected();
    else
        FSocket->disconnectFromHost(); // writes what is queued first
}

void ClientConnection::IdleTimerTimer()
{
    Close("idle time-out");
}

void ClientConnection::ReadyRead()
{
    if (FClosing)
        return;
    const QByteArray bytes = FSocket->readAll();
    if (bytes.isEmpty())
        return;
    if (FLimits.IdleTimeoutMs > 0)
        IdleTimer.start();
    FCutter.Append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::vector<std::string> bodies;
    const FrameCutter::Status status = FCutter.Cut(bodies);
    for (const std::string &body : bodies) {
        if (FClosing)
            return;
        if (body.empty())
            continue;
        std::string text = FSession.Mode == Transport::Blowfish ? SecureTextDecode(body, FKey) : body;
        if (text == "<ping/>")
            continue;
        if (text.empty())
            FLog.Write("conn=" + std::to_string(Id()) + " body cannot be deciphered");
        if (FOnMessage)
            FOnMessage(*this, text);
    }
    if (status == FrameCutter::Status::Overflow && !FClosing) {
        FLog.Write("conn=" + std::to_string(Id()) + " dropped: frame larger than " +
                   std::to_string(FLimits.MaxFrameBytes) + " bytes");
        FClosing = true;
        FSocket->abort();
        Disconnected();
    }
}

void ClientConnection::Disconnected()
{
    if (FClosedReported)
        return;
    FClosedReported = true;
    FClosing = true;
    IdleTimer.stop();
    if (FOnClosed)
        FOnClosed(*this);
}

} // namespace cr
