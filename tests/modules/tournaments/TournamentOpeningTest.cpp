// Opening a tournament lobby: the three-reply rule, the limit of open tournaments, the
// lists kept per tournament, the 10-second refresh, the refresh on login changes and the
// deferred stop when a lobby window closes.
#include "TournamentTestSupport.h"

using namespace tourntest;

namespace {

// Which of the four list replies arrive, in order, and whether the lobby then shows.
struct ReplyRow {
    const char *name;
    std::vector<const char *> replies;
    bool shown;
};

void PrintTo(const ReplyRow &Row, std::ostream *Out)
{
    *Out << Row.name;
}

class ThreeReplyRule : public TournamentModuleTest, public ::testing::WithParamInterface<ReplyRow> {};

// Before each reply the window must still be unshown. Three successful replies for this tournament
// show the lobby whatever their mix, even the same reply three times. A togetprocessplayers reply
// counts like the others. Two replies leave the tournament in OpeningState, with the window hidden
// and the update timer stopped.
TEST_P(ThreeReplyRule, LobbyShowsAfterTheThirdListReply)
{
    module->StartTournament(501, QStringLiteral("Sit & Go 6-Max"));
    // StartTournament sends the three list requests at once, in this order, and creates the lobby
    // window before any reply arrives.
    ASSERT_EQ(sent, QStringList({"togetinfo 501", "togetplayers 501", "togetprocesses 501"}));
    ASSERT_TRUE(windows.count(501));
    // The check runs before every reply, so a lobby shown after the first or second reply fails on
    // the next one.
    for (const char *reply : GetParam().replies) {
        EXPECT_EQ(windows[501]->shown, 0) << "shown before " << reply;
        const QString name = QLatin1String(reply);
        // Any name that is not info, players or processes sends a togetprocessplayers reply, which
        // is how ProcessPlayersCounts feeds its first reply.
        if (name == QLatin1String("info"))
            Reply(Info(501));
        else if (name == QLatin1String("players"))
            Reply(Players(501, PlayerRow(Me)));
        else if (name == QLatin1String("processes"))
            Reply(Processes(501, QString()));
        else
            Reply(QStringLiteral("<togetprocessplayers result=\"0\" tournamentid=\"501\"/>"));
    }
    // The tournament exists from StartTournament on, so it is found even when the lobby never
    // showed.
    const TTournamentProcess *p = module->FindTournament(501);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(windows[501]->shown, GetParam().shown ? 1 : 0);
    EXPECT_EQ(p->FOpenState,
              GetParam().shown ? TTournamentProcess::OpenState : TTournamentProcess::OpeningState);
    // The refresh timer and the main-lobby minimise both happen only when the lobby shows, not at
    // StartTournament.
    EXPECT_EQ(module->UpdateTimer().isActive(), GetParam().shown);
    EXPECT_EQ(calls.contains(QStringLiteral("minimize lobby")), GetParam().shown);
}

// The last argument names each instance after its row, so a failure reads as
// Replies/ThreeReplyRule.X/TwoRepliesOnly.
INSTANTIATE_TEST_SUITE_P(
    Replies, ThreeReplyRule,
    ::testing::Values(ReplyRow{"InfoPlayersProcesses", {"info", "players", "processes"}, true},
                      ReplyRow{"TwoRepliesOnly", {"info", "players"}, false},
                      ReplyRow{"ProcessPlayersCounts", {"processplayers", "processes", "players"}, true},
                      ReplyRow{"SameReplyThreeTimes", {"info", "info", "info"}, true}),
    [](const auto &Info) { return std::string(Info.param.name); });

// Result 8015 is a failure and tournament 777 was never opened, so only the processes reply and
// the empty players reply for 501 count, which gives 2. An empty players list still counts as a
// reply. A reply for an unknown id opens nothing.
TEST_F(TournamentModuleTest, FailedOrForeignRepliesDoNotCount)
{
    module->StartTournament(501, QStringLiteral("T"));
    Reply(QStringLiteral("<togetinfo result=\"8015\" tournamentid=\"501\"/>"));
    Reply(Players(777, PlayerRow(Me)));
    Reply(Processes(501, QString()));
    Reply(Players(501, QString()));
    EXPECT_EQ(module->FindTournament(501)->FReplyCount, 2);
    EXPECT_EQ(windows[501]->shown, 0);
    EXPECT_EQ(module->FindTournament(777), nullptr);
}

// Registration comes from the players list as the lobby opens. 501 lists user 3 and Me (12), so it
// is registered. 502 lists only user 3, so it is not. The button state also carries the caption
// given by OpenLobby.
TEST_F(TournamentModuleTest, RegisteredIsDecidedWhenTheLobbyOpens)
{
    OpenLobby(501, PlayerRow(3) + PlayerRow(Me));
    EXPECT_TRUE(module->FindTournament(501)->FRegistered);
    EXPECT_TRUE(windows[501]->buttons.Registered);
    EXPECT_EQ(windows[501]->buttons.Name, QStringLiteral("Tournament 501"));
    OpenLobby(502, PlayerRow(3));
    EXPECT_FALSE(module->FindTournament(502)->FRegistered);
}

// The values come from the Info helper: type 4, state 2, buy-in 10.00, fee 1.00 and currency 2.
// The base line "Sit &amp; Go" arrives decoded and ends with CRLF. Pot 60 is split over 2 winners,
// and the two prize lines are each joined with a trailing CRLF. The extra attributes add the rebuy
// and add-on flags, rebuycount 3 and the starting chips as text.
TEST_F(TournamentModuleTest, InfoReplyFillsTheTournament)
{
    OpenLobby(
        501, QString(),
        QStringLiteral("rebuyallowed=\"1\" rebuycount=\"3\" addonallowed=\"0\" startingchips=\"1500\""));
    const TTournamentProcess *p = module->FindTournament(501);
    EXPECT_EQ(p->FType, 4);
    EXPECT_EQ(p->FState, 2);
    EXPECT_EQ(p->FBuyIn, TCurrency::FromInteger(10));
    EXPECT_EQ(p->FFee, TCurrency::FromInteger(1));
    EXPECT_EQ(p->FCurrencyID, 2);
    EXPECT_TRUE(p->FRebuyAllowed);
    EXPECT_EQ(p->FRebuyCount, 3);
    EXPECT_FALSE(p->FAddOnAllowed);
    EXPECT_EQ(p->FBaseInfo, QStringLiteral("Sit & Go\r\n"));
    EXPECT_EQ(p->FPrizePool, TCurrency::FromInteger(60));
    EXPECT_EQ(p->FWinnersCount, 2);
    EXPECT_EQ(windows[501]->prizeLines, QStringLiteral("1st: $39.00\r\n2nd: $21.00\r\n"));
    EXPECT_EQ(windows[501]->winners, 2);
    EXPECT_EQ(p->FStartingChips, QStringLiteral("1500"));
}

// Names 10, 2, 1 must come out as 1, 2, 10. A string sort would give 1, 10, 2, so table 602002 at
// index 1 shows that the order is numeric.
TEST_F(TournamentModuleTest, TablesAreSortedByNameNumerically)
{
    OpenLobby(602);
    Reply(Processes(602, QStringLiteral("<process id=\"602010\" name=\"10\" playerscount=\"9\"/>"
                                        "<process id=\"602002\" name=\"2\" playerscount=\"8\"/>"
                                        "<process id=\"602001\" name=\"1\" playerscount=\"9\"/>")));
    const TDataList &tables = *module->FindTournament(602)->FTables;
    ASSERT_EQ(tables.ChildCount(), 3);
    EXPECT_EQ(tables.GetChild(0)->ID(), 602001);
    EXPECT_EQ(tables.GetChild(1)->ID(), 602002);
    EXPECT_EQ(tables.GetChild(2)->ID(), 602010);
    EXPECT_EQ(windows[602]->tableCount, 3);
}

// With a limit of 2, a third StartTournament sends no request and creates no window. It shows a
// single warning whose text includes the limit. Starting 501 again is not counted against the
// limit and adds no warning.
TEST_F(TournamentModuleTest, LimitRefusesTheThirdLobbyWithItsText)
{
    module->SetTournamentLimit(2);
    module->StartTournament(501, QStringLiteral("A"));
    module->StartTournament(502, QStringLiteral("B"));
    sent.clear();
    module->StartTournament(503, QStringLiteral("C"));
    EXPECT_EQ(module->TournamentCount(), 2);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(windows.count(503), 0u);
    const auto warnings = ShownOf(TMessagePresenter::Kind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text,
              QStringLiteral("We apologize for the inconvenience, however it is our policy to "
                             "limit simultaneous play to 2 tournaments. Thank you for your "
                             "understanding."));
    // An open tournament is shown again, whatever the limit.
    module->StartTournament(501, QStringLiteral("A"));
    EXPECT_EQ(ShownOf(TMessagePresenter::Kind::Warning).size(), 1u);
}

// While the session hook returns -1, the limit of 1 from SetTournamentLimit applies and 502 is
// refused. Once the hook returns 0, the same start of 502 is accepted.
TEST_F(TournamentModuleTest, SessionLimitIsTakenOverWhenKnown)
{
    int sessionLimit = -1;
    module->Hooks().SessionTournamentLimit = [&sessionLimit] { return sessionLimit; };
    module->SetTournamentLimit(1);
    module->StartTournament(501, QStringLiteral("A"));
    module->StartTournament(502, QStringLiteral("B"));
    EXPECT_EQ(module->TournamentCount(), 1);
    sessionLimit = 0; // the connect reply set no limit
    module->StartTournament(502, QStringLiteral("B"));
    EXPECT_EQ(module->TournamentCount(), 2);
}

// A second start of an open tournament sends nothing and keeps one entry. It only shows the window
// again, so the show count goes from 1 to 2. The new caption is not checked here.
TEST_F(TournamentModuleTest, OpenLobbyIsShownAgainAndNotRequestedTwice)
{
    OpenLobby(501);
    sent.clear();
    module->StartTournament(501, QStringLiteral("Other caption"));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(windows[501]->shown, 2);
    EXPECT_EQ(module->TournamentCount(), 1);
}

// The timer runs every 10000 ms. One tick requests all three lists for every open tournament, in
// the order the lobbies were opened.
TEST_F(TournamentModuleTest, UpdateTimerRefreshesEveryOpenTournament)
{
    OpenLobby(501);
    OpenLobby(502);
    EXPECT_EQ(module->UpdateTimer().interval(), 10000);
    sent.clear();
    module->UpdateTimerTimer();
    EXPECT_EQ(sent, QStringList({"togetinfo 501", "togetplayers 501", "togetprocesses 501", "togetinfo 502",
                                 "togetplayers 502", "togetprocesses 502"}));
}

// No replies follow RefreshAll, so the players list still holds Me. FRegistered is recomputed from
// the stored list together with the Logged hook: it is false when logged out and true again when
// logged in. The button state is also pushed with Logged false.
TEST_F(TournamentModuleTest, RefreshAllRecomputesRegistrationForTheLoginState)
{
    OpenLobby(501, PlayerRow(Me));
    ASSERT_TRUE(module->FindTournament(501)->FRegistered);
    logged = false;
    sent.clear();
    const int updates = windows[501]->buttonUpdates;
    module->RefreshAll();
    EXPECT_EQ(sent, QStringList({"togetinfo 501", "togetplayers 501", "togetprocesses 501"}));
    EXPECT_FALSE(module->FindTournament(501)->FRegistered);
    EXPECT_GT(windows[501]->buttonUpdates, updates);
    EXPECT_FALSE(windows[501]->buttons.Logged);
    logged = true;
    module->RefreshAll();
    EXPECT_TRUE(module->FindTournament(501)->FRegistered);
}

// FinishTournament only hides the window; the tournament stays counted until FinishProcessTimer
// (10 ms) fires. The test calls the timer handler directly. That one call removes both
// tournaments, destroys both windows and stops the update timer. It also restores the main lobby
// exactly once.
TEST_F(TournamentModuleTest, ClosingLobbiesStopsThemAndRestoresTheMainLobbyAfterTheLast)
{
    OpenLobby(501);
    OpenLobby(502);
    calls.clear();
    module->FinishTournament(501);
    module->FinishTournament(502);
    EXPECT_EQ(windows[501]->hidden, 1);
    EXPECT_EQ(windows[502]->hidden, 1);
    EXPECT_EQ(module->TournamentCount(), 2);
    EXPECT_TRUE(module->FinishProcessTimer().isActive());
    EXPECT_EQ(module->FinishProcessTimer().interval(), 10);
    module->FinishProcessTimerTimer();
    EXPECT_EQ(module->TournamentCount(), 0);
    EXPECT_TRUE(windows[501]->destroyed);
    EXPECT_TRUE(windows[502]->destroyed);
    EXPECT_FALSE(module->UpdateTimer().isActive());
    EXPECT_EQ(calls, QStringList({"restore lobby"}));
}

// StopTournament removes a tournament at once. While one lobby stays open, the update timer keeps
// running and no lobby call is made. When SessionWorking returns false, stopping the last lobby
// restores nothing either.
TEST_F(TournamentModuleTest, StoppingOneOfTwoKeepsTheMainLobbyMinimised)
{
    OpenLobby(501);
    OpenLobby(502);
    calls.clear();
    module->StopTournament(501);
    EXPECT_EQ(module->TournamentCount(), 1);
    EXPECT_TRUE(module->UpdateTimer().isActive());
    EXPECT_TRUE(calls.isEmpty());
    // Not working (shutting down or reconnecting): the last stop restores nothing.
    module->Hooks().SessionWorking = [] { return false; };
    module->StopTournament(502);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(TournamentModuleTest, SelectAndWatchTablesAndPlayerDetails)
{
    // Me sits at table 602001. User -3 has finished in place 6 with process 0.
    OpenLobby(602,
              PlayerRow(Me, QStringLiteral("processid=\"602001\"")) +
                  QStringLiteral("<player userid=\"-3\" name=\"Clara_bot\" city=\"Robotville\" amount=\"0\" "
                                 "place=\"6\" finished=\"1\" processid=\"0\"/>"));
    Reply(Processes(602, QStringLiteral("<process id=\"602001\" name=\"Table 1\" playerscount=\"5\" "
                                        "actiondispatcherid=\"7\"/>")));
    // SelectTable stores the table id and fills the player list for that table.
    module->SelectTable(602, 602001);
    EXPECT_EQ(module->FindTournament(602)->FSelectedTable, 602001);
    EXPECT_EQ(windows[602]->tablePlayersFor, 602001);
    module->WatchTable(602, 602001);
    // The open-table call carries the process and tournament ids, 0, both names and the table's
    // actiondispatcherid 7. A table id that is not in the list, such as 999, opens nothing.
    EXPECT_EQ(calls.last(), QStringLiteral("open table 602001 602 0 [Table 1] [Tournament 602] 7"));
    calls.clear();
    module->WatchTable(602, 999);
    EXPECT_TRUE(calls.isEmpty());

    // A finished player's details end with "Finished. Place #6". Otherwise the text ends after the
    // city line with CRLF. The name p12 comes from PlayerRow.
    module->ShowPlayerDetails(602, -3);
    module->ShowPlayerDetails(602, Me);
    const auto boxes = ShownOf(TMessagePresenter::Kind::InfoModal);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("PlayerID: Clara_bot\r\nCity: Robotville\r\nFinished. Place #6"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("PlayerID: p12\r\nCity: Town\r\n"));
}

// The levels reply is stored under the tournament id in FLevels and FPrizes. Levels are indexed
// from 0, so child 1 is the second level. Only the places of the prize named "Base Prize" are kept
// (3 of them); the "Other" prize is not counted.
TEST_F(TournamentModuleTest, LevelsReplyOpensTheInfoWindow)
{
    OpenLobby(501);
    module->RequestLevels(501);
    EXPECT_EQ(sent.last(), QStringLiteral("togetlevelsinfo 501"));
    Reply(QStringLiteral("<togetlevelsinfo result=\"0\" tournamentid=\"501\" startingchips=\"1500\"><levels>"
                         "<level blinds=\"10/20\" ante=\"0\" time=\"3\"/><level blinds=\"15/30\" ante=\"5\" "
                         "time=\"3\"/></levels><prizes><prize name=\"Other\"><place value=\"x\"/></prize>"
                         "<prize name=\"Base Prize\"><place value=\"$39.00\"/><place value=\"$21.00\"/>"
                         "<place value=\"$0\"/></prize></prizes></togetlevelsinfo>"));
    const TTournamentProcess *p = module->FindTournament(501);
    EXPECT_EQ(p->FStartingChips, QStringLiteral("1500"));
    const TDataList *levels = p->FLevels->FindChild(501);
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->ChildCount(), 2);
    EXPECT_EQ(levels->FindChild(1)->GetString(QStringLiteral("blinds")), QStringLiteral("15/30"));
    EXPECT_EQ(levels->FindChild(1)->GetString(QStringLiteral("ante")), QStringLiteral("5"));
    const TDataList *prizes = p->FPrizes->FindChild(501);
    ASSERT_NE(prizes, nullptr);
    ASSERT_EQ(prizes->ChildCount(), 3);
    EXPECT_EQ(prizes->FindChild(0)->GetString(QStringLiteral("value")), QStringLiteral("$39.00"));
    EXPECT_EQ(windows[501]->infoShown, 1);
    EXPECT_EQ(windows[501]->infoLevels, 2);
    EXPECT_EQ(windows[501]->infoPrizes, 3);
    EXPECT_EQ(windows[501]->infoStartingChips, QStringLiteral("1500"));
}

// An unknown command and a non-numeric userid change nothing. The upper-case TOGETINFO still
// updates the type to 3. buyin="abc" leaves a default TCurrency.
TEST_F(TournamentModuleTest, UnknownCommandsAndBrokenNumbersAreHarmless)
{
    OpenLobby(501);
    Reply(QStringLiteral("<tosomethingnew result=\"0\" tournamentid=\"501\"/>"));
    Reply(QStringLiteral(
        "<togetplayers result=\"0\" tournamentid=\"501\"><player userid=\"x1\"/></togetplayers>"));
    Reply(QStringLiteral(
        "<TOGETINFO result=\"0\" tournamentid=\"501\" type=\"3\" state=\"5\" buyin=\"abc\"/>"));
    EXPECT_EQ(module->FindTournament(501)->FType, 3);
    EXPECT_EQ(module->FindTournament(501)->FBuyIn, TCurrency());
}

} // namespace
