// A tournament over loopback, as the client meets it: register from the tournament lobby, get
// the "start" event, open the tournament table it names, play hands there against robots,
// and find the player at that table.
#include "TableTestClient.h"

#include "cashier/Money.h"
#include "tournaments/TournamentsModule.h"

using namespace crtest;

namespace {

constexpr int SitAndGo6 = 501; // the demo's 6-max sit & go, $10 + $1 real money

cr::TournamentsModule &TournamentsOf(cr::CardRoomServer &server)
{
    return *dynamic_cast<cr::TournamentsModule *>(server.Services().FindModule("tournaments"));
}

// The first message holding that command, skipping others; an empty document when none came.
std::unique_ptr<pugi::xml_document> Await(WireClient &wire, std::vector<std::string> &seen,
                                          const std::string &command, const std::string &action = {})
{
    for (;;) {
        const std::string text = wire.Next(10000);
        if (text.empty())
            return std::make_unique<pugi::xml_document>();
        seen.push_back(text);
        auto doc = std::make_unique<pugi::xml_document>();
        doc->load_string(text.c_str());
        const pugi::xml_node c = doc->child("object").child(command.c_str());
        if (c && (action.empty() || action == c.attribute("action").value()))
            return doc;
    }
}

} // namespace

TEST(TournamentWire, RegisterGetTheStartOpenTheTableAndPlay)
{
    TableRig rig(2026);
    ASSERT_TRUE(rig.Ok);
    cr::TournamentsModule &tournaments = TournamentsOf(rig.Server.Server());
    // Hands follow each other quickly but not at once, so the player can take the seat first.
    tournaments.SetTiming({0, 20, 0, 0, 0});
    // The demo tournaments are taken up from the loop once the demo lobby is written.
    ASSERT_TRUE(WaitFor([&] { return tournaments.Find(SitAndGo6) != nullptr; }));
    cr::Tournament &t = *tournaments.Find(SitAndGo6);

    TablePlayer me(rig.Server.Server(), SitAndGo6 * 1000 + 1);
    ASSERT_TRUE(me.Login("demo1", "demo1pass"));
    const std::int64_t before = rig.BalanceOf(me.UserId(), 2).Available;
    std::vector<std::string> seen;
    // The lobby's three replies.
    for (const char *c : {"togetinfo", "togetplayers", "togetprocesses"})
        me.Wire().Request("api", std::string("<") + c + " tournamentid=\"501\"/>");
    auto info = Await(me.Wire(), seen, "togetinfo");
    const pugi::xml_node i = info->child("object").child("togetinfo");
    EXPECT_EQ(std::string(info->child("object").attribute("name").value()), "tournament");
    EXPECT_STREQ(i.attribute("result").value(), "0");
    EXPECT_STREQ(i.attribute("state").value(), "2");
    EXPECT_STREQ(i.attribute("buyin").value(), "10.00");
    EXPECT_STREQ(i.attribute("fee").value(), "1.00");
    EXPECT_TRUE(i.child("prizepool"));

    me.Wire().Request("tournament", "<toregister tournamentid=\"501\" userid=\"" +
                                        std::to_string(me.UserId()) + "\" password=\"\"/>");
    auto reg = Await(me.Wire(), seen, "toregister");
    EXPECT_STREQ(reg->child("object").child("toregister").attribute("result").value(), "0");
    EXPECT_EQ(rig.BalanceOf(me.UserId(), 2).Available, before - cr::Money::FromWhole(11));
    // Robots take the other places; the start event names my table.
    auto start = Await(me.Wire(), seen, "totournamentevent", "start");
    const pugi::xml_node s = start->child("object").child("totournamentevent");
    ASSERT_TRUE(s) << "no start event";
    EXPECT_STREQ(s.attribute("tournamentid").value(), "501");
    EXPECT_STREQ(s.attribute("processid").value(), "501001");
    EXPECT_EQ(t.CurrentState(), cr::Tournament::Running);

    // The client opens the table the event names.
    me.CheckEnter();
    EXPECT_EQ(me.Next().Name(), "gacheckenter");
    const GameElement init = me.Until("procinit");
    ASSERT_TRUE(init.Node);
    EXPECT_EQ(init.Str("tournament"), "1");
    int mySeat = 0;
    for (pugi::xml_node seat : init.Node.children("seat"))
        if (seat.attribute("userid").as_int() == me.UserId())
            mySeat = seat.attribute("n").as_int();
    ASSERT_GT(mySeat, 0) << "my seat is in the snapshot";
    // Sitting down or standing up is not the player's to do at a tournament table.
    me.Game("<stand/>");
    EXPECT_EQ(me.Until("error").Int("code"), 7);

    int hands = 0;
    bool banked = false;
    while (hands < 4) {
        const GameElement e = me.Next();
        ASSERT_TRUE(e.Node) << "the table stopped after " << hands << " hands";
        if (e.Name() == "deal" && e.Int("seat") != mySeat)
            EXPECT_EQ(e.Str("cards").find_first_not_of("x "), std::string::npos) << "a robot's cards leaked";
        else if (e.Name() == "turn" && e.Int("seat") == mySeat && !banked) {
            // The first turn runs out: the tournament's time bank starts, then runs out as well.
            banked = true;
            EXPECT_EQ(e.Int("timebank"), 30);
            t.Tables()->TurnTimerTimer(1);
            const GameElement bank = me.Until("timebank");
            ASSERT_TRUE(bank.Node);
            EXPECT_EQ(bank.Int("seat"), mySeat);
            EXPECT_EQ(bank.Int("time"), 30);
            t.Tables()->TurnTimerTimer(1);
            GameElement acted;
            do
                acted = me.Until("action");
            while (acted.Node && acted.Int("seat") != mySeat);
            ASSERT_TRUE(acted.Node);
            EXPECT_EQ(acted.Str("timeout"), "1");
            EXPECT_EQ(t.Tables()->Play().Engine(1).Bank().Seconds(me.UserId()), 0);
        } else if (e.Name() == "turn" && e.Int("seat") == mySeat)
            me.Game(e.Str("options").find("check") != std::string::npos ? "<act type=\"check\"/>"
                                                                        : "<act type=\"fold\"/>");
        else if (e.Name() == "handend")
            ++hands;
        else if (e.Name() == "finish")
            break;
    }
    // The tournament lobby lists the table and where I play; find player finds me there.
    me.Wire().Request("tournament", "<togetprocesses tournamentid=\"501\"/>");
    auto tables = Await(me.Wire(), seen, "togetprocesses");
    const pugi::xml_node p = tables->child("object").child("togetprocesses").child("process");
    EXPECT_STREQ(p.attribute("id").value(), "501001");
    TablePlayer other(rig.Server.Server(), 0);
    ASSERT_TRUE(other.Login("demo2", "demo2pass"));
    other.Wire().Request("user", "<uofindplayer userid=\"" + std::to_string(other.UserId()) +
                                     "\" playername=\"demo1\"/>");
    std::vector<std::string> otherSeen;
    auto found = Await(other.Wire(), otherSeen, "uofindplayer");
    const pugi::xml_node f = found->child("object").child("uofindplayer");
    EXPECT_STREQ(f.attribute("result").value(), "1");
    EXPECT_STREQ(f.attribute("gameprocessid").value(), "501001");
}
