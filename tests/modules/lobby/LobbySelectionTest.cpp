// Selection, the refresh cycle and its timers, synchronisation steps and the start and
// stop of the lobby.
#include "LobbyTestSupport.h"

using lobbytest::LobbyTest;

namespace {

// Three selections in quick succession call the change hook each time but send nothing. Firing the
// details timer once then sends a single request, for 102, the last ID selected. It stops the
// timer and leaves the index at 3, the last row given.
TEST_F(LobbyTest, QuickSelectionsSendOneDetailsRequestForTheLast)
{
    ShowHoldem();
    lobby->ShowLobby();
    int changed = 0;
    lobby->OnProcessInfoChanged.Set(nullptr, [&] { ++changed; });
    // Stopping the timer first means the isActive check below can only pass if SelectProcess armed
    // it again, not because ShowLobby left it running.
    lobby->SendProcessInfoTimer().stop();

    lobby->SelectProcess(104, 1);
    lobby->SelectProcess(103, 2);
    lobby->SelectProcess(102, 3);
    EXPECT_TRUE(lobby->SendProcessInfoTimer().isActive());
    // ShowHoldem cleared sent, so an empty list means no request went out during the three
    // selections.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(changed, 3);

    // The timer's handler is called directly, so the test does not wait on its interval.
    lobby->SendProcessInfoTimerTimer();
    EXPECT_EQ(sent, std::vector<QString>{"apgetprocessinfo 102"});
    EXPECT_FALSE(lobby->SendProcessInfoTimer().isActive());
    EXPECT_EQ(lobby->ProcessIndex(), 3);
}

TEST_F(LobbyTest, SelectionFollowsItsRowAndFallsBackToTheFirst)
{
    ShowHoldem();
    lobby->SelectProcess(103, 2);
    // The sort moves 103 to index 0, and the checks below show the selection moved with it by ID
    // rather than staying at index 2.
    lobby->SortByColumn(TLobbyModule::StatPlayers); // 103 has nobody seated: first ascending
    EXPECT_EQ(lobby->ProcessID(), 103);
    EXPECT_EQ(lobby->ProcessIndex(), 0);

    // Stopped so that the isActive check after the delete reply shows that the reply rearmed the
    // details timer.
    lobby->SendProcessInfoTimer().stop();
    Reply(QStringLiteral(
        R"(<object name="lobby"><apdeleteprocess result="0" subcategoryid="1" processid="103"/>)"
        R"(</object>)"));
    // After 103 is removed, the index stays at 0 and the ID is taken from whichever row now sits
    // there under the players sort.
    EXPECT_EQ(lobby->ProcessID(), 105); // the selection went with its row
    EXPECT_EQ(lobby->ProcessIndex(), 0);
    EXPECT_TRUE(lobby->SendProcessInfoTimer().isActive());
}

// Name labels the instantiated test, Subcategory picks the view (a negative value also turns the
// tournament filter on and loads the tourney list), and Expected is the exact request sequence the
// update tick must send.
struct RefreshCase {
    const char *Name;
    int Subcategory;
    std::vector<QString> Expected;
};

class RefreshTest : public LobbyTest, public ::testing::WithParamInterface<RefreshCase> {};

// The synchronisation reply comes first so that the categories exist before a subcategory is
// selected. The list reply then gives a selected row, and clearing sent leaves only the tick's own
// requests to compare.
TEST_P(RefreshTest, UpdateTimerAsksForSummaryListAndDetails)
{
    ReplyFile("sync.xml");
    lobby->SetTournamentFilter(GetParam().Subcategory < 0);
    lobby->SelectSubCategory(GetParam().Subcategory);
    ReplyFile(GetParam().Subcategory < 0 ? "tourneys.xml" : "holdem.xml");
    sent.clear();

    lobby->UpdateTimerTimer();
    EXPECT_EQ(sent, GetParam().Expected);
}

// A table view sends one combined refresh for subcategory 1 and the selected process 101. The
// tourney view sends the summary, the tournament list and the details of the selected tournament
// 603. The lambda names each case by its Name.
INSTANTIATE_TEST_SUITE_P(Lobby, RefreshTest,
                         ::testing::Values(RefreshCase{"Tables", 1, {"refresh 1 101"}},
                                           RefreshCase{"Tourneys",
                                                       TLobbyModule::TourneysID,
                                                       {"apupdatesummary", "togettournaments -7",
                                                        "togettournamentinfo 603"}}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(LobbyTest, OpeningTourneysSwitchesToTheStartColumn)
{
    ShowHoldem();
    lobby->SetTournamentFilter(true);
    lobby->SelectSubCategory(TLobbyModule::TourneysID);
    ReplyFile("tourneys.xml");
    // ASSERT, because the return visit below only means something if the first visit sorted by
    // start time.
    ASSERT_EQ(lobby->SortColumn(), TLobbyModule::StatStartTime);
    ASSERT_TRUE(lobby->SortAscending());

    // Sorted by another column, a later visit switches back to the start column.
    lobby->SortByColumn(TLobbyModule::StatProcessID);
    // Leaving for subcategory 1 and coming back is what must reset the sort chosen above.
    lobby->SelectSubCategory(1);
    lobby->SelectSubCategory(TLobbyModule::TourneysID);
    EXPECT_EQ(lobby->SortColumn(), TLobbyModule::StatStartTime);
    EXPECT_TRUE(lobby->SortAscending());
    // The rows appear in ascending start-time order, which is neither ID order nor file order.
    EXPECT_EQ(RowIDs(), (std::vector<int>{603, 602, 604, 601}));
}

TEST_F(LobbyTest, FastUpdateSetsTheIntervalAndRefreshesAtOnce)
{
    ShowHoldem();
    lobby->SetFastUpdate(true);
    EXPECT_EQ(lobby->UpdateTimer().interval(), TLobbyModule::FastUpdateInterval);
    EXPECT_TRUE(lobby->UpdateTimer().isActive());
    // Switching to fast updates also sends the refresh at once, without waiting for the first
    // tick.
    EXPECT_EQ(sent, std::vector<QString>{"refresh 1 101"});

    lobby->SetFastUpdate(true); // unchanged: nothing sent
    lobby->SetFastUpdate(false);
    EXPECT_EQ(lobby->UpdateTimer().interval(), TLobbyModule::SlowUpdateInterval);
    // One request in total: neither the repeated true nor the switch back to slow sent anything
    // more.
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(LobbyTest, SynchronisationRepliesCountStepsWhileConnecting)
{
    int steps = 0;
    // Counts each synchronisation step the lobby reports through its hook.
    lobby->Hooks().SyncStep.Set(nullptr, [&] { ++steps; });
    // Steps are only counted while the session is connecting; the last block sets the working
    // state to show that.
    session->SetState(ssConnecting);
    ReplyFile("sync.xml");
    // The synchronisation file alone accounts for two steps.
    EXPECT_EQ(steps, 2);
    // The default list's reply is the third step; the details of its first row follow.
    lobby->SendProcessInfoTimer().stop();
    Reply(QStringLiteral(R"(<object name="lobby"><apgetprocesses result="0" subcategoryid="1"><processes>)"
                         R"(<process id="9" currencyid="2"/></processes></apgetprocesses></object>)"));
    EXPECT_EQ(steps, 3);
    // Once the list arrives, the details timer is armed for its first row, 9.
    EXPECT_TRUE(lobby->SendProcessInfoTimer().isActive());

    // A list for a subcategory that does not exist counts nothing.
    Reply(QStringLiteral(R"(<object name="lobby"><apgetprocesses result="0" subcategoryid="77"/></object>)"));
    EXPECT_EQ(steps, 3);

    session->SetState(ssWorking);
    ReplyFile("sync.xml");
    // In the working state the same reply counts no step.
    EXPECT_EQ(steps, 3);
}

TEST_F(LobbyTest, ShowLobbyStartsOnceAndAutoLogsInUnlessTheAccessCodeIsSet)
{
    int started = 0, shown = 0, autoLogins = 0;
    TDateTime lastChips = 0;
    lobby->OnStartWork.Set(nullptr, [&] { ++started; });
    lobby->OnShowLobby.Set(nullptr, [&] { ++shown; });
    lobby->Hooks().AutoLogin.Set(nullptr, [&] { ++autoLogins; });
    // Keeps the time handed to the hook so the check below can see how far it lies from now.
    lobby->Hooks().SetLastPlayChipsRequest.Set(nullptr, [&](TDateTime When) { lastChips = When; });

    lobby->ShowLobby();
    lobby->ShowLobby();
    // The second ShowLobby does nothing more: start, show and auto-login each happen once.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(autoLogins, 1);
    // With the difference measured in days, the check expects a time about 21 minutes before now,
    // give or take one minute.
    EXPECT_NEAR(cr::Now() - lastChips, 21.0 / (24 * 60), 1.0 / (24 * 60));

    // Work stops with the application; the window hears nothing afterwards.
    int stopped = 0;
    lobby->OnStopWork.Set(nullptr, [&] { ++stopped; });
    // Stopping through the session ends the lobby's work, and the window restore after it reaches
    // no show handler.
    session->StopLobbyWork();
    lobby->RestoreLobbyWindow();
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(lobby->Active());

    // The hidden setting holding the access code keeps the remembered login unused.
    session->Settings().SetString(
        QLatin1String(TLobbyModule::LobbyAccessSetting),
        session->Settings().GetString(QLatin1String(TLobbyModule::LobbyAccessCodeSetting)));
    // The lobby starts work again after a stop, but with the access setting equal to the access
    // code, auto-login is not called again.
    lobby->ShowLobby();
    EXPECT_EQ(started, 2);
    EXPECT_EQ(autoLogins, 1);
}

TEST_F(LobbyTest, GoToTableOpensTheTableOrTheTournamentLobby)
{
    ShowHoldem();
    std::vector<QString> opened;
    lobby->Hooks().OpenTable.Set(
        nullptr, [&](int ID, int Dispatcher, const QString &Name, const QString &Sub) {
            // Records the hook's arguments in one string so that both kinds of opening can be
            // compared in a single vector.
            opened.push_back(QStringLiteral("table %1 %2 %3 %4").arg(ID).arg(Dispatcher).arg(Name, Sub));
        });
    lobby->Hooks().StartTournament.Set(nullptr, [&](int ID, const QString &Name) {
        opened.push_back(QStringLiteral("tournament %1 %2").arg(ID).arg(Name));
    });

    // 102 is listed in the Hold'em rows, so the table hook gets its dispatcher, name and
    // subcategory name.
    lobby->GoToTable(102);
    lobby->GoToTable(4242); // not listed: nothing
    lobby->SetTournamentFilter(true);
    lobby->SelectSubCategory(TLobbyModule::TourneysID);
    ReplyFile("tourneys.xml");
    // A row in the tourney list goes to the tournament hook instead of the table hook.
    lobby->GoToTable(602);

    EXPECT_EQ(opened,
              (std::vector<QString>{"table 102 3 Betelgeuse Hold'em", "tournament 602 Second Registering"}));
}

} // namespace
