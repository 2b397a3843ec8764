// The demo card room: a lobby with every game, limit and currency, tournaments of both
// kinds, and funded demo accounts; building it twice adds nothing twice.
#include "LobbyCashierRig.h"

#include "accounts/AccountsModule.h"
#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "demo/DemoData.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using crtest::Parsed;

// Builds the demo lobby on the rig's clock, then checks through the lobby's own process-list
// command that every game, limit and currency is offered, and that a second build stores nothing
// twice.
TEST(LobbyDemo, ListsEveryGameLimitAndCurrencyAndBothTournamentKinds)
{
    crtest::Rig rig;
    cr::TableDirectory &d = rig.Lobby.Directory();
    // The returned count covers tables and tournaments together, so it must equal the two
    // directory counts added up.
    const int listed = cr::BuildDemoLobby(rig.Db, &d, rig.NowMs);
    EXPECT_EQ(listed, static_cast<int>(d.TableCount() + d.TournamentCount()));
    EXPECT_GE(d.TableCount(), 36u);

    std::set<int> games, currencies;
    std::set<std::pair<int, int>> gameLimits;
    std::set<std::string> names;
    cr::Session &s = rig.Connect();
    // Rows of subcategory 17 are not held to the blind and buy-in checks below; rows of every
    // other subcategory must have a positive big blind and a minimum buy-in no larger than the
    // maximum.
    for (const int sub : {1, 2, 3, 4, 5, 17}) {
        SCOPED_TRACE(sub);
        const Parsed list(
            rig.Request(s, "api", "<apgetprocesses subcategoryid=\"" + std::to_string(sub) + "\"/>"));
        int rows = 0;
        for (pugi::xml_node p : list.Command.child("processes").children("process")) {
            ++rows;
            // Each listed id must resolve in the same directory, so the reply lists only tables
            // the directory holds.
            const cr::LobbyTable *t = d.FindTable(p.attribute("id").as_int());
            ASSERT_NE(t, nullptr);
            games.insert(t->GameTypeId);
            currencies.insert(t->Currency);
            gameLimits.insert({t->GameTypeId, static_cast<int>(t->Limit)});
            // The name set is shared by all subcategories, so a name listed under two of them
            // fails here.
            EXPECT_TRUE(names.insert(t->Name).second) << t->Name;
            if (sub != 17) {
                EXPECT_GT(t->BigBlind, 0);
                EXPECT_LE(t->MinBuyIn, t->MaxBuyIn);
            }
        }
        EXPECT_GT(rows, 0);
    }
    EXPECT_EQ(games, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(currencies, (std::set<int>{1, 2}));
    for (const int limit : {1, 2, 3})
        EXPECT_TRUE(gameLimits.count({1, limit})) << "Hold'em limit " << limit;

    for (const int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        const auto listedTournaments = d.TournamentsOfKind(kind);
        EXPECT_GE(listedTournaments.size(), 3u);
        for (const cr::LobbyTournament *t : listedTournaments) {
            // A tournament that names a master must find that master in the same directory.
            if (t->MasterTournamentId > 0) {
                EXPECT_NE(d.FindTournament(t->MasterTournamentId), nullptr);
            }
            // Kind 1 tournaments must all start after the rig's clock, and kind 2 ones at or
            // before it.
            EXPECT_EQ(t->StartMs > rig.NowMs, kind == 1);
        }
    }

    const auto tablesStored = [&] {
        return rig.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM lobby_tables"))->toInt();
    };
    const int stored = tablesStored();
    // A rebuild on the same database must leave the stored row count and the directory's counts
    // unchanged.
    cr::BuildDemoLobby(rig.Db, &d, rig.NowMs);
    EXPECT_EQ(tablesStored(), stored);
    EXPECT_EQ(listed, static_cast<int>(d.TableCount() + d.TournamentCount()));
}

TEST(LobbyDemo, DemoAccountsLogInWithKnownPasswordsAndHoldMoney)
{
    crtest::Rig rig;
    // Fewer iterations make each password check cheaper, so the demo login finishes quickly.
    rig.Config.PasswordIterations = 1000;
    cr::AccountsModule accounts;
    rig.Db.Migrate(accounts.Migrations());
    // BuildDemoData receives only the services, so the accounts module is migrated and registered
    // before it runs.
    rig.Services.Modules = {&accounts, &rig.Cashier, &rig.Lobby};
    accounts.Register(rig.Registry, rig.Services);

    const auto demo = cr::BuildDemoData(rig.Services);
    ASSERT_GE(demo.size(), 2u);
    EXPECT_EQ(demo[0].LoginName, "demo1");
    EXPECT_EQ(demo[0].Password, "demo1pass");
    EXPECT_GT(rig.Lobby.Directory().TableCount(), 0u);

    cr::Session &s = rig.Connect();
    // Request waits while the hub holds the connection for the password check, so this is the
    // finished login reply.
    const Parsed login(rig.Request(s, "user", "<uologin loginname=\"demo1\" password=\"demo1pass\"/>"));
    EXPECT_EQ(login.Attr("result"), "0");
    ASSERT_TRUE(s.LoggedIn());
    const Parsed balances(
        rig.Request(s, "account", "<aogetbalanceinfo userid=\"" + std::to_string(s.UserId) + "\"/>"));
    for (pugi::xml_node b : balances.Command.children("balance")) {
        SCOPED_TRACE(b.attribute("currencytypeid").value());
        // A balance that does not parse counts as 0 and so fails the check.
        EXPECT_GT(cr::Money::Parse(b.attribute("balance").value()).value_or(0), 0);
    }
    const Parsed address(
        rig.Request(s, "account", "<aogetmailingaddress userid=\"" + std::to_string(s.UserId) + "\"/>"));
    EXPECT_NE(address.Attr("firstname"), "");

    // A second --demo start on the same database keeps the accounts and their money as they are.
    const std::int64_t before = cr::Ledger(rig.Db).BalanceOf(s.UserId, 2).Available;
    EXPECT_EQ(cr::BuildDemoData(rig.Services).size(), demo.size());
    EXPECT_EQ(cr::Ledger(rig.Db).BalanceOf(s.UserId, 2).Available, before);
}

} // namespace
