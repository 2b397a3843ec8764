// Hand histories in the plain-text layout tracking tools import: one hand of each game and
// limit, played by the real engine and recorded as the hero saw it (exactly as the server
// records a hand), written by the shared writer and compared with checked-in texts; then
// read back by an independent parser that checks the chips of the hand add up.
// CR_UPDATE_GOLDEN=1 rewrites the expected texts (review them before checking them in).
#include "../engine/TableHarness.h"

#include "HandHistoryParser.h"
#include "HandHistoryText.h"
#include "engine/SeededRandom.h"
#include "tables/GameMessages.h"

#include <QFile>

#include <functional>
#include <optional>
#include <set>

namespace {

using namespace cr;

// Stacks are given in dollars and scaled by this, so a stack of 20 sits down with 200000 chips.
constexpr Chips Dollar = 10000;                 // chips are ten-thousandths of the currency
constexpr std::int64_t Started = 1797508800000; // 2026-12-17 12:00:00 UTC
// Seat n sits down as user HeroId + n - 1; the faces lambda and the Format call use the same
// mapping, so the text names seat 1 as the hero.
constexpr std::int32_t HeroId = 101;

// Every seat acts by the one policy of the case, chosen through Decide.
enum class Policy { CallDown, AllIn, RaiseThenFold };

// One parameter row; Label names the test and both checked-in files.
struct GoldenCase {
    const char *Label;
    GameType Game;
    LimitType Limit;
    std::vector<Chips> Stacks; // in dollars, seat 1 first
    Policy Play;
    // A deck stacked for a flop game (button, holes, board); none: the seed decides.
    std::optional<std::pair<std::map<int, const char *>, const char *>> Deck;
    // The hand must show this (searched in the content), else the next seed is tried.
    const char *MustHave;
};

// Lets gtest print a failing parameter by its label rather than as raw bytes.
void PrintTo(const GoldenCase &c, std::ostream *os)
{
    *os << c.Label;
}

// Six seats with a chip unit of 100 for every case. Stud games get no blinds but an ante of 2500
// chips, a bring-in of 5000 and bets of one and two dollars. Flop games get blinds of half a
// dollar and a dollar.
TableConfig ConfigOf(const GoldenCase &c)
{
    TableConfig config;
    config.FGameType = c.Game;
    config.FLimit = c.Limit;
    config.FSeatCount = 6;
    config.FChipUnit = 100;
    const bool stud = c.Game == GameType::Stud || c.Game == GameType::StudHiLo;
    if (stud) {
        config.FSmallBlind = 0;
        config.FBigBlind = 0;
        config.FAnte = Dollar / 4;
        config.FBringIn = Dollar / 2;
        config.FSmallBet = Dollar;
        config.FBigBet = 2 * Dollar;
    } else {
        config.FSmallBlind = Dollar / 2;
        config.FBigBlind = Dollar;
    }
    return config;
}

// To is the target amount of a raise or bet; the other actions leave it 0.
struct Decision {
    ActionType Type;
    Chips To = 0;
};

// Raises is one counter for the whole hand, shared by all seats. In RaiseThenFold the first seat
// able to raise or bet does so to the minimum. The next decision by any seat that faces chips
// folds, and everyone after that checks or calls.
Decision Decide(Policy Play, const ActionOptions &o, int &Raises)
{
    // Checks when checking is allowed, otherwise calls whatever is owed.
    const auto passive = [&o] { return Decision{o.FCanCheck ? ActionType::Check : ActionType::Call}; };
    switch (Play) {
    case Policy::CallDown:
        // In stud the lowest card takes the bring-in rather than completing, then everyone checks
        // or calls.
        if (o.FCanBringIn)
            return {ActionType::BringIn};
        return passive();
    case Policy::AllIn:
        // Raises or bets to FMaxTo, the largest amount the options allow, so in no-limit a seat
        // goes all in.
        if (o.FCanRaise)
            return {ActionType::Raise, o.FMaxTo};
        if (o.FCanBet)
            return {ActionType::Bet, o.FMaxTo};
        return passive();
    case Policy::RaiseThenFold:
        // The first decision raises (or bets), the next one facing chips folds, the rest call.
        if (Raises == 0 && (o.FCanRaise || o.FCanBet)) {
            ++Raises;
            return {o.FCanRaise ? ActionType::Raise : ActionType::Bet, o.FMinTo};
        }
        // Only the second aggressive step folds, and only when there is something to call; with
        // nothing owed the seat checks instead.
        if (Raises == 1 && o.FCall > 0 && o.FCanFold) {
            ++Raises;
            return {ActionType::Fold};
        }
        return passive();
    }
    // Reached only for a Policy value outside the three cases.
    return passive();
}

// Plays one hand and returns its content as seat 1 (the hero) saw it.
std::string PlayHand(const GoldenCase &c, std::uint64_t Seed)
{
    // The seed drives the harness's randomness. The test compares this hand's content with a
    // recorded copy, so one seed must replay the same hand.
    test::TableHarness h(ConfigOf(c), Seed);
    // Only four names, so a case may seat at most four players.
    static const char *const names[] = {"hero", "bob", "carol", "dave"};
    for (size_t i = 0; i < c.Stacks.size(); ++i)
        EXPECT_EQ(h.Table().SitDown(int(i) + 1, HeroId + std::int64_t(i), names[i], c.Stacks[i] * Dollar),
                  EngineError::None);
    h.Drain();
    // The first argument is the button seat, followed by each seat's hole cards and the board.
    if (c.Deck)
        h.StackFlopGame(1, c.Deck->first, c.Deck->second);
    // These facts go into the snapshot; the test later expects the parser to read the table name
    // back and to find six seats.
    TableFacts facts;
    facts.ProcessId = 113;
    facts.Name = "Aurora";
    facts.Currency = 2;
    facts.Sign = "$";
    // Maps a seat to the same user id that SitDown gave it.
    const GameMessages::FaceOf faces = [](int seat) {
        SeatFace f;
        f.UserId = HeroId + seat - 1;
        return f;
    };
    pugi::xml_document doc;
    // Events from sitting down are dropped, so the record starts with the snapshot and this hand.
    h.ClearEvents();
    // Each game and limit gets its own hand id, 4700000 + 10 × game + limit. For example, game
    // value 2 with limit 1 gives 4700021.
    h.Table().SetNextHandId(4700000 + static_cast<std::int64_t>(c.Game) * 10 +
                            static_cast<std::int64_t>(c.Limit));
    // The snapshot is taken before Start, as seen from seat 1, so it shows the stacks the hand
    // began with.
    GameMessages::AppendSnapshot(doc, "procinit", h.Table(), facts, 1, faces);
    h.Start();
    int raises = 0;
    // The guard caps the loop at 200 decisions, so a policy that never ends the hand cannot spin
    // forever. The loop also stops when no seat has options.
    for (int guard = 0; h.Table().HandInProgress() && guard < 200; ++guard) {
        const auto options = h.Table().CurrentOptions();
        if (!options)
            break;
        const Decision d = Decide(c.Play, *options, raises);
        h.Act(options->FSeat, d.Type, d.To);
    }
    // Every event is rendered for viewer seat 1, so other seats' cards appear only as the hero saw
    // them.
    for (const TableEvent &e : h.Events())
        GameMessages::AppendEvent(doc, e, 1, faces);
    // The nodes are printed one after another with no root and no declaration. The result is an
    // XML fragment, which is why SplitBetweenPlayers parses with parse_fragment.
    std::ostringstream out;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        n.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// A pot shared between players: two winners of one pot, or the low half won by someone else
// than the high half.
bool SplitBetweenPlayers(const std::string &Content)
{
    pugi::xml_document doc;
    doc.load_buffer(Content.data(), Content.size(), pugi::parse_default | pugi::parse_fragment);
    // The map keys each (pot, kind) pair, such as (0, "hi"), to the set of seats that won it.
    std::map<std::pair<int, std::string>, std::set<int>> winners;
    for (pugi::xml_node win : doc.children("win"))
        winners[{win.attribute("pot").as_int(), win.attribute("kind").value()}].insert(
            win.attribute("seat").as_int());
    for (const auto &[key, seats] : winners) {
        // Two different seats won the same half of the same pot.
        if (seats.size() > 1)
            return true;
        // If pot 0 has hi winners {2} and lo winners {3}, the pot is split. If both halves went to
        // {2}, that is a scoop and does not count. A lo half with no hi entry for its pot does not
        // count either.
        if (key.second == "lo") {
            const auto hi = winners.find({key.first, "hi"});
            if (hi != winners.end() && hi->second != seats)
                return true;
        }
    }
    // Empty or unparsable content yields no win nodes and so returns false, because the load
    // result is never checked.
    return false;
}

bool HasWhat(const std::string &Content, const char *What)
{
    // A case with no MustHave accepts the hand from seed 1.
    if (!What)
        return true;
    // "split" is a keyword, not text to search for.
    if (std::string(What) == "split")
        return SplitBetweenPlayers(Content);
    return Content.find(What) != std::string::npos;
}

class HandHistoryGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(HandHistoryGolden, MatchesTheExpectedTextAndReadsBackWithChipsAddingUp)
{
    const GoldenCase &c = GetParam();
    std::string content;
    // Tries seeds 1 to 399 and keeps the first hand that shows MustHave. A hand that misses is
    // cleared, so content is empty only if every seed failed.
    for (std::uint64_t seed = 1; seed < 400; ++seed) {
        content = PlayHand(c, seed);
        if (HasWhat(content, c.MustHave))
            break;
        content.clear();
    }
    ASSERT_FALSE(content.empty()) << "no seed gave a hand with " << c.MustHave;
    // Started becomes the hand's start time in the text, and HeroId picks the hero.
    const std::string text = HandHistoryText::Format(content, Started, HeroId);
    ASSERT_FALSE(text.empty());

    const QString golden = QStringLiteral(CR_TEST_DATA_DIR "/handhistory/%1.txt").arg(QLatin1String(c.Label));
    // The content itself is kept too: the table view's replay tests play these hands.
    const QString recorded =
        QStringLiteral(CR_TEST_DATA_DIR "/handhistory/%1.content.xml").arg(QLatin1String(c.Label));
    // In update mode both files are written before they are read back below, so that run's
    // comparisons pass by construction.
    if (qEnvironmentVariableIsSet("CR_UPDATE_GOLDEN")) {
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(text));
        QFile raw(recorded);
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(QByteArray::fromStdString(content));
    }
    QFile kept(recorded);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << recorded.toStdString();
    // The content is compared first, so a change in the engine's play is reported apart from a
    // change in the writer's formatting.
    EXPECT_EQ(content, kept.readAll().toStdString()) << "the engine plays this hand differently now";
    QFile in(golden);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << golden.toStdString();
    EXPECT_EQ(text, in.readAll().toStdString()) << c.Label;

    // Two hands in one file, as an export writes them, read back one by one.
    const auto hands = crtest::HandHistoryParser::Parse(text + HandHistoryText::Separator + text);
    ASSERT_EQ(hands.size(), 2u);
    for (const crtest::ParsedHand &h : hands) {
        EXPECT_EQ(h.Table, "Aurora");
        EXPECT_EQ(h.MaxSeats, 6);
        // The parser must find one stack line for each seated player.
        EXPECT_EQ(h.Stacks.size(), c.Stacks.size());
        EXPECT_EQ(h.Rake, 0);
        EXPECT_TRUE(h.Problems.empty());
        // On failure this prints the chips put in, the pot and the chips collected, followed by
        // the whole text.
        EXPECT_TRUE(h.ChipsAddUp()) << "put in " << h.Sum(h.PutIn) << ", pot " << h.TotalPot << ", won "
                                    << h.Sum(h.Collected) << "\n"
                                    << text;
    }
}

using Holes = std::map<int, const char *>;

// The fixed-limit split row stacks the deck with seat 1 on the button. Seats 1 and 2 both make the
// ace-high straight from Ts Js Qs with their ace and king, while seat 3 only pairs the board's
// deuce, so the two tie. The side-pot row needs the substring n="1" in the content, and the
// showdown rows need a <show element.
INSTANTIATE_TEST_SUITE_P(Games, HandHistoryGolden,
                         ::testing::Values(GoldenCase{"holdem-nl-side-pots",
                                                      GameType::Holdem,
                                                      LimitType::NoLimit,
                                                      {20, 50, 100},
                                                      Policy::AllIn,
                                                      std::nullopt,
                                                      "n=\"1\""},
                                           GoldenCase{"holdem-pl-raise-fold",
                                                      GameType::Holdem,
                                                      LimitType::PotLimit,
                                                      {100, 100, 100},
                                                      Policy::RaiseThenFold,
                                                      std::nullopt,
                                                      nullptr},
                                           GoldenCase{
                                               "holdem-fl-split-pot",
                                               GameType::Holdem,
                                               LimitType::FixedLimit,
                                               {50, 50, 50},
                                               Policy::CallDown,
                                               std::make_pair(Holes{{1, "Ac Kd"}, {2, "Ah Kc"}, {3, "2c 7d"}},
                                                              "Ts Js Qs 2d 3h"),
                                               nullptr},
                                           GoldenCase{"omaha-nl-all-in-flop",
                                                      GameType::Omaha,
                                                      LimitType::NoLimit,
                                                      {40, 100},
                                                      Policy::AllIn,
                                                      std::nullopt,
                                                      nullptr},
                                           GoldenCase{"omaha-pl-showdown",
                                                      GameType::Omaha,
                                                      LimitType::PotLimit,
                                                      {100, 100, 100},
                                                      Policy::CallDown,
                                                      std::nullopt,
                                                      "<show"},
                                           GoldenCase{"omaha-fl-raise-fold",
                                                      GameType::Omaha,
                                                      LimitType::FixedLimit,
                                                      {50, 50, 50},
                                                      Policy::RaiseThenFold,
                                                      std::nullopt,
                                                      nullptr},
                                           GoldenCase{"omahahilo-pl-split",
                                                      GameType::OmahaHiLo,
                                                      LimitType::PotLimit,
                                                      {100, 100, 100},
                                                      Policy::CallDown,
                                                      std::nullopt,
                                                      "split"},
                                           GoldenCase{"omahahilo-fl-showdown",
                                                      GameType::OmahaHiLo,
                                                      LimitType::FixedLimit,
                                                      {50, 50},
                                                      Policy::CallDown,
                                                      std::nullopt,
                                                      "<show"},
                                           GoldenCase{"stud-fl-showdown",
                                                      GameType::Stud,
                                                      LimitType::FixedLimit,
                                                      {50, 50, 50},
                                                      Policy::CallDown,
                                                      std::nullopt,
                                                      "<show"},
                                           GoldenCase{"studhilo-fl-split",
                                                      GameType::StudHiLo,
                                                      LimitType::FixedLimit,
                                                      {50, 50, 50},
                                                      Policy::CallDown,
                                                      std::nullopt,
                                                      "split"}),
                         [](const ::testing::TestParamInfo<GoldenCase> &info) {
                             // Labels become test names with dashes turned into underscores, so
                             // "holdem-nl-side-pots" becomes "holdem_nl_side_pots".
                             std::string name = info.param.Label;
                             for (char &ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

} // namespace
