// A person plays cash-table hands against robots over loopback: entering, buying in,
// acting, showdowns, hole cards kept private, chips adding up, hand records, leaving.
#include "StoreEngines.h"
#include "TableTestClient.h"

#include "cashier/Money.h"
#include "lobby/LobbyModule.h"

#include <set>

using namespace crtest;

namespace {

constexpr int NoLimitTable = 113; // NL Hold'em, real money, $0.25/$0.50, buy-in $10 to $50

// Everything the user owns in the table's currency plus every chip at the table, less the
// chips the robots were handed: it never changes while people play.
std::int64_t Conserved(TableRig &rig, int userId, cr::TableProcess &table)
{
    // A buy-in only moves money, so the sum stays put: sitting with 40.00 lowers Available by
    // 400000 and raises TotalChips by 400000. RobotChipsIn is taken off because the robots' chips
    // never came from a user's balance.
    return rig.BalanceOf(userId, 2).Available + table.Engine().TotalChips() - table.RobotChipsIn();
}

// Enters the table, checks the snapshot and sits down with the buy-in at the first free seat.
int EnterAndSit(TablePlayer &me, cr::TableProcess &table, const std::string &buyIn)
{
    // CheckEnter is followed by Next, not Until, so the gacheckenter reply must be the very next
    // element and procinit the one after; anything sent in between fails these name checks.
    me.CheckEnter();
    const GameElement check = me.Next();
    EXPECT_EQ(check.Name(), "gacheckenter");
    EXPECT_EQ(check.Str("password"), "0");
    const GameElement init = me.Next();
    EXPECT_EQ(init.Name(), "procinit");
    EXPECT_EQ(init.Str("game"), "holdem");
    EXPECT_EQ(init.Str("minbuyin"), "10.00");
    // Takes the lowest unoccupied seat; if every seat is taken, seat stays 0 and the sit request
    // names seat 0.
    int seat = 0;
    for (int n = 1; n <= table.Engine().SeatCount() && seat == 0; ++n)
        if (!table.Engine().Seat(n).FOccupied)
            seat = n;
    me.Game("<sit seat=\"" + std::to_string(seat) + "\" amount=\"" + buyIn + "\"/>");
    // Until skips every element that is not a sit. The stack is compared as text, so callers must
    // write buyIn as the server formats it, with two decimals ("40.00", not "40").
    const GameElement sit = me.Until("sit");
    EXPECT_EQ(sit.Int("seat"), seat);
    EXPECT_EQ(sit.Int("userid"), me.UserId());
    EXPECT_EQ(sit.Str("stack"), buyIn);
    return seat;
}

} // namespace

// Plays up to twelve hands as a calling station and checks after every hand end that the user's
// money and the table's chips still add up.
TEST(TablePlay, HandsAgainstRobotsReachShowdownsAndChipsAddUp)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    TablePlayer me(rig.Server.Server(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo1", "demo1pass"));
    cr::TableProcess &table = *rig.Tables().Table(NoLimitTable);
    // A second player watches without sitting: the hole cards of others stay hidden from him.
    TablePlayer watcher(rig.Server.Server(), NoLimitTable);
    ASSERT_TRUE(watcher.Login("demo2", "demo2pass"));
    watcher.CheckEnter();
    ASSERT_EQ(watcher.Until("procinit").Name(), "procinit");

    // Both are read before the buy-in, so the checks below see 40.00 move from Available to
    // Reserved as 400000 units, and the same amount on the seat row in table_seats.
    const cr::Balance before = rig.BalanceOf(me.UserId(), 2);
    const std::int64_t conserved = Conserved(rig, me.UserId(), table);
    const int seat = EnterAndSit(me, table, "40.00");
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Available, before.Available - 400000);
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Reserved, before.Reserved + 400000);
    EXPECT_EQ(table.ReservedAt(seat), 400000);
    // The seat's money is on file, so a crash of the server cannot lose it.
    const auto onFile = [&](const char *column) {
        return rig.Db()
            .Scalar(
                QStringLiteral("SELECT %1 FROM table_seats WHERE table_id = ? AND user_id = ?").arg(column),
                {NoLimitTable, me.UserId()})
            .value_or(QVariant(-1))
            .toLongLong();
    };
    EXPECT_EQ(onFile("reserved"), 400000);
    EXPECT_EQ(onFile("chips"), 400000);

    int hands = 0;
    int showdowns = 0;
    std::set<std::string> myCards;
    // The loop ends after twelve hands, or earlier once our stack is 0 between hands, so hands can
    // be below twelve and is only required to be at least one.
    while (hands < 12) {
        const GameElement e = me.Next();
        ASSERT_TRUE(e.Node) << "the table stopped after " << hands << " hands";
        if (e.Name() == "deal" && e.Int("seat") == seat) {
            // Our own deal must hold no "xx" placeholder, while every other seat's deal reaches us
            // as exactly "xx xx".
            EXPECT_EQ(e.Str("cards").find("xx"), std::string::npos) << "own cards hidden: " << e.Str("cards");
            myCards.insert(e.Str("cards"));
        } else if (e.Name() == "deal") {
            EXPECT_EQ(e.Str("cards"), "xx xx") << "a robot's hole cards leaked";
        } else if (e.Name() == "turn" && e.Int("seat") == seat) {
            const std::string options = e.Str("options");
            // Never folds: check when offered, otherwise call, so hands regularly reach a show
            // element.
            me.Game(options.find("check") != std::string::npos ? "<act type=\"check\"/>"
                                                               : "<act type=\"call\"/>");
        } else if (e.Name() == "show") {
            ++showdowns;
        } else if (e.Name() == "handend") {
            ++hands;
            EXPECT_EQ(Conserved(rig, me.UserId(), table), conserved) << "after hand " << e.Str("handid");
        }
        // Tested after every element, not only at handend, so a bust stops the reading at once.
        if (table.Engine().Seat(seat).FStack == 0 && !table.Engine().HandInProgress())
            break; // busted: the rest is checked below
    }
    EXPECT_GE(hands, 1);
    EXPECT_GE(showdowns, 1) << "a calling station reaches showdowns";

    // The watcher saw the same deals with our cards face down.
    bool watcherSawMyDeal = false;
    // The first read gets a larger wait than the following ones; the loop ends at the first deal
    // to our seat or when Next yields no element.
    for (GameElement e = watcher.Next(2000); e.Node && !watcherSawMyDeal; e = watcher.Next(200))
        if (e.Name() == "deal" && e.Int("seat") == seat) {
            EXPECT_EQ(e.Str("cards"), "xx xx");
            watcherSawMyDeal = true;
        }
    EXPECT_TRUE(watcherSawMyDeal);

    // Every hand is on record: the whole deal, and the hand as this player saw it.
    const auto hands_on_record = rig.Tables().Hands().HandsOf(me.UserId(), 100);
    ASSERT_GE(hands_on_record.size(), 1u);
    const std::string mine = rig.Tables().Hands().ContentFor(hands_on_record.front(), me.UserId());
    // rfind with position 0 is a prefix test: the record must begin with the procinit the player
    // received.
    EXPECT_EQ(mine.rfind("<procinit", 0), 0u);
    EXPECT_NE(mine.find("<handstart"), std::string::npos);
    EXPECT_NE(mine.find("<handend"), std::string::npos);

    // Leaving pays the stack back and releases the reservation, in the middle of a hand too.
    me.Game("<stand/>");
    ASSERT_EQ(me.Until("stand").Int("seat"), seat);
    EXPECT_EQ(table.SeatOfUser(me.UserId()), 0);
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Reserved, before.Reserved);
    EXPECT_EQ(Conserved(rig, me.UserId(), table), conserved);
    EXPECT_EQ(onFile("chips"), -1) << "nothing on file once paid out";
}

// The player drops mid-turn; the table acts for the seat, deals it out, keeps it, and a new login
// gets the seat back in the snapshot.
TEST(TablePlay, DisconnectedPlayerIsActedForKeepsTheSeatAndGetsTheSnapshotBack)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(NoLimitTable);
    int seat = 0;
    int userId = 0;
    std::int64_t conserved = 0;
    {
        TablePlayer me(rig.Server.Server(), NoLimitTable);
        ASSERT_TRUE(me.Login("demo3", "demo3pass"));
        userId = me.UserId();
        conserved = Conserved(rig, userId, table);
        seat = EnterAndSit(me, table, "25.00");
        GameElement turn;
        do
            turn = me.Until("turn");
        while (turn.Node && turn.Int("seat") != seat);
        ASSERT_TRUE(turn.Node);
        // Aborting the socket during our own turn, then leaving the scope, destroys the client
        // without a stand or leave.
        me.Wire().Socket().abort(); // gone in the middle of our turn
    }
    // The actor moving off our seat is the sign that the table acted in our place.
    ASSERT_TRUE(WaitFor([&] { return table.Engine().ActorSeat() != seat; }));
    // The table checked or folded for us; the hand goes on or is over, the seat stays ours.
    EXPECT_FALSE(table.Engine().Seat(seat).FConnected);
    EXPECT_EQ(table.SeatOfUser(userId), seat);
    EXPECT_GT(table.Engine().Seat(seat).FStack, 0);
    // Conservation is checked only once no hand is in progress.
    ASSERT_TRUE(WaitFor([&] { return !table.Engine().HandInProgress(); }));
    EXPECT_EQ(Conserved(rig, userId, table), conserved);
    const auto last = rig.Tables().Hands().HandsOf(userId, 1);
    ASSERT_EQ(last.size(), 1u);
    const std::string record = rig.Tables().Hands().ContentFor(last.front(), userId);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(("<r>" + record + "</r>").c_str()));
    int actedFor = 0;
    for (const pugi::xml_node a : doc.child("r").children("action"))
        if (a.attribute("seat").as_int() == seat && std::string(a.attribute("timeout").value()) == "1") {
            EXPECT_TRUE(std::string(a.attribute("type").value()) == "check" ||
                        std::string(a.attribute("type").value()) == "fold");
            ++actedFor;
        }
    EXPECT_GE(actedFor, 1) << record;
    // The robots play on; the disconnected player is dealt out.
    EXPECT_FALSE(table.Engine().HandInProgress() && table.Engine().Seat(seat).FInHand);

    // Logging in again brings the snapshot with our seat and stack. Dealt out, the stack stands
    // still until then; once back, the next hand may already take a blind from it.
    const std::int64_t stackWhileAway = table.Engine().Seat(seat).FStack;
    TablePlayer back(rig.Server.Server(), NoLimitTable);
    ASSERT_TRUE(back.Login("demo3", "demo3pass"));
    // The new login reaches procstate without CheckEnter, because the user is still seated at this
    // table.
    const GameElement state = back.Until("procstate");
    ASSERT_TRUE(state.Node);
    const pugi::xml_node mySeat =
        state.Node.find_child_by_attribute("seat", "n", std::to_string(seat).c_str());
    ASSERT_TRUE(mySeat);
    EXPECT_EQ(mySeat.attribute("userid").as_int(), userId);
    EXPECT_EQ(cr::Money::Parse(mySeat.attribute("stack").value()).value_or(-1), stackWhileAway);
    EXPECT_TRUE(table.Engine().Seat(seat).FConnected);

    // procleave stands the player up and pays out; Reserved must then be 0 outright, not merely
    // back to an earlier value.
    back.Game("<procleave/>");
    ASSERT_TRUE(WaitFor([&] { return table.SeatOfUser(userId) == 0; }));
    EXPECT_EQ(rig.BalanceOf(userId, 2).Reserved, 0);
    EXPECT_EQ(Conserved(rig, userId, table), conserved);
}

TEST(TablePlay, TimeOutDrawsOnTheTimeBankThenActsForThePlayerAndSitsAFolderOut)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(NoLimitTable);
    TablePlayer me(rig.Server.Server(), NoLimitTable);
    ASSERT_TRUE(me.Login("demo4", "demo4pass"));
    const int seat = EnterAndSit(me, table, "20.00");
    GameElement turn;
    do
        turn = me.Until("turn");
    while (turn.Node && turn.Int("seat") != seat);
    ASSERT_TRUE(turn.Node);
    // Read before the timers fire, since it decides what the table must do for us: check when it
    // can, otherwise fold.
    const bool canCheck = turn.Str("options").find("check") != std::string::npos;
    EXPECT_EQ(turn.Int("timebank"), 30) << "everyone sees the bank of the seat to act";
    // The timer slot is called directly instead of waiting: the first call only starts the
    // 30-second bank, the second one acts.
    table.TurnTimerTimer(); // the turn's time runs out: the time bank starts
    const GameElement bank = me.Until("timebank");
    ASSERT_TRUE(bank.Node);
    EXPECT_EQ(bank.Int("seat"), seat);
    EXPECT_EQ(bank.Int("time"), 30);
    EXPECT_EQ(table.Engine().ActorSeat(), seat) << "the bank gives more time, it does not act";
    table.TurnTimerTimer(); // the bank runs out too
    GameElement action;
    do
        action = me.Until("action");
    while (action.Node && action.Int("seat") != seat);
    ASSERT_TRUE(action.Node);
    EXPECT_EQ(action.Str("type"), canCheck ? "check" : "fold");
    EXPECT_EQ(action.Str("timeout"), "1");
    EXPECT_EQ(table.Engine().Bank().Seconds(me.UserId()), 0) << "the bank was used up";
    // Only a forced fold sits the player out; after a forced check the seat stays in, so nothing
    // more is checked then.
    if (!canCheck) {
        EXPECT_EQ(me.Until("sitout").Str("value"), "1");
        EXPECT_TRUE(table.Engine().Seat(seat).FSittingOut);
        me.Game("<sitout value=\"0\"/>");
        EXPECT_EQ(me.Until("sitout").Str("value"), "0");
    }
}

namespace {

// Label names the test instance, Table is the lobby id to sit at, and Game is the game attribute
// procinit must carry.
struct GameCase {
    const char *Label;
    int Table;
    const char *Game;
};

class TableGames : public testing::TestWithParam<GameCase> {};

} // namespace

// Every game the lobby lists deals full hands to a person among robots, chips adding up.
TEST_P(TableGames, PlaysHandsToTheEnd)
{
    const GameCase &c = GetParam();
    TableRig rig(7);
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess *table = rig.Tables().Table(c.Table);
    ASSERT_NE(table, nullptr);
    TablePlayer me(rig.Server.Server(), c.Table);
    ASSERT_TRUE(me.Login("demo2", "demo2pass"));
    me.CheckEnter();
    const GameElement init = me.Until("procinit");
    ASSERT_TRUE(init.Node);
    EXPECT_EQ(init.Str("game"), c.Game);
    // The search has no upper bound: it relies on the table having at least one free seat.
    int free = 1;
    while (table->Engine().Seat(free).FOccupied)
        ++free;
    const std::int64_t conserved = Conserved(rig, me.UserId(), *table);
    me.Game("<sit seat=\"" + std::to_string(free) + "\" amount=\"" + init.Str("maxbuyin") + "\"/>");
    ASSERT_EQ(me.Until("sit").Int("userid"), me.UserId());
    // Lobbies hear of the new player.
    ASSERT_TRUE(WaitFor([&] {
        for (const std::string &t : me.Others)
            if (t.find("apupdateprocess") != std::string::npos &&
                t.find("processid=\"" + std::to_string(c.Table) + "\"") != std::string::npos)
                return true;
        me.Next(50);
        return false;
    }));
    int hands = 0;
    while (hands < 3) {
        const GameElement e = me.Next();
        ASSERT_TRUE(e.Node) << "stalled after " << hands << " hands";
        if (e.Name() == "turn" && e.Int("seat") == free) {
            const std::string options = e.Str("options");
            // Stud seats may have to bring in; the choice falls to check, then bringin, then call.
            const char *type = options.find("check") != std::string::npos     ? "check"
                               : options.find("bringin") != std::string::npos ? "bringin"
                                                                              : "call";
            me.Game(std::string("<act type=\"") + type + "\"/>");
        } else if (e.Name() == "handend") {
            ++hands;
            EXPECT_EQ(Conserved(rig, me.UserId(), *table), conserved);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TableGames,
    testing::Values(GameCase{"HoldemFixed", 101, "holdem"}, GameCase{"OmahaPot", 123, "omaha"},
                    GameCase{"OmahaHiLoFixed", 131, "omahahilo"}, GameCase{"StudFixed", 139, "stud"},
                    GameCase{"StudHiLoFixed", 147, "studhilo"}),
    [](const testing::TestParamInfo<GameCase> &info) { return std::string(info.param.Label); });

TEST(TablePlay, EveryListedCashTableRunsWithRobotsAndFreeSeats)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    // Calling the timer slot directly opens the tables now instead of waiting for it to fire.
    rig.Tables().OpenTablesTimerTimer();
    auto *lobby = dynamic_cast<cr::LobbyModule *>(rig.Server.Server().Services().FindModule("lobby"));
    ASSERT_NE(lobby, nullptr);
    std::size_t playable = 0;
    int full = 0;
    for (int id = 101; id <= 150; ++id) {
        SCOPED_TRACE(id);
        const cr::LobbyTable *listed = lobby->Directory().FindTable(id);
        ASSERT_NE(listed, nullptr);
        cr::TableProcess *table = rig.Tables().Table(id);
        // A listing the engine cannot deal (stud is fixed limit only) stays closed.
        if (!cr::TablesModule::ConfigFor(*listed)) {
            EXPECT_EQ(table, nullptr);
            continue;
        }
        ++playable;
        ASSERT_NE(table, nullptr);
        int robots = 0;
        // No person has sat yet, so every occupied seat is a robot.
        for (int n = 1; n <= table->Engine().SeatCount(); ++n)
            robots += table->Engine().Seat(n).FOccupied ? 1 : 0;
        // The demo keeps one table full of robots for its waiting list.
        if (robots == table->Engine().SeatCount()) {
            ++full;
            EXPECT_EQ(listed->Currency, 1);
            continue;
        }
        // Every other table holds RobotsFor(seat count) robots, leaving seats free, and does not
        // deal until a person sits.
        EXPECT_EQ(robots, cr::TablesModule::RobotsFor(table->Engine().SeatCount()));
        EXPECT_FALSE(table->Engine().HandInProgress()) << "robots do not play on their own";
    }
    // One table per playable listing and no more: exactly one of them is full of robots and listed
    // with Currency 1.
    EXPECT_EQ(rig.Tables().TableCount(), playable);
    EXPECT_GE(playable, 40u);
    EXPECT_EQ(full, 1);
}

TEST(TablePlay, PlayerAwayTooLongIsStoodUpAndPaidOut)
{
    TableRig rig;
    ASSERT_TRUE(rig.Ok);
    cr::TableProcess &table = *rig.Tables().Table(NoLimitTable);
    int seat = 0;
    int userId = 0;
    std::int64_t conserved = 0;
    {
        TablePlayer me(rig.Server.Server(), NoLimitTable);
        ASSERT_TRUE(me.Login("demo5", "demo5pass"));
        userId = me.UserId();
        conserved = Conserved(rig, userId, table);
        seat = EnterAndSit(me, table, "30.00");
        // Drops the connection right after sitting, before acting in any hand.
        me.Wire().Socket().abort();
    }
    ASSERT_TRUE(
        WaitFor([&] { return !table.Engine().Seat(seat).FConnected && !table.Engine().HandInProgress(); }));
    // AwayMinutes − 1 calls must leave the seat in place; the call that reaches AwayMinutes stands
    // the player up and releases the reservation.
    for (int minute = 1; minute < cr::TableProcess::AwayMinutes; ++minute)
        table.AwayTimerTimer();
    EXPECT_EQ(table.SeatOfUser(userId), seat) << "stood up too early";
    table.AwayTimerTimer();
    EXPECT_EQ(table.SeatOfUser(userId), 0);
    EXPECT_FALSE(table.Engine().Seat(seat).FOccupied);
    EXPECT_EQ(rig.BalanceOf(userId, 2).Reserved, 0);
    EXPECT_EQ(Conserved(rig, userId, table), conserved);
}

// Seat money across a stop and a restart, on each database engine.
class TableMoneyOnEngine : public ::testing::TestWithParam<crtest::Engine> {};

// On each engine, destroying the server during a hand must return the buy-in and every chip put
// in, leaving nothing reserved.
TEST_P(TableMoneyOnEngine, ServerShutdownPaysEverySeatedPlayerBack)
{
    QTemporaryDir dir;
    // Declares store; on PostgreSQL the test is skipped when no server can start.
    CR_FRESH_STORE(store, GetParam(), dir.path());
    cr::ServerConfig config = TestConfig(dir.path());
    config.DatabaseFile = store->Display();
    config.Seed = 3;
    auto server = std::make_unique<cr::CardRoomServer>(config);
    QString error;
    ASSERT_TRUE(server->Start(&error)) << error.toStdString();
    TablesOf(*server).SetTiming({3600000, 3600000}); // the hand stays open at shutdown
    cr::TableProcess &table = *TablesOf(*server).Table(NoLimitTable);
    int userId = 0;
    std::int64_t before = 0;
    {
        TablePlayer me(*server, NoLimitTable);
        ASSERT_TRUE(me.Login("demo6", "demo6pass"));
        userId = me.UserId();
        before = cr::Ledger(server->Services().Db).BalanceOf(userId, 2).Available;
        EnterAndSit(me, table, "10.00");
        // Starts a hand at once, so the reset below happens with a hand in progress.
        table.NextHandTimerTimer();
        ASSERT_TRUE(table.Engine().HandInProgress());
        // The server goes while the client still exists; the balance is then read through a new
        // connection to the same store.
        server.reset();
    }
    cr::Database db;
    db.Open(*store);
    const cr::Balance after = cr::Ledger(db).BalanceOf(userId, 2);
    EXPECT_EQ(after.Available, before) << "the called-off hand gives back what was put in";
    EXPECT_EQ(after.Reserved, 0);
}

TEST_P(TableMoneyOnEngine, RestartAfterAnAbruptStopPaysBackWhatWasOnTheTables)
{
    QTemporaryDir dir;
    CR_FRESH_STORE(store, GetParam(), dir.path());
    cr::ServerConfig config = TestConfig(dir.path());
    config.DatabaseFile = store->Display();
    int userId = 0;
    std::int64_t before = 0;
    {
        // The first server only logs the user in and reads the balance; it stops cleanly before
        // the leftover state is written.
        cr::CardRoomServer first(config);
        QString error;
        ASSERT_TRUE(first.Start(&error)) << error.toStdString();
        TablePlayer me(first, NoLimitTable);
        ASSERT_TRUE(me.Login("demo1", "demo1pass"));
        userId = me.UserId();
        before = cr::Ledger(first.Services().Db).BalanceOf(userId, 2).Available;
    }
    {
        // What a server killed mid-session leaves behind: a reservation and the seat's chips.
        cr::Database db;
        db.Open(*store);
        // Fakes the leftovers by hand: 100000 reserved from Available, and a seat row holding
        // 152500 in chips.
        cr::Ledger(db).ReserveBuyIn(userId, 2, 100000, "Aurora #113");
        db.Exec(QStringLiteral("INSERT INTO table_seats (table_id, seat, user_id, currency, reserved, chips) "
                               "VALUES (113, 2, ?, 2, 100000, 152500)"),
                {userId});
    }
    config.Demo = false; // keep the database
    // Must open the same store so it finds the planted row; on start it pays the chips and
    // releases the reservation: Available becomes before − 100000 + 152500, Reserved 0.
    cr::CardRoomServer second(config);
    QString error;
    ASSERT_TRUE(second.Start(&error)) << error.toStdString();
    const cr::Balance after = cr::Ledger(second.Services().Db).BalanceOf(userId, 2);
    EXPECT_EQ(after.Available, before - 100000 + 152500);
    EXPECT_EQ(after.Reserved, 0);
    // No seat row may survive the restart's payout.
    EXPECT_FALSE(second.Services().Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM table_seats"))->toInt());
}

// EngineName gives each instance the suffix SQLite or PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, TableMoneyOnEngine, crtest::BothEngines(), crtest::EngineName);
