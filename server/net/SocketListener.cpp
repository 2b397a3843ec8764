/*
 * Hands each accepted descriptor to the callback given at construction, which alone decides how to
 * wrap the socket.
 */
#include "net/SocketListener.h"

namespace cr {

SocketListener::SocketListener(AcceptFn accept, QObject *parent)
    : QTcpServer(parent), FAccept(std::move(accept))
{
}

void SocketListener::incomingConnection(qintptr descriptor)
{
    FAccept(descriptor);
}

} // namespace cr
