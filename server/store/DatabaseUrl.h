#pragma once
#include <QString>
#include <optional>

namespace cr {

// Where the server keeps its data: "sqlite:PATH" (a file, or ":memory:") or
// "postgresql://user@host:port/db". A plain path without a scheme is a SQLite file.
// Passwords are never taken from the URL (it shows in the process list and in logs):
// libpq reads them from ~/.pgpass, PGPASSFILE or PGPASSWORD.
struct DatabaseUrl {
    enum class Engine { Sqlite, Postgres };
    Engine Kind = Engine::Sqlite;
    QString Path; // SQLite file
    QString User, Host, Name;
    int Port = 5432;

    static std::optional<DatabaseUrl> Parse(const QString &text, QString *error);
    static DatabaseUrl SqliteFile(const QString &path);
    // The URL without secrets, for logs and errors.
    QString Display() const;
};

} // namespace cr
