#include "TableHarness.h"

#include "engine/TimeBank.h"

using namespace cr;
using namespace cr::test;

namespace {

// A bank's life as a list of steps: deal hands, charge thinking time, read the balance.
struct BankStep {
    enum Kind { Deal, Charge } FKind;
    std::int64_t FAmount; // hands dealt, or milliseconds charged
    int FExpected;        // seconds left after the step
};

struct BankCase {
    const char *FName;
    TimeBankRules FRules;
    std::vector<BankStep> FSteps;
};

class TimeBankLife : public testing::TestWithParam<BankCase> {};

TEST_P(TimeBankLife, RefillsAndChargesAsRuled)
{
    TimeBank bank(GetParam().FRules);
    const std::int64_t player = 42;
    EXPECT_EQ(bank.Seconds(player), std::max(0, GetParam().FRules.StartSeconds));
    int step = 0;
    for (const BankStep &s : GetParam().FSteps) {
        if (s.FKind == BankStep::Deal)
            for (std::int64_t k = 0; k < s.FAmount; ++k)
                bank.HandDealt(player);
        else
            bank.Charge(player, s.FAmount);
        EXPECT_EQ(bank.Seconds(player), s.FExpected) << "step " << step;
        ++step;
    }
    EXPECT_EQ(bank.Seconds(player + 1), std::max(0, GetParam().FRules.StartSeconds))
        << "another player's bank is untouched";
}

constexpr BankStep::Kind Deal = BankStep::Deal;
constexpr BankStep::Kind Charge = BankStep::Charge;

INSTANTIATE_TEST_SUITE_P(
    TimeBank, TimeBankLife,
    testing::Values(
        BankCase{"NoRefillBeforeTheNthHand", {30, 10, 10, 60}, {{Deal, 9, 30}, {Deal, 1, 40}}},
        BankCase{"RefillStopsAtTheCap", {30, 10, 10, 60}, {{Deal, 30, 60}, {Deal, 10, 60}}},
        BankCase{"RefillNeverOvershootsTheCap", {55, 10, 2, 60}, {{Deal, 2, 60}}},
        BankCase{"StartedSecondCostsAWholeSecond", {30, 10, 10, 60}, {{Charge, 200, 29}, {Charge, 1000, 28}}},
        BankCase{"NothingUsedCostsNothing", {30, 10, 10, 60}, {{Charge, 0, 30}, {Charge, -5, 30}}},
        BankCase{"ExpiryEmptiesTheBankNeverBelowZero", {30, 10, 10, 60}, {{Charge, 45000, 0}, {Deal, 9, 0}}},
        BankCase{"AnEmptiedBankRefills", {30, 10, 10, 60}, {{Charge, 30000, 0}, {Deal, 10, 10}}},
        BankCase{"SpentThenRefilledCountsHandsSinceTheLastRefill",
                 {20, 5, 3, 30},
                 {{Deal, 3, 25}, {Charge, 12500, 12}, {Deal, 2, 12}, {Deal, 1, 17}}},
        BankCase{"NoRefillRuleKeepsTheStart", {30, 0, 0, 60}, {{Deal, 50, 30}}}),
    [](const auto &info) { return std::string(info.param.FName); });

// The engine: after the turn time the actor's bank starts once per turn; a decision ends it; an
// empty bank means the time-out comes at once.
TEST(TimeBankAtTheTable, StartsOncePerTurnAndIsShownInTheTurn)
{
    TableConfig config = HoldemConfig(LimitType::NoLimit, 2);
    config.FTimeBank = {30, 10, 10, 60};
    TableHarness h(config);
    h.Seat({100, 100});
    h.Start();
    const int actor = h.Table().ActorSeat();
    ASSERT_GT(actor, 0);
    const auto required = h.All<ev::ActionRequired>();
    ASSERT_FALSE(required.empty());
    EXPECT_EQ(required.back().FOptions.FTimeBankSeconds, 30);
    EXPECT_FALSE(required.back().FOptions.FTimeBankRunning);

    EXPECT_EQ(h.Table().StartTimeBank(actor == 1 ? 2 : 1), 0) << "only the seat to act";
    EXPECT_EQ(h.Table().StartTimeBank(actor), 30);
    h.Drain();
    ASSERT_EQ(h.All<ev::TimeBankStarted>().size(), 1u);
    EXPECT_EQ(h.All<ev::TimeBankStarted>()[0].FSeat, actor);
    EXPECT_EQ(h.All<ev::TimeBankStarted>()[0].FSeconds, 30);
    EXPECT_TRUE(h.Table().CurrentOptions()->FTimeBankRunning);
    EXPECT_EQ(h.Table().StartTimeBank(actor), 0) << "a turn draws on the bank once";

    // The player decides 12.3 s into the bank: 13 s are gone; the next turn starts afresh.
    h.Table().ChargeTimeBank(actor, 12300);
    h.Act(actor, ActionType::Call);
    const auto next = h.All<ev::ActionRequired>().back().FOptions;
    EXPECT_FALSE(next.FTimeBankRunning);
    EXPECT_EQ(h.Table().Bank().Seconds(h.Table().Seat(actor).FPlayerId), 17);
}

TEST(TimeBankAtTheTable, AnEmptyBankLeavesOnlyTheTimeOut)
{
    TableConfig config = HoldemConfig(LimitType::NoLimit, 2);
    config.FTimeBank = {5, 10, 10, 60};
    TableHarness h(config);
    h.Seat({100, 100});
    h.Start();
    const int actor = h.Table().ActorSeat();
    ASSERT_EQ(h.Table().StartTimeBank(actor), 5);
    h.Table().ChargeTimeBank(actor, 5000); // the whole bank ran out
    ASSERT_EQ(h.Table().TimeOut(actor), EngineError::None);
    h.Drain();
    EXPECT_TRUE(h.All<ev::ActionTaken>().back().FTimedOut);
    EXPECT_EQ(h.Table().Bank().Seconds(h.Table().Seat(actor).FPlayerId), 0);
    // The next hand: when the emptied player is to act, the turn offers no bank and none starts.
    ASSERT_EQ(h.Table().SetSittingOut(actor, false), EngineError::None);
    ASSERT_FALSE(h.Table().HandInProgress());
    ASSERT_TRUE(h.Table().StartHand());
    h.Drain();
    while (h.Table().HandInProgress() && h.Table().ActorSeat() != actor) {
        const auto options = h.Table().CurrentOptions();
        h.Act(options->FSeat, options->FCanCheck ? ActionType::Check : ActionType::Call);
    }
    ASSERT_EQ(h.Table().ActorSeat(), actor);
    EXPECT_EQ(h.Table().CurrentOptions()->FTimeBankSeconds, 0);
    EXPECT_EQ(h.Table().StartTimeBank(actor), 0);
}

// Hands dealt refill the bank; a player who stands up and sits down again keeps what was left.
TEST(TimeBankAtTheTable, RefillsPerHandsDealtAndSurvivesASeatChange)
{
    TableConfig config = HoldemConfig(LimitType::NoLimit, 3);
    config.FTimeBank = {10, 5, 2, 30};
    // The player who sits down again is dealt in at once (no big blind to wait for).
    config.FMissedBlinds = false;
    TableHarness h(config);
    h.Seat({100, 100, 100});
    h.Start();
    const std::int64_t p1 = h.Table().Seat(1).FPlayerId;
    h.Table().ChargeTimeBank(1, 8000); // 2 s left
    h.CheckDown();
    EXPECT_EQ(h.Table().Bank().Seconds(p1), 2);
    ASSERT_EQ(h.Table().StandUp(1), EngineError::None);
    ASSERT_EQ(h.Table().SitDown(1, p1, "p1", 100), EngineError::None);
    h.Start(); // the second hand dealt in: +5
    EXPECT_EQ(h.Table().Bank().Seconds(p1), 7);
}

// A tournament's tables share one bank: the time a player spent at one table is gone at the next.
TEST(TimeBankAtTheTable, TablesSharingABankSeeTheSameBalance)
{
    auto bank = std::make_shared<TimeBank>(TimeBankRules{30, 10, 10, 60});
    TableHarness a(HoldemConfig(LimitType::NoLimit, 2));
    TableHarness b(HoldemConfig(LimitType::NoLimit, 2));
    a.Table().ShareTimeBank(bank);
    b.Table().ShareTimeBank(bank);
    a.Seat({100, 100});
    a.Table().ChargeTimeBank(1, 20000);
    b.Seat({100, 100}); // the same player ids sit at the second table
    EXPECT_EQ(b.Table().Bank().Seconds(b.Table().Seat(1).FPlayerId), 10);
}

} // namespace
