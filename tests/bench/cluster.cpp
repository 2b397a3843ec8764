// cardroomd on several nodes: 1, 2 and 3 cardroomd processes on one PostgreSQL database
// (started here, as the server tests do). Players connect round-robin over the nodes (as
// the client's host list spreads them), each registers, opens one table and then asks that
// table for its state twice a second ("procstate": the request goes to the node running the
// table and the snapshot comes back through the player's node). Reports per run: players,
// tables each node holds, requests answered per second, and the latency p50/p99 of requests
// answered by the player's own node and of those relayed to another node. First, the bare
// PostgreSQL notification round trip the relay is built on.
// CR_CLUSTER_PLAYERS (default 60) and CR_CLUSTER_SECONDS (default 8) size the runs.
#include "FrameCutter.h"
#include "PostgresTestServer.h"
#include "cluster/ClusterStore.h"
#include "lobby/LobbyCatalog.h"
#include "lobby/LobbyStore.h"
#include "lobby/TableDirectory.h"
#include "store/Database.h"
#include "tables/TablesModule.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Runs the event loop until pred holds or ms pass, and returns false on timeout. With a predicate
// that is always false it acts as a pause that still delivers socket data and timer ticks.
template <class Pred> bool WaitFor(Pred pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        // Blocks for at most 20 ms waiting for events, so the predicate is checked again at least
        // that often.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Takes v by value so sorting leaves the caller's samples untouched. The index is p * size clamped
// to the last element, so p = 1.0 gives the maximum and p = 0.5 on four samples picks the third.
// Empty input gives 0.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// One running cardroomd process; Port stays 0 when no listening line was seen.
struct NodeProcess {
    std::unique_ptr<QProcess> Process;
    QString Id;
    int Port = 0;
};

NodeProcess StartNode(const cr::DatabaseUrl &url, const QString &id, bool demo, const QString &ini,
                      const QString &dataDir)
{
    NodeProcess n;
    n.Id = id;
    n.Process = std::make_unique<QProcess>();
    QStringList args{"--config",     ini,  "--database",     url.Display(), "--data-dir",        dataDir,
                     "--node-id",    id,   "--listen-plain", "0",           "--listen-blowfish", "-1",
                     "--listen-tls", "-1", "--listen-http",  "0",           "--live-tables",     "0"};
    // Run sets demo only for the first node.
    if (demo)
        args.prepend("--demo");
    // The node's errors go to this program's stderr, while stdout is kept for reading the port.
    n.Process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    n.Process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/cardroomd"), args);
    QString out;
    // Output arrives in pieces, so it accumulates until the listening line appears or the process
    // exits, for at most 60 s.
    WaitFor(
        [&] {
            out += QString::fromUtf8(n.Process->readAllStandardOutput());
            return out.contains(QLatin1String("listening")) || n.Process->state() == QProcess::NotRunning;
        },
        60000);
    const auto m = QRegularExpression(QStringLiteral("listening plain=(\\d+)")).match(out);
    // A port of 0 is how Run learns that the node did not start.
    n.Port = m.hasMatch() ? m.captured(1).toInt() : 0;
    return n;
}

struct Player {
    std::unique_ptr<QTcpSocket> Socket;
    cr::FrameCutter Cutter;
    int Index = 0;
    // Node is an index into the nodes vector; Table is a table id from the lobby directory.
    int Node = 0;
    int Table = 0;
    bool Ready = false; // registered and at the table
    // Set once the leases are read: the table runs on a node other than Node.
    bool Remote = false;
    // Clock time at which the outstanding procstate request was sent, or -1 when nothing is
    // outstanding; the tick only sends at -1.
    qint64 SentNs = -1;
};

std::string Frame(const std::string &xml)
{
    return cr::Frame(xml);
}

// The NOTIFY round trip between two connections of one database.
void NotifyRoundTrip(const cr::DatabaseUrl &url)
{
    // Two separate connections, so each notification crosses from one session to another.
    cr::Database sender, listener;
    sender.Open(url);
    listener.Open(url);
    std::vector<double> ms;
    QElapsedTimer clock;
    bool got = false;
    listener.Listen(QStringLiteral("bench_ping"), [&](const QString &, const QString &) { got = true; });
    for (int i = 0; i < 2000; ++i) {
        got = false;
        clock.start();
        // Timing starts before the send and ends when the listener's callback sets got, so each
        // sample includes the Exec call itself.
        sender.Exec(QStringLiteral("SELECT pg_notify('bench_ping', ?)"), {QString::number(i)});
        // A notification missing for 5 s ends the series, and the samples gathered so far are
        // still reported.
        if (!WaitFor([&] { return got; }, 5000))
            break;
        ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("postgresql NOTIFY round trip: %zu samples  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n",
                ms.size(), Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0));
}

void Run(int nodeCount, int players, int seconds)
{
    QString why;
    // Each run gets a fresh database, so nodes and registered players from an earlier run don't
    // carry over.
    const std::optional<cr::DatabaseUrl> url = cr::test::PostgresTestServer::Instance().FreshDatabase(&why);
    if (!url) {
        std::printf("no PostgreSQL: %s\n", qPrintable(why));
        return;
    }
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("cluster.ini"));
    {
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        // Raises the connection, registration and command limits far above what all players
        // arriving from one address need, and sets few password iterations so that registering is
        // cheap.
        f.write("[accounts]\npassword_iterations=1000\n[network]\nidle_timeout_seconds=600\n"
                "[limits]\nconnections_per_address=100000\nregistration_burst=100000\n"
                "registrations_per_hour=10000000\ncommand_burst=100000\ncommands_per_second=100000\n");
    }
    std::vector<NodeProcess> nodes;
    for (int i = 0; i < nodeCount; ++i) {
        // Each node gets its own data directory and an id n1, n2 and so on; nodeIndex later maps
        // lease holders back through these ids.
        const QString data = dir.filePath(QStringLiteral("n%1").arg(i + 1));
        nodes.push_back(StartNode(*url, QStringLiteral("n%1").arg(i + 1), i == 0, ini, data));
        if (!nodes.back().Port) {
            std::printf("node %d did not start\n", i + 1);
            return;
        }
    }
    // This process reads the lobby tables directly from the database the nodes share.
    cr::Database db;
    db.Open(*url);
    cr::TableDirectory directory;
    cr::LobbyStore::LoadInto(db, directory);
    std::vector<int> tables;
    for (const int sub : {cr::subcategory::Holdem, cr::subcategory::Omaha, cr::subcategory::Stud,
                          cr::subcategory::OmahaHiLo, cr::subcategory::StudHiLo})
        for (const cr::LobbyTable *t : directory.TablesIn(sub))
            if (cr::TablesModule::ConfigFor(*t))
                tables.push_back(t->Id);
    // At least one table, and at most one per two players: 60 players and 40 suitable tables give
    // 30 tables.
    const int tableCount = std::max(1, std::min<int>(static_cast<int>(tables.size()), players / 2));
    // Let the nodes share the tables out (each heartbeat hands idle tables past a node's share over).
    WaitFor([] { return false; }, 12000);

    std::vector<std::unique_ptr<Player>> all;
    QElapsedTimer clock;
    clock.start();
    std::vector<double> local, remote;
    bool measuring = false;
    for (int i = 0; i < players; ++i) {
        auto p = std::make_unique<Player>();
        p->Index = i;
        // Worked example: in a 3-node run, players 4 and 5 go to nodes 1 and 2 and share table
        // index 2.
        p->Node = i % nodeCount;
        // Two players a table, from neighbouring nodes of the round-robin.
        p->Table = tables[static_cast<std::size_t>((i / 2) % tableCount)];
        p->Socket = std::make_unique<QTcpSocket>();
        Player *raw = p.get();
        // Handles every reply frame for this player, stepping it through connect, register and
        // opening the table, then timing procstate answers. The handler captures Run's locals by
        // reference, so the sockets must be destroyed before Run returns; all.clear() below does
        // that.
        QObject::connect(raw->Socket.get(), &QTcpSocket::readyRead, [&, raw] {
            const QByteArray b = raw->Socket->readAll();
            raw->Cutter.Append(std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
            std::vector<std::string> bodies;
            raw->Cutter.Cut(bodies);
            for (const std::string &body : bodies) {
                if (body.find("<connect result=\"0\"") != std::string::npos) {
                    // Login names are unique per player within a run and include the node count.
                    const std::string name =
                        "cl" + std::to_string(nodeCount) + "x" + std::to_string(raw->Index);
                    raw->Socket->write(QByteArray::fromStdString(Frame(
                        "<objects><object name=\"user\"><uoregister loginname=\"" + name +
                        "\" password=\"pass1234\" firstname=\"Node\" lastname=\"Bench\" email=\"" + name +
                        "@bench.invalid\" showlocation=\"1\" location=\"Here\" sexid=\"1\" affiliateid=\"\" "
                        "advertisementid=\"\"/></object></objects>")));
                } else if (body.find("<uoregister result=\"0\"") != std::string::npos) {
                    raw->Socket->write(QByteArray::fromStdString(
                        Frame("<objects><object name=\"gameadapter\"><gaaction processid=\"" +
                              std::to_string(raw->Table) +
                              "\"><procinit password=\"\"/></gaaction></object></objects>")));
                } else if (body.find("<procinit ") != std::string::npos && !raw->Ready) {
                    raw->Ready = true;
                } else if (body.find("<procstate ") != std::string::npos && raw->SentNs >= 0) {
                    // Latency is recorded only inside the measuring window, but SentNs is cleared
                    // either way so the player can send again.
                    if (measuring)
                        (raw->Remote ? remote : local)
                            .push_back(static_cast<double>(clock.nsecsElapsed() - raw->SentNs) / 1e6);
                    raw->SentNs = -1;
                }
            }
        });
        // The connected handler is attached after connectToHost; this still works because signals
        // are delivered only once the event loop runs inside WaitFor.
        raw->Socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(nodes[raw->Node].Port));
        QObject::connect(raw->Socket.get(), &QTcpSocket::connected, [raw] {
            raw->Socket->write(
                QByteArray::fromStdString(Frame("<connect csaid=\"1\" csabuild=\"201003183\"/>")));
        });
        all.push_back(std::move(p));
    }
    // Waits up to 60 s. Players still not ready send no requests and show up in the ready count of
    // the report.
    WaitFor([&] { return std::all_of(all.begin(), all.end(), [](const auto &p) { return p->Ready; }); },
            60000);
    // Who runs each table now; a player whose node is not that node plays across nodes.
    std::map<QString, int> nodeIndex;
    // Maps the node ids found in lease records back to indices into nodes.
    for (int i = 0; i < nodeCount; ++i)
        nodeIndex[nodes[static_cast<std::size_t>(i)].Id] = i;
    std::map<int, int> tablesPerNode;
    for (const int t : tables) // every cash table, played or resting with robots
        if (const auto lease = cr::ClusterStore(db).Holder(QStringLiteral("table"), t))
            ++tablesPerNode[nodeIndex[lease->Node]];
    for (auto &p : all) {
        const auto lease = cr::ClusterStore(db).Holder(QStringLiteral("table"), p->Table);
        // A player whose table has no lease counts as local.
        p->Remote = lease && nodeIndex[lease->Node] != p->Node;
    }
    QTimer tick;
    int round = 0;
    // Fires every 10 ms. A player sends when Index % 50 matches round % 50, which gives each
    // player a turn every 50 ticks (500 ms); a player whose answer is still pending skips its
    // turn.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Every player asks twice a second, spread over the half second in 10 ms steps.
        ++round;
        for (auto &p : all)
            if (p->Ready && p->SentNs < 0 && (p->Index % 50) == round % 50) {
                p->SentNs = clock.nsecsElapsed();
                p->Socket->write(QByteArray::fromStdString(Frame(
                    "%" + std::to_string(p->Table) + ",1*<gaaction actiondispatcherid=\"1\" processid=\"" +
                    std::to_string(p->Table) + "\" sessionid=\"1\"><procstate/></gaaction>")));
            }
    });
    tick.start(10);
    WaitFor([] { return false; }, 1000); // warm up
    // Only answers that arrive from here until the window closes are recorded.
    measuring = true;
    QElapsedTimer window;
    window.start();
    WaitFor([] { return false; }, seconds * 1000);
    measuring = false;
    // The rate is taken over the measured window alone, leaving out the warm-up.
    const double elapsed = static_cast<double>(window.elapsed()) / 1000.0;
    tick.stop();
    int ready = 0;
    for (const auto &p : all)
        ready += p->Ready ? 1 : 0;
    std::printf("%d node(s): %d/%d players at %d of %zu cash tables; tables held per node:", nodeCount, ready,
                players, tableCount, tables.size());
    for (int i = 0; i < nodeCount; ++i)
        std::printf(" n%d=%d", i + 1, tablesPerNode[i]);
    std::printf(
        "\n  %.0f answers/s; same node: %zu  p50 %.2f ms  p99 %.2f ms; across nodes: %zu  p50 %.2f ms  "
        "p99 %.2f ms\n",
        static_cast<double>(local.size() + remote.size()) / elapsed, local.size(), Percentile(local, 0.5),
        Percentile(local, 0.99), remote.size(), Percentile(remote, 0.5), Percentile(remote, 0.99));
    // Flushes so the figures appear before the nodes are stopped, even when stdout is a pipe.
    std::fflush(stdout);
    // Destroys the sockets, and their handlers with them, while the locals those handlers
    // reference are still alive.
    all.clear();
    for (NodeProcess &n : nodes) {
        // Asks each node to stop, then waits up to 30 s for it to exit.
        n.Process->terminate();
        n.Process->waitForFinished(30000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An unset variable gives the default, and a set but non-numeric value reads as 0.
    const int players = qEnvironmentVariableIsSet("CR_CLUSTER_PLAYERS")
                            ? qEnvironmentVariableIntValue("CR_CLUSTER_PLAYERS")
                            : 60;
    const int seconds = qEnvironmentVariableIsSet("CR_CLUSTER_SECONDS")
                            ? qEnvironmentVariableIntValue("CR_CLUSTER_SECONDS")
                            : 8;
    QString why;
    // The notification round trip uses its own fresh database. With no PostgreSQL available, the
    // program prints why and exits with 0.
    if (const auto url = cr::test::PostgresTestServer::Instance().FreshDatabase(&why))
        NotifyRoundTrip(*url);
    else {
        std::printf("no PostgreSQL: %s\n", qPrintable(why));
        return 0;
    }
    // Runs 1, 2 and 3 nodes in turn, with the same player count and duration each time.
    for (const int n : {1, 2, 3})
        Run(n, players, seconds);
    return 0;
}
