/*
 * Plays long runs of robot-driven hands through PokerTable, in each game and limit type, and
 * checks that the chips balance. Every run seeds the table and the robot with SeededRandom, so it
 * repeats exactly. RobotBrain decides from ViewFor the actor's seat, and its decision goes back
 * through Act. One test checks chip totals, stacks and pot payouts; another adds timeouts,
 * disconnects, top-ups, sitting out and standing up, and keeps its own ledger of buy-ins, top-ups
 * and PlayerLeft cash-outs. A third test gives RobotBrain one hand-built view.
 */
#include "engine/PokerTable.h"
#include "engine/RobotBrain.h"
#include "engine/SeededRandom.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace cr;

namespace {

struct RobotGameCase {
    const char *FName;
    GameType FGame;
    LimitType FLimit;
    int FSeats;
    int FHands;
};

class RobotGames : public testing::TestWithParam<RobotGameCase> {};

// One config with blinds, ante, bring-in and bet sizes, so each game can use whichever of them it
// needs.
TableConfig ConfigFor(const RobotGameCase &c)
{
    TableConfig config;
    config.FGameType = c.FGame;
    config.FLimit = c.FLimit;
    config.FSeatCount = c.FSeats;
    config.FSmallBlind = 5;
    config.FBigBlind = 10;
    config.FAnte = 1;
    config.FBringIn = 3;
    config.FSmallBet = 10;
    config.FBigBet = 20;
    return config;
}

// Robots play thousands of hands of every game. Through every decision the chips at the table stay
// the same, nobody's stack goes negative, every decision the robot takes is accepted, and every
// hand ends with all its pots paid out.
TEST_P(RobotGames, ChipsAreConservedOverManyHands)
{
    const RobotGameCase &c = GetParam();
    // Fixed seeds for deck, robot and stacks make every run the same.
    PokerTable table(ConfigFor(c), std::make_unique<SeededRandom>(1234));
    SeededRandom robotRandom(99);
    RobotBrain brain(robotRandom, 24);
    SeededRandom stacks(5);
    // Stacks start at 50 plus a random draw, so they differ and all-ins can make side pots.
    for (int seat = 1; seat <= c.FSeats; ++seat)
        ASSERT_EQ(table.SitDown(seat, seat, "robot" + std::to_string(seat),
                                50 + static_cast<Chips>(stacks.Below(600))),
                  EngineError::None);
    // Baseline total; only re-buys raise it.
    Chips total = table.TotalChips();
    int showdowns = 0;
    int splitPots = 0;
    int sidePots = 0;
    for (int hand = 0; hand < c.FHands; ++hand) {
        // Busted robots buy in again between hands.
        for (int seat = 1; seat <= c.FSeats; ++seat)
            if (table.Seat(seat).FStack == 0) {
                ASSERT_EQ(table.AddChips(seat, 200), EngineError::None);
                total += 200;
            }
        // Clears leftover events, so the TakeEvents after the hand holds only this hand's events.
        table.TakeEvents();
        ASSERT_TRUE(table.StartHand());
        int decisions = 0;
        while (table.HandInProgress()) {
            const int seat = table.ActorSeat();
            ASSERT_NE(seat, 0);
            const RobotDecision decision = brain.Decide(table.ViewFor(seat));
            ASSERT_EQ(table.Act(seat, decision.FType, decision.FAmountTo), EngineError::None)
                << c.FName << " hand " << hand << " " << ActionName(decision.FType) << " "
                << decision.FAmountTo;
            ASSERT_EQ(table.TotalChips(), total);
            // 500 decisions is taken as the sign of a hand that never ends.
            ASSERT_LT(++decisions, 500) << "a hand that does not end";
        }
        Chips stacksNow = 0;
        for (int seat = 1; seat <= c.FSeats; ++seat) {
            ASSERT_GE(table.Seat(seat).FStack, 0);
            stacksNow += table.Seat(seat).FStack;
        }
        ASSERT_EQ(stacksNow, total) << "hand " << hand;
        Chips pots = 0;
        Chips awarded = 0;
        std::map<int, int> winnersPerPot;
        for (const TableEvent &event : table.TakeEvents()) {
            if (const auto *changed = std::get_if<ev::PotsChanged>(&event)) {
                // Reset on each PotsChanged, so pots ends as the last reported total and must
                // equal the sum awarded.
                pots = 0;
                for (const ev::Pot &pot : changed->FPots)
                    pots += pot.FAmount;
                // Counts each PotsChanged event that reports more than one pot.
                sidePots += changed->FPots.size() > 1 ? 1 : 0;
            }
            if (const auto *won = std::get_if<ev::PotAwarded>(&event)) {
                awarded += won->FAmount;
                // Awards are counted per pot index, and a pot with more than one award counts as
                // split, hi-lo halves included.
                ++winnersPerPot[won->FPot];
                // Only awards that name a hand count as showdowns; a pot taken when everyone else
                // folds carries an empty hand name.
                showdowns += won->FHand.empty() ? 0 : 1;
            }
        }
        EXPECT_EQ(awarded, pots) << "hand " << hand;
        for (const auto &[pot, winners] : winnersPerPot)
            splitPots += winners > 1 ? 1 : 0;
    }
    // The robots play real poker: hands reach showdowns, side pots and split pots happen.
    EXPECT_GT(showdowns, c.FHands / 10);
    EXPECT_GT(sidePots, 0);
    EXPECT_GT(splitPots, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Robots, RobotGames,
    testing::Values(RobotGameCase{"HoldemNoLimit", GameType::Holdem, LimitType::NoLimit, 6, 3000},
                    RobotGameCase{"HoldemPotLimit", GameType::Holdem, LimitType::PotLimit, 9, 1000},
                    RobotGameCase{"HoldemFixedLimit", GameType::Holdem, LimitType::FixedLimit, 4, 1000},
                    RobotGameCase{"OmahaPotLimit", GameType::Omaha, LimitType::PotLimit, 6, 1000},
                    RobotGameCase{"OmahaHiLoFixedLimit", GameType::OmahaHiLo, LimitType::FixedLimit, 6, 1000},
                    RobotGameCase{"StudFixedLimit", GameType::Stud, LimitType::FixedLimit, 8, 3000},
                    RobotGameCase{"StudHiLoFixedLimit", GameType::StudHiLo, LimitType::FixedLimit, 8, 1000}),
    [](const auto &info) { return std::string(info.param.FName); });

// Robots play while players time out, drop and come back, leave mid-hand, sit down, sit out and
// add chips at random moments. The books must balance at every step: the chips at the table equal
// the buy-ins and top-ups less what leaving players took away.
TEST_P(RobotGames, BooksBalanceWithPlayersComingAndGoing)
{
    const RobotGameCase &c = GetParam();
    PokerTable table(ConfigFor(c), std::make_unique<SeededRandom>(77));
    SeededRandom chaos(78);
    RobotBrain brain(chaos, 16);
    // Running ledger of chips that should be at the table.
    Chips expected = 0;
    // Each seating gets a fresh player id.
    int64_t nextPlayer = 1;
    auto seatSomeone = [&](int seat) {
        const Chips buyIn = 100 + static_cast<Chips>(chaos.Below(400));
        // The buy-in counts only if SitDown accepts it.
        if (table.SitDown(seat, nextPlayer++, "guest", buyIn) == EngineError::None)
            expected += buyIn;
    };
    for (int seat = 1; seat <= c.FSeats; ++seat)
        seatSomeone(seat);
    int handsPlayed = 0;
    int leftMidHand = 0;
    for (int round = 0; round < c.FHands; ++round) {
        // Between hands each seat gets at most one change, the first matching branch.
        for (int seat = 1; seat <= c.FSeats; ++seat) {
            const SeatState &state = table.Seat(seat);
            if (!state.FOccupied && chaos.Below(3) == 0)
                seatSomeone(seat);
            else if (state.FOccupied && state.FSittingOut && chaos.Below(2) == 0)
                table.SetSittingOut(seat, false);
            else if (state.FOccupied && !state.FConnected)
                table.SetConnected(seat, true);
            else if (state.FOccupied && state.FStack == 0 && table.AddChips(seat, 150) == EngineError::None)
                expected += 150;
        }
        // StartHand can fail, for example with too few players able to play, and the round is then
        // skipped.
        if (!table.StartHand())
            continue;
        ++handsPlayed;
        while (table.HandInProgress()) {
            const int seat = table.ActorSeat();
            // A random seat from 1 to FSeats that may be empty or the actor; only StandUp's result
            // is asserted.
            const int other = 1 + static_cast<int>(chaos.Below(static_cast<uint64_t>(c.FSeats)));
            // Each of the five disruptions has a 1 in 40 chance, and the other 35 draws let the
            // robot act.
            switch (chaos.Below(40)) {
            case 0:
                ASSERT_EQ(table.TimeOut(seat), EngineError::None);
                break;
            case 1:
                table.SetConnected(other, false);
                break;
            case 2:
                if (table.Seat(other).FOccupied && table.AddChips(other, 25) == EngineError::None)
                    expected += 25;
                break;
            case 3:
                table.SetSittingOut(other, true);
                break;
            case 4:
                // The FLeaving check keeps a seat from being stood up twice.
                if (table.Seat(other).FOccupied && !table.Seat(other).FLeaving) {
                    leftMidHand += table.Seat(other).Contesting() ? 1 : 0;
                    ASSERT_EQ(table.StandUp(other), EngineError::None);
                }
                break;
            default: {
                const RobotDecision decision = brain.Decide(table.ViewFor(seat));
                ASSERT_EQ(table.Act(seat, decision.FType, decision.FAmountTo), EngineError::None);
            }
            }
            // Cash-outs are subtracted as PlayerLeft events appear, during the hand and after it.
            for (const TableEvent &event : table.TakeEvents())
                if (const auto *left = std::get_if<ev::PlayerLeft>(&event))
                    expected -= left->FCashOut;
            ASSERT_EQ(table.TotalChips(), expected) << "round " << round;
        }
        for (const TableEvent &event : table.TakeEvents())
            if (const auto *left = std::get_if<ev::PlayerLeft>(&event))
                expected -= left->FCashOut;
        ASSERT_EQ(table.TotalChips(), expected) << "round " << round;
    }
    // At least a third of the rounds must have started a hand, despite the disruptions.
    EXPECT_GT(handsPlayed, c.FHands / 3);
    EXPECT_GT(leftMidHand, 0);
}

// The robot folds junk facing a big bet and raises the nuts.
TEST(RobotBrain, FoldsWeakAndRaisesStrongHands)
{
    const GameVariant &holdem = *GameVariant::ForGameType(static_cast<int>(GameType::Holdem));
    PlayerView view;
    view.FVariant = &holdem;
    view.FLimit = LimitType::NoLimit;
    view.FBoard = ParseCards("Ah Kh Qh 7c 2d");
    // One opponent with no up cards.
    view.FOpponentsUpCards = {{}};
    view.FPot = 100;
    view.FStack = 1000;
    view.FOptions.FCanFold = view.FOptions.FCanCall = view.FOptions.FCanRaise = true;
    // Facing a call of 100 into a pot of 100; raises may go from 200 to the whole stack of 1000.
    view.FOptions.FCall = 100;
    view.FOptions.FMinTo = 200;
    view.FOptions.FMaxTo = 1000;
    SeededRandom random(3);
    RobotBrain brain(random, 400);

    // 3s 4d makes nothing with this board.
    view.FHole = ParseCards("3s 4d");
    int folds = 0;
    for (int i = 0; i < 20; ++i)
        folds += brain.Decide(view).FType == ActionType::Fold ? 1 : 0;
    // At least 17 folds in 20, which leaves room for the robot's random choices.
    EXPECT_GE(folds, 17);
    EXPECT_LT(brain.Equity(view), 0.15);

    // Jh Th with Ah Kh Qh make a royal flush, the best possible hand.
    view.FHole = ParseCards("Jh Th");
    EXPECT_GT(brain.Equity(view), 0.99);
    int raises = 0;
    for (int i = 0; i < 20; ++i) {
        const RobotDecision decision = brain.Decide(view);
        if (decision.FType == ActionType::Raise) {
            ++raises;
            // Each raise stays within FMinTo and FMaxTo.
            EXPECT_GE(decision.FAmountTo, 200);
            EXPECT_LE(decision.FAmountTo, 1000);
        }
    }
    EXPECT_GE(raises, 14);
}

} // namespace
