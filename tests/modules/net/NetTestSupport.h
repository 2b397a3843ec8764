// Loopback peers and event-loop waits for the connection tests. Waits pump the event
// loop until a condition over real socket I/O holds or a deadline passes; they never
// stand in for a module timer (tests fire those directly).
#pragma once

#include "core/TDataList.h"
#include "core/TLogger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace nettest {

inline bool WaitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    QTimer wake; // bounds each blocking wait so the deadline is checked
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline QString DataFile(const char *name)
{
    return QStringLiteral(CR_TEST_DATA_DIR "/net/") + QLatin1String(name);
}

inline QByteArray Framed(const QByteArray &body)
{
    return "&1&1&1" + body + "&2&2&2";
}

// A server on 127.0.0.1 with a free port that accepts one client and keeps what it
// receives. With a certificate it speaks TLS.
class LoopbackPeer : public QTcpServer {
public:
    LoopbackPeer() { listen(QHostAddress::LocalHost, 0); }
    LoopbackPeer(const QString &certFile, const QString &keyFile) : LoopbackPeer()
    {
        QFile cert(certFile), key(keyFile);
        if (cert.open(QIODevice::ReadOnly))
            FCert = QSslCertificate(&cert, QSsl::Pem);
        if (key.open(QIODevice::ReadOnly))
            FKey = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
        FTls = true;
    }

    quint16 Port() const { return serverPort(); }

    bool WaitForClient()
    {
        return WaitUntil([&] {
            if (!Client && hasPendingConnections()) {
                Client = nextPendingConnection();
                QObject::connect(Client, &QIODevice::readyRead, Client,
                                 [this] { Received += Client->readAll(); });
                Received += Client->readAll();
            }
            return Client != nullptr;
        });
    }

    bool WaitForEncrypted()
    {
        return WaitForClient() &&
               WaitUntil([&] { return static_cast<QSslSocket *>(Client.data())->isEncrypted(); });
    }

    bool WaitForReceived(qsizetype bytes)
    {
        return WaitUntil([&] { return Received.size() >= bytes; });
    }

    void Write(const QByteArray &bytes)
    {
        Client->write(bytes);
        Client->flush();
    }

    QByteArray Received;
    QPointer<QTcpSocket> Client;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!FTls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(FCert);
        socket->setPrivateKey(FKey);
        socket->setProtocol(QSsl::TlsV1_2OrLater);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }

private:
    bool FTls = false;
    QSslCertificate FCert;
    QSslKey FKey;
};

// Opens the global logger into a temporary folder for the test's lifetime and reads
// the main log back.
class LogCapture {
public:
    LogCapture()
    {
        Logger.Open(FDir.path(), FSettings);
        Logger.SetLevel(3);
    }
    ~LogCapture() { Logger.Close(); }

    QString Text() const
    {
        Logger.Flush();
        QFile file(Logger.MainLogName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    bool Contains(const QString &line) const { return Text().contains(line); }
    int Count(const QString &line) const { return int(Text().count(line)); }

private:
    QTemporaryDir FDir;
    TDataList FSettings;
};

} // namespace nettest
