// Session statistics: the counters the views' "gamestats" messages move, the percentages
// the window shows, reset, preserving across a restart, the log and damaged files.
#include "TablesTestSupport.h"

#include "tables/SessionStatistics.h"

#include <QDir>
#include <QFile>

using namespace tablestest;

namespace {

// Fixture on top of the tables fixture: each test gets a new SessionStatistics, a count of how
// often it asks for the recorded hands, and helpers that send gamestats messages through a started
// table and read back what the window would show.
class StatisticsTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        stats = std::make_unique<cr::SessionStatistics>();
        // The callback only counts calls, so a test can check that starting a session asks for the
        // recorded hands exactly once.
        stats->RequestRecordedHands = [this] { ++recordedHandsAsked; };
    }
    void TearDown() override
    {
        // The statistics object is destroyed before the base fixture tears down, so it goes while
        // the session and its settings still exist.
        stats.reset();
        TablesTest::TearDown();
    }
    // Stands in for a program restart: the old object is gone before the new one is built, so the
    // new one starts from whatever the old one left on disk and in the settings.
    void Restart()
    {
        stats.reset();
        stats = std::make_unique<cr::SessionStatistics>();
    }
    // Sends gamestats messages through a running table, as a view does.
    void Stats(const QStringList &Messages)
    {
        // The table is started on the first call only, and later calls reuse it, so messages sent
        // after a Restart go through the same table as before it.
        if (!table)
            table = &Start(1203);
        for (const QString &m : Messages)
            View(*table, m);
    }
    // Selecting the poker type comes before Refresh, because the view is filled from that game's
    // counters; the default 1 is the type the Started message announces.
    cr::StatisticsView Shown(int PokerType = 1)
    {
        stats->SelectStatisticsGame(PokerType);
        cr::StatisticsView view;
        stats->Refresh(view);
        return view;
    }
    // Writes a boolean into the session settings; tests call it before the messages or before
    // building the object whose behaviour it should change.
    void SetSetting(const char *Name, bool On) { session->Settings().SetBoolean(QLatin1String(Name), On); }

    std::unique_ptr<cr::SessionStatistics> stats;
    // Not owned; null until the first Stats call starts a table.
    TGameProcess *table = nullptr;
    int recordedHandsAsked = 0;
};

// A gamestarted message for poker type 1 that names the game, the two flop captions and five
// stages; the window shows each stage name with a colon added.
const QString Started = QStringLiteral(
    "<gamestats name=\"gamestarted\" pokertype=\"1\" gamename=\"Hold'em\" flopname=\"Flops seen\" "
    "winflopname=\"Win % if flop seen\"><stage name=\"Pre-flop\"/><stage name=\"Flop\"/><stage "
    "name=\"Turn\"/>"
    "<stage name=\"River\"/><stage name=\"No fold\"/></gamestats>");

// The action name is passed through unchanged, so mixed case such as "Call" or "Raise" tests that
// the counters match names without regard to case.
QString Action(const char *Name, int PokerType = 1)
{
    return QStringLiteral("<gamestats name=\"gameaction\" pokertype=\"%1\" action=\"%2\"/>")
        .arg(PokerType)
        .arg(QLatin1String(Name));
}

// Showdown and WinShowdown are the showdowns reached and won in the hand, Flop is sent as 1 or 0,
// and FoldOn names the stage where the player folded.
QString Finished(const char *Result, int Showdown, int WinShowdown, bool Flop, const char *FoldOn)
{
    return QStringLiteral(
               "<gamestats name=\"gamefinished\" pokertype=\"1\" result=\"%1\" showdowncount=\"%2\" "
               "winshowdowncount=\"%3\" flopparticipate=\"%4\" foldon=\"%5\"/>")
        .arg(QLatin1String(Result))
        .arg(Showdown)
        .arg(WinShowdown)
        .arg(Flop ? 1 : 0)
        .arg(QLatin1String(FoldOn));
}

// One case: the messages of a session and what the window then shows.
struct CounterCase {
    const char *Label;
    QStringList Messages;
    const char *Games;
    const char *Won;
    const char *Showdowns;
    const char *Flops;
    const char *WinFlops;
    // Six action percentages in window order; the stage arrays hold six slots so that a stage not
    // announced by gamestarted can appear in the last one.
    std::array<const char *, 6> Actions;
    std::array<const char *, 6> StageNames;
    std::array<const char *, 6> StageValues;
};

class StatisticsCounters : public StatisticsTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(StatisticsCounters, ShowTheRightPercentages)
{
    const CounterCase &c = GetParam();
    // All messages go out before the view is read, so the case checks the totals of the whole
    // session.
    Stats(c.Messages);
    const cr::StatisticsView v = Shown();
    EXPECT_EQ(v.SessionGames, QLatin1String(c.Games));
    EXPECT_EQ(v.GamesWon, QLatin1String(c.Won));
    EXPECT_EQ(v.ShowdownsWon, QLatin1String(c.Showdowns));
    EXPECT_EQ(v.FlopsSeen, QLatin1String(c.Flops));
    EXPECT_EQ(v.WinFlopsSeen, QLatin1String(c.WinFlops));
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v.Actions[i], QLatin1String(c.Actions[i])) << "action " << i;
        EXPECT_EQ(v.StageNames[i], QLatin1String(c.StageNames[i])) << "stage " << i;
        EXPECT_EQ(v.StageValues[i], QLatin1String(c.StageValues[i])) << "stage " << i;
    }
}

const std::array<const char *, 6> NoActions = {"0 %", "0 %", "0 %", "0 %", "0 %", "0 %"};
const std::array<const char *, 6> HoldemStages = {"Pre-flop:", "Flop:", "Turn:", "River:", "No fold:", ""};
const std::array<const char *, 6> ZeroStages = {"0 %", "0 %", "0 %", "0 %", "0 %", ""};

// Percentages are truncated, not rounded. For ThreeWonOneLost: 3 of 4 won gives 75 %, 1 of 2
// showdowns won gives 50 %, flops in 3 of 4 give 75 %, 2 wins among those 3 give 66 %, and folds
// at the river (1 of 4) and no fold (3 of 4) give 25 % and 75 %. In EachActionAndOthersInTheTotal,
// allin and bringin add to the eight actions in the total, so each shown action is 1 of 8 and
// shows 12 %. With no games played every percentage is 0 %, and the Hold'em stage names show even
// without a gamestarted message.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatisticsCounters,
    ::testing::Values(
        CounterCase{
            "NothingPlayedYet", {}, "0", "0 %", "0 %", "0 %", "0 %", NoActions, HoldemStages, ZeroStages},
        CounterCase{"StartedNotFinished",
                    {Started},
                    "0",
                    "0 %",
                    "0 %",
                    "0 %",
                    "0 %",
                    NoActions,
                    HoldemStages,
                    ZeroStages},
        CounterCase{"ThreeWonOneLost",
                    {Started, Finished("won", 1, 1, true, "no fold"), Finished("won", 0, 0, true, "no fold"),
                     Finished("won", 0, 0, false, "no fold"), Finished("lose", 1, 0, true, "river")},
                    "4",
                    "75 %",
                    "50 %",
                    "75 %",
                    "66 %",
                    NoActions,
                    {"Pre-flop:", "Flop:", "Turn:", "River:", "No fold:", ""},
                    {"0 %", "0 %", "0 %", "25 %", "75 %", ""}},
        CounterCase{"OneOfThreeRoundsDown",
                    {Started, Finished("won", 0, 0, false, "no fold"),
                     Finished("lose", 0, 0, false, "pre-flop"), Finished("lose", 0, 0, false, "pre-flop")},
                    "3",
                    "33 %",
                    "0 %",
                    "0 %",
                    "0 %",
                    NoActions,
                    HoldemStages,
                    {"66 %", "0 %", "0 %", "0 %", "33 %", ""}},
        CounterCase{"EachActionAndOthersInTheTotal",
                    {Started, Action("fold"), Action("check"), Action("Call"), Action("bet"), Action("Raise"),
                     Action("reraise"), Action("allin"), Action("bringin"),
                     Finished("lose", 0, 0, false, "flop")},
                    "1",
                    "0 %",
                    "0 %",
                    "0 %",
                    "0 %",
                    {"12 %", "12 %", "12 %", "12 %", "12 %", "12 %"},
                    HoldemStages,
                    {"0 %", "100 %", "0 %", "0 %", "0 %", ""}},
        CounterCase{"EmptyFoldStageAndASixthStage",
                    {Started, Finished("lose", 0, 0, false, ""), Finished("won", 0, 0, false, "showdown"),
                     Finished("lose", 0, 0, false, "seventh")},
                    "3",
                    "33 %",
                    "0 %",
                    "0 %",
                    "0 %",
                    NoActions,
                    {"Pre-flop:", "Flop:", "Turn:", "River:", "No fold:", ":"},
                    {"0 %", "0 %", "0 %", "0 %", "0 %", "33 %"}},
        CounterCase{"WithoutPokerTypeNothingCounts",
                    {QStringLiteral("<gamestats name=\"gamefinished\" result=\"won\"/>"),
                     QStringLiteral("<gamestats name=\"gameaction\" pokertype=\"0\" action=\"fold\"/>")},
                    "0",
                    "0 %",
                    "0 %",
                    "0 %",
                    "0 %",
                    NoActions,
                    HoldemStages,
                    ZeroStages}),
    [](const ::testing::TestParamInfo<CounterCase> &info) { return std::string(info.param.Label); });

// Each poker type keeps its own counters and captions, and a type that has never started uses the
// plain caption and the default flop name.
TEST_F(StatisticsTest, KindsOfGameAreCountedApartAndCaptionNamesTheGame)
{
    Stats({Started, Finished("won", 0, 0, true, "no fold"),
           QStringLiteral("<gamestats name=\"gamestarted\" pokertype=\"4\" gamename=\"7 Card Stud\" "
                          "flopname=\"4th street seen\" "
                          "winflopname=\"Win % if 4th seen\"><stage name=\"3rd street\"/></gamestats>"),
           QStringLiteral(
               "<gamestats name=\"gamefinished\" pokertype=\"4\" result=\"lose\" foldon=\"3rd street\"/>")});
    const cr::StatisticsView holdem = Shown(1);
    EXPECT_EQ(holdem.Caption, QStringLiteral("Statistics - Hold'em"));
    EXPECT_EQ(holdem.GamesWon, QStringLiteral("100 %"));
    const cr::StatisticsView stud = Shown(4);
    EXPECT_EQ(stud.Caption, QStringLiteral("Statistics - 7 Card Stud"));
    EXPECT_EQ(stud.GamesWon, QStringLiteral("0 %"));
    EXPECT_EQ(stud.FlopsSeenName, QStringLiteral("4th street seen:"));
    EXPECT_EQ(stud.StageNames[0], QStringLiteral("3rd street:"));
    EXPECT_EQ(stud.StageValues[0], QStringLiteral("100 %"));
    const cr::StatisticsView none = Shown(2);
    EXPECT_EQ(none.Caption, QStringLiteral("Statistics"));
    EXPECT_EQ(none.FlopsSeenName, QStringLiteral("Flops seen:"));
    // "show" from a view chooses the game and opens the window.
    int shown = 0;
    // A "show" message from a view both selects the poker type and fires OnStatisticsShow once.
    stats->OnStatisticsShow.Set(nullptr, [&shown] { ++shown; });
    Stats({QStringLiteral("<gamestats name=\"show\" pokertype=\"4\"/>")});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(stats->StatisticsPokerType(), 4);
}

// The clipboard text has twenty lines joined by CRLF, and nothing follows the last line; the
// indices pin where each heading and value line falls.
TEST_F(StatisticsTest, ClipboardTextHasEveryLineInOrder)
{
    Stats({Started, Action("call"), Finished("won", 1, 1, true, "no fold")});
    const cr::StatisticsView v = Shown();
    const QStringList lines = v.ClipboardText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[1], QStringLiteral("Session hands: 1"));
    EXPECT_EQ(lines[2], QStringLiteral("Hands won: 100 %"));
    EXPECT_EQ(lines[4], QStringLiteral("Flops seen: 100 %"));
    EXPECT_EQ(lines[6], QStringLiteral("Your actions..."));
    EXPECT_EQ(lines[9], QStringLiteral("Call: 100 %"));
    EXPECT_EQ(lines[13], QStringLiteral("Where you fold..."));
    EXPECT_EQ(lines[18], QStringLiteral("No fold: 100 %"));
    EXPECT_FALSE(v.ClipboardText().endsWith(QLatin1Char('\n')));
}

TEST_F(StatisticsTest, LoginStartsTheSessionAndAsksForTheRecordedHands)
{
    // Starting the session asks for the recorded hands through the callback and stamps the session
    // start that the view then shows.
    stats->StartStatisticsSession();
    EXPECT_EQ(recordedHandsAsked, 1);
    cr::StatisticsView v;
    stats->Refresh(v);
    EXPECT_FALSE(v.SessionStart.isEmpty());
}

// With logging on, a reset writes two log entries: the counts before it (one won) and the zeroed
// counts after it, which still carry the game name and have continuesession set to 0.
TEST_F(StatisticsTest, ResetZeroesTheCountersKeepsTheNamesAndLogsBeforeAndAfter)
{
    SetSetting(cr::SessionStatistics::LoggingSetting, true);
    Stats({Started, Action("raise"), Finished("won", 1, 1, true, "no fold")});
    stats->ResetStatistics();
    const cr::StatisticsView v = Shown();
    EXPECT_EQ(v.Caption, QStringLiteral("Statistics - Hold'em"));
    EXPECT_EQ(v.SessionGames, QStringLiteral("0"));
    EXPECT_EQ(v.Actions[4], QStringLiteral("0 %"));
    pugi::xml_document log;
    ASSERT_TRUE(log.load_file(stats->LogFileName().toUtf8().constData()));
    const pugi::xml_node root = log.document_element();
    EXPECT_STREQ(root.name(), "GameStatisticsLog");
    std::vector<pugi::xml_node> entries;
    for (pugi::xml_node e : root.children("GameStatistics"))
        entries.push_back(e);
    ASSERT_EQ(entries.size(), 2u) << "the counts before and after the reset";
    EXPECT_STREQ(entries[0].child("item").attribute("won").value(), "1");
    EXPECT_STREQ(entries[1].child("item").attribute("won").value(), "0");
    EXPECT_STREQ(entries[1].child("item").attribute("gamename").value(), "Hold'em");
    EXPECT_STREQ(entries[1].attribute("continuesession").value(), "0");
    // Each later save appends one more entry.
    stats->SaveStatistics();
    ASSERT_TRUE(log.load_file(stats->LogFileName().toUtf8().constData()));
    EXPECT_EQ(std::distance(log.document_element().children("GameStatistics").begin(),
                            log.document_element().children("GameStatistics").end()),
              3);
}

// One restart case: whether preserving is on, and the game count expected once the new object is
// built.
struct PreserveCase {
    const char *Label;
    bool Preserve;
    const char *GamesAfterRestart;
};

class StatisticsPreserve : public StatisticsTest, public ::testing::WithParamInterface<PreserveCase> {};

TEST_P(StatisticsPreserve, RestartKeepsTheCountsOnlyWhenAsked)
{
    // The setting is written before any hand is played, so it is in force when the restart
    // happens.
    SetSetting(cr::SessionStatistics::PreserveSetting, GetParam().Preserve);
    Stats({Started, Finished("lose", 0, 0, false, "pre-flop"), Finished("won", 0, 0, true, "no fold")});
    Restart();
    // The statistics file exists after a restart whether or not preserving is on; only whether its
    // counts are taken back differs, giving 2 or 0 games.
    EXPECT_TRUE(QFile::exists(stats->FileName()));
    EXPECT_EQ(Shown().SessionGames, QLatin1String(GetParam().GamesAfterRestart));
    // New hands after the restart count under the same stage names as before it.
    Stats({Started, Finished("lose", 0, 0, false, "pre-flop")});
    const cr::StatisticsView v = Shown();
    EXPECT_EQ(v.StageNames[0], QStringLiteral("Pre-flop:"));
    EXPECT_EQ(v.StageNames[4], QStringLiteral("No fold:"));
    // The stage names reloaded from the file are not added a second time when gamestarted
    // announces them again, so the sixth slot stays empty.
    EXPECT_EQ(v.StageNames[5], QString()) << "no duplicate stage after reloading";
}

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsPreserve,
                         ::testing::Values(PreserveCase{"PreserveOn", true, "2"},
                                           PreserveCase{"PreserveOff", false, "0"}),
                         [](const ::testing::TestParamInfo<PreserveCase> &info) {
                             return std::string(info.param.Label);
                         });

TEST_F(StatisticsTest, DamagedFilesAreSetAsideAndReplaced)
{
    SetSetting(cr::SessionStatistics::PreserveSetting, true);
    SetSetting(cr::SessionStatistics::LoggingSetting, true);
    // The files are written while no statistics object exists, and the next one is built only
    // afterwards, so it loads the damaged contents.
    stats.reset();
    const QString folder = cr::AppOptions::DataDir();
    for (const char *name : {"Statistics.xml", "StatisticsLog.xml"}) {
        QFile f(folder + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both files get the same cut-off XML that never closes its element.
        f.write("<GameStatistics id=\"0\"><item id=\"1\" won=\"3\"");
    }
    stats = std::make_unique<cr::SessionStatistics>();
    // The unreadable files contribute no counts, so the new object starts from zero games.
    EXPECT_EQ(Shown().SessionGames, QStringLiteral("0")) << "nothing trusted from a damaged file";
    stats->SaveStatistics();
    // Saving renames each damaged file with a ".damaged-" suffix, two in all, and writes fresh
    // files that parse; the log's root is GameStatisticsLog again.
    const QStringList aside = QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
    EXPECT_EQ(aside.size(), 2) << aside.join(QLatin1Char(' ')).toStdString();
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file((folder + QStringLiteral("Statistics.xml")).toUtf8().constData()));
    EXPECT_TRUE(doc.load_file((folder + QStringLiteral("StatisticsLog.xml")).toUtf8().constData()));
    EXPECT_STREQ(doc.document_element().name(), "GameStatisticsLog");
}

} // namespace
