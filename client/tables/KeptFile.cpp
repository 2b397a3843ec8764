/*
 * Loads a kept XML file into a tree. When the file cannot be read, it empties the tree, renames
 * the file aside under a UTC time stamp, and logs one line. The caller learns which of these
 * happened from the returned Outcome.
 */
#include "tables/KeptFile.h"

#include "core/TDataList.h"
#include "core/TLogger.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace cr {

KeptFile::Outcome KeptFile::Load(TDataList &Tree, const QString &FileName)
{
    if (!QFileInfo::exists(FileName))
        return Outcome::Missing;
    if (Tree.LoadFromFile(FileName))
        return Outcome::Loaded;
    // Whatever was read of a damaged file is not trusted.
    Tree.Clear();
    const QString aside = SetAsideName(FileName);
    // A rename that fails leaves the damaged file in place, and the result is still Damaged, so
    // the next save overwrites it.
    const bool moved = QFile::rename(FileName, aside);
    Logger.Log(moved ? QStringLiteral("Damaged file %1 set aside as %2, starting empty").arg(FileName, aside)
                     : QStringLiteral("Damaged file %1 could not be set aside, starting empty").arg(FileName),
               1);
    return Outcome::Damaged;
}

QString KeptFile::SetAsideName(const QString &FileName)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = FileName + QStringLiteral(".damaged-") + stamp;
    // Two damaged loads within one second would collide, so a counter is appended, as in
    // ".damaged-<stamp>-2", then -3, until the name is free.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = FileName + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace cr
