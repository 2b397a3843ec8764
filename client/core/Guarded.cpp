/*
 * Writes the log lines for a failed guarded operation; both catch branches of Guarded call it.
 */
#include "core/Guarded.h"

#include "core/TLogger.h"

#include <QString>

namespace cr {

void LogFailure(const char *LogName, const char *Operation, const std::exception *Error, int Level)
{
    Logger.Log(QStringLiteral("%1.%2 failed").arg(QLatin1String(LogName), QLatin1String(Operation)), Level);
    // The exception text is decoded with the local 8-bit codec and always logged at level 3,
    // whatever Level the failure line used; without a std::exception only the failure line
    // appears.
    if (Error)
        Logger.Log(
            QStringLiteral("%1.%2: %3")
                .arg(QLatin1String(LogName), QLatin1String(Operation), QString::fromLocal8Bit(Error->what())),
            3);
}

} // namespace cr
