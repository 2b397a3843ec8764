#include "store/DatabaseUrl.h"

#include <QUrl>

namespace cr {

namespace {
// The error pointer may be null, in which case the caller gets only the empty optional.
std::optional<DatabaseUrl> Fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}
} // namespace

DatabaseUrl DatabaseUrl::SqliteFile(const QString &path)
{
    DatabaseUrl u;
    u.Kind = Engine::Sqlite;
    u.Path = path;
    return u;
}

std::optional<DatabaseUrl> DatabaseUrl::Parse(const QString &text, QString *error)
{
    if (text.startsWith(QLatin1String("sqlite:"))) {
        // mid(7) skips the seven characters of "sqlite:", so "sqlite::memory:" gives the path
        // ":memory:".
        const QString path = text.mid(7);
        if (path.isEmpty())
            return Fail(error, QStringLiteral("sqlite: needs a file path"));
        return SqliteFile(path);
    }
    const bool pg =
        text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
    if (!pg) {
        if (text.isEmpty())
            return Fail(error, QStringLiteral("empty database URL"));
        if (text.contains(QLatin1String("://")))
            return Fail(error, QStringLiteral("unsupported database URL %1 (sqlite:PATH or "
                                              "postgresql://user@host:port/db)")
                                   .arg(text.section(QLatin1String("://"), 0, 0)));
        return SqliteFile(text);
    }
    // StrictMode makes QUrl reject malformed text instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return Fail(error, QStringLiteral("malformed database URL: %1").arg(url.errorString()));
    if (!url.password().isEmpty())
        return Fail(error, QStringLiteral("the database URL must not carry a password; put it in ~/.pgpass "
                                          "or PGPASSFILE"));
    DatabaseUrl u;
    u.Kind = Engine::Postgres;
    u.User = url.userName();
    u.Host = url.host();
    // port(5432) gives 5432 when the URL names no port.
    u.Port = url.port(5432);
    // Drops the leading slash: "/cards" gives "cards", while "/a/b" gives "a/b", which the name
    // check below refuses.
    u.Name = url.path().mid(1);
    if (u.Host.isEmpty())
        return Fail(error, QStringLiteral("the database URL needs a host"));
    if (u.Name.isEmpty() || u.Name.contains(QLatin1Char('/')))
        return Fail(error, QStringLiteral("the database URL needs one database name"));
    if (u.User.isEmpty())
        return Fail(error, QStringLiteral("the database URL needs a user"));
    if (u.Port <= 0 || u.Port > 65535)
        return Fail(error, QStringLiteral("the database URL has a bad port"));
    return u;
}

QString DatabaseUrl::Display() const
{
    if (Kind == Engine::Sqlite)
        return QStringLiteral("sqlite:") + Path;
    // Never shows a password; Parse has already refused any URL that carries one.
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(User, Host).arg(Port).arg(Name);
}

} // namespace cr
