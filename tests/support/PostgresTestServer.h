#pragma once
// A throwaway PostgreSQL server for tests: initdb into a temporary folder, a free loopback
// port, its socket in that folder, no durability (fsync off) since the data dies with the
// test. Started once per test process on first use and stopped when the process ends;
// each test asks for a fresh database. initdb is the slow part, so its result is kept as a
// template folder in the temporary folder (per user and PostgreSQL build) and copied by the
// next test processes. As root (CI, containers) the server runs as the
// unprivileged user "nobody" through runuser, since PostgreSQL refuses to run as root.
// PG_BIN names the folder of initdb/pg_ctl when Debian's default is not wanted.
#include "store/DatabaseUrl.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cr::test {

class PostgresTestServer {
public:
    static PostgresTestServer &Instance()
    {
        static PostgresTestServer server;
        return server;
    }

    bool Ready() const { return FReady; }
    // Why the server could not start (for GTEST_SKIP).
    QString Why() const { return FWhy; }

    // A new empty database owned by the test user; throws nothing, returns nothing on failure.
    std::optional<DatabaseUrl> FreshDatabase(QString *error = nullptr)
    {
        if (!FReady) {
            if (error)
                *error = FWhy;
            return std::nullopt;
        }
        const QString name = QStringLiteral("t%1_%2").arg(::getpid()).arg(++FDatabases);
        {
            QSqlDatabase admin = QSqlDatabase::database(AdminConnection());
            QSqlQuery q(admin);
            // The name is made here from numbers, never from outside input.
            if (!q.exec(QStringLiteral("CREATE DATABASE ") + name)) {
                if (error)
                    *error = q.lastError().text();
                return std::nullopt;
            }
        }
        DatabaseUrl url;
        url.Kind = DatabaseUrl::Engine::Postgres;
        url.User = QStringLiteral("cardroom");
        url.Host = QStringLiteral("127.0.0.1");
        url.Port = FPort;
        url.Name = name;
        return url;
    }

    // With CR_TEST_STORE=postgresql the whole server suite runs on PostgreSQL: every test
    // server and rig asks here for its database (nothing: the test's own SQLite default).
    static std::optional<DatabaseUrl> SuiteStore()
    {
        if (qEnvironmentVariable("CR_TEST_STORE") != QLatin1String("postgresql"))
            return std::nullopt;
        return Instance().FreshDatabase();
    }

    PostgresTestServer(const PostgresTestServer &) = delete;
    PostgresTestServer &operator=(const PostgresTestServer &) = delete;

    ~PostgresTestServer()
    {
        if (QSqlDatabase::contains(AdminConnection())) {
            QSqlDatabase::database(AdminConnection()).close();
            QSqlDatabase::removeDatabase(AdminConnection());
        }
        if (FStarted)
            Run(Tool(QStringLiteral("pg_ctl")),
                {QStringLiteral("stop"), QStringLiteral("-D"), DataDir(), QStringLiteral("-m"),
                 QStringLiteral("immediate")},
                30000);
    }

private:
    PostgresTestServer() { Start(); }

    static QString AdminConnection() { return QStringLiteral("pg-test-admin"); }
    QString DataDir() const { return FDir->path() + QStringLiteral("/data"); }

    static QString BinDir()
    {
        const QString env = qEnvironmentVariable("PG_BIN");
        if (!env.isEmpty())
            return env;
        QDir lib(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::sort(versions.begin(), versions.end(),
                  [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
        for (const QString &v : versions)
            if (QFile::exists(lib.filePath(v + QStringLiteral("/bin/initdb"))))
                return lib.filePath(v + QStringLiteral("/bin"));
        return QString();
    }
    QString Tool(const QString &name) const { return FBin + QLatin1Char('/') + name; }

    // Runs a PostgreSQL tool, as "nobody" when this process is root. Returns its output on
    // failure in FWhy.
    bool Run(const QString &program, const QStringList &args, int timeoutMs)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                                           QStringLiteral("--"), program} +
                                                   args);
        else
            p.start(program, args);
        if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            FWhy = QFileInfo(program).fileName() + QStringLiteral(" failed: ") +
                   QString::fromLocal8Bit(p.readAll()).trimmed().right(400) + p.errorString();
            if (p.state() != QProcess::NotRunning)
                p.kill(), p.waitForFinished(2000);
            return false;
        }
        return true;
    }

    // The owner of the server's files: nobody when this process is root, else this user.
    static uid_t ServerUid()
    {
        if (::geteuid() != 0)
            return ::geteuid();
        const passwd *nobody = ::getpwnam("nobody");
        return nobody ? nobody->pw_uid : 0;
    }

    QString TemplateDir() const
    {
        return QDir::tempPath() +
               QStringLiteral("/cr-pg-template-%1-%2")
                   .arg(::geteuid())
                   .arg(qHash(FBin + QFileInfo(Tool(QStringLiteral("postgres"))).lastModified().toString()),
                        0, 16);
    }

    static bool Copy(const QString &from, const QString &to)
    {
        QProcess cp;
        cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
        return cp.waitForFinished(60000) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
    }

    // A fresh cluster in DataDir(): a copy of the template when one made by the server's user
    // exists, else initdb (whose result then becomes the template, published by one rename).
    bool MakeDataDir()
    {
        const QString templ = TemplateDir();
        const QFileInfo info(templ + QStringLiteral("/data"));
        if (info.isDir() && info.ownerId() == ServerUid() && Copy(info.filePath(), DataDir()))
            return true;
        QDir(DataDir()).removeRecursively();
        if (!Run(Tool(QStringLiteral("initdb")),
                 {QStringLiteral("-D"), DataDir(), QStringLiteral("-U"), QStringLiteral("cardroom"),
                  QStringLiteral("--auth=trust"), QStringLiteral("--no-locale"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 120000))
            return false;
        const QString staging = templ + QStringLiteral(".%1").arg(::getpid());
        if (QDir().mkdir(staging) && Copy(DataDir(), staging + QStringLiteral("/data")) &&
            ::chmod(staging.toLocal8Bit().constData(), 0700) == 0 &&
            ::rename(staging.toLocal8Bit().constData(), templ.toLocal8Bit().constData()) == 0)
            return true;
        QDir(staging).removeRecursively(); // another process published first; keep theirs
        return true;
    }

    static int FreePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    void Start()
    {
        FBin = BinDir();
        if (FBin.isEmpty()) {
            FWhy = QStringLiteral("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; run "
                                  "scripts/setup or set PG_BIN)");
            return;
        }
        FDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/cr-pg-XXXXXX"));
        if (!FDir->isValid()) {
            FWhy = QStringLiteral("cannot create a temporary folder");
            return;
        }
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody ||
                ::chown(FDir->path().toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
                FWhy = QStringLiteral(
                    "running as root, and the temporary folder cannot be handed to user nobody");
                return;
            }
        }
        if (!MakeDataDir())
            return;
        for (int attempt = 0; attempt < 3 && !FStarted; ++attempt) {
            FPort = FreePort();
            const QString options =
                QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                               "-c synchronous_commit=off -c full_page_writes=off -c max_connections=60")
                    .arg(FPort)
                    .arg(FDir->path());
            FStarted = Run(Tool(QStringLiteral("pg_ctl")),
                           {QStringLiteral("start"), QStringLiteral("-D"), DataDir(), QStringLiteral("-w"),
                            QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-l"),
                            FDir->path() + QStringLiteral("/server.log"), QStringLiteral("-o"), options},
                           90000);
        }
        if (!FStarted)
            return;
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), AdminConnection());
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(FPort);
        admin.setUserName(QStringLiteral("cardroom"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            FWhy = QStringLiteral("cannot connect to the test server: ") + admin.lastError().text();
            return;
        }
        FReady = true;
    }

    QString FBin;
    std::unique_ptr<QTemporaryDir> FDir;
    int FPort = 0;
    int FDatabases = 0;
    bool FStarted = false;
    bool FReady = false;
    QString FWhy;
};

} // namespace cr::test
