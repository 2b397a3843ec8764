#include "core/TLogger.h"

#include "core/TDataList.h"
#include "core/TSettingsStore.h"

#include <QCoreApplication>
#include <QTimer>
#include <pugixml.hpp>

TLogger Logger;

namespace {

struct StringWriter final : pugi::xml_writer {
    std::string Text;
    void write(const void *data, size_t size) override { Text.append(static_cast<const char *>(data), size); }
};

constexpr auto LineBreak = "\r\n";
constexpr qint64 MegaByte = 1024 * 1024;
// The largest cap the setting may ask for; anything else falls back to the default.
constexpr qint64 MaxSizeLimitMB = 4096;

QString RotatedName(const QString &Name)
{
    return Name + QStringLiteral(".1");
}

} // namespace

TLogger::TLogger() = default;

TLogger::~TLogger()
{
    std::lock_guard lock(FLock);
    FOpen = false;
    FlushLocked();
    delete FSaveTimer.data();
}

void TLogger::Open(const QString &Folder, const TDataList &Settings)
{
    std::lock_guard lock(FLock);
    QString folder = Folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    FFormatXML =
        Settings.GetBoolean(QStringLiteral("Logging")) && Settings.GetBoolean(QStringLiteral("FormatXML"));
    FLevel = 3;
    bool ok = false;
    const int level = Settings.GetString(QStringLiteral("LogLevel")).toInt(&ok);
    if (ok && level >= 0 && level <= 3)
        FLevel = level;
    const qint64 limit = Settings.GetString(QStringLiteral("LogSizeLimitMB")).trimmed().toLongLong(&ok);
    FSizeLimit = (ok && limit >= 1 && limit <= MaxSizeLimitMB ? limit : DefaultSizeLimitMB) * MegaByte;
    FMain = LogFile{folder + QStringLiteral("DAZ.log"), {}, nullptr};
    FProcess = LogFile{folder + QStringLiteral("Process.log"), {}, nullptr};
    FOpen = true;
    if (!FSaveTimer && QCoreApplication::instance()) {
        FSaveTimer = new QTimer(QCoreApplication::instance());
        FSaveTimer->setInterval(500);
        QObject::connect(FSaveTimer.data(), &QTimer::timeout, [this] { SaveTimerTimer(); });
    }
    if (FSaveTimer)
        FSaveTimer->start();
}

void TLogger::Close()
{
    Log(QStringLiteral("Logger.DataModuleDestroy"), 3, false);
    std::lock_guard lock(FLock);
    if (FSaveTimer)
        FSaveTimer->stop();
    FlushLocked();
    FMain.File.reset();
    FProcess.File.reset();
    FOpen = false;
}

QTimer *TLogger::SaveTimer() const
{
    return FSaveTimer.data();
}

bool TLogger::IsOpen() const
{
    std::lock_guard lock(FLock);
    return FOpen;
}

void TLogger::Log(const QString &Message, int Level, bool ToProcessLog)
{
    try {
        std::lock_guard lock(FLock);
        if (FOpen && Level <= FLevel) {
            try {
                const QString masked = MaskSecrets(Message);
                const QString stamp =
                    QLatin1Char('[') + TimeStamp(QDateTime::currentDateTime()) + QStringLiteral("] ");
                QString line;
                if (FFormatXML && masked.startsWith(QLatin1Char('<'))) {
                    QString indented;
                    line =
                        IndentXML(masked, indented) ? indented : stamp + indented + QLatin1Char(':') + masked;
                } else {
                    line = stamp + masked;
                }
                Append(FMain, line);
                if (ToProcessLog)
                    Append(FProcess, line);
            } catch (...) {
            }
        }
        FlushLocked();
    } catch (...) {
        // Logging never disturbs the caller.
    }
}

void TLogger::Flush()
{
    try {
        std::lock_guard lock(FLock);
        FlushLocked();
    } catch (...) {
    }
}

void TLogger::SaveTimerTimer()
{
    Flush();
}

void TLogger::DeleteMainLog()
{
    std::lock_guard lock(FLock);
    FMain.File.reset();
    FMain.Buffer.clear();
    if (!FMain.Name.isEmpty()) {
        QFile::remove(FMain.Name);
        QFile::remove(RotatedName(FMain.Name));
    }
}

qint64 TLogger::SizeLimit() const
{
    std::lock_guard lock(FLock);
    return FSizeLimit;
}

void TLogger::SetSizeLimit(qint64 Bytes)
{
    std::lock_guard lock(FLock);
    FSizeLimit = Bytes > 0 ? Bytes : DefaultSizeLimitMB * MegaByte;
}

int TLogger::Level() const
{
    std::lock_guard lock(FLock);
    return FLevel;
}

void TLogger::SetLevel(int Level)
{
    std::lock_guard lock(FLock);
    FLevel = Level;
}

bool TLogger::FormatXML() const
{
    std::lock_guard lock(FLock);
    return FFormatXML;
}

void TLogger::SetFormatXML(bool Value)
{
    std::lock_guard lock(FLock);
    FFormatXML = Value;
}

QString TLogger::MainLogName() const
{
    std::lock_guard lock(FLock);
    return FMain.Name;
}

QString TLogger::ProcessLogName() const
{
    std::lock_guard lock(FLock);
    return FProcess.Name;
}

void TLogger::Append(LogFile &Log, const QString &Line)
{
    Log.Buffer += QLatin1String(LineBreak);
    Log.Buffer += Line;
    if (Log.Buffer.size() > BufferLimit)
        FlushLog(Log);
}

void TLogger::FlushLocked()
{
    if (!FMain.Buffer.isEmpty())
        FlushLog(FMain);
    if (!FProcess.Buffer.isEmpty())
        FlushLog(FProcess);
}

// One append of the buffered text and a line break on a file kept open. The file
// is reopened when it was deleted or renamed behind the logger's back, so the next
// entries land in a fresh file rather than in an unlinked one. A write that would take
// a non-empty file past the size limit rotates it first.
void TLogger::FlushLog(LogFile &Log)
{
    const QByteArray bytes = (Log.Buffer + QLatin1String(LineBreak)).toUtf8();
    Log.Buffer.clear();
    if (Log.Name.isEmpty())
        return;
    if (Log.File && !QFile::exists(Log.Name))
        Log.File.reset();
    if (!Log.File && !OpenFile(Log))
        return;
    const qint64 size = Log.File->size();
    if (size > 0 && size + bytes.size() > FSizeLimit) {
        Rotate(Log);
        if (!Log.File)
            return;
    }
    if (Log.File->write(bytes) != bytes.size())
        Log.File.reset();
}

bool TLogger::OpenFile(LogFile &Log)
{
    auto file = std::make_unique<QFile>(Log.Name);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    Log.File = std::move(file);
    return true;
}

// The full file becomes "<name>.1", replacing the older one, and a new file is started.
// When the rename fails (a ".1" that cannot be removed), the file is emptied instead, so
// the cap holds either way.
void TLogger::Rotate(LogFile &Log)
{
    Log.File.reset();
    const QString rotated = RotatedName(Log.Name);
    QFile::remove(rotated);
    if (QFile::rename(Log.Name, rotated)) {
        OpenFile(Log);
        return;
    }
    auto file = std::make_unique<QFile>(Log.Name);
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        Log.File = std::move(file);
}

QString TLogger::TimeStamp(const QDateTime &When)
{
    const QString date = When.date().toString(QStringLiteral("MM/dd/yyyy"));
    if (When.time().msecsSinceStartOfDay() == 0)
        return date;
    return date + QLatin1Char(' ') + When.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

bool TLogger::IndentXML(const QString &Message, QString &Text)
{
    pugi::xml_document doc;
    const QByteArray bytes = Message.toUtf8();
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!result) {
        Text = QString::fromLatin1(result.description());
        return false;
    }
    StringWriter writer;
    doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    while (!writer.Text.empty() && (writer.Text.back() == '\n' || writer.Text.back() == '\r'))
        writer.Text.pop_back();
    Text = QString::fromUtf8(writer.Text.data(), static_cast<qsizetype>(writer.Text.size()));
    Text.replace(QLatin1Char('\n'), QLatin1String(LineBreak));
    return true;
}

bool TLogger::IsDiagnosticsMode(const TDataList &Settings)
{
    const QString code = Settings.GetString(QLatin1String(TSettingsStore::LoggingCode));
    return Settings.GetBoolean(QStringLiteral("Logging")) && !code.isEmpty() &&
           code == Settings.GetString(QLatin1String(TSettingsStore::DiagnosticsCode));
}
