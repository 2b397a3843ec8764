// The plug-in framework: modules, access rules, failure replies that store nothing,
// session events, migrations, masking and the command line.
#include "CardRoomTestServer.h"
#include "accounts/AccountsModule.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"
#include "store/Database.h"

#include <functional>

using namespace crtest;

namespace {

// A module of the test's own, registered the way the cashier or the lobby register theirs.
class ProbeModule : public cr::ServerModule {
public:
    // Records the session callbacks in the order they fire. The test reads this list only after
    // WaitFor sees the expected count.
    std::vector<std::string> Events;

    std::string Name() const override { return "probe"; }
    // Schema "probe" at version 1 creates the table that probewrite inserts into and that Rows()
    // counts.
    std::vector<cr::Migration> Migrations() const override
    {
        return {{"probe", 1, [](cr::Database &db) { db.Exec("CREATE TABLE probe (v INTEGER NOT NULL)"); }}};
    }
    // The reply is expected under object name "lobby", which matches the third argument here,
    // although the request is sent to "api".
    void Register(cr::CommandRegistry &registry, cr::ServerServices &) override
    {
        // Writes a row, then fails the way its "mode" attribute asks.
        registry.Add("api", "probewrite", "lobby", cr::Access::Self, [](cr::RequestContext &ctx) {
            // The insert runs before "mode" is read or checked. Every failure row has therefore
            // already written, and the row count staying at 1 shows that the framework undid the
            // write.
            ctx.Db().Exec("INSERT INTO probe (v) VALUES (?)", {ctx.Int("v", 0, 100)});
            const std::string mode = ctx.Text("mode", 10);
            if (mode == "bad")
                throw cr::BadRequest(cr::result::WrongParameter, "refused after writing");
            if (mode == "crash")
                throw std::runtime_error("unexpected");
            ctx.ReplyResult(cr::result::Ok);
        });
    }
    void OnLogin(cr::ServerServices &, const cr::Session &s) override
    {
        Events.push_back("login " + s.LoginName);
    }
    void OnLogout(cr::ServerServices &, const cr::Session &s) override
    {
        Events.push_back("logout " + std::to_string(s.UserId));
    }
    void OnConnectionClosed(cr::ServerServices &, const cr::Session &) override
    {
        Events.push_back("closed");
    }
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before ownership moves into the server, so the test can still
        // read Events later.
        auto probe = std::make_unique<ProbeModule>();
        Probe = probe.get();
        // The module must be added before Start, so its migration and its command exist once the
        // server runs.
        Server.Server().AddModule(std::move(probe));
        ASSERT_TRUE(Server.Start());
        UserId = cr::AccountsModule::CreateDemoAccount(Server.Server().Services(), "erin", "erin1234");
    }
    // Counts rows straight from the server's database, bypassing the protocol.
    int Rows() { return Server.Server().Services().Db.Scalar("SELECT COUNT(*) FROM probe")->toInt(); }

    TestServer Server;
    ProbeModule *Probe = nullptr;
    int UserId = 0;
};

TEST_F(Framework, FailedCommandsStoreNothingAndSayWhy)
{
    WireClient c(Server.Server(), cr::Transport::Plain);
    ASSERT_EQ(c.Login("erin", "erin1234"), UserId);
    struct Row {
        const char *Label;
        std::string Attrs;
        int Result;
        int RowsAfter;
    };
    // Only the "ok" row may leave a row behind. Every later row must keep the count at 1.
    // "other_user" names a userid other than the logged-in one and gets WrongRequest. A v of 1000
    // is outside the 0–100 range that ctx.Int allows.
    const std::string me = "userid=\"" + std::to_string(UserId) + "\"";
    for (const Row &row :
         {Row{"ok", me + " v=\"1\" mode=\"ok\"", 0, 1},
          Row{"refused", me + " v=\"2\" mode=\"bad\"", cr::result::WrongParameter, 1},
          Row{"crashed", me + " v=\"3\" mode=\"crash\"", cr::result::InternalError, 1},
          Row{"missing_mode", me + " v=\"4\"", cr::result::WrongRequestFormat, 1},
          Row{"absurd_value", me + " v=\"1000\" mode=\"ok\"", cr::result::WrongParameter, 1},
          Row{"other_user", "userid=\"" + std::to_string(UserId + 1) + "\" v=\"5\" mode=\"ok\"",
              cr::result::WrongRequest, 1}}) {
        SCOPED_TRACE(row.Label);
        c.Request("api", "<probewrite " + row.Attrs + "/>");
        auto doc = c.Expect("probewrite");
        EXPECT_STREQ(doc->child("object").attribute("name").value(), "lobby");
        EXPECT_EQ(doc->child("object").child("probewrite").attribute("result").as_int(-1), row.Result);
        EXPECT_EQ(Rows(), row.RowsAfter);
    }
}

TEST_F(Framework, ModulesHearLoginsLogoutsAndClosedConnections)
{
    {
        WireClient c(Server.Server(), cr::Transport::Plain);
        ASSERT_EQ(c.Login("erin", "erin1234"), UserId);
        c.Request("user", "<uologout userid=\"" + std::to_string(UserId) + "\"/>");
        c.Request("user", "<uologin loginname=\"erin\" password=\"erin1234\"/>");
        c.Expect("uologin");
    }
    // Callbacks may arrive after the client is gone, so the test waits for all five. The second
    // logout comes from the close itself and is recorded before "closed".
    ASSERT_TRUE(WaitFor([&] { return Probe->Events.size() == 5; }));
    const std::string id = std::to_string(UserId);
    EXPECT_EQ(Probe->Events, (std::vector<std::string>{"login erin", "logout " + id, "login erin",
                                                       "logout " + id, "closed"}));
}

TEST(Database, MigrationsRunOnceInOrderAndRollBackOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.db");
    std::vector<int> applied;
    // The steps are listed as 2 then 1, but they must apply in version order: 1 creates t, then 2
    // alters it.
    const std::vector<cr::Migration> steps = {
        {"m", 2,
         [&](cr::Database &db) {
             applied.push_back(2);
             db.Exec("ALTER TABLE t ADD COLUMN b INTEGER");
         }},
        {"m", 1,
         [&](cr::Database &db) {
             applied.push_back(1);
             db.Exec("CREATE TABLE t (a INTEGER)");
         }},
    };
    {
        cr::Database db;
        db.Open(path);
        db.Migrate(steps);
        EXPECT_EQ(db.SchemaVersion("m"), 2);
    }
    cr::Database db;
    db.Open(path);
    // Reopening at version 2 and migrating again runs nothing, so applied stays {1, 2}.
    db.Migrate(steps);
    EXPECT_EQ(applied, (std::vector<int>{1, 2}));
    const std::vector<cr::Migration> broken = {{"m", 3, [](cr::Database &db) {
                                                    db.Exec("CREATE TABLE u (x INTEGER)");
                                                    db.Exec("THIS IS NOT SQL");
                                                }}};
    // Step 3 creates u and then fails. Afterwards the version is still 2 and u does not exist, so
    // the whole step was rolled back.
    EXPECT_THROW(db.Migrate(broken), cr::DatabaseError);
    EXPECT_EQ(db.SchemaVersion("m"), 2);
    EXPECT_FALSE(db.Scalar("SELECT name FROM sqlite_master WHERE name = 'u'"));
    // Values reach SQL only as parameters: a quote in a value is just a character.
    db.Exec("INSERT INTO t (a, b) VALUES (?, ?)", {1, QStringLiteral("2'); DROP TABLE t; --")});
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM t")->toInt(), 1);
}

TEST(ServerLog, MasksSecretsByAttributeNameInAnyForm)
{
    struct Row {
        const char *Label;
        const char *In;
        const char *Out;
    };
    // The rows cover quote styles, blanks around "=", letter case, unterminated values and non-XML
    // text. They also check that look-alike names, and chat text that merely mentions a password,
    // are left untouched.
    for (
        const Row &row : {
            Row{"login", R"(<uologin loginname="bob" password="pa&quot;ss"/>)",
                R"(<uologin loginname="bob" password="***"/>)"},
            Row{"card",
                R"(<card name="visa" number="4111111111111111" cvv="123" expmonth="1" expyear="2030"/>)",
                R"(<card name="visa" number="***" cvv="***" expmonth="***" expyear="***"/>)"},
            Row{"single quotes", R"(<x newpassword='a' oldpassword="b"/>)",
                R"(<x newpassword="***" oldpassword="***"/>)"},
            Row{"magic", R"(<connect magicword="abc" sessionid="5"/>)",
                R"(<connect magicword="***" sessionid="5"/>)"},
            Row{"blanks around equals", R"(<uologin loginname="bob" password = "hunter22"/>)",
                R"(<uologin loginname="bob" password="***"/>)"},
            Row{"card with blanks and mixed quotes",
                "<objects><object name=\"account\"><aodeposit amount=\"10\"><card number = "
                "\"4111111111111111\"\n"
                " cvv ='123' expmonth\t=\"1\"/></aodeposit></object></objects>",
                R"(<objects><object name="account"><aodeposit amount="10"><card number="***" cvv="***" expmonth="***"/></aodeposit></object></objects>)"},
            Row{"validation code", R"(<uovalidateemail userid="3" validationcode = "123456"/>)",
                R"(<uovalidateemail userid="3" validationcode="***"/>)"},
            Row{"game action", R"(%5,1*<gaaction processid="5" password = "tablepw"/>)",
                R"(%5,1*<gaaction processid="5" password="***"/>)"},
            Row{"capitals", R"(<x PassWord="abc"/>)", R"(<x PassWord="***"/>)"},
            Row{"lookalike_kept", R"(<x loginpassword_hint="y" numbers="2"/>)",
                R"(<x loginpassword_hint="y" numbers="2"/>)"},
            Row{"chat naming a password kept", R"(<chat text="my password = &quot;x&quot;"/>)",
                R"(<chat text="my password = &quot;x&quot;"/>)"},
            Row{"unterminated", R"(<x password="abc)", R"(<x password="***)"},
            Row{"not xml, blanks", R"(junk password = "abc" cvv= 123 next)",
                R"(junk password = "***" cvv= *** next)"},
            Row{"not xml, value to the end", R"(<x cvv = 'abc)", R"(<x cvv = '***)"},
        }) {
        SCOPED_TRACE(row.Label);
        EXPECT_EQ(cr::ServerLog::Mask(row.In), row.Out);
    }
}

TEST(ServerLog, LongMessagesAreCutAfterMasking)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.log");
    std::string message;
    {
        cr::ServerLog log;
        ASSERT_TRUE(log.Open(path.toStdString()));
        // The text ` password="` is 11 characters, so the secret starts one character before
        // MaxLoggedMessage and straddles the cut. For example, with a limit of 100, there are 88
        // 'a's, the attribute text fills positions 88–98, and the value starts at 99.
        const std::string head(cr::ServerLog::MaxLoggedMessage - 12, 'a');
        message = head + " password=\"secret-beyond-the-cut\"/>";
        log.WriteMessage("recv ", message);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray line = f.readAll();
    EXPECT_FALSE(line.contains("secret"));
    // The cut line must still report the full original length, here the message's size followed by
    // " bytes)".
    EXPECT_TRUE(line.contains(QByteArray::number(qsizetype(message.size())) + " bytes)"));
    EXPECT_EQ(line.count('\n'), 1);
}

// A command's transaction begins at its first write: one that only reads opens none, and
// what one writes is kept or undone whole, nested transactions included.
TEST(Database, TransactionOnWriteBeginsAtTheFirstWrite)
{
    QTemporaryDir dir;
    cr::Database db;
    db.Open(dir.filePath("t.db"));
    db.Exec("CREATE TABLE t (a INTEGER)");
    const auto rows = [&] { return db.Scalar("SELECT COUNT(*) FROM t")->toInt(); };
    struct Row {
        const char *Label;
        std::function<void()> Work;
        bool Throws;
        int RowsAfter;
    };
    const Row table[] = {
        {"read_only",
         [&] {
             db.Scalar("SELECT COUNT(*) FROM t");
             EXPECT_FALSE(db.InTransaction());
         },
         false, 0},
        {"read_then_write",
         [&] {
             // Lowercase letters and leading blanks still mark a read, so no transaction opens
             // yet.
             db.Scalar("  select COUNT(*) FROM t");
             EXPECT_FALSE(db.InTransaction());
             db.Exec("INSERT INTO t (a) VALUES (1)");
             EXPECT_TRUE(db.InTransaction());
             db.Exec("INSERT INTO t (a) VALUES (2)");
         },
         false, 2},
        {"write_then_throw",
         [&] {
             db.Exec("INSERT INTO t (a) VALUES (3)");
             throw std::runtime_error("after writing");
         },
         true, 2},
        {"nested_then_throw",
         [&] {
             // The nested Transaction commits into the outer one, which is still open afterwards.
             // The throw then undoes row 4 as well.
             db.Transaction([&] { db.Exec("INSERT INTO t (a) VALUES (4)"); });
             EXPECT_TRUE(db.InTransaction());
             throw std::runtime_error("after a nested transaction");
         },
         true, 2},
        {"read_then_throw",
         [&] {
             db.Scalar("SELECT a FROM t");
             throw std::runtime_error("before writing");
         },
         true, 2},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.Label);
        if (row.Throws)
            EXPECT_THROW(db.TransactionOnWrite(row.Work), std::runtime_error);
        else
            db.TransactionOnWrite(row.Work);
        // After each row, success or throw, no transaction may be left open on the connection.
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(rows(), row.RowsAfter);
    }
    // Afterwards the connection is out of any transaction: a plain write commits at once.
    db.Exec("INSERT INTO t (a) VALUES (5)");
    cr::Database other;
    other.Open(dir.filePath("t.db"));
    // A second connection sees rows 1, 2 and 5, so the plain write after the table was committed
    // at once.
    EXPECT_EQ(other.Scalar("SELECT COUNT(*) FROM t")->toInt(), 3);
}

TEST(ServerConfig, CommandLine)
{
    struct Row {
        const char *Label;
        QStringList Args;
        bool Ok;
    };
    // Only "ports" is valid, and exactly the failing rows must fill in the error text. The port
    // 70000 is above 65535.
    for (const Row &row :
         {Row{"ports", {"--listen-plain", "0", "--listen-http", "9000", "--demo", "--seed", "42"}, true},
          Row{"port_too_big", {"--listen-tls", "70000"}, false},
          Row{"port_missing", {"--listen-blowfish"}, false}, Row{"unknown", {"--frobnicate"}, false},
          Row{"missing_config", {"--config", "/nonexistent/x.ini"}, false}}) {
        SCOPED_TRACE(row.Label);
        cr::ServerConfig c;
        QString error;
        EXPECT_EQ(c.ApplyArguments(QStringList{"cardroomd"} + row.Args, &error), row.Ok);
        EXPECT_EQ(error.isEmpty(), row.Ok);
        if (row.Ok) {
            EXPECT_EQ(c.PlainPort, 0);
            EXPECT_EQ(c.HttpPort, 9000);
            EXPECT_TRUE(c.Demo);
            EXPECT_EQ(c.Seed.value_or(0), 42u);
        }
    }
}

TEST(ServerConfig, CommandLineWinsOverTheFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("c.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[network]\nplain_port=5000\ntls_port=5002\n[session]\nminimum_build=7\nrefuse_reason=closed\n");
    f.close();
    cr::ServerConfig c;
    QString error;
    // The file sets plain_port to 5000, but "--listen-plain 0" wins even though --config comes
    // after it on the line. Values given only in the file are kept.
    ASSERT_TRUE(c.ApplyArguments({"cardroomd", "--listen-plain", "0", "--config", ini}, &error))
        << error.toStdString();
    EXPECT_EQ(c.PlainPort, 0);
    EXPECT_EQ(c.TlsPort, 5002);
    EXPECT_EQ(c.MinimumBuild, 7);
    EXPECT_EQ(c.RefuseReason, QStringLiteral("closed"));
}

} // namespace
