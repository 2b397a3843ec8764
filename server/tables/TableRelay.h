#pragma once
#include "tables/TableProcess.h"

#include <QString>
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <set>

namespace cr {

class ClusterModule;
class TablesModule;
struct ServerServices;
struct Session;

// Play at a table another node runs. The node a player is connected to forwards the game
// actions of its views for that table to the owner node; the owner's table takes the player's
// connection as a connection id naming this node (RelayHub::RemoteId), so what it sends
// comes back through the relay hub. Logins and closed connections are passed on too, so a
// seated player who comes back gets a fresh snapshot and one who leaves is marked away.
// Messages between two nodes keep their order; the relay rules seen by the client do not
// change.
class TableRelay {
public:
    TableRelay(TablesModule &tables, ClusterModule &cluster, ServerServices &services);

    // Sends the action to the node that runs the table; false when no live node runs it.
    bool Forward(const TableRequester &who, std::int32_t processId, pugi::xml_node action);
    // Tells the other nodes that a user logged in here (seated players get a snapshot).
    void LoggedIn(const Session &session);
    // Tells the other nodes this connection is gone (or logged out).
    void Gone(std::uint64_t connectionId);
    // Connections of nodes that died are gone for the tables here.
    void DropDeadNodes();

private:
    void ActionArrived(int from, const QString &body);
    void LoginArrived(int from, const QString &body);
    void GoneArrived(int from, const QString &body);
    void OthersSend(const QString &kind, const QString &body);

    TablesModule &FTables;
    ClusterModule &FCluster;
    ServerServices &FServices;
    std::set<std::uint64_t> FRelayed;                    // local connections that played elsewhere
    std::map<int, std::set<std::uint64_t>> FRemoteConns; // by node: its connections seen here
};

} // namespace cr
