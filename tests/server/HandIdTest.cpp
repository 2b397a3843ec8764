// Hand ids stay unique across restarts, also when the server dies in the middle of a hand.
#include "store/Database.h"
#include "tables/HandRecorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

std::unique_ptr<cr::Database> OpenDb(const QString &path)
{
    auto db = std::make_unique<cr::Database>();
    db->Open(path);
    db->Migrate(cr::HandRecorder::Migrations());
    return db;
}

TEST(HandIds, AreNeverIssuedAgainAfterACrashMidHand)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("cardroom.db"));
    std::set<std::int64_t> issued;
    std::int64_t saved = 0;
    std::vector<std::unique_ptr<cr::Database>> crashed; // left open, as a killed process leaves them
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        auto db = OpenDb(path);
        cr::HandRecorder hands(*db);
        // One finished and recorded hand, then one dealt but never finished: the process dies
        // (nothing is closed or saved) while it is being played.
        cr::HandRecorder::Hand finished;
        finished.HandId = hands.NextHandId();
        finished.TableId = 1;
        finished.TableName = "T";
        finished.Content = "<deal/>";
        hands.Save(finished);
        const std::int64_t interrupted = hands.NextHandId();
        EXPECT_GT(finished.HandId, saved);
        EXPECT_TRUE(issued.insert(finished.HandId).second) << finished.HandId;
        EXPECT_TRUE(issued.insert(interrupted).second) << interrupted;
        saved = finished.HandId;
        crashed.push_back(std::move(db));
    }
    EXPECT_EQ(*issued.begin(), cr::HandIdReserve::FirstHandId);
}

TEST(HandIds, GoOnAboveHandsRecordedBeforeTheReserveExisted)
{
    QTemporaryDir dir;
    auto db = OpenDb(QDir(dir.path()).filePath(QStringLiteral("cardroom.db")));
    db->Exec(QStringLiteral("INSERT INTO hand_records (hand_id, table_id, table_name, started_ms, ended_ms, "
                            "content) VALUES (2000000, 1, 'T', 0, 0, '')"));
    cr::HandRecorder hands(*db);
    EXPECT_EQ(hands.NextHandId(), 2000001);
    EXPECT_EQ(hands.NextHandId(), 2000002);
}

} // namespace
