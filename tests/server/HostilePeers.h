#pragma once
// Tools for the tests that attack a real cardroomd process: a hostile peer that writes from
// its own thread with blocking sockets (so it keeps sending whatever the test's event loop
// does), and a well-behaved player on the test's event loop that times its answers.
#include "Bytes.h"
#include "E2EProcess.h"
#include "FrameCutter.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace crtest {

// A blocking loopback connection; -1 when it cannot connect. The source address may be any
// 127.x.y.z, so a test can stand for another peer.
inline int ConnectRaw(int port, const char *from = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    timeval t{0, 200000}; // sends give up after 200 ms, so a stop request is seen
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends payloads over and over from its own thread, reconnecting whenever the server drops
// it, until destroyed. Each connection first sends the opening payloads once, then repeats
// the flood payload.
class HostilePeer {
public:
    // With openingReply, each connection waits (up to 5 s) until the server has sent that
    // text after the opening, before it floods.
    HostilePeer(int port, std::vector<std::string> opening, std::string flood, std::string openingReply = {})
        : FThread([this, port, opening = std::move(opening), flood = std::move(flood),
                   reply = std::move(openingReply)] { Run(port, opening, flood, reply); })
    {
    }
    ~HostilePeer()
    {
        FStop = true;
        FThread.join();
    }
    std::uint64_t BytesSent() const { return FBytes; }
    int Connections() const { return FConnections; }

private:
    bool SendAll(int fd, const std::string &data)
    {
        std::size_t done = 0;
        while (done < data.size() && !FStop) {
            const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                FBytes += static_cast<std::uint64_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                continue;
            } else {
                return false;
            }
        }
        return done == data.size();
    }
    bool AwaitText(int fd, const std::string &text)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!FStop && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                return false;
            got.append(buffer, static_cast<std::size_t>(n));
            if (got.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    void Run(int port, const std::vector<std::string> &opening, const std::string &flood,
             const std::string &reply)
    {
        while (!FStop) {
            const int fd = ConnectRaw(port);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            ++FConnections;
            bool ok = true;
            for (const std::string &o : opening)
                ok = ok && SendAll(fd, o);
            ok = ok && (reply.empty() || AwaitText(fd, reply));
            while (ok && !FStop)
                ok = SendAll(fd, flood);
            ::close(fd);
        }
    }

    std::atomic<bool> FStop{false};
    std::atomic<std::uint64_t> FBytes{0};
    std::atomic<int> FConnections{0};
    std::thread FThread;
};

// A player on the plain port who logs in and asks for the balance, timing the answers.
class TimedPlayer {
public:
    explicit TimedPlayer(int port)
    {
        FSocket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), static_cast<quint16>(port));
        QObject::connect(&FSocket, &QTcpSocket::readyRead, [this] {
            const QByteArray b = FSocket.readAll();
            FCutter.Append(std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
            std::vector<std::string> bodies;
            FCutter.Cut(bodies);
            for (std::string &body : bodies)
                FReceived += body;
        });
    }
    bool Connected()
    {
        return cr::test::WaitFor([&] { return FSocket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    void Send(const std::string &xml)
    {
        const std::string framed = cr::Frame(xml);
        FSocket.write(framed.data(), static_cast<qint64>(framed.size()));
    }
    // Waits (up to ms) until the received text holds needle after what was consumed; consumes it.
    bool Await(const std::string &needle, int ms)
    {
        const bool ok = cr::test::WaitFor([&] { return FReceived.find(needle) != std::string::npos; }, ms);
        if (ok)
            FReceived.erase(0, FReceived.find(needle) + needle.size());
        return ok;
    }
    // Handshake and login; the user id or 0.
    int Login(const std::string &name, const std::string &password)
    {
        Send("<connect csaid=\"1\" csabuild=\"201003183\" affiliateid=\"\" advertisementid=\"\" "
             "macaddress=\"00-11\" internalip=\"127.0.0.1\" internalhost=\"h\"/>");
        Send("<objects><object name=\"user\"><uologin loginname=\"" + name + "\" password=\"" + password +
             "\"/></object></objects>");
        if (!Await("<uologin result=\"0\" userid=\"", 30000))
            return 0;
        return std::atoi(FReceived.c_str());
    }
    // One balance request; its answer time in milliseconds, or -1 when none came in 30 s.
    qint64 TimeBalance(int userId)
    {
        QElapsedTimer t;
        t.start();
        Send("<objects><object name=\"account\"><aogetbalanceinfo userid=\"" + std::to_string(userId) +
             "\"/></object></objects>");
        if (!Await("<aogetbalanceinfo result=\"0\"", 30000))
            return -1;
        return t.elapsed();
    }
    QTcpSocket &Socket() { return FSocket; }

private:
    QTcpSocket FSocket;
    cr::FrameCutter FCutter;
    std::string FReceived;
};

// The first demo account the server printed: {name, password}.
inline std::pair<std::string, std::string> DemoAccount(cr::test::ServerProcess &server, int index = 0)
{
    QRegularExpression line(QStringLiteral("^demo account (\\S+) (\\S+)$"),
                            QRegularExpression::MultilineOption);
    auto it = line.globalMatch(server.Output());
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == index)
            return {m.captured(1).toStdString(), m.captured(2).toStdString()};
    }
    return {};
}

} // namespace crtest
