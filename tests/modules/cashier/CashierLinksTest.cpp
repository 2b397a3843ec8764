// The cashier joined to the user, lobby and process modules: the tables read the
// cashier's balances, each balance reply is pushed to them, the user module's
// play-chip limit reads the play money, and account replies refresh the cashier.
#include "account/TUserModule.h"
#include "app/ClientLinks.h"
#include "cashier/TCashierModule.h"
#include "core/AppOptions.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"
#include "tables/TProcessModule.h"

#include "RecordingPresenter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>

namespace {

TEST(CashierLinks, BalancesReachTablesAndUserModule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
    cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
    RecordingPresenter presenter;
    auto session = std::make_unique<TSessionModule>();
    SessionModule = session.get();
    auto lobby = std::make_unique<TLobbyModule>();
    auto process = std::make_unique<TProcessModule>();
    auto user = std::make_unique<TUserModule>();
    user->SetCredentialVault(nullptr);
    auto cashier = std::make_unique<TCashierModule>();
    cr::ClientLinks::LinkCashier(*cashier, user.get(), lobby.get(), process.get());

    QString balance;
    QString reserved;
    ASSERT_TRUE(process->Hooks().Balance);
    EXPECT_FALSE(process->Hooks().Balance(2, balance, reserved)) << "no balances yet";

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<object name="cashier"><aogetbalanceinfo result="0">
        <balance currencytypeid="1" balance="150" reserved="25.5"/>
        <balance currencytypeid="2" balance="12.34" reserved="1"/></aogetbalanceinfo></object>)"));
    cashier->RunCommand(doc.document_element());
    ASSERT_TRUE(process->Hooks().Balance(2, balance, reserved));
    EXPECT_EQ(balance, QStringLiteral("12.34"));
    EXPECT_EQ(reserved, QStringLiteral("1"));
    ASSERT_TRUE(user->Hooks().PlayMoneyTotal);
    EXPECT_EQ(user->Hooks().PlayMoneyTotal(), TCurrency::FromRaw(1755000));

    int changes = 0;
    cashier->OnCashierChanged.Set(nullptr, [&] { ++changes; });
    user->OnAccountInfoLoaded();
    EXPECT_EQ(changes, 1);

    // Logged out: the cashier asks for a login and keeps itself as the action after it.
    int logins = 0;
    user->OnShowLogin.Set(nullptr, [&] { ++logins; });
    cashier->ShowCashier();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(user->HasAfterLoginAction());

    cr::ClientLinks::UnlinkCashier(*cashier, user.get(), lobby.get(), process.get());
    EXPECT_FALSE(process->Hooks().Balance);
    cashier.reset();
    user.reset();
    process.reset();
    lobby.reset();
    SessionModule = nullptr;
    session.reset();
    cr::AppOptions::Reset();
}

} // namespace
