#pragma once
#include "protocol/ServerModule.h"

namespace cr {

class RequestContext;

// Answers the connect handshake (the one message without an envelope). Checks the build and
// the affiliate, then either accepts (result 0: a new positive session id, a fresh magic word
// that keys every later Blowfish-mode message, the table limits and the web-service name),
// demands the client update (result 1001 with its URL, size, SHA-256 and Ed25519 signature),
// or refuses with a reason.
class HandshakeModule : public ServerModule {
public:
    std::string Name() const override { return "handshake"; }
    void Register(CommandRegistry &registry, ServerServices &services) override;

    static constexpr int MagicWordLength = 16;

private:
    static void Connect(RequestContext &ctx);
};

} // namespace cr
