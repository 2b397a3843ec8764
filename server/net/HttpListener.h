#pragma once
#include <QTcpServer>
#include <map>
#include <string>

namespace cr {

class DescriptorGuard;
class ServerLog;

// The TCP listener under the HTTP server (bound to it with QHttpServer::bind). It refuses a
// connection (accepted and closed at once) when its address already holds the configured
// number of HTTP connections or when the process nears its descriptor limit, and puts an
// HttpConnectionWatch on every connection it keeps.
class HttpListener : public QTcpServer {
    Q_OBJECT
public:
    struct Limits {
        int PerAddress = 32;
        int HeaderTimeoutMs = 10000;
        int KeepAliveMs = 15000;
        qint64 MaxBodyBytes = 12 << 20;
    };
    HttpListener(const Limits &limits, DescriptorGuard &descriptors, ServerLog &log,
                 QObject *parent = nullptr);
    std::size_t OpenConnections() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Limits FLimits;
    DescriptorGuard &FDescriptors;
    ServerLog &FLog;
    std::map<std::string, int> FOpenPerHost;
    std::uint64_t FRefused = 0;
};

} // namespace cr
