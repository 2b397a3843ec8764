#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cr {

struct Session;

// Sends finished reply texts (one XML document each, unframed) to connections. The
// listener implements it; handlers and the table code reach it through ServerServices.
class ConnectionHub {
public:
    virtual ~ConnectionHub() = default;
    // False when the connection is gone.
    virtual bool SendTo(std::uint64_t connectionId, const std::string &xml) = 0;
    // Every connection where that user is logged in; returns how many got it.
    virtual int SendToUser(std::int32_t userId, const std::string &xml) = 0;
    // Every connection past the handshake.
    virtual int SendToAll(const std::string &xml) = 0;
    // The live connections where that user is logged in.
    virtual std::vector<std::uint64_t> ConnectionsOfUser(std::int32_t userId) const = 0;
    // Blowfish mode: every message after this call, in both directions, uses the key derived
    // from the magic word. Call it right after sending the connect reply (which still goes
    // out under the connection key). Ignored in the other modes.
    virtual void SetSessionKey(std::uint64_t connectionId, const std::string &magicWord) = 0;
    // The session of a live connection, or nullptr.
    virtual Session *FindSession(std::uint64_t connectionId) = 0;
    // While held, the messages a connection receives wait (in order) instead of being
    // dispatched; releasing delivers them. For requests finished away from the event loop.
    virtual void HoldMessages(std::uint64_t connectionId, bool hold)
    {
        (void)connectionId;
        (void)hold;
    }
};

} // namespace cr
