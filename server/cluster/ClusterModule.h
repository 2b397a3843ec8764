#pragma once
#include "cluster/ClusterStore.h"
#include "protocol/ServerModule.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace cr {

class Database;
class LobbyRelay;

// This node's place among the cardroomd nodes that share one PostgreSQL database. With
// SQLite (one machine, one server) it is inactive and every table is this server's own.
// With PostgreSQL it is always active, since two servers on one database without it would
// each run every table and pay back each other's seats at start:
//  - the node registers under its id (--node-id, default "<host>-<pid>") and a number;
//  - a table or tournament is run by the node holding its lease; a heartbeat renews every
//    lease the node holds and reports those another node took (after this node stalled
//    past the expiry) so they stop here; then the scans run (e.g. tables whose owner died);
//  - an account is logged in on one node at a time (cluster_sessions): a login on another
//    node ends the older one there;
//  - nodes send each other messages on PostgreSQL's notifications: a message that fits
//    (7,900 bytes) is the payload of a NOTIFY on the addressee's channel; a longer one is a
//    row in cluster_messages and the NOTIFY rings with its sender and id, so the addressee
//    reads it (and that sender's earlier long ones) exactly where it stands among the
//    sender's short messages. Messages from one node to another arrive in the order sent. What every node
//    needs (the lobby's changes) is one NOTIFY on a channel all nodes listen to.
class ClusterModule : public QObject, public ServerModule {
    Q_OBJECT
public:
    static constexpr const char *ModuleName = "cluster";
    static constexpr const char *TableLease = "table";
    static constexpr const char *TournamentLease = "tournament";

    ClusterModule();
    ~ClusterModule() override;

    std::string Name() const override { return ModuleName; }
    std::vector<Migration> Migrations() const override { return ClusterStore::Migrations(); }
    void Register(CommandRegistry &registry, ServerServices &services) override;
    void Start(ServerServices &services) override;
    void OnLogin(ServerServices &services, const Session &session) override;
    void OnLogout(ServerServices &services, const Session &session) override;

    bool Active() const { return FActive; }
    const QString &NodeId() const { return FNodeId; }
    int NodeNumber() const { return FNumber; }
    // The database's clock (every node reads the same one) plus the test offset.
    std::int64_t Now();
    std::int64_t LeaseMs() const { return FLeaseMs; }
    // Tests move this node's clock forward instead of waiting for leases to expire.
    void AdvanceClock(std::int64_t ms) { FClockOffsetMs += ms; }

    // Takes the lease when it is free, expired or ours already; true when this node holds it.
    // Inactive: always true. Inside a transaction the lease row stays locked until its end.
    bool Claim(const QString &kind, std::int32_t id);
    void Release(const QString &kind, std::int32_t id);
    bool Holds(const QString &kind, std::int32_t id) const { return FHeld.count({kind, id}) > 0; }
    // The number of the live node holding the lease; 0 when none does.
    int Owner(const QString &kind, std::int32_t id);
    // Live nodes, this one included (1 when inactive).
    int LiveNodeCount();
    // Their numbers (empty when inactive).
    std::vector<int> LiveNodes();

    // A lease this node held was taken by another node: what runs under it must stop here
    // without touching its money (the new holder settles it).
    using LeaseLost = std::function<void(const QString &kind, std::int32_t id)>;
    void OnLeaseLost(LeaseLost hook) { FLeaseLost.push_back(std::move(hook)); }
    // Runs after every heartbeat (and once at start): adopting what dead nodes left.
    void AddScan(std::function<void()> scan) { FScans.push_back(std::move(scan)); }

    using Handler = std::function<void(int fromNode, const QString &body)>;
    void Handle(const QString &kind, Handler handler) { FHandlers[kind] = std::move(handler); }
    // To one node, in order with this node's other messages to it; any length.
    void Send(int node, const QString &kind, const QString &body);
    // To every other live node (the body must stay under the NOTIFY limit: 7,900 bytes).
    void Publish(const QString &kind, const QString &body);
    static constexpr int MaxPublishBytes = 7900;

    // Named timer handler: renews the leases, stops what was lost, runs the scans, and reads
    // long messages whose doorbell went missing (waiting since the last heartbeat).
    void HeartbeatTimerTimer();

private:
    void Notified(const QString &channel, const QString &payload);
    void Deliver(const std::vector<ClusterStore::Message> &messages);
    void Dispatch(int from, const QString &kind, const QString &body);
    void EndElsewhere(int from, const QString &body);
    QString Channel(int node) const;

    ServerServices *FServices = nullptr;
    bool FActive = false;
    QString FNodeId;
    int FNumber = 0;
    std::int64_t FLeaseMs = 15000;
    std::int64_t FClockOffsetMs = 0;
    std::unique_ptr<ClusterStore> FStore;
    std::unique_ptr<Database> FListener; // a connection that only listens
    std::set<std::pair<QString, std::int32_t>> FHeld;
    std::vector<LeaseLost> FLeaseLost;
    std::vector<std::function<void()>> FScans;
    std::map<QString, Handler> FHandlers;
    std::unique_ptr<LobbyRelay> FLobby;
    std::int64_t FWaitingSince = 0; // the newest long message at the last heartbeat
    QTimer HeartbeatTimer;
};

} // namespace cr
