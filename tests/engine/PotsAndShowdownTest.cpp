/*
 * Checks how the engine splits and pays pots: side pots from all-ins of unequal stacks, uncalled
 * chips handed back, the odd unit of a split pot, and the order in which hands are shown or
 * mucked. Each test builds a TableHarness from HoldemConfig, fixes hole cards and board through
 * StackFlopGame, and scripts the actions with Act. It then reads the engine's events (BetReturned,
 * PotsChanged, PotAwarded, HandShown, HandMucked) and the stacks.
 */
#include "TableHarness.h"

using namespace cr;
using namespace cr::test;

namespace {

// No pair, straight or flush is possible from the board alone; with the pocket pairs dealt here
// each hand is its pair, so the higher pair wins.
constexpr const char *DryBoard = "2c 7d 9h Js 3s";

struct SidePotCase {
    const char *FName;
    // Hole cards by seat, handed to StackFlopGame.
    std::map<int, const char *> FHoles;
    // Stacks of seats 1 to 4 after the hand.
    std::vector<Chips> FFinalStacks;
};

class SidePots : public testing::TestWithParam<SidePotCase> {};

// Four stacks of 100, 200, 300 and 400 all in before the flop: a main pot and two side pots, and
// the biggest stack's unmatched 100 goes back.
TEST_P(SidePots, ThreeAllInsMakeMainAndSidePots)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 4));
    h.Seat({100, 200, 300, 400});
    h.StackFlopGame(1, GetParam().FHoles, DryBoard);
    h.Start();
    // Seat 4 raises to its whole 400, and each call then puts the caller all in for his stack.
    h.Act(4, ActionType::Raise, 400);
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Call);
    h.Act(3, ActionType::Call);
    ASSERT_FALSE(h.Table().HandInProgress());

    const auto returned = h.All<ev::BetReturned>();
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].FSeat, 4);
    // The pots come out as 4 × 100 = 400 shared by all, 3 × 100 = 300 for seats 2 to 4, and 2 ×
    // 100 = 200 for seats 3 and 4; seat 4's last 100 is unmatched and comes back.
    EXPECT_EQ(returned[0].FAmount, 100);
    const auto pots = h.All<ev::PotsChanged>().back().FPots;
    ASSERT_EQ(pots.size(), 3u);
    EXPECT_EQ(pots[0].FAmount, 400);
    EXPECT_EQ(pots[0].FSeats, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(pots[1].FAmount, 300);
    EXPECT_EQ(pots[1].FSeats, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(pots[2].FAmount, 200);
    EXPECT_EQ(pots[2].FSeats, (std::vector<int>{3, 4}));
    EXPECT_EQ(h.All<ev::HandShown>().size(), 4u) << "all-in hands are all turned up";
    EXPECT_EQ(h.All<ev::StreetStarted>().size(), 3u) << "the board runs out";
    // MiddleStackBest: seat 3's aces take 400 + 300 + 200 = 900, and seat 4 keeps only its
    // returned 100. TieForMainPot: seats 1 and 2 split the 400, seat 2 alone takes the 300 for
    // 500, and seat 3's kings beat seat 4's queens for the 200.
    for (int seat = 1; seat <= 4; ++seat)
        EXPECT_EQ(h.Stack(seat), GetParam().FFinalStacks[static_cast<size_t>(seat - 1)]) << "seat " << seat;
    // 100 + 200 + 300 + 400.
    EXPECT_EQ(h.Table().TotalChips(), 1000);
}

INSTANTIATE_TEST_SUITE_P(Pots, SidePots,
                         testing::Values(SidePotCase{"ShortestStackBest",
                                                     {{1, "Ac Ad"}, {2, "Kc Kd"}, {3, "Qc Qd"}, {4, "Tc Th"}},
                                                     {400, 300, 200, 100}},
                                         SidePotCase{"BiggestStackBest",
                                                     {{1, "Kc Kd"}, {2, "Qc Qd"}, {3, "Tc Th"}, {4, "Ac Ad"}},
                                                     {0, 0, 0, 1000}},
                                         SidePotCase{"MiddleStackBest",
                                                     {{1, "Qc Qd"}, {2, "Tc Th"}, {3, "Ac Ad"}, {4, "Kc Kd"}},
                                                     {0, 0, 900, 100}},
                                         SidePotCase{"TieForMainPot",
                                                     {{1, "Ac Ad"}, {2, "Ah As"}, {3, "Kc Kd"}, {4, "Qc Qd"}},
                                                     {200, 500, 200, 100}}),
                         [](const auto &info) { return std::string(info.param.FName); });

struct OddChipCase {
    const char *FName;
    Chips FSmallBlind;
    Chips FBigBlind;
    // Set as FChipUnit, the unit in which the pot is split.
    Chips FUnit;
    Chips FSeat1Won;
    Chips FSeat3Won;
};

class OddChips : public testing::TestWithParam<OddChipCase> {};

// The board plays for both players left; the small blind folded, so the pot is odd. The odd unit
// goes to the winner first left of the button (seat 3, as seat 2 folded).
TEST_P(OddChips, SplitPotOddUnitToFirstWinnerLeftOfButton)
{
    const OddChipCase &c = GetParam();
    // Three seats with the case's blinds: button at seat 1, small blind at 2, big blind at 3.
    TableConfig config = HoldemConfig(LimitType::NoLimit, 3, c.FSmallBlind, c.FBigBlind);
    config.FChipUnit = c.FUnit;
    TableHarness h(config);
    h.Seat({10000, 10000, 10000});
    h.StackFlopGame(1, {{1, "2c 3d"}, {2, "4c 5d"}, {3, "6c 7d"}}, "Ah Kh Qh Jh Th");
    h.Start();
    // FractionOfAUnit: seat 1 calls 300 and seat 2 folds its 150, so the pot is 750. Seat 1 gets
    // 300, a whole number of 100 units, and seat 3 gets the other 450. SingleChips: the pot is 5,
    // seat 1 gets 2 and seat 3 gets 3.
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Fold);
    h.Act(3, ActionType::Check);
    h.CheckDown();
    const auto wins = h.All<ev::PotAwarded>();
    ASSERT_EQ(wins.size(), 2u);
    // The winner who gets the odd unit is paid first.
    EXPECT_EQ(wins[0].FSeat, 3);
    EXPECT_EQ(wins[0].FAmount, c.FSeat3Won);
    EXPECT_EQ(wins[1].FSeat, 1);
    EXPECT_EQ(wins[1].FAmount, c.FSeat1Won);
    EXPECT_EQ(wins[0].FHand, "Royal Flush");
    EXPECT_EQ(h.Table().TotalChips(), 30000);
}

INSTANTIATE_TEST_SUITE_P(Pots, OddChips,
                         testing::Values(OddChipCase{"SingleChips", 1, 2, 1, 2, 3},
                                         OddChipCase{"HundredChipUnits", 100, 200, 100, 200, 300},
                                         OddChipCase{"FractionOfAUnit", 150, 300, 100, 300, 450}),
                         [](const auto &info) { return std::string(info.param.FName); });

TEST(Pots, UncalledBetGoesBackWhenEveryoneFolds)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 2));
    h.Seat({100, 100});
    h.Start();
    // Heads-up: seat 1 posts the small blind and acts first before the flop; after the call each
    // player has put in 2, so the pot is 4.
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Check);
    h.Act(2, ActionType::Check);
    // Seat 2 checked first on the flop; seat 1's bet of 10 is then left uncalled by the fold.
    h.Act(1, ActionType::Bet, 10);
    h.Act(2, ActionType::Fold);
    const auto returned = h.All<ev::BetReturned>();
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].FSeat, 1);
    EXPECT_EQ(returned[0].FAmount, 10);
    const auto wins = h.All<ev::PotAwarded>();
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_EQ(wins[0].FAmount, 4);
    EXPECT_EQ(wins[0].FHand, "") << "nobody shows when everyone else folds";
    EXPECT_TRUE(h.All<ev::HandShown>().empty());
    // Seat 1 gets its 10 back and wins the pot of 4, 2 of it its own.
    EXPECT_EQ(h.Stack(1), 102);
    EXPECT_EQ(h.Stack(2), 98);
}

TEST(Pots, AllInOverAShorterStackReturnsTheDifference)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 2));
    h.Seat({1000, 300});
    h.StackFlopGame(1, {{1, "Kc Kd"}, {2, "Ac Ad"}}, DryBoard);
    h.Start();
    // Seat 1 raises to 1000, all in, and seat 2 can match only 300.
    h.Act(1, ActionType::Raise, 1000);
    h.Act(2, ActionType::Call);
    const auto returned = h.All<ev::BetReturned>();
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].FAmount, 700);
    // 700 comes back to seat 1; seat 2's aces win 2 × 300 = 600 over the dry board, and seat 1
    // keeps 700, so nobody busts.
    EXPECT_EQ(h.Stack(1), 700);
    EXPECT_EQ(h.Stack(2), 600);
    ASSERT_EQ(h.All<ev::PlayerBusted>().size(), 0u);
}

struct ShowOrderCase {
    const char *FName;
    int FRiverBettor; // 0: checked through
    std::vector<std::string> FSequence;
};

class ShowdownOrder : public testing::TestWithParam<ShowOrderCase> {};

// Seat 3 holds aces, seat 1 kings, seat 2 queens.
TEST_P(ShowdownOrder, LastAggressorFirstAndLosersMuck)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 3));
    h.Seat({100, 100, 100});
    h.StackFlopGame(1, {{1, "Kc Kd"}, {2, "Qc Qd"}, {3, "Ac Ad"}}, DryBoard);
    h.Start();
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Call);
    h.Act(3, ActionType::Check);
    // Flop and turn are checked round, seat 2 first as the first seat left of the button at 1.
    for (int street = 0; street < 2; ++street)
        for (int seat : {2, 3, 1})
            h.Act(seat, ActionType::Check);
    ASSERT_EQ(h.Table().StreetName(), "river");
    const int bettor = GetParam().FRiverBettor;
    // On the river the seats before the bettor check, the bettor bets 10, and the seats after him
    // call; with bettor 0 every seat checks.
    for (int seat : {2, 3, 1}) {
        if (bettor == 0)
            h.Act(seat, ActionType::Check);
        else if (seat == bettor)
            h.Act(seat, ActionType::Bet, 10);
        else if (h.Table().ActorSeat() == seat)
            h.Act(seat, h.Table().CurrentOptions()->FCanCheck ? ActionType::Check : ActionType::Call);
    }
    // Seats that checked before the bet now call it.
    while (h.Table().HandInProgress())
        h.Act(h.Table().ActorSeat(), ActionType::Call);
    std::vector<std::string> sequence;
    for (const TableEvent &event : h.Events()) {
        if (const auto *shown = std::get_if<ev::HandShown>(&event))
            sequence.push_back("show" + std::to_string(shown->FSeat));
        if (const auto *mucked = std::get_if<ev::HandMucked>(&event))
            sequence.push_back("muck" + std::to_string(mucked->FSeat));
    }
    // LastAggressorShowsFirst: seat 3's aces show and both beaten hands muck. CheckedDown: seat 2
    // shows queens first, seat 3 shows the better aces, and seat 1's kings, already beaten, muck.
    EXPECT_EQ(sequence, GetParam().FSequence);
    EXPECT_EQ(h.All<ev::PotAwarded>().back().FSeat, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Showdown, ShowdownOrder,
    testing::Values(ShowOrderCase{"LastAggressorShowsFirst", 3, {"show3", "muck1", "muck2"}},
                    ShowOrderCase{"CheckedDownFirstLeftOfButton", 0, {"show2", "show3", "muck1"}},
                    ShowOrderCase{"BettorWithWorseHandShowsFirst", 2, {"show2", "show3", "muck1"}}),
    [](const auto &info) { return std::string(info.param.FName); });

} // namespace
