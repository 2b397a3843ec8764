#include "tables/HandRecorder.h"

#include "store/Database.h"

namespace cr {

namespace {
QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}
} // namespace

std::vector<Migration> HandRecorder::Migrations()
{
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
    return steps;
}

std::int64_t HandRecorder::NextHandId()
{
    return FIds.Next();
}

void HandRecorder::Save(const Hand &hand)
{
    FDb.Transaction([&] {
        FDb.Exec(
            QStringLiteral("INSERT INTO hand_records (hand_id, table_id, table_name, started_ms, ended_ms, "
                           "content) VALUES (?, ?, ?, ?, ?, ?)"),
            {QVariant::fromValue<qlonglong>(hand.HandId), hand.TableId, Q(hand.TableName),
             QVariant::fromValue<qlonglong>(hand.StartedMs), QVariant::fromValue<qlonglong>(hand.EndedMs),
             Q(hand.Content)});
        for (const PlayerRecord &p : hand.Players)
            FDb.Exec(QStringLiteral(
                         "INSERT INTO hand_players (hand_id, user_id, seat, content) VALUES (?, ?, ?, ?)"),
                     {QVariant::fromValue<qlonglong>(hand.HandId), p.UserId, p.Seat, Q(p.Content)});
    });
}

std::string HandRecorder::ContentFor(std::int64_t handId, std::int32_t userId)
{
    const auto content =
        FDb.Scalar(QStringLiteral("SELECT content FROM hand_players WHERE hand_id = ? AND user_id = ?"),
                   {QVariant::fromValue<qlonglong>(handId), userId});
    return content ? content->toString().toStdString() : std::string();
}

std::vector<std::int64_t> HandRecorder::HandsOf(std::int32_t userId, int count)
{
    std::vector<std::int64_t> ids;
    QSqlQuery q = FDb.Exec(
        QStringLiteral("SELECT hand_id FROM hand_players WHERE user_id = ? ORDER BY hand_id DESC LIMIT ?"),
        {userId, count});
    while (q.next())
        ids.push_back(q.value(0).toLongLong());
    return ids;
}

} // namespace cr
