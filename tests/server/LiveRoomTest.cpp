// A card room that is alive: robots play among themselves at a share of the tables, so the
// lobby's figures are real and a person can watch or join a game in progress.
#include "TableTestClient.h"

#include "cashier/Money.h"
#include "engine/RobotBrain.h"
#include "engine/SeededRandom.h"
#include "lobby/LobbyModule.h"
#include "tables/RobotChatter.h"

#include <algorithm>
#include <set>

using namespace crtest;

namespace {

cr::LobbyTable Listed(std::int32_t id, int game, int currency, double bigBlind)
{
    cr::LobbyTable t;
    t.Id = id;
    t.GameTypeId = game;
    t.Currency = currency;
    t.Seats = 6;
    t.BigBlind = static_cast<std::int64_t>(bigBlind * cr::Money::Unit);
    t.SmallBlind = t.BigBlind / 2;
    t.MinBuyIn = 20 * t.BigBlind;
    t.MaxBuyIn = 100 * t.BigBlind;
    return t;
}

} // namespace

TEST(LiveRoom, OneTablePerGameCurrencyAndStakeBand)
{
    const cr::LobbyTable a = Listed(1, 1, 2, 0.10), sameBand = Listed(2, 1, 2, 0.50),
                         higher = Listed(3, 1, 2, 1), playChips = Listed(4, 1, 1, 0.10),
                         omaha = Listed(5, 2, 2, 0.10);
    cr::LobbyTable tournament = Listed(6, 1, 2, 0.10);
    tournament.TourneyBuyIn = cr::Money::Unit;
    const std::vector<const cr::LobbyTable *> tables{&a, &sameBand, &higher, &playChips, &omaha, &tournament};
    EXPECT_EQ(cr::TablesModule::PickLiveTables(tables, 1), (std::set<std::int32_t>{1, 3, 4, 5}));
    EXPECT_EQ(cr::TablesModule::PickLiveTables(tables, 2), (std::set<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(cr::TablesModule::PickLiveTables(tables, 0).empty());
    // Bands are the big blind's powers of ten.
    EXPECT_EQ(cr::TablesModule::StakeBand(cr::Money::Unit / 100),
              cr::TablesModule::StakeBand(cr::Money::Unit / 100 * 9));
    EXPECT_LT(cr::TablesModule::StakeBand(cr::Money::Unit / 100 * 9),
              cr::TablesModule::StakeBand(cr::Money::Unit / 10));
}

// With nobody there, live tables deal hands among robots (leaving no hand records) and the lobby
// shows their figures; the other tables rest. A person then sits down in the running game.
TEST(LiveRoom, RobotsPlayAmongThemselvesAndAPersonJoinsTheRunningGame)
{
    TestServer server([](cr::ServerConfig &c) {
        c.Seed = 11;
        c.LiveTablesPerBand = 1;
        c.CommandsPerSecond = 100000;
        c.CommandBurst = 100000;
    });
    ASSERT_TRUE(server.Start());
    cr::TablesModule &tables = TablesOf(server.Server());
    tables.SetTiming({0, 5});
    auto *lobby = dynamic_cast<cr::LobbyModule *>(server.Server().Services().FindModule("lobby"));
    ASSERT_NE(lobby, nullptr);
    const auto holdem = [&] { return lobby->Directory().TablesIn(cr::subcategory::Holdem); };
    // The tables open (and the live ones are chosen) from the event loop once the server runs.
    ASSERT_TRUE(WaitFor([&] {
        const auto listed = holdem();
        return std::any_of(listed.begin(), listed.end(),
                           [&](const cr::LobbyTable *t) { return tables.IsLive(t->Id); });
    }));
    std::int32_t live = 0, resting = 0;
    for (const cr::LobbyTable *t : holdem()) {
        if (t->Currency != 2 || !cr::TablesModule::ConfigFor(*t))
            continue;
        if (!tables.IsLive(t->Id) && resting == 0)
            resting = t->Id;
        if (tables.IsLive(t->Id) && t->Seats > 2 && live == 0)
            live = t->Id;
    }
    ASSERT_NE(live, 0);
    ASSERT_NE(resting, 0);
    cr::TableProcess &table = *tables.Table(live);
    ASSERT_TRUE(WaitFor([&] { return table.Stats().Hands() >= 3; }, 20000));
    EXPECT_EQ(tables.Table(resting)->Stats().Hands(), 0u) << "only live tables deal without people";
    const std::int64_t averagePot = lobby->Directory().FindTable(live)->AveragePot;
    EXPECT_GT(averagePot, 0) << "the lobby shows the live table's figures";
    EXPECT_EQ(averagePot % (cr::Money::Unit / 100), 0) << "in whole cents";
    EXPECT_EQ(
        server.Server().Services().Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM hand_records"))->toInt(), 0)
        << "robots alone leave no hand records";

    TablePlayer me(server.Server(), live);
    ASSERT_TRUE(me.Login("demo1", "demo1pass"));
    me.CheckEnter();
    const GameElement init = me.Until("procinit");
    ASSERT_TRUE(init.Node);
    int seat = 0;
    for (int n = 1; n <= table.Engine().SeatCount() && seat == 0; ++n)
        if (!table.Engine().Seat(n).FOccupied)
            seat = n;
    ASSERT_GT(seat, 0);
    me.Game("<sit seat=\"" + std::to_string(seat) + "\" amount=\"" + init.Str("minbuyin") + "\"/>");
    GameElement sit;
    do
        sit = me.Until("sit");
    while (sit.Node && sit.Int("userid") != me.UserId());
    ASSERT_TRUE(sit.Node);
    // The running game deals the newcomer in at a following hand.
    GameElement start;
    do
        start = me.Until("handstart");
    while (start.Node && !start.Node.find_child_by_attribute("player", "seat", std::to_string(seat).c_str()));
    ASSERT_TRUE(start.Node);
    me.Game("<procleave/>");
    ASSERT_TRUE(WaitFor([&] { return table.SeatOfUser(me.UserId()) == 0; }));
}

// Robots of different styles play the same spots differently: over many decisions a loose robot
// puts money in more often than a tight one, and an aggressive one bets and raises the most.
TEST(LiveRoom, RobotStylesPlayDifferently)
{
    struct Tally {
        int Voluntary = 0, Aggressive = 0;
    };
    const auto play = [](const cr::RobotStyle &style) {
        cr::SeededRandom random(99);
        cr::RobotBrain brain(random, 40);
        cr::TableConfig config;
        config.FSeatCount = 4;
        Tally tally;
        for (int hand = 0; hand < 150; ++hand) {
            cr::PokerTable table(config, std::make_unique<cr::SeededRandom>(1000 + hand));
            for (int s = 1; s <= 4; ++s)
                table.SitDown(s, s, "r" + std::to_string(s), 200);
            table.StartHand();
            // Everyone plays the first round in the style under test.
            while (table.HandInProgress() && table.StreetName() == "preflop") {
                const int actor = table.ActorSeat();
                const cr::RobotDecision d = brain.Decide(table.ViewFor(actor), style);
                tally.Voluntary += d.FType == cr::ActionType::Call || d.FType == cr::ActionType::Bet ||
                                   d.FType == cr::ActionType::Raise;
                tally.Aggressive += d.FType == cr::ActionType::Bet || d.FType == cr::ActionType::Raise;
                if (table.Act(actor, d.FType, d.FAmountTo) != cr::EngineError::None)
                    table.TimeOut(actor);
            }
        }
        return tally;
    };
    const Tally tight = play(cr::RobotStyle::Tight()), loose = play(cr::RobotStyle::Loose()),
                aggressive = play(cr::RobotStyle::Aggressive());
    EXPECT_GT(loose.Voluntary, tight.Voluntary * 5 / 4) << loose.Voluntary << " vs " << tight.Voluntary;
    EXPECT_GT(aggressive.Aggressive, tight.Aggressive * 3 / 2)
        << aggressive.Aggressive << " vs " << tight.Aggressive;
    EXPECT_GT(aggressive.Aggressive, loose.Aggressive) << aggressive.Aggressive << " vs " << loose.Aggressive;
}

// Robots chat sparingly: a winner's line now and then, in its style, never twice within a few hands.
TEST(LiveRoom, RobotsChatSparinglyInTheirStyle)
{
    cr::SeededRandom random(5);
    cr::RobotChatter chatter(random);
    int lines = 0, sinceLast = 1000, hands = 0;
    std::set<std::string> said;
    for (; hands < 2000; ++hands) {
        const auto line = chatter.AfterHand(&cr::RobotStyle::Aggressive(), hands % 10 == 0 ? 100 : 6, 2);
        ++sinceLast;
        if (!line)
            continue;
        EXPECT_GT(sinceLast, cr::RobotChatter::QuietHands) << "a line right after another";
        sinceLast = 0;
        ++lines;
        said.insert(*line);
    }
    EXPECT_GT(lines, 2000 / 40);
    EXPECT_LT(lines, 2000 / (cr::RobotChatter::QuietHands + 1));
    EXPECT_EQ(said, (std::set<std::string>{"Pay up.", "Who's next?", "Too slow.", "Fold more."}));
    cr::RobotChatter fresh(random);
    for (int k = 0; k < 50; ++k)
        EXPECT_FALSE(fresh.AfterHand(nullptr, 100, 2)) << "no robot won: nobody speaks";
}
