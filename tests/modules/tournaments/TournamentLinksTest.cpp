// The tournament module joined to the real lobby and process modules: a tournament row
// or satellite link opens a tournament lobby, a tournament table's options carry the
// tournament's rebuy state, and the table's "viewlobby", "autorebuy" and "addon"
// messages reach the tournament.
#include "TournamentTestSupport.h"

#include "app/ClientLinks.h"
#include "lobby/TLobbyModule.h"
#include "tables/TGameProcess.h"
#include "tables/TProcessModule.h"

using namespace tourntest;

namespace {

class TournamentLinksTest : public TournamentModuleTest {
protected:
    void SetUp() override
    {
        lobby = std::make_unique<TLobbyModule>();
        process = std::make_unique<TProcessModule>();
        TournamentModuleTest::SetUp();
        cr::ClientLinks::LinkTournament(*module, nullptr, lobby.get(), process.get());
        // The links replaced the recorders of the fixture with the real modules; the
        // user stays the fixture's.
        module->Hooks().Logged = [this] { return logged; };
        module->Hooks().UserID = [] { return Me; };
    }

    void TearDown() override
    {
        cr::ClientLinks::UnlinkTournament(*module, nullptr, lobby.get(), process.get());
        TournamentModuleTest::TearDown();
        process.reset();
        lobby.reset();
    }

    std::unique_ptr<TLobbyModule> lobby;
    std::unique_ptr<TProcessModule> process;
};

TEST_F(TournamentLinksTest, LobbyRowAndSatelliteLinkOpenTheTournamentLobby)
{
    lobby->Hooks().StartTournament(602, QStringLiteral("Tournament #602"));
    ASSERT_NE(module->FindTournament(602), nullptr);
    EXPECT_EQ(module->FindTournament(602)->FName, QStringLiteral("Tournament #602"));
}

TEST_F(TournamentLinksTest, TournamentTableOptionsCarryTheRebuyState)
{
    OpenLobby(602, PlayerRow(Me), QStringLiteral("rebuyallowed=\"0\" addonallowed=\"1\""));
    module->SetAutoRebuy(602, 1);
    TGameProcess table;
    table.FKind = pkTournamentTable;
    table.FTournamentID = 602;
    const QString options = process->GetOptionsXML(&table);
    EXPECT_TRUE(options.contains(QStringLiteral("<option name=\"rebuyallowed\" value=\"1\"/>")))
        << options.toStdString();
    EXPECT_TRUE(options.contains(QStringLiteral("<option name=\"autorebuy\" value=\"1\"/>")));
    EXPECT_TRUE(options.contains(QStringLiteral("<option name=\"addonbuttonstate\" value=\"1\"/>")));
    // A tournament whose lobby is closed adds nothing.
    table.FTournamentID = 603;
    EXPECT_FALSE(process->GetOptionsXML(&table).contains(QStringLiteral("rebuyallowed")));
}

TEST_F(TournamentLinksTest, TableMessagesReachTheTournament)
{
    TProcessModule::Links &p = process->Hooks();
    p.ShowTournamentLobby(602, QStringLiteral("Table 1"));
    ASSERT_NE(module->FindTournament(602), nullptr);
    sent.clear();
    p.AddOn(602);
    p.AutoRebuy(602, 1);
    EXPECT_EQ(sent, QStringList({"torebuy 602 1", "toautorebuy 602 1"}));
    EXPECT_TRUE(module->FindTournament(602)->FAutoRebuy);
}

TEST_F(TournamentLinksTest, DetachLeavesNothingBehind)
{
    cr::ClientLinks::UnlinkTournament(*module, nullptr, lobby.get(), process.get());
    EXPECT_FALSE(lobby->Hooks().StartTournament.IsSet());
    EXPECT_FALSE(process->Hooks().ShowTournamentLobby.IsSet());
    EXPECT_FALSE(process->Hooks().AddOn.IsSet());
    EXPECT_FALSE(static_cast<bool>(process->Hooks().TournamentOptions));
    EXPECT_FALSE(module->Hooks().OpenTournamentTable.IsSet());
}

} // namespace
