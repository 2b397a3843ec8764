#pragma once

#include <QString>
#include <QStringList>

namespace cr {

// Where the client keeps its files and settings, from the command line:
//   --data-dir DIR    the program's folder for logs, the file cache "Files/",
//                     statistics and hands (default: the executable's folder)
//   --settings FILE   an INI file used instead of the user's settings store
// Both also accept the "--option=value" form. Tests set the values directly.
class AppOptions {
public:
    // Reads the options from an argument list (the first entry is the program);
    // unknown arguments are left alone. A named data folder is created when missing.
    static void Parse(const QStringList &Arguments);
    // Parse of QCoreApplication::arguments().
    static void ParseApplicationArguments();

    // The data folder, absolute, with a trailing "/".
    static QString DataDir();
    // The settings file, or empty when the user's settings store is used.
    static QString SettingsFile();

    static void SetDataDir(const QString &Dir);
    static void SetSettingsFile(const QString &File);
    // Back to the defaults (executable folder, user settings store).
    static void Reset();
};

} // namespace cr
