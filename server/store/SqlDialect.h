#pragma once
#include "store/DatabaseUrl.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace cr {

// Every difference between the two engines the server runs on, in one place. Stores and
// migrations write SQLite's SQL; on PostgreSQL each statement goes through Translate:
//  - column types: INTEGER is 64-bit (BIGINT), INTEGER PRIMARY KEY AUTOINCREMENT an
//    identity column, BLOB is BYTEA, REAL is DOUBLE PRECISION;
//  - INSERT OR IGNORE becomes ON CONFLICT DO NOTHING, INSERT OR REPLACE an upsert on the
//    table's primary key;
//  - ORDER BY rowid (the order rows were written) becomes the physical order, ctid;
//  - COLLATE NOCASE names a case-insensitive ICU collation created when the database opens.
// The row id of an INSERT comes from RETURNING on the table's identity column.
class SqlDialect {
public:
    using ColumnLookup = std::function<QStringList(const QString &table)>;

    explicit SqlDialect(DatabaseUrl::Engine engine = DatabaseUrl::Engine::Sqlite) : FEngine(engine) {}
    DatabaseUrl::Engine Engine() const { return FEngine; }
    bool IsPostgres() const { return FEngine == DatabaseUrl::Engine::Postgres; }

    QString DriverName() const;
    // Statements run once per connection, after it opens.
    QStringList SessionSetup(bool inMemory) const;
    // Starts a write transaction: SQLite takes its write lock at once so two connections
    // never deadlock upgrading a read lock; PostgreSQL locks rows as statements run.
    QString BeginStatement() const;

    // The statement in this engine's SQL. primaryKey gives a table's primary key columns.
    QString Translate(const QString &sql, const ColumnLookup &primaryKey) const;
    // The table an INSERT writes to, when the statement is one.
    static std::optional<QString> InsertTable(const QString &sql);

    // Catalogue queries (PostgreSQL): one bound parameter, the table name; one column.
    static QString PrimaryKeyQuery();
    static QString IdentityColumnQuery();

private:
    static QString TranslateDdl(QString sql);
    static QString TranslateInsert(const QString &sql, const ColumnLookup &primaryKey);

    DatabaseUrl::Engine FEngine;
};

} // namespace cr
