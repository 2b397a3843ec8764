/*
 * Judges a server-supplied file name through a run of rejections: length and the dot names,
 * forbidden and control characters, leading or trailing blanks and trailing dots, the cache's own
 * entry names, and Windows device stems with any extension.
 */
#include "files/PlainFileName.h"

#include <QStringList>

namespace cr {

bool PlainFileName::IsValid(const QString &Name)
{
    // The 255 limit counts UTF-16 code units.
    if (Name.isEmpty() || Name.size() > 255 || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    for (const QChar c : Name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    }
    // Windows drops a trailing dot or blank, so "a.js." would land on "a.js".
    if (Name.endsWith(QLatin1Char('.')) || Name.endsWith(QLatin1Char(' ')) ||
        Name.startsWith(QLatin1Char(' ')))
        return false;
    static const QStringList reserved = {QStringLiteral("filelist.xml"), QStringLiteral("download")};
    if (reserved.contains(Name, Qt::CaseInsensitive))
        return false;
    static const QStringList devices = {QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"),
                                        QStringLiteral("nul")};
    // The stem is the text before the first dot, so "con.txt" and "NUL.tar.gz" both give a device
    // stem and are refused.
    const QString stem = Name.section(QLatin1Char('.'), 0, 0).toLower();
    if (devices.contains(stem))
        return false;
    // "com1" and "LPT9.log" are refused; "com10" has a five-character stem and passes.
    if (stem.size() == 4 &&
        (stem.startsWith(QLatin1String("com")) || stem.startsWith(QLatin1String("lpt"))) &&
        stem.at(3).isDigit())
        return false;
    return true;
}

} // namespace cr
