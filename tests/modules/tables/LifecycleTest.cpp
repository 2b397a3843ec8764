// The table registry: limits, files, loading, connection changes, change of table and
// closing.
#include "TablesTestSupport.h"

using namespace tablestest;

namespace {

class LifecycleTest : public TablesTest {};

// The %1 takes the row's tail, so for tables the refusal reads "...simultaneous play to 2 tables.
// Thank you for your understanding."; the "2" is fixed text that matches the limit of 2 the test
// sets.
const QString LimitText =
    QStringLiteral("We apologize for the inconvenience, however it is our policy to limit "
                   "simultaneous play to 2%1 Thank you for your understanding.");

// One row per process kind: name labels the test case, kind picks which of the three limits is set
// to 2, and tail is the text expected right after the "2" in the refusal.
struct LimitRow {
    const char *name;
    TProcessKind kind;
    const char *tail;
};

class LimitTest : public TablesTest, public ::testing::WithParamInterface<LimitRow> {};

TEST_P(LimitTest, ThirdOfAKindIsRefusedOthersAreNot)
{
    const LimitRow &row = GetParam();
    // Only the row's kind gets a limit of 2; the other two kinds get 0, which
    // LimitZeroNeverRefuses shows places no limit on opening.
    module->SetProcessLimit(row.kind == pkTable ? 2 : 0);
    module->SetTournamentTableLimit(row.kind == pkTournamentTable ? 2 : 0);
    module->SetRecordHandLimit(row.kind == pkRecordedHand ? 2 : 0);
    // Opens one process of the given kind through the module's matching call; a recorded hand uses
    // ID + 1000 as its hand, so each replay is a different hand.
    auto open = [&](TProcessKind Kind, int ID) {
        if (Kind == pkTable)
            module->OpenTable(ID, 1, QStringLiteral("T"), QStringLiteral("S"));
        else if (Kind == pkTournamentTable)
            module->OpenTournamentTable(ID, 5, 0, QStringLiteral("T"), QStringLiteral("S"), 1);
        else
            module->OpenRecordedHand(ID, ID + 1000, QString(), QStringLiteral("S"), QStringLiteral("T"));
    };
    // A recorded hand is not started directly: table 1 is started as a plain table and the replay
    // is then opened on table 1, so one replay is open before the second one.
    Start(1, row.kind == pkRecordedHand ? pkTable : row.kind); // one running (replays: see below)
    if (row.kind == pkRecordedHand)
        open(pkRecordedHand, 1);
    // The second of the kind is left downloading, yet it still counts toward the limit, because
    // the third is refused.
    open(row.kind, 2); // still downloading
    ASSERT_TRUE(presenter.shown.empty());
    const size_t before = module->Processes().size();

    // The third of the kind is refused: exactly one message is shown and no process is added.
    open(row.kind, 3);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, LimitText.arg(QLatin1String(row.tail)));
    EXPECT_EQ(module->Processes().size(), before);

    // Another kind is not held back by this limit.
    open(row.kind == pkTournamentTable ? pkTable : pkTournamentTable, 4);
    // A process of another kind (a plain table for the tournament row, a tournament table
    // otherwise) is added and brings no second message.
    EXPECT_EQ(module->Processes().size(), before + 1);
    EXPECT_EQ(presenter.shown.size(), 1u);
}

const LimitRow limitRows[] = {
    {"Tables", pkTable, " tables."},
    {"TournamentTables", pkTournamentTable, " tournament tables."},
    {"RecordedHands", pkRecordedHand, " recorded hands."},
};

INSTANTIATE_TEST_SUITE_P(Kinds, LimitTest, ::testing::ValuesIn(limitRows),
                         [](const auto &Info) { return std::string(Info.param.name); });

// No limit setter is called here, so the tables open under the module's starting limits; all
// twelve are kept and nothing is shown.
TEST_F(LifecycleTest, LimitZeroNeverRefuses)
{
    for (int id = 1; id <= 12; ++id)
        module->OpenTable(id, 1, QStringLiteral("T"), QStringLiteral("S"));
    EXPECT_EQ(module->Processes().size(), 12u);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(LifecycleTest, NothingStartsWithoutAnEstablishedSession)
{
    // In the reconnecting state OpenTable creates no process and nothing is sent to the server.
    session->SetState(ssReconnecting);
    module->OpenTable(1, 1, QStringLiteral("T"), QStringLiteral("S"));
    EXPECT_TRUE(module->Processes().empty());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(LifecycleTest, OpeningAnOpenTableAgain)
{
    // Opening the same id twice keeps one process, and while it downloads the repeat does not show
    // its view.
    module->OpenTable(5, 1, QStringLiteral("T"), QStringLiteral("S"));
    module->OpenTable(5, 1, QStringLiteral("T"), QStringLiteral("S"));
    EXPECT_EQ(module->Processes().size(), 1u);
    EXPECT_EQ(ViewOf(0).shown, 0) << "still downloading: nothing";

    // Once table 6 is running, opening it again adds nothing and shows its view once more (shown
    // goes to 1).
    TGameProcess &running = Start(6);
    (void)running;
    module->OpenTable(6, 1, QStringLiteral("T"), QStringLiteral("S"));
    EXPECT_EQ(module->Processes().size(), 2u);
    EXPECT_EQ(ViewOf(1).shown, 1) << "running: brought forward";
}

// FindProcess(table, hand): hand 0 finds the table itself, 880 finds the replay opened on table 17
// (none before it is opened), and -1 finds nothing.
TEST_F(LifecycleTest, ReplayOfAnOpenTableIsFoundByItsHandOnly)
{
    Start(17);
    EXPECT_EQ(module->FindProcess(17, 880), nullptr);
    module->OpenRecordedHand(17, 880, QString(), QStringLiteral("hand"), QStringLiteral("T"));
    EXPECT_EQ(module->Processes().size(), 2u);
    EXPECT_EQ(module->FindProcess(17, 880), module->Processes()[1].get());
    EXPECT_EQ(module->FindProcess(17, 0), module->Processes()[0].get());
    EXPECT_EQ(module->FindProcess(17, -1), nullptr);
}

TEST_F(LifecycleTest, DownloadProgressAndOutcomes)
{
    module->OpenTable(8, 1, QStringLiteral("Aurora"), QStringLiteral("Hold'em"));
    TGameProcess *p = module->FindProcess(8, 0);
    ASSERT_NE(p, nullptr);
    // The status joins the game name and the table name; while downloading it adds the percent, so
    // 45 gives "Hold'em Aurora is downloading...45%".
    EXPECT_EQ(loadings.at(0)->status, QStringLiteral("Hold'em Aurora is loading..."));
    EXPECT_TRUE(loadings.at(0)->visible);

    module->FilesProgress(p->FDownloadID, jsDownloading, 45, 0);
    EXPECT_EQ(loadings.at(0)->status, QStringLiteral("Hold'em Aurora is downloading...45%"));

    // When the download is done, the process goes to psLoading, its view is pointed at index.html
    // in the cache, and the status goes back to "is loading...".
    module->FilesProgress(p->FDownloadID, jsDone, 100, 0);
    EXPECT_EQ(p->FState, psLoading);
    EXPECT_EQ(ViewOf(0).movie, QStringLiteral("/cache/Files/index.html"));
    EXPECT_EQ(loadings.at(0)->status, QStringLiteral("Hold'em Aurora is loading..."));
}

// status and fileCount are passed to FilesProgress; requestFails makes the files job return -1, so
// the download request itself fails.
struct FailRow {
    const char *name;
    int status;
    int fileCount;
    bool requestFails;
};

class DownloadFailureTest : public TablesTest, public ::testing::WithParamInterface<FailRow> {};

// Every failure ends the same way: the process is gone, no message is shown, the lobby comes back
// once, the view is destroyed and the loading window is unbound.
TEST_P(DownloadFailureTest, StopsTheTableSilently)
{
    const FailRow &row = GetParam();
    filesJobResult = row.requestFails ? -1 : 0;
    module->OpenTable(8, 1, QStringLiteral("T"), QStringLiteral("S"));
    // When the request fails the process may already be gone, hence the check before reporting
    // progress.
    if (TGameProcess *p = module->FindProcess(8, 0))
        module->FilesProgress(p->FDownloadID, row.status, 100, row.fileCount);
    EXPECT_TRUE(module->Processes().empty());
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_EQ(lobbyRestored, 1);
    ASSERT_FALSE(views.empty());
    EXPECT_TRUE(ViewOf(0).destroyed);
    EXPECT_FALSE(loadings.at(0)->bound);
}

// A finished download of two files that lacks the main movie counts as a failure, just as a failed
// download does.
const FailRow failRows[] = {
    {"RequestNotSent", jsRequested, 0, true},
    {"DownloadFailed", jsFailed, 0, false},
    {"OwnFilesWithoutMainMovie", jsDone, 2, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, DownloadFailureTest, ::testing::ValuesIn(failRows),
                         [](const auto &Info) { return std::string(Info.param.name); });

TEST_F(LifecycleTest, ConnectionLostAndBack)
{
    // Table 1 is running while table 2 has only reported "<loaded/>", so the lost connection
    // treats them differently.
    TGameProcess &running = Start(1);
    Load(2);
    View(*module->FindProcess(2, 0), QStringLiteral("<loaded/>"));
    ViewOf(0).passed.clear();

    // On the disconnect both views get the notice, the loading table is destroyed and dropped, the
    // running one goes to psDisconnected, and the lobby is not restored.
    session->SetState(ssDisconnected);
    module->UpdateConnectionState();
    EXPECT_EQ(ViewOf(1).passed, QStringList{QStringLiteral("<connection state=\"disconnected\"/>")});
    EXPECT_TRUE(ViewOf(1).destroyed) << "the loading table is given up";
    EXPECT_EQ(module->Processes().size(), 1u);
    EXPECT_EQ(running.FState, psDisconnected);
    EXPECT_EQ(ViewOf(0).passed, QStringList{QStringLiteral("<connection state=\"disconnected\"/>")});
    EXPECT_EQ(lobbyRestored, 0);

    // Mid-hand actions of a lost connection are not shown.
    Server(QStringLiteral("<gaaction processid=\"1\"><deal/></gaaction>"));
    Drain(running);

    // Back in the working state the table goes to psReconnected; a deal that comes before the
    // server's procstate is not passed on, and the procstate sets psRunning and reaches the view.
    session->SetState(ssWorking);
    module->UpdateConnectionState();
    EXPECT_EQ(running.FState, psReconnected);
    Drain(running);
    Server(QStringLiteral("<gaaction processid=\"1\"><deal/></gaaction>"));
    Server(QStringLiteral("<gaaction processid=\"1\"><procstate/></gaaction>"));
    EXPECT_EQ(running.FState, psRunning);
    Drain(running);
    EXPECT_EQ(ViewOf(0).passed,
              QStringList({QStringLiteral("<connection state=\"disconnected\"/>"),
                           QStringLiteral("<connection state=\"connected\"/>"),
                           QStringLiteral("<gaaction processid=\"1\"><procstate/></gaaction>")}));

    // While the session terminates, UpdateConnectionState leaves the table's state as it was.
    session->SetState(ssTerminating);
    module->UpdateConnectionState();
    EXPECT_EQ(running.FState, psRunning) << "nothing while closing";
}

TEST_F(LifecycleTest, ChangeTableMovesAnOpenTournamentTableOrOpensANewOne)
{
    TGameProcess &p = Start(40, pkTournamentTable);
    ViewOf(0).passed.clear();
    // Table 40 is open, so it is moved in place: its process id becomes 41 and it keeps its
    // dispatcher 7 rather than the 9 passed; the caption, a changetable notice and a show reach
    // its view.
    module->ChangeTable(40, 41, 55, 9, QStringLiteral("Sunday"), QStringLiteral("Table 2"),
                        QStringLiteral("balance"));
    EXPECT_EQ(p.FProcessID, 41);
    EXPECT_EQ(p.FActionDispatcherID, 7);
    EXPECT_EQ(ViewOf(0).caption, QStringLiteral("Sunday Table 2"));
    EXPECT_EQ(ViewOf(0).passed,
              QStringList{QStringLiteral(
                  "<changetable newprocessid=\"41\" processname=\"Table 2\" reason=\"balance\"/>")});
    EXPECT_EQ(ViewOf(0).shown, 1);

    // Table 77 is not open, so a new tournament table 78 is opened with tournament 55 and
    // dispatcher 9 taken from the call.
    module->ChangeTable(77, 78, 55, 9, QStringLiteral("Sunday"), QStringLiteral("Table 3"), QString());
    TGameProcess *opened = module->FindProcess(78, 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->FKind, pkTournamentTable);
    EXPECT_EQ(opened->FTournamentID, 55);
    EXPECT_EQ(opened->FActionDispatcherID, 9);
}

TEST_F(LifecycleTest, TwoTablesFinishingInOneTickAreBothClosedAndTheLobbyComesBackOnce)
{
    TGameProcess &a = Start(1);
    TGameProcess &b = Start(2);
    TGameProcess &c = Start(3);
    // A finish only starts the timer; one firing of the timer closes both finished tables, and the
    // lobby is restored only once the last table has closed.
    View(a, QStringLiteral("<gamefinished/>"));
    View(b, QStringLiteral("<gamefinished/>"));
    EXPECT_TRUE(module->FinishProcessTimer().isActive());
    module->FinishProcessTimerTimer();
    EXPECT_FALSE(module->FinishProcessTimer().isActive());
    EXPECT_EQ(module->Processes().size(), 1u);
    EXPECT_EQ(lobbyRestored, 0) << "one table is still open";

    View(c, QStringLiteral("<gamefinished/>"));
    module->FinishProcessTimerTimer();
    EXPECT_TRUE(module->Processes().empty());
    EXPECT_EQ(lobbyRestored, 1);
}

TEST_F(LifecycleTest, ClosingTheLoadingWindowStopsTheTableLater)
{
    module->OpenTable(8, 1, QStringLiteral("T"), QStringLiteral("S"));
    // Closing the loading window through its receiver keeps the process until the finish timer
    // fires.
    loadings.at(0)->receiver(8, 0);
    EXPECT_EQ(module->Processes().size(), 1u);
    module->FinishProcessTimerTimer();
    EXPECT_TRUE(module->Processes().empty());
}

TEST_F(LifecycleTest, CrashOfTheServersTableStopsItWithTheMessage)
{
    Start(12);
    // A crash report removes the table at once and shows a message that names it by game and
    // table; a later action for id 12 does not bring it back.
    Server(QStringLiteral("<gacrash processid=\"12\"/>"));
    EXPECT_TRUE(module->Processes().empty());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(
        presenter.shown[0].text,
        QStringLiteral("We apologize for the inconvenience, however Hold'em Aurora is stopped by technical "
                       "reason. All in play money will be returned. Thank you for understanding."));
    // A late action for the closed table goes nowhere.
    Server(QStringLiteral("<gaaction processid=\"12\"><deal/></gaaction>"));
    EXPECT_TRUE(module->Processes().empty());
}

TEST_F(LifecycleTest, CaptionJoinsNamesOnOneLine)
{
    module->OpenTable(8, 1, QStringLiteral("Au\r\nrora"), QStringLiteral("Hold'em\n"));
    // Each CR and LF becomes a space and the names are joined by a space: "Hold'em\n" gives
    // "Hold'em " and "Au\r\nrora" gives "Au  rora", so the caption is "Hold'em  Au  rora".
    EXPECT_EQ(module->GetCaption(*module->FindProcess(8, 0)), QStringLiteral("Hold'em  Au  rora"));
}

} // namespace
