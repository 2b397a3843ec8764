// Player notes: the cache, the fetch on a view's first request, every change passed to
// all open tables, the one-second save after the last edit, the save at shutdown, the
// retry of a save the server did not confirm, and the colour labels.
#include "TablesTestSupport.h"

#include "tables/NoteLabels.h"
#include "tables/PlayerNotes.h"

using namespace tablestest;

namespace {

// Fixture that records every notes request as one line of text in `order`. It can make every send
// report failure through `sendWorks`, and it switches the logged-in author through `userID` and
// the base fixture's `logged`.
class PlayerNotesTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        // The logout handler writes "logout" into the same `order` list as the saves, so the
        // shutdown test can check that the save comes before it.
        session->LogoutUser.Set(nullptr, [this] { order << QStringLiteral("logout"); });
        notes = std::make_unique<cr::PlayerNotes>();
        cr::PlayerNotes::Requests r;
        // Returns `sendWorks`, so with `sendWorks` set to false each request is reported as not
        // sent.
        r.GetNotes = [this](int ForUserID) {
            order << QStringLiteral("get %1").arg(ForUserID);
            return sendWorks;
        };
        // Author, player, text and label go into one line. For example author 40 saving "abc"
        // about player 7 with no label gives "save 40 7 abc 0". Empty text leaves two spaces
        // between the player and the label.
        r.SaveNotes = [this](int Author, int ForUserID, const QString &Text, int Label) {
            order << QStringLiteral("save %1 %2 %3 %4").arg(Author).arg(ForUserID).arg(Text).arg(Label);
            return sendWorks;
        };
        notes->SetRequests(r);
        // Gives 0 while `logged` is false. The tests that have nobody logged in, and the one that
        // switches to player 41, depend on this hook.
        module->Hooks().UserID = [this] { return logged ? userID : 0; };
        // The timer's first event after creation only switches it off.
        notes->SaveNotesTimerTimer();
    }

    // The notes object is destroyed before the base fixture's own teardown runs.
    void TearDown() override
    {
        notes.reset();
        TablesTest::TearDown();
    }

    // The notes messages a table's view was given.
    static QStringList NotesPassed(const ViewLog &View)
    {
        // Keeps only notes and label messages, so other texts a view gets, such as init, options
        // or chat state, don't change the counts.
        QStringList found;
        for (const QString &text : View.passed)
            if (text.startsWith(QStringLiteral("<getnotes")) ||
                text.startsWith(QStringLiteral("<notelabels")))
                found << text;
        return found;
    }

    // Sends a save as the view would, then drains the table so what the view was given can be
    // read. A negative `Label` leaves the attribute out, which is how a view that sends no label
    // is imitated.
    void SaveFromView(TGameProcess &Process, int PlayerID, const QString &Text, int Label = -1)
    {
        // For example Label 4 gives ` label="4"`, and the default -1 gives an empty string.
        const QString label = Label < 0 ? QString() : QStringLiteral(" label=\"%1\"").arg(Label);
        View(Process,
             QStringLiteral("<savenotes foruserid=\"%1\" notes=\"%2\"%3/>").arg(PlayerID).arg(Text, label));
        Drain(Process);
    }

    std::unique_ptr<cr::PlayerNotes> notes;
    QStringList order;
    bool sendWorks = true;
    // The author id that every expected "save 40 ..." line starts with.
    int userID = 40;
};

TEST_F(PlayerNotesTest, FetchedOnFirstRequestThenServedFromTheCacheToThatTableOnly)
{
    TGameProcess &a = Start(1);
    TGameProcess &b = Start(2);
    // Both views ask before the server answered: each asks the server.
    View(a, QStringLiteral("<getnotes foruserid=\"7\"/>"));
    View(b, QStringLiteral("<getnotes foruserid=\"7\"/>"));
    // Both tables asked before any answer came, so there is nothing in the cache yet and the
    // server is asked twice.
    EXPECT_EQ(order, QStringList({QStringLiteral("get 7"), QStringLiteral("get 7")}));
    EXPECT_TRUE(NotesPassed(ViewOf(0)).isEmpty()) << "nothing is passed before the answer";

    // The answer carries label 2, and each waiting table gets the notes with that label's colour
    // added.
    Server(QStringLiteral("<apgetnotes result=\"0\" foruserid=\"7\" notes=\"bluffs rivers\" label=\"2\"/>"));
    Drain(a);
    Drain(b);
    // Both tables asked, so each gets exactly one copy of the answer.
    for (size_t i : {0u, 1u}) {
        ASSERT_EQ(NotesPassed(ViewOf(i)).size(), 1) << "table " << i;
        EXPECT_TRUE(NotesPassed(ViewOf(i))[0].startsWith(QStringLiteral(
            "<getnotes foruserid=\"7\" notes=\"bluffs rivers\" label=\"2\" color=\"#f08c2c\">")));
    }
    EXPECT_EQ(notes->GetNotes(7), QStringLiteral("bluffs rivers"));
    EXPECT_EQ(notes->GetLabel(7), 2);

    // Cached: the asking table alone gets them, the server is not asked again.
    order.clear();
    // The notes for 7 are now cached, so only table b gets a second copy and no request goes out.
    View(b, QStringLiteral("<getnotes foruserid=\"7\"/>"));
    Drain(b);
    EXPECT_TRUE(order.isEmpty());
    EXPECT_EQ(NotesPassed(ViewOf(1)).size(), 2);
    EXPECT_EQ(NotesPassed(ViewOf(0)).size(), 1);

    // Nobody logged in: nothing to ask for.
    logged = false;
    // With `logged` false the user id is 0, and no get request is made.
    View(a, QStringLiteral("<getnotes foruserid=\"8\"/>"));
    EXPECT_TRUE(order.isEmpty());
}

TEST_F(PlayerNotesTest, AChangeAtOneTableReachesEveryOpenTable)
{
    TGameProcess &a = Start(1);
    TGameProcess &b = Start(2);
    // Label 4 is saved at table a and must show up at table b without b asking for it.
    SaveFromView(a, 7, QStringLiteral("limps then shoves"), 4);
    Drain(b);
    const QStringList atB = NotesPassed(ViewOf(1));
    ASSERT_EQ(atB.size(), 1);
    EXPECT_TRUE(atB[0].contains(QStringLiteral("notes=\"limps then shoves\" label=\"4\" color=\"#3cb45a\"")));
    // The palette travels with the notes, with the player's names for the labels.
    EXPECT_TRUE(atB[0].contains(QStringLiteral("<label id=\"4\" name=\"Green\" color=\"#3cb45a\"/>")));
}

// The view encodes the line break as &#10;. The cache holds a real newline, and the text is
// encoded again when passed back to a view.
TEST_F(PlayerNotesTest, LineBreaksInNotesReachTheViewsIntact)
{
    TGameProcess &a = Start(1);
    View(a, QStringLiteral("<savenotes foruserid=\"7\" notes=\"line one&#10;line two\"/>"));
    Drain(a);
    EXPECT_EQ(notes->GetNotes(7), QStringLiteral("line one\nline two"));
    ASSERT_FALSE(NotesPassed(ViewOf(0)).isEmpty());
    EXPECT_TRUE(NotesPassed(ViewOf(0)).last().contains(QStringLiteral("notes=\"line one&#10;line two\"")));
}

// One row of the save-delay cases, as used by `NotesDebounceTest`.
struct DebounceRow {
    const char *name;
    // Each step: a player id and a text, saved from the view; "fire" fires the timer.
    std::vector<std::pair<int, const char *>> steps;
    // The save lines expected in `order`, in the order they go out.
    QStringList saves;
    // Whether the server held notes about player 7 before.
    bool stored;
};

class NotesDebounceTest : public PlayerNotesTest, public ::testing::WithParamInterface<DebounceRow> {};

// Replays a row's edits and timer firings, then compares the saves that went out.
TEST_P(NotesDebounceTest, SavesOneSecondAfterTheLastEdit)
{
    const DebounceRow &row = GetParam();
    TGameProcess &a = Start(1);
    // Makes the server's stored notes "old" known first, so a later empty text counts as a change
    // rather than as never-written notes.
    if (row.stored) {
        Server(QStringLiteral("<apgetnotes result=\"0\" foruserid=\"7\" notes=\"old\" label=\"0\"/>"));
        Drain(a);
    }
    // Clears `order` so the expected list holds only saves and not the earlier get.
    order.clear();
    for (const auto &[player, text] : row.steps) {
        if (player == 0) {
            // Before each firing the timer must be waiting, set to 1000 ms.
            ASSERT_TRUE(notes->SaveNotesTimer().isActive()) << "the timer waits before it fires";
            EXPECT_EQ(notes->SaveNotesTimer().interval(), 1000);
            notes->SaveNotesTimerTimer();
        } else {
            SaveFromView(a, player, QString::fromUtf8(text));
        }
    }
    EXPECT_EQ(order, row.saves);
    // After the last step no save is left waiting.
    EXPECT_FALSE(notes->SaveNotesTimer().isActive());
}

// The label is 0 in every row because no edit sends one and the stored notes for 7 have label 0.
// In the second row the edit about player 9 sends 7's notes at once, and the later firing sends
// 9's.
const DebounceRow debounceRows[] = {
    {"ThreeEditsOneSaveWithTheLastText",
     {{7, "a"}, {7, "ab"}, {7, "abc"}, {0, ""}},
     {QStringLiteral("save 40 7 abc 0")},
     false},
    {"AnotherPlayersEditSavesTheFirstAtOnce",
     {{7, "about A"}, {9, "about B"}, {0, ""}},
     {QStringLiteral("save 40 7 about A 0"), QStringLiteral("save 40 9 about B 0")},
     false},
    {"NotesNeverWrittenAndLeftEmptyAreNotSaved", {{7, "x"}, {7, ""}, {0, ""}}, {}, false},
    {"ClearingStoredNotesClearsThemOnTheServer", {{7, ""}, {0, ""}}, {QStringLiteral("save 40 7  0")}, true},
};

// Each instance is named after its row's `name`.
INSTANTIATE_TEST_SUITE_P(Edits, NotesDebounceTest, ::testing::ValuesIn(debounceRows),
                         [](const auto &Info) { return std::string(Info.param.name); });

// Emptying notes that were just written still sends the tables an empty notes attribute for player
// 7, so they clear what they show.
TEST_F(PlayerNotesTest, ClearedNotesStillReachTheTables)
{
    TGameProcess &a = Start(1);
    SaveFromView(a, 7, QStringLiteral("x"));
    SaveFromView(a, 7, QString());
    EXPECT_TRUE(NotesPassed(ViewOf(0)).last().contains(QStringLiteral("foruserid=\"7\" notes=\"\"")));
}

// Logging out within the one-second wait sends the pending save first, then runs the logout, and
// leaves the timer stopped.
TEST_F(PlayerNotesTest, TheShutdownSavesTheLastSecondsEditBeforeLoggingOut)
{
    TGameProcess &a = Start(1);
    SaveFromView(a, 7, QStringLiteral("just typed"));
    order.clear();
    session->LogoutUser();
    EXPECT_EQ(order, QStringList({QStringLiteral("save 40 7 just typed 0"), QStringLiteral("logout")}));
    EXPECT_FALSE(notes->SaveNotesTimer().isActive());
}

// With sends failing, the save fired by the timer stays counted as unsaved and the retry timer
// starts.
TEST_F(PlayerNotesTest, AFailedSaveIsKeptAndSentAgainUntilTheServerConfirmsIt)
{
    TGameProcess &a = Start(1);
    sendWorks = false;
    SaveFromView(a, 7, QStringLiteral("keep me"));
    notes->SaveNotesTimerTimer();
    EXPECT_EQ(notes->UnsavedCount(), 1u);
    EXPECT_TRUE(notes->NotesRetryTimer().isActive());

    // Still failing: tried again, still kept.
    order.clear();
    // Each retry firing sends the same save again. It stays unsaved because no confirmation
    // arrived.
    notes->NotesRetryTimerTimer();
    EXPECT_EQ(order, QStringList({QStringLiteral("save 40 7 keep me 0")}));
    EXPECT_EQ(notes->UnsavedCount(), 1u);

    // The send now works, but the save still counts as unsaved until the server's answer for
    // player 7 arrives.
    sendWorks = true;
    order.clear();
    notes->NotesRetryTimerTimer();
    EXPECT_EQ(order, QStringList({QStringLiteral("save 40 7 keep me 0")}));
    // A confirmation for another player changes nothing; this one ends the retries.
    Server(QStringLiteral("<apsavenotes result=\"0\" foruserid=\"8\"/>"));
    EXPECT_EQ(notes->UnsavedCount(), 1u);
    Server(QStringLiteral("<apsavenotes result=\"0\" foruserid=\"7\"/>"));
    EXPECT_EQ(notes->UnsavedCount(), 0u);
    EXPECT_FALSE(notes->NotesRetryTimer().isActive());
    EXPECT_EQ(notes->GetNotes(7), QStringLiteral("keep me"));
}

// A non-zero result for player 7 removes the save from the unsaved ones without a retry. The text
// stays in the cache.
TEST_F(PlayerNotesTest, ARefusedSaveIsNotRetriedButTheTextStays)
{
    TGameProcess &a = Start(1);
    SaveFromView(a, 7, QStringLiteral("too much"));
    notes->SaveNotesTimerTimer();
    Server(QStringLiteral("<apsavenotes result=\"5513\" foruserid=\"7\" reason=\"Notes are limited\"/>"));
    EXPECT_EQ(notes->UnsavedCount(), 0u);
    EXPECT_EQ(notes->GetNotes(7), QStringLiteral("too much"));
}

// The cache belongs to the logged-in author. After 41 takes over, player 7 is fetched again and
// `Find(7)` is empty, while 40's unsaved edit is still kept.
TEST_F(PlayerNotesTest, AnotherPlayerLoggingInStartsTheCacheAfreshAndSavesStayWithTheirAuthor)
{
    TGameProcess &a = Start(1);
    SaveFromView(a, 7, QStringLiteral("40's notes"));
    // Player 41 logs in on this client before the second ran out.
    userID = 41;
    order.clear();
    View(a, QStringLiteral("<getnotes foruserid=\"7\"/>"));
    EXPECT_EQ(order, QStringList({QStringLiteral("get 7")})) << "41 does not see 40's notes";
    EXPECT_EQ(notes->Find(7), nullptr);
    EXPECT_EQ(notes->UnsavedCount(), 1u);
    order.clear();
    // Retries send only saves written by the current user, so 40's edit waits until user 40 is
    // back.
    notes->NotesRetryTimerTimer();
    EXPECT_TRUE(order.isEmpty()) << "40's save never goes out under 41";
    userID = 40;
    notes->NotesRetryTimerTimer();
    EXPECT_EQ(order, QStringList({QStringLiteral("save 40 7 40's notes 0")}));
}

// The edit is made after the get was sent and before the answer. The stored text in the answer
// must not overwrite "typed".
TEST_F(PlayerNotesTest, AnEditWhileTheStoredNotesAreOnTheirWayWins)
{
    TGameProcess &a = Start(1);
    View(a, QStringLiteral("<getnotes foruserid=\"7\"/>"));
    SaveFromView(a, 7, QStringLiteral("typed"));
    Server(QStringLiteral("<apgetnotes result=\"0\" foruserid=\"7\" notes=\"stored\"/>"));
    EXPECT_EQ(notes->GetNotes(7), QStringLiteral("typed"));
}

// Label rules: a save without a label keeps the last one, an unknown id such as 99 becomes 0, and
// a renamed label is passed to every open table.
TEST_F(PlayerNotesTest, LabelsKeepTheirLabelForViewsWithoutThemAndCanBeRenamed)
{
    TGameProcess &a = Start(1);
    TGameProcess &b = Start(2);
    SaveFromView(a, 7, QStringLiteral("first"), 5);
    // A view that sends no label keeps the label.
    SaveFromView(a, 7, QStringLiteral("second"));
    EXPECT_EQ(notes->GetLabel(7), 5);
    // An unknown label is no label.
    SaveFromView(a, 7, QStringLiteral("third"), 99);
    EXPECT_EQ(notes->GetLabel(7), 0);

    // The name is trimmed and the control character is dropped, leaving "Whale".
    View(a, QStringLiteral("<notelabel id=\"5\" name=\"  Whale\x01 \"/>"));
    Drain(a);
    Drain(b);
    EXPECT_EQ(cr::NoteLabels::Name(&session->Settings(), 5), QStringLiteral("Whale"));
    EXPECT_TRUE(NotesPassed(ViewOf(1)).last().startsWith(QStringLiteral("<notelabels>")));
    EXPECT_TRUE(NotesPassed(ViewOf(1)).last().contains(QStringLiteral("<label id=\"5\" name=\"Whale\"")));
    // Renaming back to the default, or to nothing, restores the default.
    View(a, QStringLiteral("<notelabel id=\"5\" name=\" \"/>"));
    EXPECT_EQ(cr::NoteLabels::Name(&session->Settings(), 5), QStringLiteral("Blue"));
}

} // namespace
