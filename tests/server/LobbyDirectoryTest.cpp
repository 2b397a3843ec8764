// The table directory's pushes to every connection, and the stored lobby coming back.
#include "LobbyCashierRig.h"

#include "cashier/Money.h"
#include "lobby/LobbyStore.h"

#include <gtest/gtest.h>

namespace {

using cr::LimitKind;
using cr::LobbyTable;
using cr::Money;
using crtest::Parsed;

// Builds a nine-seat no-limit table of game type 1 in currency 2 with a big blind of one whole
// unit. The lobby texts below show these stakes as "NL $1", and tests change fields of the
// returned copy before adding it.
LobbyTable Holdem(std::int32_t id)
{
    LobbyTable t;
    t.Id = id;
    t.Name = "Table " + std::to_string(id);
    t.GameTypeId = 1;
    t.Limit = LimitKind::NoLimit;
    t.Currency = 2;
    t.SmallBlind = 5000;
    t.BigBlind = Money::FromWhole(1);
    t.MinBuyIn = Money::FromWhole(20);
    t.MaxBuyIn = Money::FromWhole(100);
    t.Seats = 9;
    return t;
}

// Each directory change must reach the hub as exactly one broadcast, and both sessions must
// receive the same messages: the guest with no user and the player with id 7. This makes
// Broadcasts an index of pushes, where entry n is the n-th change.
TEST(LobbyDirectory, ChangesArePushedToEveryConnection)
{
    crtest::Rig rig;
    cr::Session &guest = rig.Connect();
    cr::Session &player = rig.Connect(7);
    cr::TableDirectory &d = rig.Lobby.Directory();

    d.AddTable(Holdem(301));
    // Adding a table yields one creation push whose stats come from Holdem: 9 seats, id 301, zero
    // players, and the stakes text.
    ASSERT_EQ(rig.Hub.Broadcasts.size(), 1u);
    EXPECT_EQ(rig.Hub.Broadcasts[0],
              "<object name=\"lobby\"><apcreateprocess result=\"0\" subcategoryid=\"1\" processid=\"301\" "
              "name=\"Table 301\" groupid=\"1\" currencyid=\"2\">"
              "<stat id=\"2\" value=\"0\"/><stat id=\"108\" value=\"9\"/><stat id=\"200\" value=\"301\"/>"
              "<stat id=\"202\" value=\"Hold'em\"/><stat id=\"203\" value=\"No Limit\"/>"
              "<stat id=\"actiondispatcherid\" value=\"1\"/><stat id=\"102\" value=\"NL $1\"/>"
              "<stat id=\"103\" value=\"$0\"/><stat id=\"104\" value=\"0%\"/><stat id=\"105\" value=\"0\"/>"
              "<stat id=\"106\" value=\"0\"/></apcreateprocess></object>");
    // Sent is keyed by connection id, so comparing it with Broadcasts shows that neither session
    // was skipped or sent anything extra.
    EXPECT_EQ(rig.Hub.Sent[guest.ConnectionId], rig.Hub.Broadcasts);
    EXPECT_EQ(rig.Hub.Sent[player.ConnectionId], rig.Hub.Broadcasts);

    // A second table of the same kind shares the group, so the client sorts them together.
    d.AddTable(Holdem(302));
    EXPECT_EQ(Parsed(rig.Hub.Broadcasts[1]).Attr("groupid"), "1");

    // UpdatePlayers returns true for a known table and pushes an update in which stat 2 goes from
    // 0 to 1 after one player is seated.
    ASSERT_TRUE(d.UpdatePlayers(301, {{"ann", "Paris", Money::FromWhole(80)}}, {}));
    const Parsed update(rig.Hub.Broadcasts[2]);
    EXPECT_STREQ(update.Command.name(), "apupdateprocess");
    EXPECT_EQ(update.Attr("processid"), "301");
    EXPECT_STREQ(update.Command.find_child_by_attribute("stat", "id", "2").attribute("value").value(), "1");

    // A removal push carries only the list and table ids, with no stats.
    ASSERT_TRUE(d.RemoveTable(302));
    EXPECT_EQ(rig.Hub.Broadcasts[3],
              "<object name=\"lobby\"><apdeleteprocess result=\"0\" subcategoryid=\"1\" "
              "processid=\"302\"/></object>");

    // Moving a table to another list is a removal there and a creation here.
    LobbyTable moved = *d.FindTable(301);
    moved.GameTypeId = 2;
    ASSERT_TRUE(d.UpdateTable(moved));
    ASSERT_EQ(rig.Hub.Broadcasts.size(), 6u);
    EXPECT_STREQ(Parsed(rig.Hub.Broadcasts[4]).Command.name(), "apdeleteprocess");
    EXPECT_EQ(Parsed(rig.Hub.Broadcasts[5]).Attr("subcategoryid"), "2");

    // Unknown ids return false and push nothing. Since 302 was removed above, removing it again
    // fails too, and the count stays at six.
    EXPECT_FALSE(d.UpdatePlayers(999, {}, {}));
    EXPECT_FALSE(d.RemoveTable(302));
    EXPECT_EQ(rig.Hub.Broadcasts.size(), 6u);

    // The lists follow the directory.
    EXPECT_EQ(d.ActivePlayers(), 1);
    // The guest's request for list 2 finds 301 there, so the move reached the lists clients ask
    // for as well as the pushes.
    const Parsed omaha(rig.Request(guest, "api", "<apgetprocesses subcategoryid=\"2\"/>"));
    EXPECT_EQ(omaha.Command.child("processes").first_child().attribute("id").as_int(), 301);
}

// A kind-2 tournament goes through the same create, update and delete pushes as a table: three
// calls give three broadcasts.
TEST(LobbyDirectory, TournamentPushesGoToTheClientsTournamentLists)
{
    crtest::Rig rig;
    rig.Connect();
    cr::LobbyTournament t;
    t.Id = 701;
    t.Kind = 2;
    t.Name = "Six Max";
    t.MaxEntrants = 6;
    rig.Lobby.Directory().AddTournament(t);
    t.Entrants = 3;
    ASSERT_TRUE(rig.Lobby.Directory().UpdateTournament(t));
    ASSERT_TRUE(rig.Lobby.Directory().RemoveTournament(701));
    ASSERT_EQ(rig.Hub.Broadcasts.size(), 3u);
    const Parsed created(rig.Hub.Broadcasts[0]);
    // The kind-2 tournament is pushed with subcategoryid -8 rather than a game's list number.
    EXPECT_EQ(created.Attr("subcategoryid"), "-8");
    // Stat 206 shows entrants out of the maximum: "0 of 6" at creation and "3 of 6" after Entrants
    // is raised and the update pushed.
    EXPECT_STREQ(created.Command.find_child_by_attribute("stat", "id", "206").attribute("value").value(),
                 "0 of 6");
    EXPECT_STREQ(Parsed(rig.Hub.Broadcasts[1])
                     .Command.find_child_by_attribute("stat", "id", "206")
                     .attribute("value")
                     .value(),
                 "3 of 6");
    EXPECT_STREQ(Parsed(rig.Hub.Broadcasts[2]).Command.name(), "apdeleteprocess");
}

// Rows written by LobbyStore straight into the rig's database, with no AddTable, must come back
// into a new empty directory with their fields intact.
TEST(LobbyDirectory, StoredTablesAndTournamentsAreListedAfterARestart)
{
    crtest::Rig rig;
    // Table 401 has a SubCategoryId plus a tourney buy-in and fee. So it is filed under 17, and
    // its entries hold a buy-in text instead of the cash-game stats.
    LobbyTable mini = Holdem(401);
    mini.SubCategoryId = 17;
    mini.TourneyBuyIn = Money::FromWhole(5);
    mini.TourneyFee = 5000;
    cr::LobbyStore::SaveTable(rig.Db, Holdem(301));
    cr::LobbyStore::SaveTable(rig.Db, mini);
    cr::LobbyTournament t;
    t.Id = 801;
    t.Name = "Nightly";
    t.StartMs = crtest::Utc(2026, 12, 17, 20, 0);
    t.MasterTournamentId = 3;
    cr::LobbyStore::SaveTournament(rig.Db, t);

    cr::TableDirectory fresh;
    // LoadInto returns how many rows it loaded: two tables and one tournament make 3.
    EXPECT_EQ(cr::LobbyStore::LoadInto(rig.Db, fresh), 3);
    ASSERT_NE(fresh.FindTable(301), nullptr);
    // StakesText is rebuilt from the stored limit and blinds, so those figures must round-trip
    // through the store.
    EXPECT_EQ(fresh.FindTable(301)->StakesText(), "NL $1");
    EXPECT_EQ(fresh.FindTable(301)->MaxBuyIn, Money::FromWhole(100));
    EXPECT_EQ(fresh.TablesIn(17).size(), 1u);
    // Per this expectation, the 5000-unit fee shows as $0.50 beside the $5 buy-in, and stats 102
    // to 106 give way to 204 and 205.
    EXPECT_EQ(cr::TableDirectory::EntriesOf(*fresh.FindTable(401)),
              (cr::LobbyEntries{{"2", "0"},
                                {"108", "9"},
                                {"200", "401"},
                                {"202", "Hold'em"},
                                {"203", "No Limit"},
                                {"actiondispatcherid", "1"},
                                {"204", "$5+$0.50"},
                                {"205", "Registering"}}));
    ASSERT_NE(fresh.FindTournament(801), nullptr);
    EXPECT_EQ(fresh.FindTournament(801)->StartMs, t.StartMs);
    EXPECT_EQ(fresh.FindTournament(801)->MasterTournamentId, 3);

    // The module lists what the database holds when its directory is still empty.
    cr::Session &s = rig.Connect();
    // The rig's own directory got no AddTable in this test, so a row for 301 can only come from
    // the database.
    const std::string text = rig.Request(s, "api", "<apgetprocesses subcategoryid=\"1\"/>");
    const Parsed list(text);
    SCOPED_TRACE(text);
    EXPECT_EQ(list.Command.child("processes").first_child().attribute("id").as_int(), 301);
}

} // namespace
