// Recorded hands: the ten previous hands and their file, the ten slots kept with the
// server, fetching a hand's content and opening its replay, and the hand-history request.
#include "TablesTestSupport.h"

#include "tables/RecordedHands.h"

#include <QDir>
#include <QFile>

using namespace tablestest;

namespace {

// Fixture whose request stubs each pass one line of text to `Record`, which the tests expect as
// the last entry of `sent`. Hook and event handlers fill the counters and lists below.
class HandsTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        // `Make` is also called again by tests after `hands.reset()`, so a fresh object loads what
        // the previous one left on disk.
        Make();
    }
    void TearDown() override
    {
        hands.reset();
        TablesTest::TearDown();
    }
    void Make()
    {
        // Builds a new `RecordedHands`, connects its requests to the text stubs, and connects its
        // hooks and events to the fixture's counters.
        hands = std::make_unique<cr::RecordedHands>();
        cr::RecordedHands::Requests r;
        // Lists only slots holding a hand id above 0, as "slot:hand" joined by commas. Slot 3
        // holding 4711 gives "save 3:4711", and all slots empty gives "save ".
        r.SaveRecordedHands = [this](const TDataList &Slots) {
            QStringList filled;
            for (int i = 0; i < Slots.ChildCount(); ++i)
                if (const TDataList *s = Slots.GetChild(i); s && s->GetInteger(QStringLiteral("handid")) > 0)
                    filled << QStringLiteral("%1:%2").arg(s->ID()).arg(
                        s->GetInteger(QStringLiteral("handid")));
            return Record(QStringLiteral("save ") + filled.join(QLatin1Char(',')));
        };
        r.CheckHandID = [this](int Order, int HandID, const QString &Comment) {
            return Record(QStringLiteral("check %1 %2 %3").arg(Order).arg(HandID).arg(Comment));
        };
        r.GetRecordedHandHistory = [this](int HandID) {
            return Record(QStringLiteral("content %1").arg(HandID));
        };
        r.RequestHandHistory = [this](int Last, int HandID, int Direction) {
            return Record(QStringLiteral("history %1 %2 %3").arg(Last).arg(HandID).arg(Direction));
        };
        hands->SetRequests(r);
        auto &l = hands->Hooks();
        l.Logged = [this] { return logged; };
        // Keeps the action instead of running it, so the test can log in and then call
        // `afterLogin` itself.
        l.SetAfterLoginAction = [this](std::function<void()> Action) { afterLogin = std::move(Action); };
        l.ShowLogin = [this] { ++loginShown; };
        // Records one line per replay: process id, hand id, then the init XML, sub name and name
        // split by '|'.
        l.OpenRecordedHand = [this](int ProcessID, int HandID, const QString &InitXML, const QString &Sub,
                                    const QString &Name) {
            replays << QStringLiteral("%1 %2 %3|%4|%5").arg(ProcessID).arg(HandID).arg(InitXML, Sub, Name);
        };
        hands->OnRecordedHandsShow.Set(nullptr, [this] { ++recordedShown; });
        hands->OnHandHistoryShow.Set(nullptr, [this](int HandID) { historyShown << HandID; });
        hands->OnRecordedHandsSaveFailed.Set(nullptr, [this] { ++saveFailed; });
        hands->OnHandHistorySent.Set(nullptr, [this] { ++historySent; });
    }
    void Reply(const QString &Text) { Server(Text); }
    // Ids of the previous hands in the order the list holds them, oldest first.
    QStringList PreviousIDs() const
    {
        QStringList ids;
        for (int i = 0; i < hands->PreviousHands().ChildCount(); ++i)
            ids << QString::number(hands->PreviousHands().GetChild(i)->ID());
        return ids;
    }

    std::unique_ptr<cr::RecordedHands> hands;
    std::function<void()> afterLogin;
    QStringList replays;
    QList<int> historyShown;
    int recordedShown = 0;
    int saveFailed = 0;
    int historySent = 0;
};

// The smallest hand content the tests hand back as a server reply and expect to find in a replay.
const QString Content =
    QStringLiteral("<procinit game=\"holdem\"/><handstart handid=\"4711\"/><handend handid=\"4711\"/>");

// Eleven new hands plus a repeat of 1011: the list keeps ten, drops 1001, and stores 1011 once.
// The name and game come from the table the hands were seen at.
TEST_F(HandsTest, ViewsReportHandsOnceAndTheTenNewestStayAcrossARestart)
{
    TGameProcess &p = Start(1203);
    for (int id = 1001; id <= 1011; ++id)
        View(p, QStringLiteral("<newhand handid=\"%1\"/>").arg(id));
    View(p, QStringLiteral("<record handid=\"1011\"/>"));
    EXPECT_EQ(p.FHandID, 1011);
    EXPECT_EQ(recordedShown, 1) << "\"record\" opens the window";
    QStringList expected;
    for (int id = 1002; id <= 1011; ++id)
        expected << QString::number(id);
    EXPECT_EQ(PreviousIDs(), expected) << "the oldest went, the repeat is stored once";
    const TDataList *newest = hands->PreviousHands().FindChild(1011);
    EXPECT_EQ(newest->Name(), QStringLiteral("Aurora"));
    EXPECT_EQ(newest->Value().ToString(), QStringLiteral("Hold'em"));
    EXPECT_EQ(newest->GetInteger(QStringLiteral("processid")), 1203);

    // Once the object is gone the data file must hold the same list, and a new object must read
    // back the same ten ids.
    hands.reset();
    pugi::xml_document file;
    ASSERT_TRUE(file.load_file(
        (cr::AppOptions::DataDir() + QStringLiteral("PreviousHands.xml")).toUtf8().constData()));
    EXPECT_STREQ(file.document_element().name(), "PreviousHands");
    EXPECT_STREQ(file.document_element().first_child().attribute("id").value(), "1002");
    EXPECT_STREQ(file.document_element().last_child().attribute("itemname").value(), "Aurora");
    Make();
    EXPECT_EQ(PreviousIDs(), expected);
}

// An id that is not a number makes the whole file unusable. It is renamed with a ".damaged-"
// suffix and the list starts empty.
TEST_F(HandsTest, DamagedFileIsSetAsideAndTheListStartsEmpty)
{
    hands.reset();
    const QString name = cr::AppOptions::DataDir() + QStringLiteral("PreviousHands.xml");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<PreviousHands id=\"0\"><item id=\"abc\"/></PreviousHands>");
    f.close();
    Make();
    EXPECT_TRUE(PreviousIDs().isEmpty());
    EXPECT_EQ(
        QDir(cr::AppOptions::DataDir()).entryList({QStringLiteral("PreviousHands.xml.damaged-*")}).size(), 1);
    // Adding one hand and destroying the object writes a new file that loads back as the single id
    // 77.
    hands->AddPreviousHand(1203, QStringLiteral("Aurora"), QStringLiteral("Hold'em"), 77);
    hands.reset();
    Make();
    EXPECT_EQ(PreviousIDs(), QStringList{QStringLiteral("77")}) << "a sound file replaced the damaged one";
}

// A hand whose content is not yet known is fetched first. The replay opens only when the content
// reply for that hand arrives.
TEST_F(HandsTest, PlayingAPreviousHandFetchesItFirstThenOpensTheReplay)
{
    hands->AddPreviousHand(1203, QStringLiteral("Aurora"), QStringLiteral("Hold'em"), 4711);
    hands->PlayPreviousHand(4711);
    EXPECT_EQ(sent.last(), QStringLiteral("content 4711"));
    EXPECT_TRUE(replays.isEmpty());
    Reply(QStringLiteral("<apgetrecordedhandhistory result=\"0\" handid=\"4711\" processid=\"1203\">") +
          Content + QStringLiteral("</apgetrecordedhandhistory>"));
    ASSERT_EQ(replays.size(), 1);
    // The sub name is "Hold'em Aurora" and the name is " - Recorded hand #4711" because the hand
    // came from the previous-hands list.
    EXPECT_EQ(replays[0], QStringLiteral("1203 4711 ") + Content +
                              QStringLiteral("|Hold'em Aurora| - Recorded hand #4711"));
    // Known now: the next play opens at once.
    sent.clear();
    // The content is stored now, so a second play opens a replay without a request. An id not in
    // the list opens nothing.
    hands->PlayPreviousHand(4711);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(replays.size(), 2);
    hands->PlayPreviousHand(999);
    EXPECT_EQ(replays.size(), 2) << "no such hand";
}

TEST_F(HandsTest, ContentForAHandInASlotAndThePreviousHandsOpensOneReplay)
{
    hands->AddPreviousHand(1203, QStringLiteral("Aurora"), QStringLiteral("Hold'em"), 4711);
    // The server's slot list puts hand 4711 into slot 2 with the comment "nice".
    Reply(
        QStringLiteral("<apgetrecordedhands result=\"0\"><hand order=\"2\" handid=\"4711\" comment=\"nice\"/>"
                       "<hand order=\"11\" handid=\"5\"/></apgetrecordedhands>"));
    EXPECT_TRUE(hands->RecordedHandsLoaded());
    EXPECT_EQ(hands->RecordedSlots().FindChild(2)->GetInteger(QStringLiteral("handid")), 4711);
    hands->PlaySlot(2);
    EXPECT_EQ(sent.last(), QStringLiteral("content 4711"));
    Reply(QStringLiteral("<apgetrecordedhandhistory result=\"0\" handid=\"4711\" processid=\"1203\">") +
          Content + QStringLiteral("</apgetrecordedhandhistory>"));
    ASSERT_EQ(replays.size(), 1);
    // A hand played from a slot uses the slot's comment as its sub name.
    EXPECT_TRUE(replays[0].endsWith(QStringLiteral("|nice|Recorded hand #4711")));
    // The fetched content is also kept on the matching previous hand.
    EXPECT_EQ(hands->PreviousHands().FindChild(4711)->GetString(QStringLiteral("InitXML")), Content);
    // A refused content reply shows the server's text and opens nothing.
    Reply(QStringLiteral("<apgetrecordedhandhistory result=\"5513\"/>"));
    EXPECT_EQ(replays.size(), 1);
    EXPECT_EQ(presenter.shown.back().text, QStringLiteral("Wrong parameter in request"));
}

// A slot is filled only after the server checks the hand id. On refusal the slot stays 0 and the
// save-failed event fires.
TEST_F(HandsTest, SlotsAreCheckedByTheServerThenSavedAndErasedAfterAQuestion)
{
    hands->CheckSlotHand(3, 4711, QStringLiteral("river"));
    EXPECT_EQ(sent.last(), QStringLiteral("check 3 4711 river"));
    Reply(QStringLiteral("<apcheckhandid result=\"5513\"/>"));
    EXPECT_EQ(saveFailed, 1);
    EXPECT_EQ(hands->RecordedSlots().FindChild(3)->GetInteger(QStringLiteral("handid")), 0);
    // A confirmed check fills slot 3 with the hand and comment, and all filled slots are saved.
    Reply(QStringLiteral("<apcheckhandid result=\"0\" order=\"3\" handid=\"4711\" comment=\"river\"/>"));
    EXPECT_EQ(sent.last(), QStringLiteral("save 3:4711"));
    EXPECT_EQ(hands->RecordedSlots().FindChild(3)->GetString(QStringLiteral("comment")),
              QStringLiteral("river"));

    // The first answer is "no" and the second "yes", used by the two erase calls below.
    presenter.answers = {false, true};
    hands->EraseSlot(3);
    EXPECT_EQ(hands->RecordedSlots().FindChild(3)->GetInteger(QStringLiteral("handid")), 4711)
        << "answered no";
    // Erasing after "yes" empties slot 3 and saves again. No slot is filled now, so the save line
    // has nothing after "save ".
    hands->EraseSlot(3);
    EXPECT_EQ(hands->RecordedSlots().FindChild(3)->GetInteger(QStringLiteral("handid")), 0);
    EXPECT_EQ(sent.last(), QStringLiteral("save "));
    EXPECT_EQ(presenter.shown.back().text, QStringLiteral("Are you sure you want to erase this hand?"));
    sent.clear();
    hands->PlaySlot(3);
    EXPECT_TRUE(sent.isEmpty()) << "an empty slot plays nothing";
}

// Opening the history window while logged out shows the login and keeps the opening for later.
TEST_F(HandsTest, WindowsNeedALoginFirstAndHistoryRequestsGoOut)
{
    logged = false;
    hands->ShowHandHistory(4711);
    EXPECT_EQ(loginShown, 1);
    ASSERT_TRUE(afterLogin);
    logged = true;
    afterLogin();
    // The deferred opening passes hand 0, not 4711, and the stored action is cleared after it
    // runs.
    EXPECT_EQ(historyShown, QList<int>{0}) << "after the login the window opens for hand 0";
    EXPECT_FALSE(afterLogin) << "the deferred action is cleared";

    TGameProcess &p = Start(1203);
    View(p, QStringLiteral("<handhistory handid=\"4711\"/>"));
    EXPECT_EQ(historyShown.last(), 4711);
    // The request takes Last first, so calling with (0, 5, 1) sends "history 5 0 1".
    hands->RequestHandHistory(0, 5, 1);
    EXPECT_EQ(sent.last(), QStringLiteral("history 5 0 1"));
    Reply(QStringLiteral("<aprequesthandhistory result=\"0\"/>"));
    EXPECT_EQ(historySent, 1);
}

} // namespace
