// Tournaments through the server's commands: registration and its refusals with nothing moved,
// sit & go's filled by robots and played to the end with every cent accounted for, the events
// a player gets, rebuys and add-ons in the prize pool, private tournaments, and the refunds
// after a server stop.
#include "StoreEngines.h"
#include "TournamentRig.h"

#include "accounts/PasswordHasher.h"
#include "tournaments/TournamentStore.h"

#include <functional>
#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace crtest;

namespace {

// Id of the tournament under test. The request strings below hard-code "801", and the tests expect
// table 1 of it to be process "801001" (this id times 1000 plus one), so changing the constant
// means changing those strings too.
constexpr int Sng = 801;

// What must not change while a tournament runs: the players' money (real money), the prize
// money still held, the fees, less what the house put in for robots.
std::int64_t Conserved(TournamentRig &rig, const std::vector<cr::Session *> &players, cr::Tournament &t)
{
    // Adds each given player's available balance in the tournament's own currency, then the prize
    // money not yet paid and the fees, less the house's net stake. For example, if alice registers
    // for the six-place sit & go, her balance drops by 11, the pool becomes 60 (her 10 plus 50
    // from the house for five robots) and fees become 1. The result is sum − 11 + 60 + 1 − 50 =
    // sum, the same as before.
    std::int64_t sum = 0;
    for (cr::Session *s : players)
        sum += rig.BalanceOf(s->UserId, t.Definition().Listing.Currency).Available;
    const cr::TournamentStore::Run &m = t.Money();
    return sum + (m.Pool - m.Paid) + m.Fees - (m.HouseIn - m.HouseOut);
}

// --- Refusals ------------------------------------------------------------------------------

struct RefusalRow {
    // Names the instantiated test through the suite's naming lambda, so it must stay a unique
    // identifier.
    const char *Label;
    // Result code that the reply's "result" attribute must carry.
    int Expected;
    // Prepares the case and returns the request that must be refused.
    std::function<std::string(TournamentRig &, cr::Tournament &, cr::Session &me)> Setup;
};

class Refusals : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(Refusals, ClearResultAndNothingMoved)
{
    // Every row starts from the same three-place private sit & go. Each row's Setup supplies its
    // own entrants and password.
    TournamentRig rig;
    cr::TournamentDefinition d = SitAndGo(Sng, 3);
    // Without robots, the places fill only with the players a row registers, so "full" and
    // "started" are under the row's control.
    d.RobotsFill = false;
    // Private, so the password check is part of registration; rows that need no check still set a
    // password and pass it.
    d.TypeId = cr::TournamentDefinition::Private;
    d.PasswordHash = ""; // set per row
    cr::Tournament &t = rig.Tournaments.Add(d);
    cr::Session &me = rig.Player("alice");
    // Setup runs before the snapshot below, so its own successful registrations count as the
    // starting state, not as movement.
    const std::string request = GetParam().Setup(rig, t, me);
    const cr::Balance before = rig.BalanceOf(me.UserId, 2);
    const cr::TournamentStore::Run money = t.Money();
    const int entrants = t.EntrantCount();
    // Only this last request is measured against the snapshot of balance, pool, fees and entrant
    // count.
    const Parsed reply(rig.Request(me, request));
    EXPECT_EQ(reply.Command.attribute("result").as_int(-1), GetParam().Expected);
    EXPECT_EQ(reply.Attr("tournamentid"), std::to_string(Sng)) << "the client finds its lobby by it";
    EXPECT_EQ(rig.BalanceOf(me.UserId, 2).Available, before.Available);
    EXPECT_EQ(t.Money().Pool, money.Pool);
    EXPECT_EQ(t.Money().Fees, money.Fees);
    EXPECT_EQ(t.EntrantCount(), entrants);
}

// Hashes the password with 1000 iterations and stores it in the definition as
// "iterations:salt-hex:digest-hex". It writes through a const_cast because Definition() hands out
// a const reference. It returns the plain text so a row can pass it to Reg.
std::string Password(cr::Tournament &t, const std::string &p)
{
    const cr::PasswordHasher::Hash h = cr::PasswordHasher::Make(p, 1000);
    const_cast<cr::TournamentDefinition &>(t.Definition()).PasswordHash =
        (QString::number(h.Iterations) + ":" + QString::fromLatin1(h.Salt.toHex()) + ":" +
         QString::fromLatin1(h.Digest.toHex()))
            .toStdString();
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Registration, Refusals,
    ::testing::Values(RefusalRow{"RegisteringTwice", 8009,
                                 [](TournamentRig &rig, cr::Tournament &t, cr::Session &me) {
                                     // The first registration must succeed, so the refused request
                                     // is an exact repeat by an entrant.
                                     Password(t, "pw1");
                                     EXPECT_EQ(rig.Result(me, rig.Reg(me, Sng, "pw1")), 0);
                                     return rig.Reg(me, Sng, "pw1");
                                 }},
                      RefusalRow{"WrongPrivatePassword", 8021,
                                 [](TournamentRig &rig, cr::Tournament &t, cr::Session &me) {
                                     Password(t, "right1");
                                     return rig.Reg(me, Sng, "wrong1");
                                 }},
                      RefusalRow{"MissingPrivatePassword", 8021,
                                 [](TournamentRig &rig, cr::Tournament &t, cr::Session &me) {
                                     Password(t, "right1");
                                     return rig.Reg(me, Sng, "");
                                 }},
                      RefusalRow{"TournamentFull", 8022,
                                 [](TournamentRig &rig, cr::Tournament &t, cr::Session &me) {
                                     // The start happens from the loop, which these rows never
                                     // run, so three registrations leave the tournament full but
                                     // still registering.
                                     Password(t, "pw1");
                                     // Three others fill the three places (the start waits for the loop).
                                     for (const char *n : {"bob", "cat", "dan"}) {
                                         cr::Session &o = rig.Player(n);
                                         EXPECT_EQ(rig.Result(o, rig.Reg(o, Sng, "pw1")), 0);
                                     }
                                     return rig.Reg(me, Sng, "pw1");
                                 }},
                      RefusalRow{"AfterTheStart", 8022,
                                 [](TournamentRig &rig, cr::Tournament &t, cr::Session &me) {
                                     Password(t, "pw1");
                                     for (const char *n : {"bob", "cat", "dan"}) {
                                         cr::Session &o = rig.Player(n);
                                         EXPECT_EQ(rig.Result(o, rig.Reg(o, Sng, "pw1")), 0);
                                     }
                                     // Starts directly, without the loop, and the next line
                                     // confirms the state change before the late registration.
                                     t.Start();
                                     EXPECT_EQ(t.CurrentState(), cr::Tournament::Running);
                                     return rig.Reg(me, Sng, "pw1");
                                 }},
                      RefusalRow{"UnregisterAfterTheStart", 8022,
                                 [](TournamentRig &rig, cr::Tournament &t, cr::Session &me) {
                                     // Alice is one of the three entrants here, so the refusal
                                     // concerns leaving a running tournament, not being unknown.
                                     Password(t, "pw1");
                                     EXPECT_EQ(rig.Result(me, rig.Reg(me, Sng, "pw1")), 0);
                                     for (const char *n : {"bob", "cat"}) {
                                         cr::Session &o = rig.Player(n);
                                         EXPECT_EQ(rig.Result(o, rig.Reg(o, Sng, "pw1")), 0);
                                     }
                                     t.Start();
                                     return "<tounregister tournamentid=\"801\" userid=\"" +
                                            std::to_string(me.UserId) + "\"/>";
                                 }},
                      RefusalRow{"UnregisterWithoutRegistering", 8025,
                                 [](TournamentRig &, cr::Tournament &, cr::Session &me) {
                                     // No password is set and nobody registers, so the request
                                     // comes from a user who was never an entrant.
                                     return "<tounregister tournamentid=\"801\" userid=\"" +
                                            std::to_string(me.UserId) + "\"/>";
                                 }},
                      RefusalRow{"RebuyInAFreezeout", 8023,
                                 [](TournamentRig &rig, cr::Tournament &t, cr::Session &me) {
                                     // Unlike the Rebuys test, this definition gets no rebuy
                                     // levels, so a rebuy during play is refused with the same
                                     // code as one after the rebuy period.
                                     Password(t, "pw1");
                                     EXPECT_EQ(rig.Result(me, rig.Reg(me, Sng, "pw1")), 0);
                                     for (const char *n : {"bob", "cat"}) {
                                         cr::Session &o = rig.Player(n);
                                         EXPECT_EQ(rig.Result(o, rig.Reg(o, Sng, "pw1")), 0);
                                     }
                                     t.Start();
                                     return "<torebuy tournamentid=\"801\" userid=\"" +
                                            std::to_string(me.UserId) + "\" value=\"1\"/>";
                                 }},
                      RefusalRow{"RebuyBeforeTheStart", 8023,
                                 [](TournamentRig &rig, cr::Tournament &t, cr::Session &me) {
                                     // The rebuy is refused while still registering, even though
                                     // alice is an entrant.
                                     Password(t, "pw1");
                                     EXPECT_EQ(rig.Result(me, rig.Reg(me, Sng, "pw1")), 0);
                                     return "<torebuy tournamentid=\"801\" userid=\"" +
                                            std::to_string(me.UserId) + "\" value=\"1\"/>";
                                 }}),
    [](const auto &info) { return std::string(info.param.Label); });

TEST(Registration, WithoutTheMoneyNothingMoves)
{
    TournamentRig rig;
    cr::Tournament &t = rig.Tournaments.Add(SitAndGo(Sng));
    // Five whole units is less than the 11 that buy-in and fee take (see
    // UnregisteringGivesBuyInAndFeeBack), so registration must fail before anything is debited.
    cr::Session &poor = rig.Player("poor", cr::Money::FromWhole(5));
    EXPECT_EQ(rig.Result(poor, rig.Reg(poor, Sng)), 8011);
    EXPECT_EQ(rig.BalanceOf(poor.UserId, 2).Available, cr::Money::FromWhole(5));
    EXPECT_EQ(t.EntrantCount(), 0);
    EXPECT_EQ(t.Money().Pool, 0);
    cr::Session &other = rig.Player("someone");
    // A well-formed request for an id that no tournament has gives its own code, separate from the
    // money refusal.
    EXPECT_EQ(rig.Result(other, "<toregister tournamentid=\"999\" userid=\"" + std::to_string(other.UserId) +
                                    "\" password=\"\"/>"),
              8015)
        << "an unknown tournament";
}

TEST(Registration, UnregisteringGivesBuyInAndFeeBack)
{
    TournamentRig rig;
    cr::TournamentDefinition d = SitAndGo(Sng);
    // No robots, so the lone entrant stays in a registering tournament that can still be left.
    d.RobotsFill = false;
    cr::Tournament &t = rig.Tournaments.Add(d);
    cr::Session &me = rig.Player("alice");
    const cr::Balance before = rig.BalanceOf(me.UserId, 2);
    ASSERT_EQ(rig.Result(me, rig.Reg(me, Sng)), 0);
    // 11 leaves the balance: 10 to the pool and 1 to the fees, as the next two checks split it.
    EXPECT_EQ(rig.BalanceOf(me.UserId, 2).Available, before.Available - cr::Money::FromWhole(11));
    EXPECT_EQ(t.Money().Pool, cr::Money::FromWhole(10));
    EXPECT_EQ(t.Money().Fees, cr::Money::FromWhole(1));
    // The lobby's player list shows the entrant with the starting chips.
    const Parsed players(rig.Request(me, "<togetplayers tournamentid=\"801\"/>"));
    ASSERT_TRUE(players.Command.child("player"));
    EXPECT_EQ(std::string(players.Command.child("player").attribute("name").value()), "alice");
    // An entrant is listed with the starting chips of 1500, not with money.
    EXPECT_EQ(std::string(players.Command.child("player").attribute("amount").value()), "1500");
    ASSERT_EQ(
        rig.Result(me, "<tounregister tournamentid=\"801\" userid=\"" + std::to_string(me.UserId) + "\"/>"),
        0);
    EXPECT_EQ(rig.BalanceOf(me.UserId, 2).Available, before.Available);
    EXPECT_EQ(t.Money().Pool, 0);
    EXPECT_EQ(t.Money().Fees, 0);
    // The test expects the two newest journal entries, newest first: the refund, then the buy-in
    // before it.
    const auto journal = cr::Ledger(rig.Db).LastEntries(me.UserId, 2, 2);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].Kind, "Tournament refund");
    EXPECT_EQ(journal[1].Kind, "Tournament buy-in");
}

TEST(Registration, PrivateTournamentTakesItsPassword)
{
    TournamentRig rig;
    cr::TournamentDefinition d = SitAndGo(Sng);
    d.TypeId = cr::TournamentDefinition::Private;
    d.RobotsFill = false;
    cr::Tournament &t = rig.Tournaments.Add(d);
    Password(t, "secret9");
    cr::Session &me = rig.Player("alice");
    const Parsed info(rig.Request(me, "<togetinfo tournamentid=\"801\"/>"));
    // The lobby's info must report the private type and the registering state before anyone has
    // registered.
    EXPECT_EQ(info.Attr("type"), "3");
    EXPECT_EQ(info.Attr("state"), "2");
    EXPECT_EQ(rig.Result(me, rig.Reg(me, Sng, "secret9")), 0);
    EXPECT_TRUE(t.IsRegistered(me.UserId));
}

// --- Playing --------------------------------------------------------------------------------

TEST(SitAndGo, RobotsFillItAndItIsPlayedToTheEndWithEveryCentAccountedFor)
{
    TournamentRig rig;
    cr::Tournament &t = rig.Tournaments.Add(SitAndGo(Sng));
    cr::Session &me = rig.Player("alice");
    // Taken before registering, because registration only moves money from the balance into pool
    // and fees.
    const std::int64_t conserved = Conserved(rig, {&me}, t);
    const cr::Balance before = rig.BalanceOf(me.UserId, 2);
    ASSERT_EQ(rig.Result(me, rig.Reg(me, Sng)), 0);
    EXPECT_EQ(Conserved(rig, {&me}, t), conserved);
    // Robots take the five other places and the tournament starts.
    ASSERT_TRUE(rig.PlayUntil(
        t, [&] { return t.CurrentState() == cr::Tournament::Running; }, 50));
    EXPECT_EQ(t.EntrantCount(), 6);
    // 6 entrants × 10 = 60; five of those buy-ins came from the house, which Conserved subtracts
    // again.
    EXPECT_EQ(t.Money().Pool, cr::Money::FromWhole(60));
    EXPECT_EQ(t.Money().HouseIn, cr::Money::FromWhole(50));
    const auto start = rig.Events(me, "start");
    ASSERT_EQ(start.size(), 1u);
    const Parsed s(start[0]);
    EXPECT_EQ(s.Attr("processid"), "801001");
    EXPECT_EQ(s.Attr("processname"), "Table 1");
    EXPECT_EQ(s.Attr("tournamentname"), "Test Sit & Go");
    // The next copy is listed for registration at once.
    const auto nextCopy = [&]() -> const cr::LobbyTournament * {
        for (const cr::LobbyTournament *row : rig.Lobby.Directory().TournamentsOfKind(2))
            if (row->Id != Sng && row->Name == t.Name() && row->State == "Registering")
                return row;
        return nullptr;
    };
    ASSERT_TRUE(rig.PlayUntil(
        t, [&] { return nextCopy() != nullptr; }, 10));
    // The listed copy must exist as a live tournament in the registering state, not just as a
    // lobby row.
    EXPECT_EQ(rig.Tournaments.Find(nextCopy()->Id)->CurrentState(), cr::Tournament::Registering);

    // The lobby shows the running table.
    const Parsed tables(rig.Request(me, "<togetprocesses tournamentid=\"801\"/>"));
    ASSERT_TRUE(tables.Command.child("process"));
    EXPECT_EQ(std::string(tables.Command.child("process").attribute("id").value()), "801001");
    EXPECT_EQ(tables.Command.child("process").attribute("playerscount").as_int(), 6);

    bool balanced = true;
    // Checked at every evaluation during play; the && keeps the first failure, so one imbalance at
    // any step fails the test.
    ASSERT_TRUE(rig.PlayUntil(t, [&] {
        balanced = balanced && Conserved(rig, {&me}, t) == conserved;
        return t.CurrentState() == cr::Tournament::Completed;
    }));
    EXPECT_TRUE(balanced) << "money appeared or vanished during play";
    // Once everything is paid, Pool − Paid is zero, so conservation now rests on the balances and
    // fees alone.
    EXPECT_EQ(t.Money().Paid, t.Money().Pool) << "the whole pool is paid";
    const cr::TournamentPlay &play = t.Tables()->Play();
    const cr::TournamentEntrant *mine = play.Find(me.UserId);
    ASSERT_NE(mine, nullptr);
    EXPECT_GE(mine->Place, 1);
    // For example, with a prize of 30 the balance is before − 11 + 30; with no prize it is 11
    // lower than at the start.
    EXPECT_EQ(rig.BalanceOf(me.UserId, 2).Available,
              before.Available - cr::Money::FromWhole(11) + mine->Prize);
    // The player heard how it ended.
    EXPECT_EQ(rig.Events(me, "finishtournament").size(), 1u);
    // Exactly one of the two closing events is expected, chosen by whether the player won
    // anything.
    EXPECT_EQ(rig.Events(me, mine->Prize > 0 ? "congratulations" : "userlost").size(), 1u);
    // Stored: the result, for a look after a restart.
    const auto entries = cr::TournamentStore::Entries(rig.Db, Sng);
    ASSERT_EQ(entries.size(), 6u);
    std::int64_t prizes = 0;
    for (const auto &e : entries)
        prizes += e.Prize;
    EXPECT_EQ(prizes, cr::Money::FromWhole(60));
}

TEST(MultiTable, TablesAreBalancedAndBrokenAndMovedPlayersAreTold)
{
    // The second argument is the seed that the move count at the end relies on.
    TournamentRig rig(QStringLiteral(":memory:"), 7);
    cr::TournamentDefinition d = SitAndGo(Sng, 20);
    d.Listing.Kind = 1;
    d.TypeId = cr::TournamentDefinition::Scheduled;
    d.Seats = 6;
    d.RobotsFill = false;
    // 2 people plus 16 robots make 18 entrants, which at 6 seats per table gives the 3 tables
    // checked after Start.
    d.RobotField = 16;
    // Conserved reads the listing currency, so the balance check follows this change of currency.
    d.Listing.Currency = 1;
    cr::Tournament &t = rig.Tournaments.Add(d);
    std::vector<cr::Session *> people;
    for (const char *n : {"alice", "bob"}) {
        cr::Session &p = rig.Player(n);
        ASSERT_EQ(rig.Result(p, rig.Reg(p, Sng)), 0);
        people.push_back(&p);
    }
    // Taken after registration but before Start, so the robots' entries must be matched by HouseIn
    // for the total to hold.
    const std::int64_t conserved = Conserved(rig, people, t);
    t.Start();
    ASSERT_EQ(t.CurrentState(), cr::Tournament::Running);
    ASSERT_EQ(t.Tables()->Play().Tables().size(), 3u) << "18 players at tables of 6";
    bool balanced = true;
    int moves = 0;
    ASSERT_TRUE(rig.PlayUntil(t, [&] {
        balanced = balanced && Conserved(rig, people, t) == conserved;
        return t.CurrentState() == cr::Tournament::Completed;
    }));
    EXPECT_TRUE(balanced);
    for (cr::Session *p : people)
        for (const std::string &text : rig.Events(*p, "changetable")) {
            const Parsed e(text);
            // A move must go to a different table of this tournament, whose process ids begin with
            // its id.
            EXPECT_NE(e.Attr("oldprocessid"), e.Attr("processid"));
            EXPECT_EQ(e.Attr("processid").substr(0, 3), "801");
            ++moves;
        }
    EXPECT_GT(moves, 0) << "with this seed a person is moved when a table breaks";
    EXPECT_EQ(t.Money().Paid, t.Money().Pool);
}

TEST(Rebuys, RebuysAndTheAddOnGoIntoThePool)
{
    TournamentRig rig;
    cr::TournamentDefinition d = SitAndGo(Sng, 4);
    // Four people and no robots; with the rebuy settings below, players may rebuy during the first
    // two levels, once each, and there is an add-on at the break after level 2.
    d.RobotsFill = false;
    d.RebuyLevels = 2;
    d.MaxRebuys = 1;
    d.AddOn = true;
    d.BreakEvery = 2;
    d.BreakSeconds = 60;
    cr::Tournament &t = rig.Tournaments.Add(d);
    std::vector<cr::Session *> people;
    for (const char *n : {"alice", "bob", "cat", "dan"}) {
        cr::Session &p = rig.Player(n);
        ASSERT_EQ(rig.Result(p, rig.Reg(p, Sng)), 0);
        people.push_back(&p);
    }
    // Full: it starts from the loop.
    ASSERT_TRUE(rig.PlayUntil(
        t, [&] { return t.CurrentState() == cr::Tournament::Running; }, 5));
    // Taken once play has started; rebuys and the add-on below must leave it unchanged.
    const std::int64_t conserved = Conserved(rig, people, t);
    cr::Session &me = *people[0];
    const std::string rebuy =
        "<torebuy tournamentid=\"801\" userid=\"" + std::to_string(me.UserId) + "\" value=\"1\"/>";
    const cr::Balance before = rig.BalanceOf(me.UserId, 2);
    const cr::TournamentEntrant *mine = t.Tables()->Play().Find(me.UserId);
    const int table = mine->Table;
    // Reads the seat live on each call: stack plus chips still pending, divided by the engine's
    // unit, gives tournament chips.
    const auto chips = [&] {
        const cr::SeatState &seat = t.Tables()->Play().Engine(table).Seat(mine->Seat);
        return (seat.FStack + seat.FPendingChips) / t.Tables()->Play().Config().Unit;
    };
    const cr::Chips had = chips();
    // A rebuy is only accepted at or below the starting chips, as bob's refusal after AddChips
    // shows.
    ASSERT_LE(had, 1500);
    const Parsed ok(rig.Request(me, rebuy));
    ASSERT_EQ(ok.Attr("result"), "0");
    EXPECT_EQ(ok.Attr("chips"), "1500");
    EXPECT_EQ(chips(), had + 1500);
    // 4 × 10 + 10 = 50. The balance drops by 10 only, so no fee is charged on a rebuy.
    EXPECT_EQ(t.Money().Pool, cr::Money::FromWhole(50));
    EXPECT_EQ(rig.BalanceOf(me.UserId, 2).Available, before.Available - cr::Money::FromWhole(10));
    EXPECT_EQ(Conserved(rig, people, t), conserved);
    EXPECT_EQ(rig.Result(me, rebuy), 8024) << "one rebuy allowed";
    // Another player, above the starting chips, may not rebuy.
    cr::Session &bob = *people[1];
    const std::string bobRebuy =
        "<torebuy tournamentid=\"801\" userid=\"" + std::to_string(bob.UserId) + "\" value=\"1\"/>";
    // 100 chips more puts bob above the starting stack, which makes his rebuy fail with 8027.
    ASSERT_TRUE(t.Tables()->AddChips(bob.UserId, 100));
    EXPECT_EQ(rig.Result(bob, bobRebuy), 8027);
    // The add-on break after level 2: one add-on each, then no more.
    t.Tables()->LevelTimerTimer();
    t.Tables()->LevelTimerTimer();
    ASSERT_TRUE(t.Tables()->OnBreak());
    EXPECT_EQ(t.CurrentState(), cr::Tournament::OnBreak);
    EXPECT_EQ(rig.Events(me, "break").size(), 1u);
    const Parsed info(rig.Request(me, "<togetinfo tournamentid=\"801\"/>"));
    EXPECT_EQ(info.Attr("addonallowed"), "1");
    EXPECT_EQ(info.Attr("state"), "4");
    // During the break the same torebuy request is taken as an add-on, which is accepted despite
    // bob's stack and raises the pool from 50 to 60.
    const Parsed addOn(rig.Request(bob, bobRebuy));
    EXPECT_EQ(addOn.Attr("result"), "0") << "the add-on has no chip limit";
    EXPECT_EQ(t.Money().Pool, cr::Money::FromWhole(60));
    EXPECT_EQ(rig.Result(bob, bobRebuy), 8024);
    EXPECT_EQ(Conserved(rig, people, t), conserved);
    // Ending the break also ends the rebuy period, since only two rebuy levels were allowed.
    t.Tables()->BreakTimerTimer();
    EXPECT_EQ(rig.Events(me, "endbreak").size(), 1u);
    EXPECT_EQ(rig.Result(me, rebuy), 8023) << "the rebuy period is over";
    ASSERT_TRUE(rig.PlayUntil(t, [&] { return t.CurrentState() == cr::Tournament::Completed; }));
    // Everything paid out matches the pool, including the rebuy and the add-on.
    EXPECT_EQ(t.Money().Paid, cr::Money::FromWhole(60));
    EXPECT_EQ(Conserved(rig, people, t), conserved);
}

// --- Server stop ------------------------------------------------------------------------------

// The refunds at the next start, on each database engine.
class ServerStop : public ::testing::TestWithParam<crtest::Engine> {};

TEST_P(ServerStop, RegistrationsAreRefundedAtTheNextStart)
{
    QTemporaryDir dir;
    // Both rigs open the same store through its display string, so the second one sees what the
    // first left behind.
    CR_FRESH_STORE(store, GetParam(), dir.path());
    const QString db = store->Display();
    std::int32_t user = 0;
    std::int64_t before = 0;
    {
        // The rig lives only in this scope. Destroying it with an open registration is the server
        // stop.
        TournamentRig rig(db);
        cr::TournamentDefinition d = SitAndGo(Sng);
        d.RobotsFill = false;
        rig.Tournaments.Add(d);
        cr::Session &me = rig.Player("alice");
        user = me.UserId;
        before = rig.BalanceOf(user, 2).Available;
        ASSERT_EQ(rig.Result(me, rig.Reg(me, Sng)), 0);
    }
    // Starting again on the same database is when the refund must happen, and no run may remain
    // unfinished afterwards.
    TournamentRig again(db);
    EXPECT_EQ(again.BalanceOf(user, 2).Available, before) << "buy-in and fee back";
    EXPECT_TRUE(cr::TournamentStore::UnfinishedRuns(again.Db).empty());
}

TEST_P(ServerStop, ARunningTournamentSharesTheUnpaidPoolByChips)
{
    QTemporaryDir dir;
    CR_FRESH_STORE(store, GetParam(), dir.path());
    const QString db = store->Display();
    std::vector<std::int32_t> users;
    std::int64_t held = 0;
    std::int64_t before = 0;
    {
        TournamentRig rig(db);
        cr::TournamentDefinition d = SitAndGo(Sng, 3);
        d.RobotsFill = false;
        cr::Tournament &t = rig.Tournaments.Add(d);
        for (const char *n : {"alice", "bob", "cat"}) {
            cr::Session &p = rig.Player(n);
            users.push_back(p.UserId);
            before += rig.BalanceOf(p.UserId, 2).Available;
            ASSERT_EQ(rig.Result(p, rig.Reg(p, Sng)), 0);
        }
        ASSERT_TRUE(rig.PlayUntil(
            t, [&] { return t.CurrentState() == cr::Tournament::Running; }, 5));
        // A few hands, then the server goes away in the middle.
        int hands = 0;
        // The predicate counts its own checks and stops after the 31st, or earlier if play ends;
        // the assertion below requires that play did not end.
        rig.PlayUntil(t, [&] { return ++hands > 30 || t.CurrentState() != cr::Tournament::Running; });
        ASSERT_EQ(t.CurrentState(), cr::Tournament::Running);
        held = t.Money().Pool - t.Money().Paid;
        EXPECT_GT(held, 0);
    }
    TournamentRig again(db);
    std::int64_t after = 0;
    for (const std::int32_t u : users)
        after += again.BalanceOf(u, 2).Available;
    // The three 1-unit fees are kept, and the held pool is shared back by chips, so the three
    // balances together lose exactly 3.
    EXPECT_EQ(after, before - cr::Money::FromWhole(3)) << "all but the fees came back";
    const auto runs = cr::TournamentStore::AllRuns(again.Db);
    ASSERT_EQ(runs.size(), 1u);
    // One stored run, closed with its whole pool paid.
    EXPECT_EQ(runs[0].State, 6);
    EXPECT_EQ(runs[0].Paid, runs[0].Pool);
}

// Runs each ServerStop test once per database engine, named by engine.
INSTANTIATE_TEST_SUITE_P(Engines, ServerStop, crtest::BothEngines(), crtest::EngineName);

} // namespace
