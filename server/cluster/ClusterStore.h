#pragma once
#include "store/Migration.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cr {

class Database;

// The rows through which the nodes of one card room share a PostgreSQL database:
//  - cluster_nodes: every running node, its number (the address of its message channel) and
//    how long it counts as alive;
//  - cluster_leases: who runs each table and tournament ("table"/"tournament", id), until when;
//  - cluster_sessions: the one node and connection where each account is logged in;
//  - cluster_messages: messages from one node to another, read and deleted by the addressee.
// Times are milliseconds since the epoch on the database's clock (see ClusterModule::Now).
class ClusterStore {
public:
    struct Lease {
        QString Kind;
        std::int32_t Id = 0;
        QString Node;
        std::int64_t ExpiresMs = 0;
    };
    struct Message {
        std::int64_t Id = 0;
        int From = 0;
        QString Kind;
        QString Body;
    };
    struct SessionRow {
        int Node = 0;
        std::uint64_t Connection = 0;
    };

    explicit ClusterStore(Database &db) : FDb(db) {}
    static std::vector<Migration> Migrations();

    // The database's clock, in milliseconds since the epoch.
    std::int64_t DatabaseNowMs();

    // Enters the node (or refreshes it when the same name comes back); returns its number.
    int RegisterNode(const QString &node, std::int64_t aliveUntilMs);
    // Keeps the node alive and renews every lease it holds until the time given.
    void Beat(int number, const QString &node, std::int64_t untilMs);
    void RemoveNode(int number);
    // Numbers of the nodes alive at that time, in order.
    std::vector<int> LiveNodes(std::int64_t nowMs);
    // The node's name, empty when it is not registered.
    QString NodeName(int number);

    // Takes the lease when nobody holds it, it expired, or the node holds it already.
    // True when the node holds it afterwards. Alone it is atomic; inside a transaction the
    // row stays locked until the end, so what follows runs as the only owner.
    bool Claim(const QString &kind, std::int32_t id, const QString &node, std::int64_t nowMs,
               std::int64_t untilMs);
    void Release(const QString &kind, std::int32_t id, const QString &node);
    std::optional<Lease> Holder(const QString &kind, std::int32_t id);
    // Inside a transaction: whether the node holds the lease, locking its row until the end.
    bool HoldsLocked(const QString &kind, std::int32_t id, const QString &node);
    std::vector<Lease> HeldBy(const QString &node);
    // Leases of that kind whose holder stopped renewing them.
    std::vector<std::int32_t> Expired(const QString &kind, std::int64_t nowMs);
    // Ids of that kind nobody holds now (no row or an expired one), among those given.
    std::vector<std::int32_t> Unheld(const QString &kind, const std::vector<std::int32_t> &ids,
                                     std::int64_t nowMs);

    // Records the login; returns where the account was logged in before, if anywhere.
    std::optional<SessionRow> TakeSession(std::int32_t userId, int node, std::uint64_t connection);
    // Forgets the login when it is still the one recorded for that connection.
    void EndSession(std::int32_t userId, int node, std::uint64_t connection);
    std::optional<SessionRow> SessionOf(std::int32_t userId);
    // Forgets the logins of nodes that are no longer alive.
    int DropSessionsOfDeadNodes(std::int64_t nowMs);

    // Leaves a message for a node; returns its id.
    std::int64_t Post(int to, int from, const QString &kind, const QString &body);
    // Takes (deletes) the messages one node left for this one up to that id, oldest first.
    std::vector<Message> Take(int to, int from, std::int64_t uptoId);
    // Takes every message left for the node up to that id, whoever left it.
    std::vector<Message> TakeUpTo(int to, std::int64_t uptoId);
    // The newest message waiting for the node (0: none).
    std::int64_t NewestFor(int to);
    // Messages left for nodes that are no longer alive are nobody's.
    int DropMessagesOfDeadNodes(std::int64_t nowMs);

private:
    Database &FDb;
};

} // namespace cr
