/*
 * Runs this node's side of the cluster, using the shared PostgreSQL database for leases, sessions
 * and messages. Register keeps the services and creates the store, and it must run before Start,
 * which uses them. Start does its work only when the database is PostgreSQL: it registers the
 * node, opens a second connection that only listens, hooks the relay hub and lobby, and starts the
 * heartbeat. Outgoing messages become pg_notify calls in Send and Publish, and incoming ones pass
 * through Notified, or through Deliver for stored messages, into Dispatch, which calls the handler
 * that Handle registered for their kind. The heartbeat renews the leases, reports those that were
 * lost, prunes dead nodes, catches up on missed long messages and runs the scans.
 */
#include "cluster/ClusterModule.h"

#include "accounts/AccountsModule.h"
#include "cluster/LobbyRelay.h"
#include "cluster/RelayHub.h"
#include "config/ServerConfig.h"
#include "lobby/LobbyModule.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "protocol/Session.h"
#include "store/Database.h"

#include <QHostInfo>
#include <QSqlQuery>
#include <unistd.h>

namespace cr {

namespace {
constexpr const char *AllChannel = "cr_all";
constexpr const char *EndSessionKind = "endsession";
constexpr const char *ToConnectionKind = "toconn";

// Binds a 64-bit millisecond value as qlonglong so it reaches the query without narrowing.
QVariant Big(std::int64_t v)
{
    return QVariant::fromValue<qlonglong>(v);
}
} // namespace

ClusterModule::ClusterModule()
{
    // The timer is only started in Start, so an inactive node never beats.
    connect(&HeartbeatTimer, &QTimer::timeout, this, &ClusterModule::HeartbeatTimerTimer);
}

ClusterModule::~ClusterModule()
{
    // The timer stops and the lobby relay goes first, and the hub's sender is cleared because its
    // lambda captures this.
    HeartbeatTimer.stop();
    FLobby.reset();
    if (FServices)
        if (auto *relay = dynamic_cast<RelayHub *>(&FServices->Hub))
            relay->SetRemoteSender(nullptr);
    // The node row is removed only if Start could have registered it, and a failure is logged
    // because a destructor must not throw.
    if (!FActive || !FServices)
        return;
    try {
        // Leases stay: the tables pay their players back and release them as they stop.
        FStore->RemoveNode(FNumber);
    } catch (const std::exception &e) {
        FServices->Log.Write(std::string("cluster: node not removed: ") + e.what());
    }
}

void ClusterModule::Register(CommandRegistry &, ServerServices &services)
{
    FServices = &services;
    // Active only on PostgreSQL, so with SQLite every cluster call is a no-op or answers for a
    // single node.
    FActive = services.Db.Dialect().IsPostgres();
    FNodeId = services.Config.NodeId;
    if (FNodeId.isEmpty())
        FNodeId = QHostInfo::localHostName() + QLatin1Char('-') + QString::number(::getpid());
    // The config value is widened to 64 bits before it is multiplied into milliseconds.
    FLeaseMs = std::int64_t{services.Config.LeaseSeconds} * 1000;
    FStore = std::make_unique<ClusterStore>(services.Db);
    Handle(QString::fromLatin1(EndSessionKind),
           [this](int from, const QString &body) { EndElsewhere(from, body); });
}

void ClusterModule::Start(ServerServices &services)
{
    if (!FActive)
        return;
    // Registers the node as alive until one lease from now and receives its number, which names
    // its notification channel.
    FNumber = FStore->RegisterNode(FNodeId, Now() + FLeaseMs);
    // Whatever this node id held before (a restart under the same --node-id) is its own again.
    for (const ClusterStore::Lease &l : FStore->HeldBy(FNodeId))
        FStore->Release(l.Kind, l.Id, FNodeId);
    // Notifications are received on this separate connection, which is opened from the same
    // database path.
    FListener = std::make_unique<Database>();
    const std::optional<DatabaseUrl> url = DatabaseUrl::Parse(services.Config.DatabasePath(), nullptr);
    FListener->Open(*url);
    const auto notified = [this](const QString &channel, const QString &payload) {
        Notified(channel, payload);
    };
    // If either LISTEN fails, Start throws, because the node would miss messages addressed to it.
    if (!FListener->Listen(Channel(FNumber), notified) ||
        !FListener->Listen(QString::fromLatin1(AllChannel), notified))
        throw std::runtime_error("cannot listen for the other nodes' notifications");
    if (auto *relay = dynamic_cast<RelayHub *>(&services.Hub)) {
        // Relayed XML travels as "connectionId\nxml" to the node that owns the connection.
        relay->SetRemoteSender([this](int node, std::uint64_t connectionId, const std::string &xml) {
            Send(node, QString::fromLatin1(ToConnectionKind),
                 QString::number(connectionId) + QLatin1Char('\n') + QString::fromStdString(xml));
            return true;
        });
        Handle(QString::fromLatin1(ToConnectionKind), [this](int, const QString &body) {
            const int cut = body.indexOf(QLatin1Char('\n'));
            const std::uint64_t connection = body.left(cut).toULongLong();
            // For "42\n<xml>", cut is 2 and the connection is 42. It is delivered only when
            // IsRemote reports it local, so a relayed message is never sent on again.
            if (cut > 0 && connection > 0 && !RelayHub::IsRemote(connection))
                FServices->Hub.SendTo(connection, body.mid(cut + 1).toStdString());
        });
    }
    if (auto *lobby = dynamic_cast<LobbyModule *>(services.FindModule("lobby")))
        FLobby = std::make_unique<LobbyRelay>(lobby->Directory(), *this);
    services.Log.Write("cluster: node " + FNodeId.toStdString() + " is number " + std::to_string(FNumber) +
                       ", leases of " + std::to_string(FLeaseMs / 1000) + " s");
    // The node beats every third of the lease, and never more often than every 200 ms: 15 s leases
    // beat every 5 s, so two missed beats still leave the lease valid.
    HeartbeatTimer.start(static_cast<int>(std::max<std::int64_t>(FLeaseMs / 3, 200)));
}

std::int64_t ClusterModule::Now()
{
    // Each call queries the database, so all nodes compare expiries against one clock.
    return FStore->DatabaseNowMs() + FClockOffsetMs;
}

QString ClusterModule::Channel(int node) const
{
    return QStringLiteral("cr_node_%1").arg(node);
}

bool ClusterModule::Claim(const QString &kind, std::int32_t id)
{
    if (!FActive)
        return true;
    const std::int64_t now = Now();
    // The lease runs one lease length from now. FHeld records only successful claims, and the
    // heartbeat compares against it to find lost leases.
    if (!FStore->Claim(kind, id, FNodeId, now, now + FLeaseMs))
        return false;
    FHeld.insert({kind, id});
    return true;
}

void ClusterModule::Release(const QString &kind, std::int32_t id)
{
    FHeld.erase({kind, id});
    if (FActive)
        FStore->Release(kind, id, FNodeId);
}

int ClusterModule::Owner(const QString &kind, std::int32_t id)
{
    if (!FActive)
        return 0;
    const std::optional<ClusterStore::Lease> lease = FStore->Holder(kind, id);
    // An expired lease counts as unowned even if its row remains.
    if (!lease || lease->ExpiresMs < Now())
        return 0;
    if (lease->Node == FNodeId)
        return FNumber;
    // A holder whose node row has been deleted gives 0.
    const auto n = FServices->Db.Scalar(QStringLiteral("SELECT number FROM cluster_nodes WHERE node = ?"),
                                        {lease->Node});
    return n ? n->toInt() : 0;
}

int ClusterModule::LiveNodeCount()
{
    // Never below 1, since this node counts even before its first beat is visible.
    return FActive ? std::max<int>(1, static_cast<int>(FStore->LiveNodes(Now()).size())) : 1;
}

std::vector<int> ClusterModule::LiveNodes()
{
    return FActive ? FStore->LiveNodes(Now()) : std::vector<int>{};
}

void ClusterModule::HeartbeatTimerTimer()
{
    if (!FActive)
        return;
    try {
        const std::int64_t now = Now();
        FStore->Beat(FNumber, FNodeId, now + FLeaseMs);
        std::set<std::pair<QString, std::int32_t>> still;
        for (const ClusterStore::Lease &l : FStore->HeldBy(FNodeId))
            still.insert({l.Kind, l.Id});
        std::vector<std::pair<QString, std::int32_t>> lost;
        // Losses are collected first because FHeld cannot be erased from while it is being
        // iterated.
        for (const auto &held : FHeld)
            if (!still.count(held))
                lost.push_back(held);
        for (const auto &[kind, id] : lost) {
            // The lease is erased before the hooks run, so Holds is already false inside them.
            FHeld.erase({kind, id});
            FServices->Log.Write("cluster: lost the lease of " + kind.toStdString() + " " +
                                 std::to_string(id) + " to another node");
            for (const LeaseLost &hook : FLeaseLost)
                hook(kind, id);
        }
        FStore->DropSessionsOfDeadNodes(now);
        FStore->DropMessagesOfDeadNodes(now);
        // Node rows are deleted only after an hour (3,600,000 ms) past their last expiry.
        FServices->Db.Exec(QStringLiteral("DELETE FROM cluster_nodes WHERE alive_until_ms < ?"),
                           {Big(now - 3600 * 1000)});
    } catch (const std::exception &e) {
        FServices->Log.Write(std::string("cluster: heartbeat failed: ") + e.what());
        // If the renewal fails, the message catch-up and the scans are skipped for this beat.
        return;
    }
    // A doorbell missed (the listener reconnected): messages still waiting from before the
    // last heartbeat are read now.
    try {
        // Reads every stored message up to the newest id noted at the previous beat, so a long
        // message whose notification was lost arrives within two beats. On the first beat nothing
        // has been noted yet.
        if (FWaitingSince > 0)
            Deliver(FStore->TakeUpTo(FNumber, FWaitingSince));
        FWaitingSince = FStore->NewestFor(FNumber);
    } catch (const std::exception &e) {
        FServices->Log.Write(std::string("cluster: reading messages failed: ") + e.what());
    }
    // Each scan is guarded separately so that one failure does not skip the others.
    for (const auto &scan : FScans) {
        try {
            scan();
        } catch (const std::exception &e) {
            FServices->Log.Write(std::string("cluster: scan failed: ") + e.what());
        }
    }
}

void ClusterModule::Send(int node, const QString &kind, const QString &body)
{
    if (!FActive)
        return;
    // What fits in a notification goes in it (one round trip); longer messages wait in the
    // messages table and the notification only rings. The addressee reads the table at
    // once when it rings, before the notifications after it, so the order holds either way.
    const QString payload = QString::number(FNumber) + QLatin1Char('\n') + kind + QLatin1Char('\n') + body;
    if (payload.toUtf8().size() <= MaxPublishBytes) {
        FServices->Db.Exec(QStringLiteral("SELECT pg_notify(?, ?)"), {Channel(node), payload});
        return;
    }
    // The notification then carries only "#sender id", and the addressee takes the stored row.
    const std::int64_t id = FStore->Post(node, FNumber, kind, body);
    FServices->Db.Exec(QStringLiteral("SELECT pg_notify(?, ?)"),
                       {Channel(node), QStringLiteral("#%1 %2").arg(FNumber).arg(id)});
}

void ClusterModule::Publish(const QString &kind, const QString &body)
{
    if (!FActive)
        return;
    const QString payload = QString::number(FNumber) + QLatin1Char('\n') + kind + QLatin1Char('\n') + body;
    if (payload.toUtf8().size() > MaxPublishBytes) {
        FServices->Log.Write("cluster: " + kind.toStdString() + " too long to publish, sent one by one");
        // Fallback: the message is sent to each live node except this one, using Send's
        // stored-message path.
        for (const int node : FStore->LiveNodes(Now()))
            if (node != FNumber)
                Send(node, kind, body);
        return;
    }
    FServices->Db.Exec(QStringLiteral("SELECT pg_notify(?, ?)"), {QString::fromLatin1(AllChannel), payload});
}

void ClusterModule::Notified(const QString &channel, const QString &payload)
{
    // A "#3 17" payload on this node's own channel reads stored messages from node 3 up to id 17.
    if (channel == Channel(FNumber) && payload.startsWith(QLatin1Char('#'))) {
        const QStringList parts = payload.mid(1).split(QLatin1Char(' '));
        if (parts.size() != 2)
            return;
        try {
            Deliver(FStore->Take(FNumber, parts[0].toInt(), parts[1].toLongLong()));
        } catch (const std::exception &e) {
            FServices->Log.Write(std::string("cluster: reading messages failed: ") + e.what());
        }
        return;
    }
    // "2\nendsession\n57" splits into sender 2, kind "endsession" and body "57". A payload without
    // two newlines is dropped.
    const int first = payload.indexOf(QLatin1Char('\n'));
    const int second = first < 0 ? -1 : payload.indexOf(QLatin1Char('\n'), first + 1);
    if (second < 0)
        return;
    const int from = payload.left(first).toInt();
    if (from == FNumber) // our own publication comes back to us too
        return;
    Dispatch(from, payload.mid(first + 1, second - first - 1), payload.mid(second + 1));
}

void ClusterModule::Deliver(const std::vector<ClusterStore::Message> &messages)
{
    for (const ClusterStore::Message &m : messages)
        Dispatch(m.From, m.Kind, m.Body);
}

void ClusterModule::Dispatch(int from, const QString &kind, const QString &body)
{
    // Unknown kinds and handler exceptions are logged, not thrown, so one bad message cannot stop
    // Deliver from handling the rest of its batch.
    const auto it = FHandlers.find(kind);
    if (it == FHandlers.end()) {
        FServices->Log.Write("cluster: unknown message " + kind.toStdString() + " from node " +
                             std::to_string(from));
        return;
    }
    try {
        it->second(from, body);
    } catch (const std::exception &e) {
        FServices->Log.Write("cluster: message " + kind.toStdString() + " from node " + std::to_string(from) +
                             " failed: " + e.what());
    }
}

void ClusterModule::OnLogin(ServerServices &services, const Session &session)
{
    if (!FActive)
        return;
    // Records this login and returns the previous session row. Only a row on another node causes a
    // message to end that session.
    const std::optional<ClusterStore::SessionRow> before =
        FStore->TakeSession(session.UserId, FNumber, session.ConnectionId);
    if (before && before->Node != FNumber) {
        Send(before->Node, QString::fromLatin1(EndSessionKind), QString::number(session.UserId));
        services.Log.Write("cluster: user " + std::to_string(session.UserId) + " was logged in on node " +
                           std::to_string(before->Node) + ", ended there");
    }
}

void ClusterModule::OnLogout(ServerServices &, const Session &session)
{
    if (FActive)
        FStore->EndSession(session.UserId, FNumber, session.ConnectionId);
}

void ClusterModule::EndElsewhere(int from, const QString &body)
{
    bool ok = false;
    const std::int32_t userId = body.toInt(&ok);
    // Ignores bodies that are not a positive user id.
    if (!ok || userId <= 0)
        return;
    // The user may have come back here since: only a login recorded elsewhere ends ours.
    const std::optional<ClusterStore::SessionRow> now = FStore->SessionOf(userId);
    if (now && now->Node == FNumber)
        return;
    if (auto *accounts = dynamic_cast<AccountsModule *>(FServices->FindModule(AccountsModule::ModuleName))) {
        // Returns how many local sessions were ended, which may be none.
        const int ended =
            accounts->ForceLogout(*FServices, userId, "You have logged in from another computer.");
        FServices->Log.Write("cluster: user " + std::to_string(userId) + " logged in on node " +
                             std::to_string(from) + ", " + std::to_string(ended) + " session(s) ended here");
    }
}

} // namespace cr
