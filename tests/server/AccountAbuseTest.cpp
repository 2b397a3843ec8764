// Accounts under abuse: names that only look new, guessing e-mail validation codes, floods
// of support messages, registrations and password checks from one address.
#include "CardRoomTestServer.h"
#include "accounts/AccountsModule.h"
#include "protocol/ResultCodes.h"
#include "store/Database.h"

#include <QRegularExpression>

using namespace crtest;

namespace {

// Builds the request by concatenation, so name and email are inserted as given and must contain no
// quotes or other XML markup.
std::string Registration(const std::string &name, const std::string &email)
{
    return "<uoregister loginname=\"" + name +
           "\" password=\"secret12\" firstname=\"F\" lastname=\"L\" email=\"" + email +
           "\" showlocation=\"1\" location=\"Oslo\" sexid=\"1\" affiliateid=\"\" advertisementid=\"\"/>";
}

// Waits for the reply to command and reads object/command/@result, giving -1 when that attribute
// is missing.
int ResultOf(WireClient &c, const char *command)
{
    return c.Expect(command)->child("object").child(command).attribute("result").as_int(-1);
}

struct NameRow {
    const char *Label;
    const char *Name;
    int Result;
    const char *Stored; // the name kept when registered
};

// Lets gtest print a row by its Label instead of dumping the struct's bytes in failure messages.
void PrintTo(const NameRow &row, std::ostream *os)
{
    *os << row.Label;
}

class LoginNames : public ::testing::TestWithParam<NameRow> {};

// The demo1 account must already exist, and the first assertion checks this. The rows show that
// blanks at the ends are trimmed, blanks inside and capitals are ignored when names are compared
// (so "demo 1" and "DEMO1" collide with demo1), and names ending in _bot are refused in any case
// and even with a blank before "bot", while "botanist" passes.
TEST_P(LoginNames, AreTrimmedComparedWithoutCaseOrBlanksAndKeepClearOfRobots)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.Server().Services().Db.Scalar(
        QStringLiteral("SELECT id FROM users WHERE login_name = 'demo1'")));
    WireClient c(server.Server(), cr::Transport::Plain);
    c.Handshake();
    c.Request("user", Registration(GetParam().Name, "new@example.org"));
    EXPECT_EQ(ResultOf(c, "uoregister"), GetParam().Result);
    const auto stored = server.Server().Services().Db.Scalar(
        QStringLiteral("SELECT login_name FROM users WHERE email = 'new@example.org'"));
    // No row with the new address means nothing was stored, which is read here as the empty
    // string.
    EXPECT_EQ(stored ? stored->toString().toStdString() : std::string(), GetParam().Stored);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoginNames,
    ::testing::Values(NameRow{"blank", " ", cr::result::WrongLoginName, ""},
                      NameRow{"blanks_only", "   ", cr::result::WrongLoginName, ""},
                      NameRow{"trailing_blank", "demo1 ", cr::result::LoginTaken, ""},
                      NameRow{"leading_blank", " demo1", cr::result::LoginTaken, ""},
                      NameRow{"blank_inside", "demo 1", cr::result::LoginTaken, ""},
                      NameRow{"capitals", "DEMO1", cr::result::LoginTaken, ""},
                      NameRow{"robot_name", "Ada_bot", cr::result::WrongLoginName, ""},
                      NameRow{"robot_naming_any_case", "Zed_BOT", cr::result::WrongLoginName, ""},
                      NameRow{"robot_naming_with_blank", "Zed_ bot", cr::result::WrongLoginName, ""},
                      NameRow{"new_name_trimmed", " newbie ", 0, "newbie"},
                      NameRow{"bot_inside_is_fine", "botanist", 0, "botanist"}),
    [](const auto &info) { return std::string(info.param.Label); });

class EmailValidation : public ::testing::Test {
protected:
    // adjust edits the configuration before the server starts. Every test must call Start first:
    // it creates the val1 account directly in the store, then logs in over the wire, and the login
    // must return that account's id.
    void Start(const std::function<void(cr::ServerConfig &)> &adjust = {})
    {
        Server = std::make_unique<TestServer>(adjust);
        ASSERT_TRUE(Server->Start());
        Me = cr::AccountsModule::CreateDemoAccount(Server->Server().Services(), "val1", "val1pass");
        Client = std::make_unique<WireClient>(Server->Server(), cr::Transport::Plain);
        ASSERT_EQ(Client->Login("val1", "val1pass"), Me);
    }
    // Asks for a new address and returns the code the server wrote to its log.
    std::string NewCode(const std::string &email)
    {
        Client->Request("user",
                        "<uochangeemail userid=\"" + std::to_string(Me) + "\" email=\"" + email + "\"/>");
        EXPECT_EQ(ResultOf(*Client, "uochangeemail"), 0);
        // The address is regex-escaped so that its dot matches only a dot. The loop keeps the last
        // match, so after a second request for a code the newest code is returned, not the first
        // one logged.
        QRegularExpression line(QStringLiteral("validation code for user %1 \\(%2\\): (\\d+)")
                                    .arg(Me)
                                    .arg(QRegularExpression::escape(QString::fromStdString(email))));
        QString code;
        for (auto it = line.globalMatch(Server->LogText()); it.hasNext();)
            code = it.next().captured(1);
        return code.toStdString();
    }
    int Validate(const std::string &code)
    {
        Client->Request("user", "<uovalidateemail userid=\"" + std::to_string(Me) + "\" validationcode=\"" +
                                    code + "\"/>");
        return ResultOf(*Client, "uovalidateemail");
    }
    // Returns a different six-digit code k steps after the real one, wrapping within
    // 100000..999999: for 999999 and k = 1, (899999 + 1) % 900000 = 0, which gives 100000. code
    // must parse as a number in that range.
    static std::string Wrong(const std::string &code, int k)
    {
        return std::to_string(100000 + (std::stoi(code) - 100000 + k) % 900000);
    }
    // Reads the flag straight from the users table; the dereference assumes that Me's row exists.
    bool Validated()
    {
        return Server->Server()
                   .Services()
                   .Db.Scalar(QStringLiteral("SELECT email_validated FROM users WHERE id = ?"), {Me})
                   ->toInt() == 1;
    }

    std::unique_ptr<TestServer> Server;
    std::unique_ptr<WireClient> Client;
    int Me = 0;
};

// Four wrong guesses stay within the per-code limit, so the real code still works afterwards.
TEST_F(EmailValidation, TheRightCodeAfterAFewWrongOnesIsAccepted)
{
    Start();
    const std::string code = NewCode("val@example.org");
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(Validate(Wrong(code, k)), cr::result::WrongValidationCode);
    EXPECT_EQ(Validate(code), 0);
    EXPECT_TRUE(Validated());
}

// The fifth wrong guess voids the code, and even the right one is refused from then on. Asking
// again issues a new code that works.
TEST_F(EmailValidation, FiveWrongGuessesVoidTheCode)
{
    Start();
    const std::string code = NewCode("val@example.org");
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(Validate(Wrong(code, k)), cr::result::WrongValidationCode);
    EXPECT_EQ(Validate(code), cr::result::WrongValidationCode);
    EXPECT_FALSE(Validated());
    // A new code (asked for with the same address) works.
    const std::string fresh = NewCode("val@example.org");
    EXPECT_EQ(Validate(fresh), 0);
    EXPECT_TRUE(Validated());
}

// The per-code limit is raised to 100 so that only the hourly cap of 3 applies. After three wrong
// guesses the right code is refused, and a code for another address is refused too, because the
// cap counts guesses and not codes.
TEST_F(EmailValidation, GuessesPerHourAreCappedWhateverTheCode)
{
    Start([](cr::ServerConfig &c) {
        c.ValidationAttemptsPerCode = 100;
        c.ValidationAttemptsPerHour = 3;
    });
    std::string code = NewCode("val@example.org");
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(Validate(Wrong(code, k)), cr::result::WrongValidationCode);
    EXPECT_EQ(Validate(code), cr::result::WrongValidationCode);
    code = NewCode("val2@example.org"); // a fresh code does not open a fresh hour
    EXPECT_EQ(Validate(code), cr::result::WrongValidationCode);
    EXPECT_FALSE(Validated());
}

TEST_F(EmailValidation, CodesExpire)
{
    Start();
    const std::string code = NewCode("val@example.org");
    // Moves the time the code was issued three days back, without waiting, so that the code has
    // expired.
    Server->Server().Services().Db.Exec(
        QStringLiteral("UPDATE users SET validation_issued_at = ? WHERE id = ?"),
        {QDateTime::currentDateTimeUtc().addDays(-3).toString(Qt::ISODate), Me});
    EXPECT_EQ(Validate(code), cr::result::WrongValidationCode);
    EXPECT_FALSE(Validated());
}

// Seven support messages from one unauthenticated connection: exactly five are accepted, the last
// is refused with WrongRequest, and only five rows are stored.
TEST(AddressRates, SupportMessagesBeforeLoginAreLimitedPerAddress)
{
    TestServer server;
    ASSERT_TRUE(server.Start());
    WireClient c(server.Server(), cr::Transport::Plain);
    c.Handshake();
    std::vector<int> results;
    for (int i = 0; i < 7; ++i) {
        c.Request("api", "<apcustomsupport subject=\"s\" message=\"help " + std::to_string(i) + "\"/>");
        results.push_back(ResultOf(c, "apcustomsupport"));
    }
    EXPECT_EQ(std::count(results.begin(), results.end(), 0), 5);
    EXPECT_EQ(results.back(), cr::result::WrongRequest);
    EXPECT_EQ(server.Server()
                  .Services()
                  .Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM support_messages"))
                  ->toInt(),
              5);
}

TEST(AddressRates, RegistrationsAndPasswordChecksAreLimitedPerAddress)
{
    // Small bursts keep the loops short: every new connection comes from the same test address, so
    // the third registration and the fourth password check go over the limits.
    TestServer server([](cr::ServerConfig &c) {
        c.RegistrationBurst = 2;
        c.PasswordCheckBurst = 3;
    });
    ASSERT_TRUE(server.Start());
    std::vector<int> registered;
    for (int i = 0; i < 3; ++i) {
        WireClient c(server.Server(), cr::Transport::Plain);
        c.Handshake();
        c.Request("user",
                  Registration("reg" + std::to_string(i), "reg" + std::to_string(i) + "@example.org"));
        registered.push_back(ResultOf(c, "uoregister"));
    }
    EXPECT_EQ(registered, (std::vector<int>{0, 0, cr::result::RegisterFailed}));

    cr::AccountsModule::CreateDemoAccount(server.Server().Services(), "pat", "pat12345");
    std::vector<int> logins;
    for (int i = 0; i < 4; ++i) {
        WireClient c(server.Server(), cr::Transport::Plain);
        // Login returns the user's id, or 0 when refused; the account was created in the store
        // directly, so only these four logins count as password checks.
        logins.push_back(c.Login("pat", "pat12345"));
    }
    EXPECT_GT(logins[2], 0);
    EXPECT_EQ(logins[3], 0); // the right password, but this address has had its share
}

} // namespace
