#pragma once
#include "protocol/CommandBudget.h"

#include <cstdint>
#include <string>

namespace cr {

// How a connection frames its bodies: plain XML, Blowfish-mode text, or XML inside TLS.
enum class Transport { Plain, Blowfish, Tls };

// What the server knows about one client connection. Owned by the connection; handlers
// read it through RequestContext and the account handlers change the login fields.
struct Session {
    std::uint64_t ConnectionId = 0; // unique per process run, never reused
    std::int32_t SessionId = 0;     // handed out by the connect reply; 0 before it
    Transport Mode = Transport::Plain;
    bool Handshaken = false;           // a "connect" was accepted on this connection
    std::int32_t UserId = 0;           // logged-in user, 0 when nobody is logged in
    std::string LoginName;             // of the logged-in user
    std::string UploadToken;           // "<user id>.<random>": lets this login use the upload service
    std::string PeerAddress;           // for the log
    std::string PeerHost;              // the address alone: the key of the per-address limits
    std::int32_t AffiliateId = 0;      // from the handshake
    CommandBudget Budget;              // commands this connection may still send
    std::uint32_t BadMessages = 0;     // unparsable messages and unknown commands so far
    std::uint32_t RefusedCommands = 0; // commands answered with a failure so far

    bool LoggedIn() const { return UserId > 0; }
};

} // namespace cr
