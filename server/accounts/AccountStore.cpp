/*
 * Turns account operations into SQL run through the shared Database, writing times as UTC ISO-8601
 * text so that text comparison in the leader-point queries follows time order and the empty string
 * stands for no time. Schema and NameKeysAndValidation are the accounts migrations at steps 1 and
 * 2. The second adds the name_key column and unique index that Insert and NameTaken use, so it
 * must have run before them. Reads give std::nullopt or a neutral value when no row matches, and
 * updates on an unknown id change nothing.
 */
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
// An invalid time becomes the empty string, the timestamp columns' own default, which reads back
// as an invalid QDateTime meaning none.
QString Iso(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}
std::string S(const QVariant &v)
{
    return v.toString().toStdString();
}
// Parsed times are marked UTC, matching what Iso wrote; empty text stays invalid.
QDateTime FromIso(const QVariant &v)
{
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (t.isValid())
        t.setTimeSpec(Qt::UTC);
    return t;
}
} // namespace

// Step 1 creates all four tables. login_name and email use NOCASE collation, so every equality
// test on them below ignores case.
Migration AccountStore::Schema()
{
    return {"accounts", 1, [](Database &db) {
                // created_at has no default, so each insert must supply it; the other timestamp
                // columns default to '' for no time yet.
                db.Exec(QStringLiteral(
                    "CREATE TABLE users ("
                    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " login_name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                    " pw_salt BLOB NOT NULL, pw_hash BLOB NOT NULL, pw_iterations INTEGER NOT NULL,"
                    " first_name TEXT NOT NULL DEFAULT '', last_name TEXT NOT NULL DEFAULT '',"
                    " email TEXT NOT NULL DEFAULT '' COLLATE NOCASE, location TEXT NOT NULL DEFAULT '',"
                    " show_location INTEGER NOT NULL DEFAULT 1, sex_id INTEGER NOT NULL DEFAULT 1,"
                    " avatar_id INTEGER NOT NULL DEFAULT 1,"
                    " affiliate_id TEXT NOT NULL DEFAULT '', advertisement_id TEXT NOT NULL DEFAULT '',"
                    " email_validated INTEGER NOT NULL DEFAULT 0, validation_code TEXT NOT NULL DEFAULT '',"
                    " chat_allowed INTEGER NOT NULL DEFAULT 1, all_ins_left INTEGER NOT NULL DEFAULT 2,"
                    " all_ins_reset_at TEXT NOT NULL DEFAULT '',"
                    " status INTEGER NOT NULL DEFAULT 0,"
                    " created_at TEXT NOT NULL, last_login_at TEXT NOT NULL DEFAULT '',"
                    " total_logged_seconds INTEGER NOT NULL DEFAULT 0)"));
                db.Exec(QStringLiteral("CREATE INDEX users_email ON users(email)"));
                // One row per award; totals are summed at query time over earned_at ranges, which
                // the index below serves.
                db.Exec(QStringLiteral("CREATE TABLE leader_points ("
                                       " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                       " user_id INTEGER NOT NULL REFERENCES users(id),"
                                       " points REAL NOT NULL, earned_at TEXT NOT NULL)"));
                db.Exec(QStringLiteral("CREATE INDEX leader_points_time ON leader_points(earned_at)"));
                db.Exec(QStringLiteral(
                    "CREATE TABLE support_messages ("
                    " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
                    " subject TEXT NOT NULL, message TEXT NOT NULL, created_at TEXT NOT NULL)"));
                // status is free text; only rows still 'ordered' count toward OpenTransferOrders.
                db.Exec(QStringLiteral(
                    "CREATE TABLE transfer_orders ("
                    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " user_id INTEGER NOT NULL REFERENCES users(id),"
                    " amount INTEGER NOT NULL, transfer_from TEXT NOT NULL, transfer_to TEXT NOT NULL,"
                    " to_user_id INTEGER NOT NULL REFERENCES users(id),"
                    " status TEXT NOT NULL DEFAULT 'ordered', created_at TEXT NOT NULL)"));
            }};
}

Migration AccountStore::NameKeysAndValidation()
{
    return {"accounts", 2, [](Database &db) {
                // No NOT NULL here, since existing rows have no key until the loop below fills
                // each one in.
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
                // All rows are read before any UPDATE runs, so the table is not changed while this
                // query steps through it. Ordering by id lets the older account keep the plain
                // key.
                QSqlQuery q = db.Exec(QStringLiteral("SELECT id, login_name FROM users ORDER BY id"));
                std::vector<std::pair<int, std::string>> rows;
                while (q.next())
                    rows.emplace_back(q.value(0).toInt(), q.value(1).toString().toStdString());
                for (const auto &[id, name] : rows) {
                    std::string key = AccountRules::NameKey(name);
                    // Example: id 3 "Demo 1" and id 7 "demo1" both key to "demo1"; id 3 keeps it
                    // and id 7 gets "demo1#7". No name passing LoginNameOk can key to that, since
                    // its keys hold no '#'.
                    if (!used.insert(key).second)
                        key += "#" + std::to_string(id);
                    db.Exec(QStringLiteral("UPDATE users SET name_key = ? WHERE id = ?"), {Q(key), id});
                }
                // From here the database itself refuses a second row with the same key, even when
                // NameTaken was not asked first.
                db.Exec(QStringLiteral("CREATE UNIQUE INDEX users_name_key ON users(name_key)"));
            }};
}

std::int32_t AccountStore::Insert(const std::string &loginName, const PasswordHasher::Hash &hash)
{
    // Stores the key beside the name so the unique index turns away another spelling of a taken
    // name ("Demo 1" after "demo1"). Every other column takes its default, such as status Active
    // (0) and email_validated 0.
    FDb.Exec(QStringLiteral(
                 "INSERT INTO users (login_name, name_key, pw_salt, pw_hash, pw_iterations, created_at) "
                 "VALUES (?, ?, ?, ?, ?, ?)"),
             {Q(loginName), Q(AccountRules::NameKey(loginName)), hash.Salt, hash.Digest, hash.Iterations,
              QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    return static_cast<std::int32_t>(FDb.LastInsertId());
}

bool AccountStore::NameTaken(const std::string &loginName)
{
    // Matches the key, and also login_name for older rows whose key got a '#id' suffix in step 2.
    // Disabled and deleted accounts still hold their names, since no status is tested.
    return FDb
        .Scalar(QStringLiteral("SELECT id FROM users WHERE name_key = ? OR login_name = ?"),
                {Q(AccountRules::NameKey(loginName)), Q(loginName)})
        .has_value();
}

bool AccountStore::EmailTaken(const std::string &email, std::int32_t exceptUser)
{
    // Case-blind through the column's collation. A deleted account frees its address, and the
    // default exceptUser of 0 excludes no account, since AUTOINCREMENT ids start at 1.
    return FDb
        .Scalar(QStringLiteral("SELECT id FROM users WHERE email = ? AND id <> ? AND status <> ?"),
                {Q(email), exceptUser, Deleted})
        .has_value();
}

std::optional<AccountStore::LoginRow> AccountStore::FindLogin(const std::string &loginName)
{
    // login_name compares without case, so "DEMO1" finds "demo1", but "Demo 1" does not, because
    // this matches the name rather than its key. Status is returned, not filtered, leaving
    // disabled and deleted accounts to the caller.
    QSqlQuery q = FDb.Exec(QStringLiteral("SELECT id, login_name, pw_salt, pw_hash, pw_iterations, status,"
                                          " email_validated FROM users WHERE login_name = ?"),
                           {Q(loginName)});
    if (!q.next())
        return std::nullopt;
    LoginRow r;
    r.Id = q.value(0).toInt();
    r.LoginName = q.value(1).toString().toStdString();
    // The three stored parts of the hash, read back in the order SetHash writes them.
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
    // Salt, digest and iteration count are replaced in one statement, so a row never mixes an old
    // salt with a new digest.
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
    // Empty issue or window columns read back as invalid times, which is how an account that never
    // had a code or a wrong guess shows.
    return Validation{q.value(0).toString().toStdString(), FromIso(q.value(1)), q.value(2).toInt(),
                      FromIso(q.value(3)), q.value(4).toInt()};
}

void AccountStore::SaveValidation(std::int32_t userId, const Validation &v)
{
    // Overwrites all five fields with the struct's values as they stand; invalid times are stored
    // as empty text.
    FDb.Exec(QStringLiteral(
                 "UPDATE users SET validation_code = ?, validation_issued_at = ?, validation_failures = ?,"
                 " validation_window_start = ?, validation_window_failures = ? WHERE id = ?"),
             {Q(v.Code), Iso(v.IssuedAt), v.Failures, Iso(v.WindowStart), v.WindowFailures, userId});
}

void AccountStore::MarkValidated(std::int32_t userId)
{
    // Clears the code, so none is outstanding, and clears the per-code guess count; the hourly
    // window columns keep their values.
    FDb.Exec(
        QStringLiteral("UPDATE users SET email_validated = 1, validation_code = '', validation_failures = 0"
                       " WHERE id = ?"),
        {userId});
}

// --- Profiles ---------------------------------------------------------------------------------

void AccountStore::SetDetails(std::int32_t userId, const Details &d)
{
    // Overwrites every detail column, email included, but leaves email_validated as it was, unlike
    // ChangeEmail.
    FDb.Exec(QStringLiteral("UPDATE users SET first_name = ?, last_name = ?, email = ?, location = ?,"
                            " show_location = ?, sex_id = ?, avatar_id = ?, affiliate_id = ?,"
                            " advertisement_id = ? WHERE id = ?"),
             {Q(d.FirstName), Q(d.LastName), Q(d.Email), Q(d.Location), d.ShowLocation ? 1 : 0, d.SexId,
              d.AvatarId, Q(d.AffiliateId), Q(d.AdvertisementId), userId});
}

std::optional<AccountStore::Profile> AccountStore::ProfileOf(std::int32_t userId)
{
    QSqlQuery q =
        FDb.Exec(QStringLiteral("SELECT login_name, first_name, last_name, email, location, show_location,"
                                " avatar_id, sex_id, email_validated, chat_allowed, all_ins_left"
                                " FROM users WHERE id = ?"),
                 {userId});
    if (!q.next())
        return std::nullopt;
    Profile p;
    p.LoginName = S(q.value(0));
    p.FirstName = S(q.value(1));
    p.LastName = S(q.value(2));
    p.Email = S(q.value(3));
    p.Location = S(q.value(4));
    p.ShowLocation = q.value(5).toInt() == 1;
    p.AvatarId = q.value(6).toInt();
    p.SexId = q.value(7).toInt();
    p.EmailValidated = q.value(8).toInt() == 1;
    p.ChatAllowed = q.value(9).toInt() == 1;
    p.AllInsLeft = q.value(10).toInt();
    return p;
}

void AccountStore::ChangeProfile(std::int32_t userId, const ProfileChange &c)
{
    // Email and the affiliate and advertisement ids stay as they are; an address change goes
    // through ChangeEmail.
    FDb.Exec(
        QStringLiteral("UPDATE users SET first_name = ?, last_name = ?, location = ?, avatar_id = ?,"
                       " sex_id = ?, show_location = ? WHERE id = ?"),
        {Q(c.FirstName), Q(c.LastName), Q(c.Location), c.AvatarId, c.SexId, c.ShowLocation ? 1 : 0, userId});
}

void AccountStore::ChangeEmail(std::int32_t userId, const std::string &email)
{
    // email_validated drops to 0 even when the address is the one already stored.
    FDb.Exec(QStringLiteral("UPDATE users SET email = ?, email_validated = 0 WHERE id = ?"),
             {Q(email), userId});
}

std::string AccountStore::ShownLocation(std::int32_t userId)
{
    QSqlQuery q =
        FDb.Exec(QStringLiteral("SELECT location, show_location FROM users WHERE id = ?"), {userId});
    // Any non-zero show_location shows the location here, while ProfileOf reports only 1 as shown.
    if (q.next() && q.value(1).toInt() != 0)
        return S(q.value(0));
    return {};
}

bool AccountStore::ChatAllowed(std::int32_t userId)
{
    const auto allowed = FDb.Scalar(QStringLiteral("SELECT chat_allowed FROM users WHERE id = ?"), {userId});
    // Any non-zero chat_allowed allows chat here, while ProfileOf reports only 1 as allowed.
    return allowed && allowed->toInt() != 0;
}

std::optional<std::int32_t> AccountStore::FindActive(const std::string &loginName)
{
    // Case-blind through the column's collation; disabled and deleted accounts give std::nullopt,
    // just as an unknown name does.
    const auto id = FDb.Scalar(QStringLiteral("SELECT id FROM users WHERE login_name = ? AND status = ?"),
                               {Q(loginName), Active});
    if (!id)
        return std::nullopt;
    return id->toInt();
}

std::optional<std::int32_t> AccountStore::FindForRecovery(const Recovery &r)
{
    // All six details must match: first name, last name and location are case-blind through
    // explicit COLLATE NOCASE, login name and email through their columns' collation, and sex_id
    // must match exactly. Nothing is trimmed, so blanks at the ends must match too, and login_name
    // is unique, so at most one row qualifies.
    const auto id = FDb.Scalar(
        QStringLiteral("SELECT id FROM users WHERE login_name = ? AND first_name = ? COLLATE NOCASE"
                       " AND last_name = ? COLLATE NOCASE AND email = ? AND location = ? COLLATE NOCASE"
                       " AND sex_id = ? AND status = ?"),
        {Q(r.LoginName), Q(r.FirstName), Q(r.LastName), Q(r.Email), Q(r.Location), r.SexId, Active});
    if (!id)
        return std::nullopt;
    return id->toInt();
}

// --- Login times ------------------------------------------------------------------------------

void AccountStore::SetLastLogin(std::int32_t userId, const QDateTime &when)
{
    // An invalid time stores the empty text, which LoginTimesOf reads back as never.
    FDb.Exec(QStringLiteral("UPDATE users SET last_login_at = ? WHERE id = ?"), {Iso(when), userId});
}

void AccountStore::AddLoggedSeconds(std::int32_t userId, qint64 seconds)
{
    FDb.Exec(QStringLiteral("UPDATE users SET total_logged_seconds = total_logged_seconds + ? WHERE id = ?"),
             {seconds, userId});
}

std::optional<AccountStore::LoginTimes> AccountStore::LoginTimesOf(std::int32_t userId)
{
    QSqlQuery q = FDb.Exec(
        QStringLiteral("SELECT last_login_at, total_logged_seconds FROM users WHERE id = ?"), {userId});
    if (!q.next())
        return std::nullopt;
    // Parsed directly rather than with FromIso, so the UTC spec comes from the stored Z; empty
    // text gives the invalid time that means never.
    return LoginTimes{QDateTime::fromString(q.value(0).toString(), Qt::ISODate), q.value(1).toLongLong()};
}

// --- All-ins ----------------------------------------------------------------------------------

std::optional<AccountStore::AllIns> AccountStore::AllInsOf(std::int32_t userId)
{
    QSqlQuery q =
        FDb.Exec(QStringLiteral("SELECT all_ins_left, all_ins_reset_at FROM users WHERE id = ?"), {userId});
    if (!q.next())
        return std::nullopt;
    // Same parsing as LoginTimesOf; a new account reads 2 left with an invalid reset time, the
    // columns' defaults.
    return AllIns{q.value(0).toInt(), QDateTime::fromString(q.value(1).toString(), Qt::ISODate)};
}

void AccountStore::ResetAllIns(std::int32_t userId, int left, const QDateTime &when)
{
    FDb.Exec(QStringLiteral("UPDATE users SET all_ins_left = ?, all_ins_reset_at = ? WHERE id = ?"),
             {left, Iso(when), userId});
}

// --- Leader points, support messages, transfer orders ----------------------------------------

void AccountStore::AddLeaderPoints(std::int32_t userId, double points, const QDateTime &when)
{
    // Appends a row rather than raising a total, so points can be summed over any time range
    // later.
    FDb.Exec(QStringLiteral("INSERT INTO leader_points (user_id, points, earned_at) VALUES (?, ?, ?)"),
             {userId, points, Iso(when)});
}

std::vector<std::pair<std::string, double>> AccountStore::LeaderBoard(const QDateTime &from,
                                                                      const QDateTime &to, int rows)
{
    // The range is half-open (from included, to excluded) and compared as ISO text, so points
    // earned exactly at to fall into the next range. An invalid from is '' and sets no lower
    // bound, while an invalid to is '' and matches nothing. LIMIT caps the result at rows entries.
    QSqlQuery q = FDb.Exec(
        QStringLiteral("SELECT u.login_name, SUM(p.points) AS total FROM leader_points p"
                       " JOIN users u ON u.id = p.user_id"
                       " WHERE p.earned_at >= ? AND p.earned_at < ?"
                       " GROUP BY p.user_id, u.login_name ORDER BY total DESC, u.login_name LIMIT ?"),
        {Iso(from), Iso(to), rows});
    std::vector<std::pair<std::string, double>> board;
    while (q.next())
        board.emplace_back(S(q.value(0)), q.value(1).toDouble());
    return board;
}

double AccountStore::LeaderPointsOf(std::int32_t userId, const QDateTime &from, const QDateTime &to)
{
    // COALESCE turns an empty range into 0 rather than NULL; the range is half-open, as in
    // LeaderBoard.
    const auto sum = FDb.Scalar(QStringLiteral("SELECT COALESCE(SUM(points), 0) FROM leader_points"
                                               " WHERE user_id = ? AND earned_at >= ? AND earned_at < ?"),
                                {userId, Iso(from), Iso(to)});
    return sum ? sum->toDouble() : 0.0;
}

qint64 AccountStore::AddSupportMessage(std::int32_t userId, const std::string &subject,
                                       const std::string &message)
{
    // user_id has no REFERENCES clause here, unlike leader_points and transfer_orders, so the id
    // is stored as given.
    FDb.Exec(QStringLiteral("INSERT INTO support_messages (user_id, subject, message, created_at)"
                            " VALUES (?, ?, ?, ?)"),
             {userId, Q(subject), Q(message), Iso(QDateTime::currentDateTimeUtc())});
    return FDb.LastInsertId();
}

std::int64_t AccountStore::OpenTransferOrders(std::int32_t userId)
{
    // Sums the amounts still 'ordered', an exact text match; orders of 1500 and 2500 give 4000.
    // The 64-bit result leaves room for sums past the 32-bit range of a single amount.
    const auto open = FDb.Scalar(
        QStringLiteral(
            "SELECT COALESCE(SUM(amount), 0) FROM transfer_orders WHERE user_id = ? AND status = ?"),
        {userId, QStringLiteral("ordered")});
    return open ? open->toLongLong() : 0;
}

void AccountStore::AddTransferOrder(std::int32_t userId, std::int32_t amount, const std::string &from,
                                    const std::string &to, std::int32_t toUserId)
{
    // status takes its default 'ordered', so the new amount counts in OpenTransferOrders until
    // that text changes; both user ids are declared as references to users.
    FDb.Exec(QStringLiteral("INSERT INTO transfer_orders (user_id, amount, transfer_from, transfer_to,"
                            " to_user_id, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
             {userId, amount, Q(from), Q(to), toUserId, Iso(QDateTime::currentDateTimeUtc())});
}

} // namespace cr
