#pragma once

#include <QString>

class TDataList;

namespace cr {

// The small XML files the client keeps in its data folder (statistics, previous hands).
// Loading: a missing file leaves the tree empty; a file that cannot be read whole is
// damaged: it is renamed aside (name + ".damaged-<time>"), one line goes to the log and
// the tree starts empty, so the next save writes a sound file and the damaged one can
// still be looked at. Saving goes through TDataList::SaveToFile, which replaces the file
// atomically.
class KeptFile {
public:
    enum class Outcome { Loaded, Missing, Damaged };

    static Outcome Load(TDataList &Tree, const QString &FileName);
    // The name a damaged file is moved to (unique within the folder).
    static QString SetAsideName(const QString &FileName);
};

} // namespace cr
