/*
 * Stores uploaded pictures in the avatar_uploads table and moves each row through its states:
 * pending, then approved, rejected or replaced, and approved rows later become applied. Every time
 * is written by Stamp as UTC ISO text with milliseconds, one fixed format, so the text comparison
 * on submitted_at follows time order. The constructor creates the table when missing, so each
 * method can run against a fresh database.
 */
#include "web/AvatarQueue.h"

#include "store/Database.h"

#include <QSqlQuery>
#include <QVariant>

namespace cr {

namespace {
QString Stamp(const QDateTime &t)
{
    // Converting to UTC first keeps every stamp in one zone and one width, which the SQL
    // comparisons of submitted_at depend on.
    return t.toUTC().toString(Qt::ISODateWithMs);
}

AvatarQueue::Entry Row(const QSqlQuery &q, bool withBytes)
{
    // Columns are read by position and must follow the SELECT order id, user_id, login_name, size,
    // submitted_at, state, then jpeg, which is read only when withBytes is set.
    AvatarQueue::Entry e;
    e.Id = q.value(0).toLongLong();
    e.UserId = q.value(1).toInt();
    e.LoginName = q.value(2).toString().toStdString();
    e.Size = q.value(3).toLongLong();
    e.SubmittedAt = QDateTime::fromString(q.value(4).toString(), Qt::ISODateWithMs);
    e.State = q.value(5).toString();
    if (withBytes)
        e.Jpeg = q.value(6).toByteArray();
    return e;
}
} // namespace

AvatarQueue::AvatarQueue(Database &db) : FDb(db)
{
    FDb.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS avatar_uploads ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
                            " login_name TEXT NOT NULL, jpeg BLOB NOT NULL, size INTEGER NOT NULL,"
                            " submitted_at TEXT NOT NULL, state TEXT NOT NULL, decided_at TEXT)"));
}

std::int64_t AvatarQueue::Submit(std::int32_t userId, const std::string &loginName, const QByteArray &jpeg,
                                 const QDateTime &now)
{
    // Both steps share one transaction: the user's earlier pending uploads become 'replaced'
    // before the new one goes in, so this path leaves at most one pending picture per user, and
    // the new row's id is returned.
    return FDb.Transaction([&] {
        FDb.Exec(QStringLiteral("UPDATE avatar_uploads SET state = 'replaced', decided_at = ?"
                                " WHERE user_id = ? AND state = 'pending'"),
                 {Stamp(now), userId});
        QSqlQuery q = FDb.Exec(QStringLiteral("INSERT INTO avatar_uploads (user_id, login_name, jpeg, size,"
                                              " submitted_at, state) VALUES (?, ?, ?, ?, ?, 'pending')"),
                               {userId, QString::fromStdString(loginName), jpeg, jpeg.size(), Stamp(now)});
        (void)q;
        return static_cast<std::int64_t>(FDb.LastInsertId());
    });
}

std::vector<AvatarQueue::Entry> AvatarQueue::List(const QString &state) const
{
    // An empty state lists every row; ordering by id keeps submission order. The jpeg blob is not
    // read here.
    QSqlQuery q = state.isEmpty()
                      ? FDb.Exec(QStringLiteral("SELECT id, user_id, login_name, size, submitted_at, state"
                                                " FROM avatar_uploads ORDER BY id"))
                      : FDb.Exec(QStringLiteral("SELECT id, user_id, login_name, size, submitted_at, state"
                                                " FROM avatar_uploads WHERE state = ? ORDER BY id"),
                                 {state});
    std::vector<Entry> out;
    while (q.next())
        out.push_back(Row(q, false));
    return out;
}

bool AvatarQueue::Decide(std::int64_t id, bool approve, const QDateTime &now)
{
    // The state condition lets only a pending picture be decided; exactly one affected row means
    // success, so a missing or already decided id returns false.
    FDb.Exec(QStringLiteral(
                 "UPDATE avatar_uploads SET state = ?, decided_at = ? WHERE id = ? AND state = 'pending'"),
             {approve ? QStringLiteral("approved") : QStringLiteral("rejected"), Stamp(now),
              static_cast<qlonglong>(id)});
    return FDb.RowsAffected() == 1;
}

int AvatarQueue::ApproveSubmittedBefore(const QDateTime &cutoff, const QDateTime &now)
{
    // Bulk approval of pending pictures submitted at or before cutoff; the return value is how
    // many rows changed.
    FDb.Exec(QStringLiteral("UPDATE avatar_uploads SET state = 'approved', decided_at = ?"
                            " WHERE state = 'pending' AND submitted_at <= ?"),
             {Stamp(now), Stamp(cutoff)});
    return static_cast<int>(FDb.RowsAffected());
}

std::vector<AvatarQueue::Entry> AvatarQueue::Approved() const
{
    QSqlQuery q = FDb.Exec(QStringLiteral("SELECT id, user_id, login_name, size, submitted_at, state, jpeg"
                                          " FROM avatar_uploads WHERE state = 'approved' ORDER BY id"));
    std::vector<Entry> out;
    while (q.next())
        out.push_back(Row(q, true));
    return out;
}

void AvatarQueue::MarkApplied(std::int64_t id, const QDateTime &now)
{
    // No state condition here, and decided_at is overwritten with the time of applying.
    FDb.Exec(QStringLiteral("UPDATE avatar_uploads SET state = 'applied', decided_at = ? WHERE id = ?"),
             {Stamp(now), static_cast<qlonglong>(id)});
}

} // namespace cr
