#pragma once
#include "protocol/ConnectionHub.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cr {

// The server's connection hub as modules see it. Connection ids of this node's own
// connections go to the listener; an id that names a connection on another node (see
// RemoteId) goes to that node through the installed sender, so a table can send to a player
// connected anywhere exactly as to one connected here.
class RelayHub : public ConnectionHub {
public:
    // Sends a text to a connection of another node; false when it cannot go.
    using RemoteSender = std::function<bool(int node, std::uint64_t connectionId, const std::string &xml)>;

    explicit RelayHub(ConnectionHub &local) : FLocal(local) {}
    void SetRemoteSender(RemoteSender sender) { FRemote = std::move(sender); }

    // Another node's connection as a connection id of this one: the node number in the top
    // 16 bits (local ids stay below 2^48: a node would need that many connections).
    static std::uint64_t RemoteId(int node, std::uint64_t connectionId)
    {
        return (static_cast<std::uint64_t>(node) << NodeShift) | (connectionId & LocalMask);
    }
    static int NodeOf(std::uint64_t id) { return static_cast<int>(id >> NodeShift); }
    static std::uint64_t LocalOf(std::uint64_t id) { return id & LocalMask; }
    static bool IsRemote(std::uint64_t id) { return NodeOf(id) != 0; }

    bool SendTo(std::uint64_t connectionId, const std::string &xml) override;
    int SendToUser(std::int32_t userId, const std::string &xml) override
    {
        return FLocal.SendToUser(userId, xml);
    }
    int SendToAll(const std::string &xml) override { return FLocal.SendToAll(xml); }
    std::vector<std::uint64_t> ConnectionsOfUser(std::int32_t userId) const override
    {
        return FLocal.ConnectionsOfUser(userId);
    }
    void SetSessionKey(std::uint64_t connectionId, const std::string &magicWord) override
    {
        FLocal.SetSessionKey(connectionId, magicWord);
    }
    Session *FindSession(std::uint64_t connectionId) override
    {
        return IsRemote(connectionId) ? nullptr : FLocal.FindSession(connectionId);
    }
    void HoldMessages(std::uint64_t connectionId, bool hold) override
    {
        FLocal.HoldMessages(connectionId, hold);
    }

private:
    static constexpr int NodeShift = 48;
    static constexpr std::uint64_t LocalMask = (std::uint64_t{1} << NodeShift) - 1;

    ConnectionHub &FLocal;
    RemoteSender FRemote;
};

} // namespace cr
