#pragma once
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace cr {

// Watches one HTTP connection for peers that hold it without using it: the head of a
// request must be complete (blank line seen) within the header time-out from its first byte,
// and a connection that carries nothing in either direction for the keep-alive time is
// closed. It reads the socket's buffer without taking from it (the HTTP server reads after),
// so it must be connected to the socket before the server is. A request whose body is longer
// than the cap is answered 413 from here: by its Content-Length before any of the body is read,
// a chunked body as soon as it passes the cap; the connection then closes and nothing more of
// it reaches the server.
class HttpConnectionWatch : public QObject {
    Q_OBJECT
public:
    HttpConnectionWatch(QTcpSocket *socket, int headerTimeoutMs, int keepAliveMs,
                        qint64 maxBodyBytes = 12 << 20);

    // Named timer handlers; tests call them directly.
    void HeaderTimerTimer();
    void IdleTimerTimer();

private:
    enum class State { Idle, Head, Body, ChunkedBody, Refused };
    void Refuse();
    void ReadyRead();
    void Consume(QByteArray bytes);
    void BytesWritten();

    QTcpSocket *FSocket;
    QTimer HeaderTimer;
    QTimer IdleTimer;
    State FState = State::Idle;
    QByteArray FHead;     // the head so far (heads are small; a huge one is cut off)
    qint64 FBodyLeft = 0; // bytes of a body with a Content-Length still to come
    qint64 FMaxBody;
    qint64 FChunkedSeen = 0; // bytes of a chunked body so far (with the chunk framing)
};

} // namespace cr
