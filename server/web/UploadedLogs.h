#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

namespace cr {

// The packed log files players send, kept under <data>/uploads/logs/<user id>/<yyyy-MM-dd>/
// as "<hhmmss-zzz>-<entry name>". Each player has a quota: storing a file deletes that
// player's oldest files until the new one fits; a file larger than the quota is refused.
class UploadedLogs {
public:
    struct File {
        std::int32_t UserId = 0;
        QString Path; // relative to the logs folder
        qint64 Size = 0;
    };

    UploadedLogs(const QString &dataDir, qint64 quotaPerUser);
    // The stored file's path, or an empty text when it was refused or could not be written.
    QString Store(std::int32_t userId, const QString &entryName, const QByteArray &data,
                  const QDateTime &now);
    // Every stored file, by user and then oldest first.
    std::vector<File> List() const;
    qint64 UsedBy(std::int32_t userId) const;
    QString Folder() const { return FFolder; }

private:
    std::vector<File> FilesOf(std::int32_t userId) const;
    QString FFolder;
    qint64 FQuota;
};

} // namespace cr
