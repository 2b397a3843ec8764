// The tournament engine without clocks or sockets: balancing, prize rules and ties, blind
// levels changing between hands, and whole robot tournaments keeping every chip and paying
// out exactly the prize pool.
#include "tournaments/TournamentPlay.h"
#include "engine/SeededRandom.h"
#include "tournaments/PrizeRules.h"
#include "tournaments/TableBalancer.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>

using namespace cr;

namespace {

// --- Balancing ---------------------------------------------------------------------------------

struct BalanceRow {
    const char *Label;
    std::vector<int> Sizes; // players per table, tables numbered from 1
    std::vector<bool> Busy; // tables in a hand (empty: all free)
    // Seat count per table; no table may hold more after the moves.
    int Seats;
    int TablesAfter; // tables left holding players
    // Expected result of TableBalancer::Even over the tables still holding players after the
    // moves.
    bool EvenAfter;
};

class Balancing : public ::testing::TestWithParam<BalanceRow> {};

// Players get consecutive ids. The plan's moves are replayed on a copy of the seating, and then
// the checks run: nobody is taken from a busy table, no table exceeds its seats, every player is
// kept exactly once, the count of occupied tables matches, evenness matches, and broken tables end
// up empty.
TEST_P(Balancing, MovesKeepEveryoneAndEvenTheTables)
{
    const BalanceRow &row = GetParam();
    std::vector<TableBalancer::Table> tables;
    std::int64_t id = 1;
    std::size_t total = 0;
    for (size_t t = 0; t < row.Sizes.size(); ++t) {
        TableBalancer::Table table;
        // Tables are numbered from 1, so a table's entry in Busy is at Number - 1, as used when a
        // move is checked.
        table.Number = static_cast<int>(t) + 1;
        table.Free = row.Busy.empty() || !row.Busy[t];
        for (int p = 0; p < row.Sizes[t]; ++p)
            table.Players.push_back(id++);
        total += table.Players.size();
        tables.push_back(table);
    }
    const TableBalancer::Plan plan = TableBalancer::Balance(tables, row.Seats);
    // Apply the moves and look at the result.
    std::map<int, std::vector<std::int64_t>> after;
    for (const auto &t : tables)
        after[t.Number] = t.Players;
    for (const auto &m : plan.Moves) {
        // If m.From is unknown, operator[] adds an empty table; the find then fails and the assert
        // reports it.
        auto &from = after[m.From];
        const auto it = std::find(from.begin(), from.end(), m.Player);
        ASSERT_NE(it, from.end()) << "moved a player who was not there";
        from.erase(it);
        after[m.To].push_back(m.Player);
        const bool fromFree = row.Busy.empty() || !row.Busy[static_cast<size_t>(m.From - 1)];
        EXPECT_TRUE(fromFree) << "took a player from a table in a hand";
    }
    std::vector<TableBalancer::Table> left;
    std::set<std::int64_t> everyone;
    // Only tables with players are judged for evenness, all marked free.
    for (const auto &[n, players] : after) {
        EXPECT_LE(static_cast<int>(players.size()), row.Seats) << "table " << n << " over its seats";
        everyone.insert(players.begin(), players.end());
        if (!players.empty())
            left.push_back({n, players, true});
    }
    // A set drops duplicates, so a doubled player or a lost one leaves it smaller than the total.
    EXPECT_EQ(everyone.size(), total) << "a player was lost or doubled";
    EXPECT_EQ(static_cast<int>(left.size()), row.TablesAfter);
    EXPECT_EQ(TableBalancer::Even(left), row.EvenAfter);
    for (const int broken : plan.Broken)
        EXPECT_TRUE(after[broken].empty());
}

// BusyTableGivesNobody: table 1 is in a hand and cannot give, so {9, 3} stays uneven.
// BusyTableStillReceives: busy table 1 takes players from free table 2, and 12 players become 6
// and 6. BrokenWhenTheRestFit: 17 players fit on two tables of 9. LargeFieldSpread: 66 players at
// 10 seats need 7 tables.
INSTANTIATE_TEST_SUITE_P(
    Tables, Balancing,
    ::testing::Values(BalanceRow{"AlreadyEven", {9, 8, 9}, {}, 9, 3, true},
                      BalanceRow{"OneShortTableGetsAPlayer", {9, 9, 6}, {}, 9, 3, true},
                      BalanceRow{"BrokenWhenTheRestFit", {5, 6, 6}, {}, 9, 2, true},
                      BalanceRow{"FinalTableFormed", {4, 5}, {}, 9, 1, true},
                      BalanceRow{"BusyTableGivesNobody", {9, 3}, {true, false}, 9, 2, false},
                      BalanceRow{"BusyTableStillReceives", {3, 9}, {true, false}, 9, 2, true},
                      BalanceRow{"HeadsUpTablesMerge", {1, 1}, {}, 6, 1, true},
                      BalanceRow{"LargeFieldSpread", {10, 10, 2, 10, 4, 10, 10, 10}, {}, 10, 7, true}),
    [](const auto &info) { return std::string(info.param.Label); });

// 1000 players at 10 seats need exactly 100 tables. 995 at 9 seats need 111 tables, since 110 × 9
// = 990 is short. The 4 missing seats (111 × 9 − 995) give 107 tables of 9 and 4 tables of 8.
TEST(Balancing, StartingSeatingUsesTheFewestTablesEvenly)
{
    std::vector<std::int64_t> players(1000);
    std::iota(players.begin(), players.end(), 1);
    const auto tables = TableBalancer::Seat(players, 10);
    ASSERT_EQ(tables.size(), 100u);
    const auto seated =
        TableBalancer::Seat(std::vector<std::int64_t>(players.begin(), players.begin() + 995), 9);
    ASSERT_EQ(seated.size(), 111u);
    for (const auto &t : seated)
        EXPECT_TRUE(t.size() == 8 || t.size() == 9) << t.size();
}

// --- Prizes --------------------------------------------------------------------------------

struct PayoutRow {
    const char *Label;
    int Entrants;
    std::int64_t Pool;
    // When this list is not empty, the exact split is compared as well.
    std::vector<std::int64_t> Expected; // empty: only checked to sum to the pool
};

class Payouts : public ::testing::TestWithParam<PayoutRow> {};

TEST_P(Payouts, PaidPlacesAddUpToThePool)
{
    const PayoutRow &row = GetParam();
    // The third argument is the rounding step; the check below treats 100 units as a whole cent.
    const auto paid = PrizeRules::Payouts(row.Pool, row.Entrants, 100);
    EXPECT_EQ(std::accumulate(paid.begin(), paid.end(), std::int64_t{0}), row.Pool);
    // Prizes must never rise from one place to the next.
    for (size_t i = 1; i < paid.size(); ++i)
        EXPECT_GE(paid[i - 1], paid[i]) << "place " << i + 1 << " pays more than place " << i;
    for (const std::int64_t p : paid)
        EXPECT_EQ(p % 100, 0) << "prizes are whole cents";
    if (!row.Expected.empty()) {
        EXPECT_EQ(paid, row.Expected);
    }
}

// SixMaxTwoPlaces pays 65% and 35%, and NineSeatsThreePlaces pays 50%, 30% and 20%.
// OddCentsToTheWinner: 35% of 100100 is 35035, which rounds down to 35000, and the winner gets the
// remaining 65100. The last two rows check only the sum, order and rounding.
INSTANTIATE_TEST_SUITE_P(
    Rules, Payouts,
    ::testing::Values(PayoutRow{"HeadsUpWinnerTakesAll", 2, 400000, {400000}},
                      PayoutRow{"SixMaxTwoPlaces", 6, 600000, {390000, 210000}},
                      PayoutRow{"NineSeatsThreePlaces", 9, 4500000, {2250000, 1350000, 900000}},
                      PayoutRow{"OddCentsToTheWinner", 6, 100100, {65100, 35000}},
                      PayoutRow{"EighteenPlayers", 18, 1800000, {}},
                      PayoutRow{"ThousandPlayersTopTenth", 1000, 100000000, {}}),
    [](const auto &info) { return std::string(info.param.Label); });

struct TieRow {
    const char *Label;
    std::vector<std::int64_t> Places;
    std::vector<std::int64_t> Chips;
    std::vector<std::int64_t> Expected;
};

class TieSplits : public ::testing::TestWithParam<TieRow> {};

// The prizes of the shared places are pooled and divided in proportion to the stacks at the start
// of the hand. For example, 350000 split over stacks of 2000 and 1500 gives 200000 and 150000. In
// OddCentGoesToTheBiggerStack the stacks are equal: 100100 halves to 50050, each half rounds to
// 50000, and the leftover 100 goes to the first entry.
TEST_P(TieSplits, PlacesSharedByChipsAtTheHandsStart)
{
    const TieRow &row = GetParam();
    EXPECT_EQ(PrizeRules::SplitTie(row.Places, row.Chips, 100), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ties, TieSplits,
    ::testing::Values(TieRow{"EqualStacksEqualParts", {300000, 100000}, {1500, 1500}, {200000, 200000}},
                      TieRow{"BiggerStackBiggerPart", {350000, 0}, {2000, 1500}, {200000, 150000}},
                      TieRow{"OddCentGoesToTheBiggerStack", {100100, 0}, {1000, 1000}, {50100, 50000}},
                      TieRow{"OutOfTheMoneyGetNothing", {0, 0, 0}, {800, 300, 100}, {0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.Label); });

// --- Playing --------------------------------------------------------------------------------

TournamentPlay::Settings Fast(int seats)
{
    // Levels are short so that robot tournaments end in few hands; the later test shows a big
    // blind of 20 at the first level.
    TournamentPlay::Settings s;
    s.Seats = seats;
    s.StartingChips = 1500;
    s.Blinds = BlindSchedule::Standard(28, 60, 4, 0, 0);
    return s;
}

std::vector<TournamentEntrant> Field(int n, bool robots = true)
{
    std::vector<TournamentEntrant> out;
    for (int i = 0; i < n; ++i) {
        TournamentEntrant e;
        // Robots get negative ids -1 to -n and people get 1 to n. The rebuy test relies on this
        // with id -2, and the shared-places test with ids 1 to 4.
        e.Id = robots ? -(i + 1) : i + 1;
        e.Name = "p" + std::to_string(i + 1);
        e.Robot = robots;
        out.push_back(e);
    }
    return out;
}

Chips ChipsInPlay(const TournamentPlay &play)
{
    Chips total = 0;
    for (const int t : play.Tables())
        total += play.Engine(t).TotalChips();
    // Engine stacks are kept in internal units; dividing by Unit gives chip counts comparable with
    // figures such as 30 * 1500.
    return total / play.Config().Unit;
}

// Every hand of every table until one player is left; checks after each hand.
struct Played {
    int Hands = 0;
    int Moves = 0;
    int Broken = 0;
    int SharedHands = 0;
};

// Each pass deals one hand on every table that can start one. It acts for the robots, replays the
// hand's outcome, and checks after each hand that the chip total is unchanged and the tables are
// even.
Played PlayOut(TournamentPlay &play, std::uint64_t seed, Chips expectedChips)
{
    SeededRandom random(seed);
    RobotBrain brain(random, 24);
    Played run;
    while (!play.Finished()) {
        bool dealt = false;
        for (const int table : play.Tables()) {
            // A table may have been broken earlier in this pass, or may be unable to start a hand;
            // either way it is skipped.
            if (!play.HasTable(table) || !play.StartHand(table))
                continue;
            dealt = true;
            while (play.Engine(table).HandInProgress())
                if (!play.RobotAct(table, brain))
                    play.Engine(table).TimeOut(play.Engine(table).ActorSeat());
            play.Engine(table).TakeEvents();
            const TournamentPlay::Outcome out = play.AfterHand(table);
            ++run.Hands;
            run.Moves += static_cast<int>(out.Moves.size());
            run.Broken += static_cast<int>(out.Broken.size());
            // When the tournament finishes, Busts also lists the winner. More than one bust, or
            // more than two on the last hand, means several players went out in one hand.
            if (out.Busts.size() > (out.Finished ? 2u : 1u))
                ++run.SharedHands;
            EXPECT_EQ(ChipsInPlay(play), expectedChips) << "chips changed in hand " << run.Hands;
            if (!play.Finished()) {
                std::vector<TableBalancer::Table> loads;
                for (const int t : play.Tables()) {
                    TableBalancer::Table load{t, {}, true};
                    for (int s = 1; s <= play.Engine(t).SeatCount(); ++s)
                        if (play.Engine(t).Seat(s).FOccupied)
                            load.Players.push_back(play.Engine(t).Seat(s).FPlayerId);
                    loads.push_back(load);
                }
                // Evenness is judged from the seats actually occupied on each engine.
                EXPECT_TRUE(TableBalancer::Even(loads)) << "uneven after hand " << run.Hands;
            }
            // Without clocks, the level goes up every 20 hands so that stacks grow short and the
            // tournament ends.
            if (run.Hands % 20 == 0)
                play.SetLevel(play.Level() + 1);
            if (play.Finished())
                break;
        }
        // A full pass in which no table dealt would repeat forever, so the loop fails and stops.
        if (!dealt) {
            ADD_FAILURE() << "no table could deal with " << play.PlayersLeft() << " players left";
            break;
        }
    }
    return run;
}

TEST(TournamentPlay, RobotsPlayAMultiTableTournamentToTheEnd)
{
    // Each table's deck is seeded from its table number, so the whole tournament is reproducible.
    TournamentPlay play(Fast(9), [](int table) { return std::make_unique<SeededRandom>(900 + table); });
    play.SetPool(30 * 110000);
    play.Start(Field(30));
    // 30 players at 9 seats need 4 tables, and 3 of them must be broken to reach the final table.
    ASSERT_EQ(play.Tables().size(), 4u);
    const Played run = PlayOut(play, 77, 30 * 1500);
    ASSERT_TRUE(play.Finished());
    EXPECT_GT(run.Moves, 0) << "balancing moved players";
    EXPECT_EQ(run.Broken, 3) << "tables were broken down to the final table";
    std::set<int> places;
    std::int64_t prizes = 0;
    for (const TournamentEntrant &e : play.Entrants()) {
        places.insert(e.Place);
        prizes += e.Prize;
    }
    // With no ties, the places are exactly 1 to 30, each once.
    EXPECT_EQ(places.size(), 30u) << "each place once (no ties in this deal)";
    EXPECT_EQ(*places.begin(), 1);
    EXPECT_EQ(*places.rbegin(), 30);
    EXPECT_EQ(prizes, 30 * 110000) << "the whole pool is paid, not a cent more";
    EXPECT_EQ(play.Paid(), play.Pool());
}

TEST(TournamentPlay, NewBlindsWaitForTheNextHand)
{
    TournamentPlay play(Fast(6), [](int table) { return std::make_unique<SeededRandom>(5 + table); });
    play.Start(Field(6));
    ASSERT_TRUE(play.StartHand(1));
    const Chips unit = play.Config().Unit;
    EXPECT_EQ(play.Engine(1).Config().FBigBlind, 20 * unit);
    // Because levels count from zero, level 3 is the fourth level, where antes begin.
    play.SetLevel(3); // during the hand
    // The engine running a hand keeps the blinds it started with; the new level takes effect only
    // at the next StartHand.
    EXPECT_EQ(play.Engine(1).Config().FBigBlind, 20 * unit) << "the hand under way keeps its blinds";
    SeededRandom random(1);
    RobotBrain brain(random, 16);
    while (play.Engine(1).HandInProgress())
        play.RobotAct(1, brain);
    play.AfterHand(1);
    play.Engine(1).TakeEvents();
    ASSERT_TRUE(play.StartHand(1));
    std::optional<ev::HandStarted> started;
    for (const TableEvent &e : play.Engine(1).TakeEvents())
        if (const auto *h = std::get_if<ev::HandStarted>(&e))
            started = *h;
    ASSERT_TRUE(started);
    EXPECT_EQ(started->FBigBlind, 100 * unit);
    EXPECT_EQ(started->FSmallBlind, 50 * unit);
    EXPECT_EQ(started->FAnte, 10 * unit) << "antes from the fourth level";
}

// Stacks the next deck: hole cards by seat (dealt clockwise from the button's left), then the board.
void StackDeck(PokerTable &engine, int button, const std::map<int, std::string> &holes,
               const std::string &board)
{
    std::vector<int> order;
    for (int step = 1; step <= engine.SeatCount(); ++step) {
        // The seat after the button, wrapping past the last seat. At 9 seats with the button on 1
        // and players on 1, 3, 5 and 7, the order is 3, 5, 7, 1.
        const int seat = (button - 1 + step) % engine.SeatCount() + 1;
        if (holes.count(seat))
            order.push_back(seat);
    }
    Cards deck;
    // One card to each player in order, then a second round; the board cards follow the hole
    // cards.
    for (size_t k = 0; k < 2; ++k)
        for (const int seat : order)
            deck.push_back(ParseCards(holes.at(seat))[k]);
    const Cards boardCards = ParseCards(board);
    deck.insert(deck.end(), boardCards.begin(), boardCards.end());
    ASSERT_EQ(engine.StackNextDeck(deck), EngineError::None);
}

// Plays the hand out: `folders` fold, everybody else goes all in (or calls).
void AllIn(TournamentPlay &play, int table, const std::set<std::int64_t> &folders)
{
    PokerTable &engine = play.Engine(table);
    while (engine.HandInProgress()) {
        const int actor = engine.ActorSeat();
        const TournamentEntrant *e = play.At(table, actor);
        ASSERT_NE(e, nullptr);
        const auto options = engine.CurrentOptions();
        // Folders fold only when facing a bet and check otherwise. Everyone else raises or bets
        // the maximum, or calls or checks when neither is allowed.
        if (folders.count(e->Id) && options->FCanCall)
            ASSERT_EQ(engine.Act(actor, ActionType::Fold), EngineError::None);
        else if (!folders.count(e->Id) && options->FCanRaise)
            ASSERT_EQ(engine.Act(actor, ActionType::Raise, options->FMaxTo), EngineError::None);
        else if (!folders.count(e->Id) && options->FCanBet)
            ASSERT_EQ(engine.Act(actor, ActionType::Bet, options->FMaxTo), EngineError::None);
        else if (options->FCanCall)
            ASSERT_EQ(engine.Act(actor, ActionType::Call), EngineError::None);
        else
            ASSERT_EQ(engine.Act(actor, ActionType::Check), EngineError::None);
    }
    engine.TakeEvents();
}

// Four players (65% / 35%): the first goes out alone in fourth place; then two lose all their
// chips in one hand and share places 2 and 3, the prize money of both places split by the
// chips each had when that hand began, the better place to the bigger stack.
TEST(TournamentPlay, PlayersBustingInOneHandShareThePlaces)
{
    const TournamentPlay::Settings s = Fast(9);
    TournamentPlay play(s, [](int table) { return std::make_unique<SeededRandom>(11 + table); });
    play.SetPool(4 * 100000);
    play.Start(Field(4, false)); // ids 1..4 at seats 1, 3, 5, 7
    ASSERT_EQ(play.Find(1)->Seat, 1);
    ASSERT_EQ(play.Find(4)->Seat, 7);
    // Player 1's extra chips make sure the aces cover every later all-in.
    ASSERT_TRUE(play.AddChips(1, 3000));
    PokerTable &engine = play.Engine(1);

    // Hand 1, button seat 1: player 4 all in with seven-deuce against player 1's aces.
    StackDeck(engine, 1, {{1, "As Ad"}, {3, "2c 3d"}, {5, "2d 3c"}, {7, "7h 2h"}}, "Kc Qd 9s 5h 4c");
    ASSERT_TRUE(play.StartHand(1));
    ASSERT_EQ(engine.ButtonSeat(), 1);
    // Players 2 and 3 fold, and player 4's seven-deuce loses to the aces on this board.
    AllIn(play, 1, {2, 3});
    TournamentPlay::Outcome out = play.AfterHand(1);
    ASSERT_EQ(out.Busts.size(), 1u);
    EXPECT_EQ(out.Busts[0].Id, 4);
    EXPECT_EQ(out.Busts[0].Place, 4);
    EXPECT_EQ(out.Busts[0].Prize, 0);

    // Hand 2, button seat 3: players 2 and 3 all in against aces, with different stacks.
    const Chips start2 = engine.Seat(3).FStack / s.Unit;
    // Hand 1's blinds left seats 3 and 5 with different stacks. The assert makes sure the split is
    // weighted by stacks and is not an even one.
    const Chips start3 = engine.Seat(5).FStack / s.Unit;
    ASSERT_NE(start2, start3);
    StackDeck(engine, 3, {{1, "As Ad"}, {3, "7d 2c"}, {5, "7c 2d"}}, "Kc Qd 9s 5h 4c");
    ASSERT_TRUE(play.StartHand(1));
    ASSERT_EQ(engine.ButtonSeat(), 3);
    AllIn(play, 1, {});
    out = play.AfterHand(1);
    ASSERT_TRUE(out.Finished);
    ASSERT_EQ(out.Busts.size(), 3u); // the winner first, then the two who shared
    EXPECT_EQ(out.Busts[0].Id, 1);
    EXPECT_EQ(out.Busts[0].Place, 1);
    const TournamentPlay::Bust &better = out.Busts[1];
    const TournamentPlay::Bust &worse = out.Busts[2];
    EXPECT_EQ(better.Place, 2);
    EXPECT_EQ(worse.Place, 3);
    EXPECT_EQ(better.Id, start2 > start3 ? 2 : 3) << "the bigger stack takes the better place";
    // The test expects the 400000 pool to pay 260000 and 140000. Places 2 and 3 share 140000 plus
    // third place's 0, weighted by the stacks at the start of the hand, with the bigger stack
    // listed first.
    const auto parts =
        PrizeRules::SplitTie({140000, 0}, {std::max(start2, start3), std::min(start2, start3)}, 100);
    EXPECT_EQ(better.Prize, parts[0]);
    EXPECT_EQ(worse.Prize, parts[1]);
    EXPECT_GT(worse.Prize, 0) << "the second place's prize is shared, not kept by one";
    EXPECT_EQ(better.Prize + worse.Prize, 140000);
    EXPECT_EQ(out.Busts[0].Prize, 260000) << "the winner gets the rest of the pool";
    EXPECT_EQ(play.Paid(), play.Pool());
}

TEST(TournamentPlay, RebuyChipsJoinTheStackAndThePool)
{
    TournamentPlay play(Fast(6), [](int table) { return std::make_unique<SeededRandom>(31 + table); });
    play.SetPool(6 * 100000);
    play.Start(Field(6));
    // Robot -2 rebuys for a starting stack, and the pool is raised to seven entries to match.
    ASSERT_TRUE(play.AddChips(-2, 1500));
    play.SetPool(7 * 100000);
    EXPECT_EQ(ChipsInPlay(play), 7 * 1500);
    // Conservation is checked against the seven stacks now in play, including the rebuy.
    const Played run = PlayOut(play, 3, 7 * 1500);
    ASSERT_TRUE(play.Finished());
    std::int64_t prizes = 0;
    for (const TournamentEntrant &e : play.Entrants())
        prizes += e.Prize;
    EXPECT_EQ(prizes, 7 * 100000) << "the rebuy is paid out with the pool";
    EXPECT_GT(run.Hands, 0);
}

} // namespace
