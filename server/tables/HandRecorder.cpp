/*
 * Stores each finished hand as one hand_records row (full deal plus the observer's view), one
 * hand_players row per dealt-in player and one hand_watchers row per watcher, written in a single
 * transaction. Reads return a user's own view when he was dealt in, otherwise the observer's view
 * when he watched. They all share one UNION query, and each reader appends its own filter and
 * order to it. Recorded-hand slots live in recorded_slots and are replaced as a whole per user,
 * and ids come from the embedded HandIdReserve.
 */
#include "tables/HandRecorder.h"

#include "store/Database.h"

namespace cr {

namespace {
// Binding helper; QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}
} // namespace

std::vector<Migration> HandRecorder::Migrations()
{
    // The id reserve's steps come first in the list. HandIdReserve::Next queries hand_records,
    // which the "tables" step below creates.
    std::vector<Migration> steps = HandIdReserve::Migrations();
    steps.push_back(
        {"tables", 1, [](Database &db) {
             db.Exec(QStringLiteral("CREATE TABLE hand_records ("
                                    "hand_id INTEGER PRIMARY KEY, table_id INTEGER NOT NULL, "
                                    "table_name TEXT NOT NULL, started_ms INTEGER NOT NULL, "
                                    "ended_ms INTEGER NOT NULL, content TEXT NOT NULL)"));
             db.Exec(QStringLiteral("CREATE TABLE hand_players ("
                                    "hand_id INTEGER NOT NULL REFERENCES hand_records(hand_id), "
                                    "user_id INTEGER NOT NULL, seat INTEGER NOT NULL, "
                                    "content TEXT NOT NULL, PRIMARY KEY (hand_id, user_id))"));
             db.Exec(QStringLiteral("CREATE INDEX hand_players_user ON hand_players (user_id, hand_id)"));
         }});
    steps.push_back(
        // A name of its own sorts after "tables", so these steps follow the table above and
        // never collide with the tables module's own numbering.
        {"tables_hands", 1, [](Database &db) {
             // Who watched a hand without being dealt in, and what a watcher saw.
             db.Exec(QStringLiteral(
                 "ALTER TABLE hand_records ADD COLUMN observer_content TEXT NOT NULL DEFAULT ''"));
             db.Exec(QStringLiteral("CREATE TABLE hand_watchers ("
                                    "hand_id INTEGER NOT NULL REFERENCES hand_records(hand_id), "
                                    "user_id INTEGER NOT NULL, PRIMARY KEY (hand_id, user_id))"));
             db.Exec(QStringLiteral("CREATE INDEX hand_watchers_user ON hand_watchers (user_id, hand_id)"));
             db.Exec(QStringLiteral("CREATE INDEX hand_records_started ON hand_records (started_ms)"));
             // The ten recorded-hand slots of each player.
             db.Exec(QStringLiteral("CREATE TABLE recorded_slots (user_id INTEGER NOT NULL, "
                                    "slot INTEGER NOT NULL, hand_id INTEGER NOT NULL, "
                                    "comment TEXT NOT NULL, PRIMARY KEY (user_id, slot))"));
         }});
    return steps;
}

std::int64_t HandRecorder::NextHandId()
{
    return FIds.Next();
}

void HandRecorder::Save(const Hand &hand)
{
    // The hand row goes in first because hand_watchers and hand_players reference
    // hand_records(hand_id); the transaction groups all three kinds of row.
    FDb.Transaction([&] {
        FDb.Exec(
            QStringLiteral("INSERT INTO hand_records (hand_id, table_id, table_name, started_ms, ended_ms, "
                           "content, observer_content) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {QVariant::fromValue<qlonglong>(hand.HandId), hand.TableId, Q(hand.TableName),
             QVariant::fromValue<qlonglong>(hand.StartedMs), QVariant::fromValue<qlonglong>(hand.EndedMs),
             Q(hand.Content), Q(hand.ObserverContent)});
        // INSERT OR IGNORE turns a user listed twice among the watchers into one row. A player
        // listed twice has no such guard and fails the (hand_id, user_id) key.
        for (const std::int32_t userId : hand.Watchers)
            FDb.Exec(QStringLiteral("INSERT OR IGNORE INTO hand_watchers (hand_id, user_id) VALUES (?, ?)"),
                     {QVariant::fromValue<qlonglong>(hand.HandId), userId});
        for (const PlayerRecord &p : hand.Players)
            FDb.Exec(QStringLiteral(
                         "INSERT INTO hand_players (hand_id, user_id, seat, content) VALUES (?, ?, ?, ?)"),
                     {QVariant::fromValue<qlonglong>(hand.HandId), p.UserId, p.Seat, Q(p.Content)});
    });
}

std::string HandRecorder::ContentFor(std::int64_t handId, std::int32_t userId)
{
    // Reads only hand_players, so a hand the user merely watched gives an empty string, just as an
    // unknown hand or user does.
    const auto content =
        FDb.Scalar(QStringLiteral("SELECT content FROM hand_players WHERE hand_id = ? AND user_id = ?"),
                   {QVariant::fromValue<qlonglong>(handId), userId});
    return content ? content->toString().toStdString() : std::string();
}

std::vector<std::int64_t> HandRecorder::HandsOf(std::int32_t userId, int count)
{
    std::vector<std::int64_t> ids;
    // Only hands the user was dealt into, newest id first; count is bound as the LIMIT.
    QSqlQuery q = FDb.Exec(
        QStringLiteral("SELECT hand_id FROM hand_players WHERE user_id = ? ORDER BY hand_id DESC LIMIT ?"),
        {userId, count});
    while (q.next())
        ids.push_back(q.value(0).toLongLong());
    return ids;
}

namespace {
// A user's hands: those he was dealt into with his own view, and those he watched with
// the watcher's view. Both halves yield the same columns.
const QString SeenSelect = QStringLiteral(
    "SELECT * FROM ("
    " SELECT r.hand_id AS hand_id, r.table_id AS table_id, r.table_name AS table_name,"
    "  r.started_ms AS started_ms, p.content AS content"
    " FROM hand_players p JOIN hand_records r ON r.hand_id = p.hand_id WHERE p.user_id = ?"
    " UNION ALL"
    " SELECT r.hand_id, r.table_id, r.table_name, r.started_ms, r.observer_content"
    " FROM hand_watchers w JOIN hand_records r ON r.hand_id = w.hand_id WHERE w.user_id = ?"
    "  AND NOT EXISTS (SELECT 1 FROM hand_players p2 WHERE p2.hand_id = w.hand_id AND p2.user_id = ?)"
    ") AS seen ");

// Column positions follow SeenSelect's five columns: hand_id, table_id, table_name, started_ms,
// content.
HandRecorder::Seen SeenFrom(const QSqlQuery &q)
{
    HandRecorder::Seen s;
    s.HandId = q.value(0).toLongLong();
    s.TableId = q.value(1).toInt();
    s.TableName = q.value(2).toString().toStdString();
    s.StartedMs = q.value(3).toLongLong();
    s.Content = q.value(4).toString().toStdString();
    return s;
}
} // namespace

std::optional<HandRecorder::Seen> HandRecorder::SeenBy(std::int64_t handId, std::int32_t userId)
{
    // The three userId binds fill SeenSelect's placeholders in order: the player half, the watcher
    // half, and the NOT EXISTS check that drops a watched hand the user also played, so each hand
    // appears at most once. The hand id binds the appended WHERE.
    QSqlQuery q = FDb.Exec(SeenSelect + QStringLiteral("WHERE hand_id = ?"),
                           QVariantList{userId, userId, userId, QVariant::fromValue<qlonglong>(handId)});
    if (!q.next())
        return std::nullopt;
    Seen s = SeenFrom(q);
    // Rows whose observer_content kept the column's '' default read as not seen.
    if (s.Content.empty())
        return std::nullopt;
    return s;
}

std::vector<HandRecorder::Seen> HandRecorder::LastSeen(std::int32_t userId, int count)
{
    std::vector<Seen> hands;
    // count fills the LIMIT placeholder after the three user binds; rows with empty content are
    // returned as they are.
    QSqlQuery q = FDb.Exec(SeenSelect + QStringLiteral("ORDER BY hand_id DESC LIMIT ?"),
                           QVariantList{userId, userId, userId, count});
    while (q.next())
        hands.push_back(SeenFrom(q));
    return hands;
}

std::vector<HandRecorder::Seen> HandRecorder::SeenBetween(std::int32_t userId, std::int64_t fromMs,
                                                          std::int64_t toMs, std::int64_t afterHandId,
                                                          int limit)
{
    std::vector<Seen> hands;
    // Paging within a window: pass the last id of the previous page as afterHandId. Example: limit
    // 50, first call with afterHandId 0, next call with the 50th id returned.
    QSqlQuery q = FDb.Exec(SeenSelect + QStringLiteral("WHERE started_ms >= ? AND started_ms < ?"
                                                       " AND hand_id > ? ORDER BY hand_id LIMIT ?"),
                           QVariantList{userId, userId, userId, QVariant::fromValue<qlonglong>(fromMs),
                                        QVariant::fromValue<qlonglong>(toMs),
                                        QVariant::fromValue<qlonglong>(afterHandId), limit});
    while (q.next())
        hands.push_back(SeenFrom(q));
    return hands;
}

std::vector<HandRecorder::Slot> HandRecorder::SlotsOf(std::int32_t userId)
{
    std::vector<Slot> saved;
    // LEFT JOIN keeps a slot whose hand row is missing; its table name then reads as an empty
    // string and its start as 0.
    QSqlQuery q =
        FDb.Exec(QStringLiteral(
                     "SELECT s.slot, s.hand_id, s.comment, r.table_name, r.started_ms FROM recorded_slots s "
                     "LEFT JOIN hand_records r ON r.hand_id = s.hand_id WHERE s.user_id = ? ORDER BY s.slot"),
                 {userId});
    while (q.next())
        saved.push_back({q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toString().toStdString(),
                         q.value(3).toString().toStdString(), q.value(4).toLongLong()});
    return saved;
}

void HandRecorder::ReplaceSlots(std::int32_t userId, const std::vector<Slot> &saved)
{
    FDb.Transaction([&] {
        // Delete then insert inside one transaction. An empty list clears every slot, and two
        // entries with the same Order collide on the (user_id, slot) key.
        FDb.Exec(QStringLiteral("DELETE FROM recorded_slots WHERE user_id = ?"), {userId});
        for (const Slot &s : saved)
            FDb.Exec(QStringLiteral(
                         "INSERT INTO recorded_slots (user_id, slot, hand_id, comment) VALUES (?, ?, ?, ?)"),
                     {userId, s.Order, QVariant::fromValue<qlonglong>(s.HandId), Q(s.Comment)});
    });
}

} // namespace cr
