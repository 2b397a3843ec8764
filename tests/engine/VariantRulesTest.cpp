#include "TableHarness.h"

using namespace cr;
using namespace cr::test;

namespace {

TableConfig StudConfig(GameType game, int seats)
{
    TableConfig config;
    config.FGameType = game;
    config.FLimit = LimitType::FixedLimit;
    config.FSeatCount = seats;
    config.FAnte = 1;
    config.FBringIn = 3;
    config.FSmallBet = 10;
    config.FBigBet = 20;
    return config;
}

// Stacks a stud deck: each seat's cards in the order they are dealt (down, down, up, up, up, up,
// down), the button at seat 1 so dealing starts at seat 2, everyone staying in.
Cards StudDeck(const std::vector<const char *> &bySeat)
{
    std::vector<Cards> hands;
    for (const char *text : bySeat)
        hands.push_back(ParseCards(text));
    const size_t n = hands.size();
    Cards deck;
    const size_t dealt = hands[0].size();
    for (size_t k = 0; k < dealt; ++k)
        for (size_t j = 1; j <= n; ++j)
            deck.push_back(hands[j % n][k]);
    return deck;
}

struct BringInCase {
    const char *FName;
    std::vector<const char *> FThirdStreet; // seat 1, 2, 3: down down up
    int FBringIn;
};

class StudBringIn : public testing::TestWithParam<BringInCase> {};

TEST_P(StudBringIn, LowestUpCardWithSuitOrderBringsIn)
{
    TableHarness h(StudConfig(GameType::Stud, 3));
    h.Seat({100, 100, 100});
    ASSERT_EQ(h.Table().StackNextDeck(StudDeck(GetParam().FThirdStreet)), EngineError::None);
    h.Start();
    EXPECT_EQ(h.All<ev::ForcedBet>().size(), 3u) << "antes";
    const auto options = h.Table().CurrentOptions();
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->FSeat, GetParam().FBringIn);
    EXPECT_TRUE(options->FCanBringIn);
    EXPECT_FALSE(options->FCanFold);
    EXPECT_EQ(options->FBringIn, 3);
    EXPECT_TRUE(options->FCanBet) << "or complete to the small bet";
    EXPECT_EQ(options->FMinTo, 10);
}

INSTANTIATE_TEST_SUITE_P(Stud, StudBringIn,
                         testing::Values(BringInCase{"LowestRank", {"2c 2d Kc", "4c 4d 3d", "5c 5d 9s"}, 2},
                                         BringInCase{
                                             "DiamondsBelowHearts", {"2c 2d 3h", "4c 4d 9d", "5c 5d 3d"}, 3},
                                         BringInCase{"ClubsLowest", {"2h 2s 8d", "4c 4d 8c", "5c 5d 8s"}, 2},
                                         BringInCase{"AceIsHigh", {"2h 2s Ac", "4c 4d Kd", "5c 5d Qh"}, 3}),
                         [](const auto &info) { return std::string(info.param.FName); });

struct FirstActorCase {
    const char *FName;
    std::vector<const char *> FFourthStreet; // seat 1, 2, 3: down down up up
    int FFirst;
};

class StudFirstActor : public testing::TestWithParam<FirstActorCase> {};

// After third street the best hand showing starts; a tie goes to the first seat from the dealer's
// left (seat 2 here, then 3, then 1).
TEST_P(StudFirstActor, BestShowingHandActsFirst)
{
    TableHarness h(StudConfig(GameType::Stud, 3));
    h.Seat({100, 100, 100});
    ASSERT_EQ(h.Table().StackNextDeck(StudDeck(GetParam().FFourthStreet)), EngineError::None);
    h.Start();
    const int bringIn = h.Table().ActorSeat();
    h.Act(bringIn, ActionType::BringIn);
    while (h.Table().StreetName() == "3rd")
        h.Act(h.Table().ActorSeat(), ActionType::Call);
    ASSERT_EQ(h.Table().StreetName(), "4th");
    EXPECT_EQ(h.Table().ActorSeat(), GetParam().FFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Stud, StudFirstActor,
    testing::Values(FirstActorCase{"PairShowing", {"2c 2d Kc 4h", "6c 6d 3d 3s", "7c 7d 9s Ah"}, 2},
                    FirstActorCase{"HighCards", {"2c 2d Kc 4h", "6c 6d 3d 5s", "7c 7d 9s Ah"}, 3},
                    FirstActorCase{"TieGoesLeftOfDealer", {"2c 2d Ah 7c", "6c 6d 3d 5s", "8c 8d As 7d"}, 3}),
    [](const auto &info) { return std::string(info.param.FName); });

struct OpenPairCase {
    const char *FName;
    GameType FGame;
    Chips FMaxOpening;
};

class StudOpenPair : public testing::TestWithParam<OpenPairCase> {};

// An open pair on fourth street lets the first bet be the big bet in stud high (not in hi/lo);
// raises then follow the big bet, and sizes in between are refused.
TEST_P(StudOpenPair, FourthStreetBigBetOption)
{
    TableHarness h(StudConfig(GetParam().FGame, 3));
    h.Seat({200, 200, 200});
    ASSERT_EQ(h.Table().StackNextDeck(StudDeck({"2c 2d Kc 4h", "6c 6d 3d 3s", "7c 7d 9s Ah"})),
              EngineError::None);
    h.Start();
    h.Act(h.Table().ActorSeat(), ActionType::BringIn);
    while (h.Table().StreetName() == "3rd")
        h.Act(h.Table().ActorSeat(), ActionType::Call);
    const auto options = h.Table().CurrentOptions();
    ASSERT_EQ(options->FSeat, 2);
    EXPECT_EQ(options->FMinTo, 10);
    EXPECT_EQ(options->FMaxTo, GetParam().FMaxOpening);
    EXPECT_EQ(h.Table().Act(2, ActionType::Bet, 15), EngineError::AmountOutOfRange);
    h.Act(2, ActionType::Bet, GetParam().FMaxOpening);
    EXPECT_EQ(h.Table().CurrentOptions()->FMinTo, 2 * GetParam().FMaxOpening);
}

INSTANTIATE_TEST_SUITE_P(Stud, StudOpenPair,
                         testing::Values(OpenPairCase{"StudHighMayBetBig", GameType::Stud, 20},
                                         OpenPairCase{"HiLoKeepsTheSmallBet", GameType::StudHiLo, 10}),
                         [](const auto &info) { return std::string(info.param.FName); });

TEST(Stud, TimedOutBringInPostsTheBringIn)
{
    TableHarness h(StudConfig(GameType::Stud, 3));
    h.Seat({100, 100, 100});
    h.Start();
    const int seat = h.Table().ActorSeat();
    ASSERT_EQ(h.Table().TimeOut(seat), EngineError::None);
    h.Drain();
    const auto taken = h.All<ev::ActionTaken>().back();
    EXPECT_EQ(taken.FType, ActionType::BringIn);
    EXPECT_EQ(taken.FAmount, 3);
    EXPECT_FALSE(h.Table().Seat(seat).FSittingOut);
    const auto next = h.Table().CurrentOptions();
    EXPECT_EQ(next->FCall, 3);
    EXPECT_EQ(next->FMinTo, 10) << "the next player may complete";
}

// The player due to bring in leaves instead: the seat folds, and the next player opens the betting.
TEST(Stud, BringInPlayerLeavingFoldsAndTheNextPlayerOpens)
{
    TableHarness h(StudConfig(GameType::Stud, 3));
    h.Seat({100, 100, 100});
    h.Start();
    const int seat = h.Table().ActorSeat();
    ASSERT_EQ(h.Table().StandUp(seat), EngineError::None);
    h.Drain();
    EXPECT_TRUE(h.Table().Seat(seat).FFolded);
    EXPECT_EQ(h.All<ev::PlayerLeft>().at(0).FCashOut, 99);
    const auto options = h.Table().CurrentOptions();
    ASSERT_TRUE(options.has_value());
    EXPECT_NE(options->FSeat, seat);
    EXPECT_TRUE(options->FCanCheck);
    EXPECT_EQ(options->FMinTo, 10);
    h.CheckDown();
    EXPECT_EQ(h.Table().TotalChips(), 300 - 99);
    EXPECT_FALSE(h.Table().Seat(seat).FOccupied);
}

// Eight players to the end need 56 cards: seventh street becomes one shared card face up.
TEST(Stud, RunningOutOfCardsDealsOneCommunityCard)
{
    TableHarness h(StudConfig(GameType::StudHiLo, 8));
    h.Seat({500, 500, 500, 500, 500, 500, 500, 500});
    h.Start();
    h.Act(h.Table().ActorSeat(), ActionType::BringIn);
    h.CheckDown();
    const auto streets = h.All<ev::StreetStarted>();
    ASSERT_EQ(streets.size(), 4u);
    EXPECT_EQ(streets.back().FName, "7th");
    EXPECT_EQ(streets.back().FBoardCards.size(), 1u);
    for (const auto &dealt : h.All<ev::CardsDealt>())
        EXPECT_NE(dealt.FStreet, "7th");
    const auto shown = h.All<ev::HandShown>();
    ASSERT_FALSE(shown.empty());
    for (const auto &hand : shown) {
        EXPECT_EQ(hand.FCards.size(), 6u);
        EXPECT_EQ(hand.FBestFive.size(), 5u);
    }
    EXPECT_EQ(h.Table().TotalChips(), 4000);
}

struct HiLoCase {
    const char *FName;
    std::map<int, const char *> FHoles;
    const char *FBoard;
    std::vector<std::string> FAwards; // "seat:kind:amount"
};

class OmahaHiLoPots : public testing::TestWithParam<HiLoCase> {};

// Four players, seat 2 (small blind) folds: a pot of 7 between seats 1, 3 and 4.
TEST_P(OmahaHiLoPots, SplitsHighAndLowHalves)
{
    TableConfig config = HoldemConfig(LimitType::FixedLimit, 4);
    config.FGameType = GameType::OmahaHiLo;
    TableHarness h(config);
    h.Seat({100, 100, 100, 100});
    h.StackFlopGame(1, GetParam().FHoles, GetParam().FBoard);
    h.Start();
    h.Act(4, ActionType::Call);
    h.Act(1, ActionType::Call);
    h.Act(2, ActionType::Fold);
    h.Act(3, ActionType::Check);
    h.CheckDown();
    std::vector<std::string> awards;
    const char *kinds[] = {"all", "hi", "lo"};
    for (const auto &won : h.All<ev::PotAwarded>())
        awards.push_back(std::to_string(won.FSeat) + ":" + kinds[static_cast<int>(won.FKind)] + ":" +
                         std::to_string(won.FAmount));
    EXPECT_EQ(awards, GetParam().FAwards);
}

INSTANTIATE_TEST_SUITE_P(
    Omaha, OmahaHiLoPots,
    testing::Values(
        // Quads take the high half and its odd chip; two wheels quarter the pot, the odd chip of the
        // low half going to seat 4, first from the button's left.
        HiLoCase{"QuarteredWithOddChips",
                 {{1, "4d 5d Qs Qh"}, {2, "7s 8s Ts Th"}, {3, "Ks Kh 9c 9d"}, {4, "4c 5c Jd Jh"}},
                 "As 2d 3h Kc Kd",
                 {"3:hi:4", "4:lo:2", "1:lo:1"}},
        HiLoCase{"NoQualifyingLowHighScoops",
                 {{1, "4d 5d Qs Qh"}, {2, "7s 8s Ts Th"}, {3, "Ks Kh 9c 9d"}, {4, "4c 5c Jd Jh"}},
                 "As 2d Tc Kc Kd",
                 {"3:all:7"}},
        HiLoCase{"OneHandScoopsBothHalves",
                 {{1, "4d 5d Qs Qh"}, {2, "7s 8s Ts Th"}, {3, "9s 9h 9c Jc"}, {4, "Jd Js 6c 6h"}},
                 "As 2d 3h Kc 7d",
                 {"1:hi:4", "1:lo:3"}}),
    [](const auto &info) { return std::string(info.param.FName); });

} // namespace
