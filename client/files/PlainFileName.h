#pragma once

#include <QString>

namespace cr {

// Decides whether a file name from the server may be used as a name inside the cache folder.
// Only plain names pass: no folder separators, no "." or "..", no drive or stream (":"),
// no characters Windows refuses in names, no control characters, no trailing dot or blank,
// no device names, and none of the cache's own entries (the catalog, the download folder).
class PlainFileName {
public:
    static bool IsValid(const QString &Name);
};

} // namespace cr
