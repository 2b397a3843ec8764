/*
 * Out-of-line helpers for RunChildCommands: its log lines and the lowering of element names.
 */
#include "core/ChildCommands.h"

#include "core/TLogger.h"

#include <QString>

namespace cr {

void LogRunCommand(const char *LogName, const std::string_view *Name)
{
    const QString prefix = QLatin1String(LogName) + QStringLiteral(".RunCommand ");
    if (!Name)
        Logger.Log(prefix + QStringLiteral("started"), 2);
    else
        Logger.Log(
            prefix + QStringLiteral("found ") + QString::fromUtf8(Name->data(), qsizetype(Name->size())), 2);
}

std::string LowerName(std::string_view Name)
{
    // Names are read as UTF-8 and lowered by Qt's Unicode rules, not by ASCII alone.
    return QString::fromUtf8(Name.data(), qsizetype(Name.size())).toLower().toStdString();
}

} // namespace cr
