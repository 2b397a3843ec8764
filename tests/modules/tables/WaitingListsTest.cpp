// Waiting lists: asking about a table's list, joining and leaving, the seat offer with its
// time-out and decline, and the status every open table is told.
#include "TablesTestSupport.h"

#include "core/TDataList.h"
#include "tables/WaitingLists.h"

using namespace tablestest;

namespace {

// Adds a waiting-list object. Its requests record lines such as "register 12 3 2" into the same
// sent list as the process module. Its events are kept in joinShown, offerShown and two counters.
class WaitingListsTest : public TablesTest {
protected:
    // The base SetUp runs first, so module exists before its hooks are set here.
    void SetUp() override
    {
        TablesTest::SetUp();
        lists = std::make_unique<cr::WaitingLists>();
        cr::WaitingLists::Requests r;
        r.GetInfo = [this](int ID) { return Record(QStringLiteral("info %1").arg(ID)); };
        r.Register = [this](int ID, int Group, int Count) {
            return Record(QStringLiteral("register %1 %2 %3").arg(ID).arg(Group).arg(Count));
        };
        r.Unregister = [this](int ID, int Group) {
            return Record(QStringLiteral("unregister %1 %2").arg(ID).arg(Group));
        };
        r.Decline = [this](int ID, const QString &Reason) {
            return Record(QStringLiteral("decline %1 %2").arg(ID).arg(Reason));
        };
        lists->SetRequests(r);
        lists->OnWaitingListJoinShow.Set(nullptr, [this](int ID, int Group, const QString &Name, int Count) {
            joinShown << QStringLiteral("%1 %2 %3 %4").arg(ID).arg(Group).arg(Name).arg(Count);
        });
        lists->OnTakePlaceShow.Set(nullptr, [this](const QString &Text, int Seconds) {
            offerShown << QStringLiteral("%1|%2").arg(Text).arg(Seconds);
        });
        lists->OnTakePlaceClosed.Set(nullptr, [this] { ++offerClosed; });
        lists->OnTakePlaceAccepted.Set(nullptr, [this] { ++offerAccepted; });
        // The after-login action is stored, not run, so a test can log in first and then call it.
        module->Hooks().SetAfterLoginAction.Set(
            nullptr, [this](std::function<void()> Action) { afterLogin = std::move(Action); });
    }

    // The lists are destroyed before the base TearDown destroys the process module.
    void TearDown() override
    {
        lists.reset();
        TablesTest::TearDown();
    }

    // The last waiting-list status a table was told.
    static QString LastStatus(const ViewLog &View)
    {
        // Walks passed from the newest message back. Returns an empty string when the table was
        // never told a status.
        for (auto it = View.passed.crbegin(); it != View.passed.crend(); ++it)
            if (it->startsWith(QStringLiteral("<waitingliststatus")))
                return *it;
        return QString();
    }

    // For example, Status(true, false) gives value="1" sitallowed="0": on the list, but no seat
    // offered to this table.
    static QString Status(bool Waiting, bool Allowed)
    {
        return QStringLiteral("<waitingliststatus value=\"%1\" sitallowed=\"%2\"/>")
            .arg(Waiting ? 1 : 0)
            .arg(Allowed ? 1 : 0);
    }

    // Sends a seat offer for ProcessID at a table named Aurora with 5 players. Timeout is in
    // seconds.
    void Offer(int ProcessID, int Timeout)
    {
        Server(QStringLiteral(
                   "<wltakeplace processid=\"%1\" processname=\"Aurora\" playerscount=\"5\" timeout=\"%2\"/>")
                   .arg(ProcessID)
                   .arg(Timeout));
    }

    std::unique_ptr<cr::WaitingLists> lists;
    QStringList joinShown;
    QStringList offerShown;
    int offerClosed = 0;
    int offerAccepted = 0;
    std::function<void()> afterLogin;
};

TEST_F(WaitingListsTest, TheStartSequenceTellsTheTableItsStatus)
{
    // Before any joining, the status is neither waiting nor allowed to sit.
    Start(12);
    EXPECT_EQ(LastStatus(ViewOf(0)), Status(false, false));
}

// One reply to a list-info request. confirmAnswer is what the presenter answers to a question box,
// and an empty shown means no box may appear.
struct InfoRow {
    const char *name;
    const char *reply;
    QStringList joinShown;
    bool confirmAnswer;
    QStringList sent;
    QString shown; // the message box text, if any
};

class WaitingListInfoTest : public WaitingListsTest, public ::testing::WithParamInterface<InfoRow> {};

TEST_P(WaitingListInfoTest, AnswersByState)
{
    const InfoRow &row = GetParam();
    // Set before the reply, because the question is asked while the reply is handled.
    presenter.defaultAnswer = row.confirmAnswer;
    Server(QString::fromUtf8(row.reply));
    EXPECT_EQ(joinShown, row.joinShown);
    EXPECT_EQ(sent, row.sent);
    if (row.shown.isEmpty()) {
        EXPECT_TRUE(presenter.shown.empty());
    } else {
        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_EQ(presenter.shown[0].text, row.shown);
    }
}

// State 0 opens the join window with "ID Group Name Count". State 1 asks to leave the table's
// list, and a yes sends "unregister 12 0" (table, no group). State 2 sends "unregister 0 3" (group
// only). A no sends nothing, a nonzero result shows the unavailable text, and an unknown state
// does nothing.
const InfoRow infoRows[] = {
    {"NotWaitingOpensTheJoinWindow",
     "<apgetwaitinglistinfo result=\"0\" state=\"0\" processid=\"12\" groupid=\"3\" "
     "waitingplayerscount=\"2\" "
     "processname=\"Aurora\"/>",
     {QStringLiteral("12 3 Aurora 2")},
     true,
     {},
     {}},
    {"WaitingHereAsksToUnjoinTheTable",
     "<apgetwaitinglistinfo result=\"0\" state=\"1\" processid=\"12\" groupid=\"3\" processname=\"Aurora\"/>",
     {},
     true,
     {QStringLiteral("unregister 12 0")},
     QStringLiteral("Are you sure you want to unjoin waiting list of table \"Aurora\"?")},
    {"WaitingForTheGroupAsksToUnjoinTheGroup",
     "<apgetwaitinglistinfo result=\"0\" state=\"2\" processid=\"12\" groupid=\"3\" processname=\"Aurora\"/>",
     {},
     true,
     {QStringLiteral("unregister 0 3")},
     QStringLiteral("Are you sure you want to unjoin group waiting list?")},
    {"ANoKeepsThePlace",
     "<apgetwaitinglistinfo result=\"0\" state=\"1\" processid=\"12\" groupid=\"3\" processname=\"Aurora\"/>",
     {},
     false,
     {},
     QStringLiteral("Are you sure you want to unjoin waiting list of table \"Aurora\"?")},
    {"AFailedReplyIsUnavailable",
     "<apgetwaitinglistinfo result=\"5510\"/>",
     {},
     true,
     {},
     QStringLiteral("The waiting list is currently unavailable, please select an open table to play.")},
    {"AnUnknownStateDoesNothing",
     "<apgetwaitinglistinfo result=\"0\" state=\"7\" processid=\"12\"/>",
     {},
     true,
     {},
     {}},
};

// The row's name becomes the test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(States, WaitingListInfoTest, ::testing::ValuesIn(infoRows),
                         [](const auto &Info) { return std::string(Info.param.name); });

TEST_F(WaitingListsTest, JoiningAndLeavingChangeTheTablesStatus)
{
    TGameProcess &p = Start(12);
    // Drained because the new status reaches the view as a queued message.
    Server(QStringLiteral("<apregisteratwaitinglist result=\"0\" processid=\"12\"/>"));
    Drain(p);
    EXPECT_TRUE(lists->Waiting(12));
    EXPECT_EQ(LastStatus(ViewOf(0)), Status(true, false));
    // A failed registration changes nothing.
    Server(QStringLiteral("<apregisteratwaitinglist result=\"5513\" processid=\"14\"/>"));
    EXPECT_FALSE(lists->Waiting(14));

    Server(QStringLiteral("<apunregisterfromwaitinglist result=\"0\" processid=\"12\"/>"));
    Drain(p);
    EXPECT_FALSE(lists->Waiting(12));
    EXPECT_EQ(LastStatus(ViewOf(0)), Status(false, false));
}

TEST_F(WaitingListsTest, AnOfferCountsDownAndTimesOutWithADecline)
{
    TGameProcess &offered = Start(12);
    TGameProcess &other = Start(13);
    // The offer goes to table 12 only; table 13 is open to show that other tables are not allowed
    // to sit.
    Offer(12, 30);
    Drain(offered);
    Drain(other);
    EXPECT_EQ(offerShown, QStringList({QStringLiteral("Aurora Number of players: 5|30")}));
    EXPECT_EQ(lists->OfferedProcessID(), 12);
    EXPECT_TRUE(lists->WaitingListTimeOutTimer().isActive());
    // The 30 seconds of the offer become 30000 ms.
    EXPECT_EQ(lists->WaitingListTimeOutTimer().interval(), 30000);
    EXPECT_EQ(LastStatus(ViewOf(0)), Status(true, true));
    EXPECT_EQ(LastStatus(ViewOf(1)), Status(false, false)) << "only the offered table may sit";

    // Calling the slot directly stands for the timer firing; the decline reason is "timeout".
    lists->WaitingListTimeOutTimerTimer();
    Drain(offered);
    EXPECT_EQ(sent.filter(QStringLiteral("decline")), QStringList({QStringLiteral("decline 12 timeout")}));
    EXPECT_EQ(offerClosed, 1);
    EXPECT_EQ(lists->OfferedProcessID(), 0);
    EXPECT_FALSE(lists->WaitingListTimeOutTimer().isActive());
    EXPECT_EQ(LastStatus(ViewOf(0)), Status(false, false));
}

TEST_F(WaitingListsTest, ASecondOfferReplacesTheFirstAndRestartsTheTimeOut)
{
    // No table is open here, so the offer is held by the lists alone.
    Offer(12, 30);
    Offer(14, 20);
    EXPECT_EQ(lists->OfferedProcessID(), 14);
    // The second offer's 20 seconds, 20000 ms, replace the first offer's 30.
    EXPECT_EQ(lists->WaitingListTimeOutTimer().interval(), 20000);
    EXPECT_TRUE(lists->WaitingListTimeOutTimer().isActive());
}

TEST_F(WaitingListsTest, TakingTheSeatOpensTheTableAndSittingDownEndsTheOffer)
{
    Offer(12, 30);
    // Accepting opens table 12 through the process module, and the time-out keeps running.
    lists->AcceptSeat();
    EXPECT_EQ(offerAccepted, 1);
    TGameProcess *p = module->FindProcess(12, 0);
    ASSERT_NE(p, nullptr) << "the offered table opens";
    EXPECT_TRUE(lists->WaitingListTimeOutTimer().isActive()) << "the offer runs until the player sits";

    // Finishes the load and entry by hand, without procinit, and then checks the status with
    // sitting allowed.
    module->FilesProgress(p->FDownloadID, jsDone, 100, 0);
    View(*p, QStringLiteral("<loaded width=\"784\" height=\"552\"/>"));
    Server(QStringLiteral("<gaaction processid=\"12\"><gacheckenter result=\"0\"/></gaaction>"));
    Drain(*p);
    EXPECT_EQ(LastStatus(ViewOf(0)), Status(true, true));

    // Sitting down at the offered table closes the offer without a decline.
    View(*p, QStringLiteral("<sitdown/>"));
    Drain(*p);
    EXPECT_EQ(LastStatus(ViewOf(0)), Status(false, false));
    EXPECT_EQ(lists->OfferedProcessID(), 0);
    EXPECT_EQ(offerClosed, 1);
    EXPECT_TRUE(sent.filter(QStringLiteral("decline")).isEmpty());
}

TEST_F(WaitingListsTest, SittingDownAtAnotherTableKeepsTheOffer)
{
    TGameProcess &other = Start(13);
    Offer(12, 30);
    // Sitting at table 13 leaves the offer for 12 untouched.
    View(other, QStringLiteral("<sitdown/>"));
    EXPECT_EQ(lists->OfferedProcessID(), 12);
    EXPECT_EQ(offerClosed, 0);
    EXPECT_TRUE(lists->WaitingListTimeOutTimer().isActive());
}

TEST_F(WaitingListsTest, TakeMeOffTheListDeclinesWithUnjoin)
{
    Offer(12, 30);
    // Declining sends the reason "unjoin" and also takes 12 off the list.
    lists->DeclineSeat();
    EXPECT_EQ(sent.filter(QStringLiteral("decline")), QStringList({QStringLiteral("decline 12 unjoin")}));
    EXPECT_EQ(offerClosed, 1);
    EXPECT_FALSE(lists->Waiting(12));
}

TEST_F(WaitingListsTest, TheServerWithdrawingTheOfferClosesIt)
{
    TGameProcess &p = Start(12);
    Offer(12, 30);
    // A server cancel closes the offer and resets the status, but sends no decline.
    Server(QStringLiteral("<wlcancel processid=\"12\"/>"));
    Drain(p);
    EXPECT_EQ(offerClosed, 1);
    EXPECT_FALSE(lists->WaitingListTimeOutTimer().isActive());
    EXPECT_EQ(LastStatus(ViewOf(0)), Status(false, false));
    EXPECT_TRUE(sent.filter(QStringLiteral("decline")).isEmpty());
}

TEST_F(WaitingListsTest, AnOfferForATableThatClosedStillEnds)
{
    TGameProcess &p = Start(12);
    Offer(12, 30);
    // FinishProcess only schedules the removal; running the timer slot removes the process.
    module->FinishProcess(12, 0);
    module->FinishProcessTimerTimer();
    ASSERT_EQ(module->FindProcess(12, 0), nullptr);
    (void)p;
    // The time-out still declines for a table that is no longer open.
    lists->WaitingListTimeOutTimerTimer();
    EXPECT_EQ(sent.filter(QStringLiteral("decline")), QStringList({QStringLiteral("decline 12 timeout")}));
    EXPECT_EQ(offerClosed, 1);
}

TEST_F(WaitingListsTest, TheLobbyCommandAsksForTheSelectedTableOrLogsInFirst)
{
    logged = false;
    // Logged out, the login window is shown and the request waits in afterLogin.
    lists->ShowLobbyWaitingList();
    EXPECT_EQ(loginShown, 1);
    ASSERT_TRUE(afterLogin);
    EXPECT_TRUE(sent.isEmpty());
    logged = true;
    afterLogin();
    // Run from the lobby here, the request carries ID 0.
    EXPECT_EQ(sent, QStringList({QStringLiteral("info 0")}));

    // The view's "Waiting list" button asks about its own table.
    TGameProcess &p = Start(12);
    sent.clear();
    // The view's own request carries its process ID.
    View(p, QStringLiteral("<waitinglist/>"));
    EXPECT_EQ(sent, QStringList({QStringLiteral("info 12")}));
}

} // namespace
