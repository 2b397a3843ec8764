#pragma once
#include <QFile>
#include <mutex>
#include <string>
#include <string_view>

namespace cr {

// The server's log: one line per event, "yyyy-MM-dd hh:mm:ss.zzz <text>", appended to
// cardroomd.log in the data folder and flushed at once. Secrets are masked by Mask()
// before a message text reaches the file.
class ServerLog {
public:
    ServerLog() = default;
    ~ServerLog();
    // Opens (appending) the file; an empty path logs to standard error only when echo is on.
    bool Open(const std::string &path);
    void SetEcho(bool toStderr) { FEcho = toStderr; }
    void Write(std::string_view line);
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
    std::mutex FLock;
    QFile FFile;
    bool FEcho = false;
};

} // namespace cr
