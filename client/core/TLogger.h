#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

class QTimer;
class TDataList;

// The client's diagnostic trace: "DAZ.log" (every module) and "Process.log" (the table
// relay's lines) in the data folder. Every entry is written as CR LF, "[mm/dd/yyyy
// hh:nn:ss.zzz] message", CR LF, so in the file each entry is preceded by an empty
// line. Secrets (passwords, card numbers, CVV values, the magic word) are masked. Safe
// to call from any thread; never throws; a folder that cannot be written loses the
// lines and the next flush tries again.
//
// Entries are gathered in memory and written in one append on a file kept open: by
// SaveTimer (every 500 ms), when 32 KB are waiting, at Close and at exit. An entry of
// level 1 (failures, main steps, the last-chance handler's line) is written at once
// with everything before it. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// writes what is waiting before the process ends. So only a process killed outright
// (SIGKILL, power loss) can lose entries, and only those of levels 2 and 3 logged in the
// last half second (at most 32 KB).
//
// Every line passes a quick scan for secrets' names (see cr::SecretScan): a plain line
// is copied as it stands; only a line that may hold a secret is parsed and masked.
//
// Each file is capped: before a write would take it past the size limit (the setting
// "LogSizeLimitMB", 20 MB by default), the file is renamed to "DAZ.log.1" /
// "Process.log.1" (replacing the older one) and a new file is started. So each log
// keeps at most twice the limit on disk, plus the one write (at most 32 KB and one
// entry) that crossed it.
//
// Levels: 1 failures and main steps, 2 commands and messages, 3 details. Entries above
// the current level (3 by default, 0 writes nothing) are skipped.
class TLogger {
public:
    TLogger();
    ~TLogger();
    TLogger(const TLogger &) = delete;
    TLogger &operator=(const TLogger &) = delete;

    // Starts logging into Folder (with or without a trailing "/"). Reads "Logging",
    // "FormatXML", "LogLevel" and "LogSizeLimitMB" from the settings and starts
    // SaveTimer (needs the application object). Until Open, Log drops every message.
    void Open(const QString &Folder, const TDataList &Settings);
    // Logs "Logger.DataModuleDestroy" at level 3, stops SaveTimer, flushes and closes
    // the files. Log drops messages afterwards until the next Open.
    void Close();
    bool IsOpen() const;

    void Log(const QString &Message, int Level, bool ToProcessLog = false);
    // The same for UTF-8 text (a message as it came off the wire, a literal): plain
    // ASCII without a secret's name is written as it stands, with no conversion.
    void LogUtf8(std::string_view Message, int Level, bool ToProcessLog = false);
    // Whether an entry of that level would be written now; takes no lock, so callers
    // can skip building a message nobody writes.
    bool Logs(int Level) const
    {
        return FOpen.load(std::memory_order_relaxed) && Level <= FLevel.load(std::memory_order_relaxed);
    }
    // Writes whatever is still waiting to the two files.
    void Flush();
    // SaveTimer handler (every 500 ms): Flush.
    void SaveTimerTimer();

    // Deletes the main log and its rotated ".1" file so that it starts afresh (the file
    // is closed first and reopened by the next entry).
    void DeleteMainLog();

    // The size in bytes past which a log file is rotated (see above).
    qint64 SizeLimit() const;
    void SetSizeLimit(qint64 Bytes);

    int Level() const;
    void SetLevel(int Level);
    bool FormatXML() const;
    void SetFormatXML(bool Value);
    QString MainLogName() const;
    QString ProcessLogName() const;
    // Null before the first Open and after the application object is gone.
    QTimer *SaveTimer() const;

    // "[mm/dd/yyyy hh:nn:ss.zzz]" without brackets; at exactly midnight only the date.
    static QString TimeStamp(const QDateTime &When);
    // The message with the values of password, newpassword, oldpassword, number, cvv
    // and magicword attributes (and the text of elements of those names) replaced by
    // asterisks. Names are matched without regard to case. A well-formed XML message is
    // masked on its parsed form, by attribute and element name, whatever its spacing and
    // quoting; it is then written back in canonical form (only when something was
    // masked). Text that is not well-formed XML (a truncated frame, a line with a prefix)
    // is masked by a text scan for the same names.
    static QString MaskSecrets(const QString &Message);
    // Pretty-prints an XML message, one element a line; false with the parser's error
    // text in Text when it is not well-formed.
    static bool IndentXML(const QString &Message, QString &Text);
    // Diagnostics mode: "Logging" reads true and the logging-code setting equals the
    // diagnostics access code.
    static bool IsDiagnosticsMode(const TDataList &Settings);

    static constexpr int BufferLimit = 32768;
    static constexpr qint64 DefaultSizeLimitMB = 20;

private:
    struct LogFile {
        QString Name;
        QByteArray NativeName; // for the fatal-signal writer, which may not allocate
        std::string Pending;   // whole entries, UTF-8, not yet written; its capacity kept
        int Descriptor = -1;   // the file kept open for appending
        // Which file Descriptor holds, and its size when opened.
        quint64 Device = 0;
        quint64 Inode = 0;
        qint64 OpenedSize = 0;
    };

    // The time stamp of one second, kept while the clock stays in it.
    struct StampCache {
        qint64 Second = -1;
        std::string DateText; // "MM/dd/yyyy"
        std::string Text;     // "MM/dd/yyyy HH:mm:ss.zzz", the digits of zzz rewritten each time
        bool Midnight = false;
    };

    // Entries (under FLock).
    size_t BeginEntry();
    void EndEntry(size_t Start, int Level, bool ToProcessLog);
    void AppendStamp(std::string &Out);
    static void AppendUtf8(std::string &Out, const QString &Text);

    // The files (TLoggerFiles.cpp, under FLock).
    void FlushLocked();
    void FlushLog(LogFile &Log);
    bool OpenFile(LogFile &Log);
    static bool Opened(LogFile &Log);
    static void CloseFile(LogFile &Log);
    void Rotate(LogFile &Log);
    static void WriteOnFatalSignal(void *Context);
    static QString MaskText(const QString &Text);

    mutable std::mutex FLock;
    std::atomic<bool> FOpen{false};
    std::atomic<int> FLevel{3};
    bool FFormatXML = false;
    qint64 FSizeLimit = DefaultSizeLimitMB * 1024 * 1024;
    LogFile FMain;
    LogFile FProcess;
    StampCache FStamp;
    bool FSignalWriter = false;
    // Owned by the application object, so it never outlives the event loop's thread data.
    QPointer<QTimer> FSaveTimer;
};

// The one logger of the client.
extern TLogger Logger;
