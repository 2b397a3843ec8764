/*
 * Reserves hand ids in blocks of Block through a one-row table, so Next usually just increments a
 * counter and reaches the database once per Block ids. Each new block's ceiling is stored before
 * any id from that block is returned.
 */
#include "tables/HandIdReserve.h"

#include "store/Database.h"

#include <algorithm>

namespace cr {

std::vector<Migration> HandIdReserve::Migrations()
{
    return {{"handids", 1, [](Database &db) {
                 db.Exec(
                     QStringLiteral("CREATE TABLE hand_id_reserve ("
                                    "id INTEGER PRIMARY KEY CHECK (id = 1), next_free INTEGER NOT NULL)"));
             }}};
}

std::int64_t HandIdReserve::Next()
{
    // FNext is 0 only before the first call, so a run's first id always reads the database.
    // Example: a stored ceiling of 1000033 and a largest recorded hand of 1000020 give start
    // max(1000001, 1000033, 1000021) = 1000033, and the stored ceiling becomes 1000049.
    if (FNext == 0 || FNext >= FCeiling) {
        FDb.Transaction([&] {
            const auto reserved =
                FDb.Scalar(QStringLiteral("SELECT next_free FROM hand_id_reserve WHERE id = 1"));
            const auto recorded = FDb.Scalar(QStringLiteral("SELECT MAX(hand_id) FROM hand_records"));
            std::int64_t start = std::max(FNext, FirstHandId);
            if (reserved && !reserved->isNull())
                start = std::max<std::int64_t>(start, reserved->toLongLong());
            if (recorded && !recorded->isNull())
                start = std::max<std::int64_t>(start, recorded->toLongLong() + 1);
            FDb.Exec(QStringLiteral("INSERT INTO hand_id_reserve (id, next_free) VALUES (1, ?)"
                                    " ON CONFLICT(id) DO UPDATE SET next_free = excluded.next_free"),
                     {QVariant::fromValue<qlonglong>(start + Block)});
            FNext = start;
            FCeiling = start + Block;
        });
    }
    return FNext++;
}

} // namespace cr
