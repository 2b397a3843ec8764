#pragma once
#include <QFile>
#include <QPointer>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class QTimer;

namespace cr {

// The server's log: one line per event, "yyyy-MM-dd hh:mm:ss.zzz <text>", appended to
// cardroomd.log in the data folder. Secrets are masked by Mask() before a message text
// reaches the file.
//
// The wire traffic (WriteMessage: a line per message received and sent, the bulk of the
// log under load) is gathered in memory and written by FlushTimer (every 100 ms), when
// 64 KB are waiting, at exit and on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT). An event line (Write: connections, refusals, failures, mails) is written at
// once together with everything before it, so every line is kept, in order, and an
// event is in the file as soon as it happened. Only a process killed outright (SIGKILL)
// can lose traffic lines, those of the last 100 ms.
class ServerLog {
public:
    ServerLog() = default;
    ~ServerLog();
    ServerLog(const ServerLog &) = delete;
    ServerLog &operator=(const ServerLog &) = delete;
    // Opens (appending) the file; an empty path logs to standard error only when echo is on.
    bool Open(const std::string &path);
    void SetEcho(bool toStderr) { FEcho = toStderr; }
    // An event: written at once.
    void Write(std::string_view line);
    // Writes what is waiting.
    void Flush();
    // FlushTimer's handler (the timer runs once Open found the application object).
    void FlushTimerTimer();
    QTimer *FlushTimer() const;
    static constexpr std::size_t BufferLimit = 64 * 1024;
    static constexpr std::size_t MaxLoggedMessage = 2048;
    static constexpr std::size_t MaxParsedMessage = 64 * 1024;
    // Writes a wire message with its secrets masked, cut after MaxLoggedMessage bytes.
    void WriteMessage(std::string_view prefix, std::string_view xml);

    // Replaces the values of the attributes that carry secrets (passwords, card number,
    // CVV, magic word, validation code) with asterisks, found by attribute name on the parsed
    // message (any case, any blanks around "="); the masked message is written out again.
    // Text that is not XML has every value after a secret name and "=" hidden.
    static std::string Mask(std::string_view xml);

private:
    void Append(std::string_view line, bool now);
    void FlushLocked();
    // "yyyy-MM-dd hh:mm:ss.zzz " of now; the text of the second is kept while it lasts.
    void AppendStamp(std::string &text);
    static void WriteOnFatalSignal(void *context);

    std::mutex FLock;
    QFile FFile;
    int FDescriptor = -1;
    std::string FPending;
    bool FEcho = false;
    bool FSignalWriter = false;
    std::int64_t FStampSecond = -1;
    std::string FStampText;
    QPointer<QTimer> FFlushTimer;
};

} // namespace cr
