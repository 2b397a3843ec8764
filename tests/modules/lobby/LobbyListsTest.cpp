// The lobby's lists: categories and their default, filters, process rows, player
// counts, sorting and pushed changes.
#include "LobbyTestSupport.h"

#include <QStringList>

using lobbytest::LobbyTest;

namespace {

struct DefaultCase {
    const char *Name;
    // ServerSubcategories is how many lists the server sends. Expected is the ID the lobby should
    // open.
    int ServerSubcategories;
    int HoldemAt; // position of the server's "Hold'em" list, -1 for none
    int Expected;
};

class DefaultSubCategoryTest : public LobbyTest, public ::testing::WithParamInterface<DefaultCase> {};

// A player who has not chosen a list yet starts on Hold'em (the server's first list when it
// has none), not on whatever list happens to come fifth.
TEST_P(DefaultSubCategoryTest, HoldemOpensAndAsksForItsList)
{
    QString subs;
    for (int i = 1; i <= GetParam().ServerSubcategories; ++i)
        subs += QStringLiteral(R"(<subcategory id="%1" name="%2"/>)")
                    .arg(i * 10)
                    .arg(i - 1 == GetParam().HoldemAt ? QStringLiteral("Hold&apos;em")
                                                      : QStringLiteral("Game %1").arg(i));
    // The lobby is shown before the category reply so that the default list is opened and
    // requested as part of handling that reply.
    lobby->ShowLobby();
    int categoriesChanged = 0;
    lobby->OnCategoriesChanged.Set(nullptr, [&] { ++categoriesChanged; });

    // Reply feeds the text to the lobby as a server message. Here it carries one Poker category
    // (ID 3) wrapping the generated lists.
    Reply(QStringLiteral(R"(<object name="lobby"><apgetcategories result="0">)"
                         R"(<category id="3" name="Poker">%1</category></apgetcategories></object>)")
              .arg(subs));

    EXPECT_EQ(lobby->CategoryID(), 3);
    EXPECT_EQ(lobby->SubCategoryID(), GetParam().Expected);
    // A table list opens with the table filters; the tournament lists keep theirs.
    EXPECT_EQ(lobby->TournamentFilter(), GetParam().Expected < 1 || GetParam().Expected > 5);
    EXPECT_EQ(categoriesChanged, 1);
    EXPECT_TRUE(lobby->UpdateTimer().isActive());
    // Both synthetic lists follow the server's, sit & go's first.
    const TDataList *category = lobby->CurrentCategory();
    // Two lists are appended after the server's. Sit & Go's sits at position ServerSubcategories
    // and the tourney list right after it, so there are 4 + 2 = 6 children when the server sends
    // 4.
    ASSERT_EQ(category->ChildCount(), GetParam().ServerSubcategories + 2);
    EXPECT_EQ(category->GetChild(GetParam().ServerSubcategories)->Name(), QStringLiteral("Sit && Go's"));
    EXPECT_EQ(category->GetChild(GetParam().ServerSubcategories + 1)->ID(), TLobbyModule::TourneysID);
    // The default list is asked for at once.
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("refresh %1 0").arg(GetParam().Expected)}));
}

INSTANTIATE_TEST_SUITE_P(Lobby, DefaultSubCategoryTest,
                         ::testing::Values(DefaultCase{"HoldemFirst", 5, 0, 10},
                                           DefaultCase{"HoldemThirdOfSix", 6, 2, 30},
                                           DefaultCase{"HoldemFifth", 5, 4, 50},
                                           DefaultCase{"NoHoldemOpensTheFirstList", 4, -1, 10}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(LobbyTest, KnownSelectionSurvivesANewCategoryTree)
{
    ShowHoldem();
    // ShowHoldem already chose list 1. A second category tree that still contains list 1 must
    // leave that choice alone.
    ReplyFile("sync.xml");
    EXPECT_EQ(lobby->SubCategoryID(), 1);
}

struct FilterCase {
    const char *Name;
    bool Tournaments;
    bool HideFull, HideCompleted, HideRunning;
    // The text completes the opening <process id="7" tag and supplies its children. It must
    // therefore start with attributes or with the closing bracket.
    const char *Process; // attributes and entries of one process element
    bool Listed;
};

class FilterTest : public LobbyTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, ListsOnlyWhatPasses)
{
    const FilterCase &c = GetParam();
    ReplyFile("sync.xml");
    SetSetting("HideFullTables", c.HideFull);
    SetSetting("HideCompletedTournament", c.HideCompleted);
    SetSetting("HideRunningTournamens", c.HideRunning);
    lobby->SetTournamentFilter(c.Tournaments);
    // Tournament cases use the sit & go list and table cases list 1. The reply below names the
    // same list, so row 7 lands in the shown list.
    const int sub = c.Tournaments ? TLobbyModule::SitAndGoID : 1;
    lobby->SelectSubCategory(sub);

    Reply(QStringLiteral(R"(<object name="lobby"><apgetprocesses result="0" subcategoryid="%1">)"
                         R"(<processes><process id="7" %2</process></processes></apgetprocesses></object>)")
              .arg(sub)
              .arg(QLatin1String(c.Process)));

    // Listed means the lone process row appears; otherwise the shown list stays empty.
    EXPECT_EQ(RowIDs().size(), c.Listed ? 1u : 0u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lobby, FilterTest, ::testing::Values(
    FilterCase{"FullPlayMoneyTableHidden", false, true, false, false,
               R"(currencyid="1"><stat id="108" value="10"/><stat id="2" value="10"/>)", false},
    FilterCase{"FullRealMoneyTableListed", false, true, false, false,
               R"(currencyid="2"><stat id="108" value="10"/><stat id="2" value="10"/>)", true},
    FilterCase{"TableWithoutCountsIsFull", false, true, false, false, R"(currencyid="1">)", false},
    FilterCase{"FullTableListedWhenNotHiding", false, false, false, false,
               R"(currencyid="1"><stat id="108" value="10"/><stat id="2" value="10"/>)", true},
    FilterCase{"OpenSeatListed", false, true, false, false,
               R"(currencyid="1"><stat id="108" value="10"/><stat id="2" value="9"/>)", true},
    FilterCase{"LoyaltyPointsNeverListed", false, false, false, false, R"(currencyid="4">)", false},
    FilterCase{"NoCurrencyNeverListed", false, false, false, false, R"(>)", false},
    FilterCase{"StoppedNeverListed", true, false, false, false, R"(><stat id="205" value="Stopped"/>)", false},
    FilterCase{"CompletedHiddenWhileHiding", true, false, true, false, R"(><stat id="205" value="Completed"/>)", false},
    FilterCase{"CompletedListedOtherwise", true, false, false, true, R"(><stat id="205" value="Completed"/>)", true},
    FilterCase{"RunningHiddenWhileHiding", true, false, false, true, R"(><stat id="205" value="Running"/>)", false},
    FilterCase{"BothHidden", true, false, true, true, R"(><stat id="205" value="Running"/>)", false},
    FilterCase{"RegisteringAlwaysListed", true, false, true, true, R"(><stat id="205" value="Registering"/>)", true}),
    [](const auto &Info) { return std::string(Info.param.Name); });
// clang-format on

TEST_F(LobbyTest, ProcessRowsCarryTheAddedAttributesAndColumnsFollowTheirOrder)
{
    ShowHoldem();
    const TDataList *columns = lobby->Columns();
    ASSERT_NE(columns, nullptr);
    QStringList captions;
    for (int i = 0; i < columns->ChildCount(); ++i)
        captions << columns->GetChild(i)->Name();
    // A column without a statistic is named by its id and read as text.
    EXPECT_EQ(captions, (QStringList{"Name", "Stakes", "Limit", "Plrs", "999"}));
    // Column 999 has no statistic, so its caption is its ID and its value reads as text.
    EXPECT_EQ(columns->FindChild(999)->Value().ToString(), QStringLiteral("4"));

    const TDataList *row = lobby->Processes()->FindChild(102);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Value().ToString(), QStringLiteral("2"));
    // stakenopotlimit is an attribute the lobby adds to each row. It reads "NL " for 102 but a
    // single space for 101.
    EXPECT_EQ(row->GetString(QStringLiteral("stakenopotlimit")), QStringLiteral("NL "));
    EXPECT_EQ(row->GetString(QStringLiteral("202")), QStringLiteral("Hold'em"));
    EXPECT_EQ(row->GetInteger(QStringLiteral("200")), 102);
    EXPECT_EQ(row->GetInteger(QStringLiteral("actiondispatcherid")), 3);
    EXPECT_EQ(row->GetString(QStringLiteral("1")), QStringLiteral("Betelgeuse"));
    EXPECT_EQ(lobby->Processes()->FindChild(101)->GetString(QStringLiteral("stakenopotlimit")),
              QStringLiteral(" "));
    // Counters: every table with somebody seated.
    EXPECT_EQ(Subcategory(1)->GetInteger(QStringLiteral("playercount")), 13);
    // Five rows are listed, but processcount counts only tables with somebody seated, so it is 4.
    // A later push that seats players at 103 raises it to 5.
    EXPECT_EQ(Subcategory(1)->GetInteger(QStringLiteral("processcount")), 4);
}

struct NameCase {
    const char *Name;
    const char *Command;
    int Subcategory;
    const char *Expected;
};

class UnnamedProcessTest : public LobbyTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(UnnamedProcessTest, GetsANameFromItsID)
{
    const NameCase &c = GetParam();
    ReplyFile("sync.xml");
    // The tournament filter is switched on for negative list IDs and off otherwise, matching each
    // case's list.
    lobby->SetTournamentFilter(c.Subcategory < 0);
    lobby->SelectSubCategory(c.Subcategory);
    const QString list =
        QStringLiteral(R"(<object name="lobby"><apgetprocesses result="0" subcategoryid="%1">)"
                       R"(<processes/></apgetprocesses></object>)");
    // An empty list reply comes first, so the only row afterwards is the one carried by the second
    // message.
    Reply(list.arg(c.Subcategory));
    // The command chooses between a creation push and a list reply. Both carry process 77 with a
    // currency but no name.
    const QString process =
        QLatin1String(c.Command) == QLatin1String("apcreateprocess")
            ? QStringLiteral(R"(<apcreateprocess result="0" subcategoryid="%1" processid="77" )"
                             R"(currencyid="2"/>)")
            : QStringLiteral(R"(<apgetprocesses result="0" subcategoryid="%1"><processes>)"
                             R"(<process id="77" currencyid="2"/></processes></apgetprocesses>)");
    Reply(QStringLiteral(R"(<object name="lobby">%1</object>)").arg(process.arg(c.Subcategory)));

    ASSERT_EQ(RowIDs(), std::vector<int>{77});
    // The name depends on how the row arrived. A listed sit & go becomes "Tournament #77", but a
    // created sit & go becomes "Table #77".
    EXPECT_EQ(lobby->Processes()->GetChild(0)->Name(), QLatin1String(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, UnnamedProcessTest,
    ::testing::Values(
        NameCase{"ListedSitAndGo", "apgetprocesses", TLobbyModule::SitAndGoID, "Tournament #77"},
        NameCase{"ListedTourney", "apgetprocesses", TLobbyModule::TourneysID, "Tournament #77"},
        NameCase{"ListedTable", "apgetprocesses", 1, "Table #77"},
        NameCase{"CreatedTourney", "apcreateprocess", TLobbyModule::TourneysID, "Tournament #77"},
        NameCase{"CreatedSitAndGo", "apcreateprocess", TLobbyModule::SitAndGoID, "Table #77"},
        NameCase{"CreatedTable", "apcreateprocess", 1, "Table #77"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

struct CountCase {
    const char *Name;
    const char *Entries;
    // Players is the expected playercount: seated (stat 2) plus entrants (stat 206). Stat 206 may
    // be "N of M", a plain number or empty.
    int Players;
};

class PlayerCountTest : public LobbyTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PlayerCountTest, SeatedPlusEntrants)
{
    ReplyFile("sync.xml");
    lobby->SetTournamentFilter(true);
    lobby->SelectSubCategory(TLobbyModule::SitAndGoID);
    // Process 6 has nobody seated and no entrants. It adds nothing to either counter, so
    // processcount is 1 exactly when process 5 has players.
    Reply(QStringLiteral(R"(<object name="lobby"><togettournaments result="0" kind="2"><processes>)"
                         R"(<process id="5">%1</process><process id="6"><stat id="2" value="0"/></process>)"
                         R"(</processes></togettournaments></object>)")
              .arg(QLatin1String(GetParam().Entries)));

    const TDataList *sub = Subcategory(TLobbyModule::SitAndGoID);
    EXPECT_EQ(sub->GetInteger(QStringLiteral("playercount")), GetParam().Players);
    EXPECT_EQ(sub->GetInteger(QStringLiteral("processcount")), GetParam().Players > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, PlayerCountTest,
    ::testing::Values(CountCase{"CountOfTotal",
                                R"(<stat id="2" value="3"/><stat id="206" value="12 of 100"/>)", 15},
                      CountCase{"PlainNumber", R"(<stat id="2" value="3"/><stat id="206" value="7"/>)", 10},
                      CountCase{"EntrantsOnly", R"(<stat id="206" value="12 of 100"/>)", 12},
                      CountCase{"EmptyEntrants", R"(<stat id="2" value="3"/><stat id="206" value=""/>)", 3},
                      CountCase{"Nobody", R"(<stat id="206" value="0 of 9"/>)", 0}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(LobbyTest, ServerTotalsReplaceTheCountedOnes)
{
    ReplyFile("sync.xml");
    lobby->SetTournamentFilter(true);
    lobby->SelectSubCategory(TLobbyModule::SitAndGoID);
    // The reply's totals of 40 players and 3 tournaments must win over the 3 players and 1 process
    // counted from its rows.
    Reply(QStringLiteral(
        R"(<object name="lobby"><togettournaments result="0" kind="2" activaplayerscount="40" )"
        R"(activetournamentscount="3"><processes><process id="5"><stat id="2" value="3"/></process>)"
        R"(</processes></togettournaments></object>)"));
    EXPECT_EQ(Subcategory(TLobbyModule::SitAndGoID)->GetInteger(QStringLiteral("playercount")), 40);
    EXPECT_EQ(Subcategory(TLobbyModule::SitAndGoID)->GetInteger(QStringLiteral("processcount")), 3);
}

TEST_F(LobbyTest, UnreadableEntrantsAbandonTheRestOfTheReply)
{
    ReplyFile("sync.xml");
    lobby->SetTournamentFilter(true);
    lobby->SelectSubCategory(TLobbyModule::SitAndGoID);
    // Process 6's entrants value cannot be read as a number. The summary that follows the bad row
    // in the same reply must then be skipped, which is why PlayersCount stays 0.
    Reply(QStringLiteral(
        R"(<object name="lobby"><togettournaments result="0" kind="2"><processes>)"
        R"(<process id="5"><stat id="206" value="2 of 6"/></process>)"
        R"(<process id="6"><stat id="206" value="many"/></process>)"
        R"(<process id="8"><stat id="206" value="1"/></process></processes></togettournaments>)"
        R"(<apupdatesummary players="9" processes="2"/></object>)"));
    // Rows written so far stay; the slot left for the next one is removed, and nothing
    // after the bad row in the reply is handled.
    const TDataList *rows = Subcategory(TLobbyModule::SitAndGoID)->FindChild(2);
    // Child 2 of the sit & go list holds the rows. It must end with two entries and no row for
    // process 8, which came after the bad one.
    ASSERT_EQ(rows->ChildCount(), 2);
    EXPECT_NE(rows->GetChild(0), nullptr);
    EXPECT_NE(rows->GetChild(1), nullptr);
    EXPECT_EQ(rows->FindChild(8), nullptr);
    EXPECT_EQ(lobby->PlayersCount(), 0);
}

struct StakeCase {
    const char *Name;
    int Clicks; // clicks on the stakes column after the list arrived
    std::vector<int> Expected;
};

class StakeSortTest : public LobbyTest, public ::testing::WithParamInterface<StakeCase> {};

TEST_P(StakeSortTest, FixedLimitBlockFirstThenPrefixedStakes)
{
    ShowHoldem();
    for (int i = 0; i < GetParam().Clicks; ++i)
        lobby->SortByColumn(TLobbyModule::StatStakes);
    // 103 and 104 are like tables ($1/$2, one group): the fuller 104 comes first either way.
    EXPECT_EQ(RowIDs(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Lobby, StakeSortTest,
                         ::testing::Values(StakeCase{"DescendingAtStart", 0, {101, 104, 103, 102, 105}},
                                           StakeCase{"AscendingAfterOneClick", 1, {104, 103, 101, 105, 102}},
                                           StakeCase{
                                               "DescendingAfterTwoClicks", 2, {101, 104, 103, 102, 105}}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

struct MoneyBlockCase {
    const char *Name;
    int Column;
    int Clicks; // clicks on that column after the list arrived
    std::vector<int> Expected;
};

class MoneyBlockSortTest : public LobbyTest, public ::testing::WithParamInterface<MoneyBlockCase> {};

// Real-money tables (301-303) stay together before the play-money ones (201-203) whatever
// the sort: each block is sorted on its own.
TEST_P(MoneyBlockSortTest, PlayAndRealTablesAreNeverInterleaved)
{
    ReplyFile("sync.xml");
    lobby->SetTournamentFilter(false);
    lobby->SelectSubCategory(1);
    // This file's rows mix real-money IDs 301–303 with play-money IDs 201–203, so ordering can be
    // checked inside each block.
    ReplyFile("holdem-play-and-real.xml");
    for (int i = 0; i < GetParam().Clicks; ++i)
        lobby->SortByColumn(GetParam().Column);
    EXPECT_EQ(RowIDs(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, MoneyBlockSortTest,
    ::testing::Values(
        MoneyBlockCase{"StakesDescending", TLobbyModule::StatStakes, 0, {303, 301, 302, 203, 201, 202}},
        MoneyBlockCase{"StakesAscending", TLobbyModule::StatStakes, 1, {302, 301, 303, 202, 201, 203}},
        MoneyBlockCase{"PlayersAscending", TLobbyModule::StatPlayers, 1, {303, 301, 302, 202, 201, 203}},
        MoneyBlockCase{"PlayersDescending", TLobbyModule::StatPlayers, 2, {302, 301, 303, 203, 201, 202}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(LobbyTest, SortDirectionToggles)
{
    ShowHoldem();
    // A table list opens sorted on stakes, descending.
    EXPECT_EQ(lobby->SortColumn(), TLobbyModule::StatStakes);
    EXPECT_FALSE(lobby->SortAscending());

    lobby->SortByColumn(TLobbyModule::StatPlayers); // a new column starts ascending
    EXPECT_EQ(lobby->SortColumn(), TLobbyModule::StatPlayers);
    EXPECT_TRUE(lobby->SortAscending());
    EXPECT_EQ(RowIDs(), (std::vector<int>{103, 105, 101, 102, 104}));

    lobby->SortByColumn(TLobbyModule::StatPlayers); // the same column again reverses
    EXPECT_FALSE(lobby->SortAscending());
    // The column's sort attribute mirrors the direction. It becomes false after the second click.
    EXPECT_FALSE(lobby->Columns()->FindChild(TLobbyModule::StatPlayers)->GetBoolean(QStringLiteral("sort")));
    EXPECT_EQ(RowIDs(), (std::vector<int>{104, 102, 101, 105, 103}));

    // 4242 is not a column ID, so the sort column is left unchanged.
    lobby->SortByColumn(4242); // not a column: nothing changes
    EXPECT_EQ(lobby->SortColumn(), TLobbyModule::StatPlayers);
}

TEST_F(LobbyTest, TourneysSortByStateThenStartTime)
{
    ReplyFile("sync.xml");
    lobby->SetTournamentFilter(true);
    lobby->SelectSubCategory(TLobbyModule::TourneysID);
    ReplyFile("tourneys.xml");

    // A tourney list opens sorted on start time, ascending.
    EXPECT_EQ(lobby->SortColumn(), TLobbyModule::StatStartTime);
    EXPECT_TRUE(lobby->SortAscending());
    // Registering (1) before Running (2), each by start; the stopped one is not listed.
    EXPECT_EQ(RowIDs(), (std::vector<int>{603, 602, 604, 601}));
    EXPECT_EQ(lobby->Processes()->FindChild(601)->GetInteger(QStringLiteral("tournamentstateid")), 2);

    lobby->SortByColumn(TLobbyModule::StatStartTime);
    // Clicking start time again reverses the order within each state, registering still before
    // running: 602 before 603, then 601 before 604.
    EXPECT_EQ(RowIDs(), (std::vector<int>{602, 603, 601, 604}));
}

TEST_F(LobbyTest, PushedChangesKeepTheListAndCountersCurrent)
{
    ShowHoldem();
    lobby->ShowLobby();
    int redraws = 0;
    lobby->OnProcessesChanged.Set(nullptr, [&] { ++redraws; });
    TDataList *sub = Subcategory(1);

    Reply(QStringLiteral(
        R"(<object name="lobby"><apcreateprocess result="0" subcategoryid="1" processid="106" )"
        R"(name="Electra" groupid="3" currencyid="1"><stat id="2" value="0"/>)"
        R"(<stat id="102" value="$1/$2"/></apcreateprocess></object>)"));
    // The created row 106 is added to the shown list. Its stakes attribute is a single space, as
    // for row 101.
    ASSERT_NE(lobby->Processes()->FindChild(106), nullptr);
    EXPECT_EQ(lobby->Processes()->FindChild(106)->GetString(QStringLiteral("stakenopotlimit")),
              QStringLiteral(" "));
    // Row 106 has nobody seated, so processcount stays at 4.
    EXPECT_EQ(sub->GetInteger(QStringLiteral("processcount")), 4); // creation counts nothing

    // Two players sit down at the empty table: it now counts, and its group sorts it first.
    Reply(QStringLiteral(
        R"(<object name="lobby"><apupdateprocess result="0" subcategoryid="1" processid="103">)"
        R"(<stat id="2" value="7"/><stat id="105" value="80"/></apupdateprocess></object>)"));
    const TDataList *row = lobby->Processes()->FindChild(103);
    EXPECT_EQ(row->GetInteger(QStringLiteral("2")), 7);
    EXPECT_EQ(row->GetString(QStringLiteral("105")), QStringLiteral("80"));
    // Seven players at the empty table 103 raise playercount from 13 to 20 and processcount from 4
    // to 5. The row now sorts second.
    EXPECT_EQ(sub->GetInteger(QStringLiteral("playercount")), 20);
    EXPECT_EQ(sub->GetInteger(QStringLiteral("processcount")), 5);
    EXPECT_EQ(RowIDs(), (std::vector<int>{101, 103, 104, 106, 102, 105}));

    Reply(QStringLiteral(
        R"(<object name="lobby"><apdeleteprocess result="0" subcategoryid="1" processid="101"/>)"
        R"(<apdeleteprocess result="5513" subcategoryid="1" processid="102"/></object>)"));
    // The delete with result 0 removes 101. The delete with result 5513 leaves 102 in place.
    EXPECT_EQ(RowIDs(), (std::vector<int>{103, 104, 106, 102, 105}));
    // Three replies each changed the shown list, and each raised OnProcessesChanged once.
    EXPECT_EQ(redraws, 3);
}

TEST_F(LobbyTest, PushForAnotherListLeavesTheShownRowWithTheSameID)
{
    ShowHoldem();
    Reply(QStringLiteral(
        R"(<object name="lobby">)"
        R"(<apupdateprocess result="0" subcategoryid="-7" processid="101"><stat id="2" value="50"/>)"
        R"(</apupdateprocess><apdeleteprocess result="0" subcategoryid="-7" processid="102"/>)"
        R"(</object>)"));
    // The push names list -7, not the shown one. Row 101 keeps its seated count of 2 and row 102
    // is not removed.
    EXPECT_EQ(lobby->Processes()->FindChild(101)->GetInteger(QStringLiteral("2")), 2);
    EXPECT_NE(lobby->Processes()->FindChild(102), nullptr);
}

TEST_F(LobbyTest, DetailsOfTablesAndTournaments)
{
    ShowHoldem();
    lobby->ShowLobby();
    int changed = 0;
    lobby->OnProcessInfoChanged.Set(nullptr, [&] { ++changed; });
    Reply(QStringLiteral(
        R"(<object name="lobby"><apgetprocessinfo result="0" processid="101">)"
        R"(<group name="Players:" value="2 of 10"><player name="ann" city="Paris" value="$150"/>)"
        R"(<player name="bob" city="Oslo" value="$20"/></group>)"
        R"(<group name="Waiting list:" value="1"><player name="cat" city="" value="#1"/></group>)"
        R"(</apgetprocessinfo></object>)"));
    const TDataList *details = lobby->ProcessInfos()->FindChild(101);
    ASSERT_NE(details, nullptr);
    std::vector<int> ids;
    for (int i = 0; i < details->ChildCount(); ++i)
        ids.push_back(details->GetChild(i)->ID());
    // Detail children are numbered by group and position. The first group is 100 with players 101
    // and 102; the second group is 200 with player 201.
    EXPECT_EQ(ids, (std::vector<int>{100, 101, 102, 200, 201}));
    EXPECT_TRUE(details->FindChild(100)->GetBoolean(QStringLiteral("isgroup")));
    EXPECT_EQ(details->FindChild(102)->GetString(QStringLiteral("city")), QStringLiteral("Oslo"));
    // OnProcessInfoChanged fires because the details belong to the selected table 101.
    EXPECT_EQ(changed, 1); // 101 is the selected table

    lobby->SetTournamentFilter(true);
    lobby->SelectSubCategory(TLobbyModule::TourneysID);
    ReplyFile("tourneys.xml");
    changed = 0;
    Reply(QStringLiteral(
        R"(<object name="lobby"><togettournamentinfo result="0" kind="1" tournamentid="603">)"
        R"(<line value="Hold'em No Limit"/><line value="Satellite to" mastertournamentid="602"/>)"
        R"(</togettournamentinfo></object>)"));
    // Tournament details are stored under the tourney list's child 3, by tournament ID.
    const TDataList *info = Subcategory(TLobbyModule::TourneysID)->FindChild(3)->FindChild(603);
    ASSERT_EQ(info->ChildCount(), 2);
    EXPECT_EQ(info->GetChild(0)->Name(), QStringLiteral("Hold'em No Limit"));
    EXPECT_FALSE(info->GetChild(0)->GetBoolean(QStringLiteral("issatellited")));
    // Only the line carrying mastertournamentid is flagged as satellited. The master ID 602 is
    // copied onto the details themselves.
    EXPECT_TRUE(info->GetChild(1)->GetBoolean(QStringLiteral("issatellited")));
    EXPECT_EQ(info->GetInteger(QStringLiteral("mastertournamentid")), 602);
    EXPECT_EQ(changed, 1);
}

TEST_F(LobbyTest, SummaryLeaderBoardAndSupportAnswers)
{
    lobby->ShowLobby();
    int summaries = 0, sentOk = 0, failed = 0, boards = 0;
    lobby->OnSummaryChanged.Set(nullptr, [&] { ++summaries; });
    lobby->OnCustomSupportSent.Set(nullptr, [&] { ++sentOk; });
    lobby->OnCustomSupportFailed.Set(nullptr, [&] { ++failed; });
    lobby->Hooks().ShowLeaderBoardForm.Set(nullptr, [&] { ++boards; });

    // A single reply carries a summary, a leader board, two support answers and leader points.
    // Each element is handled in turn.
    Reply(QStringLiteral(
        R"(<object name="lobby"><apupdatesummary players="12" processes="3" )"
        R"(servertime="Server time: 21:45 UTC" serverlongdatetime="Wednesday"/>)"
        R"(<togetleaderboard fromtime="a" totime="b" requesttype="thisweek">)"
        R"(<row loginname="ann" points="12.5"/><row loginname="bob" points="3"/></togetleaderboard>)"
        R"(<apcustomsupport result="0"/><apcustomsupport result="5001"/>)"
        R"(<togetleaderpoints><points message="You have 7 points"/></togetleaderpoints></object>)"));

    EXPECT_EQ(lobby->PlayersCount(), 12);
    EXPECT_EQ(lobby->ProcessesCount(), 3);
    EXPECT_EQ(lobby->ServerTime(), QStringLiteral("Server time: 21:45 UTC"));
    EXPECT_EQ(summaries, 1);
    EXPECT_EQ(lobby->LeaderBoardType(), QStringLiteral("thisweek"));
    ASSERT_EQ(lobby->LeaderBoard().ChildCount(), 2);
    // "12.5" points reads as a raw value of 125000, which is 12.5 × 10000.
    EXPECT_EQ(lobby->LeaderBoard().GetChild(0)->GetCurrency(QStringLiteral("points")).Raw(), 125000);
    EXPECT_EQ(boards, 1);
    EXPECT_EQ(sentOk, 1);
    // Support result 0 raises OnCustomSupportSent and 5001 raises OnCustomSupportFailed, once
    // each.
    EXPECT_EQ(failed, 1);
    ASSERT_EQ(presenter.shown.size(), 1u);
    // The leader-points message is shown through the presenter and is the only message shown.
    EXPECT_EQ(presenter.shown[0].text, QStringLiteral("You have 7 points"));
}

} // namespace
