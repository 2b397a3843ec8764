/*
 * Wraps one Qt SQL connection under its own connection name. It hides the differences between
 * SQLite and PostgreSQL behind SqlDialect, and it tracks nested transactions and the schema
 * versions of modules. Open parses the location, picks the dialect and driver, and runs the
 * dialect's session setup. It also makes sure the schema_version table exists. Statements go
 * through Exec and Prepared. For PostgreSQL, Exec first rewrites the statement, using per-table
 * key and identity columns that are cached until the next CREATE or ALTER. Begin, Commit and
 * Rollback must be called in matching pairs, because FDepth chooses between a real transaction and
 * a numbered savepoint.
 */
#include "store/Database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <map>

namespace cr {

namespace {
// Hands each Database a distinct Qt connection name. It is atomic, so instances created on
// different threads never share a name.
std::atomic<int> NextConnection{1};

// A statement that only reads: it needs no transaction of its own.
bool IsRead(const QString &sql)
{
    // Leading blanks and any letter case still count, so "  select 1" is a read. A statement
    // starting with WITH is not a read, so it starts a deferred transaction.
    return QStringView(sql).trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

QString Describe(const QSqlError &e)
{
    // Keeps every thrown message from ending in an empty reason.
    return e.text().isEmpty() ? QStringLiteral("unknown database error") : e.text();
}
} // namespace

// The first instance is named "cardroom-1", the second "cardroom-2", and so on.
Database::Database() : FName(QStringLiteral("cardroom-%1").arg(NextConnection++)) {}

Database::~Database()
{
    Close();
}

// When the location does not parse, this throws before Close runs, so an already open connection
// stays as it is.
void Database::Open(const QString &pathOrUrl)
{
    QString error;
    const std::optional<DatabaseUrl> url = DatabaseUrl::Parse(pathOrUrl, &error);
    if (!url)
        throw DatabaseError(error.toStdString());
    Open(*url);
}

void Database::Open(const DatabaseUrl &url)
{
    // Reopening first drops the previous connection together with its transaction state and column
    // caches.
    Close();
    FDialect = SqlDialect(url.Kind);
    FDb = QSqlDatabase::addDatabase(FDialect.DriverName(), FName);
    if (!FDb.isValid())
        throw DatabaseError("no Qt SQL driver " + FDialect.DriverName().toStdString() + " for " +
                            url.Display().toStdString());
    if (FDialect.IsPostgres()) {
        FDb.setHostName(url.Host);
        FDb.setPort(url.Port);
        FDb.setUserName(url.User);
        FDb.setDatabaseName(url.Name);
        // libpq reads this option in seconds. It limits how long Open can wait for an unreachable
        // server.
        FDb.setConnectOptions(QStringLiteral("connect_timeout=10"));
    } else {
        FDb.setDatabaseName(url.Path);
    }
    if (!FDb.open()) {
        const std::string why = Describe(FDb.lastError()).toStdString();
        // The reason is read before Close, which resets FDb. Close then unregisters the name so a
        // later Open can add it again.
        Close();
        throw DatabaseError("cannot open database " + url.Display().toStdString() + ": " + why);
    }
    // An SQLite path of ":memory:" marks a private in-memory database, and the dialect may set it
    // up differently.
    const bool inMemory = !FDialect.IsPostgres() && url.Path == QLatin1String(":memory:");
    for (const QString &sql : FDialect.SessionSetup(inMemory))
        Run(sql);
    // This table holds one row per module. IF NOT EXISTS lets every Open run it, and running it
    // through Exec makes any failure throw DatabaseError.
    Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version ("
                        "module TEXT PRIMARY KEY, version INTEGER NOT NULL)"));
}

void Database::Close()
{
    // Closing a Database that was never opened, or is already closed, does nothing.
    if (!FDb.isValid())
        return;
    if (FDb.driver())
        QObject::disconnect(FDb.driver(), nullptr, nullptr, nullptr);
    FNotified = nullptr;
    FDb.close();
    // The handle is dropped before removeDatabase, because Qt warns about and keeps a connection
    // that is still referenced.
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FName);
    // The depth, the deferred flag and the caches all describe the old connection and would be
    // wrong for the next one.
    FDepth = 0;
    FDeferred = false;
    FPrimaryKeys.clear();
    FIdentities.clear();
}

// Only PostgreSQL has notifications, so other engines get false. There is one callback for all
// channels, and each call replaces it.
bool Database::Listen(const QString &channel, Notified fn)
{
    if (!IsOpen() || !FDialect.IsPostgres())
        return false;
    QSqlDriver *driver = FDb.driver();
    // The signal is connected only while no callback is set, which keeps one connection to the
    // lambda. Close clears both, so a reopened database connects again.
    if (!FNotified)
        QObject::connect(
            driver, &QSqlDriver::notification, driver,
            [this](const QString &name, QSqlDriver::NotificationSource, const QVariant &payload) {
                // Close may have cleared the callback while a notification was still queued.
                if (FNotified)
                    FNotified(name, payload.toString());
            });
    FNotified = std::move(fn);
    return driver->subscribeToNotification(channel);
}

bool Database::IsOpen() const
{
    return FDb.isValid() && FDb.isOpen();
}

// Runs the statement without parameters, deferral or caches. It is used for transaction control
// and session setup, and it throws on failure.
void Database::Run(const QString &sql)
{
    QSqlQuery q(FDb);
    if (!q.exec(sql))
        throw DatabaseError(sql.toStdString() + ": " + Describe(q.lastError()).toStdString());
}

QSqlQuery Database::Exec(const QString &sql, std::initializer_list<QVariant> params)
{
    return Exec(sql, QVariantList(params));
}

// This is the single path that executes statements with parameters. A pending deferred transaction
// begins here, at the first statement that is not a read. The query is forward-only, so its rows
// can be read only once, in order.
QSqlQuery Database::Prepared(const QString &sql, const QVariantList &params)
{
    if (!IsOpen())
        throw DatabaseError("database not open");
    if (FDeferred && !IsRead(sql))
        BeginDeferred();
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    // PostgreSQL prepares only queries and data changes, never schema statements; a
    // statement without parameters has nothing to bind, so it runs as it is.
    if (FDialect.IsPostgres() && params.isEmpty()) {
        if (!q.exec(sql))
            throw DatabaseError("statement failed: " + sql.toStdString() + ": " +
                                Describe(q.lastError()).toStdString());
        return q;
    }
    // Parameters are bound by position, in the order of the list.
    if (!q.prepare(sql))
        throw DatabaseError("prepare failed: " + sql.toStdString() + ": " +
                            Describe(q.lastError()).toStdString());
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw DatabaseError("statement failed: " + sql.toStdString() + ": " +
                            Describe(q.lastError()).toStdString());
    return q;
}

// Results are cached under the lowercased table name, which is also the only bound parameter of
// the lookup query. An empty result is cached too, so a table without such columns is not looked
// up again until the cache is cleared.
const QStringList &Database::Columns(std::map<QString, QStringList> &cache, const QString &query,
                                     const QString &table)
{
    const QString key = table.toLower();
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    QStringList columns;
    QSqlQuery q = Prepared(query, {key});
    while (q.next())
        columns << q.value(0).toString();
    return cache.emplace(key, columns).first->second;
}

// On SQLite, a statement with no valid insert id leaves FLastInsertId at its earlier value.
QSqlQuery Database::Exec(const QString &sql, const QVariantList &params)
{
    if (!FDialect.IsPostgres()) {
        QSqlQuery q = Prepared(sql, params);
        FRowsAffected = q.numRowsAffected();
        const QVariant id = q.lastInsertId();
        if (id.isValid())
            FLastInsertId = id.toLongLong();
        return q;
    }
    if (!IsOpen())
        throw DatabaseError("database not open");
    QString text = FDialect.Translate(sql, [this](const QString &table) {
        return Columns(FPrimaryKeys, SqlDialect::PrimaryKeyQuery(), table);
    });
    // The translated text is tested, and a schema change drops both caches, so the next lookups
    // see the new columns.
    if (text.trimmed().startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive) ||
        text.trimmed().startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive)) {
        FPrimaryKeys.clear();
        FIdentities.clear();
    }
    // PostgreSQL has no "last row id": the INSERT hands its identity column back.
    bool returning = false;
    // For example, with identity column id, "INSERT INTO users (name) VALUES (?)" becomes "...
    // RETURNING id", and the first returned row sets FLastInsertId. An INSERT that already has
    // RETURNING leaves FLastInsertId unchanged.
    if (const std::optional<QString> table = SqlDialect::InsertTable(text)) {
        const QStringList &identity = Columns(FIdentities, SqlDialect::IdentityColumnQuery(), *table);
        if (!identity.isEmpty() && !text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive)) {
            text += QStringLiteral(" RETURNING ") + identity.front();
            returning = true;
        }
    }
    QSqlQuery q = Prepared(text, params);
    FRowsAffected = q.numRowsAffected();
    if (returning && q.next())
        FLastInsertId = q.value(0).toLongLong();
    return q;
}

// Returns nothing when there is no row; otherwise it returns the first column of the first row.
std::optional<QVariant> Database::Scalar(const QString &sql, std::initializer_list<QVariant> params)
{
    QSqlQuery q = Exec(sql, params);
    if (!q.next())
        return std::nullopt;
    return q.value(0);
}

void Database::BeginDeferred()
{
    Run(FDialect.BeginStatement());
    FDeferred = false;
}

// FDeferred still being set means no write began the transaction, so there is nothing to end.
// Either way, the depth returns to 0.
void Database::EndDeferred(bool commit)
{
    const bool begun = !FDeferred;
    FDeferred = false;
    FDepth = 0;
    if (!begun)
        return;
    if (commit) {
        try {
            Run(QStringLiteral("COMMIT"));
        } catch (const DatabaseError &) {
            // A commit that failed leaves nothing half done behind it.
            try {
                Run(QStringLiteral("ROLLBACK"));
            } catch (const DatabaseError &) {
            }
            throw;
        }
        return;
    }
    try {
        Run(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError &) {
        // As in Rollback: the original failure is the one worth reporting.
    }
}

// Nesting works like this: Begin, Begin, Commit, Commit runs the dialect's begin, "SAVEPOINT sp1",
// "RELEASE SAVEPOINT sp1" and then "COMMIT".
void Database::Begin()
{
    if (FDeferred)
        BeginDeferred();
    Run(FDepth == 0 ? FDialect.BeginStatement() : QStringLiteral("SAVEPOINT sp%1").arg(FDepth));
    ++FDepth;
}

// Decrementing first makes the name match the savepoint that Begin created at that depth.
void Database::Commit()
{
    --FDepth;
    Run(FDepth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT sp%1").arg(FDepth));
}

void Database::Rollback()
{
    --FDepth;
    try {
        if (FDepth == 0) {
            Run(QStringLiteral("ROLLBACK"));
        } else {
            // Rolling back to a savepoint keeps it open, so it is then released to leave the depth
            // consistent.
            Run(QStringLiteral("ROLLBACK TO SAVEPOINT sp%1").arg(FDepth));
            Run(QStringLiteral("RELEASE SAVEPOINT sp%1").arg(FDepth));
        }
    } catch (const DatabaseError &) {
        // The original failure is the one worth reporting; the engine has already ended
        // the transaction when a rollback itself fails.
    }
}

// A module that has no row yet is at version 0, so every one of its steps will run.
int Database::SchemaVersion(const std::string &module)
{
    const auto v = Scalar(QStringLiteral("SELECT version FROM schema_version WHERE module = ?"),
                          {QString::fromStdString(module)});
    return v ? v->toInt() : 0;
}

// Steps are sorted by module, then by version. The stable sort keeps steps with equal versions in
// the order they were given. Each step and its version row commit together, so a failed step
// leaves its version unrecorded. For example, with stored version 2 and steps 1, 2 and 3, only
// step 3 runs and the stored version becomes 3.
void Database::Migrate(const std::vector<Migration> &steps)
{
    std::vector<const Migration *> ordered;
    for (const Migration &m : steps)
        ordered.push_back(&m);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Migration *a, const Migration *b) {
        return a->Module != b->Module ? a->Module < b->Module : a->Version < b->Version;
    });
    std::map<std::string, int> seen;
    for (const Migration *m : ordered) {
        auto it = seen.find(m->Module);
        if (it == seen.end())
            it = seen.emplace(m->Module, SchemaVersion(m->Module)).first;
        if (m->Version <= it->second)
            continue;
        Transaction([&] {
            m->Apply(*this);
            Exec(QStringLiteral("INSERT INTO schema_version (module, version) VALUES (?, ?) "
                                "ON CONFLICT(module) DO UPDATE SET version = excluded.version"),
                 {QString::fromStdString(m->Module), m->Version});
        });
        // Raising the remembered version makes a later step with the same version number be
        // skipped.
        it->second = m->Version;
    }
}

} // namespace cr
