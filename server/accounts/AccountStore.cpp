#include "accounts/AccountStore.h"

#include "accounts/AccountRules.h"
#include "store/Database.h"

#include <set>

namespace cr {

namespace {
QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}
QString Iso(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}
QDateTime FromIso(const QVariant &v)
{
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (t.isValid())
        t.setTimeSpec(Qt::UTC);
    return t;
}
} // namespace

Migration AccountStore::NameKeysAndValidation()
{
    return {"accounts", 2, [](Database &db) {
                db.Exec(QStringLiteral("ALTER TABLE users ADD COLUMN name_key TEXT"));
                db.Exec(QStringLiteral(
                    "ALTER TABLE users ADD COLUMN validation_issued_at TEXT NOT NULL DEFAULT ''"));
                db.Exec(QStringLiteral(
                    "ALTER TABLE users ADD COLUMN validation_failures INTEGER NOT NULL DEFAULT 0"));
                db.Exec(QStringLiteral(
                    "ALTER TABLE users ADD COLUMN validation_window_start TEXT NOT NULL DEFAULT ''"));
                db.Exec(QStringLiteral(
                    "ALTER TABLE users ADD COLUMN validation_window_failures INTEGER NOT NULL DEFAULT 0"));
                // Older accounts get their key; should two older names share one, the later
                // keeps its name (and login) but its key is made unique with its id.
                std::set<std::string> used;
                QSqlQuery q = db.Exec(QStringLiteral("SELECT id, login_name FROM users ORDER BY id"));
                std::vector<std::pair<int, std::string>> rows;
                while (q.next())
                    rows.emplace_back(q.value(0).toInt(), q.value(1).toString().toStdString());
                for (const auto &[id, name] : rows) {
                    std::string key = AccountRules::NameKey(name);
                    if (!used.insert(key).second)
                        key += "#" + std::to_string(id);
                    db.Exec(QStringLiteral("UPDATE users SET name_key = ? WHERE id = ?"), {Q(key), id});
                }
                db.Exec(QStringLiteral("CREATE UNIQUE INDEX users_name_key ON users(name_key)"));
            }};
}

std::int32_t AccountStore::Insert(const std::string &loginName, const PasswordHasher::Hash &hash)
{
    FDb.Exec(QStringLiteral(
                 "INSERT INTO users (login_name, name_key, pw_salt, pw_hash, pw_iterations, created_at) "
                 "VALUES (?, ?, ?, ?, ?, ?)"),
             {Q(loginName), Q(AccountRules::NameKey(loginName)), hash.Salt, hash.Digest, hash.Iterations,
              QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    return static_cast<std::int32_t>(FDb.LastInsertId());
}

bool AccountStore::NameTaken(const std::string &loginName)
{
    return FDb
        .Scalar(QStringLiteral("SELECT id FROM users WHERE name_key = ? OR login_name = ?"),
                {Q(AccountRules::NameKey(loginName)), Q(loginName)})
        .has_value();
}

bool AccountStore::EmailTaken(const std::string &email, std::int32_t exceptUser)
{
    return FDb
        .Scalar(QStringLiteral("SELECT id FROM users WHERE email = ? AND id <> ? AND status <> ?"),
                {Q(email), exceptUser, Deleted})
        .has_value();
}

std::optional<AccountStore::LoginRow> AccountStore::FindLogin(const std::string &loginName)
{
    QSqlQuery q = FDb.Exec(QStringLiteral("SELECT id, login_name, pw_salt, pw_hash, pw_iterations, status,"
                                          " email_validated FROM users WHERE login_name = ?"),
                           {Q(loginName)});
    if (!q.next())
        return std::nullopt;
    LoginRow r;
    r.Id = q.value(0).toInt();
    r.LoginName = q.value(1).toString().toStdString();
    r.Hash = {q.value(2).toByteArray(), q.value(3).toByteArray(), q.value(4).toInt()};
    r.Status = q.value(5).toInt();
    r.Validated = q.value(6).toInt() == 1;
    return r;
}

std::optional<PasswordHasher::Hash> AccountStore::HashOf(std::int32_t userId)
{
    QSqlQuery q =
        FDb.Exec(QStringLiteral("SELECT pw_salt, pw_hash, pw_iterations FROM users WHERE id = ?"), {userId});
    if (!q.next())
        return std::nullopt;
    return PasswordHasher::Hash{q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toInt()};
}

void AccountStore::SetHash(std::int32_t userId, const PasswordHasher::Hash &hash)
{
    FDb.Exec(QStringLiteral("UPDATE users SET pw_salt = ?, pw_hash = ?, pw_iterations = ? WHERE id = ?"),
             {hash.Salt, hash.Digest, hash.Iterations, userId});
}

void AccountStore::IssueValidationCode(std::int32_t userId, const std::string &code)
{
    FDb.Exec(QStringLiteral("UPDATE users SET validation_code = ?, validation_issued_at = ?,"
                            " validation_failures = 0 WHERE id = ?"),
             {Q(code), Iso(QDateTime::currentDateTimeUtc()), userId});
}

std::optional<AccountStore::Validation> AccountStore::ValidationOf(std::int32_t userId)
{
    QSqlQuery q = FDb.Exec(QStringLiteral("SELECT validation_code, validation_issued_at, validation_failures,"
                                          " validation_window_start, validation_window_failures FROM users"
                                          " WHERE id = ?"),
                           {userId});
    if (!q.next())
        return std::nullopt;
    return Validation{q.value(0).toString().toStdString(), FromIso(q.value(1)), q.value(2).toInt(),
                      FromIso(q.value(3)), q.value(4).toInt()};
}

void AccountStore::SaveValidation(std::int32_t userId, const Validation &v)
{
    FDb.Exec(QStringLiteral(
                 "UPDATE users SET validation_code = ?, validation_issued_at = ?, validation_failures = ?,"
                 " validation_window_start = ?, validation_window_failures = ? WHERE id = ?"),
             {Q(v.Code), Iso(v.IssuedAt), v.Failures, Iso(v.WindowStart), v.WindowFailures, userId});
}

void AccountStore::MarkValidated(std::int32_t userId)
{
    FDb.Exec(
        QStringLiteral("UPDATE users SET email_validated = 1, validation_code = '', validation_failures = 0"
                       " WHERE id = ?"),
        {userId});
}

} // namespace cr
