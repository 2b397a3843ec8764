#pragma once
#include "store/DatabaseError.h"
#include "store/DatabaseUrl.h"
#include "store/Migration.h"
#include "store/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace cr {

// The server's database through Qt Sql: a SQLite file (cardroom.db in the data folder by
// default) or a PostgreSQL database. Stores write SQLite's SQL; SqlDialect turns it into
// PostgreSQL's where they differ. Every value reaches SQL as a bound parameter ("?"
// placeholders, bound in order); no statement is ever assembled from request text.
// Used on the server's one thread.
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (creating when missing) the file; ":memory:" gives a private in-memory database.
    // Turns on foreign keys and WAL journaling for files. A "sqlite:" or "postgresql://"
    // URL (see DatabaseUrl) opens that database instead. Throws DatabaseError.
    void Open(const QString &pathOrUrl);
    void Open(const DatabaseUrl &url);
    const SqlDialect &Dialect() const { return FDialect; }
    void Close();
    bool IsOpen() const;

    // Applies every step newer than what the file has seen (see Migration).
    void Migrate(const std::vector<Migration> &steps);
    int SchemaVersion(const std::string &module);

    // Runs one statement with its parameters; the query is positioned before the first row.
    QSqlQuery Exec(const QString &sql, std::initializer_list<QVariant> params = {});
    QSqlQuery Exec(const QString &sql, const QVariantList &params);
    // First column of the first row, or nothing when there is no row.
    std::optional<QVariant> Scalar(const QString &sql, std::initializer_list<QVariant> params = {});
    // Rows changed by the last Exec.
    int RowsAffected() const { return FRowsAffected; }
    // Row id of the last INSERT.
    qint64 LastInsertId() const { return FLastInsertId; }

    // Runs Fn inside a transaction (a savepoint when already inside one): committed when Fn
    // returns, rolled back when it throws (the exception goes on).
    template <class Fn> decltype(auto) Transaction(Fn &&fn)
    {
        Begin();
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                Commit();
            } else {
                decltype(auto) r = fn();
                Commit();
                return r;
            }
        } catch (...) {
            Rollback();
            throw;
        }
    }
    // Like Transaction, for work that may only read: the transaction begins at the first
    // statement that is not a SELECT (or at a nested Transaction), so work that only reads
    // opens none and takes no write lock. Whatever it writes is committed together when Fn
    // returns and rolled back when it throws. Inside a transaction it is a nested one. The
    // database has one user (this thread), so reads before the first write see what a
    // transaction begun earlier would have seen.
    template <class Fn> void TransactionOnWrite(Fn &&fn)
    {
        if (FDepth > 0) {
            Transaction(std::forward<Fn>(fn));
            return;
        }
        FDeferred = true;
        ++FDepth;
        try {
            fn();
        } catch (...) {
            EndDeferred(false);
            throw;
        }
        EndDeferred(true);
    }
    bool InTransaction() const { return FDepth > 0 && !FDeferred; }

    // PostgreSQL: LISTENs on the channel (a lower-case name); fn (the last one given) gets
    // every notification of every channel listened to, from the event loop. False when the engine has none
    // (SQLite). A connection that also runs queries can hold a notification back until the next one arrives,
    // so listen on a connection of its own.
    using Notified = std::function<void(const QString &channel, const QString &payload)>;
    bool Listen(const QString &channel, Notified fn);

private:
    void BeginDeferred();
    void EndDeferred(bool commit);
    void Begin();
    void Commit();
    void Rollback();
    void Run(const QString &sql);
    QSqlQuery Prepared(const QString &sql, const QVariantList &params);
    const QStringList &Columns(std::map<QString, QStringList> &cache, const QString &query,
                               const QString &table);

    QString FName;
    QSqlDatabase FDb;
    SqlDialect FDialect;
    // PostgreSQL catalogue answers per table: primary key columns, identity column.
    std::map<QString, QStringList> FPrimaryKeys, FIdentities;
    Notified FNotified;
    int FDepth = 0;
    bool FDeferred = false; // the outer level was asked for and has not begun yet
    int FRowsAffected = 0;
    qint64 FLastInsertId = 0;
};

} // namespace cr
