/*
 * Wraps one accepted socket as a client connection. Incoming bytes go into the FrameCutter; each
 * complete body is charged to the command budget, checked against the size cap, deciphered in the
 * Blowfish mode within a bounded allowance, and then either handed to the message handler or
 * queued while the connection is held. Outgoing text is framed, and enciphered in the Blowfish
 * mode, by Send or SendUnlogged and written through Queue, which drops a peer whose unsent bytes
 * pile up. Every way of closing sets FClosing, and Disconnected reports the close to the handler
 * once, whichever path got there first.
 */
#include "net/ClientConnection.h"

#include "LmdDigest.h"
#include "StringCipher.h"
#include "protocol/ServerLog.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>

namespace cr {

std::string ClientConnection::HostKey(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4); // an IPv4 peer on a dual-stack socket counts as itself
    return (v4 ? QHostAddress(ip) : address).toString().toStdString();
}

ClientConnection::ClientConnection(std::uint64_t id, Transport mode, std::unique_ptr<QTcpSocket> socket,
                                   const Key16 &key, const Limits &limits, ServerLog &log)
    : FSocket(std::move(socket)), FCutter(limits.MaxFrameBytes), FKey(key), FLimits(limits), FLog(log)
{
    FSession.ConnectionId = id;
    FSession.Mode = mode;
    // PeerAddress keeps the port and is used in log lines; PeerHost drops it and is the key of the
    // per-address connection count.
    FSession.PeerAddress =
        FSocket->peerAddress().toString().toStdString() + ":" + std::to_string(FSocket->peerPort());
    FSession.PeerHost = HostKey(FSocket->peerAddress());
    FSession.Budget = CommandBudget(FLimits.Budget);
    // The accept time counts as last heard, so a new peer that stays silent still gets one full
    // idle time-out.
    FLastHeardMs = NowMs();
    connect(FSocket.get(), &QTcpSocket::readyRead, this, &ClientConnection::ReadyRead);
    connect(FSocket.get(), &QTcpSocket::disconnected, this, &ClientConnection::Disconnected);
    // This handler covers an error that leaves the socket unconnected; the once-only flag in
    // Disconnected keeps a later disconnected signal from reporting a second time.
    connect(FSocket.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            FLog.Write("conn=" + std::to_string(Id()) + " socket error " +
                       FSocket->errorString().toStdString());
        if (FSocket->state() == QAbstractSocket::UnconnectedState)
            Disconnected();
    });
}

ClientConnection::~ClientConnection()
{
    if (FSocket) {
        // The signals are cut before the abort, so the abort cannot run this object's slots while
        // it is being destroyed.
        FSocket->disconnect(this);
        FSocket->abort();
    }
}

void ClientConnection::SetHandlers(MessageFn onMessage, ClosedFn onClosed)
{
    FOnMessage = std::move(onMessage);
    FOnClosed = std::move(onClosed);
}

std::int64_t ClientConnection::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ClientConnection::Send(const std::string &xml)
{
    if (FClosing || !FSocket || FSocket->state() != QAbstractSocket::ConnectedState)
        return false;
    FLog.WriteMessage("send conn=" + std::to_string(Id()) + " ", xml);
    // Only the Blowfish mode enciphers, with the current FKey; plain and TLS text is framed as it
    // is.
    return Queue(Frame(FSession.Mode == Transport::Blowfish ? SecureTextEncode(xml, FKey) : xml));
}

bool ClientConnection::SendUnlogged(const std::string &xml, const std::string &plainFrame)
{
    if (FClosing || !FSocket || FSocket->state() != QAbstractSocket::ConnectedState)
        return false;
    // The shared plainFrame is reused as is; only a Blowfish connection builds a frame of its own.
    return FSession.Mode == Transport::Blowfish ? Queue(Frame(SecureTextEncode(xml, FKey)))
                                                : Queue(plainFrame);
}

bool ClientConnection::Queue(const std::string &framed)
{
    FSocket->write(framed.data(), static_cast<qint64>(framed.size()));
    // The check runs after the write, against what Qt still holds unsent. With the default 16 MiB
    // cap, the write that pushes the backlog past 16 MiB drops the peer. The abort discards the
    // backlog, and the close is reported at once.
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
    // Other modes ignore the magic word and keep their key.
    if (FSession.Mode == Transport::Blowfish)
        FKey = GenerateKey(magicWord);
}

void ClientConnection::Close(const char *why)
{
    // Only the first reason to close is logged.
    if (FClosing)
        return;
    FClosing = true;
    FLog.Write("conn=" + std::to_string(Id()) + " closing: " + why);
    // A socket that is already unconnected has nothing left to flush, so the close is reported
    // here.
    if (FSocket->state() == QAbstractSocket::UnconnectedState)
        Disconnected();
    else
        FSocket->disconnectFromHost(); // writes what is queued first
}

void ClientConnection::CloseIdle()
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
    FCutter.Append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::vector<std::string> bodies;
    // Cut moves every complete body into bodies; the status only records an overflow, and that
    // overflow is acted on after those bodies are delivered.
    const FrameCutter::Status status = FCutter.Cut(bodies);
    // Only a complete message shows the peer is alive: a peer that trickles bytes of a frame
    // it never finishes is dropped at the idle time-out all the same.
    if (!bodies.empty())
        FLastHeardMs = NowMs();
    for (std::string &body : bodies) {
        if (FClosing)
            return;
        // Each body is charged to the budget before anything else, including empty bodies and
        // pings.
        if (!FSession.Budget.Take(FSession.LoggedIn())) {
            Drop("command budget spent");
            return;
        }
        if (body.empty())
            continue;
        // With the defaults, the cap is 64 KiB before login and 1 MiB after.
        const std::size_t cap = FSession.LoggedIn() ? FLimits.MaxFrameBytes : FLimits.PreLoginMaxMessage;
        if (body.size() > cap) {
            Drop("message before login larger than " + std::to_string(cap) + " bytes");
            return;
        }
        std::string text = body;
        if (FSession.Mode == Transport::Blowfish) {
            // A small body must not unpack into megabytes: the allowance grows with its size.
            const std::size_t allowance =
                std::min(cap, std::max(FLimits.MinUnpackAllowance, FLimits.MaxUnpackRatio * body.size()));
            text = SecureTextDecode(body, FKey, allowance);
        }
        if (text == "<ping/>")
            continue;
        // An empty text, meaning a body that could not be deciphered or unpacked too far, is
        // counted, logged only the first time, and still delivered like any other text.
        if (text.empty() && ++FSession.BadMessages == 1)
            FLog.Write("conn=" + std::to_string(Id()) + " body cannot be deciphered or unpacks too far");
        if (FHeld) {
            // Held texts wait in arrival order; with the default of 64, the 65th held text drops
            // the peer.
            if (FHeldMessages.size() >= FLimits.MaxHeldMessages) {
                Drop("too many messages while a request was in progress");
                return;
            }
            FHeldMessages.push_back(std::move(text));
            continue;
        }
        Deliver(std::move(text));
    }
    // The pre-login check also catches an unfinished frame whose buffered bytes already pass the
    // limit, even without an overflow.
    if (status == FrameCutter::Status::Overflow && !FClosing)
        Drop("frame larger than " + std::to_string(FLimits.MaxFrameBytes) + " bytes");
    else if (!FClosing && !FSession.LoggedIn() && FCutter.Buffered() > FLimits.PreLoginMaxMessage)
        Drop("message before login larger than " + std::to_string(FLimits.PreLoginMaxMessage) + " bytes");
}

void ClientConnection::Deliver(std::string text)
{
    if (FOnMessage)
        FOnMessage(*this, text);
    // The handler itself may spend the budget, so the budget is checked again after it returns.
    if (FSession.Budget.Exhausted() && !FClosing)
        Drop("command budget spent");
}

void ClientConnection::Hold(bool held)
{
    FHeld = held;
    if (!held && !FHeldMessages.empty())
        QMetaObject::invokeMethod(this, &ClientConnection::DeliverHeld, Qt::QueuedConnection);
}

void ClientConnection::DeliverHeld()
{
    // The conditions are rechecked before each message, because a delivered message may hold the
    // connection again or close it; whatever remains then stays queued.
    while (!FHeld && !FClosing && !FHeldMessages.empty()) {
        std::string text = std::move(FHeldMessages.front());
        FHeldMessages.pop_front();
        Deliver(std::move(text));
    }
}

void ClientConnection::Drop(const std::string &why)
{
    FLog.Write("conn=" + std::to_string(Id()) + " dropped: " + why);
    FClosing = true;
    // Unlike Close, a drop discards the held messages and the unsent output.
    FHeldMessages.clear();
    FSocket->abort();
    Disconnected();
}

void ClientConnection::Disconnected()
{
    // The FClosing set here also makes later sends fail.
    if (FClosedReported)
        return;
    FClosedReported = true;
    FClosing = true;
    if (FOnClosed)
        FOnClosed(*this);
}

} // namespace cr
