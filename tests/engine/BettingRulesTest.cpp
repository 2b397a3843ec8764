#include "TableHarness.h"

using namespace cr;
using namespace cr::test;

namespace {

// Heads-up the button posts the small blind and acts first before the flop, last after it; the
// next hand the button moves and the blinds swap.
TEST(BlindOrder, HeadsUpButtonPostsSmallBlindAndActsFirstPreflopOnly)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 6));
    h.Seat({100, 0, 0, 100});
    h.Start();
    const auto posts = h.All<ev::ForcedBet>();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(h.Table().ButtonSeat(), 1);
    EXPECT_EQ(posts[0].FSeat, 1);
    EXPECT_EQ(posts[0].FKind, ev::ForcedBetKind::SmallBlind);
    EXPECT_EQ(posts[1].FSeat, 4);
    EXPECT_EQ(h.Table().ActorSeat(), 1);
    h.Act(1, ActionType::Call);
    EXPECT_EQ(h.Table().ActorSeat(), 4) << "the big blind gets the option";
    h.Act(4, ActionType::Check);
    EXPECT_EQ(h.Table().StreetName(), "flop");
    EXPECT_EQ(h.Table().ActorSeat(), 4) << "after the flop the big blind acts first";
    h.CheckDown();

    h.ClearEvents();
    h.Start();
    EXPECT_EQ(h.Table().ButtonSeat(), 4);
    EXPECT_EQ(h.All<ev::ForcedBet>()[0].FSeat, 4);
    EXPECT_EQ(h.Table().ActorSeat(), 4);
}

TEST(BlindOrder, ThreeHandedBlindsFollowTheButtonAndButtonOpens)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 6));
    h.Seat({100, 100, 0, 0, 100});
    h.Start();
    const auto posts = h.All<ev::ForcedBet>();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].FSeat, 2);
    EXPECT_EQ(posts[1].FSeat, 5);
    EXPECT_EQ(h.Table().ActorSeat(), 1);
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Call);
    h.Act(5, ActionType::Check);
    EXPECT_EQ(h.Table().ActorSeat(), 2) << "after the flop the small blind opens";
}

// Minimum raise: at least the size of the last full bet or raise.
TEST(Raises, MinimumRaiseIsTheLastRaiseSize)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 4));
    h.Seat({200, 200, 200, 200});
    h.Start(); // button 1, blinds 2 and 3, seat 4 first
    auto options = h.Table().CurrentOptions();
    EXPECT_EQ(options->FMinTo, 4);
    EXPECT_EQ(options->FMaxTo, 200);
    h.Act(4, ActionType::Raise, 7); // a raise of 5
    options = h.Table().CurrentOptions();
    EXPECT_EQ(options->FMinTo, 12);
    EXPECT_EQ(h.Table().Act(1, ActionType::Raise, 11), EngineError::AmountOutOfRange);
    h.Act(1, ActionType::Raise, 12);
    EXPECT_EQ(h.Table().CurrentOptions()->FMinTo, 17);
}

// Pot limit: the most is the pot after calling, on top of the call.
TEST(Raises, PotLimitMaximum)
{
    TableHarness h(HoldemConfig(LimitType::PotLimit, 4));
    h.Seat({200, 200, 200, 200});
    h.Start();
    EXPECT_EQ(h.Table().CurrentOptions()->FMaxTo, 7) << "call 2 into 3, then raise 5 more";
    h.Act(4, ActionType::Raise, 7);
    EXPECT_EQ(h.Table().CurrentOptions()->FMaxTo, 7 + (3 + 7 + 7));
}

struct ReopenCase {
    const char *FName;
    Chips FShortStack; // seat 2 goes all in with this after seat 1's bet of 100
    bool FMayRaise;    // may seat 1 raise again when the action comes back?
};

class ReopeningTest : public testing::TestWithParam<ReopenCase> {};

// An all-in for less than a full raise does not reopen the betting for the player who bet.
TEST_P(ReopeningTest, ShortAllInReopensOnlyWhenAFullRaise)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 3));
    h.Seat({1000, GetParam().FShortStack + 2, 1000}); // seat 2 is the small blind... rotate below
    h.Start();                                        // button 1, small blind 2, big blind 3
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Call);
    h.Act(3, ActionType::Check);
    ASSERT_EQ(h.Table().StreetName(), "flop");
    h.Act(2, ActionType::Check);
    h.Act(3, ActionType::Bet, 100);
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Raise, GetParam().FShortStack);
    ASSERT_EQ(h.Table().ActorSeat(), 3);
    const auto options = h.Table().CurrentOptions();
    EXPECT_TRUE(options->FCanCall);
    EXPECT_EQ(options->FCanRaise, GetParam().FMayRaise);
}

INSTANTIATE_TEST_SUITE_P(Raises, ReopeningTest,
                         testing::Values(ReopenCase{"IncompleteAllInDoesNotReopen", 150, false},
                                         ReopenCase{"FullRaiseAllInReopens", 200, true},
                                         ReopenCase{"LargerAllInReopens", 450, true}),
                         [](const auto &info) { return std::string(info.param.FName); });

// Several short all-ins that together make a full raise do reopen the betting.
TEST(Raises, ShortAllInsAddingUpToAFullRaiseReopen)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 4));
    h.Seat({1000, 1000, 152, 222}); // button 1, blinds 2 and 3
    h.Start();
    h.Act(4, ActionType::Call);
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Call);
    h.Act(3, ActionType::Check);
    h.Act(2, ActionType::Bet, 100);
    h.Act(3, ActionType::Raise, 150); // all in, 50 more: not a full raise
    h.Act(4, ActionType::Raise, 220); // all in, 70 more: not a full raise either
    h.Act(1, ActionType::Call);
    const auto options = h.Table().CurrentOptions();
    EXPECT_EQ(options->FSeat, 2);
    EXPECT_TRUE(options->FCanRaise) << "120 over the bet of 100 is more than a full raise";
    EXPECT_EQ(options->FMinTo, 320);
}

// Fixed limit: a bet and three raises, then only calls.
TEST(Raises, FixedLimitCapsAtFourBets)
{
    TableHarness h(HoldemConfig(LimitType::FixedLimit, 5));
    h.Seat({100, 100, 100, 100, 100});
    h.Start(); // blinds 2 and 3; the big blind is the first bet
    auto options = h.Table().CurrentOptions();
    EXPECT_EQ(options->FMinTo, 4);
    EXPECT_EQ(options->FMaxTo, 4);
    h.Act(4, ActionType::Raise, 4);
    h.Act(5, ActionType::Raise, 6);
    h.Act(1, ActionType::Raise, 8);
    options = h.Table().CurrentOptions();
    EXPECT_FALSE(options->FCanRaise);
    EXPECT_EQ(options->FCall, 7);
    h.Act(2, ActionType::Call);
    h.Act(3, ActionType::Call);
    h.Act(4, ActionType::Call);
    h.Act(5, ActionType::Call);
    ASSERT_EQ(h.Table().StreetName(), "flop");
    EXPECT_EQ(h.Table().CurrentOptions()->FMinTo, 2) << "small bet on the flop";
    for (int seat = 2; seat <= 5; ++seat)
        h.Act(seat, ActionType::Check);
    h.Act(1, ActionType::Check);
    EXPECT_EQ(h.Table().CurrentOptions()->FMinTo, 4) << "big bet on the turn";
}

// Fixed limit: after an all-in for less than a bet, a player who already acted may only call; one
// who has not may complete the bet.
TEST(Raises, FixedLimitShortAllInIsCompletedNotReopened)
{
    TableHarness h(HoldemConfig(LimitType::FixedLimit, 5));
    h.Seat({100, 100, 100, 100, 3}); // button 1, blinds 2 and 3
    h.Start();
    h.Act(4, ActionType::Call);
    h.Act(5, ActionType::Raise, 3); // all in, one chip over the big blind
    auto options = h.Table().CurrentOptions();
    EXPECT_EQ(options->FSeat, 1);
    EXPECT_TRUE(options->FCanRaise);
    EXPECT_EQ(options->FMinTo, 4) << "completes the bet";
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Call);
    h.Act(3, ActionType::Call);
    options = h.Table().CurrentOptions();
    EXPECT_EQ(options->FSeat, 4);
    EXPECT_FALSE(options->FCanRaise) << "seat 4 already acted and faces one chip more";
    EXPECT_EQ(options->FCall, 1);
}

TEST(Raises, ActionsOutOfTurnOrOutOfRangeChangeNothing)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 3));
    h.Seat({100, 100, 100});
    h.Start();
    const Chips before = h.Table().TotalChips();
    EXPECT_EQ(h.Table().Act(2, ActionType::Call), EngineError::NotSeatsTurn);
    EXPECT_EQ(h.Table().Act(1, ActionType::Check), EngineError::DecisionNotAllowed)
        << "cannot check facing the big blind";
    EXPECT_EQ(h.Table().Act(1, ActionType::Raise, 101), EngineError::AmountOutOfRange);
    EXPECT_EQ(h.Table().Act(1, ActionType::Bet, 10), EngineError::DecisionNotAllowed)
        << "a raise, not a bet, over the blinds";
    EXPECT_EQ(h.Table().ActorSeat(), 1);
    EXPECT_EQ(h.Table().TotalChips(), before);
    h.Act(1, ActionType::Raise, 100); // all in
    EXPECT_TRUE(h.All<ev::ActionTaken>().back().FAllIn);
}

// A tournament's next level: new blinds from the next hand, never in the middle of one.
TEST(Stakes, NewBlindsApplyFromTheNextHand)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 3));
    h.Seat({1000, 1000, 1000});
    h.Start();
    TableConfig next = HoldemConfig(LimitType::NoLimit, 3, 10, 20);
    next.FAnte = 2;
    ASSERT_EQ(h.Table().ChangeStakes(next), EngineError::None);
    EXPECT_EQ(h.Table().CurrentOptions()->FCall, 2) << "the hand in play keeps its stakes";
    EXPECT_EQ(h.Table().ChangeStakes(HoldemConfig(LimitType::NoLimit, 4)), EngineError::GameAndSeatsFixed)
        << "seats cannot change";
    h.CheckDown();
    h.ClearEvents();
    h.Start();
    const auto started = h.All<ev::HandStarted>().at(0);
    EXPECT_EQ(started.FBigBlind, 20);
    EXPECT_EQ(started.FAnte, 2);
    EXPECT_EQ(h.All<ev::ForcedBet>().size(), 5u) << "three antes and two blinds";
    EXPECT_EQ(h.Table().CurrentOptions()->FCall, 20);
}

} // namespace
