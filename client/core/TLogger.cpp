#include "core/TLogger.h"

#include "core/TDataList.h"
#include "core/TSettingsStore.h"

#include "FatalSignalFlush.h"

#include <QCoreApplication>
#include <QTimer>
#include <pugixml.hpp>

#include <fcntl.h>
#include <unistd.h>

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
    cr::FatalSignalFlush::Remove(this);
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
    FlushLocked();
    for (auto [log, name] : {std::pair{&FMain, QStringLiteral("DAZ.log")},
                             std::pair{&FProcess, QStringLiteral("Process.log")}}) {
        ResetFile(*log, nullptr);
        log->Pending.clear();
        log->Name = folder + name;
        log->NativeName = QFile::encodeName(log->Name);
    }
    FOpen = true;
    if (!FSignalWriter)
        FSignalWriter = cr::FatalSignalFlush::Add(&TLogger::WriteOnFatalSignal, this);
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
    ResetFile(FMain, nullptr);
    ResetFile(FProcess, nullptr);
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
        if (!FOpen || Level > FLevel)
            return;
        try {
            const QString masked = MaskSecrets(Message);
            LogFile &main = FMain;
            const qsizetype start = main.Pending.size();
            if (FFormatXML && masked.startsWith(QLatin1Char('<'))) {
                QString indented;
                const QString line = IndentXML(masked, indented)
                                         ? indented
                                         : QLatin1Char('[') + QString::fromUtf8(CurrentStamp()) +
                                               QStringLiteral("] ") + indented + QLatin1Char(':') + masked;
                main.Pending += LineBreak;
                main.Pending += line.toUtf8();
            } else {
                // The common case, built in place: no text is copied more than once.
                main.Pending += "\r\n[";
                main.Pending += CurrentStamp();
                main.Pending += "] ";
                AppendUtf8(main.Pending, masked);
            }
            main.Pending += LineBreak;
            if (ToProcessLog)
                FProcess.Pending.append(main.Pending.constData() + start, main.Pending.size() - start);
            if (main.Pending.size() > BufferLimit)
                FlushLog(main);
            if (FProcess.Pending.size() > BufferLimit)
                FlushLog(FProcess);
        } catch (...) {
        }
        // Failures and main steps are what a crash report needs most: written at once.
        if (Level <= 1)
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
    ResetFile(FMain, nullptr);
    FMain.Pending.clear();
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

void TLogger::FlushLocked()
{
    if (!FMain.Pending.isEmpty())
        FlushLog(FMain);
    if (!FProcess.Pending.isEmpty())
        FlushLog(FProcess);
}

// One append of the waiting entries on a file kept open. The file is reopened when it
// was deleted or renamed behind the logger's back, so the next entries land in a fresh
// file rather than in an unlinked one. A write that would take a non-empty file past the
// size limit rotates it first.
void TLogger::FlushLog(LogFile &Log)
{
    const QByteArray bytes = std::exchange(Log.Pending, QByteArray());
    if (Log.Name.isEmpty())
        return;
    if (Log.File && !QFile::exists(Log.Name))
        ResetFile(Log, nullptr);
    if (!Log.File && !OpenFile(Log))
        return;
    const qint64 size = Log.File->size();
    if (size > 0 && size + bytes.size() > FSizeLimit) {
        Rotate(Log);
        if (!Log.File)
            return;
    }
    if (Log.File->write(bytes) != bytes.size())
        ResetFile(Log, nullptr);
}

void TLogger::ResetFile(LogFile &Log, std::unique_ptr<QFile> File)
{
    Log.Descriptor = -1;
    Log.File = std::move(File);
    if (Log.File)
        Log.Descriptor = Log.File->handle();
}

// Runs inside a fatal signal's handler: only write(2) and open(2) on what is already held.
// The lock is not taken (the crashing thread may hold it); an entry being appended at the
// moment of the crash may be cut.
void TLogger::WriteOnFatalSignal(void *Context)
{
    auto *logger = static_cast<TLogger *>(Context);
    for (LogFile *log : {&logger->FMain, &logger->FProcess}) {
        const qsizetype size = log->Pending.size();
        if (size <= 0)
            continue;
        int descriptor = log->Descriptor;
        if (descriptor < 0 && !log->NativeName.isEmpty())
            descriptor = ::open(log->NativeName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor < 0)
            continue;
        const char *data = log->Pending.constData();
        qsizetype done = 0;
        while (done < size) {
            const ssize_t written = ::write(descriptor, data + done, static_cast<size_t>(size - done));
            if (written <= 0)
                break;
            done += written;
        }
    }
}

QByteArray TLogger::CurrentStamp()
{
    // Only the second's text needs the time zone: the rest is arithmetic.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const int milli = static_cast<int>(ms - second * 1000);
    if (second != FStamp.Second) {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(second * 1000);
        FStamp.Second = second;
        FStamp.DateText = start.date().toString(QStringLiteral("MM/dd/yyyy")).toLatin1();
        FStamp.Text =
            FStamp.DateText + ' ' + start.time().toString(QStringLiteral("HH:mm:ss")).toLatin1() + ".000";
        FStamp.Midnight = start.time().msecsSinceStartOfDay() == 0;
    }
    if (FStamp.Midnight && milli == 0)
        return FStamp.DateText;
    char *digits = FStamp.Text.data() + FStamp.Text.size() - 3;
    digits[0] = char('0' + milli / 100);
    digits[1] = char('0' + milli / 10 % 10);
    digits[2] = char('0' + milli % 10);
    return FStamp.Text;
}

void TLogger::AppendUtf8(QByteArray &Out, const QString &Text)
{
    const char16_t *text = reinterpret_cast<const char16_t *>(Text.constData());
    const qsizetype size = Text.size();
    const qsizetype start = Out.size();
    Out.resize(start + size);
    char *out = Out.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] >= 0x80) {
            // Beyond ASCII: the rest through the full converter.
            Out.resize(start + i);
            Out += QStringView(text + i, size - i).toUtf8();
            return;
        }
        out[i] = char(text[i]);
    }
}

bool TLogger::OpenFile(LogFile &Log)
{
    auto file = std::make_unique<QFile>(Log.Name);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    ResetFile(Log, std::move(file));
    return true;
}

// The full file becomes "<name>.1", replacing the older one, and a new file is started.
// When the rename fails (a ".1" that cannot be removed), the file is emptied instead, so
// the cap holds either way.
void TLogger::Rotate(LogFile &Log)
{
    ResetFile(Log, nullptr);
    const QString rotated = RotatedName(Log.Name);
    QFile::remove(rotated);
    if (QFile::rename(Log.Name, rotated)) {
        OpenFile(Log);
        return;
    }
    auto file = std::make_unique<QFile>(Log.Name);
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        ResetFile(Log, std::move(file));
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
