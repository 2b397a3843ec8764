// Accounts over the wire: registration rules, login, forced logout, profile, passwords,
// e-mail validation, forgotten passwords and player search.
#include "CardRoomTestServer.h"
#include "StoreEngines.h"
#include "accounts/AccountsModule.h"
#include "notes/NotesStore.h"
#include "protocol/ResultCodes.h"
#include "store/Database.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <map>
#include <sys/stat.h>

using namespace crtest;

namespace {

using Attrs = std::map<std::string, std::string>;

// Builds one element with pugixml instead of by concatenation, so attribute values are
// XML-escaped. It is written raw with no declaration, which gives a single line.
std::string Element(const std::string &name, const std::vector<std::pair<std::string, std::string>> &attrs)
{
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child(name.c_str());
    for (const auto &[k, v] : attrs)
        e.append_attribute(k.c_str()).set_value(v.c_str());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Starts from a registration that passes every rule. changes overrides values by key (keys not in
// the list are ignored), and drop removes one attribute entirely, to test a missing field. The
// attributes keep their order.
std::vector<std::pair<std::string, std::string>> RegisterAttrs(const Attrs &changes = {},
                                                               const std::string &drop = {})
{
    std::vector<std::pair<std::string, std::string>> a = {{"loginname", "Alice_1"},
                                                          {"password", "secret12"},
                                                          {"firstname", "Alice"},
                                                          {"lastname", "Smith"},
                                                          {"email", "alice@example.org"},
                                                          {"showlocation", "1"},
                                                          {"location", "Oslo"},
                                                          {"sexid", "2"},
                                                          {"affiliateid", ""},
                                                          {"advertisementid", ""}};
    for (auto &[k, v] : a)
        if (changes.count(k))
            v = changes.at(k);
    std::erase_if(a, [&](const auto &p) { return p.first == drop; });
    return a;
}

// Returns -1 when the reply lacks the result attribute, so a missing attribute never looks like
// success (0).
int Result(const pugi::xml_document &doc, const char *command)
{
    return doc.child("object").child(command).attribute("result").as_int(-1);
}

// The dereference assumes that the COUNT query always yields a row.
int UserCount(cr::CardRoomServer &s)
{
    return s.Services().Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM users"))->toInt();
}

class Accounts : public ::testing::Test {
protected:
    void SetUp() override { StartOn(crtest::Engine::Sqlite); }
    // PostgreSQL runs need a fresh database from the shared test server. When none can be had,
    // GTEST_SKIP records a skip during SetUp, and gtest then does not run the test body.
    void StartOn(crtest::Engine engine)
    {
        std::optional<cr::DatabaseUrl> store;
        if (engine == crtest::Engine::Postgres) {
            QString why;
            store = cr::test::PostgresTestServer::Instance().FreshDatabase(&why);
            if (!store)
                GTEST_SKIP() << "PostgreSQL cannot start here: " << why.toStdString();
        }
        // The configuration changes only for PostgreSQL, where DatabaseFile gets the URL in its
        // display form; SQLite keeps the test server's default.
        Server.emplace([&](cr::ServerConfig &c) {
            if (store)
                c.DatabaseFile = store->Display();
        });
        ASSERT_TRUE(Server->Start());
    }
    // Registers Alice on a fresh connection and returns that connection, logged in.
    std::unique_ptr<WireClient> RegisterAlice()
    {
        auto c = std::make_unique<WireClient>(Server->Server(), cr::Transport::Plain);
        c->Handshake();
        c->Request("user", Element("uoregister", RegisterAttrs()));
        auto doc = c->Expect("uoregister");
        AliceId = doc->child("object").child("uoregister").attribute("userid").as_int();
        EXPECT_GT(AliceId, 0);
        return c;
    }
    std::string Id() const { return std::to_string(AliceId); }

    std::optional<TestServer> Server;
    int AliceId = 0;
};

// The same account rules on each database engine: case-insensitive names and addresses,
// hashes stored as bytes, the one-session rule.
class AccountsOnEngine : public Accounts, public ::testing::WithParamInterface<crtest::Engine> {
protected:
    // Same tests as Accounts, started on the engine named by the parameter.
    void SetUp() override { StartOn(GetParam()); }
};

struct RuleRow {
    const char *Label;
    Attrs Changes;
    const char *Drop;
    int Result;
};

class RegistrationRules : public Accounts, public ::testing::WithParamInterface<RuleRow> {};

// The user count is taken before and after, so a refused registration must also leave no row
// behind.
TEST_P(RegistrationRules, RefusesAndStoresNothing)
{
    const RuleRow &row = GetParam();
    WireClient c(Server->Server(), cr::Transport::Plain);
    c.Handshake();
    const int before = UserCount(Server->Server());
    c.Request("user", Element("uoregister", RegisterAttrs(row.Changes, row.Drop)));
    auto doc = c.Expect("uoregister");
    EXPECT_EQ(Result(*doc, "uoregister"), row.Result);
    EXPECT_EQ(UserCount(Server->Server()), before);
}

// Each row breaks one rule of an otherwise valid registration. Names allow no hyphen, no twelve
// characters and no accented letter. A password needs both letters and digits, and five characters
// is too few. sexid 3 and showlocation 2 are out of range, and a control character is refused in a
// name. A missing attribute gives WrongRequestFormat instead of WrongParameter.
INSTANTIATE_TEST_SUITE_P(
    Rows, RegistrationRules,
    ::testing::Values(
        RuleRow{"hyphen_in_name", {{"loginname", "al-ice"}}, "", cr::result::WrongLoginName},
        RuleRow{"twelve_characters", {{"loginname", "abcdefghijkl"}}, "", cr::result::WrongLoginName},
        RuleRow{"accented_letter", {{"loginname", "Jos\xc3\xa9"}}, "", cr::result::WrongLoginName},
        RuleRow{"password_letters_only", {{"password", "abcdefg"}}, "", cr::result::WrongParameter},
        RuleRow{"password_digits_only", {{"password", "1234567"}}, "", cr::result::WrongParameter},
        RuleRow{"password_five_chars", {{"password", "ab12c"}}, "", cr::result::WrongParameter},
        RuleRow{"email_without_at", {{"email", "alice.example.org"}}, "", cr::result::WrongParameter},
        RuleRow{"empty_first_name", {{"firstname", ""}}, "", cr::result::WrongParameter},
        RuleRow{"sex_three", {{"sexid", "3"}}, "", cr::result::WrongParameter},
        RuleRow{"showlocation_two", {{"showlocation", "2"}}, "", cr::result::WrongParameter},
        RuleRow{"control_character", {{"lastname", "Sm\x01th"}}, "", cr::result::WrongParameter},
        RuleRow{"missing_location", {}, "location", cr::result::WrongRequestFormat}),
    [](const auto &info) { return std::string(info.param.Label); });

TEST_P(AccountsOnEngine, RegistrationLogsInStoresOnlyAHashAndRefusesDuplicates)
{
    auto c = RegisterAlice();
    QSqlQuery q = Server->Server().Services().Db.Exec(
        QStringLiteral("SELECT pw_hash, pw_salt, pw_iterations FROM users WHERE id = ?"), {AliceId});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toByteArray().size(), 32);
    EXPECT_FALSE(q.value(0).toByteArray().contains("secret12"));
    EXPECT_EQ(q.value(2).toInt(), 1000);
    EXPECT_FALSE(Server->LogText().contains(QStringLiteral("secret12")));

    // The registering connection is logged in: its own profile is served.
    c->Request("user", "<uogetprofile userid=\"" + Id() + "\"/>");
    auto profile = c->Expect("uogetprofile");
    const pugi::xml_node p = profile->child("object").child("uogetprofile");
    EXPECT_EQ(AttributeNames(p),
              (std::vector<std::string>{"result", "userid", "loginname", "firstname", "lastname", "email",
                                        "location", "showlocation", "avatarid", "sexid", "emailvalidated",
                                        "chatallow", "leftallins"}));
    EXPECT_STREQ(p.attribute("firstname").value(), "Alice");
    EXPECT_EQ(p.attribute("avatarid").as_int(), 2); // the default avatar of the chosen sex
    EXPECT_EQ(p.attribute("emailvalidated").as_int(), 0);

    WireClient other(Server->Server(), cr::Transport::Plain);
    other.Handshake();
    other.Request("user",
                  Element("uoregister", RegisterAttrs({{"loginname", "ALICE_1"}, {"email", "b@x.org"}})));
    EXPECT_EQ(Result(*other.Expect("uoregister"), "uoregister"), cr::result::LoginTaken);
    other.Request(
        "user", Element("uoregister", RegisterAttrs({{"loginname", "Bob"}, {"email", "ALICE@example.org"}})));
    EXPECT_EQ(Result(*other.Expect("uoregister"), "uoregister"), cr::result::EmailTaken);
}

// The second connection uses the Blowfish transport, so login is checked there too. A wrong
// password and an unknown name give the same LoginIncorrect. A successful login from a new
// connection ends the first one: that connection receives uologout with a reason, and its requests
// are then refused.
TEST_P(AccountsOnEngine, LoginChecksThePasswordThrottlesGuessesAndEndsTheOlderSession)
{
    auto first = RegisterAlice();
    WireClient second(Server->Server(), cr::Transport::Blowfish);
    second.Handshake();
    second.Request("user", "<uologin loginname=\"alice_1\" password=\"wrong123\"/>");
    EXPECT_EQ(Result(*second.Expect("uologin"), "uologin"), cr::result::LoginIncorrect);
    second.Request("user", "<uologin loginname=\"nobody\" password=\"secret12\"/>");
    EXPECT_EQ(Result(*second.Expect("uologin"), "uologin"), cr::result::LoginIncorrect);

    second.Request("user", "<uologin loginname=\"alice_1\" password=\"secret12\"/>");
    auto ok = second.Expect("uologin");
    const pugi::xml_node login = ok->child("object").child("uologin");
    EXPECT_EQ(AttributeNames(login),
              (std::vector<std::string>{"result", "userid", "emailvalidated", "uploadtoken"}));
    EXPECT_EQ(login.attribute("userid").as_int(), AliceId);
    // The first connection is told it was logged out, and is no longer logged in.
    auto forced = first->Expect("uologout");
    EXPECT_FALSE(std::string(forced->child("object").child("uologout").attribute("reason").value()).empty());
    first->Request("user", "<uogetprofile userid=\"" + Id() + "\"/>");
    EXPECT_EQ(Result(*first->Expect("uogetprofile"), "uogetprofile"), cr::result::WrongRequest);

    // Five wrong guesses lock the name for a while, even for the right password.
    WireClient guesser(Server->Server(), cr::Transport::Plain);
    guesser.Handshake();
    for (int i = 0; i < 5; ++i) {
        guesser.Request("user",
                        "<uologin loginname=\"Alice_1\" password=\"guess" + std::to_string(i) + "x\"/>");
        guesser.Expect("uologin");
    }
    guesser.Request("user", "<uologin loginname=\"Alice_1\" password=\"secret12\"/>");
    EXPECT_EQ(Result(*guesser.Expect("uologin"), "uologin"), cr::result::LoginIncorrect);
}

// Object is the channel the request is sent on ("user" or "api"), and Command is the request's
// element name.
struct ForeignRow {
    const char *Label;
    const char *Object;
    const char *Command; // "%" stands for the user id
};

class ForeignUserIds : public Accounts, public ::testing::WithParamInterface<ForeignRow> {};

// Two cases per row: Alice logged in but naming the next id, and an anonymous connection naming
// Alice's own id; both must be refused with WrongRequest. uochangeemail needs an address
// attribute, so its text is built separately. Alice's stored address is checked at the end to show
// that no change went through.
TEST_P(ForeignUserIds, AreRefusedWhetherLoggedInOrNot)
{
    auto alice = RegisterAlice();
    WireClient anonymous(Server->Server(), cr::Transport::Plain);
    anonymous.Handshake();
    const std::string name = GetParam().Command;
    for (auto [client, id] : {std::pair{alice.get(), AliceId + 1}, std::pair{&anonymous, AliceId}}) {
        std::string text = "<" + name + " userid=\"" + std::to_string(id) + "\"/>";
        if (name == "uochangeemail")
            text = "<uochangeemail userid=\"" + std::to_string(id) + "\" email=\"x@y.org\"/>";
        client->Request(GetParam().Object, text);
        auto doc = client->Expect(name.c_str());
        EXPECT_EQ(Result(*doc, name.c_str()), cr::result::WrongRequest) << text;
    }
    EXPECT_STREQ(Server->Server()
                     .Services()
                     .Db.Scalar(QStringLiteral("SELECT email FROM users WHERE id = ?"), {AliceId})
                     ->toString()
                     .toUtf8()
                     .constData(),
                 "alice@example.org");
}

INSTANTIATE_TEST_SUITE_P(Rows, ForeignUserIds,
                         ::testing::Values(ForeignRow{"profile", "user", "uogetprofile"},
                                           ForeignRow{"statistics", "user", "uogetstatistics"},
                                           ForeignRow{"change_email", "user", "uochangeemail"},
                                           ForeignRow{"leader_board", "api", "togetleaderboard"}),
                         [](const auto &info) { return std::string(info.param.Label); });

// The failing requests come first, so the old password is still secret12 when the valid change
// runs. A wrong old password gives LoginIncorrect, and a new password that breaks the rules gives
// WrongParameter. The new password must then work on a fresh connection.
TEST_F(Accounts, PasswordChangeNeedsTheOldPassword)
{
    auto c = RegisterAlice();
    c->Request("user", "<uochangepassword userid=\"" + Id() +
                           "\" newpassword=\"better99\" oldpassword=\"nope123\"/>");
    EXPECT_EQ(Result(*c->Expect("uochangepassword"), "uochangepassword"), cr::result::LoginIncorrect);
    c->Request("user",
               "<uochangepassword userid=\"" + Id() + "\" newpassword=\"short\" oldpassword=\"secret12\"/>");
    EXPECT_EQ(Result(*c->Expect("uochangepassword"), "uochangepassword"), cr::result::WrongParameter);
    c->Request("user", "<uochangepassword userid=\"" + Id() +
                           "\" newpassword=\"better99\" oldpassword=\"secret12\"/>");
    EXPECT_EQ(Result(*c->Expect("uochangepassword"), "uochangepassword"), 0);

    WireClient again(Server->Server(), cr::Transport::Plain);
    EXPECT_EQ(again.Login("Alice_1", "better99"), AliceId);
}

TEST_F(Accounts, EmailValidationUsesTheCodeFromTheLog)
{
    auto c = RegisterAlice();
    c->Request("user", "<uochangeemail userid=\"" + Id() + "\" email=\"alice@new.org\"/>");
    EXPECT_EQ(Result(*c->Expect("uochangeemail"), "uochangeemail"), 0);
    // The server writes the code to its log, where the test reads it; the first matching line is
    // used, and there is only one request here.
    const QRegularExpression codeLine(
        QStringLiteral("validation code for user %1 \\(alice@new.org\\): (\\d+)").arg(AliceId));
    const auto m = codeLine.match(Server->LogText());
    ASSERT_TRUE(m.hasMatch());
    const std::string code = m.captured(1).toStdString();

    c->Request("user", "<uovalidateemail userid=\"" + Id() + "\" validationcode=\"1\"/>");
    EXPECT_EQ(Result(*c->Expect("uovalidateemail"), "uovalidateemail"), cr::result::WrongValidationCode);
    c->Request("user", "<uovalidateemail userid=\"" + Id() + "\" validationcode=\"" + code + "\"/>");
    EXPECT_EQ(Result(*c->Expect("uovalidateemail"), "uovalidateemail"), 0);
    c->Request("user", "<uogetprofile userid=\"" + Id() + "\"/>");
    auto p = c->Expect("uogetprofile");
    EXPECT_STREQ(p->child("object").child("uogetprofile").attribute("email").value(), "alice@new.org");
    EXPECT_EQ(p->child("object").child("uogetprofile").attribute("emailvalidated").as_int(), 1);
}

TEST_P(AccountsOnEngine, ForgottenPasswordMailsAFreshOneOnlyWhenEveryDetailMatches)
{
    RegisterAlice();
    WireClient c(Server->Server(), cr::Transport::Plain);
    c.Handshake();
    // The first name is sent in lower case to show that the names match whatever their case. Only
    // the last name varies between calls, so "Jones" tests a single wrong detail.
    const auto forgot = [&](const std::string &last) {
        c.Request("user", Element("uoforgotpassword", {{"emaildirection", "1"},
                                                       {"loginname", "Alice_1"},
                                                       {"firstname", "alice"},
                                                       {"lastname", last},
                                                       {"email", "alice@example.org"},
                                                       {"location", "Oslo"},
                                                       {"sexid", "2"}}));
        return Result(*c.Expect("uoforgotpassword"), "uoforgotpassword");
    };
    EXPECT_EQ(forgot("Jones"), cr::result::UserNotFound);
    EXPECT_EQ(forgot("Smith"), 0);

    // The mail holds a password: a folder and a file only the server's user can read.
    const QString folder = QDir(Server->DataDir()).filePath(QStringLiteral("mail"));
    // Uses POSIX stat to read permission bits; the 07777 mask keeps the permission and special
    // bits, so 0700 and 0600 mean owner-only access and no other bits set.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    QDirIterator it(folder, QDir::Files);
    ASSERT_TRUE(it.hasNext());
    QFile mail(it.next());
    EXPECT_FALSE(it.hasNext()); // no temporary file left behind
    ASSERT_EQ(::stat(QFile::encodeName(mail.fileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
    const auto m =
        QRegularExpression(QStringLiteral("password for player ID Alice_1 is: (\\S+)")).match(mail.readAll());
    ASSERT_TRUE(m.hasMatch());
    // The new password must appear only in the mail, never in the server log, and it must work for
    // a login.
    EXPECT_FALSE(Server->LogText().contains(m.captured(1)));
    WireClient login(Server->Server(), cr::Transport::Plain);
    EXPECT_EQ(login.Login("Alice_1", m.captured(1).toStdString()), AliceId);
}

TEST_F(Accounts, FindPlayerTellsWhereSomeoneSits)
{
    auto c = RegisterAlice();
    auto *accounts = static_cast<cr::AccountsModule *>(Server->Server().Services().FindModule("accounts"));
    ASSERT_NE(accounts, nullptr);
    // The stub places every user at table 12, so the answer depends only on whether the name is
    // found. An unknown name gives result 0 and an empty gameprocessid; a found one gives result 1
    // and the table's id, and its name is matched whatever the case.
    accounts->SetLocator([](std::int32_t) {
        return std::optional<cr::AccountsModule::PlayerLocation>({12, "Table #12", "Hold'em"});
    });
    struct Row {
        const char *Label;
        const char *Name;
        int Result;
        const char *Process;
    };
    for (const Row &row : {Row{"unknown", "Nobody", 0, ""}, Row{"seated", "alice_1", 1, "12"}}) {
        SCOPED_TRACE(row.Label);
        c->Request("user", "<uofindplayer userid=\"" + Id() + "\" playername=\"" + row.Name + "\"/>");
        auto doc = c->Expect("uofindplayer");
        const pugi::xml_node f = doc->child("object").child("uofindplayer");
        EXPECT_EQ(f.attribute("result").as_int(-1), row.Result);
        EXPECT_STREQ(f.attribute("gameprocessid").value(), row.Process);
        if (row.Result == 1) {
            EXPECT_STREQ(f.attribute("gameprocessname").value(), "Table #12");
            EXPECT_STREQ(f.attribute("subcategoryname").value(), "Hold'em");
            EXPECT_FALSE(f.attribute("notelabel")) << "no note yet";
        }
    }
    // The asker's own label on the player comes with the answer.
    cr::NotesStore(Server->Server().Services().Db).Save(AliceId, AliceId, {"tight", 3}, 0);
    c->Request("user", "<uofindplayer userid=\"" + Id() + "\" playername=\"alice_1\"/>");
    auto doc = c->Expect("uofindplayer");
    EXPECT_EQ(doc->child("object").child("uofindplayer").attribute("notelabel").as_int(), 3);
    EXPECT_EQ(doc->child("object").child("uofindplayer").attribute("userid").as_int(), AliceId);
}

// Every AccountsOnEngine test runs once on SQLite and once on PostgreSQL; a PostgreSQL run is
// skipped when no server can be started.
INSTANTIATE_TEST_SUITE_P(Engines, AccountsOnEngine, crtest::BothEngines(), crtest::EngineName);

} // namespace
