// The relay between server, client and view: queue order, forwarding rules, the start
// handshake and the messages the client serves.
#include "TablesTestSupport.h"

#include "core/TConversions.h"

using namespace tablestest;

namespace {

// Uses the shared tables fixture with nothing added.
class RelayTest : public TablesTest {};

// While the view is busy with one server action, the client's own messages are passed before the
// next waiting server action.
TEST_F(RelayTest, ClientMessagesOvertakeWaitingServerActionsOneAtATime)
{
    TGameProcess &p = Start(12);
    ViewLog &view = ViewOf(0);
    view.passed.clear();

    Server(QStringLiteral("<gaaction processid=\"12\"><deal seat=\"1\"/></gaaction>"));
    // Passing the first action marks the table busy until the view is ready to receive again.
    ASSERT_TRUE(p.FBusy);
    Server(QStringLiteral("<gaaction processid=\"12\"><deal seat=\"2\"/></gaaction>"));
    module->UpdateChatState();
    module->UpdateLoginState();
    EXPECT_EQ(view.passed.size(), 1) << "nothing more is passed before readytoreceive";

    Drain(p);
    // Chat state and login state were queued after the second deal, but they reach the view before
    // it.
    EXPECT_EQ(view.passed,
              QStringList({QStringLiteral("<gaaction processid=\"12\"><deal seat=\"1\"/></gaaction>"),
                           QStringLiteral("<chatstate allow=\"1\"/>"),
                           QStringLiteral("<logged userid=\"40\" userlogin=\"me\"/>"),
                           QStringLiteral("<gaaction processid=\"12\"><deal seat=\"2\"/></gaaction>")}));
}

// Waiting actions for the same table are merged into one gaaction. The action with id 99 breaks
// the run, so seat 5 goes in a message of its own.
TEST_F(RelayTest, ServerActionsThatWaitedReachTheViewAsOneMessage)
{
    TGameProcess &p = Start(12);
    ViewLog &view = ViewOf(0);
    view.passed.clear();

    Server(QStringLiteral("<gaaction processid=\"12\"><deal seat=\"1\"/></gaaction>"));
    ASSERT_TRUE(p.FBusy);
    // While the view draws the first, three more come, one of them from another table's id.
    Server(QStringLiteral("<gaaction processid=\"12\"><deal seat=\"2\"/><turn seat=\"2\"/></gaaction>"));
    Server(QStringLiteral("<gaaction processid=\"12\"><sit seat=\"3\" name=\"a&amp;b\"/></gaaction>"));
    module->Send(p, QStringLiteral("<gaaction processid=\"99\"><deal seat=\"4\"/></gaaction>"), true);
    Server(QStringLiteral("<gaaction processid=\"12\"><deal seat=\"5\"/></gaaction>"));

    Drain(p);
    EXPECT_EQ(view.passed,
              QStringList({QStringLiteral("<gaaction processid=\"12\"><deal seat=\"1\"/></gaaction>"),
                           QStringLiteral("<gaaction processid=\"12\"><deal seat=\"2\"/><turn seat=\"2\"/>"
                                          "<sit seat=\"3\" name=\"a&amp;b\"/></gaaction>"),
                           QStringLiteral("<gaaction processid=\"99\"><deal seat=\"4\"/></gaaction>"),
                           QStringLiteral("<gaaction processid=\"12\"><deal seat=\"5\"/></gaaction>")}));
}

TEST_F(RelayTest, SendDropsEmptyTextAndJoinsLines)
{
    TGameProcess &p = Start(12);
    ViewLog &view = ViewOf(0);
    view.passed.clear();

    // Text that is only blanks and line ends is not passed and leaves the table not busy.
    module->Send(p, QStringLiteral(" \r\n  \n "), false);
    EXPECT_FALSE(p.FBusy);
    EXPECT_TRUE(view.passed.isEmpty());

    // Line breaks between the children are removed, so the view gets the two chats side by side on
    // one line.
    Server(
        QStringLiteral("<gaaction processid=\"12\">\n<chat text=\"a\"/>\r\n<chat text=\"b\"/></gaaction>"));
    ASSERT_EQ(view.passed.size(), 1);
    EXPECT_FALSE(view.passed[0].contains(QLatin1Char('\n')) || view.passed[0].contains(QLatin1Char('\r')));
    EXPECT_TRUE(view.passed[0].contains(QStringLiteral("<chat text=\"a\"/><chat text=\"b\"/>")));
}

// One forwarding case: table kind and state, the action inside the gaaction, whether the view gets
// it, and the state afterwards.
struct ActionRow {
    const char *name;
    TProcessKind kind;
    TProcessState state;
    const char *action;
    bool forwarded;
    TProcessState after;
};

// A page still loading drops what it is given and never answers: the balance pushed to every
// table while a new one loads waits for the view's "loaded", then goes first.
TEST_F(RelayTest, NothingIsPassedBeforeTheViewHasLoaded)
{
    // A table that is still loading gets no chat state and is not busy.
    TGameProcess &p = Load(31);
    ViewLog &view = ViewOf(0);
    module->UpdateChatState();
    EXPECT_TRUE(view.passed.isEmpty()) << view.passed.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(p.FBusy);
    View(p, QStringLiteral("<loaded width=\"784\" height=\"552\"/>"));
    // After "loaded" and a check-enter answer, the chat state queued while loading is the first
    // thing passed.
    Server(QStringLiteral("<gaaction processid=\"31\"><gacheckenter result=\"0\"/></gaaction>"));
    Drain(p);
    ASSERT_FALSE(view.passed.isEmpty());
    EXPECT_EQ(view.passed.front(), QStringLiteral("<chatstate allow=\"1\"/>"));
}

class RunActionTest : public TablesTest, public ::testing::WithParamInterface<ActionRow> {};

// Runs one row: loads a table of the row's kind, marks it loaded, forces the row's state, then
// sends the row's action from the server.
TEST_P(RunActionTest, ForwardsByStateAndContent)
{
    const ActionRow &row = GetParam();
    TGameProcess &p = Load(30, row.kind);
    View(p, QStringLiteral("<loaded width=\"784\" height=\"552\"/>"));
    p.FState = row.state;
    ViewLog &view = ViewOf(0);
    Server(QStringLiteral("<gaaction processid=\"30\">%1</gaaction>").arg(QLatin1String(row.action)));
    // Only game actions count: a check-enter answer lets the client's own start messages go.
    const auto actions = std::count_if(view.passed.begin(), view.passed.end(), [](const QString &Text) {
        return Text.startsWith(QStringLiteral("<gaaction"));
    });
    EXPECT_EQ(actions, row.forwarded ? 1 : 0);
    EXPECT_EQ(p.FState, row.after);
}

// In brief: a loading table takes only procinit, which makes it running; procstate resumes only a
// reconnected table; procclose goes to ordinary tables but not tournament tables; a check-enter
// answer is never passed on.
const ActionRow actionRows[] = {
    {"RunningForwardsAnything", pkTable, psRunning, "<deal seat=\"1\"/>", true, psRunning},
    {"LoadingDropsGameAction", pkTable, psLoading, "<deal seat=\"1\"/>", false, psLoading},
    {"LoadingProcinitStartsRunning", pkTable, psLoading, "<procinit game=\"holdem\"/>", true, psRunning},
    {"LoadingProcstateIsDropped", pkTable, psLoading, "<procstate game=\"holdem\"/>", false, psLoading},
    {"ReconnectedProcstateResumes", pkTable, psReconnected, "<procstate game=\"holdem\"/>", true, psRunning},
    {"ReconnectedDropsGameAction", pkTable, psReconnected, "<deal seat=\"1\"/>", false, psReconnected},
    {"DisconnectedDropsProcstate", pkTable, psDisconnected, "<procstate/>", false, psDisconnected},
    {"LoadingProcloseForwarded", pkTable, psLoading, "<procclose reason=\"x\"/>", true, psLoading},
    {"RunningProcloseForwarded", pkTable, psRunning, "<procclose reason=\"x\"/>", true, psRunning},
    {"TournamentRunningProcloseKept", pkTournamentTable, psRunning, "<procclose/>", false, psRunning},
    {"TournamentLoadingProcloseKept", pkTournamentTable, psLoading, "<procclose/>", false, psLoading},
    {"CheckEnterAnswerIsConsumed", pkTable, psLoading, "<gacheckenter result=\"0\"/>", false, psLoading},
};

// Each instance is named after its row's `name`.
INSTANTIATE_TEST_SUITE_P(Rows, RunActionTest, ::testing::ValuesIn(actionRows),
                         [](const auto &Info) { return std::string(Info.param.name); });

// One server text holds two gaactions. The one for unknown id 99 is skipped and the one for table
// 12 is still passed.
TEST_F(RelayTest, ActionForUnknownTableIsIgnored)
{
    TGameProcess &p = Start(12);
    ViewOf(0).passed.clear();
    Server(QStringLiteral(
        "<gaaction processid=\"99\"><deal/></gaaction><gaaction processid=\"12\"><deal/></gaaction>"));
    EXPECT_EQ(ViewOf(0).passed.size(), 1);
    EXPECT_EQ(p.FState, psRunning);
}

// A "loaded" without sizes leaves the view at 784 by 552. The version is stored in the settings,
// and the check-enter request goes out with nothing passed yet.
TEST_F(RelayTest, StartSequenceWaitsForTheCheckEnterAnswer)
{
    TGameProcess &p = Load(12);
    View(p, QStringLiteral("<loaded version=\"2.1\"/>"));
    EXPECT_EQ(ViewOf(0).width, 784);
    EXPECT_EQ(ViewOf(0).height, 552);
    EXPECT_EQ(session->Settings().GetString(QStringLiteral("SessionGameVersion")), QStringLiteral("2.1"));
    EXPECT_EQ(sent.last(), QStringLiteral("checkenter 12"));
    EXPECT_TRUE(ViewOf(0).passed.isEmpty());

    // After the answer and procinit the view gets, in this order: init, options, login state, chat
    // state, then the procinit action.
    Server(QStringLiteral("<gaaction processid=\"12\"><gacheckenter result=\"0\"/></gaaction>"));
    Server(QStringLiteral("<gaaction processid=\"12\"><procinit/></gaaction>"));
    Drain(p);
    const QStringList &passed = ViewOf(0).passed;
    ASSERT_EQ(passed.size(), 5);
    EXPECT_TRUE(
        passed[0].startsWith(QStringLiteral("<init processid=\"12\" processname=\"Aurora\" "
                                            "subcategoryname=\"Hold'em\" rhand=\"0\" sessionid=\"0\"")));
    EXPECT_TRUE(passed[1].startsWith(QStringLiteral("<options><option name=\"DeckColor\"")));
    EXPECT_EQ(passed[2], QStringLiteral("<logged userid=\"40\" userlogin=\"me\"/>"));
    EXPECT_EQ(passed[3], QStringLiteral("<chatstate allow=\"1\"/>"));
    EXPECT_EQ(passed[4], QStringLiteral("<gaaction processid=\"12\"><procinit/></gaaction>"));
    EXPECT_EQ(passwordAsked, 0);
}

// A password answer asks for the password once and sends it with the procinit request. The loading
// window stays visible and the check-enter step counts as done.
TEST_F(RelayTest, PasswordTableAsksOnceAndSendsTheTypedPassword)
{
    TGameProcess &p = Load(12);
    View(p, QStringLiteral("<loaded/>"));
    Server(
        QStringLiteral("<gaaction processid=\"12\"><gacheckenter result=\"0\" password=\"1\"/></gaaction>"));
    EXPECT_EQ(passwordAsked, 1);
    EXPECT_EQ(sent.last(), QStringLiteral("procinit 12 secret"));
    EXPECT_TRUE(loadings.at(0)->visible);
    EXPECT_TRUE(p.FCheckEnterDone);
    ASSERT_FALSE(ViewOf(0).passed.isEmpty());
    EXPECT_TRUE(ViewOf(0).passed[0].startsWith(QStringLiteral("<init ")));
}

// The password window closes the table before returning false. No procinit goes out and the table
// is gone.
TEST_F(RelayTest, PasswordWindowClosingTheTableMeanwhileLeavesNothingBehind)
{
    TGameProcess &p = Load(12);
    View(p, QStringLiteral("<loaded/>"));
    module->Hooks().AskTablePassword = [this](QString &) {
        module->StopProcess(12, 0, false);
        return false;
    };
    Server(QStringLiteral("<gaaction processid=\"12\"><gacheckenter password=\"1\"/></gaaction>"));
    EXPECT_EQ(module->FindProcess(12, 0), nullptr);
    EXPECT_FALSE(sent.last().startsWith(QStringLiteral("procinit")));
}

// The view's processid 5 is replaced by the table's 1203, and the dispatcher, user and session ids
// are added in front of the action.
TEST_F(RelayTest, ViewGameActionGoesOutWithTableHeader)
{
    TGameProcess &p = Start(1203);
    View(p, QStringLiteral("<gaaction processid=\"5\"><act type=\"call\"/></gaaction>"));
    EXPECT_EQ(sent.last(),
              QStringLiteral("%1203,7*<gaaction processid=\"1203\" actiondispatcherid=\"7\" userid=\"40\" "
                             "sessionid=\"0\"><act type=\"call\"/></gaaction>"));

    const int before = sent.size();
    // A recorded-hand replay sends no game action. The one extra message is its own file request.
    TGameProcess &replay = Load(1203, pkRecordedHand, 9);
    View(replay, QStringLiteral("<gaaction><act type=\"fold\"/></gaaction>"));
    EXPECT_EQ(sent.size(), before + 1) << "only the replay's file request, no game action";
}

// Only table options from a view are stored: "host" and "ssl" stay as they were. The options then
// go to every open table, including the one that sent them.
TEST_F(RelayTest, OptionsFromViewAreStoredSavedAndSentToEveryOpenTable)
{
    TGameProcess &a = Start(1);
    TGameProcess &b = Start(2);
    ViewOf(0).passed.clear();
    ViewOf(1).passed.clear();
    const QString hostBefore = session->Settings().GetString(QStringLiteral("host"));
    View(a, QStringLiteral("<options><option name=\"EnableSounds\" value=\"0\"/>"
                           "<option name=\"host\" value=\"evil.example\"/><option name=\"ssl\" value=\"0\"/>"
                           "<option name=\"DeckColor\" value=\"red\"/></options>"));
    EXPECT_EQ(session->Settings().GetString(QStringLiteral("host")), hostBefore)
        << "a view changes only table options";
    EXPECT_NE(session->Settings().GetString(QStringLiteral("ssl")), QStringLiteral("0"));
    EXPECT_EQ(session->Settings().GetString(QStringLiteral("EnableSounds")), QStringLiteral("0"));
    EXPECT_EQ(session->Settings().GetString(QStringLiteral("DeckColor")), QStringLiteral("red"));
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(ViewOf(i).passed.size(), 1);
        EXPECT_TRUE(
            ViewOf(i).passed[0].contains(QStringLiteral("<option name=\"DeckColor\" value=\"red\"/>")));
    }
    (void)b;
}

// Logged out, the balance request shows the login and passes nothing, but the requested currency 2
// is remembered on the table.
TEST_F(RelayTest, BalanceAskedWhileLoggedOutShowsLogin)
{
    TGameProcess &p = Start(12);
    ViewOf(0).passed.clear();
    logged = false;
    View(p, QStringLiteral("<getuserbalance id=\"2\"/>"));
    EXPECT_EQ(loginShown, 1);
    EXPECT_TRUE(ViewOf(0).passed.isEmpty());
    EXPECT_EQ(p.FCurrencyID, 2);
}

// The known balance is answered at once, and the refresh hook asks the server again. The hook is
// reset afterwards so later code does not call into the local counter.
TEST_F(RelayTest, BalanceAskedByTheViewIsAnsweredAndAskedOfTheServerAgain)
{
    TGameProcess &p = Start(12);
    int refreshes = 0;
    module->Hooks().RefreshBalance = [&refreshes] { ++refreshes; };
    ViewOf(0).passed.clear();
    View(p, QStringLiteral("<getuserbalance id=\"2\"/>"));
    EXPECT_EQ(ViewOf(0).passed.size(), 1) << "what is known is answered at once";
    EXPECT_EQ(refreshes, 1) << "and the server is asked for the balances again";
    module->Hooks().RefreshBalance = nullptr;
}

// An unknown currency 3 is answered with zero values and an empty sign.
TEST_F(RelayTest, BalanceOfKnownAndUnknownCurrency)
{
    TGameProcess &p = Start(12);
    ViewOf(0).passed.clear();
    View(p, QStringLiteral("<getuserbalance id=\"3\"/>"));
    ASSERT_EQ(ViewOf(0).passed.size(), 1);
    EXPECT_EQ(ViewOf(0).passed[0],
              QStringLiteral("<getuserbalance id=\"3\" value=\"0\" reserved=\"0\" sign=\"\"/>"));

    // Drains before the second request, because the first answer left the view busy.
    Drain(p);
    View(p, QStringLiteral("<getuserbalance id=\"2\"/>"));
    ASSERT_EQ(ViewOf(0).passed.size(), 2);
    // Currency 2 must show the balance 125.5 formatted by `Cur2Str` with the arguments 1 and 2.
    EXPECT_TRUE(ViewOf(0).passed[1].contains(
        QStringLiteral("value=\"") +
        Conversions.Cur2Str(1, 2, TConversions::Str2Cur(QStringLiteral("125.5")))));
}

// The window state goes only to running tables; the one still loading (view 2) gets nothing.
TEST_F(RelayTest, WindowStateGoesToRunningTablesOnly)
{
    TGameProcess &a = Start(1);
    TGameProcess &b = Start(2);
    Load(3); // still loading
    for (size_t i = 0; i < 3; ++i)
        ViewOf(i).passed.clear();
    ViewOf(1).active = true;

    // With the application inactive, every running view gets active="0".
    module->UpdateWindowState(false);
    Drain(a);
    Drain(b);
    EXPECT_EQ(ViewOf(0).passed, QStringList{QStringLiteral("<windowstate active=\"0\"/>")});
    EXPECT_EQ(ViewOf(1).passed, QStringList{QStringLiteral("<windowstate active=\"0\"/>")});
    EXPECT_TRUE(ViewOf(2).passed.isEmpty());

    // With it active, only the view marked active reports 1.
    module->UpdateWindowState(true);
    EXPECT_EQ(ViewOf(0).passed.last(), QStringLiteral("<windowstate active=\"0\"/>"));
    EXPECT_EQ(ViewOf(1).passed.last(), QStringLiteral("<windowstate active=\"1\"/>"));
}

// Cut-off XML, plain text, an empty string, an unknown tag and a non-numeric hand id are each
// dropped. The table stays running and still takes server actions.
TEST_F(RelayTest, GarbageFromViewIsLoggedAndTheTableGoesOn)
{
    TGameProcess &p = Start(12);
    ViewOf(0).passed.clear();
    for (const char *garbage :
         {"<loaded", "not xml at all", "", "<unknownthing a=\"1\"/>", "<newhand handid=\"x\"/>"})
        View(p, QString::fromLatin1(garbage));
    EXPECT_EQ(p.FState, psRunning);
    Server(QStringLiteral("<gaaction processid=\"12\"><deal/></gaaction>"));
    EXPECT_EQ(ViewOf(0).passed.size(), 1);
}

// "gamestarted" minimizes the lobby, shows the table with the view's caption followed by the table
// name, and unbinds the loading window.
TEST_F(RelayTest, GameStartedShowsTheTableAndGameFinishedClosesIt)
{
    TGameProcess &p = Start(12);
    View(p, QStringLiteral("<gamestarted caption=\"Holdem NL\"/>"));
    EXPECT_EQ(lobbyMinimized, 1);
    EXPECT_EQ(ViewOf(0).shown, 1);
    EXPECT_EQ(ViewOf(0).caption, QStringLiteral("Holdem NL Aurora"));
    EXPECT_FALSE(loadings.at(0)->bound);

    int refreshes = 0;
    module->Hooks().RefreshBalance = [&refreshes] { ++refreshes; };
    // "gamefinished" refreshes the balances, hides the table and shows the reason. The table
    // itself is removed only when the finish timer fires.
    View(p, QStringLiteral("<gamefinished reason=\"Table closed\"/>"));
    module->Hooks().RefreshBalance = nullptr;
    EXPECT_EQ(refreshes, 1) << "the chips taken off the table show in the balances";
    EXPECT_EQ(ViewOf(0).hidden, 1);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, QStringLiteral("Table closed"));
    EXPECT_NE(module->FindProcess(12, 0), nullptr) << "closed only by the timer";
    module->FinishProcessTimerTimer();
    EXPECT_EQ(module->FindProcess(12, 0), nullptr);
    EXPECT_TRUE(ViewOf(0).destroyed);
}

// A close request is first put to the view as "gamefinished". The table stays until the view
// answers.
TEST_F(RelayTest, CloseQueryAsksTheViewAndKeepsTheTable)
{
    TGameProcess &p = Start(12);
    ViewOf(0).passed.clear();
    module->TableCloseQuery(p);
    EXPECT_EQ(ViewOf(0).passed, QStringList{QStringLiteral("<gamefinished/>")});
    EXPECT_NE(module->FindProcess(12, 0), nullptr);
}

// The expected path is built from the user id, and it is answered without waiting.
TEST_F(RelayTest, PictureIsSentAtOnceWhenNoDownloadIsNeeded)
{
    TGameProcess &p = Start(12);
    ViewOf(0).passed.clear();
    View(p, QStringLiteral("<getavatarlogo userid=\"77\" version=\"2\"/>"));
    EXPECT_EQ(ViewOf(0).passed,
              QStringList{QStringLiteral("<getavatarlogo userid=\"77\" path=\"/cache/Files/77.jpg\"/>")});
}

// A view that ends resets the table to loading and empties its busy flag and its waiting queue.
// The next "loaded" starts the check-enter handshake again.
TEST_F(RelayTest, ViewCrashStartsTheViewAgainFromTheServersSnapshot)
{
    TGameProcess &p = Start(12);
    Server(QStringLiteral("<gaaction processid=\"12\"><deal/></gaaction>"));
    module->ViewTerminated(p);
    EXPECT_EQ(p.FState, psLoading);
    EXPECT_FALSE(p.FBusy);
    EXPECT_TRUE(p.FDeferredQueue.empty());
    ViewOf(0).passed.clear();

    View(p, QStringLiteral("<loaded/>"));
    EXPECT_EQ(sent.last(), QStringLiteral("checkenter 12"));
    Server(QStringLiteral("<gaaction processid=\"12\"><gacheckenter/></gaaction>"));
    Server(QStringLiteral("<gaaction processid=\"12\"><procinit/></gaaction>"));
    EXPECT_EQ(p.FState, psRunning);
    Drain(p);
    EXPECT_TRUE(ViewOf(0).passed.first().startsWith(QStringLiteral("<init ")));

    // After `MaxViewRestarts` more ends, the next finish timer firing closes the table.
    for (int i = 0; i < TProcessModule::MaxViewRestarts; ++i)
        module->ViewTerminated(p);
    module->FinishProcessTimerTimer();
    EXPECT_EQ(module->FindProcess(12, 0), nullptr) << "a view that keeps failing closes its table";
}

} // namespace
