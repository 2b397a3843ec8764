#include "TableHarness.h"

using namespace cr;
using namespace cr::test;

namespace {

struct TimeOutCase {
    const char *FName;
    bool FButtonCallsFirst; // then the big blind times out with a free check
    ActionType FExpected;
    bool FSitsOut;
};

class TurnTimeOut : public testing::TestWithParam<TimeOutCase> {};

TEST_P(TurnTimeOut, ChecksWhenFreeElseFoldsAndSitsOut)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 2));
    h.Seat({100, 100});
    h.Start();
    if (GetParam().FButtonCallsFirst)
        h.Act(1, ActionType::Call);
    const int seat = h.Table().ActorSeat();
    EXPECT_EQ(h.Table().TimeOut(seat == 1 ? 2 : 1), EngineError::NotSeatsTurn)
        << "only the seat to act can time out";
    ASSERT_EQ(h.Table().TimeOut(seat), EngineError::None);
    h.Drain();
    ASSERT_FALSE(h.All<ev::ActionTaken>().empty());
    const auto taken = h.All<ev::ActionTaken>().back();
    EXPECT_EQ(taken.FSeat, seat);
    EXPECT_EQ(taken.FType, GetParam().FExpected);
    EXPECT_TRUE(taken.FTimedOut);
    EXPECT_EQ(h.Table().Seat(seat).FSittingOut, GetParam().FSitsOut);
    EXPECT_EQ(h.All<ev::SitOutChanged>().size(), GetParam().FSitsOut ? 1u : 0u);
    EXPECT_EQ(h.Table().TotalChips(), 200);
}

INSTANTIATE_TEST_SUITE_P(TimeOut, TurnTimeOut,
                         testing::Values(TimeOutCase{"FoldsFacingTheBigBlind", false, ActionType::Fold, true},
                                         TimeOutCase{"ChecksTheOption", true, ActionType::Check, false}),
                         [](const auto &info) { return std::string(info.param.FName); });

TEST(TimeOut, SittingOutPlayerIsNotDealtIn)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 3));
    h.Seat({100, 100, 100});
    h.Start();
    ASSERT_EQ(h.Table().TimeOut(1), EngineError::None);
    h.Drain();
    h.CheckDown();
    h.ClearEvents();
    h.Start();
    const auto players = h.All<ev::HandStarted>().at(0).FPlayers;
    for (const auto &player : players)
        EXPECT_NE(player.FSeat, 1);
    EXPECT_EQ(players.size(), 2u);
}

// A disconnected player's turn is played at once: a check when free, else a fold. The chips stay
// the player's.
TEST(TimeOut, DisconnectedPlayerChecksOrFoldsAndKeepsStack)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 3));
    h.Seat({100, 100, 100});
    h.Start();
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Call);
    h.Table().SetConnected(3, false);
    h.Drain();
    h.Act(2, ActionType::Check); // the flop: the big blind's check was made for it
    auto taken = h.All<ev::ActionTaken>();
    ASSERT_GE(taken.size(), 4u);
    EXPECT_EQ(taken[2].FSeat, 3);
    EXPECT_EQ(taken[2].FType, ActionType::Check);
    EXPECT_TRUE(taken[2].FTimedOut);
    EXPECT_EQ(taken[4].FSeat, 3);
    EXPECT_EQ(taken[4].FType, ActionType::Check);
    h.Act(1, ActionType::Bet, 10);
    h.Act(2, ActionType::Call);
    taken = h.All<ev::ActionTaken>();
    EXPECT_EQ(taken.back().FSeat, 3);
    EXPECT_EQ(taken.back().FType, ActionType::Fold);
    EXPECT_TRUE(h.Table().Seat(3).FFolded);
    EXPECT_FALSE(h.Table().Seat(3).FSittingOut) << "a disconnection is not a sit-out";
    EXPECT_EQ(h.Stack(3), 98);
    h.CheckDown();
    h.ClearEvents();
    h.Start();
    EXPECT_EQ(h.All<ev::HandStarted>()[0].FPlayers.size(), 2u) << "not dealt in while away";
}

TEST(TimeOut, LeavingDuringAHandFoldsAndFreesTheSeatAfterIt)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 3));
    h.Seat({100, 100, 100});
    h.Start();
    ASSERT_EQ(h.Table().StandUp(3), EngineError::None); // the big blind leaves out of turn
    h.Drain();
    h.Act(1, ActionType::Call);
    const auto leftNow = h.All<ev::PlayerLeft>(); // the fold came first
    ASSERT_EQ(leftNow.size(), 1u);
    EXPECT_EQ(leftNow[0].FCashOut, 98);
    EXPECT_TRUE(h.Table().Seat(3).FOccupied) << "held until the hand ends";
    EXPECT_EQ(h.Table().SitDown(3, 999, "late", 50), EngineError::SeatTaken);
    h.CheckDown();
    EXPECT_FALSE(h.Table().Seat(3).FOccupied);
    EXPECT_EQ(h.Table().TotalChips(), 300 - 98) << "the big blind stayed in the pot";
    EXPECT_EQ(h.Stack(1) + h.Stack(2), 202);
}

} // namespace

namespace {

// The big blind leaves before anyone acts and the others fold: the small blind takes the blinds,
// the leaver's chips stay in the pot as dead money and nothing goes back to an empty seat.
TEST(TimeOut, ChipsOfAPlayerWhoLeftAreDeadMoney)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 3));
    h.Seat({100, 100, 100});
    h.Start();
    ASSERT_EQ(h.Table().StandUp(3), EngineError::None);
    h.Act(1, ActionType::Fold);
    EXPECT_FALSE(h.Table().HandInProgress());
    EXPECT_TRUE(h.All<ev::BetReturned>().empty());
    EXPECT_EQ(h.Stack(2), 102);
    EXPECT_EQ(h.All<ev::PlayerLeft>().at(0).FCashOut, 98);
    EXPECT_EQ(h.Table().TotalChips(), 300 - 98);
}

} // namespace
