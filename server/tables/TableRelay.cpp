/*
 * Carries game actions, logins and closed connections between cluster nodes for tables that run
 * elsewhere. The constructor registers one handler per message kind with the cluster module. On
 * the player's node, Forward sends an action to the node holding the table's lease; on that node,
 * ActionArrived rebuilds the requester with a remote connection id and runs the table's
 * HandleAction inside a database transaction. LoggedIn and Gone are sent to every other live node.
 * FRelayed holds the local connections worth announcing as gone, and FRemoteConns holds the remote
 * connections seen per node, so DropDeadNodes can report all of a stopped node's connections as
 * gone.
 */
#include "tables/TableRelay.h"

#include "cluster/ClusterModule.h"
#include "cluster/RelayHub.h"
#include "protocol/BadRequest.h"
#include "protocol/ConnectionHub.h"
#include "protocol/ReplyBuilder.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "protocol/Session.h"
#include "store/Database.h"
#include "tables/TablesModule.h"

#include <sstream>

namespace cr {

namespace {
// These kind strings name the messages between nodes, so every node must register and send the
// same three.
constexpr const char *ActionKind = "gaaction";
constexpr const char *LoginKind = "tablelogin";
constexpr const char *GoneKind = "tablegone";

// Serialises one node as a single UTF-8 line with no XML declaration, the form the cluster
// messages carry.
QString Text(const pugi::xml_node &node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

// "<r c=connection u=user l=login>…</r>": who, as the node they are connected to knows them.
pugi::xml_node Who(pugi::xml_document &doc, const TableRequester &who)
{
    pugi::xml_node r = doc.append_child("r");
    r.append_attribute("c") = static_cast<unsigned long long>(who.ConnectionId);
    r.append_attribute("u") = who.UserId;
    r.append_attribute("l") = who.LoginName.c_str();
    return r;
}

// The connection id from the sender is combined with the sender's node number through
// RelayHub::RemoteId, so replies sent to it route back to that node. Missing attributes read as 0
// or an empty login.
TableRequester Requester(int from, const pugi::xml_node &r)
{
    return {RelayHub::RemoteId(from, r.attribute("c").as_ullong()), r.attribute("u").as_int(),
            r.attribute("l").value()};
}
} // namespace

TableRelay::TableRelay(TablesModule &tables, ClusterModule &cluster, ServerServices &services)
    : FTables(tables), FCluster(cluster), FServices(services)
{
    FCluster.Handle(QString::fromLatin1(ActionKind),
                    [this](int from, const QString &body) { ActionArrived(from, body); });
    FCluster.Handle(QString::fromLatin1(LoginKind),
                    [this](int from, const QString &body) { LoginArrived(from, body); });
    FCluster.Handle(QString::fromLatin1(GoneKind),
                    [this](int from, const QString &body) { GoneArrived(from, body); });
}

bool TableRelay::Forward(const TableRequester &who, std::int32_t processId, pugi::xml_node action)
{
    // An owner of 0 means no live node holds the lease. When this node is the owner the table
    // should already be local, so the caller handles it.
    const int owner = FCluster.Owner(QString::fromLatin1(ClusterModule::TableLease), processId);
    if (owner == 0 || owner == FCluster.NodeNumber())
        return false;
    pugi::xml_document doc;
    pugi::xml_node r = Who(doc, who);
    r.append_attribute("p") = processId;
    // The action is copied in as the first child of "r"; ActionArrived reads it back with
    // first_child.
    r.append_copy(action);
    FCluster.Send(owner, QString::fromLatin1(ActionKind), Text(r));
    // Remembered so that Gone later tells the other nodes when this connection closes or logs out.
    FRelayed.insert(who.ConnectionId);
    return true;
}

void TableRelay::ActionArrived(int from, const QString &body)
{
    pugi::xml_document doc;
    const std::string utf8 = body.toStdString();
    // A body that does not parse is dropped without a reply.
    if (!doc.load_string(utf8.c_str()))
        return;
    const pugi::xml_node r = doc.child("r");
    const TableRequester who = Requester(from, r);
    const std::int32_t processId = r.attribute("p").as_int();
    const pugi::xml_node action = r.first_child();
    // Nothing is done when the action element is missing or RelayHub::LocalOf gives 0 for the id.
    if (!action || RelayHub::LocalOf(who.ConnectionId) == 0)
        return;
    // Recorded under the sending node, so DropDeadNodes can end this connection if that node
    // stops.
    FRemoteConns[from].insert(who.ConnectionId);
    // TablesModule::Table may open the table here on demand. It is null when the lobby does not
    // list it or the lease cannot be claimed.
    TableProcess *table = FTables.Table(processId);
    if (!table) {
        FServices.Hub.SendTo(who.ConnectionId,
                             "<object name=\"process\"><gaaction processid=\"" + std::to_string(processId) +
                                 "\"><procclose reason=\"This table is closed.\"/></gaaction></object>");
        return;
    }
    try {
        // As a request here would: one transaction, a refusal answered as the dispatcher does.
        FServices.Db.TransactionOnWrite([&] { table->HandleAction(who, action); });
    } catch (const BadRequest &e) {
        ReplyBuilder reply("process");
        reply.Command("gaaction", e.Code);
        FServices.Hub.SendTo(who.ConnectionId, reply.Text());
    }
}

void TableRelay::LoggedIn(const Session &session)
{
    pugi::xml_document doc;
    const pugi::xml_node r = Who(doc, {session.ConnectionId, session.UserId, session.LoginName});
    OthersSend(QString::fromLatin1(LoginKind), Text(r));
    // Inserted so that a later Gone for this connection is announced even if it never forwarded an
    // action.
    FRelayed.insert(session.ConnectionId);
}

void TableRelay::LoginArrived(int from, const QString &body)
{
    pugi::xml_document doc;
    const std::string utf8 = body.toStdString();
    if (!doc.load_string(utf8.c_str()))
        return;
    const TableRequester who = Requester(from, doc.child("r"));
    // Relayed logins without a user are ignored.
    if (who.UserId <= 0)
        return;
    FRemoteConns[from].insert(who.ConnectionId);
    // Each table's UserLoggedIn ignores users who are neither seated there nor watching through
    // this connection.
    FTables.ForEachTable([&](TableProcess &table) { table.UserLoggedIn(who); });
}

void TableRelay::Gone(std::uint64_t connectionId)
{
    // erase returns 1 only for connections this node forwarded or announced; the others are not
    // reported.
    if (FRelayed.erase(connectionId))
        OthersSend(QString::fromLatin1(GoneKind), QString::number(connectionId));
}

void TableRelay::GoneArrived(int from, const QString &body)
{
    // The body is the bare connection number from the sender, mapped the same way Requester maps
    // it.
    const std::uint64_t id = RelayHub::RemoteId(from, body.toULongLong());
    FRemoteConns[from].erase(id);
    FTables.ForEachTable([&](TableProcess &table) { table.ConnectionGone(id); });
}

// Removes every node that is missing from LiveNodes. Each of its recorded connections goes to
// ConnectionGone on every local table, so seated players are marked away, and erase returns the
// next iterator for the loop.
void TableRelay::DropDeadNodes()
{
    const std::vector<int> live = FCluster.LiveNodes();
    for (auto it = FRemoteConns.begin(); it != FRemoteConns.end();) {
        if (std::find(live.begin(), live.end(), it->first) != live.end()) {
            ++it;
            continue;
        }
        FServices.Log.Write("tables: node " + std::to_string(it->first) + " stopped; its " +
                            std::to_string(it->second.size()) + " connection(s) are gone");
        for (const std::uint64_t id : it->second)
            FTables.ForEachTable([&](TableProcess &table) { table.ConnectionGone(id); });
        it = FRemoteConns.erase(it);
    }
}

void TableRelay::OthersSend(const QString &kind, const QString &body)
{
    // Sends to every live node except this one.
    for (const int node : FCluster.LiveNodes())
        if (node != FCluster.NodeNumber())
            FCluster.Send(node, kind, body);
}

} // namespace cr
