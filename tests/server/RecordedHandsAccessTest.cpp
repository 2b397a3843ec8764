// The recorded-hand commands on hands really played over loopback: who may load which hand
// (own, watched, foreign, unknown), what each sees of the others' hole cards, the ten slots,
// and hand histories mailed as text files.
#include "TableTestClient.h"

#include "HandHistoryText.h"
#include "config/ServerConfig.h"

#include <QDir>
#include <QFile>

using namespace crtest;

namespace {

// The table every player in this suite enters and plays at.
constexpr int NoLimitTable = 113;

// What the suite's single hand leaves behind: its id, which stays 0 until a handend is seen, and
// demo1's seat, which stays 0 until a free one is found.
struct Played {
    std::int64_t HandId = 0;
    int MySeat = 0;
};

// demo1 sits and plays one whole hand (checking or calling); demo2 watches the table.
Played PlayOneHand(TablePlayer &me, TablePlayer &watcher, cr::TableProcess &table)
{
    Played played;
    // The watcher enters before demo1 sits, so the hand that follows is one he watched from its
    // start.
    watcher.CheckEnter();
    EXPECT_EQ(watcher.Until("procinit").Name(), "procinit");
    me.CheckEnter();
    EXPECT_EQ(me.Until("procinit").Name(), "procinit");
    // Takes the lowest free seat by scanning from 1; the loop condition stops at the first free
    // one.
    for (int n = 1; n <= table.Engine().SeatCount() && played.MySeat == 0; ++n)
        if (!table.Engine().Seat(n).FOccupied)
            played.MySeat = n;
    me.Game("<sit seat=\"" + std::to_string(played.MySeat) + "\" amount=\"40.00\"/>");
    bool dealt = false;
    // Reads events until the stream ends. A handend counts only after a handstart, so a hand
    // already running when demo1 sat is not taken as his.
    for (GameElement e = me.Next(); e.Node; e = me.Next()) {
        if (e.Name() == "handstart")
            dealt = true;
        if (e.Name() == "turn" && e.Int("seat") == played.MySeat) {
            const std::string options = e.Str("options");
            // Checking when allowed and calling otherwise keeps demo1 in the hand without ever
            // raising.
            me.Game(options.find("check") != std::string::npos ? "<act type=\"check\"/>"
                                                               : "<act type=\"call\"/>");
        }
        if (e.Name() == "handend" && dealt) {
            // If the stream ends first, HandId stays 0 and the suite setup fails on its check.
            played.HandId = std::stoll(e.Str("handid"));
            break;
        }
    }
    // Standing up ends the play; the hand is on record already.
    me.Game("<stand/>");
    return played;
}

// Returns the command node inside the object element, or an empty node, which tests as false, when
// either is missing.
pugi::xml_node Reply(const std::unique_ptr<pugi::xml_document> &Doc, const char *Command)
{
    return Doc->child("object").child(Command);
}

} // namespace

class RecordedHandsAccess : public ::testing::Test {
protected:
    // All tests share one rig, three logged-in players and the one hand played here, so anything
    // saved by one test is still there for the next.
    static void SetUpTestSuite()
    {
        rig = std::make_unique<TableRig>();
        ASSERT_TRUE(rig->Ok);
        me = std::make_unique<TablePlayer>(rig->Server.Server(), NoLimitTable);
        watcher = std::make_unique<TablePlayer>(rig->Server.Server(), NoLimitTable);
        stranger = std::make_unique<TablePlayer>(rig->Server.Server(), NoLimitTable);
        ASSERT_TRUE(me->Login("demo1", "demo1pass"));
        ASSERT_TRUE(watcher->Login("demo2", "demo2pass"));
        ASSERT_TRUE(stranger->Login("demo3", "demo3pass"));
        // Only demo1 plays. demo3 logs in but never enters the table, which makes him a stranger
        // to the hand.
        played = PlayOneHand(*me, *watcher, *rig->Tables().Table(NoLimitTable));
        ASSERT_GT(played.HandId, 0);
    }
    static void TearDownTestSuite()
    {
        // Players are released before the rig whose server they were created on.
        me.reset();
        watcher.reset();
        stranger.reset();
        rig.reset();
    }
    static TablePlayer &Who(const std::string &Name)
    {
        // Any name other than "me" or "watcher" yields the stranger.
        return Name == "me" ? *me : Name == "watcher" ? *watcher : *stranger;
    }
    // Sends a command on the player's api channel and waits for the reply element named Reply.
    static std::unique_ptr<pugi::xml_document> Ask(TablePlayer &Player, const std::string &Command,
                                                   const char *Reply)
    {
        Player.Wire().Request("api", Command);
        return Player.Wire().Expect(Reply);
    }
    static std::string UserAttr(TablePlayer &Player)
    {
        return "userid=\"" + std::to_string(Player.UserId()) + "\"";
    }

    static inline std::unique_ptr<TableRig> rig;
    static inline std::unique_ptr<TablePlayer> me, watcher, stranger;
    static inline Played played;
};

struct AccessCase {
    const char *Label;
    const char *Who;
    bool KnownHand; // false: an id no hand has
    int Result;
    bool OwnCardsVisible; // the player's own seat's cards in the content
};

class RecordedHandsAccessRule : public RecordedHandsAccess,
                                public ::testing::WithParamInterface<AccessCase> {};

TEST_P(RecordedHandsAccessRule, LoadsOnlyHandsPlayedOrWatchedAndHidesOthersCards)
{
    const AccessCase &c = GetParam();
    TablePlayer &player = Who(c.Who);
    // Adding 999999 gives an id past the played one. The UnknownId row relies on no hand having
    // that id.
    const std::int64_t hand = c.KnownHand ? played.HandId : played.HandId + 999999;
    const auto doc =
        Ask(player,
            "<apgetrecordedhandhistory " + UserAttr(player) + " handid=\"" + std::to_string(hand) + "\"/>",
            "apgetrecordedhandhistory");
    const pugi::xml_node reply = Reply(doc, "apgetrecordedhandhistory");
    ASSERT_TRUE(reply) << c.Label;
    EXPECT_EQ(reply.attribute("result").as_int(-1), c.Result);
    // A refused load must be bare, with no content children at all.
    if (c.Result != 0) {
        EXPECT_FALSE(reply.first_child()) << "a refused hand carries no content";
        return;
    }
    EXPECT_EQ(reply.attribute("processid").as_int(), NoLimitTable);
    EXPECT_STREQ(reply.first_child().name(), "procinit");
    // A player dealt in finds his own seat in the snapshot the replay starts from.
    if (c.OwnCardsVisible) {
        EXPECT_TRUE(reply.first_child().find_child_by_attribute("seat", "userid",
                                                                std::to_string(player.UserId()).c_str()));
    }
    EXPECT_TRUE(reply.find_child_by_attribute("handend", "handid", std::to_string(hand).c_str()));
    // Hole cards: the player's own seat only when he was dealt in; everybody else's are dealt
    // face down (a showdown reveals them in its own "show" elements, never in the deal).
    for (pugi::xml_node deal : reply.children("deal")) {
        const int seat = deal.attribute("seat").as_int();
        const std::string cards = deal.attribute("cards").value();
        if (seat == played.MySeat && c.OwnCardsVisible)
            EXPECT_EQ(cards.find("xx"), std::string::npos) << cards;
        else
            EXPECT_EQ(cards, "xx xx") << "seat " << seat << " leaked to " << c.Who;
    }
}

// The stranger and the unknown id share result 5513, so a refusal does not tell a foreign hand
// from a missing one.
INSTANTIATE_TEST_SUITE_P(Cases, RecordedHandsAccessRule,
                         ::testing::Values(AccessCase{"OwnHand", "me", true, 0, true},
                                           AccessCase{"WatchedHand", "watcher", true, 0, false},
                                           AccessCase{"ForeignHand", "stranger", true, 5513, false},
                                           AccessCase{"UnknownId", "me", false, 5513, false}),
                         [](const ::testing::TestParamInfo<AccessCase> &info) {
                             return std::string(info.param.Label);
                         });

TEST_F(RecordedHandsAccess, SlotsTakeOnlyTheOwnersHandsAndComeBackInOrder)
{
    const std::string hand = std::to_string(played.HandId);
    // A foreign hand is refused whole: nothing of the request is stored.
    auto refused = Ask(*stranger,
                       "<apsaverecordedhands " + UserAttr(*stranger) + "><hand order=\"1\" handid=\"" + hand +
                           "\" comment=\"x\"/></apsaverecordedhands>",
                       "apsaverecordedhands");
    EXPECT_EQ(Reply(refused, "apsaverecordedhands").attribute("result").as_int(-1), 5513);
    // The single-slot check is refused for the stranger with the same code as the save.
    auto checked =
        Ask(*stranger,
            "<apcheckhandid " + UserAttr(*stranger) + " order=\"1\" handid=\"" + hand + "\" comment=\"x\"/>",
            "apcheckhandid");
    EXPECT_EQ(Reply(checked, "apcheckhandid").attribute("result").as_int(-1), 5513);

    // For the owner, the check answers with result 0 and echoes the order and comment it was
    // given.
    auto ok = Ask(
        *me, "<apcheckhandid " + UserAttr(*me) + " order=\"3\" handid=\"" + hand + "\" comment=\"big pot\"/>",
        "apcheckhandid");
    const pugi::xml_node check = Reply(ok, "apcheckhandid");
    EXPECT_EQ(check.attribute("result").as_int(-1), 0);
    EXPECT_STREQ(check.attribute("order").value(), "3");
    EXPECT_STREQ(check.attribute("comment").value(), "big pot");
    auto saved = Ask(*me,
                     "<apsaverecordedhands " + UserAttr(*me) + "><hand order=\"3\" handid=\"" + hand +
                         "\" comment=\"big pot\"/></apsaverecordedhands>",
                     "apsaverecordedhands");
    EXPECT_EQ(Reply(saved, "apsaverecordedhands").attribute("result").as_int(-1), 0);
    // The list holds exactly the one hand saved to slot 3, with its id and comment.
    auto list = Ask(*me, "<apgetrecordedhands " + UserAttr(*me) + "/>", "apgetrecordedhands");
    const pugi::xml_node hands = Reply(list, "apgetrecordedhands");
    ASSERT_TRUE(hands.child("hand"));
    EXPECT_STREQ(hands.child("hand").attribute("order").value(), "3");
    EXPECT_STREQ(hands.child("hand").attribute("handid").value(), hand.c_str());
    EXPECT_STREQ(hands.child("hand").attribute("comment").value(), "big pot");
    EXPECT_FALSE(hands.child("hand").next_sibling("hand"));
    // The stranger's list stays empty.
    auto theirs = Ask(*stranger, "<apgetrecordedhands " + UserAttr(*stranger) + "/>", "apgetrecordedhands");
    EXPECT_FALSE(Reply(theirs, "apgetrecordedhands").child("hand"));
}

TEST_F(RecordedHandsAccess, HandHistoryRequestWritesTheMailWithTheSharedText)
{
    // Mail is written as files in the data directory's mail folder, and only names matching
    // handhistory-*.txt are counted.
    const QDir mail(QDir(rig->Server.Server().Config().DataDir).filePath(QStringLiteral("mail")));
    const QStringList before = mail.entryList({QStringLiteral("handhistory-*.txt")}, QDir::Files);
    auto sent = Ask(*me,
                    "<aprequesthandhistory " + UserAttr(*me) + " lasthands=\"0\" handid=\"" +
                        std::to_string(played.HandId) + "\" direction=\"0\"/>",
                    "aprequesthandhistory");
    ASSERT_EQ(Reply(sent, "aprequesthandhistory").attribute("result").as_int(-1), 0);
    // Removing every name present before leaves only files this request wrote, so mail from
    // earlier tests does not count.
    QStringList after = mail.entryList({QStringLiteral("handhistory-*.txt")}, QDir::Files);
    for (const QString &name : before)
        after.removeAll(name);
    ASSERT_EQ(after.size(), 1);
    QFile file(mail.filePath(after.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    // The file must begin with a To header addressed to demo1.
    EXPECT_EQ(text.rfind("To: demo1@demo.invalid\n", 0), 0u);
    // The body is exactly what the shared writer makes of the player's own record.
    const auto seen = rig->Tables().Hands().SeenBy(played.HandId, me->UserId());
    ASSERT_TRUE(seen);
    const std::string expected = cr::HandHistoryText::Format(seen->Content, seen->StartedMs, me->UserId());
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("Hand #" + std::to_string(played.HandId)), std::string::npos);

    // A hand of somebody else is refused and mails nothing.
    auto refused = Ask(*stranger,
                       "<aprequesthandhistory " + UserAttr(*stranger) + " lasthands=\"0\" handid=\"" +
                           std::to_string(played.HandId) + "\" direction=\"0\"/>",
                       "aprequesthandhistory");
    EXPECT_EQ(Reply(refused, "aprequesthandhistory").attribute("result").as_int(-1), 5513);
    // The total is still one more than before, so the refusal wrote no file.
    EXPECT_EQ(mail.entryList({QStringLiteral("handhistory-*.txt")}, QDir::Files).size(), before.size() + 1);
}

TEST_F(RecordedHandsAccess, ExportPagesCarryThePlayersOwnHandsOfTheDays)
{
    // Today's UTC date in ISO form, yyyy-MM-dd, used as both the first day and today.
    const std::string today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toStdString();
    auto page = Ask(*me,
                    "<apgethandrecords " + UserAttr(*me) + " fromday=\"" + today + "\" today=\"" + today +
                        "\" afterhandid=\"0\"/>",
                    "apgethandrecords");
    const pugi::xml_node reply = Reply(page, "apgethandrecords");
    EXPECT_EQ(reply.attribute("result").as_int(-1), 0);
    // The robots go on dealing while the player watches, so how many hands the day holds
    // depends on the machine's pace: only a page that is not full says there is no more.
    const auto count = std::distance(reply.children("hand").begin(), reply.children("hand").end());
    // A page that is not full must say more="0". A full page must hold exactly 50 hands, so no
    // page may exceed 50.
    if (count < 50)
        EXPECT_STREQ(reply.attribute("more").value(), "0");
    else
        EXPECT_EQ(count, 50);
    // The played hand is found by its id, and its record starts from the table snapshot.
    const pugi::xml_node hand =
        reply.find_child_by_attribute("hand", "handid", std::to_string(played.HandId).c_str());
    ASSERT_TRUE(hand);
    EXPECT_STREQ(hand.first_child().name(), "procinit");
    // Month 13 is not a valid date, so the export request is refused.
    auto bad = Ask(*me,
                   "<apgethandrecords " + UserAttr(*me) + " fromday=\"2026-13-01\" today=\"" + today +
                       "\" afterhandid=\"0\"/>",
                   "apgethandrecords");
    EXPECT_EQ(Reply(bad, "apgethandrecords").attribute("result").as_int(-1), 5513);
}
