#pragma once
#include <QTcpServer>
#include <functional>

namespace cr {

// A TCP listener that hands each accepted socket descriptor to a callback, so the server
// can wrap it in a plain or a TLS socket of its own choosing.
class SocketListener : public QTcpServer {
    Q_OBJECT
public:
    using AcceptFn = std::function<void(qintptr)>;
    explicit SocketListener(AcceptFn accept, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    AcceptFn FAccept;
};

} // namespace cr
