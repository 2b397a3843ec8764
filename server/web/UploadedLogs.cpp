/*
 * Keeps players' uploaded log files on disk under a per-player byte quota. The space a player uses
 * is measured by walking that player's folder, not taken from a stored counter. FilesOf lists and
 * sorts one player's files; Store uses that list to free room oldest first, then writes the new
 * file through QSaveFile.
 */
#include "web/UploadedLogs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace cr {

UploadedLogs::UploadedLogs(const QString &dataDir, qint64 quotaPerUser)
    : FFolder(QDir(dataDir).filePath(QStringLiteral("uploads/logs"))), FQuota(quotaPerUser)
{
}

std::vector<UploadedLogs::File> UploadedLogs::FilesOf(std::int32_t userId) const
{
    std::vector<File> files;
    const QDir root(FFolder);
    const QString userDir = root.filePath(QString::number(userId));
    QDirIterator it(userDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Paths are made relative to the logs root, like "42/<day>/<time>-<entry>", so sorting by
        // path orders files by day and then by time.
        files.push_back({userId, root.relativeFilePath(it.filePath()), it.fileInfo().size()});
    }
    // Day folders and time-stamped names sort oldest first.
    std::sort(files.begin(), files.end(), [](const File &a, const File &b) { return a.Path < b.Path; });
    return files;
}

qint64 UploadedLogs::UsedBy(std::int32_t userId) const
{
    qint64 used = 0;
    for (const File &f : FilesOf(userId))
        used += f.Size;
    return used;
}

QString UploadedLogs::Store(std::int32_t userId, const QString &entryName, const QByteArray &data,
                            const QDateTime &now)
{
    // E.g. with a quota of 1000000, 900000 used and a 300000-byte file, the oldest files are
    // removed until at most 700000 remain; a file that cannot be removed still counts, and if room
    // is still short nothing is written.
    if (userId <= 0 || data.isEmpty() || data.size() > FQuota)
        return {};
    const QDir root(FFolder);
    qint64 used = 0;
    std::vector<File> files = FilesOf(userId);
    for (const File &f : files)
        used += f.Size;
    for (const File &f : files) { // make room: the oldest go first
        if (used + data.size() <= FQuota)
            break;
        if (QFile::remove(root.filePath(f.Path)))
            used -= f.Size;
    }
    if (used + data.size() > FQuota)
        return {};
    const QDateTime utc = now.toUTC();
    const QString day =
        root.filePath(QStringLiteral("%1/%2").arg(userId).arg(utc.toString(QStringLiteral("yyyy-MM-dd"))));
    if (!QDir().mkpath(day))
        return {};
    QString name = utc.toString(QStringLiteral("HHmmss-zzz")) + QLatin1Char('-') + entryName;
    // Files stored in the same millisecond get "-1-", "-2-" and so on after the time until the
    // name is free.
    for (int n = 1; QFile::exists(QDir(day).filePath(name)); ++n)
        name = utc.toString(QStringLiteral("HHmmss-zzz")) + QStringLiteral("-%1-").arg(n) + entryName;
    QSaveFile out(QDir(day).filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        return {};
    return root.relativeFilePath(QDir(day).filePath(name));
}

std::vector<UploadedLogs::File> UploadedLogs::List() const
{
    std::vector<File> all;
    const QDir root(FFolder);
    // Only folders whose names read as integers count as players, listed in text order, so "10"
    // comes before "9".
    for (const QString &user : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        bool ok = false;
        const int id = user.toInt(&ok);
        if (!ok)
            continue;
        for (File &f : FilesOf(id))
            all.push_back(std::move(f));
    }
    return all;
}

} // namespace cr
