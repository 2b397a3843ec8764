/*
 * Follows the request framing of one HTTP socket by peeking at incoming bytes without taking them,
 * moving through idle, head, body and chunked-body states. It aborts the connection or refuses the
 * request when a limit is broken. Two single-shot timers enforce the time limits: the header timer
 * runs from a request's first byte to its blank line, and the idle timer restarts on every read
 * and every write. The watch is a child of the socket, so it is destroyed with it.
 */
#include "net/HttpConnectionWatch.h"

#include <QTcpSocket>
#include <algorithm>

namespace cr {

HttpConnectionWatch::HttpConnectionWatch(QTcpSocket *socket, int headerTimeoutMs, int keepAliveMs,
                                         qint64 maxBodyBytes)
    : QObject(socket), FSocket(socket), FMaxBody(maxBodyBytes)
{
    HeaderTimer.setSingleShot(true);
    HeaderTimer.setInterval(headerTimeoutMs);
    IdleTimer.setSingleShot(true);
    IdleTimer.setInterval(keepAliveMs);
    connect(&HeaderTimer, &QTimer::timeout, this, &HttpConnectionWatch::HeaderTimerTimer);
    connect(&IdleTimer, &QTimer::timeout, this, &HttpConnectionWatch::IdleTimerTimer);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnectionWatch::ReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnectionWatch::BytesWritten);
    // The idle clock starts at once, so a peer that connects and sends nothing is closed after
    // keepAliveMs.
    IdleTimer.start();
}

void HttpConnectionWatch::HeaderTimerTimer()
{
    FSocket->abort();
}

void HttpConnectionWatch::IdleTimerTimer()
{
    if (FSocket->bytesToWrite() > 0) { // still sending a reply to a slow reader: not idle
        IdleTimer.start();
        return;
    }
    FSocket->abort();
}

void HttpConnectionWatch::ReadyRead()
{
    IdleTimer.start();
    if (FState == State::Refused) { // the rest of a refused request is dropped unread
        FSocket->skip(FSocket->bytesAvailable());
        return;
    }
    Consume(FSocket->peek(FSocket->bytesAvailable()));
}

void HttpConnectionWatch::Refuse()
{
    // Everything received so far is taken away from the HTTP server, which so never sees
    // the request; the answer goes out and the connection closes behind it.
    FState = State::Refused;
    HeaderTimer.stop();
    // Only what is buffered now is skipped here; later bytes are skipped in ReadyRead.
    FSocket->skip(FSocket->bytesAvailable());
    FSocket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    FSocket->disconnectFromHost();
}

void HttpConnectionWatch::Consume(QByteArray bytes)
{
    // A head that grows past 64 KiB without its blank line aborts the connection.
    constexpr qsizetype MaxHead = 64 * 1024;
    while (!bytes.isEmpty()) {
        switch (FState) {
        case State::Idle:
            // No bytes are used up here; the loop goes round again and the same bytes enter the
            // Head case.
            FState = State::Head; // the first byte of a request starts the header clock
            FHead.clear();
            HeaderTimer.start();
            break;
        case State::Head: {
            const qsizetype before = FHead.size();
            FHead += bytes;
            const qsizetype end = FHead.indexOf("\r\n\r\n");
            if (end < 0) {
                if (FHead.size() > MaxHead)
                    FSocket->abort();
                return;
            }
            HeaderTimer.stop();
            // Keeps only the bytes after the blank line. Example: with 10 bytes already in FHead
            // and end at 26, the terminator ends at offset 30, so this chunk's bytes from index 20
            // onward follow the head.
            bytes = bytes.mid(end + 4 - before);
            // The head is lower-cased so header names match in any case; the leading CRLF in the
            // searches matches only names that start a line.
            const QByteArray head = FHead.left(end).toLower();
            FHead.clear();
            FBodyLeft = 0;
            FState = State::Idle;
            if (head.contains("\r\ntransfer-encoding:") && head.contains("chunked")) {
                FState = State::ChunkedBody;
                FChunkedSeen = 0;
            } else if (const qsizetype at = head.indexOf("\r\ncontent-length:"); at >= 0) {
                // 17 is the length of the CRLF plus "content-length:", so from points at the
                // value.
                const qsizetype from = at + 17;
                const qsizetype to = head.indexOf("\r\n", from);
                bool ok = false;
                FBodyLeft = head.mid(from, to < 0 ? -1 : to - from).trimmed().toLongLong(&ok);
                // An unparsable, negative or over-cap length is refused before any body arrives;
                // for example, 20000000 exceeds the default cap of 12582912.
                if (!ok || FBodyLeft < 0 || FBodyLeft > FMaxBody) {
                    Refuse();
                    return;
                }
                // A head with neither header, or with a zero length, returns to Idle, and the loop
                // reads the next request from the remaining bytes.
                FState = FBodyLeft > 0 ? State::Body : State::Idle;
            }
            break;
        }
        case State::Body: {
            // A chunk may hold the end of this body and the start of the next request; only the
            // body's share is taken off.
            const qint64 n = std::min<qint64>(FBodyLeft, bytes.size());
            FBodyLeft -= n;
            bytes = bytes.mid(n);
            if (FBodyLeft == 0)
                FState = State::Idle;
            break;
        }
        case State::ChunkedBody:
            // Ends when the reply has gone out; the framing counts against the cap too.
            FChunkedSeen += bytes.size();
            // With the default cap, more than 12582912 + 4096 bytes in a chunked body is refused.
            if (FChunkedSeen > FMaxBody + 4096)
                Refuse();
            return;
        case State::Refused:
            return;
        }
    }
}

void HttpConnectionWatch::BytesWritten()
{
    IdleTimer.start();
    // The end of a chunked body is not parsed; the state returns to Idle only once the reply has
    // been fully written.
    if (FState == State::ChunkedBody && FSocket->bytesToWrite() == 0)
        FState = State::Idle;
}

} // namespace cr
