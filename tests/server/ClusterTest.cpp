// Several cardroomd nodes on one PostgreSQL database, in one test process: table leases and
// the takeover of a dead node's tables (its players paid back exactly once), one login per
// account across nodes, and the lobby following a table run on another node.
#include "StoreEngines.h"
#include "TableTestClient.h"

#include "cluster/ClusterModule.h"
#include "cluster/ClusterStore.h"
#include "lobby/LobbyModule.h"
#include "protocol/ConnectionHub.h"
#include "tournaments/TournamentsModule.h"

using namespace crtest;

namespace {

constexpr int NoLimitTable = 113; // NL Hold'em, real money, buy-in $10 to $50
// Currency number that Balance passes to the ledger, so every balance check reads the same account
// the $10 buy-ins come from.
constexpr int Dollars = 2;

// Reaches the cluster module through the server's module registry so the tests can fire its
// heartbeat and move its clock by hand instead of waiting on timers.
cr::ClusterModule &ClusterOf(cr::CardRoomServer &server)
{
    return *dynamic_cast<cr::ClusterModule *>(server.Services().FindModule(cr::ClusterModule::ModuleName));
}

// The lobby directory of one node: what that node's lobby lists, including tables whose lease is
// held by the other node.
cr::TableDirectory &DirectoryOf(cr::CardRoomServer &server)
{
    return dynamic_cast<cr::LobbyModule *>(server.Services().FindModule("lobby"))->Directory();
}

// Two nodes, "node-a" and "node-b", sharing a fresh PostgreSQL database.
class TwoNodes : public ::testing::Test {
protected:
    // Each test gets its own empty database, so leases, sessions and seat rows never leak between
    // tests; without PostgreSQL the test is skipped rather than failed.
    void SetUp() override
    {
        QString why;
        Store = cr::test::PostgresTestServer::Instance().FreshDatabase(&why);
        if (!Store)
            GTEST_SKIP() << "several nodes need PostgreSQL, which cannot start here: " << why.toStdString();
        // node-a starts first, and the tests expect it to be the one holding the table lease and
        // the tournament role when node-b starts.
        A = Node("node-a");
        ASSERT_TRUE(A->Start());
        B = Node("node-b");
        ASSERT_TRUE(B->Start());
        // No hand starts by itself: the tests move the tables.
        TablesOf(A->Server()).SetTiming({0, 3600000});
        TablesOf(B->Server()).SetTiming({0, 3600000});
    }
    // Both nodes point at the same database and differ only in their node id, which is what makes
    // them one cluster.
    std::unique_ptr<TestServer> Node(const char *id)
    {
        return std::make_unique<TestServer>([this, id](cr::ServerConfig &c) {
            c.DatabaseFile = Store->Display();
            c.NodeId = QString::fromLatin1(id);
            c.Seed = 7;
        });
    }
    cr::CardRoomServer &ServerA() { return A->Server(); }
    cr::CardRoomServer &ServerB() { return B->Server(); }
    // Balances are read through node-b's handle because several tests destroy node-a first; the
    // database is shared, so node-a's writes are seen all the same.
    cr::Balance Balance(int userId) { return cr::Ledger(ServerB().Services().Db).BalanceOf(userId, Dollars); }
    // Empty when no node holds the table's lease, otherwise the holder's node id.
    QString LeaseHolder(int tableId)
    {
        const auto lease = cr::ClusterStore(ServerB().Services().Db).Holder(QStringLiteral("table"), tableId);
        return lease ? lease->Node : QString();
    }
    // Persisted seat rows of the table: 1 while the player sits, 0 once a node has settled the
    // seat and paid the stack back.
    int SavedSeats(int tableId)
    {
        return ServerB()
            .Services()
            .Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM table_seats WHERE table_id = ?"), {tableId})
            ->toInt();
    }

    // Empty when PostgreSQL could not start, in which case SetUp skips before any node exists.
    std::optional<cr::DatabaseUrl> Store;
    // Reset in the middle of a test to stop a node cleanly; B outlives A in every test.
    std::unique_ptr<TestServer> A, B;
};

// Sits the player down with $10 at the first free seat of a table running on its node.
void Sit(TablePlayer &me, cr::TableProcess &table)
{
    // Waits for procinit before looking for a seat, so the engine state read below is the one the
    // player joined.
    me.CheckEnter();
    ASSERT_EQ(me.Until("procinit").Name(), "procinit");
    // Stays 0 if no seat is free; the scan stops at the first free seat.
    int seat = 0;
    for (int n = 1; n <= table.Engine().SeatCount() && seat == 0; ++n)
        if (!table.Engine().Seat(n).FOccupied)
            seat = n;
    // $10 at the table shows up as 100000 in the ledger's Reserved field, the figure the tests
    // check.
    me.Game("<sit seat=\"" + std::to_string(seat) + "\" amount=\"10.00\"/>");
    // The sit reply carries the seat the table gave, which must be the one asked for.
    ASSERT_EQ(me.Until("sit").Int("seat"), seat);
}

} // namespace

TEST_F(TwoNodes, EachNodeHasItsNumberAndATableRunsOnlyWhereItIsLeased)
{
    EXPECT_TRUE(ClusterOf(ServerA()).Active());
    EXPECT_NE(ClusterOf(ServerA()).NodeNumber(), ClusterOf(ServerB()).NodeNumber());
    // Counted from node-b's view, so node-b sees node-a's heartbeat as well as its own.
    EXPECT_EQ(ClusterOf(ServerB()).LiveNodeCount(), 2);

    ASSERT_NE(TablesOf(ServerA()).Table(NoLimitTable), nullptr);
    EXPECT_EQ(LeaseHolder(NoLimitTable), QStringLiteral("node-a"));
    // node-b refuses to open a table whose lease another node holds.
    EXPECT_EQ(TablesOf(ServerB()).Table(NoLimitTable), nullptr) << "node-a runs it";
    // Owner turns a resource into the node number of its lease holder, here node-a's.
    EXPECT_EQ(ClusterOf(ServerB()).Owner(QStringLiteral("table"), NoLimitTable),
              ClusterOf(ServerA()).NodeNumber());

    // The heartbeat keeps the lease of a table in use; a clean stop frees it.
    TablePlayer watcher(ServerA(), NoLimitTable);
    ASSERT_TRUE(watcher.Login("demo5", "demo5pass"));
    watcher.CheckEnter();
    ASSERT_EQ(watcher.Until("procinit").Name(), "procinit");
    // Called by hand because tests drive the heartbeat themselves; with a watcher at the table the
    // renewal keeps node-a as holder.
    ClusterOf(ServerA()).HeartbeatTimerTimer();
    EXPECT_EQ(LeaseHolder(NoLimitTable), QStringLiteral("node-a"));
    // Destroying the server is a clean stop: the lease is freed at once, with no LeaseMs to wait
    // out.
    A.reset();
    EXPECT_EQ(LeaseHolder(NoLimitTable), QString());
    // Asking node-b for the table is what opens it there, after the check above proved the lease
    // was free, and that opening takes the lease.
    EXPECT_NE(TablesOf(ServerB()).Table(NoLimitTable), nullptr);
    EXPECT_EQ(LeaseHolder(NoLimitTable), QStringLiteral("node-b"));
}

TEST_F(TwoNodes, ADeadNodesTableIsTakenOverAfterItsLeaseAndItsPlayersArePaidBackOnce)
{
    cr::TableProcess *table = TablesOf(ServerA()).Table(NoLimitTable);
    ASSERT_NE(table, nullptr);
    TablePlayer me(ServerA(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo1", "demo1pass"));
    const cr::Balance before = Balance(me.UserId());
    Sit(me, *table);
    ASSERT_EQ(SavedSeats(NoLimitTable), 1);
    const cr::Balance seated = Balance(me.UserId());
    // The $10 buy-in moved from Available to Reserved; the sum of the two did not change.
    EXPECT_EQ(seated.Reserved, 100000);
    EXPECT_EQ(seated.Available + seated.Reserved, before.Available + before.Reserved);

    // While node-a's lease runs, node-b leaves its table and its money alone.
    ClusterOf(ServerB()).HeartbeatTimerTimer();
    // Seat rows and reservation stay untouched, since node-b's clock has not passed node-a's last
    // renewal plus LeaseMs.
    EXPECT_EQ(SavedSeats(NoLimitTable), 1);
    EXPECT_EQ(Balance(me.UserId()).Reserved, 100000);

    // node-a stops renewing (as a killed node does): past the lease node-b adopts the seat.
    ClusterOf(ServerB()).AdvanceClock(ClusterOf(ServerB()).LeaseMs() + 1000);
    ClusterOf(ServerB()).HeartbeatTimerTimer();
    // Adoption deletes the dead node's seat rows and turns the reserved stack back into available
    // money.
    EXPECT_EQ(SavedSeats(NoLimitTable), 0);
    const cr::Balance adopted = Balance(me.UserId());
    EXPECT_EQ(adopted.Reserved, 0);
    // Available equal to before is the exactly-once check: $10 came back and nothing was added on
    // top.
    EXPECT_EQ(adopted.Available, before.Available) << "the $10 stack came back, nothing more";

    // node-a wakes up: its heartbeat finds the lease gone and the table stops there unpaid;
    // neither that nor its later shutdown pays the player a second time.
    ClusterOf(ServerA()).HeartbeatTimerTimer();
    // node-a's heartbeat finds another holder and closes the table locally, without settling seats
    // node-b already settled.
    EXPECT_EQ(TablesOf(ServerA()).TableCount(), 0u);
    EXPECT_EQ(me.Until("procclose").Str("reason"), "This table moved to another server.");
    // The clean stop that follows must not pay the player a second time either; the balances below
    // prove it did not.
    A.reset();
    const cr::Balance after = Balance(me.UserId());
    EXPECT_EQ(after.Available, before.Available);
    EXPECT_EQ(after.Reserved, 0);
    // After node-a is gone, asking node-b opens the table again.
    EXPECT_NE(TablesOf(ServerB()).Table(NoLimitTable), nullptr) << "the table opens again on a live node";
}

TEST_F(TwoNodes, ANodeThatLostItsTableNeverWritesItsSeatsAgain)
{
    cr::TableProcess *table = TablesOf(ServerA()).Table(NoLimitTable);
    ASSERT_NE(table, nullptr);
    TablePlayer me(ServerA(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo2", "demo2pass"));
    const cr::Balance before = Balance(me.UserId());
    Sit(me, *table);
    // node-b takes over while node-a's clock is left behind, the same stalled-node setup as the
    // test above.
    ClusterOf(ServerB()).AdvanceClock(ClusterOf(ServerB()).LeaseMs() + 1000);
    ClusterOf(ServerB()).HeartbeatTimerTimer();
    ASSERT_EQ(Balance(me.UserId()).Reserved, 0);
    // node-a stalled past its lease: before its heartbeat notices, the player stands up
    // there. The payback and the seat rows are refused, since node-b settled them.
    me.Game("<stand/>");
    // The stand is applied to node-a's in-memory table; only its writes to the database are
    // refused.
    ASSERT_TRUE(WaitFor([&] { return table->SeatOfUser(me.UserId()) == 0; }));
    EXPECT_EQ(SavedSeats(NoLimitTable), 0);
    const cr::Balance after = Balance(me.UserId());
    // Unchanged from before the sit: the stand did not pay back the stack node-b had already
    // returned.
    EXPECT_EQ(after.Available, before.Available);
    EXPECT_EQ(after.Reserved, 0);
}

TEST_F(TwoNodes, ALoginOnAnotherNodeEndsTheOlderSession)
{
    WireClient first(ServerA(), cr::Transport::Plain);
    const int userId = first.Login("demo3", "demo3pass");
    ASSERT_GT(userId, 0);
    // The session row records which node the account is logged in on.
    const auto row = cr::ClusterStore(ServerA().Services().Db).SessionOf(userId);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Node, ClusterOf(ServerA()).NodeNumber());

    WireClient second(ServerB(), cr::Transport::Plain);
    ASSERT_EQ(second.Login("demo3", "demo3pass"), userId);
    // The older connection on node-a is told to log out even though the new login came through
    // node-b.
    const auto kicked = first.Expect("uologout");
    EXPECT_EQ(std::string(kicked->child("object").child("uologout").attribute("reason").value()),
              "You have logged in from another computer.");
    EXPECT_TRUE(ServerA().Services().Hub.ConnectionsOfUser(userId).empty());
    EXPECT_EQ(ServerB().Services().Hub.ConnectionsOfUser(userId).size(), 1u);
    // The session row now names node-b, so a later login anywhere knows which node to reach.
    EXPECT_EQ(cr::ClusterStore(ServerA().Services().Db).SessionOf(userId)->Node,
              ClusterOf(ServerB()).NodeNumber());

    // Logging out releases the account everywhere.
    second.Request("user", "<uologout userid=\"" + std::to_string(userId) + "\"/>");
    ASSERT_TRUE(WaitFor([&] { return ServerB().Services().Hub.ConnectionsOfUser(userId).empty(); }));
    // Logging out deletes the session row instead of leaving it pointing at node-b.
    EXPECT_FALSE(cr::ClusterStore(ServerA().Services().Db).SessionOf(userId));
}

TEST_F(TwoNodes, ADeadNodesLoginsAreReleased)
{
    WireClient first(ServerA(), cr::Transport::Plain);
    const int userId = first.Login("demo4", "demo4pass");
    ASSERT_GT(userId, 0);
    // node-a never logs the user out; node-b's heartbeat past the lease drops the session rows of
    // a node that stopped renewing.
    ClusterOf(ServerB()).AdvanceClock(ClusterOf(ServerB()).LeaseMs() + 1000);
    ClusterOf(ServerB()).HeartbeatTimerTimer();
    EXPECT_FALSE(cr::ClusterStore(ServerB().Services().Db).SessionOf(userId));
}

TEST_F(TwoNodes, TheLobbyOfEveryNodeFollowsATableRunOnAnother)
{
    WireClient watcher(ServerB(), cr::Transport::Plain);
    ASSERT_GT(watcher.Login("demo5", "demo5pass"), 0);
    cr::TableProcess *table = TablesOf(ServerA()).Table(NoLimitTable);
    ASSERT_NE(table, nullptr);
    TablePlayer me(ServerA(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo6", "demo6pass"));
    // Revision of the cached table list before the sit; a changed revision later proves node-b
    // renewed its cache.
    const std::uint64_t revision = DirectoryOf(ServerB()).TablesRevision(
        DirectoryOf(ServerB()).FindTable(NoLimitTable)->ListedSubCategory());
    Sit(me, *table);

    // Polled because node-a's change reaches node-b's directory through cluster messages, not in
    // the same call.
    const auto seatedOnB = [&] {
        const cr::LobbyTable *listed = DirectoryOf(ServerB()).FindTable(NoLimitTable);
        return std::any_of(listed->Players.begin(), listed->Players.end(),
                           [&](const cr::LobbySeat &s) { return s.UserId == me.UserId(); });
    };
    ASSERT_TRUE(WaitFor(seatedOnB)) << "node-b's lobby shows the player seated on node-a";
    const cr::LobbyTable &onA = *DirectoryOf(ServerA()).FindTable(NoLimitTable);
    const cr::LobbyTable &onB = *DirectoryOf(ServerB()).FindTable(NoLimitTable);
    // Compared index by index, so node-b must keep the players in node-a's order as well as their
    // names and chips.
    ASSERT_EQ(onB.Players.size(), onA.Players.size());
    for (std::size_t i = 0; i < onA.Players.size(); ++i) {
        EXPECT_EQ(onB.Players[i].Name, onA.Players[i].Name);
        EXPECT_EQ(onB.Players[i].Chips, onA.Players[i].Chips);
    }
    EXPECT_NE(DirectoryOf(ServerB()).TablesRevision(onB.ListedSubCategory()), revision)
        << "node-b's cached list replies are renewed";
    // node-b's connections got the change pushed, as for a table of its own.
    const auto push = watcher.Expect("apupdateprocess");
    // The push names the table by its process id, the same number as the table id.
    EXPECT_EQ(push->child("object").child("apupdateprocess").attribute("processid").as_int(), NoLimitTable);
}

TEST_F(TwoNodes, PlayersOnTwoNodesPlayHandsToAShowdownAtOneTable)
{
    cr::TableProcess *table = TablesOf(ServerA()).Table(NoLimitTable);
    ASSERT_NE(table, nullptr);
    TablePlayer here(ServerA(), NoLimitTable);
    ASSERT_TRUE(here.Login("demo1", "demo1pass"));
    // node-b acts as a relay for this player; the table itself stays on node-a.
    TablePlayer there(ServerB(), NoLimitTable); // connected to node-b, which does not run the table
    ASSERT_TRUE(there.Login("demo2", "demo2pass"));
    ASSERT_EQ(TablesOf(ServerB()).Table(NoLimitTable), nullptr);

    // Money held by the two players outside and inside the table; robot chips are subtracted
    // because no player's balance paid for them. It must stay equal to start through sits and
    // hands.
    const auto conserved = [&] {
        return Balance(here.UserId()).Available + Balance(there.UserId()).Available +
               table->Engine().TotalChips() - table->RobotChipsIn();
    };
    const std::int64_t start = conserved();
    // Set only now so no hand starts before both players are seated.
    TablesOf(ServerA()).SetTiming({0, 1}); // hands follow each other once people sit
    Sit(here, *table);
    Sit(there, *table); // every message of the remote player went through node-b and back
    const int mySeat = table->SeatOfUser(here.UserId());
    const int theirSeat = table->SeatOfUser(there.UserId());
    ASSERT_GT(theirSeat, 0);
    // The remote player's buy-in is reserved in the shared ledger just as for a local one.
    EXPECT_EQ(Balance(there.UserId()).Reserved, 100000);
    EXPECT_EQ(conserved(), start);

    int hands = 0, showdowns = 0;
    bool sawOwnCards = false;
    // A calling station: it checks when check is offered and calls otherwise, so neither player
    // folds and hands go to showdown.
    const auto play = [&](TablePlayer &p, int seat, const GameElement &e) {
        if (e.Name() == "turn" && e.Int("seat") == seat)
            p.Game(e.Str("options").find("check") != std::string::npos ? "<act type=\"check\"/>"
                                                                       : "<act type=\"call\"/>");
    };
    // Three hands are enough; the round cap ends the loop if hands stop coming. Each round drains
    // one player's messages, waiting 20 ms for the first and none after.
    for (int rounds = 0; hands < 3 && rounds < 4000; ++rounds) {
        for (GameElement e = here.Next(20); e.Node; e = here.Next(0))
            play(here, mySeat, e);
        for (GameElement e = there.Next(20); e.Node; e = there.Next(0)) {
            play(there, theirSeat, e);
            // Hole cards of the local player reach the remote one hidden as xx xx after crossing
            // from node-a to node-b.
            if (e.Name() == "deal" && e.Int("seat") == mySeat) {
                EXPECT_EQ(e.Str("cards"), "xx xx") << "another player's cards crossed nodes face up";
            }
            if (e.Name() == "deal" && e.Int("seat") == theirSeat)
                sawOwnCards = e.Str("cards").find("xx") == std::string::npos;
            if (e.Name() == "show")
                ++showdowns;
            if (e.Name() == "handend") {
                ++hands;
                EXPECT_EQ(conserved(), start) << "after hand " << e.Str("handid");
            }
        }
        // A player with no chips left cannot start another hand, so the loop ends early.
        if (table->Engine().Seat(theirSeat).FStack == 0 || table->Engine().Seat(mySeat).FStack == 0)
            break;
    }
    EXPECT_GE(hands, 1);
    EXPECT_GE(showdowns, 1) << "two calling stations reach showdowns";
    EXPECT_TRUE(sawOwnCards);

    // The remote player's connection closes: node-a's table learns it.
    there.Wire().Socket().disconnectFromHost();
    // Either outcome counts: the table may free the seat or only mark the player disconnected.
    ASSERT_TRUE(WaitFor([&] {
        return !table->Engine().Seat(theirSeat).FOccupied || !table->Engine().Seat(theirSeat).FConnected;
    }));
}

TEST_F(TwoNodes, MessagesBetweenNodesKeepTheirOrderWhateverTheirLength)
{
    std::vector<QString> got;
    // Registered on node-b before anything is sent, so no probe arrives with no handler; the
    // sender must be node-a's number.
    ClusterOf(ServerB()).Handle(QStringLiteral("probe"), [&](int from, const QString &body) {
        EXPECT_EQ(from, ClusterOf(ServerA()).NodeNumber());
        got.push_back(body);
    });
    // Short ones ride in the notification, a long one waits in the messages table.
    const std::vector<QString> sent{QStringLiteral("one"), QString(20000, QLatin1Char('x')),
                                    QStringLiteral("three"), QString::fromUtf8("f\u00fcnf \u00e9t\u00e9 <&>"),
                                    QString(9000, QLatin1Char('y'))};
    for (const QString &body : sent)
        ClusterOf(ServerA()).Send(ClusterOf(ServerB()).NodeNumber(), QStringLiteral("probe"), body);
    ASSERT_TRUE(WaitFor([&] { return got.size() == sent.size(); }));
    // Same contents in the same order, even though long bodies travel a different way from short
    // ones.
    EXPECT_EQ(got, sent);
    // Counted after all bodies arrived; a read message that stayed in the table would make this
    // non-zero.
    EXPECT_EQ(
        ServerB().Services().Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM cluster_messages"))->toInt(), 0)
        << "read messages are deleted";
}

TEST_F(TwoNodes, OneNodeRunsTheTournamentsAndAnotherTakesThemOnWhenItDies)
{
    const auto tournaments = [](cr::CardRoomServer &server) -> cr::TournamentsModule & {
        return *dynamic_cast<cr::TournamentsModule *>(server.Services().FindModule("tournaments"));
    };
    // Waited for because node-a loads its tournaments after startup, not inside Start.
    ASSERT_TRUE(WaitFor([&] { return tournaments(ServerA()).TournamentCount() > 0; }));
    EXPECT_TRUE(tournaments(ServerA()).RunsHere());
    EXPECT_FALSE(tournaments(ServerB()).RunsHere())
        << "a second runner would cancel the first one's tournaments";
    // While node-a's lease is fresh, node-b's heartbeat does not take the runner role and node-b
    // loads no tournaments.
    ClusterOf(ServerB()).HeartbeatTimerTimer();
    EXPECT_FALSE(tournaments(ServerB()).RunsHere());
    EXPECT_EQ(tournaments(ServerB()).TournamentCount(), 0u);

    // One second past the lease without node-a renewing, node-b takes the role and then loads the
    // tournaments.
    ClusterOf(ServerB()).AdvanceClock(ClusterOf(ServerB()).LeaseMs() + 1000);
    ClusterOf(ServerB()).HeartbeatTimerTimer();
    EXPECT_TRUE(tournaments(ServerB()).RunsHere());
    ASSERT_TRUE(WaitFor([&] { return tournaments(ServerB()).TournamentCount() > 0; }));
}

TEST_F(TwoNodes, ACleanStopHandsTheTournamentsOnAtOnce)
{
    const auto tournaments = [](cr::CardRoomServer &server) -> cr::TournamentsModule & {
        return *dynamic_cast<cr::TournamentsModule *>(server.Services().FindModule("tournaments"));
    };
    ASSERT_TRUE(tournaments(ServerA()).RunsHere());
    A.reset();
    // A clean stop frees the runner lease, so node-b's very next heartbeat takes over with no
    // clock moved.
    ClusterOf(ServerB()).HeartbeatTimerTimer(); // no lease to wait for
    EXPECT_TRUE(tournaments(ServerB()).RunsHere());
}
