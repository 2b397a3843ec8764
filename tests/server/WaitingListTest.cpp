// Waiting lists on the server: a full table of robots makes room for the first player in
// line, the seat is held for him while the offer runs, a decline or a time-out passes it
// to the next, sitting down ends his places in the group, and the lobby shows the list.
#include "TableTestClient.h"
#include "lobby/LobbyModule.h"
#include "protocol/ResultCodes.h"
#include "waiting/WaitingListModule.h"

#include <QDateTime>

using namespace crtest;

namespace {

class WaitingLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Rig.Ok);
        Waiting = dynamic_cast<cr::WaitingListModule *>(
            Rig.Server.Server().Services().FindModule(cr::WaitingListModule::ModuleName));
        ASSERT_NE(Waiting, nullptr);
        ASSERT_TRUE(WaitFor([this] { return Rig.Tables().TableCount() > 0; }));
        Rig.Tables().ForEachTable([this](cr::TableProcess &t) {
            if (!Full && t.FreeSeats() == 0)
                Full = &t;
        });
        ASSERT_NE(Full, nullptr) << "the demo lists a table full of robots";
        Directory =
            &dynamic_cast<cr::LobbyModule *>(Rig.Server.Server().Services().FindModule("lobby"))->Directory();
    }

    std::unique_ptr<TablePlayer> Player(int index)
    {
        const auto &account = Rig.Server.Server().DemoAccounts().at(static_cast<size_t>(index));
        auto p = std::make_unique<TablePlayer>(Rig.Server.Server(), Full->Id());
        EXPECT_TRUE(p->Login(account.LoginName, account.Password));
        return p;
    }

    static pugi::xml_node Command(const pugi::xml_document &Doc, const char *Name)
    {
        return Doc.child("object").child(Name);
    }

    std::unique_ptr<pugi::xml_document> Join(TablePlayer &P, int Table, int Group = 0, int Count = 0)
    {
        P.Wire().Request("api", "<apregisteratwaitinglist processid=\"" + std::to_string(Table) +
                                    "\" groupid=\"" + std::to_string(Group) + "\" playerscount=\"" +
                                    std::to_string(Count) + "\"/>");
        return P.Wire().Expect("apregisteratwaitinglist");
    }

    TableRig Rig;
    cr::WaitingListModule *Waiting = nullptr;
    cr::TableProcess *Full = nullptr;
    cr::TableDirectory *Directory = nullptr;
};

TEST_F(WaitingLists, ARobotMakesRoomTheSeatIsHeldAndADeclinePassesItOn)
{
    auto ann = Player(0);
    auto ben = Player(1);
    const int id = Full->Id();

    ann->Wire().Request("api", "<apgetwaitinglistinfo processid=\"" + std::to_string(id) + "\"/>");
    auto info = ann->Wire().Expect("apgetwaitinglistinfo");
    EXPECT_STREQ(info->child("object").attribute("name").value(), "process");
    EXPECT_EQ(Command(*info, "apgetwaitinglistinfo").attribute("state").as_int(-1), 0);
    EXPECT_EQ(Command(*info, "apgetwaitinglistinfo").attribute("waitingplayerscount").as_int(-1), 0);
    EXPECT_EQ(Command(*info, "apgetwaitinglistinfo").attribute("processname").value(), Full->Name());

    EXPECT_EQ(Command(*Join(*ann, id), "apregisteratwaitinglist").attribute("result").as_int(-1), 0);
    EXPECT_EQ(Command(*Join(*ben, id), "apregisteratwaitinglist").attribute("result").as_int(-1), 0);
    EXPECT_EQ(Directory->FindTable(id)->Waiting, (std::vector<std::string>{"demo1", "demo2"}))
        << "the lobby's Wait column and details list the players in line";

    // A robot stands up; the first in line gets the offer and the seat is held for him.
    auto offer = ann->Wire().Expect("wltakeplace");
    const pugi::xml_node o = Command(*offer, "wltakeplace");
    ASSERT_TRUE(o) << "the first in line is offered the seat";
    EXPECT_EQ(o.attribute("processid").as_int(), id);
    EXPECT_EQ(o.attribute("timeout").as_int(), cr::WaitingListModule::OfferSeconds);
    EXPECT_EQ(o.attribute("playerscount").as_int(), Full->Engine().SeatCount() - 1);
    EXPECT_EQ(Full->FreeSeats(), 1);
    ASSERT_NE(Waiting->OfferAt(id), nullptr);
    EXPECT_EQ(Waiting->OfferAt(id)->UserId, ann->UserId());
    EXPECT_EQ(Rig.Tables().SeatHooks().HeldForOthers(id, ben->UserId()), 1);
    EXPECT_EQ(Rig.Tables().SeatHooks().HeldForOthers(id, ann->UserId()), 0);

    // Ben cannot take the held seat.
    int freeSeat = 0;
    for (int s = 1; s <= Full->Engine().SeatCount(); ++s)
        if (!Full->Engine().Seat(s).FOccupied)
            freeSeat = s;
    ben->CheckEnter();
    ben->Until("procinit");
    ben->Game("<sit seat=\"" + std::to_string(freeSeat) + "\" amount=\"100\"/>");
    EXPECT_NE(ben->Until("error").Str("text").find("held"), std::string::npos);

    // Ann declines: she leaves the list and Ben is offered the seat.
    ann->Game("<wldecline userid=\"" + std::to_string(ann->UserId()) + "\" reason=\"unjoin\"/>");
    auto second = ben->Wire().Expect("wltakeplace");
    ASSERT_TRUE(Command(*second, "wltakeplace"));
    EXPECT_EQ(Waiting->OfferAt(id)->UserId, ben->UserId());
    EXPECT_EQ(Directory->FindTable(id)->Waiting, (std::vector<std::string>{"demo2"}));

    // Ben sits down: his offer and his place end.
    const std::string amount = std::to_string(Full->Engine().Config().FBigBlind * 20 / 10000);
    ben->Game("<sit seat=\"" + std::to_string(freeSeat) + "\" amount=\"" + amount + "\"/>");
    ASSERT_TRUE(WaitFor([&] { return Full->SeatOfUser(ben->UserId()) == freeSeat; }));
    EXPECT_EQ(Waiting->OfferAt(id), nullptr);
    EXPECT_TRUE(Directory->FindTable(id)->Waiting.empty());
}

TEST_F(WaitingLists, AnOfferRunsOutToTheNextAndGroupsKeepTheirPlayerCount)
{
    auto ann = Player(0);
    auto ben = Player(1);
    const int id = Full->Id();
    const int group = Directory->FindTable(id)->GroupId;
    // Ben waits for any table of the group with at least 9 players: never this six-seat one.
    EXPECT_EQ(Command(*Join(*ben, 0, group, 9), "apregisteratwaitinglist").attribute("result").as_int(-1), 0);
    ben->Wire().Request("api", "<apgetwaitinglistinfo processid=\"" + std::to_string(id) + "\"/>");
    EXPECT_EQ(Command(*ben->Wire().Expect("apgetwaitinglistinfo"), "apgetwaitinglistinfo")
                  .attribute("state")
                  .as_int(),
              2);
    Join(*ann, id);
    ASSERT_TRUE(Command(*ann->Wire().Expect("wltakeplace"), "wltakeplace"));

    // Nobody answers: past the offer's time and its grace the offer is withdrawn and Ann
    // leaves the list; Ben's count is not met, so the seat stays free.
    const std::int64_t later =
        QDateTime::currentMSecsSinceEpoch() +
        (cr::WaitingListModule::OfferSeconds + cr::WaitingListModule::OfferGraceSeconds + 1) * 1000;
    Waiting->SetClock([later] { return later; });
    Waiting->SweepTimerTimer();
    auto cancel = ann->Wire().Expect("wlcancel");
    EXPECT_EQ(Command(*cancel, "wlcancel").attribute("processid").as_int(), id);
    EXPECT_EQ(Waiting->OfferAt(id), nullptr);
    EXPECT_TRUE(Directory->FindTable(id)->Waiting.empty());

    // Ben lowers his count: he is offered the seat.
    ben->Wire().Request("api", "<apunregisterfromwaitinglist processid=\"0\" groupid=\"" +
                                   std::to_string(group) + "\"/>");
    EXPECT_EQ(Command(*ben->Wire().Expect("apunregisterfromwaitinglist"), "apunregisterfromwaitinglist")
                  .attribute("result")
                  .as_int(-1),
              0);
    Join(*ben, 0, group, 5);
    auto offer = ben->Wire().Expect("wltakeplace");
    ASSERT_TRUE(Command(*offer, "wltakeplace"));
    EXPECT_EQ(Waiting->OfferAt(id)->FromGroup, group);
}

TEST_F(WaitingLists, RefusesWhatCannotBeJoined)
{
    auto ann = Player(0);
    EXPECT_EQ(Command(*Join(*ann, 999999), "apregisteratwaitinglist").attribute("result").as_int(-1),
              cr::result::WrongParameter);
    EXPECT_EQ(Command(*Join(*ann, 0, 0), "apregisteratwaitinglist").attribute("result").as_int(-1),
              cr::result::WrongParameter);
    // Nobody logged in: refused.
    WireClient anonymous(Rig.Server.Server(), cr::Transport::Plain);
    anonymous.Handshake();
    anonymous.Request("api", "<apregisteratwaitinglist processid=\"" + std::to_string(Full->Id()) +
                                 "\" groupid=\"0\" playerscount=\"0\"/>");
    EXPECT_NE(Command(*anonymous.Expect("apregisteratwaitinglist"), "apregisteratwaitinglist")
                  .attribute("result")
                  .as_int(0),
              0);
}

} // namespace
