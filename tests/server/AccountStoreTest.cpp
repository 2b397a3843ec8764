// The accounts' rows read and written through AccountStore on each engine: profile changes,
// what tables and tournaments may show of a player, the lookups by name and by the details of
// a forgotten password, login times. Every case runs on SQLite and on PostgreSQL.
#include "accounts/AccountStore.h"
#include "store/Database.h"

#include "StoreEngines.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using cr::AccountStore;

// Each test gets a new empty store on the engine given by the parameter and runs both schema steps
// in order before the test body.
class AccountStoreTest : public ::testing::TestWithParam<crtest::Engine> {
protected:
    void SetUp() override
    {
        CR_FRESH_STORE(url, GetParam(), Dir.path());
        Db.Open(*url);
        Db.Migrate({AccountStore::Schema(), AccountStore::NameKeysAndValidation()});
    }
    // Inserts an account with a hashed password and then writes its details, returning the new id.
    std::int32_t Add(const std::string &name, const AccountStore::Details &details)
    {
        AccountStore store(Db);
        const std::int32_t id = store.Insert(name, cr::PasswordHasher::Make("secret12", 1));
        store.SetDetails(id, details);
        return id;
    }
    // ShowLocation keeps its default here; the location test relies on that default showing the
    // location.
    static AccountStore::Details Bob()
    {
        AccountStore::Details d;
        d.FirstName = "Bob";
        d.LastName = "Stone";
        d.Email = "bob@example.org";
        d.Location = "Lisbon";
        d.SexId = 1;
        return d;
    }

    QTemporaryDir Dir;
    cr::Database Db;
};

} // namespace

// The account is marked validated before the address changes, so the final EmailValidated == false
// shows that ChangeEmail clears the flag. ChangeProfile's fields are read back as first name, last
// name, location, avatar, sex and show-location, in that order. An unknown id gives no profile.
TEST_P(AccountStoreTest, ProfileChangesAndANewAddressAreReadBack)
{
    AccountStore store(Db);
    const std::int32_t id = Add("bob", Bob());
    store.MarkValidated(id);
    store.ChangeProfile(id, {"Robert", "Stone-Smith", "Porto", 7, 2, false});
    store.ChangeEmail(id, "robert@example.org");

    const auto p = store.ProfileOf(id);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->LoginName, "bob");
    EXPECT_EQ(p->FirstName, "Robert");
    EXPECT_EQ(p->LastName, "Stone-Smith");
    EXPECT_EQ(p->Location, "Porto");
    EXPECT_EQ(p->AvatarId, 7);
    EXPECT_EQ(p->SexId, 2);
    EXPECT_FALSE(p->ShowLocation);
    EXPECT_EQ(p->Email, "robert@example.org");
    EXPECT_FALSE(p->EmailValidated) << "a new address waits for its validation";
    EXPECT_TRUE(p->ChatAllowed);
    EXPECT_EQ(p->AllInsLeft, 2);
    EXPECT_FALSE(store.ProfileOf(id + 100).has_value());
}

TEST_P(AccountStoreTest, OthersSeeTheLocationOnlyWhenShownAndChatNeedsTheAccountsPermission)
{
    AccountStore store(Db);
    const std::int32_t shown = Add("bob", Bob());
    AccountStore::Details hiddenDetails = Bob();
    hiddenDetails.Email = "eve@example.org";
    hiddenDetails.ShowLocation = false;
    const std::int32_t hidden = Add("eve", hiddenDetails);
    EXPECT_EQ(store.ShownLocation(shown), "Lisbon");
    EXPECT_EQ(store.ShownLocation(hidden), "");
    EXPECT_EQ(store.ShownLocation(hidden + 100), "") << "no account";

    EXPECT_TRUE(store.ChatAllowed(shown));
    // The permission is a column of the users row, so it is changed directly in the database to
    // show that ChatAllowed reads it.
    Db.Exec(QStringLiteral("UPDATE users SET chat_allowed = 0 WHERE id = ?"), {shown});
    EXPECT_FALSE(store.ChatAllowed(shown));
    EXPECT_FALSE(store.ChatAllowed(hidden + 100)) << "no account";
}

// FindForRecovery takes the login name, first name, last name, address, location and sex, in that
// order. A wrong sex or a wrong address gives no match, and so does a disabled account even when
// every detail is right.
TEST_P(AccountStoreTest, LookupsFindOnlyActiveAccountsAndRecoveryNeedsEveryDetail)
{
    AccountStore store(Db);
    const std::int32_t bob = Add("bob", Bob());
    EXPECT_EQ(store.FindActive("bob"), bob);
    EXPECT_FALSE(store.FindActive("nobody").has_value());

    // Names and the location match whatever their case; the other details exactly.
    EXPECT_EQ(store.FindForRecovery({"bob", "BOB", "stone", "bob@example.org", "LISBON", 1}), bob);
    EXPECT_FALSE(store.FindForRecovery({"bob", "Bob", "Stone", "bob@example.org", "Lisbon", 2}).has_value());
    EXPECT_FALSE(store.FindForRecovery({"bob", "Bob", "Stone", "bo@example.org", "Lisbon", 1}).has_value());

    Db.Exec(QStringLiteral("UPDATE users SET status = ? WHERE id = ?"), {AccountStore::Disabled, bob});
    EXPECT_FALSE(store.FindActive("bob").has_value());
    EXPECT_FALSE(store.FindForRecovery({"bob", "Bob", "Stone", "bob@example.org", "Lisbon", 1}).has_value());
}

// Before any login LastLoginAt is an invalid QDateTime and the total is 0. AddLoggedSeconds adds
// to the total, 90 + 30 = 120, and the stored time is compared in UTC.
TEST_P(AccountStoreTest, LoginTimesAddUp)
{
    AccountStore store(Db);
    const std::int32_t bob = Add("bob", Bob());
    const auto fresh = store.LoginTimesOf(bob);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FALSE(fresh->LastLoginAt.isValid()) << "never logged in";
    EXPECT_EQ(fresh->TotalLoggedSeconds, 0);

    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    store.SetLastLogin(bob, at);
    store.AddLoggedSeconds(bob, 90);
    store.AddLoggedSeconds(bob, 30);
    const auto times = store.LoginTimesOf(bob);
    ASSERT_TRUE(times.has_value());
    EXPECT_EQ(times->LastLoginAt.toUTC(), at);
    EXPECT_EQ(times->TotalLoggedSeconds, 120);
}

// Each TEST_P above runs once per engine, and each run is named after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, AccountStoreTest, crtest::BothEngines(), crtest::EngineName);
