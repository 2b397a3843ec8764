// The lobby's lists and details as the client's lobby parses them, and the requests it
// refuses.
#include "LobbyCashierRig.h"

#include "cashier/Money.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using cr::LimitKind;
using cr::LobbyTable;
using cr::LobbyTournament;
using cr::Money;
using crtest::Parsed;

// Builds a six-seat table of the given game type, limit and currency. The small blind is half the
// big blind, and the buy-ins are 20 and 100 big blinds, so a big blind of Money::FromWhole(1)
// gives buy-ins of 20 and 100 whole units.
LobbyTable Table(std::int32_t id, const char *name, int game, LimitKind limit, int currency,
                 std::int64_t bigBlind)
{
    LobbyTable t;
    t.Id = id;
    t.Name = name;
    t.GameTypeId = game;
    t.Limit = limit;
    t.Currency = currency;
    t.SmallBlind = bigBlind / 2;
    t.BigBlind = bigBlind;
    t.MinBuyIn = 20 * bigBlind;
    t.MaxBuyIn = 100 * bigBlind;
    t.Seats = 6;
    return t;
}

// Maps each stat child of a process node from its id to its value, so rows compare whole
// regardless of child order. A repeated id keeps its last value.
std::map<std::string, std::string> Entries(const pugi::xml_node &process)
{
    std::map<std::string, std::string> out;
    for (pugi::xml_node e : process.children("stat"))
        out[e.attribute("id").value()] = e.attribute("value").value();
    return out;
}

// Collects column ids in document order. Along the way it checks that each column's order
// attribute counts 1, 2, 3 with no gap, so a renumbered column fails at the point where it is
// read.
std::vector<int> ColumnIds(const Parsed &p)
{
    std::vector<int> ids;
    int order = 0;
    for (pugi::xml_node c : p.Command.child("columns").children("column")) {
        ids.push_back(c.attribute("id").as_int());
        EXPECT_EQ(c.attribute("order").as_int(), ++order);
    }
    return ids;
}

// Before every test, fills one directory with four tables spread over three lists and with two
// tournaments of different kinds. Ask sends a command on the fixture's connection through the api
// channel and returns the reply text.
class LobbyLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &d = R.Lobby.Directory();
        // Aurora (fixed limit, currency 2) and Borealis (no limit, currency 1) are both game 1, so
        // they are the only rows of list 1. Cascade and Delta fall in lists 3 and 4.
        d.AddTable(Table(101, "Aurora", 1, LimitKind::Fixed, 2, Money::FromWhole(1)));
        LobbyTable full = Table(102, "Borealis", 1, LimitKind::NoLimit, 1, Money::FromWhole(2));
        // Borealis has two seated players and one waiting, which drive its row, the details reply
        // and the summary. In currency 1, 2500 units print as 0.25.
        full.Players = {{"ann", "Paris", Money::FromWhole(150)}, {"bob & co", "Oslo", 2500}};
        full.Waiting = {"cat"};
        d.AddTable(full);
        d.AddTable(Table(103, "Cascade", 4, LimitKind::Fixed, 2, 2500));            // 7 Stud
        d.AddTable(Table(104, "Delta", 3, LimitKind::Pot, 2, Money::FromWhole(1))); // Omaha Hi/Lo
        // Kind 2 with no StartMs, so the list shows "When full" where a start time would go.
        LobbyTournament sng;
        sng.Id = 501;
        sng.Kind = 2;
        sng.Name = "Heads-Up Turbo";
        sng.BuyIn = Money::FromWhole(10);
        sng.Fee = Money::FromWhole(1);
        sng.Currency = 2;
        sng.MaxEntrants = 2;
        sng.Entrants = 1;
        d.AddTournament(sng);
        // Kind 1, game type 2, pot limit, with a start time, 12 entrants and a link to tournament
        // 602, which the details reply prints as the satellite line.
        LobbyTournament mtt;
        mtt.Id = 601;
        mtt.Kind = 1;
        mtt.Name = "Sunday Satellite";
        mtt.GameTypeId = 2;
        mtt.Limit = LimitKind::Pot;
        mtt.BuyIn = Money::FromWhole(5);
        mtt.Fee = 5000;
        mtt.Currency = 2;
        mtt.StartMs = crtest::Utc(2026, 12, 20, 18, 30);
        mtt.Entrants = 12;
        mtt.MasterTournamentId = 602;
        d.AddTournament(mtt);
    }
    std::string Ask(const std::string &command) { return R.Request(S, "api", command); }

    // R must be declared before S, because S is initialised from R.Connect() and members are
    // initialised in declaration order.
    crtest::Rig R;
    cr::Session &S = R.Connect();
};

TEST_F(LobbyLists, TableListHasTheColumnsAndEveryRowTheClientReads)
{
    const Parsed p(Ask("<apgetprocesses subcategoryid=\"1\"/>"));
    EXPECT_STREQ(p.Object.attribute("name").value(), "lobby");
    EXPECT_EQ(p.Attr("result"), "0");
    EXPECT_EQ(p.Attr("subcategoryid"), "1");
    // Columns come back in this fixed order, not sorted by id.
    EXPECT_EQ(ColumnIds(p), (std::vector<int>{1, 102, 203, 2, 103, 104, 105, 106}));

    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node n : p.Command.child("processes").children("process"))
        rows.push_back(n);
    // Cascade and Delta are other game types, so only the two game-1 tables appear here.
    ASSERT_EQ(rows.size(), 2u);
    struct Row {
        const char *Label;
        pugi::xml_node Node;
        const char *Attributes;
        std::map<std::string, std::string> Entries;
    };
    // Aurora's fixed-limit stakes show the big blind and twice it, "$1/$2". Borealis in currency 1
    // prints figures without the dollar sign, and its stat 2 reads 2, its seated count. Aurora,
    // added first, gets group 1, and Borealis, of another limit and currency, gets group 2.
    const Row expected[] = {
        {"fixed limit real money",
         rows[0],
         "101|Aurora|1|6|1|1|2",
         {{"2", "0"},
          {"102", "$1/$2"},
          {"103", "$0"},
          {"104", "0%"},
          {"105", "0"},
          {"106", "0"},
          {"108", "6"},
          {"200", "101"},
          {"202", "Hold'em"},
          {"203", "Fixed"},
          {"actiondispatcherid", "1"}}},
        {"no limit play money",
         rows[1],
         "102|Borealis|2|6|1|1|1",
         {{"2", "2"},
          {"102", "NL 2"},
          {"103", "0"},
          {"104", "0%"},
          {"105", "0"},
          {"106", "1"},
          {"108", "6"},
          {"200", "102"},
          {"202", "Hold'em"},
          {"203", "No Limit"},
          {"actiondispatcherid", "1"}}},
    };
    for (const Row &r : expected) {
        SCOPED_TRACE(r.Label);
        std::string attrs;
        // The seven attributes are joined with '|' in a fixed order, so one string comparison
        // reports every field at once.
        for (const char *a :
             {"id", "name", "groupid", "chairscount", "gametypeid", "actiondispatcherid", "currencyid"})
            attrs += (attrs.empty() ? "" : "|") + std::string(r.Node.attribute(a).value());
        EXPECT_EQ(attrs, r.Attributes);
        EXPECT_EQ(Entries(r.Node), r.Entries);
    }
}

TEST_F(LobbyLists, GamesAreListedUnderTheButtonOfTheirName)
{
    struct Case {
        const char *Label;
        int SubCategory;
        std::vector<std::string> Names;
    };
    // Game 4 is filed under list 3 and game 3 under list 4. List 2 stays empty because no table
    // has game 2.
    const Case cases[] = {
        {"7 Stud under 7 Card Stud", 3, {"Cascade"}},
        {"Omaha Hi/Lo under its own button", 4, {"Delta"}},
        {"nothing in Omaha", 2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        const Parsed p(Ask("<apgetprocesses subcategoryid=\"" + std::to_string(c.SubCategory) + "\"/>"));
        std::vector<std::string> names;
        for (pugi::xml_node n : p.Command.child("processes").children("process"))
            names.push_back(n.attribute("name").value());
        EXPECT_EQ(names, c.Names);
    }
    const Parsed pot(Ask("<apgetprocesses subcategoryid=\"4\"/>"));
    // Pot limit prefixes "PL" to the big blind. Fixed-limit Stud with a 2500-unit big blind shows
    // "$0.25/$0.50", the big blind and twice it.
    EXPECT_EQ(Entries(pot.Command.child("processes").first_child())["102"], "PL $1");
    const Parsed stud(Ask("<apgetprocesses subcategoryid=\"3\"/>"));
    EXPECT_EQ(Entries(stud.Command.child("processes").first_child())["102"], "$0.25/$0.50");
}

TEST_F(LobbyLists, TournamentListsHaveTheColumnCountsTheLobbyLaysOut)
{
    // Only the kind-1 tournament, 601, comes back, since 501 is kind 2.
    const Parsed tourneys(Ask("<togettournaments kind=\"1\"/>"));
    EXPECT_EQ(tourneys.Attr("kind"), "1");
    // Kind 1 has eight columns and kind 2 has seven: kind 2 drops 201 and puts 206 before 205.
    EXPECT_EQ(ColumnIds(tourneys), (std::vector<int>{200, 201, 1, 202, 203, 204, 205, 206}));
    const pugi::xml_node mtt = tourneys.Command.child("processes").first_child();
    EXPECT_STREQ(mtt.attribute("name").value(), "Sunday Satellite");
    EXPECT_FALSE(mtt.next_sibling());
    // The start prints as month/day/two-digit year with a 24-hour time. Stat 206 is the bare
    // entrant count here, while the kind-2 list shows entrants out of the maximum.
    EXPECT_EQ(Entries(mtt), (std::map<std::string, std::string>{{"200", "601"},
                                                                {"201", "12/20/26 18:30"},
                                                                {"202", "Omaha"},
                                                                {"203", "PL"},
                                                                {"204", "$5+$0.50"},
                                                                {"205", "Registering"},
                                                                {"206", "12"},
                                                                {"tournamentstateid", "1"}}));

    const Parsed sngs(Ask("<togettournaments kind=\"2\"/>"));
    EXPECT_EQ(sngs.Attr("kind"), "2");
    EXPECT_EQ(ColumnIds(sngs), (std::vector<int>{200, 1, 202, 203, 204, 206, 205}));
    const pugi::xml_node sng = sngs.Command.child("processes").first_child();
    EXPECT_EQ(Entries(sng)["206"], "1 of 2");
    // Although 201 is not among the kind-2 columns, the row still carries it, as "When full",
    // because 501 has no start.
    EXPECT_EQ(Entries(sng)["201"], "When full");

    // Kind 0 (no tournament list chosen) is filed by the client under "Tourneys".
    EXPECT_EQ(Parsed(Ask("<togettournaments kind=\"0\"/>"))
                  .Command.child("processes")
                  .first_child()
                  .attribute("id")
                  .as_int(),
              601);
}

TEST_F(LobbyLists, TableDetailsListSeatedAndWaitingPlayers)
{
    // Names are XML-escaped ("&" becomes "&amp;"). Seated players show their chips, with 2500
    // units as 0.25 in currency 1. Waiting players show their queue place, "#1", with an empty
    // city.
    EXPECT_EQ(
        Ask("<apgetprocessinfo processid=\"102\"/>"),
        "<object name=\"lobby\"><apgetprocessinfo result=\"0\" processid=\"102\">"
        "<group name=\"Players:\" value=\"2 of 6\">"
        "<player name=\"ann\" city=\"Paris\" value=\"150\"/>"
        "<player name=\"bob &amp; co\" city=\"Oslo\" value=\"0.25\"/></group>"
        "<group name=\"Waiting list:\" value=\"1\"><player name=\"cat\" city=\"\" value=\"#1\"/></group>"
        "</apgetprocessinfo></object>");
}

TEST_F(LobbyLists, TournamentDetailsAreLinesWithTheSatelliteLink)
{
    // The details are one line per fact. The last line carries the satellite's target id as an
    // attribute rather than in its text.
    EXPECT_EQ(Ask("<togettournamentinfo tournamentid=\"601\"/>"),
              "<object name=\"lobby\"><togettournamentinfo result=\"0\" tournamentid=\"601\" kind=\"1\">"
              "<line value=\"Omaha Pot Limit\"/><line value=\"Buy-in: $5+$0.50\"/>"
              "<line value=\"Start: 12/20/2026 18:30 UTC\"/><line value=\"Entrants: 12\"/>"
              "<line value=\"Status: Registering\"/><line value=\"Satellite to\" mastertournamentid=\"602\"/>"
              "</togettournamentinfo></object>");
    // The reply's kind attribute follows the tournament that was asked for.
    EXPECT_EQ(Parsed(Ask("<togettournamentinfo tournamentid=\"501\"/>")).Attr("kind"), "2");
}

TEST_F(LobbyLists, SummaryCountsSeatedPlayersAndBusyTablesWithTheServerTime)
{
    // players counts only seated players (Borealis's two) and not the waiting one. processes
    // counts tables with anyone seated, which is only Borealis. The time texts come from the rig's
    // clock, which the test relies on being fixed.
    EXPECT_EQ(Ask("<apupdatesummary/>"),
              "<object name=\"lobby\"><apupdatesummary result=\"0\" players=\"2\" processes=\"1\" "
              "servertime=\"Server time: 12:00 UTC\" "
              "serverlongdatetime=\"Wednesday, December 16, 2026 12:00:00 UTC\"/></object>");
}

TEST_F(LobbyLists, BadRequestsGetAFailureForTheLobbyAndNoList)
{
    struct Case {
        const char *Label;
        const char *Command;
        int Expected;
    };
    // Only the result code is checked. The missing-attribute case has its own code, while
    // negative, unknown or non-numeric lists, table zero and unknown ids all share another.
    const Case cases[] = {
        {"client-side subcategory", "<apgetprocesses subcategoryid=\"-7\"/>", 5513},
        {"unknown subcategory", "<apgetprocesses subcategoryid=\"99\"/>", 5513},
        {"not a number", "<apgetprocesses subcategoryid=\"abc\"/>", 5513},
        {"missing subcategory", "<apgetprocesses/>", 5510},
        {"unknown table", "<apgetprocessinfo processid=\"999\"/>", 5513},
        {"table zero", "<apgetprocessinfo processid=\"0\"/>", 5513},
        {"unknown tournament", "<togettournamentinfo tournamentid=\"777\"/>", 5513},
        {"unknown list kind", "<togettournaments kind=\"3\"/>", 5513},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        const Parsed p(Ask(c.Command));
        EXPECT_STREQ(p.Object.attribute("name").value(), "lobby");
        EXPECT_EQ(p.Command.attribute("result").as_int(), c.Expected);
        // A refusal still answers under the lobby object but carries no child, so the client
        // builds no list from it.
        EXPECT_FALSE(p.Command.first_child());
    }
}

} // namespace

// The list reply is kept between asks, and every change of a table in the list shows in the
// next reply; a change elsewhere leaves the kept bytes as they were.
TEST_F(LobbyLists, KeptListReplyFollowsEveryChangeOfItsTables)
{
    auto &d = R.Lobby.Directory();
    // Each call asks for list 1 again. Equal text means the kept reply was served unchanged.
    const auto list = [&] { return Ask("<apgetprocesses subcategoryid=\"1\"/>"); };
    // Returns stat 2 of the row with the given id, or "absent" when the list has no such row.
    const auto players = [&](const std::string &text, const char *id) {
        const Parsed p(text);
        for (pugi::xml_node n : p.Command.child("processes").children("process"))
            if (std::string(n.attribute("id").value()) == id)
                return Entries(n)["2"];
        return std::string("absent");
    };
    const std::string first = list();
    EXPECT_EQ(list(), first);
    // Table 103 is game 4, listed under 3, so changing its players must leave list 1's kept reply
    // untouched.
    d.UpdatePlayers(103, {{"eve", "Rome", 100}}, {}); // a Stud table: another list
    EXPECT_EQ(list(), first);

    struct Row {
        const char *Label;
        std::function<void()> Change;
        const char *Id;
        const char *Players;
    };
    // The changes run in order and build on one another. 101 gains two players, then loses them
    // through UpdateTable. 105 joins list 1 and later leaves it for game 4. 102 is removed.
    const Row rows[] = {
        {"seats",
         [&] {
             d.UpdatePlayers(101, {{"dan", "Lima", 100}, {"fay", "Kyiv", 100}}, {});
         },
         "101", "2"},
        {"figures",
         [&] {
             LobbyTable t = *d.FindTable(101);
             t.Players = {};
             d.UpdateTable(t);
         },
         "101", "0"},
        {"added", [&] { d.AddTable(Table(105, "Echo", 1, LimitKind::NoLimit, 2, Money::FromWhole(1))); },
         "105", "0"},
        {"removed", [&] { d.RemoveTable(102); }, "102", "absent"},
        {"moved away",
         [&] {
             LobbyTable t = *d.FindTable(105);
             t.GameTypeId = 4;
             d.UpdateTable(t);
         },
         "105", "absent"},
    };
    // Each change is followed at once by a list request, so a kept reply that missed the change
    // would show an old count, or a row that should be absent.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Label);
        row.Change();
        EXPECT_EQ(players(list(), row.Id), row.Players);
    }
}
