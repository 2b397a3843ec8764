// The cashier's commands driven through the dispatcher: exact reply shapes, refusals that
// store nothing, deposit limits over time, history in both forms and play chips; on SQLite
// and on PostgreSQL.
#include "LobbyCashierRig.h"
#include "StoreEngines.h"

#include "cashier/Ledger.h"
#include "cashier/Money.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using crtest::Parsed;
using crtest::Rig;

// The session's logged-in user; every command names userid 7 to match, and the refusal test asks
// about 8 instead.
constexpr std::int32_t Me = 7;

// The card element is nested inside the deposit; currency type defaults to 2.
std::string DepositXml(const std::string &amount, const std::string &card, const std::string &currency = "2")
{
    return "<aodeposit userid=\"7\" currencytypeid=\"" + currency + "\" amount=\"" + amount + "\">" + card +
           "</aodeposit>";
}

std::string Card(const std::string &kind, const std::string &number, const std::string &cvv,
                 const std::string &month = "12", const std::string &year = "30")
{
    return "<card name=\"" + kind + "\" number=\"" + number + "\" cvv=\"" + cvv + "\" expmonth=\"" + month +
           "\" expyear=\"" + year + "\"/>";
}

// A complete address the server accepts; deposits are refused until it is stored, and the address
// test builds its bad cases by replacing one attribute of it.
const std::string Address = "<aochangemailingaddress userid=\"7\" firstname=\"Ann\" lastname=\"Lee\" "
                            "address1=\"1 Main St\" address2=\"\" city=\"Albany\" countryid=\"840\" "
                            "stateid=\"34\" province=\"\" zip=\"12207\" phone=\"+1 518 555 0100\"/>";

// The rig's database: in memory for SQLite, a fresh PostgreSQL database otherwise (empty
// when the server cannot start; SetUp then skips).
QString RigStore(crtest::Engine engine)
{
    if (engine == crtest::Engine::Sqlite)
        return QStringLiteral(":memory:");
    const auto url = cr::test::PostgresTestServer::Instance().FreshDatabase();
    // Falling back to :memory: keeps the Rig constructible; SetUp tells the cases apart by the
    // opened store's dialect.
    return url ? url->Display() : QStringLiteral(":memory:");
}

class CashierRequests : public ::testing::TestWithParam<crtest::Engine> {
protected:
    void SetUp() override
    {
        // A PostgreSQL instance that got the in-memory fallback is skipped with the server's
        // reason rather than testing SQLite twice.
        if (GetParam() == crtest::Engine::Postgres && !R.Db.Dialect().IsPostgres())
            GTEST_SKIP() << "PostgreSQL cannot start here: "
                         << cr::test::PostgresTestServer::Instance().Why().toStdString();
    }
    // Replies come back inside an object named cashier, as the exact-reply checks show.
    std::string Ask(const std::string &command) { return R.Request(S, "account", command); }
    int ResultOf(const std::string &command)
    {
        // Gives -1 when the command has no result attribute, a value no expected code equals.
        return Parsed(Ask(command)).Command.attribute("result").as_int(-1);
    }
    std::int64_t Real() { return cr::Ledger(R.Db).BalanceOf(Me, 2).Available; }
    int JournalRows() { return R.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM cashier_journal"))->toInt(); }

    // R is declared before S, so it is built first and S can be bound to R.Connect(Me).
    Rig R{RigStore(GetParam())};
    cr::Session &S = R.Connect(Me);
};

TEST_P(CashierRequests, BalanceInfoListsEveryCurrencyTypeWithItsReservation)
{
    cr::Ledger ledger(R.Db);
    // 125.00 credited and 25.00 reserved: balance shows only the available 100.00, and currency
    // types 1, 3 and 4 appear with zeros though they have no rows.
    ledger.Credit(Me, 2, 1250000, "Deposit", "test");
    ledger.ReserveBuyIn(Me, 2, 250000, "Table 101");
    EXPECT_EQ(Ask("<aogetbalanceinfo userid=\"7\"/>"),
              "<object name=\"cashier\"><aogetbalanceinfo result=\"0\">"
              "<balance currencytypeid=\"1\" balance=\"0.00\" reserved=\"0.00\"/>"
              "<balance currencytypeid=\"2\" balance=\"100.00\" reserved=\"25.00\"/>"
              "<balance currencytypeid=\"3\" balance=\"0.00\" reserved=\"0.00\"/>"
              "<balance currencytypeid=\"4\" balance=\"0.00\" reserved=\"0.00\"/>"
              "</aogetbalanceinfo></object>");
}

struct DepositCase {
    const char *Label;
    std::string Command;
    int Expected;
};

TEST_P(CashierRequests, DepositIsCreditedOnlyForAGoodCardWithinTheLimits)
{
    // With an address on file each case fails on its own fault, not on the missing address.
    ASSERT_EQ(ResultOf(Address), 0);
    // 19.99 and 600.01 are refused while 20 and 600 pass elsewhere, so one deposit may be 20 to
    // 600; play money shares that 5012, unparsable or negative amounts give 5513 and a missing
    // attribute 5510.
    const DepositCase cases[] = {
        {"bad check digit", DepositXml("100.00", Card("visa", "4111111111111112", "123")), 5013},
        {"expired card", DepositXml("100.00", Card("visa", "4111111111111111", "123", "11", "26")), 5013},
        {"card the processor declines", DepositXml("100.00", Card("visa", "4000000000000002", "123")), 5013},
        {"no cvv", DepositXml("100.00", Card("visa", "4111111111111111", "")), 5013},
        {"no card at all", DepositXml("100.00", ""), 5014},
        {"unknown brand", DepositXml("100.00", Card("amex", "378282246310005", "1234")), 5014},
        {"below the minimum", DepositXml("19.99", Card("visa", "4111111111111111", "123")), 5012},
        {"above the maximum", DepositXml("600.01", Card("visa", "4111111111111111", "123")), 5012},
        {"negative amount", DepositXml("-100.00", Card("visa", "4111111111111111", "123")), 5513},
        {"absurd amount", DepositXml("lots", Card("visa", "4111111111111111", "123")), 5513},
        {"play money", DepositXml("100.00", Card("visa", "4111111111111111", "123"), "1"), 5012},
        {"missing amount",
         "<aodeposit userid=\"7\" currencytypeid=\"2\">" + Card("visa", "4111111111111111", "123") +
             "</aodeposit>",
         5510},
    };
    for (const DepositCase &c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(ResultOf(c.Command), c.Expected);
        // After each case: nothing credited and no journal row written.
        EXPECT_EQ(Real(), 0);
        EXPECT_EQ(JournalRows(), 0);
    }

    EXPECT_EQ(Ask(DepositXml("100.00", Card("visa", "4111111111111111", "123"))),
              "<object name=\"cashier\"><aodeposit result=\"0\" currencytypeid=\"2\" amount=\"100.00\" "
              "newamount=\"100.00\"/></object>");
    // A $-prefixed whole amount on a firepay card without CVV is accepted; 100 + 20 = 120.00, or
    // 1200000 units.
    EXPECT_EQ(ResultOf(DepositXml("$20", Card("firepay", "9000000000000001", ""))), 0);
    EXPECT_EQ(Real(), 1200000);
}

TEST_P(CashierRequests, DepositNeedsAMailingAddressOnFile)
{
    // Without an address even a valid card is refused, with the same code as the amount limits.
    EXPECT_EQ(ResultOf(DepositXml("100.00", Card("visa", "4111111111111111", "123"))), 5012);
    EXPECT_EQ(JournalRows(), 0);
}

TEST_P(CashierRequests, DepositLimitsCountRollingDaysWeeksAndMonths)
{
    ASSERT_EQ(ResultOf(Address), 0);
    // R.NowMs is the Rig's clock; each step sets it, so the windows are measured in simulated
    // milliseconds.
    const std::int64_t day0 = R.NowMs;
    const std::int64_t day = 24LL * 3600 * 1000;
    struct Step {
        const char *Label;
        std::int64_t At;
        const char *Amount;
        int Expected;
    };
    // Day: 600 then 20 a second later makes 620, refused; exactly one day on, the first 600 no
    // longer counts. Week: 600 + 600 + 300 = 1500, so 20 on day 3 is refused; on day 7 the day-0
    // deposit has left, giving 900 + 300 = 1200. Month: 600 + 600 + 300 + 300 + 200 = 2000 by day
    // 8, so 20 more is refused; on day 31 the day-0 600 has left.
    const Step steps[] = {
        {"first day up to the daily limit", day0, "600", 0},
        {"over the daily limit", day0 + 1000, "20", 5012},
        {"next day", day0 + day, "600", 0},
        {"third day up to the weekly limit", day0 + 2 * day, "300", 0},
        {"over the weekly limit", day0 + 3 * day, "20", 5012},
        {"first deposit left the week", day0 + 7 * day, "300", 0},
        {"up to the monthly limit", day0 + 8 * day, "200", 0},
        {"over the monthly limit", day0 + 8 * day + 1000, "20", 5012},
        {"first deposit left the month", day0 + 31 * day, "20", 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.Label);
        R.NowMs = s.At;
        EXPECT_EQ(ResultOf(DepositXml(s.Amount, Card("visa", "4242424242424242", "123"))), s.Expected);
    }
    EXPECT_EQ(Real(), cr::Money::FromWhole(600 + 600 + 300 + 300 + 200 + 20));
}

TEST_P(CashierRequests, CardNumberAndCvvAreNeitherStoredNorLogged)
{
    QTemporaryDir dir;
    // Opened before any request, so whatever the deposits log lands in this file.
    ASSERT_TRUE(R.Log.Open((dir.path() + "/cardroomd.log").toStdString()));
    ASSERT_EQ(ResultOf(Address), 0);
    ASSERT_EQ(ResultOf(DepositXml("50", Card("visa", "4111111111111111", "737"))), 0);
    // The declined card must store nothing, so the query finds exactly one row.
    ASSERT_EQ(ResultOf(DepositXml("50", Card("visa", "4000000000000002", "737"))), 5013);

    QSqlQuery q =
        R.Db.Exec(QStringLiteral("SELECT kind, comment, reference, card_last4 FROM cashier_journal"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Deposit");
    // The journal keeps the brand and last four digits; the reference must not contain 4111.
    EXPECT_EQ(q.value(1).toString(), "VISA ending 1111");
    EXPECT_EQ(q.value(3).toString(), "1111");
    EXPECT_FALSE(q.value(2).toString().contains("4111"));
    EXPECT_FALSE(q.next());

    R.Log.FlushTimerTimer(); // what the flush timer would write by now
    QFile log(dir.path() + "/cardroomd.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_FALSE(text.isEmpty());
    // Neither full number nor the CVV attribute as sent may appear; the non-empty check above
    // keeps this from passing on an empty file.
    for (const char *secret : {"4111111111111111", "4000000000000002", "cvv=\"737\""})
        EXPECT_FALSE(text.contains(secret)) << secret;
}

TEST_P(CashierRequests, WithdrawalTakesNoMoreThanTheAvailableBalance)
{
    cr::Ledger(R.Db).Credit(Me, 2, 1000000, "Deposit", "test");
    EXPECT_EQ(Ask("<aowithdrawal userid=\"7\" currencytypeid=\"2\" amount=\"30.00\"/>"),
              "<object name=\"cashier\"><aowithdrawal result=\"0\" currencytypeid=\"2\" amount=\"30.00\" "
              "newamount=\"70.00\"/></object>");
    const int rows = JournalRows();
    // 70.01 is one hundredth over the 70.00 available; 0.05, currency type 1 and a negative amount
    // give 5513; none moves money or writes a row.
    EXPECT_EQ(ResultOf("<aowithdrawal userid=\"7\" currencytypeid=\"2\" amount=\"70.01\"/>"), 5004);
    EXPECT_EQ(ResultOf("<aowithdrawal userid=\"7\" currencytypeid=\"2\" amount=\"0.05\"/>"), 5513);
    EXPECT_EQ(ResultOf("<aowithdrawal userid=\"7\" currencytypeid=\"1\" amount=\"1.00\"/>"), 5513);
    EXPECT_EQ(ResultOf("<aowithdrawal userid=\"7\" currencytypeid=\"2\" amount=\"-5\"/>"), 5513);
    EXPECT_EQ(Real(), 700000);
    EXPECT_EQ(JournalRows(), rows);
    // Withdrawing the whole available balance is allowed.
    EXPECT_EQ(ResultOf("<aowithdrawal userid=\"7\" currencytypeid=\"2\" amount=\"70\"/>"), 0);
    EXPECT_EQ(Real(), 0);
}

TEST_P(CashierRequests, HistoryGivesTheLastEntriesOrADateRange)
{
    // The lambda reads the Rig's clock, so each entry is stamped with the R.NowMs set just before
    // it.
    cr::Ledger ledger(R.Db, [this] { return R.NowMs; });
    R.NowMs = crtest::Utc(2026, 5, 1, 9, 30);
    ledger.Credit(Me, 2, 1000000, "Deposit", "VISA ending 1111");
    R.NowMs = crtest::Utc(2026, 5, 10, 23, 59);
    ledger.Debit(Me, 2, 250000, "Cash out", "Cash out request");
    R.NowMs = crtest::Utc(2026, 5, 11, 0, 0);
    ledger.ReserveBuyIn(Me, 2, 100000, "Table 101");
    ledger.Credit(Me, 3, 50000, "Bonus", "Welcome");

    // toplast=2 gives the two newest currency type 2 entries, newest first, whatever dates are
    // sent with it; the currency type 3 bonus stays out.
    const Parsed last(
        Ask("<aogethistory userid=\"7\" currencytypeid=\"2\" toplast=\"2\" datestart=\"1899-12-30\" "
            "dateend=\"1899-12-30\" />"));
    EXPECT_EQ(std::string(last.Object.attribute("name").value()), "cashier");
    EXPECT_EQ(last.Attr("currencyid"), "2");
    std::vector<std::string> types;
    for (pugi::xml_node e : last.Command.children())
        types.push_back(e.attribute("type").value());
    EXPECT_EQ(types, (std::vector<std::string>{"Table buy-in", "Cash out"}));
    // The buy-in is a debit of 10.00 naming the table, and balance is the available amount after
    // it: 100 − 25 − 10 = 65.00.
    const pugi::xml_node newest = last.Command.first_child();
    EXPECT_STREQ(newest.attribute("date").value(), "05/11/2026 00:00:00");
    EXPECT_STREQ(newest.attribute("comment").value(), "Chips taken to Table 101");
    EXPECT_STREQ(newest.attribute("amount").value(), "-10.00");
    EXPECT_STREQ(newest.attribute("balance").value(), "65.00");

    // With toplast=0 the range is used and both end days are included: the cash out one minute
    // before midnight on the last day is in, the buy-in at the next midnight is out.
    const Parsed range(
        Ask("<aogethistory userid=\"7\" currencytypeid=\"2\" toplast=\"0\" datestart=\"2026-05-01\" "
            "dateend=\"2026-05-10\" />"));
    types.clear();
    for (pugi::xml_node e : range.Command.children())
        types.push_back(e.attribute("type").value());
    EXPECT_EQ(types, (std::vector<std::string>{"Deposit", "Cash out"}));

    // A month of 13, and currency type 9 below, are both refused.
    EXPECT_EQ(
        ResultOf("<aogethistory userid=\"7\" currencytypeid=\"2\" toplast=\"0\" datestart=\"2026-13-01\" "
                 "dateend=\"2026-05-10\" />"),
        5513);
    EXPECT_EQ(
        ResultOf("<aogethistory userid=\"7\" currencytypeid=\"9\" toplast=\"5\" datestart=\"2026-05-01\" "
                 "dateend=\"2026-05-10\" />"),
        5513);
}

TEST_P(CashierRequests, PlayChipsComeOnlyForALowBalanceAndAtMostEveryTwentyMinutes)
{
    const std::string topUp = "<aochangebalance userid=\"7\" currencytypeid=\"1\" amount=\"1000\" type=\"1\" "
                              "reason=\"Player request\"/>";
    const Parsed first(Ask(topUp));
    EXPECT_EQ(first.Attr("result"), "0");
    EXPECT_EQ(first.Attr("newamount"), "1000.00");
    // A fresh balance list follows in the same reply, so the client's cashier updates.
    const pugi::xml_node balances = first.Command.next_sibling();
    ASSERT_STREQ(balances.name(), "aogetbalanceinfo");
    EXPECT_STREQ(balances.first_child().attribute("balance").value(), "1000.00");

    EXPECT_EQ(ResultOf(topUp), 5012); // 1000 is not a low balance
    // Leaves 100, a low balance; 10 minutes after the first grant is refused, 10 + 11 = 21
    // accepted, giving 100 + 1000 = 1100.
    cr::Ledger(R.Db).Debit(Me, 1, cr::Money::FromWhole(900), "Lost", "at a table");
    R.NowMs += 10 * 60 * 1000;
    EXPECT_EQ(ResultOf(topUp), 5012); // too soon
    R.NowMs += 11 * 60 * 1000;
    EXPECT_EQ(ResultOf(topUp), 0);
    EXPECT_EQ(cr::Ledger(R.Db).BalanceOf(Me, 1).Available, cr::Money::FromWhole(1100));

    cr::Ledger(R.Db).Debit(Me, 1, cr::Money::FromWhole(1100), "Lost", "at a table");
    // Balance 0 after 21 more minutes, so the refusals come only from currency type 2 and from the
    // amount.
    R.NowMs += 21 * 60 * 1000;
    EXPECT_EQ(ResultOf("<aochangebalance userid=\"7\" currencytypeid=\"2\" amount=\"1000\" type=\"1\" "
                       "reason=\"x\"/>"),
              5513);
    EXPECT_EQ(ResultOf("<aochangebalance userid=\"7\" currencytypeid=\"1\" amount=\"1000000\" type=\"1\" "
                       "reason=\"x\"/>"),
              5513);
    EXPECT_EQ(cr::Ledger(R.Db).BalanceOf(Me, 1).Available, 0);
}

TEST_P(CashierRequests, MailingAddressIsCheckedBeforeItIsStored)
{
    struct Case {
        const char *Label;
        const char *Replace;
        const char *With;
        int Expected;
    };
    // 101 characters, refused where the 9-character street is accepted.
    static const std::string longStreet(101, 'x');
    const Case bad[] = {
        {"unknown country", "countryid=\"840\"", "countryid=\"999\"", 5513},
        {"United States without a state", "stateid=\"34\"", "stateid=\"0\"", 5513},
        {"outside-the-USA entry for a US address", "stateid=\"34\"", "stateid=\"1\"", 5513},
        {"US state for another country", "countryid=\"840\"", "countryid=\"250\"", 5513},
        {"no address line", "address1=\"1 Main St\"", "address1=\"\"", 5513},
        {"empty first name", "firstname=\"Ann\"", "firstname=\"\"", 5513},
        {"empty zip", "zip=\"12207\"", "zip=\"\"", 5513},
        {"missing city", "city=\"Albany\" ", "", 5510},
        {"letters in the phone", "+1 518 555 0100", "call me", 5513},
        {"overlong street", "1 Main St", longStreet.c_str(), 5513},
    };
    // Each variant changes one attribute of the good address; a missing attribute gives 5510, a
    // bad value 5513, and none stores a row.
    for (const Case &c : bad) {
        SCOPED_TRACE(c.Label);
        std::string command = Address;
        command.replace(command.find(c.Replace), std::strlen(c.Replace), c.With);
        EXPECT_EQ(ResultOf(command), c.Expected);
        EXPECT_FALSE(R.Db.Scalar(QStringLiteral("SELECT 1 FROM cashier_addresses")).has_value());
    }

    // Before anything is stored the reply still succeeds, with empty texts and zero ids.
    EXPECT_EQ(Ask("<aogetmailingaddress userid=\"7\"/>"),
              "<object name=\"cashier\"><aogetmailingaddress result=\"0\" firstname=\"\" lastname=\"\" "
              "address1=\"\" address2=\"\" city=\"\" countryid=\"0\" stateid=\"0\" province=\"\" zip=\"\" "
              "phone=\"\"/></object>");
    EXPECT_EQ(Ask(Address), "<object name=\"cashier\"><aochangemailingaddress result=\"0\"/></object>");
    EXPECT_EQ(
        Ask("<aogetmailingaddress userid=\"7\"/>"),
        "<object name=\"cashier\"><aogetmailingaddress result=\"0\" firstname=\"Ann\" lastname=\"Lee\" "
        "address1=\"1 Main St\" address2=\"\" city=\"Albany\" countryid=\"840\" stateid=\"34\" province=\"\" "
        "zip=\"12207\" phone=\"+1 518 555 0100\"/></object>");
    // Outside the USA the window sends the "outside the USA" state and a province, and
    // one address line may be the second.
    std::string france = Address;
    const std::string us = "countryid=\"840\" stateid=\"34\" province=\"\"";
    france.replace(france.find(us), us.size(), "countryid=\"250\" stateid=\"1\" province=\"Ile-de-France\"");
    const std::string lines = "address1=\"1 Main St\" address2=\"\"";
    france.replace(france.find(lines), lines.size(), "address1=\"\" address2=\"2 rue Haute\"");
    EXPECT_EQ(ResultOf(france), 0);
}

TEST_P(CashierRequests, AnotherUsersIdOrNoLoginIsRefusedAndStoresNothing)
{
    // Connected as user 0, so not logged in; each command is sent both by user 7 about user 8 and
    // by this session.
    cr::Session &stranger = R.Connect(0);
    const char *commands[] = {
        "<aogetbalanceinfo userid=\"8\"/>",
        "<aochangemailingaddress userid=\"8\" firstname=\"A\" lastname=\"B\" address1=\"C\" address2=\"\" "
        "city=\"D\" countryid=\"250\" stateid=\"0\" province=\"\" zip=\"1\" phone=\"1\"/>",
        "<aowithdrawal userid=\"8\" currencytypeid=\"2\" amount=\"1.00\"/>",
        "<aochangebalance userid=\"8\" currencytypeid=\"1\" amount=\"1000\" type=\"1\" reason=\"x\"/>",
        "<aogethistory userid=\"8\" currencytypeid=\"2\" toplast=\"5\" datestart=\"2026-01-01\" "
        "dateend=\"2026-01-02\" />",
    };
    for (const char *command : commands) {
        SCOPED_TRACE(command);
        // Both forms give 5506, and the checks after the loop show neither stored anything.
        EXPECT_EQ(ResultOf(command), 5506);
        EXPECT_EQ(Parsed(R.Request(stranger, "account", command)).Attr("result"), "5506");
    }
    EXPECT_EQ(JournalRows(), 0);
    EXPECT_FALSE(R.Db.Scalar(QStringLiteral("SELECT 1 FROM cashier_addresses")).has_value());
}

INSTANTIATE_TEST_SUITE_P(Engines, CashierRequests, crtest::BothEngines(), crtest::EngineName);

} // namespace
