/*
 * Keeps the data folder and the settings file in two file-level strings, which Parse fills from
 * the command line, the setters fill directly and Reset clears. An empty string means the default:
 * DataDir then falls back to the executable's folder, and SettingsFile stays empty.
 */
#include "core/AppOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace cr {

namespace {

QString GDataDir;
QString GSettingsFile;

QString WithSeparator(const QString &dir)
{
    // cleanPath removes ".." parts and doubled separators and uses "/", so "data/../x" ends as an
    // absolute ".../x/".
    QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The value of "--name VALUE" or "--name=VALUE" at index i; advances i past it.
bool TakeOption(const QStringList &args, int &i, const QString &name, QString &value)
{
    // A bare name given as the last argument has no value, so it returns false without advancing
    // i.
    const QString &arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size())
            return false;
        value = args[++i];
        return true;
    }
    if (arg.startsWith(name + QLatin1Char('='))) {
        value = arg.mid(name.size() + 1);
        return true;
    }
    return false;
}

} // namespace

void AppOptions::Parse(const QStringList &Arguments)
{
    // Index 0 is the program; TakeOption may advance i past a separate value, so "--settings
    // a.ini" consumes two entries. A repeated option overwrites the earlier one.
    for (int i = 1; i < Arguments.size(); ++i) {
        QString value;
        // An empty value leaves the data folder unchanged; otherwise the folder is created before
        // it is stored.
        if (TakeOption(Arguments, i, QStringLiteral("--data-dir"), value) && !value.isEmpty()) {
            QDir().mkpath(value);
            SetDataDir(value);
        } else if (TakeOption(Arguments, i, QStringLiteral("--settings"), value)) {
            SetSettingsFile(value);
        }
    }
}

void AppOptions::ParseApplicationArguments()
{
    Parse(QCoreApplication::arguments());
}

QString AppOptions::DataDir()
{
    if (!GDataDir.isEmpty())
        return GDataDir;
    // Before QCoreApplication exists, the current directory stands in for the executable's folder.
    const QString appDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return WithSeparator(appDir);
}

QString AppOptions::SettingsFile()
{
    return GSettingsFile;
}

void AppOptions::SetDataDir(const QString &Dir)
{
    GDataDir = Dir.isEmpty() ? QString() : WithSeparator(Dir);
}

void AppOptions::SetSettingsFile(const QString &File)
{
    // A relative path is resolved against the current directory at the time of the call.
    GSettingsFile = File.isEmpty() ? QString() : QFileInfo(File).absoluteFilePath();
}

void AppOptions::Reset()
{
    GDataDir.clear();
    GSettingsFile.clear();
}

} // namespace cr
