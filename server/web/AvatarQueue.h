#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cr {

class Database;

// Player pictures waiting for an operator: the SQL of the table avatar_uploads. A picture
// comes in "pending"; an operator (or the demo's timer) makes it "approved" or "rejected";
// the running server makes approved pictures the players' logos and marks them "applied".
// A newer picture from the same player replaces a pending one ("replaced").
class AvatarQueue {
public:
    struct Entry {
        std::int64_t Id = 0;
        std::int32_t UserId = 0;
        std::string LoginName;
        std::int64_t Size = 0;
        QDateTime SubmittedAt;
        QString State;
        QByteArray Jpeg; // only filled by TakeApproved
    };

    // Creates the table when it is missing (the operator command may run before the server).
    explicit AvatarQueue(Database &db);

    std::int64_t Submit(std::int32_t userId, const std::string &loginName, const QByteArray &jpeg,
                        const QDateTime &now);
    // Every entry in that state (all when empty), oldest first, without the picture bytes.
    std::vector<Entry> List(const QString &state = {}) const;
    // A pending entry becomes approved or rejected; false when there is no such pending entry.
    bool Decide(std::int64_t id, bool approve, const QDateTime &now);
    // Pending entries submitted at or before the cutoff become approved; how many.
    int ApproveSubmittedBefore(const QDateTime &cutoff, const QDateTime &now);
    // The approved entries with their bytes, to be applied.
    std::vector<Entry> Approved() const;
    void MarkApplied(std::int64_t id, const QDateTime &now);

private:
    Database &FDb;
};

} // namespace cr
