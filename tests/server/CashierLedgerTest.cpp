// The ledger the cashier and the tables share: reservations, transfers, refusals that
// change nothing, and the journal adding up to the balances under concurrent moves. Every
// case runs on SQLite and on PostgreSQL (a server the test starts itself).
#include "cashier/CashierSchema.h"
#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "protocol/BadRequest.h"
#include "store/Database.h"
#include "store/DatabaseUrl.h"

#include "StoreEngines.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

using cr::DatabaseUrl;
using cr::Ledger;
using cr::Money;

// Parameterised by store engine, so every test below runs once per engine, each time on a fresh
// fixture and so a fresh, empty ledger.
class LedgerTest : public ::testing::TestWithParam<DatabaseUrl::Engine> {
protected:
    void SetUp() override
    {
        // The macro takes the engine and the temporary directory and declares url; the store is
        // opened and then migrated, in that order, before any test body builds a Ledger on Db.
        CR_FRESH_STORE(url, GetParam(), Dir.path());
        Url = *url;
        Db.Open(Url);
        Db.Migrate(cr::CashierSchema::Migrations());
    }
    int Rows() { return Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM cashier_journal"))->toInt(); }
    // Returns the Code of a BadRequest that fn throws, or 0 when fn returns normally; any other
    // exception escapes and fails the test.
    static int CodeOf(const std::function<void()> &fn)
    {
        try {
            fn();
        } catch (const cr::BadRequest &e) {
            return e.Code;
        }
        return 0;
    }

    // Declared before Db, so Db is destroyed first and the store is closed before the temporary
    // directory is removed.
    QTemporaryDir Dir;
    DatabaseUrl Url;
    cr::Database Db;
};

TEST_P(LedgerTest, BuyInIsReservedAndChipsComeBackAsWonOrLost)
{
    Ledger l(Db);
    l.Credit(1, 2, Money::FromWhole(100), "Deposit", "test");
    // Reserving 40 of 100 moves it from Available to Reserved, leaving 60 and 40.
    cr::Balance b = l.ReserveBuyIn(1, 2, Money::FromWhole(40), "Table 101");
    EXPECT_EQ(b.Available, Money::FromWhole(60));
    EXPECT_EQ(b.Reserved, Money::FromWhole(40));
    // The 40 reserved is released and the 55 chips brought back are credited, so Available becomes
    // 60 + 55 = 115 and Reserved 0.
    b = l.ReturnChips(1, 2, Money::FromWhole(40), Money::FromWhole(55), "Table 101");
    EXPECT_EQ(b.Available, Money::FromWhole(115));
    EXPECT_EQ(b.Reserved, 0);

    const int rows = Rows();
    // Nothing is reserved any more, so a second return is refused.
    EXPECT_EQ(CodeOf([&] { l.ReturnChips(1, 2, Money::FromWhole(40), Money::FromWhole(40), "Table 101"); }),
              Ledger::NoReservedMoney);
    // 116 is one more than the 115 available.
    EXPECT_EQ(CodeOf([&] { l.ReserveBuyIn(1, 2, Money::FromWhole(116), "Table 101"); }), 5004);
    // A zero amount, currency type 5 and an amount above MaxAmount all give 5513, and like the two
    // refusals above they leave the row count and the 115 untouched.
    EXPECT_EQ(CodeOf([&] { l.Debit(1, 2, 0, "Cash out", "zero"); }), 5513);
    EXPECT_EQ(CodeOf([&] { l.Credit(1, 5, 1, "Deposit", "no such currency"); }), 5513);
    EXPECT_EQ(CodeOf([&] { l.Credit(1, 2, Money::MaxAmount + 1, "Deposit", "absurd"); }), 5513);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(l.BalanceOf(1, 2).Available, Money::FromWhole(115));
}

TEST_P(LedgerTest, TransferMovesBothSidesOrNeither)
{
    Ledger l(Db);
    l.Credit(1, 2, Money::FromWhole(50), "Deposit", "test");
    // Moves 30 from user 1 to user 2 in currency type 2; the receiver's newest entry names the
    // sender.
    l.Transfer(1, 2, 2, Money::FromWhole(30), "ann", "bob");
    EXPECT_EQ(l.BalanceOf(1, 2).Available, Money::FromWhole(20));
    EXPECT_EQ(l.BalanceOf(2, 2).Available, Money::FromWhole(30));
    const auto in = l.LastEntries(2, 2, 1);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].Kind, "Transfer in");
    EXPECT_EQ(in[0].Comment, "From ann");

    const int rows = Rows();
    // 21 is one more than user 1's remaining 20, and a transfer to oneself is refused as well;
    // neither may change either balance or write a row.
    EXPECT_EQ(CodeOf([&] { l.Transfer(1, 2, 2, Money::FromWhole(21), "ann", "bob"); }), 5004);
    EXPECT_EQ(CodeOf([&] { l.Transfer(1, 1, 2, Money::FromWhole(1), "ann", "ann"); }), 5513);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(l.BalanceOf(1, 2).Available, Money::FromWhole(20));
    EXPECT_EQ(l.BalanceOf(2, 2).Available, Money::FromWhole(30));
}

TEST_P(LedgerTest, ABalanceThatWouldOverflowIsRefused)
{
    Ledger l(Db);
    // No credit here exceeds MaxAmount and none throws, so the balance ends at 1000 times
    // MaxAmount, which the test holds to be exactly MaxBalance.
    for (int i = 0; i < 1000; ++i)
        l.Credit(1, 1, Money::MaxAmount, "Credit", "fill");
    EXPECT_EQ(l.BalanceOf(1, 1).Available, Money::MaxBalance);
    EXPECT_EQ(CodeOf([&] { l.Credit(1, 1, 1, "Credit", "one too many"); }), 5513);
}

// Four threads, each with its own connection to one database file, deposit and withdraw
// at random for three players. Refused withdrawals change nothing; in the end every
// balance equals the sum of its journal rows and no balance is negative.
TEST_P(LedgerTest, JournalSumsMatchBalancesAfterConcurrentMoves)
{
    // Atomic because all four threads update them: applied moves, 5004 refusals and every other
    // error.
    std::atomic<int> done{0}, refused{0}, failed{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            // Each worker opens its own Database on the same Url, so the moves meet only in the
            // store.
            cr::Database db;
            db.Open(Url);
            Ledger l(db);
            // Per-worker seeds 1, 7920, 15839 and 23758 make the users, amounts and kinds repeat
            // from run to run.
            std::mt19937 rng(static_cast<unsigned>(w) * 7919u + 1);
            for (int i = 0; i < 150; ++i) {
                // Users 1 to 3 and whole amounts of 1 to 50; with debits as likely as credits,
                // some withdrawals exceed the balance.
                const std::int32_t user = 1 + static_cast<std::int32_t>(rng() % 3);
                const std::int64_t amount = Money::FromWhole(1 + rng() % 50);
                try {
                    if (rng() % 2)
                        l.Credit(user, 2, amount, "Deposit", "thread");
                    else
                        l.Debit(user, 2, amount, "Cash out", "thread");
                    ++done;
                } catch (const cr::BadRequest &e) {
                    (e.Code == 5004 ? refused : failed)++;
                } catch (...) {
                    ++failed;
                }
            }
        });
    for (std::thread &t : workers)
        t.join();
    EXPECT_EQ(failed.load(), 0);
    // 4 workers × 150 moves = 600, each applied or refused; at least one refusal is required so
    // that path is exercised.
    EXPECT_EQ(done + refused, 600);
    EXPECT_GT(refused.load(), 0);

    cr::Database &db = Db;
    // Each applied move wrote one journal row and each refusal none.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM cashier_journal"))->toInt(), done.load());
    // COALESCE gives 0 for a balance with no journal rows, which must then itself be 0.
    QSqlQuery q = db.Exec(QStringLiteral(
        "SELECT b.user_id, b.available, b.reserved, COALESCE(SUM(j.delta_available), 0), "
        "COALESCE(SUM(j.delta_reserved), 0) FROM cashier_balances b LEFT JOIN cashier_journal j "
        "ON j.user_id = b.user_id AND j.currency_type = b.currency_type GROUP BY b.user_id, "
        "b.currency_type"));
    int users = 0;
    while (q.next()) {
        ++users;
        SCOPED_TRACE(q.value(0).toInt());
        EXPECT_GE(q.value(1).toLongLong(), 0);
        EXPECT_EQ(q.value(1).toLongLong(), q.value(3).toLongLong());
        EXPECT_EQ(q.value(2).toLongLong(), q.value(4).toLongLong());
    }
    EXPECT_EQ(users, 3);
    // Each row's running balance follows from the one before it.
    QSqlQuery rows =
        db.Exec(QStringLiteral("SELECT user_id, delta_available, available_after FROM cashier_journal "
                               "ORDER BY user_id, id"));
    // Summing delta_available per user in id order from 0, since the store began empty, must
    // reproduce each row's available_after.
    std::map<int, std::int64_t> running;
    while (rows.next()) {
        std::int64_t &r = running[rows.value(0).toInt()];
        r += rows.value(1).toLongLong();
        EXPECT_EQ(r, rows.value(2).toLongLong());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LedgerTest, crtest::BothEngines(), crtest::EngineName);

} // namespace
