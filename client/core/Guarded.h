#pragma once

#include <exception>
#include <utility>

namespace cr {

// Writes the failure lines of a guarded operation: "<LogName>.<Operation> failed" at Level and,
// when the failure was a std::exception, its text at level 3.
void LogFailure(const char *LogName, const char *Operation, const std::exception *Error, int Level);

// The failure handler every handler runs inside: an exception thrown by Run is logged (see
// LogFailure) and goes no further. Returns whether Run finished.
template <typename Body> bool Guarded(const char *LogName, const char *Operation, Body &&Run, int Level = 1)
{
    try {
        std::forward<Body>(Run)();
        return true;
    } catch (const std::exception &Error) {
        LogFailure(LogName, Operation, &Error, Level);
    } catch (...) {
        LogFailure(LogName, Operation, nullptr, Level);
    }
    return false;
}

} // namespace cr
