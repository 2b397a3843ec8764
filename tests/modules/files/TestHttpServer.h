// A small HTTP/1.1 responder on a loopback port for download tests. Each path answers with
// a configured body; a route can lie about its length, close early or redirect.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace crtest {

class TestHttpServer : public QObject {
public:
    struct Route {
        Route(QByteArray B = {}, int S = 200, int C = -1, QByteArray L = {})
            : Body(std::move(B)), Status(S), CloseAfter(C), Location(std::move(L))
        {
        }
        QByteArray Body;
        int Status = 200;
        // Bytes actually written before the connection closes (-1: the whole body).
        int CloseAfter = -1;
        // Redirect target path (with Status 302).
        QByteArray Location;
    };

    TestHttpServer()
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = FServer.nextPendingConnection())
                Accept(socket);
        });
    }

    void Serve(const QByteArray &Path, Route R) { FRoutes[Path] = std::move(R); }
    QString Url(const QByteArray &Path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(FServer.serverPort())
            .arg(QString::fromLatin1(Path));
    }
    int Hits(const QByteArray &Path) const { return FHits.value(Path); }
    int TotalHits() const
    {
        int n = 0;
        for (int h : FHits)
            n += h;
        return n;
    }

private:
    void Accept(QTcpSocket *Socket)
    {
        Socket->setParent(this);
        auto *request = new QByteArray;
        connect(Socket, &QTcpSocket::readyRead, this, [this, Socket, request] {
            request->append(Socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
            request->clear();
            Respond(Socket, line.size() > 1 ? line[1] : QByteArray());
        });
        connect(Socket, &QTcpSocket::disconnected, Socket, [Socket, request] {
            delete request;
            Socket->deleteLater();
        });
    }

    void Respond(QTcpSocket *Socket, const QByteArray &Path)
    {
        ++FHits[Path];
        const auto it = FRoutes.constFind(Path);
        Route r = it == FRoutes.constEnd() ? Route{QByteArray("not found"), 404, -1, {}} : *it;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.Status) + " X\r\n";
        if (!r.Location.isEmpty())
            head += "Location: " + Url(r.Location).toLatin1() + "\r\n";
        head += "Content-Length: " + QByteArray::number(r.Body.size()) + "\r\nConnection: close\r\n\r\n";
        Socket->write(head);
        Socket->write(r.CloseAfter < 0 ? r.Body : r.Body.left(r.CloseAfter));
        Socket->disconnectFromHost();
    }

    QTcpServer FServer;
    QMap<QByteArray, Route> FRoutes;
    QMap<QByteArray, int> FHits;
};

// Runs the event loop until Done holds or a generous deadline passes (the deadline only
// keeps a broken test from hanging; nothing is asserted about time).
inline bool RunUntil(const std::function<bool()> &Done, int DeadlineMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done()) {
        if (clock.elapsed() > DeadlineMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Bytes with a recognisable pattern.
inline QByteArray Pattern(int Size)
{
    QByteArray bytes(Size, '\0');
    for (int i = 0; i < Size; ++i)
        bytes[i] = char('a' + (i * 7) % 26);
    return bytes;
}

} // namespace crtest
