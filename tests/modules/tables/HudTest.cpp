// The table HUD: the figures of named hands worked out by hand, the book that keeps them, and the
// module that reads the hands from the relayed game actions and answers the views.
#include "TablesTestSupport.h"

#include "tables/HudBook.h"
#include "tables/HudHandTracker.h"
#include "tables/TableHud.h"

#include <QFile>

#include <map>

using namespace tablestest;

namespace cr {
inline void PrintTo(const HudFigures &f, std::ostream *out)
{
    *out << "{hands " << f.Hands << ", vpip " << f.Vpip << ", pfr " << f.Pfr << ", 3bet " << f.ThreeBet << "/"
         << f.ThreeBetChances << ", agg " << f.Aggressive << ", calls " << f.Calls << ", flop " << f.SawFlop
         << ", showdown " << f.Showdowns << "}";
}
} // namespace cr

namespace {

using Figures = std::map<std::string, cr::HudFigures>;

// hands, vpip, pfr, threebet, threebetchances, aggressive, calls, sawflop, showdowns
cr::HudFigures F(int hands, int vpip, int pfr, int threeBet, int chances, int aggressive, int calls, int flop,
                 int showdown)
{
    return {hands, vpip, pfr, threeBet, chances, aggressive, calls, flop, showdown};
}

constexpr const char *FourSeats =
    "<procinit game=\"holdem\"><seat n=\"1\" name=\"a\"/><seat n=\"2\" name=\"b\"/>"
    "<seat n=\"3\" name=\"c\"/><seat n=\"4\" name=\"d\"/></procinit>";
constexpr const char *FourDealt =
    "<handstart handid=\"1\" dealer=\"1\"><player seat=\"1\"/><player seat=\"2\"/>"
    "<player seat=\"3\"/><player seat=\"4\"/></handstart>"
    "<post seat=\"2\" type=\"sb\" amount=\"1\"/><post seat=\"3\" type=\"bb\" amount=\"2\"/>";

struct HandCase {
    const char *Label;
    std::string Elements; // the table's game elements, the hand's "handend" last
    Figures Expected;
};

class HudHands : public testing::TestWithParam<HandCase> {};

TEST_P(HudHands, FiguresAsWorkedOutByHand)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(("<r>" + GetParam().Elements + "</r>").c_str()));
    cr::HudHandTracker tracker;
    Figures got;
    for (const pugi::xml_node element : doc.child("r").children()) {
        const auto hand = tracker.Observe(element);
        if (std::string(element.name()) != "handend") {
            EXPECT_TRUE(hand.empty()) << element.name();
        }
        for (const auto &[name, figures] : hand)
            EXPECT_TRUE(got.emplace(name, figures).second) << name << " twice";
    }
    EXPECT_EQ(got, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Hud, HudHands,
    testing::Values(
        // d opens, a 3-bets, the blinds fold to two raises (no 3-bet chance), d calls and folds
        // to a's bet on the flop, then leaves before the hand ends (still counted).
        HandCase{
            "OpenThreeBetAndContinuationBet",
            std::string(FourSeats) + FourDealt +
                "<action seat=\"4\" type=\"raise\" bet=\"6\"/><action seat=\"1\" type=\"raise\" bet=\"18\"/>"
                "<action seat=\"2\" type=\"fold\" bet=\"1\"/><action seat=\"3\" type=\"fold\" bet=\"2\"/>"
                "<action seat=\"4\" type=\"call\" bet=\"18\"/><street name=\"flop\" cards=\"Ah Kd 7c\"/>"
                "<action seat=\"4\" type=\"check\" bet=\"0\"/><action seat=\"1\" type=\"bet\" bet=\"20\"/>"
                "<action seat=\"4\" type=\"fold\" bet=\"0\"/><stand seat=\"4\"/><win seat=\"1\"/>"
                "<handend handid=\"1\"/>",
            {{"a", F(1, 1, 1, 1, 1, 1, 0, 1, 0)},
             {"b", F(1, 0, 0, 0, 0, 0, 0, 0, 0)},
             {"c", F(1, 0, 0, 0, 0, 0, 0, 0, 0)},
             {"d", F(1, 1, 1, 0, 0, 0, 0, 1, 0)}}},
        // a limps, b completes, the big blind checks (not voluntary); after the flop b bets,
        // c calls then folds to a's raise; a and b go to showdown.
        HandCase{"LimpedPotCalledDownToShowdown",
                 "<procinit game=\"holdem\"><seat n=\"1\" name=\"a\"/><seat n=\"2\" name=\"b\"/>"
                 "<seat n=\"3\" name=\"c\"/></procinit>"
                 "<handstart handid=\"2\" dealer=\"1\"><player seat=\"1\"/><player seat=\"2\"/><player "
                 "seat=\"3\"/>"
                 "</handstart><post seat=\"2\" type=\"sb\" amount=\"1\"/><post seat=\"3\" type=\"bb\" "
                 "amount=\"2\"/>"
                 "<action seat=\"1\" type=\"call\" bet=\"2\"/><action seat=\"2\" type=\"call\" bet=\"2\"/>"
                 "<action seat=\"3\" type=\"check\" bet=\"2\"/><street name=\"flop\"/>"
                 "<action seat=\"2\" type=\"bet\" bet=\"4\"/><action seat=\"3\" type=\"call\" bet=\"4\"/>"
                 "<action seat=\"1\" type=\"raise\" bet=\"12\"/><action seat=\"2\" type=\"call\" bet=\"12\"/>"
                 "<action seat=\"3\" type=\"fold\" bet=\"4\"/><street name=\"turn\"/>"
                 "<action seat=\"2\" type=\"check\" bet=\"0\"/><action seat=\"1\" type=\"bet\" bet=\"20\"/>"
                 "<action seat=\"2\" type=\"call\" bet=\"20\"/><street name=\"river\"/>"
                 "<action seat=\"2\" type=\"check\" bet=\"0\"/><action seat=\"1\" type=\"check\" bet=\"0\"/>"
                 "<street name=\"showdown\"/><show seat=\"2\"/><show seat=\"1\"/><win seat=\"1\"/>"
                 "<handend handid=\"2\"/>",
                 {{"a", F(1, 1, 0, 0, 0, 2, 0, 1, 1)},
                  {"b", F(1, 1, 0, 0, 0, 1, 2, 1, 1)},
                  {"c", F(1, 0, 0, 0, 0, 0, 1, 1, 0)}}},
        // All-ins judged by the bet they make: a's short all-in only calls the open (a 3-bet
        // chance not taken), b's all-in over it is a 3-bet. Everyone left sees the board run out.
        HandCase{
            "AllInsCountAsTheCallOrRaiseTheyAre",
            std::string(FourSeats) + FourDealt +
                "<action seat=\"4\" type=\"raise\" bet=\"6\"/><action seat=\"1\" type=\"allin\" bet=\"4\"/>"
                "<action seat=\"2\" type=\"allin\" bet=\"50\"/><action seat=\"3\" type=\"fold\" bet=\"2\"/>"
                "<action seat=\"4\" type=\"call\" bet=\"40\"/><street name=\"flop\"/><street name=\"turn\"/>"
                "<street name=\"river\"/><street name=\"showdown\"/><show seat=\"1\"/><show seat=\"2\"/>"
                "<show seat=\"4\"/><handend handid=\"1\"/>",
            {{"a", F(1, 1, 0, 0, 1, 0, 0, 1, 1)},
             {"b", F(1, 1, 1, 1, 1, 0, 0, 1, 1)},
             {"c", F(1, 0, 0, 0, 0, 0, 0, 0, 0)},
             {"d", F(1, 1, 1, 0, 0, 0, 0, 1, 1)}}},
        // Stud: the bring-in is forced (not voluntary); completing it is the first raise; a folds
        // facing it (a 3-bet chance passed up). 4th street counts as the flop.
        HandCase{"StudBringInIsForcedAndCompletionIsTheRaise",
                 "<procinit game=\"stud\"><seat n=\"1\" name=\"a\"/><seat n=\"2\" name=\"b\"/>"
                 "<seat n=\"3\" name=\"c\"/></procinit>"
                 "<handstart handid=\"3\" dealer=\"0\"><player seat=\"1\"/><player seat=\"2\"/><player "
                 "seat=\"3\"/>"
                 "</handstart><post seat=\"1\" type=\"ante\" amount=\"0.50\"/>"
                 "<action seat=\"1\" type=\"bringin\" bet=\"1\"/><action seat=\"2\" type=\"bet\" bet=\"4\"/>"
                 "<action seat=\"3\" type=\"call\" bet=\"4\"/><action seat=\"1\" type=\"fold\" bet=\"1\"/>"
                 "<street name=\"4th\"/><action seat=\"2\" type=\"bet\" bet=\"4\"/>"
                 "<action seat=\"3\" type=\"raise\" bet=\"8\"/><action seat=\"2\" type=\"call\" bet=\"8\"/>"
                 "<street name=\"5th\"/><action seat=\"2\" type=\"check\" bet=\"0\"/>"
                 "<action seat=\"3\" type=\"bet\" bet=\"8\"/><action seat=\"2\" type=\"fold\" bet=\"0\"/>"
                 "<win seat=\"3\"/><handend handid=\"3\"/>",
                 {{"a", F(1, 0, 0, 0, 1, 0, 0, 0, 0)},
                  {"b", F(1, 1, 1, 0, 0, 1, 1, 1, 0)},
                  {"c", F(1, 1, 0, 0, 1, 2, 0, 1, 0)}}},
        // A table opened in the middle of a hand: that hand's start was missed, it is not counted;
        // a player who sits down during a hand is not in it.
        HandCase{"HandJoinedHalfwayIsNotCounted",
                 std::string(FourSeats) +
                     "<action seat=\"1\" type=\"raise\" bet=\"6\"/><sit seat=\"5\" name=\"e\"/>"
                     "<handend handid=\"9\"/>",
                 {}},
        // The player logs in during a hand: the server's fresh snapshot of the same hand keeps it
        // counted; a snapshot of another hand drops the one being followed.
        HandCase{
            "SnapshotOfTheSameHandKeepsIt",
            std::string(FourSeats) + FourDealt +
                "<action seat=\"4\" type=\"raise\" bet=\"6\"/>"
                "<procstate game=\"holdem\" handid=\"1\"><seat n=\"1\" name=\"a\"/><seat n=\"2\" name=\"b\"/>"
                "<seat n=\"3\" name=\"c\"/><seat n=\"4\" name=\"d\"/></procstate>"
                "<action seat=\"1\" type=\"fold\"/><action seat=\"2\" type=\"fold\"/>"
                "<action seat=\"3\" type=\"fold\"/><handend handid=\"1\"/>",
            {{"a", F(1, 0, 0, 0, 1, 0, 0, 0, 0)},
             {"b", F(1, 0, 0, 0, 1, 0, 0, 0, 0)},
             {"c", F(1, 0, 0, 0, 1, 0, 0, 0, 0)},
             {"d", F(1, 1, 1, 0, 0, 0, 0, 0, 0)}}},
        HandCase{"SnapshotOfAnotherHandDropsIt",
                 std::string(FourSeats) + FourDealt +
                     "<action seat=\"4\" type=\"raise\" bet=\"6\"/>"
                     "<procstate game=\"holdem\" handid=\"2\"><seat n=\"1\" name=\"a\"/></procstate>"
                     "<action seat=\"1\" type=\"fold\"/><handend handid=\"2\"/>",
                 {}},
        HandCase{"LateSitterIsNotDealtIn",
                 std::string(FourSeats) + FourDealt +
                     "<sit seat=\"5\" name=\"e\"/><action seat=\"5\" type=\"call\" bet=\"2\"/>"
                     "<action seat=\"4\" type=\"fold\"/><action seat=\"1\" type=\"fold\"/>"
                     "<action seat=\"2\" type=\"fold\"/><handend handid=\"1\"/>",
                 {{"a", F(1, 0, 0, 0, 0, 0, 0, 0, 0)},
                  {"b", F(1, 0, 0, 0, 0, 0, 0, 0, 0)},
                  {"c", F(1, 0, 0, 0, 0, 0, 0, 0, 0)},
                  {"d", F(1, 0, 0, 0, 0, 0, 0, 0, 0)}}}),
    [](const auto &info) { return std::string(info.param.Label); });

TEST(HudFiguresTest, PercentagesAndAggressionFactor)
{
    const cr::HudFigures f = F(40, 10, 6, 1, 5, 9, 6, 9, 4);
    EXPECT_EQ(f.VpipPercent(), 25);
    EXPECT_EQ(f.PfrPercent(), 15);
    EXPECT_EQ(f.ThreeBetPercent(), 20);
    EXPECT_EQ(f.ShowdownPercent(), 44);
    EXPECT_DOUBLE_EQ(f.AggressionFactor(), 1.5);
    EXPECT_EQ(cr::HudFigures{}.VpipPercent(), -1) << "nothing to divide by";
    EXPECT_DOUBLE_EQ(F(1, 1, 1, 0, 0, 3, 0, 1, 0).AggressionFactor(), 3.0) << "bets and no calls";
    EXPECT_DOUBLE_EQ(cr::HudFigures{}.AggressionFactor(), -1.0);
}

TEST(HudBookTest, HandsAddUpAndSurviveASaveAndLoad)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hud.xml"));
    cr::HudBook book;
    EXPECT_EQ(book.Load(file), cr::HudBook::Outcome::Missing);
    book.Add("alice", F(1, 1, 1, 0, 1, 2, 0, 1, 1));
    book.Add("alice", F(1, 0, 0, 0, 0, 0, 1, 1, 0));
    book.Add("bob \"the <bot>\"", F(1, 1, 0, 0, 0, 0, 0, 0, 0));
    book.Add("", F(1, 1, 1, 1, 1, 1, 1, 1, 1));
    EXPECT_EQ(book.Of("alice"), F(2, 1, 1, 0, 1, 2, 1, 2, 1));
    EXPECT_EQ(book.Players(), 2u) << "a nameless player is not kept";
    ASSERT_TRUE(book.Dirty());
    ASSERT_TRUE(book.Save(file));
    EXPECT_FALSE(book.Dirty());

    cr::HudBook again;
    ASSERT_EQ(again.Load(file), cr::HudBook::Outcome::Loaded);
    EXPECT_EQ(again.Of("alice"), F(2, 1, 1, 0, 1, 2, 1, 2, 1));
    EXPECT_EQ(again.Of("bob \"the <bot>\""), F(1, 1, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(again.Of("nobody"), cr::HudFigures{});
}

class HudDamagedFile : public testing::TestWithParam<const char *> {};

TEST_P(HudDamagedFile, IsSetAsideAndTheBookStartsEmpty)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hud.xml"));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(CR_SOURCE_DIR "/tests/data/tables/hud/") + QLatin1String(GetParam()), file));
    cr::HudBook book;
    EXPECT_EQ(book.Load(file), cr::HudBook::Outcome::Damaged);
    EXPECT_EQ(book.Players(), 0u);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Hud.xml.damaged-*")}, QDir::Files).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Hud, HudDamagedFile,
                         testing::Values("truncated.xml", "negative.xml", "wrongroot.xml"),
                         [](const auto &info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// The module on a running table: figures go to the view after each hand and when it asks; the
// view's alerts reach the window unless switched off; the book is kept in the data folder.
class TableHudTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        hud = std::make_unique<cr::TableHud>();
    }
    void TearDown() override
    {
        hud.reset();
        TablesTest::TearDown();
    }
    QStringList Passed(ViewLog &View, const QString &Prefix) const
    {
        QStringList found;
        for (const QString &text : View.passed)
            if (text.startsWith(Prefix))
                found << text;
        return found;
    }

    std::unique_ptr<cr::TableHud> hud;
};

TEST_F(TableHudTest, AfterEachHandTheViewGetsItsPlayersFigures)
{
    TGameProcess &p = Start(12);
    ViewLog &view = ViewOf(0);
    Server(QStringLiteral("<gaaction processid=\"12\">") + QLatin1String(FourSeats) +
           QLatin1String(FourDealt) +
           QStringLiteral(
               "<action seat=\"4\" type=\"raise\" bet=\"6\"/><action seat=\"1\" type=\"call\" bet=\"6\"/>"
               "<action seat=\"2\" type=\"fold\"/><action seat=\"3\" type=\"fold\"/></gaaction>"));
    Server(QStringLiteral("<gaaction processid=\"12\"><win seat=\"4\"/><handend handid=\"1\"/></gaaction>"));
    Drain(p);
    const QStringList huds = Passed(view, QStringLiteral("<hud"));
    ASSERT_EQ(huds.size(), 1);
    EXPECT_EQ(huds[0],
              QStringLiteral(
                  "<hud enabled=\"1\">"
                  "<player name=\"a\" hands=\"1\" vpip=\"1\" pfr=\"0\" threebet=\"0\" threebetchances=\"1\" "
                  "aggressive=\"0\" calls=\"0\" sawflop=\"0\" showdowns=\"0\"/>"
                  "<player name=\"b\" hands=\"1\" vpip=\"0\" pfr=\"0\" threebet=\"0\" threebetchances=\"1\" "
                  "aggressive=\"0\" calls=\"0\" sawflop=\"0\" showdowns=\"0\"/>"
                  "<player name=\"c\" hands=\"1\" vpip=\"0\" pfr=\"0\" threebet=\"0\" threebetchances=\"1\" "
                  "aggressive=\"0\" calls=\"0\" sawflop=\"0\" showdowns=\"0\"/>"
                  "<player name=\"d\" hands=\"1\" vpip=\"1\" pfr=\"1\" threebet=\"0\" threebetchances=\"0\" "
                  "aggressive=\"0\" calls=\"0\" sawflop=\"0\" showdowns=\"0\"/></hud>"));

    // The view asks for some players; the switch in the settings reaches it.
    SessionModule->Settings().SetString(QStringLiteral("HudEnabled"), QStringLiteral("0"));
    view.passed.clear();
    View(p, QStringLiteral("<gethud><player name=\"d\"/><player name=\"stranger\"/></gethud>"));
    Drain(p);
    ASSERT_EQ(view.passed.size(), 1);
    EXPECT_TRUE(view.passed[0].startsWith(
        QStringLiteral("<hud enabled=\"0\"><player name=\"d\" hands=\"1\" vpip=\"1\"")));
    EXPECT_TRUE(view.passed[0].contains(QStringLiteral("<player name=\"stranger\" hands=\"0\"")));

    // The figures are kept: written on the save timer, read by the next client.
    hud->SaveTimerTimer();
    hud.reset();
    hud = std::make_unique<cr::TableHud>();
    EXPECT_EQ(hud->Book().Of("d"), F(1, 1, 1, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(hud->Book().Players(), 4u);
}

TEST_F(TableHudTest, AttentionFlashesTheWindowUnlessSwitchedOff)
{
    TGameProcess &p = Start(12);
    ViewLog &view = ViewOf(0);
    View(p, QStringLiteral("<attention reason=\"turn\"/>"));
    View(p, QStringLiteral("<attention reason=\"hurry\"/>"));
    EXPECT_EQ(view.attention, 2);
    SessionModule->Settings().SetString(QStringLiteral("TableAlerts"), QStringLiteral("0"));
    View(p, QStringLiteral("<attention reason=\"timebank\"/>"));
    EXPECT_EQ(view.attention, 2);
}

} // namespace
