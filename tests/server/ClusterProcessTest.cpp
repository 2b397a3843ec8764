// Three cardroomd processes on one PostgreSQL database, played through by two players over
// the protocol (the wire client of the server tests): they sit at one table from different
// nodes and play hands to a showdown; the node running the table is killed with SIGKILL;
// another node takes the table over and pays the seats back; the players reconnect to a
// live node of their host list and play on. Balances plus seat money stay constant.
#include "TableTestClient.h"

#include "cluster/ClusterStore.h"
#include "store/Database.h"

#include <QProcess>
#include <QRegularExpression>
#include <csignal>

using namespace crtest;

namespace {

constexpr int Table = 113; // NL Hold'em, real money, buy-in $10 to $50
constexpr int Dollars = 2;

class Node {
public:
    Node(const cr::DatabaseUrl &store, const QString &id, bool demo)
    {
        QStringList args{"--database",
                         store.Display(),
                         "--data-dir",
                         FDir.path(),
                         "--node-id",
                         id,
                         "--lease-seconds",
                         "3",
                         "--listen-plain",
                         "0",
                         "--listen-blowfish",
                         "-1",
                         "--listen-tls",
                         "-1",
                         "--listen-http",
                         "0",
                         "--robot-delay",
                         "0",
                         "--seed",
                         "11",
                         "--live-tables",
                         "0"};
        if (demo)
            args.prepend("--demo");
        FProcess.start(QDir(QStringLiteral(CR_BIN_DIR)).filePath(QStringLiteral("cardroomd")), args);
        FProcess.waitForStarted();
        QString out;
        WaitFor(
            [&] {
                out += QString::fromUtf8(FProcess.readAllStandardOutput());
                return out.contains(QLatin1String("listening")) || FProcess.state() == QProcess::NotRunning;
            },
            60000);
        const auto m = QRegularExpression(QStringLiteral("listening plain=(\\d+)")).match(out);
        Port = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (!Port)
            ADD_FAILURE() << "node " << id.toStdString()
                          << " did not start: " << FProcess.readAllStandardError().toStdString();
        Id = id;
    }
    ~Node() { Stop(); }
    void Kill()
    {
        FProcess.kill(); // SIGKILL: no shutdown code runs
        FProcess.waitForFinished(10000);
    }
    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(FProcess.processId()), SIGTERM);
        WaitFor([&] { return FProcess.state() == QProcess::NotRunning; }, 30000);
    }
    bool Running() const { return FProcess.state() == QProcess::Running; }

    QString Id;
    int Port = 0;

private:
    QTemporaryDir FDir;
    QProcess FProcess;
};

// A player with a host list: connects to the first live node of it.
struct Player {
    std::string Name, Password;
    std::unique_ptr<TablePlayer> At;
    QString NodeId;
    int UserId = 0;

    bool Connect(const std::vector<Node *> &hosts, int skip = -1)
    {
        for (int i = 0; i < static_cast<int>(hosts.size()); ++i) {
            if (i == skip || !hosts[i]->Running())
                continue;
            At = std::make_unique<TablePlayer>(hosts[i]->Port, Table);
            if (!At->Wire().Connected() || !At->Login(Name, Password))
                continue;
            NodeId = hosts[i]->Id;
            UserId = At->UserId();
            return true;
        }
        return false;
    }
    // Enters the table and sits with $10 at the seat given; true once seated.
    bool Sit(int seat)
    {
        At->CheckEnter();
        if (At->Until("procinit").Name() != "procinit")
            return false;
        At->Game("<sit seat=\"" + std::to_string(seat) + "\" amount=\"10.00\"/>");
        return At->Until("sit").Int("seat") == seat;
    }
};

struct Play {
    int Hands = 0;
    int Showdowns = 0;
};

// Both players call or check whatever comes until enough hands ended.
Play PlayHands(Player &a, int seatA, Player &b, int seatB, int hands)
{
    Play played;
    const auto act = [](Player &p, int seat, const GameElement &e) {
        if (e.Name() == "turn" && e.Int("seat") == seat)
            p.At->Game(e.Str("options").find("check") != std::string::npos ? "<act type=\"check\"/>"
                                                                           : "<act type=\"call\"/>");
    };
    for (int rounds = 0; played.Hands < hands && rounds < 3000; ++rounds) {
        for (GameElement e = a.At->Next(20); e.Node; e = a.At->Next(0)) {
            act(a, seatA, e);
            played.Showdowns += e.Name() == "show" ? 1 : 0;
            played.Hands += e.Name() == "handend" ? 1 : 0;
        }
        for (GameElement e = b.At->Next(20); e.Node; e = b.At->Next(0))
            act(b, seatB, e);
    }
    return played;
}

} // namespace

TEST(ClusterProcess, ThreeNodesSurviveTheKillOfTheOneRunningTheTable)
{
    QString why;
    const std::optional<cr::DatabaseUrl> store = cr::test::PostgresTestServer::Instance().FreshDatabase(&why);
    if (!store)
        GTEST_SKIP() << "several nodes need PostgreSQL, which cannot start here: " << why.toStdString();
    cr::Database db;
    db.Open(*store);
    // Heads-up without robots: every chip at the table belongs to one of the two players.
    db.Migrate(cr::TablesModule().Migrations());
    cr::TablesModule::SetTableRobots(db, Table, 0);

    Node n1(*store, QStringLiteral("n1"), true);
    Node n2(*store, QStringLiteral("n2"), false);
    Node n3(*store, QStringLiteral("n3"), false);
    ASSERT_TRUE(n1.Port && n2.Port && n3.Port);
    std::vector<Node *> nodes{&n1, &n2, &n3};

    Player alice{"demo1", "demo1pass", {}, {}, 0};
    Player bob{"demo2", "demo2pass", {}, {}, 0};
    ASSERT_TRUE(alice.Connect({&n2, &n3, &n1}));
    ASSERT_TRUE(bob.Connect({&n3, &n1, &n2}));
    ASSERT_NE(alice.NodeId, bob.NodeId);
    const auto money = [&] {
        std::int64_t total = 0;
        for (const int user : {alice.UserId, bob.UserId}) {
            const cr::Balance b = cr::Ledger(db).BalanceOf(user, Dollars);
            total += b.Available;
        }
        return total +
               db.Scalar(QStringLiteral("SELECT COALESCE(SUM(chips), 0) FROM table_seats"))->toLongLong();
    };
    const std::int64_t start = money();

    ASSERT_TRUE(alice.Sit(1));
    ASSERT_TRUE(bob.Sit(2));
    const auto owner = [&] {
        const auto lease = cr::ClusterStore(db).Holder(QStringLiteral("table"), Table);
        return lease ? lease->Node : QString();
    };
    const QString first = owner();
    ASSERT_FALSE(first.isEmpty()); // the players sit on two nodes: at least one plays across nodes

    const Play before = PlayHands(alice, 1, bob, 2, 3);
    EXPECT_GE(before.Hands, 3);
    EXPECT_GE(before.Showdowns, 1);

    // The node running the table dies at once, whatever the hand was doing.
    Node *victim = *std::find_if(nodes.begin(), nodes.end(), [&](Node *n) { return n->Id == first; });
    victim->Kill();
    // Past its lease another node pays the seats back (a hand in play is called off).
    ASSERT_TRUE(WaitFor(
        [&] {
            return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM table_seats WHERE table_id = ?"), {Table})
                       ->toInt() == 0;
        },
        30000));
    EXPECT_EQ(money(), start) << "the takeover paid back exactly what was at the table";
    for (const int user : {alice.UserId, bob.UserId})
        EXPECT_EQ(cr::Ledger(db).BalanceOf(user, Dollars).Reserved, 0);

    // Whoever was connected to the dead node reconnects to the next host of the list.
    for (Player *p : {&alice, &bob}) {
        if (p->NodeId == first) {
            ASSERT_TRUE(p->Connect(nodes));
        }
    }
    ASSERT_TRUE(alice.Sit(1));
    ASSERT_TRUE(bob.Sit(2));
    const QString second = owner();
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    const Play after = PlayHands(alice, 1, bob, 2, 2);
    EXPECT_GE(after.Hands, 2);

    // Both stand up; every chip is back in the balances.
    alice.At->Game("<stand/>");
    bob.At->Game("<stand/>");
    ASSERT_TRUE(WaitFor(
        [&] {
            return cr::Ledger(db).BalanceOf(alice.UserId, Dollars).Reserved == 0 &&
                   cr::Ledger(db).BalanceOf(bob.UserId, Dollars).Reserved == 0;
        },
        30000));
    EXPECT_EQ(money(), start);
    for (Node *n : nodes)
        n->Stop();
    EXPECT_EQ(money(), start);
}
