/*
 * Builds log entries into one in-memory buffer per file, all under the mutex FLock. Log and
 * LogUtf8 first check the level without the lock. Under the lock they append a stamped entry to
 * the main buffer, masking it only when a byte scan of the message flags a possible secret.
 * EndEntry then copies the entry to the process buffer when asked and writes the buffers out when
 * one is due. Open points both files at the folder, registers the fatal-signal writer and starts a
 * 500 ms flush timer. Until Open runs, every entry is dropped; Close and the destructor flush and
 * close the files.
 */
#include "core/TLogger.h"

#include "core/SecretScan.h"
#include "core/TDataList.h"
#include "core/TSettingsStore.h"

#include "FatalSignalFlush.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <pugixml.hpp>

#include <ctime>

// The instance the header declares extern; its destructor runs at static destruction and writes
// whatever is still waiting.
TLogger Logger;

namespace {

// Collects pugixml's serialized output in memory so that IndentXML can turn it into a QString.
struct StringWriter final : pugi::xml_writer {
    std::string Text;
    void write(const void *data, size_t size) override { Text.append(static_cast<const char *>(data), size); }
};

constexpr auto LineBreak = "\r\n";
constexpr qint64 MegaByte = 1024 * 1024;
// The largest cap the setting may ask for; anything else falls back to the default.
constexpr qint64 MaxSizeLimitMB = 4096;

} // namespace

TLogger::TLogger() = default;

// The signal writer is unregistered before anything is torn down, so a fatal signal no longer
// reaches this object. Deleting the timer through the guard is a no-op once the application object
// has already freed it.
TLogger::~TLogger()
{
    cr::FatalSignalFlush::Remove(this);
    std::lock_guard lock(FLock);
    FOpen = false;
    FlushLocked();
    CloseFile(FMain);
    CloseFile(FProcess);
    delete FSaveTimer.data();
}

// Example: Folder "/data" with LogLevel "7" and LogSizeLimitMB "5000" gives "/data/DAZ.log", level
// 3 (out of range) and 20 * 1048576 bytes (over MaxSizeLimitMB). FormatXML only takes effect when
// Logging is also true.
void TLogger::Open(const QString &Folder, const TDataList &Settings)
{
    std::lock_guard lock(FLock);
    QString folder = Folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    FFormatXML =
        Settings.GetBoolean(QStringLiteral("Logging")) && Settings.GetBoolean(QStringLiteral("FormatXML"));
    int level = 3;
    bool ok = false;
    const int setting = Settings.GetString(QStringLiteral("LogLevel")).toInt(&ok);
    if (ok && setting >= 0 && setting <= 3)
        level = setting;
    FLevel = level;
    const qint64 limit = Settings.GetString(QStringLiteral("LogSizeLimitMB")).trimmed().toLongLong(&ok);
    FSizeLimit = (ok && limit >= 1 && limit <= MaxSizeLimitMB ? limit : DefaultSizeLimitMB) * MegaByte;
    // Entries gathered for the old names are written there before both files are renamed below.
    FlushLocked();
    for (auto [log, name] : {std::pair{&FMain, QStringLiteral("DAZ.log")},
                             std::pair{&FProcess, QStringLiteral("Process.log")}}) {
        CloseFile(*log);
        log->Pending.clear();
        log->Name = folder + name;
        log->NativeName = QFile::encodeName(log->Name);
    }
    FOpen = true;
    // Registered only once, however often Open runs.
    if (!FSignalWriter)
        FSignalWriter = cr::FatalSignalFlush::Add(&TLogger::WriteOnFatalSignal, this);
    // Without an application object there is no timer, so only BufferLimit, level 1 entries, Close
    // and exit write the buffers.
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
    // Logged before the lock is taken, because Log takes FLock itself and std::mutex is not
    // recursive.
    Log(QStringLiteral("Logger.DataModuleDestroy"), 3, false);
    std::lock_guard lock(FLock);
    if (FSaveTimer)
        FSaveTimer->stop();
    FlushLocked();
    CloseFile(FMain);
    CloseFile(FProcess);
    FOpen = false;
}

QTimer *TLogger::SaveTimer() const
{
    return FSaveTimer.data();
}

bool TLogger::IsOpen() const
{
    return FOpen;
}

void TLogger::Log(const QString &Message, int Level, bool ToProcessLog)
{
    // The lock-free check skips work early; the same test is repeated under the lock because Open,
    // Close or SetLevel may run in between.
    if (!Logs(Level))
        return;
    try {
        std::lock_guard lock(FLock);
        if (!FOpen || Level > FLevel)
            return;
        std::string &out = FMain.Pending;
        const size_t start = out.size();
        try {
            // In XML mode the masked text is computed once and serves both the XML branch and the
            // fallback below.
            const QString masked = FFormatXML ? MaskSecrets(Message) : QString();
            if (FFormatXML && masked.startsWith(QLatin1Char('<'))) {
                // Pretty-printed without a stamp; what does not parse is stamped, with the
                // parser's complaint before it.
                QString indented;
                if (IndentXML(masked, indented)) {
                    out += LineBreak;
                    AppendUtf8(out, indented);
                } else {
                    BeginEntry();
                    AppendUtf8(out, indented + QLatin1Char(':') + masked);
                }
            } else {
                const size_t text = BeginEntry();
                AppendUtf8(out, Message);
                // Converted first, then scanned as bytes: most lines are plain.
                if (!cr::SecretScan::IsPlain(std::string_view(out).substr(text))) {
                    out.resize(text);
                    AppendUtf8(out, FFormatXML ? masked : MaskSecrets(Message));
                }
            }
        } catch (...) {
            // A conversion that throws rolls the buffer back to where the entry began, so no half
            // entry is ever written.
            out.resize(start);
            return;
        }
        EndEntry(start, Level, ToProcessLog);
    } catch (...) {
        // Logging never disturbs the caller.
    }
}

void TLogger::LogUtf8(std::string_view Message, int Level, bool ToProcessLog)
{
    if (!Logs(Level))
        return;
    try {
        // Scanned before the lock is taken: most lines are copied as they stand.
        if (!cr::SecretScan::IsPlain(Message)) {
            // A line that may hold a secret goes through Log, which masks it; the lock is not yet
            // held here.
            Log(QString::fromUtf8(Message.data(), static_cast<qsizetype>(Message.size())), Level,
                ToProcessLog);
            return;
        }
        std::unique_lock lock(FLock);
        if (!FOpen || Level > FLevel)
            return;
        if (FFormatXML) {
            // Released first, because Log takes the same lock again.
            lock.unlock();
            Log(QString::fromUtf8(Message.data(), static_cast<qsizetype>(Message.size())), Level,
                ToProcessLog);
            return;
        }
        const size_t start = FMain.Pending.size();
        try {
            BeginEntry();
            FMain.Pending += Message;
        } catch (...) {
            FMain.Pending.resize(start);
            return;
        }
        EndEntry(start, Level, ToProcessLog);
    } catch (...) {
        // Logging never disturbs the caller.
    }
}

// "\r\n[stamp] " on the main buffer; returns where the message text starts.
size_t TLogger::BeginEntry()
{
    std::string &out = FMain.Pending;
    out += "\r\n[";
    AppendStamp(out);
    out += "] ";
    return out.size();
}

// Closes the entry that starts at Start, copies it to the process log when asked, and
// writes what is waiting when it is time.
void TLogger::EndEntry(size_t Start, int Level, bool ToProcessLog)
{
    // The copy from Start carries the leading CR LF, the stamp, the message and the closing CR LF.
    FMain.Pending += LineBreak;
    if (ToProcessLog)
        FProcess.Pending.append(FMain.Pending, Start);
    // Failures and main steps are what a crash report needs most: written at once.
    if (Level <= 1) {
        FlushLocked();
        return;
    }
    if (FMain.Pending.size() > size_t(BufferLimit))
        FlushLog(FMain);
    if (FProcess.Pending.size() > size_t(BufferLimit))
        FlushLog(FProcess);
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

// Because the descriptor is cleared, the next flush reopens the file under the same name.
void TLogger::DeleteMainLog()
{
    std::lock_guard lock(FLock);
    CloseFile(FMain);
    FMain.Pending.clear();
    if (!FMain.Name.isEmpty()) {
        QFile::remove(FMain.Name);
        QFile::remove(FMain.Name + QStringLiteral(".1"));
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
    // Zero or a negative value falls back to DefaultSizeLimitMB.
    FSizeLimit = Bytes > 0 ? Bytes : DefaultSizeLimitMB * MegaByte;
}

int TLogger::Level() const
{
    return FLevel;
}

void TLogger::SetLevel(int Level)
{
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

// Example: at 14:03:07.047 the cached text "…14:03:07.000" gets its last three digits rewritten as
// 047 (47/100=0, 47/10%10=4, 47%10=7).
void TLogger::AppendStamp(std::string &Out)
{
    // Only the second's text needs the time zone: the rest is arithmetic.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 second = static_cast<qint64>(now.tv_sec);
    const int milli = static_cast<int>(now.tv_nsec / 1000000);
    if (second != FStamp.Second) {
        // The seconds are turned into local time, so the date and hour follow the system time
        // zone.
        const QDateTime start = QDateTime::fromSecsSinceEpoch(second);
        FStamp.Second = second;
        FStamp.DateText = start.date().toString(QStringLiteral("MM/dd/yyyy")).toStdString();
        FStamp.Text =
            FStamp.DateText + ' ' + start.time().toString(QStringLiteral("HH:mm:ss")).toStdString() + ".000";
        FStamp.Midnight = start.time().msecsSinceStartOfDay() == 0;
    }
    // Exactly at midnight only the date is written, matching TimeStamp.
    if (FStamp.Midnight && milli == 0) {
        Out += FStamp.DateText;
        return;
    }
    char *digits = FStamp.Text.data() + FStamp.Text.size() - 3;
    digits[0] = char('0' + milli / 100);
    digits[1] = char('0' + milli / 10 % 10);
    digits[2] = char('0' + milli % 10);
    Out += FStamp.Text;
}

// ASCII is copied one byte per code unit into space reserved in advance. At the first unit of 0x80
// or more, the buffer is cut back to that point and the rest goes through QString's UTF-8
// converter. For example, "abé" gives "ab" followed by the two bytes of é.
void TLogger::AppendUtf8(std::string &Out, const QString &Text)
{
    const char16_t *text = reinterpret_cast<const char16_t *>(Text.constData());
    const size_t size = static_cast<size_t>(Text.size());
    const size_t start = Out.size();
    Out.resize(start + size);
    char *out = Out.data() + start;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] >= 0x80) {
            // Beyond ASCII: the rest through the full converter.
            Out.resize(start + i);
            const QByteArray rest = QStringView(text + i, static_cast<qsizetype>(size - i)).toUtf8();
            Out.append(rest.constData(), static_cast<size_t>(rest.size()));
            return;
        }
        out[i] = char(text[i]);
    }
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
    // Trailing line breaks are trimmed, because EndEntry adds the entry's own CR LF.
    while (!writer.Text.empty() && (writer.Text.back() == '\n' || writer.Text.back() == '\r'))
        writer.Text.pop_back();
    Text = QString::fromUtf8(writer.Text.data(), static_cast<qsizetype>(writer.Text.size()));
    Text.replace(QLatin1Char('\n'), QLatin1String(LineBreak));
    return true;
}

bool TLogger::IsDiagnosticsMode(const TDataList &Settings)
{
    // An empty logging code never matches, so diagnostics mode needs a code that was actually set.
    const QString code = Settings.GetString(QLatin1String(TSettingsStore::LoggingCode));
    return Settings.GetBoolean(QStringLiteral("Logging")) && !code.isEmpty() &&
           code == Settings.GetString(QLatin1String(TSettingsStore::DiagnosticsCode));
}
