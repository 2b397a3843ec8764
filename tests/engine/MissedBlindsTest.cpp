// Missed blinds at a cash table: who owes what after sitting out, how the debt is paid (posting
// or waiting for the big blind), new players at a running table, heads-up play, and tournaments
// (which never have missed blinds).
#include "TableHarness.h"

#include <sstream>

using namespace cr;
using namespace cr::test;

namespace {

// One scripted table: seats 1 … 6, 100 chips each, players at the seats named by `Seated`.
// Steps: "deal" (a hand is dealt and played out: check when free, else fold), "out N", "back N",
// "wait N" (wait for the big blind), "manual N" (no automatic posting), "post N" (asked, posts),
// "sit N" (a new player), "stand N".
struct BlindsCase {
    // Case name; PrintTo prints it, and the instantiation turns it into the test's name.
    const char *FName;
    // Seats that start with 100 chips; every other entry of the six stacks passed to
    // TableHarness::Seat is 0.
    std::vector<int> FSeated;
    // Run applies these in order, and the test stops at the first step with a fatal failure.
    std::vector<const char *> FSteps;
    // The last hand dealt.
    const char *FDealt;
    // Button seat expected in the HandStarted event of the last deal.
    int FButton;
    // Names come from PostName and are compared with the ForcedBet events of the last deal.
    const char *FPosts; // "seat:type" in the order posted
    // After all steps.
    const char *FOwes; // "seat:bb", "seat:sb", "seat:bb+sb", space separated; "" none
    // True turns FMissedBlinds off in Config, as at a tournament table.
    bool FTournament = false;
};

// Googletest prints a test parameter through this overload; printing only the name keeps failure
// output to the case's name.
void PrintTo(const BlindsCase &c, std::ostream *os)
{
    *os << c.FName;
}

// Short names for forced bets, as used in FPosts; DeadSmallBlind, and any kind not listed, prints
// as "dead".
const char *PostName(ev::ForcedBetKind kind)
{
    switch (kind) {
    case ev::ForcedBetKind::SmallBlind:
        return "sb";
    case ev::ForcedBetKind::BigBlind:
        return "bb";
    case ev::ForcedBetKind::Ante:
        return "ante";
    case ev::ForcedBetKind::DeadSmallBlind:
        // Leaves the switch for the shared "dead" return below.
        break;
    }
    return "dead";
}

// Fixture whose FLastHand and FChips carry over from one step to the next within one case.
class MissedBlinds : public testing::TestWithParam<BlindsCase> {
protected:
    // Six-seat no-limit Hold'em; missed blinds are tracked only when the case is not a tournament.
    static TableConfig Config(bool tournament)
    {
        TableConfig config = HoldemConfig(LimitType::NoLimit, 6);
        config.FMissedBlinds = !tournament;
        return config;
    }

    // Parses one step as a verb and a seat number, applies it, and asserts that the engine accepts
    // it.
    void Run(TableHarness &h, const std::string &step)
    {
        std::istringstream in(step);
        std::string verb;
        // "deal" has no number, so the read fails and seat stays 0.
        int seat = 0;
        in >> verb >> seat;
        PokerTable &t = h.Table();
        BlindChoices choices;
        // Starts from the seat's current choices, so "wait" or "manual" changes one of them and
        // leaves the others as they were, sit-out-next-hand included; seat 0 means the step names
        // no seat.
        if (seat > 0) {
            const SeatBlinds &now = t.Seat(seat).FBlinds;
            choices = {now.FWaitForBigBlind, now.FAutoPost, now.FSitOutNextHand};
        }
        if (verb == "deal") {
            // Events are cleared before the start and captured before anyone acts, so FLastHand
            // holds only this hand's opening events: HandStarted and the forced bets.
            h.ClearEvents();
            h.Start();
            FLastHand = h.Events();
            // Each actor checks when that is allowed and folds otherwise, so nobody puts in more
            // than the forced bets.
            while (t.HandInProgress()) {
                const auto options = t.CurrentOptions();
                ASSERT_TRUE(options.has_value());
                h.Act(options->FSeat, options->FCanCheck ? ActionType::Check : ActionType::Fold);
            }
        } else if (verb == "out" || verb == "back") {
            ASSERT_EQ(t.SetSittingOut(seat, verb == "out"), EngineError::None);
        } else if (verb == "wait" || verb == "manual") {
            (verb == "wait" ? choices.FWaitForBigBlind : choices.FAutoPost) = verb == "wait";
            ASSERT_EQ(t.SetBlindChoices(seat, choices), EngineError::None);
        } else if (verb == "post") {
            ASSERT_EQ(t.PostOwedBlinds(seat), EngineError::None);
        } else if (verb == "sit") {
            // Player id 200 + seat and name "new" + seat set the newcomer apart from the seated
            // players; his 100 chips are added to FChips.
            ASSERT_EQ(t.SitDown(seat, 200 + seat, "new" + std::to_string(seat), 100), EngineError::None);
            FChips += 100;
        } else if (verb == "stand") {
            // The stack is read before StandUp, so FChips loses what the player takes away.
            FChips -= t.Seat(seat).FStack;
            ASSERT_EQ(t.StandUp(seat), EngineError::None);
        } else {
            FAIL() << "unknown step " << step;
        }
        h.Drain();
    }

    // Events of one type from the last deal's opening, in the order they were raised.
    template <typename Event> std::vector<Event> LastHand() const
    {
        std::vector<Event> found;
        for (const TableEvent &event : FLastHand)
            if (const auto *e = std::get_if<Event>(&event))
                found.push_back(*e);
        return found;
    }

    // Builds the "seat:kind" text in seat order and skips empty seats, even if their SeatBlinds
    // still owe.
    static std::string Owes(const PokerTable &t)
    {
        std::string text;
        for (int seat = 1; seat <= t.SeatCount(); ++seat) {
            const SeatBlinds &b = t.Seat(seat).FBlinds;
            if (!t.Seat(seat).FOccupied || !b.Owes())
                continue;
            // Both flags give "bb+sb"; any owing seat without FOwesBig is shown as "sb".
            text += (text.empty() ? "" : " ") + std::to_string(seat) + ":" +
                    (b.FOwesBig && b.FOwesSmall ? "bb+sb"
                     : b.FOwesBig               ? "bb"
                                                : "sb");
        }
        return text;
    }

    std::vector<TableEvent> FLastHand;
    // Chips expected at the table: 100 per starting seat, plus 100 per "sit", less the stack of
    // each player who stands.
    Chips FChips = 0; // at the table
};

TEST_P(MissedBlinds, OweAndPayAsCardRoomsDo)
{
    const BlindsCase &c = GetParam();
    TableHarness h(Config(c.FTournament));
    // Index seat - 1, so seat 1 is stacks[0].
    std::vector<Chips> stacks(6, 0);
    for (const int seat : c.FSeated)
        stacks[static_cast<size_t>(seat - 1)] = 100;
    h.Seat(stacks);
    FChips = 100 * static_cast<Chips>(c.FSeated.size());
    for (const char *step : c.FSteps) {
        SCOPED_TRACE(step);
        Run(h, step);
        // A failing ASSERT inside Run only returns from Run, so the loop checks for it and stops.
        if (HasFatalFailure())
            return;
    }
    const auto started = LastHand<ev::HandStarted>();
    // The case's last "deal" must have produced exactly one hand start.
    ASSERT_EQ(started.size(), 1u);
    std::string dealt;
    for (const auto &p : started[0].FPlayers)
        dealt += (dealt.empty() ? "" : " ") + std::to_string(p.FSeat);
    // Worked case OutOneHandTheBigBlindPassesHim: the first hand has button 1 and blinds at 2 and
    // 3, then seat 4 sits out. The next hand moves the button to 2 and seat 3 posts the small
    // blind. The big blind, due at absent seat 4, goes to seat 1. So seats 1 2 3 are dealt, the
    // posts are "3:sb 1:bb", and seat 4 owes "bb".
    EXPECT_EQ(dealt, c.FDealt);
    EXPECT_EQ(started[0].FButton, c.FButton);
    std::string posts;
    for (const auto &p : LastHand<ev::ForcedBet>())
        posts += (posts.empty() ? "" : " ") + std::to_string(p.FSeat) + ":" + PostName(p.FKind);
    EXPECT_EQ(posts, c.FPosts);
    // Heads-up example, HeadsUpTheSmallBlindPassesAnAbsentSeatFirst: with seat 3 out, seats 1 and
    // 2 play on and the small blind passes seat 3 first, so it owes only "sb". One hand later the
    // big blind passes it too, and it owes "bb+sb".
    EXPECT_EQ(Owes(h.Table()), c.FOwes);
    // Chips at the table change only through buy-ins and what standing players take away.
    EXPECT_EQ(h.Table().TotalChips(), FChips);
}

// Four players at seats 1-4: the first hand has the button at 1, the blinds at 2 and 3; then the
// button moves one seat a hand among the players dealt in.
INSTANTIATE_TEST_SUITE_P(
    Engine, MissedBlinds,
    testing::Values(
        BlindsCase{"OutOneHandTheBigBlindPassesHim",
                   {1, 2, 3, 4},
                   {"deal", "out 4", "deal"},
                   "1 2 3",
                   2,
                   "3:sb 1:bb",
                   "4:bb"},
        BlindsCase{"OutTwoHandsOwesBothBlinds",
                   {1, 2, 3, 4},
                   {"deal", "out 4", "deal", "deal"},
                   "1 2 3",
                   3,
                   "1:sb 2:bb",
                   "4:bb+sb"},
        BlindsCase{"OutManyHandsOwesNoMoreThanBothBlinds",
                   {1, 2, 3, 4},
                   {"deal", "out 4", "deal", "deal", "deal", "deal", "deal", "deal"},
                   "1 2 3",
                   1,
                   "2:sb 3:bb",
                   "4:bb+sb"},
        BlindsCase{"ButtonMovesPastAnAbsentSeatWhoOwesNothingYet",
                   {1, 2, 3, 4},
                   {"deal", "out 2", "deal"},
                   "1 3 4",
                   3,
                   "4:sb 1:bb",
                   ""},
        BlindsCase{"ButtonMovedPastTheBigBlindThenPassesHim",
                   {1, 2, 3, 4},
                   {"deal", "out 2", "deal", "deal"},
                   "1 3 4",
                   4,
                   "1:sb 3:bb",
                   "2:bb"},
        BlindsCase{"ReturnsAndPostsADeadSmallAndALiveBigBlind",
                   {1, 2, 3, 4},
                   {"deal", "out 4", "deal", "deal", "back 4", "deal"},
                   "1 2 3 4",
                   1,
                   "4:dead 2:sb 3:bb 4:bb",
                   ""},
        BlindsCase{"ReturnsWaitingAndIsSkippedUntilTheBigBlind",
                   {1, 2, 3, 4},
                   {"deal", "out 4", "deal", "deal", "wait 4", "back 4", "deal"},
                   "1 2 3",
                   1,
                   "2:sb 3:bb",
                   "4:bb+sb"},
        BlindsCase{"ReturnsWaitingAndIsDealtInAtTheBigBlind",
                   {1, 2, 3, 4},
                   {"deal", "out 4", "deal", "deal", "wait 4", "back 4", "deal", "deal"},
                   "1 2 3 4",
                   2,
                   "3:sb 4:bb",
                   ""},
        BlindsCase{"ReturnsWithoutChoosingIsNotDealtIn",
                   {1, 2, 3, 4},
                   {"deal", "out 4", "deal", "deal", "manual 4", "back 4", "deal", "deal"},
                   "1 2 3",
                   2,
                   "3:sb 1:bb",
                   "4:bb+sb"},
        BlindsCase{"AskedThePlayerPosts",
                   {1, 2, 3, 4},
                   {"deal", "out 4", "deal", "deal", "manual 4", "back 4", "post 4", "deal"},
                   "1 2 3 4",
                   1,
                   "4:dead 2:sb 3:bb 4:bb",
                   ""},
        BlindsCase{"BetweenTheButtonAndTheSmallBlindHeWaitsAHand",
                   {1, 2, 3, 4},
                   {"deal", "out 2", "deal", "deal", "back 2", "deal"},
                   "1 3 4",
                   1,
                   "3:sb 4:bb",
                   "2:bb"},
        BlindsCase{"AfterWaitingAHandHePostsOnlyTheBigBlindHeMissed",
                   {1, 2, 3, 4},
                   {"deal", "out 2", "deal", "deal", "back 2", "deal", "deal"},
                   "1 2 3 4",
                   3,
                   "4:sb 1:bb 2:bb",
                   ""},
        BlindsCase{"NewPlayerAtARunningTablePostsABigBlind",
                   {1, 2, 3, 4},
                   {"deal", "sit 6", "deal"},
                   "1 2 3 4 6",
                   2,
                   "3:sb 4:bb 6:bb",
                   ""},
        BlindsCase{"NewPlayerWaitsForTheBigBlind",
                   {1, 2, 3, 4},
                   {"deal", "sit 6", "wait 6", "deal", "deal"},
                   "1 2 3 4 6",
                   3,
                   "4:sb 6:bb",
                   ""},
        BlindsCase{
            "NewPlayersAtTheFirstHandAreDealtInFree", {1, 2}, {"sit 4", "deal"}, "1 2 4", 1, "2:sb 4:bb", ""},
        BlindsCase{"TooFewOweNothingTheGameStartsAgainForFree",
                   {1, 2},
                   {"deal", "sit 4", "wait 4", "stand 2", "deal"},
                   "1 4",
                   4,
                   "4:sb 1:bb",
                   ""},
        BlindsCase{"HeadsUpTheSmallBlindPassesAnAbsentSeatFirst",
                   {1, 2, 3},
                   {"deal", "out 3", "deal", "deal"},
                   "1 2",
                   1,
                   "1:sb 2:bb",
                   "3:sb"},
        BlindsCase{"HeadsUpThenTheBigBlind",
                   {1, 2, 3},
                   {"deal", "out 3", "deal", "deal", "deal"},
                   "1 2",
                   2,
                   "2:sb 1:bb",
                   "3:bb+sb"},
        BlindsCase{"HeadsUpAThirdPlayerComesInAtTheBigBlind",
                   {1, 2},
                   {"deal", "sit 4", "deal"},
                   "1 2 4",
                   1,
                   "2:sb 4:bb",
                   ""},
        BlindsCase{"HeadsUpAThirdPlayerOutsideTheBlindsWaitsAHand",
                   {1, 3},
                   {"deal", "deal", "sit 5", "deal"},
                   "1 3",
                   1,
                   "1:sb 3:bb",
                   "5:bb"},
        BlindsCase{"TournamentNewPlayerIsDealtInAtOnce",
                   {1, 2, 3, 4},
                   {"deal", "sit 6", "deal"},
                   "1 2 3 4 6",
                   2,
                   "3:sb 4:bb",
                   "",
                   true},
        BlindsCase{"TournamentNobodyOwesAfterSittingOut",
                   {1, 2, 3, 4},
                   {"deal", "out 4", "deal", "deal", "back 4", "deal"},
                   "1 2 3 4",
                   4,
                   "1:sb 2:bb",
                   "",
                   true}),
    [](const auto &info) { return std::string(info.param.FName); });

// A big blind posted to come back is live: with nobody raising, its poster may check.
TEST(MissedBlinds, APostedBigBlindIsLiveAndTheDeadBlindGoesToThePot)
{
    // HoldemConfig's own setting for missed blinds is used; the dead blind checked below shows
    // they apply here.
    TableHarness h(HoldemConfig(LimitType::NoLimit, 6));
    h.Seat({100, 100, 100, 100});
    h.Start();
    // The first hand is played out; seat 4 then sits out for two hands and so owes both blinds, as
    // in OutTwoHandsOwesBothBlinds.
    h.CheckDown();
    ASSERT_EQ(h.Table().SetSittingOut(4, true), EngineError::None);
    for (int hand = 0; hand < 2; ++hand) {
        h.Start();
        h.CheckDown();
    }
    ASSERT_EQ(h.Table().SetSittingOut(4, false), EngineError::None);
    h.ClearEvents();
    h.Start();
    const auto pots = h.All<ev::PotsChanged>();
    ASSERT_FALSE(pots.empty());
    EXPECT_EQ(pots[0].FPots.at(0).FAmount, 1) << "the dead small blind is in the pot before the live blinds";
    // Everyone calls round to the player who posted: he has the option to check.
    while (h.Table().ActorSeat() != 4) {
        const auto options = h.Table().CurrentOptions();
        ASSERT_TRUE(options.has_value());
        ASSERT_FALSE(options->FCanCheck) << "seat " << options->FSeat;
        h.Act(options->FSeat, ActionType::Call);
    }
    const auto options = h.Table().CurrentOptions();
    ASSERT_TRUE(options.has_value());
    // Seat 4's posted big blind counts as his bet, so after the calls he owes nothing more and may
    // check.
    EXPECT_TRUE(options->FCanCheck);
    EXPECT_EQ(options->FCall, 0);
    h.CheckDown();
    // Four stacks of 100: the dead blind moves chips but creates none.
    EXPECT_EQ(h.Table().TotalChips(), 400);
}

// "Sit out next hand": the player finishes the hand he is in, then sits out; chosen between
// hands it takes effect at once.
TEST(MissedBlinds, SitOutNextHandWaitsForTheHandToEnd)
{
    TableHarness h(HoldemConfig(LimitType::NoLimit, 6));
    h.Seat({100, 100, 100});
    h.Start();
    BlindChoices choices;
    choices.FSitOutNextHand = true;
    // Chosen while seat 2 is dealt into the running hand.
    ASSERT_EQ(h.Table().SetBlindChoices(2, choices), EngineError::None);
    h.Drain();
    EXPECT_FALSE(h.Table().Seat(2).FSittingOut) << "still in the hand";
    EXPECT_TRUE(h.All<ev::SitOutChanged>().empty());
    // Once the hand ends, the sit-out takes effect and is reported exactly once.
    h.CheckDown();
    EXPECT_TRUE(h.Table().Seat(2).FSittingOut);
    EXPECT_FALSE(h.Table().Seat(2).FBlinds.FSitOutNextHand) << "the choice is used up";
    ASSERT_EQ(h.All<ev::SitOutChanged>().size(), 1u);
    // Back in, then the same choice made between hands.
    ASSERT_EQ(h.Table().SetSittingOut(2, false), EngineError::None);
    ASSERT_EQ(h.Table().SetBlindChoices(2, choices), EngineError::None);
    EXPECT_TRUE(h.Table().Seat(2).FSittingOut) << "between hands it is at once";
}

} // namespace
