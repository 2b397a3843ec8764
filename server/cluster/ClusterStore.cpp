/*
 * Keeps the cluster's shared state in four SQL tables created by one migration: registered nodes
 * with an alive-until time, leases naming which node runs a kind/id pair, one session row per
 * account, and a queue of messages addressed by node number. Liveness depends only on time: Beat
 * pushes a node's alive_until_ms and every lease held under its name forward together. LiveNodes,
 * Claim, Expired, Unheld and the Drop methods compare stored times with the now they are given, so
 * all times must come from one clock, and DatabaseNowMs reads the database's. Messages are
 * consumed destructively: NewestFor yields an id bound, and Take or TakeUpTo delete and return
 * everything up to it.
 */
#include "cluster/ClusterStore.h"

#include "store/Database.h"

#include <QSqlQuery>
#include <algorithm>

namespace cr {

namespace {
// Module name given to every migration entry below.
constexpr const char *ModuleName = "cluster";

// Wraps a millisecond value as a qlonglong QVariant so it binds as a 64-bit integer parameter.
QVariant Big(std::int64_t v)
{
    return QVariant::fromValue<qlonglong>(v);
}
} // namespace

std::vector<Migration> ClusterStore::Migrations()
{
    // Version 1 of this module's schema. Sessions and messages refer to nodes by number, but
    // leases refer to them by name, so Beat and HeldBy match leases on the text column, which
    // cluster_leases_node serves.
    return {
        {ModuleName, 1, [](Database &db) {
             db.Exec(QStringLiteral("CREATE TABLE cluster_nodes (number INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "node TEXT NOT NULL UNIQUE, started_ms INTEGER NOT NULL, "
                                    "alive_until_ms INTEGER NOT NULL)"));
             db.Exec(QStringLiteral("CREATE TABLE cluster_leases (kind TEXT NOT NULL, id INTEGER NOT NULL, "
                                    "node TEXT NOT NULL, expires_ms INTEGER NOT NULL, "
                                    "PRIMARY KEY (kind, id))"));
             db.Exec(QStringLiteral("CREATE INDEX cluster_leases_node ON cluster_leases (node)"));
             db.Exec(QStringLiteral("CREATE TABLE cluster_sessions (user_id INTEGER PRIMARY KEY, "
                                    "node INTEGER NOT NULL, connection INTEGER NOT NULL)"));
             db.Exec(QStringLiteral("CREATE TABLE cluster_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "target INTEGER NOT NULL, sender INTEGER NOT NULL, kind TEXT NOT NULL, "
                                    "body TEXT NOT NULL)"));
             // Serves the target-and-id range scans of Take, TakeUpTo and NewestFor.
             db.Exec(QStringLiteral("CREATE INDEX cluster_messages_target ON cluster_messages (target, id)"));
         }}};
}

std::int64_t ClusterStore::DatabaseNowMs()
{
    // PostgreSQL takes the epoch seconds of clock_timestamp(). SQLite converts julianday('now') by
    // subtracting the Julian day of the Unix epoch and multiplying days by 86400000 ms. Both
    // results are cast to an integer, and a missing result gives 0.
    const auto v = FDb.Dialect().IsPostgres()
                       ? FDb.Scalar(QStringLiteral("SELECT CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 "
                                                   "AS BIGINT)"))
                       : FDb.Scalar(QStringLiteral("SELECT CAST((julianday('now') - 2440587.5) * 86400000 "
                                                   "AS INTEGER)"));
    return v ? v->toLongLong() : 0;
}

int ClusterStore::RegisterNode(const QString &node, std::int64_t aliveUntilMs)
{
    // Upsert on the unique name. A returning node keeps its row and so its number, while
    // started_ms is reset to the database's current time and alive_until_ms to the value given.
    FDb.Exec(QStringLiteral("INSERT INTO cluster_nodes (node, started_ms, alive_until_ms) VALUES (?, ?, ?) "
                            "ON CONFLICT (node) DO UPDATE SET started_ms = excluded.started_ms, "
                            "alive_until_ms = excluded.alive_until_ms"),
             {node, Big(DatabaseNowMs()), Big(aliveUntilMs)});
    // Reads the number back by name, which covers both the insert and the update path; 0 means no
    // row was read.
    const auto n = FDb.Scalar(QStringLiteral("SELECT number FROM cluster_nodes WHERE node = ?"), {node});
    return n ? n->toInt() : 0;
}

void ClusterStore::Beat(int number, const QString &node, std::int64_t untilMs)
{
    // One transaction renews the node row and its leases together. The row is found by number but
    // the leases by name, so both arguments must name the same node.
    FDb.Transaction([&] {
        FDb.Exec(QStringLiteral("UPDATE cluster_nodes SET alive_until_ms = ? WHERE number = ?"),
                 {Big(untilMs), number});
        FDb.Exec(QStringLiteral("UPDATE cluster_leases SET expires_ms = ? WHERE node = ?"),
                 {Big(untilMs), node});
    });
}

void ClusterStore::RemoveNode(int number)
{
    // Sessions and queued messages go before the node row. Leases are left in place; once their
    // expires_ms passes, Claim's expiry condition lets another node take them.
    FDb.Transaction([&] {
        FDb.Exec(QStringLiteral("DELETE FROM cluster_sessions WHERE node = ?"), {number});
        FDb.Exec(QStringLiteral("DELETE FROM cluster_messages WHERE target = ?"), {number});
        FDb.Exec(QStringLiteral("DELETE FROM cluster_nodes WHERE number = ?"), {number});
    });
}

std::vector<int> ClusterStore::LiveNodes(std::int64_t nowMs)
{
    std::vector<int> out;
    // The >= test counts a node as alive up to and including its deadline.
    QSqlQuery q =
        FDb.Exec(QStringLiteral("SELECT number FROM cluster_nodes WHERE alive_until_ms >= ? ORDER BY number"),
                 {Big(nowMs)});
    while (q.next())
        out.push_back(q.value(0).toInt());
    return out;
}

QString ClusterStore::NodeName(int number)
{
    const auto v = FDb.Scalar(QStringLiteral("SELECT node FROM cluster_nodes WHERE number = ?"), {number});
    return v ? v->toString() : QString();
}

bool ClusterStore::Claim(const QString &kind, std::int32_t id, const QString &node, std::int64_t nowMs,
                         std::int64_t untilMs)
{
    // The insert succeeds when no row exists. On conflict, the update runs only if the row already
    // names this node (a renewal) or expired before now; otherwise nothing changes. Example: a row
    // held by b until 5000; node a claiming at now 4000 affects 0 rows and gets false, while at
    // now 6000 it takes the row and gets true.
    FDb.Exec(QStringLiteral("INSERT INTO cluster_leases (kind, id, node, expires_ms) VALUES (?, ?, ?, ?) "
                            "ON CONFLICT (kind, id) DO UPDATE SET node = excluded.node, "
                            "expires_ms = excluded.expires_ms "
                            "WHERE cluster_leases.node = excluded.node OR cluster_leases.expires_ms < ?"),
             {kind, id, node, Big(untilMs), Big(nowMs)});
    return FDb.RowsAffected() == 1;
}

void ClusterStore::Release(const QString &kind, std::int32_t id, const QString &node)
{
    // The node condition keeps a node from deleting a lease another node has since taken over.
    FDb.Exec(QStringLiteral("DELETE FROM cluster_leases WHERE kind = ? AND id = ? AND node = ?"),
             {kind, id, node});
}

std::optional<ClusterStore::Lease> ClusterStore::Holder(const QString &kind, std::int32_t id)
{
    QSqlQuery q = FDb.Exec(
        QStringLiteral("SELECT node, expires_ms FROM cluster_leases WHERE kind = ? AND id = ?"), {kind, id});
    if (!q.next())
        return std::nullopt;
    return Lease{kind, id, q.value(0).toString(), q.value(1).toLongLong()};
}

bool ClusterStore::HoldsLocked(const QString &kind, std::int32_t id, const QString &node)
{
    // FOR UPDATE locks the matched row for the rest of the enclosing transaction; only whether a
    // row came back is returned.
    return FDb
        .Scalar(
            QStringLiteral("SELECT 1 FROM cluster_leases WHERE kind = ? AND id = ? AND node = ? FOR UPDATE"),
            {kind, id, node})
        .has_value();
}

std::vector<ClusterStore::Lease> ClusterStore::HeldBy(const QString &node)
{
    std::vector<Lease> out;
    QSqlQuery q = FDb.Exec(
        QStringLiteral("SELECT kind, id, expires_ms FROM cluster_leases WHERE node = ? ORDER BY kind, id"),
        {node});
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toInt(), node, q.value(2).toLongLong()});
    return out;
}

std::vector<std::int32_t> ClusterStore::Expired(const QString &kind, std::int64_t nowMs)
{
    std::vector<std::int32_t> out;
    // Strictly before now: a lease whose expires_ms equals now still counts as held, matching the
    // >= test in Unheld.
    QSqlQuery q = FDb.Exec(
        QStringLiteral("SELECT id FROM cluster_leases WHERE kind = ? AND expires_ms < ? ORDER BY id"),
        {kind, Big(nowMs)});
    while (q.next())
        out.push_back(q.value(0).toInt());
    return out;
}

std::vector<std::int32_t> ClusterStore::Unheld(const QString &kind, const std::vector<std::int32_t> &ids,
                                               std::int64_t nowMs)
{
    std::vector<std::int32_t> held;
    // Loads every live lease id of the kind, then filters the given list in memory and keeps the
    // caller's order. Example: ids {3,5,7} with live leases on 5 and 9 gives {3,7}. Duplicate ids
    // are kept.
    QSqlQuery q = FDb.Exec(QStringLiteral("SELECT id FROM cluster_leases WHERE kind = ? AND expires_ms >= ?"),
                           {kind, Big(nowMs)});
    while (q.next())
        held.push_back(q.value(0).toInt());
    std::vector<std::int32_t> out;
    for (const std::int32_t id : ids)
        if (std::find(held.begin(), held.end(), id) == held.end())
            out.push_back(id);
    return out;
}

std::optional<ClusterStore::SessionRow> ClusterStore::TakeSession(std::int32_t userId, int node,
                                                                  std::uint64_t connection)
{
    std::optional<SessionRow> before;
    // The old row is read and replaced inside one transaction, so the returned location is the one
    // this login overwrote.
    FDb.Transaction([&] {
        before = SessionOf(userId);
        FDb.Exec(QStringLiteral("INSERT INTO cluster_sessions (user_id, node, connection) VALUES (?, ?, ?) "
                                "ON CONFLICT (user_id) DO UPDATE SET node = excluded.node, "
                                "connection = excluded.connection"),
                 {userId, node, QVariant::fromValue<qulonglong>(connection)});
    });
    return before;
}

void ClusterStore::EndSession(std::int32_t userId, int node, std::uint64_t connection)
{
    // Matching node and connection as well means a late logout from an older connection cannot
    // erase a newer login of the same account.
    FDb.Exec(QStringLiteral("DELETE FROM cluster_sessions WHERE user_id = ? AND node = ? AND connection = ?"),
             {userId, node, QVariant::fromValue<qulonglong>(connection)});
}

std::optional<ClusterStore::SessionRow> ClusterStore::SessionOf(std::int32_t userId)
{
    QSqlQuery q =
        FDb.Exec(QStringLiteral("SELECT node, connection FROM cluster_sessions WHERE user_id = ?"), {userId});
    if (!q.next())
        return std::nullopt;
    return SessionRow{q.value(0).toInt(), q.value(1).toULongLong()};
}

int ClusterStore::DropSessionsOfDeadNodes(std::int64_t nowMs)
{
    // A session survives only if its node number is among the nodes alive at now. Rows of removed
    // or expired nodes are deleted, and their count is returned.
    FDb.Exec(QStringLiteral("DELETE FROM cluster_sessions WHERE node NOT IN "
                            "(SELECT number FROM cluster_nodes WHERE alive_until_ms >= ?)"),
             {Big(nowMs)});
    return FDb.RowsAffected();
}

std::int64_t ClusterStore::Post(int to, int from, const QString &kind, const QString &body)
{
    // Ids autoincrement, so a later post gets a larger id; this lets ids act as the upper bound
    // for Take and TakeUpTo.
    FDb.Exec(QStringLiteral("INSERT INTO cluster_messages (target, sender, kind, body) VALUES (?, ?, ?, ?)"),
             {to, from, kind, body});
    return FDb.LastInsertId();
}

std::vector<ClusterStore::Message> ClusterStore::Take(int to, int from, std::int64_t uptoId)
{
    std::vector<Message> out;
    // Deletes and returns in one statement, so each message is handed out once. Only this sender's
    // messages with id at most uptoId go; newer ones stay queued.
    QSqlQuery q =
        FDb.Exec(QStringLiteral("DELETE FROM cluster_messages WHERE target = ? AND sender = ? AND id <= ? "
                                "RETURNING id, sender, kind, body"),
                 {to, from, Big(uptoId)});
    while (q.next())
        out.push_back(
            {q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString()});
    // RETURNING gives rows in no defined order, so they are sorted by id back into posting order.
    std::sort(out.begin(), out.end(), [](const Message &a, const Message &b) { return a.Id < b.Id; });
    return out;
}

std::vector<ClusterStore::Message> ClusterStore::TakeUpTo(int to, std::int64_t uptoId)
{
    std::vector<Message> out;
    // Same as Take but without the sender filter.
    QSqlQuery q = FDb.Exec(
        QStringLiteral(
            "DELETE FROM cluster_messages WHERE target = ? AND id <= ? RETURNING id, sender, kind, body"),
        {to, Big(uptoId)});
    while (q.next())
        out.push_back(
            {q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString()});
    std::sort(out.begin(), out.end(), [](const Message &a, const Message &b) { return a.Id < b.Id; });
    return out;
}

std::int64_t ClusterStore::NewestFor(int to)
{
    const auto v = FDb.Scalar(QStringLiteral("SELECT MAX(id) FROM cluster_messages WHERE target = ?"), {to});
    // MAX over no rows is NULL, which maps to 0 just like a failed query.
    return v && !v->isNull() ? v->toLongLong() : 0;
}

int ClusterStore::DropMessagesOfDeadNodes(std::int64_t nowMs)
{
    // Same liveness rule as DropSessionsOfDeadNodes, applied to message targets; senders are not
    // checked.
    FDb.Exec(QStringLiteral("DELETE FROM cluster_messages WHERE target NOT IN "
                            "(SELECT number FROM cluster_nodes WHERE alive_until_ms >= ?)"),
             {Big(nowMs)});
    return FDb.RowsAffected();
}

} // namespace cr
