// A Mini-Tourney: a one-table sit & go the lobby lists like a cash table. The view opens it by
// its id, taking a seat registers, robots take the other seats, the same table then plays the
// tournament, and when it is over the table opens for the next round.
#include "TournamentRig.h"

#include "lobby/LobbyCatalog.h"
#include "tournaments/TournamentStore.h"

#include <gtest/gtest.h>

using namespace crtest;

namespace {

constexpr int Mini = 401;

// The game elements a connection got for the Mini-Tourney's table since `from`.
std::vector<std::pair<std::shared_ptr<pugi::xml_document>, pugi::xml_node>>
TableElements(TournamentRig &rig, cr::Session &s, std::size_t from = 0)
{
    std::vector<std::pair<std::shared_ptr<pugi::xml_document>, pugi::xml_node>> out;
    const auto &box = rig.Hub.Sent[s.ConnectionId];
    for (std::size_t i = from; i < box.size(); ++i) {
        auto doc = std::make_shared<pugi::xml_document>();
        doc->load_string(box[i].c_str());
        const pugi::xml_node ga = doc->child("object").child("gaaction");
        if (!ga || ga.attribute("processid").as_int() != Mini)
            continue;
        for (pugi::xml_node e : ga.children())
            out.emplace_back(doc, e);
    }
    return out;
}

void Action(TournamentRig &rig, cr::Session &s, const std::string &xml)
{
    pugi::xml_document doc;
    doc.load_string(xml.c_str());
    ASSERT_TRUE(rig.Tournaments.GameAction(s.ConnectionId, s.UserId, Mini, doc.first_child()));
}

} // namespace

TEST(MiniTourney, TakingASeatRegistersAndTheTablePlaysTheTournament)
{
    TournamentRig rig;
    cr::LobbyTable listed;
    listed.Id = Mini;
    listed.Name = "Six-Max Test";
    listed.SubCategoryId = cr::subcategory::MiniTourneys;
    listed.Currency = 2;
    listed.Seats = 6;
    listed.TourneyBuyIn = cr::Money::FromWhole(5);
    listed.TourneyFee = 5000;
    listed.State = "Registering";
    rig.Lobby.Directory().AddTable(listed);
    rig.Tournaments.LoadTimerTimer();
    cr::Tournament *t = rig.Tournaments.Find(Mini);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Mini());

    cr::Session &me = rig.Player("alice");
    const std::int64_t before = rig.BalanceOf(me.UserId, 2).Available;
    Action(rig, me, "<gacheckenter/>");
    auto seen = TableElements(rig, me);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_STREQ(seen[0].second.name(), "gacheckenter");
    const pugi::xml_node init = seen[1].second;
    EXPECT_STREQ(init.name(), "procinit");
    EXPECT_STREQ(init.attribute("tournament").value(), "0") << "seats are open to take";
    EXPECT_STREQ(init.attribute("minbuyin").value(), "5.50") << "the entry: buy-in and fee";
    EXPECT_STREQ(init.attribute("maxbuyin").value(), "5.50");

    const std::size_t mark = rig.Hub.Sent[me.ConnectionId].size();
    Action(rig, me, "<sit seat=\"3\" amount=\"5.50\"/>");
    EXPECT_EQ(rig.BalanceOf(me.UserId, 2).Available, before - 55000);
    EXPECT_TRUE(t->IsRegistered(me.UserId));
    bool sat = false;
    for (const auto &[doc, e] : TableElements(rig, me, mark))
        sat = sat || (std::string(e.name()) == "sit" && e.attribute("seat").as_int() == 3);
    EXPECT_TRUE(sat) << "the table shows the new player at seat 3";
    EXPECT_EQ(rig.Lobby.Directory().FindTable(Mini)->Players.size(), 1u);

    // Robots take the free seats; the tournament starts on the same table.
    ASSERT_TRUE(rig.PlayUntil(
        *t, [&] { return t->CurrentState() == cr::Tournament::Running; }, 20));
    const auto start = rig.Events(me, "start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(Parsed(start[0]).Attr("processid"), std::to_string(Mini));
    bool tournamentSnapshot = false;
    int mySeat = 0;
    for (const auto &[doc, e] : TableElements(rig, me, mark))
        if (std::string(e.name()) == "procinit" && std::string(e.attribute("tournament").value()) == "1") {
            tournamentSnapshot = true;
            for (pugi::xml_node seat : e.children("seat"))
                if (seat.attribute("userid").as_int() == me.UserId)
                    mySeat = seat.attribute("n").as_int();
        }
    EXPECT_TRUE(tournamentSnapshot);
    EXPECT_EQ(mySeat, 3) << "the seat taken at registration is kept";
    EXPECT_EQ(rig.Lobby.Directory().FindTable(Mini)->State, "Running");

    // The player closes the table: the seat plays on, checked or folded for at once.
    Action(rig, me, "<procleave/>");
    ASSERT_TRUE(rig.PlayUntil(*t, [&] { return t->CurrentState() == cr::Tournament::Completed; }));
    const cr::TournamentEntrant *mine = t->Tables()->Play().Find(me.UserId);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(rig.BalanceOf(me.UserId, 2).Available, before - 55000 + mine->Prize);
    EXPECT_EQ(t->Money().Paid, cr::Money::FromWhole(30));

    // The next round opens on the same table, and a view watching it sees free seats again.
    // The finished round's money stays on record: what the tournaments hold and took, less the
    // house's part for robots, is the same once the next round has its own rows.
    const auto onRecord = [&rig] {
        std::int64_t sum = 0;
        for (const cr::TournamentStore::Run &r : cr::TournamentStore::AllRuns(rig.Db))
            sum += (r.Pool - r.Paid) + r.Fees - (r.HouseIn - r.HouseOut);
        return sum;
    };
    const std::int64_t recorded = onRecord();
    EXPECT_EQ(recorded, 6 * 5000 - 5 * (cr::Money::FromWhole(5) + 5000) + t->Money().HouseOut)
        << "the fees, less the robots' entries the house paid, plus what robots won back";
    Action(rig, me, "<procstate/>");
    const std::size_t end = rig.Hub.Sent[me.ConnectionId].size();
    ASSERT_TRUE(rig.PlayUntil(
        *t,
        [&] {
            cr::Tournament *now = rig.Tournaments.Find(Mini);
            return now && now->CurrentState() == cr::Tournament::Registering;
        },
        20));
    bool reopened = false;
    for (const auto &[doc, e] : TableElements(rig, me, end))
        reopened = reopened || (std::string(e.name()) == "procinit" &&
                                std::string(e.attribute("tournament").value()) == "0");
    EXPECT_TRUE(reopened);
    EXPECT_EQ(rig.Lobby.Directory().FindTable(Mini)->State, "Registering");
    EXPECT_EQ(onRecord(), recorded) << "the last round's money went off the record";
    bool archived = false;
    for (const cr::TournamentStore::Run &r : cr::TournamentStore::AllRuns(rig.Db))
        archived = archived || (r.Id < 0 && r.Name == "Six-Max Test" && r.Paid == cr::Money::FromWhole(30));
    EXPECT_TRUE(archived);
}

TEST(MiniTourney, ASeatWithoutTheMoneyIsRefusedAndNothingMoves)
{
    TournamentRig rig;
    cr::LobbyTable listed;
    listed.Id = Mini;
    listed.Name = "Heads-Up Test";
    listed.SubCategoryId = cr::subcategory::MiniTourneys;
    listed.Currency = 2;
    listed.Seats = 2;
    listed.TourneyBuyIn = cr::Money::FromWhole(20);
    listed.TourneyFee = cr::Money::FromWhole(1);
    rig.Lobby.Directory().AddTable(listed);
    rig.Tournaments.LoadTimerTimer();
    cr::Session &poor = rig.Player("poor", cr::Money::FromWhole(10));
    Action(rig, poor, "<gacheckenter/>");
    const std::size_t mark = rig.Hub.Sent[poor.ConnectionId].size();
    Action(rig, poor, "<sit seat=\"1\" amount=\"21\"/>");
    const auto got = TableElements(rig, poor, mark);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0].second.name(), "error");
    EXPECT_EQ(got[0].second.attribute("code").as_int(), 6);
    EXPECT_EQ(rig.BalanceOf(poor.UserId, 2).Available, cr::Money::FromWhole(10));
    EXPECT_FALSE(rig.Tournaments.Find(Mini)->IsRegistered(poor.UserId));
}
