// Leader board and points, support messages, the all-in reset and transfer orders.
#include "CardRoomTestServer.h"
#include "accounts/AccountsModule.h"
#include "accounts/CommunityHandlers.h"
#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "protocol/ResultCodes.h"
#include "store/Database.h"

using namespace crtest;

namespace {

// Weeks run Monday to the next Monday, so a Wednesday maps to the Monday two days before; months
// and years start on their first day; every end is exclusive and is the start of the next span. An
// unknown type gives an empty result.
TEST(LeaderBoardPeriod, SpansFollowTheCalendar)
{
    const QDate today(2026, 12, 16); // a Wednesday
    struct Row {
        const char *Type;
        QDate From;
        QDate To; // exclusive
    };
    for (const Row &row :
         {Row{"thisweek", {2026, 12, 14}, {2026, 12, 21}}, Row{"previousweek", {2026, 12, 7}, {2026, 12, 14}},
          Row{"thismonth", {2026, 12, 1}, {2027, 1, 1}}, Row{"previousmonth", {2026, 11, 1}, {2026, 12, 1}},
          Row{"thisyear", {2026, 1, 1}, {2027, 1, 1}}, Row{"previousyear", {2025, 1, 1}, {2026, 1, 1}}}) {
        SCOPED_TRACE(row.Type);
        // Period returns a pair of date-times; only their dates are compared here.
        const auto span = cr::CommunityHandlers::Period(row.Type, today);
        ASSERT_TRUE(span);
        EXPECT_EQ(span->first.date(), row.From);
        EXPECT_EQ(span->second.date(), row.To);
    }
    EXPECT_FALSE(cr::CommunityHandlers::Period("lastcentury", today));
}

// Accepted forms are an ISO date, an ISO date-time with milliseconds, month/day/year with slashes
// and day.month.year with dots, all read as UTC; an impossible day of the month or a word gives an
// empty result.
TEST(ClientTimes, ReadTheFormatsClientsSend)
{
    struct Row {
        const char *Text;
        QDateTime Expected; // invalid: refused
    };
    const auto at = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    for (const Row &row :
         {Row{"2008-03-10", at(2008, 3, 10)}, Row{"2008-03-10 14:05:09.250", at(2008, 3, 10, 14, 5, 9, 250)},
          Row{"3/10/2008", at(2008, 3, 10)}, Row{"10.03.2008", at(2008, 3, 10)},
          Row{"2008-02-30", QDateTime()}, Row{"yesterday", QDateTime()}}) {
        SCOPED_TRACE(row.Text);
        const auto t = cr::CommunityHandlers::ParseClientTime(row.Text);
        // A refused text must yield no value, and an accepted one a value equal to the expected
        // UTC time.
        EXPECT_EQ(t.has_value(), row.Expected.isValid());
        if (t) {
            EXPECT_EQ(*t, row.Expected);
        }
    }
}

// Every test starts with two fresh demo accounts and a plain connection logged in as Me; Other is
// the second account, used as a rival or as a transfer target.
class Community : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Start());
        auto &s = Server.Server().Services();
        Me = cr::AccountsModule::CreateDemoAccount(s, "carol", "carol123");
        Other = cr::AccountsModule::CreateDemoAccount(s, "dave", "dave1234");
        Client = std::make_unique<WireClient>(Server.Server(), cr::Transport::Plain);
        ASSERT_EQ(Client->Login("carol", "carol123"), Me);
    }
    std::string MeText() const { return std::to_string(Me); }
    cr::Database &Db() { return Server.Server().Services().Db; }

    TestServer Server;
    std::int32_t Me = 0;
    std::int32_t Other = 0;
    std::unique_ptr<WireClient> Client;
};

TEST_F(Community, LeaderBoardRanksThePeriodsPoints)
{
    auto &s = Server.Server().Services();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Other gets 7 + 8 = 15 points in the period and so ranks above Me's 10.5; Me's 100 points
    // from two years back fall outside this year and are not counted.
    cr::AccountsModule::AddLeaderPoints(s, Me, 10.5, now);
    cr::AccountsModule::AddLeaderPoints(s, Other, 7, now);
    cr::AccountsModule::AddLeaderPoints(s, Other, 8, now);
    cr::AccountsModule::AddLeaderPoints(s, Me, 100, now.addYears(-2)); // outside the period
    Client->Request("api", "<togetleaderboard userid=\"" + MeText() + "\" type=\"thisyear\"/>");
    auto doc = Client->Expect("togetleaderboard");
    const pugi::xml_node board = doc->child("object").child("togetleaderboard");
    EXPECT_STREQ(doc->child("object").attribute("name").value(), "lobby");
    EXPECT_STREQ(board.attribute("requesttype").value(), "thisyear");
    // The reply states the span it used, starting on the first day of the current year.
    EXPECT_EQ(std::string(board.attribute("fromtime").value()), std::to_string(now.date().year()) + "-01-01");
    std::vector<std::pair<std::string, std::string>> rows;
    for (const pugi::xml_node r : board.children("row"))
        rows.emplace_back(r.attribute("loginname").value(), r.attribute("points").value());
    // Points are summed per player and printed with two decimals, highest first.
    EXPECT_EQ(rows,
              (std::vector<std::pair<std::string, std::string>>{{"dave", "15.00"}, {"carol", "10.50"}}));
}

TEST_F(Community, LeaderPointsAnswerWithAMessage)
{
    cr::AccountsModule::AddLeaderPoints(Server.Server().Services(), Me, 12.9,
                                        QDateTime(QDate(2008, 3, 9), QTime(20, 0), Qt::UTC));
    struct Row {
        const char *Label;
        const char *From;
        const char *To;
        int Result;
        const char *Message;
    };
    // The points were added in the evening of the end day, yet a to-time at midnight of that day
    // still counts them, so the range covers whole days. 12.9 points are reported as 12.
    for (const Row &row : {Row{"whole_days", "3/1/2008", "2008-03-09 00:00:00.000", 0,
                               "You have 12 leader points from 2008-03-01 to 2008-03-09."},
                           Row{"reversed", "2008-03-10", "2008-03-09", cr::result::WrongParameter,
                               "Please choose a valid date range."},
                           Row{"unreadable", "soon", "2008-03-09", cr::result::WrongParameter,
                               "Please choose a valid date range."}}) {
        SCOPED_TRACE(row.Label);
        Client->Request("api", "<togetleaderpoints userid=\"" + MeText() + "\" fromtime=\"" + row.From +
                                   "\" totime=\"" + row.To + "\"/>");
        auto doc = Client->Expect("togetleaderpoints");
        const pugi::xml_node reply = doc->child("object").child("togetleaderpoints");
        EXPECT_EQ(reply.attribute("result").as_int(-1), row.Result);
        // Failed requests still carry a message for the client to show, not only a result code.
        EXPECT_STREQ(reply.first_child().attribute("message").value(), row.Message);
    }
}

TEST_F(Community, SupportMessagesAreKept)
{
    // Entities in the request are decoded before the message is stored.
    Client->Request(
        "api", "<apcustomsupport subject=\"Chips &amp; more\" message=\"Where are my &quot;chips&quot;?\"/>");
    auto doc = Client->Expect("apcustomsupport");
    EXPECT_STREQ(doc->child("object").attribute("name").value(), "lobby");
    EXPECT_EQ(doc->child("object").child("apcustomsupport").attribute("result").as_int(-1), 0);
    QSqlQuery q = Db().Exec(QStringLiteral("SELECT user_id, subject, message FROM support_messages"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), Me);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Chips & more"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Where are my \"chips\"?"));

    // A request without a message is refused, and the count below proves nothing was stored for
    // it.
    Client->Request("api", "<apcustomsupport subject=\"x\"/>");
    EXPECT_EQ(Client->Expect("apcustomsupport")
                  ->child("object")
                  .child("apcustomsupport")
                  .attribute("result")
                  .as_int(),
              cr::result::WrongRequestFormat);
    EXPECT_EQ(Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM support_messages"))->toInt(), 1);
}

TEST_F(Community, AllInResetOnlyWhenNoneLeftAndOncePerDay)
{
    const auto reset = [&] {
        Client->Request("api", "<apresetallin userid=\"" + MeText() + "\"/>");
        return Client->Expect("apresetallin")
            ->child("object")
            .child("apresetallin")
            .attribute("result")
            .as_int(-1);
    };
    // Refused while the user still has all-ins left; the reset is only for a user who has run out.
    EXPECT_EQ(reset(), cr::result::WrongRequest); // two still left
    Db().Exec(QStringLiteral("UPDATE users SET all_ins_left = 0 WHERE id = ?"), {Me});
    EXPECT_EQ(reset(), 0);
    // After the reset the server pushes the profile, so the count of 2 reaches the client without
    // another request.
    auto profile = Client->Expect("uogetprofile"); // pushed so the client sees the new count
    EXPECT_EQ(profile->child("object").child("uogetprofile").attribute("leftallins").as_int(), 2);
    // The count is forced back to 0, so the refusal that follows can only come from the
    // once-per-day rule.
    Db().Exec(QStringLiteral("UPDATE users SET all_ins_left = 0 WHERE id = ?"), {Me});
    EXPECT_EQ(reset(), cr::result::WrongRequest);
}

TEST_F(Community, TransferOrdersNameAnExistingOtherPlayerAndStayWithinTheBalance)
{
    // Me holds 30 whole units; the rows below test the limits against that balance.
    cr::Ledger(Db()).Credit(Me, static_cast<int>(cr::CurrencyType::Real), cr::Money::FromWhole(30), "Deposit",
                            "test");
    struct Row {
        const char *Label;
        const char *From;
        const char *To;
        const char *Amount;
        int Result;
    };
    // The same sender login in other letter case is accepted. Once the order for 25 is open, 6
    // more is refused because only 30 - 25 = 5 is left, so open orders count against the balance.
    for (const Row &row :
         {Row{"unknown", "carol", "nobody", "10", cr::result::UserNotFound},
          Row{"self", "carol", "carol", "10", cr::result::WrongParameter},
          Row{"zero", "carol", "dave", "0", cr::result::WrongParameter},
          Row{"negative", "carol", "dave", "-5", cr::result::WrongParameter},
          Row{"from_someone_else", "dave", "carol", "10", cr::result::WrongRequest},
          Row{"far beyond the balance", "carol", "dave", "1000000000", cr::result::NotEnoughMoney},
          Row{"just beyond the balance", "carol", "dave", "31", cr::result::NotEnoughMoney},
          Row{"ok", "Carol", "dave", "25", 0},
          Row{"beyond what the open order leaves", "carol", "dave", "6", cr::result::NotEnoughMoney}}) {
        SCOPED_TRACE(row.Label);
        Client->Request("user", "<uotransfermoneyto userid=\"" + MeText() + "\" amount=\"" + row.Amount +
                                    "\" transferfrom=\"" + row.From + "\" transferto=\"" + row.To + "\"/>");
        EXPECT_EQ(Client->Expect("uotransfermoneyto")
                      ->child("object")
                      .child("uotransfermoneyto")
                      .attribute("result")
                      .as_int(-1),
                  row.Result);
    }
    // Only the one accepted order was stored, from Me to Other, with the amount as requested.
    QSqlQuery q = Db().Exec(QStringLiteral("SELECT user_id, to_user_id, amount FROM transfer_orders"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), Me);
    EXPECT_EQ(q.value(1).toInt(), Other);
    EXPECT_EQ(q.value(2).toInt(), 25);
    EXPECT_FALSE(q.next());
}

} // namespace
