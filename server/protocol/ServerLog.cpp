#include "protocol/ServerLog.h"

#include <QDateTime>
#include <array>
#include <cctype>
#include <cstdio>

namespace cr {

ServerLog::~ServerLog()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FFile.isOpen())
        FFile.close();
}

bool ServerLog::Open(const std::string &path)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FFile.isOpen())
        FFile.close();
    FFile.setFileName(QString::fromStdString(path));
    return FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void ServerLog::Write(std::string_view line)
{
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")).toUtf8();
    std::string text(stamp.constData(), static_cast<std::size_t>(stamp.size()));
    for (const char c : line)
        text.push_back(c == '\n' || c == '\r' ? ' ' : c); // one event, one line
    text.push_back('\n');
    std::lock_guard<std::mutex> lock(FLock);
    if (FFile.isOpen()) {
        FFile.write(text.data(), static_cast<qint64>(text.size()));
        FFile.flush();
    }
    if (FEcho)
        std::fwrite(text.data(), 1, text.size(), stderr);
}

void ServerLog::WriteMessage(std::string_view prefix, std::string_view xml)
{
    std::string line(prefix);
    line += Mask(xml);
    Write(line);
}

std::string ServerLog::Mask(std::string_view xml)
{
    static const std::array<std::string_view, 9> Secret = {"password", "newpassword", "oldpassword",
                                                           "number",   "cvv",         "expmonth",
                                                           "expyear",  "magicword",   "validationcode"};
    std::string out;
    out.reserve(xml.size());
    std::size_t i = 0;
    while (i < xml.size()) {
        // At each '=' look back for the attribute name and mask the quoted value after it.
        if (xml[i] == '=' && i + 1 < xml.size() && (xml[i + 1] == '"' || xml[i + 1] == '\'')) {
            std::size_t b = i;
            while (b > 0 && (std::isalnum(static_cast<unsigned char>(xml[b - 1])) || xml[b - 1] == '_'))
                --b;
            std::string name(xml.substr(b, i - b));
            for (char &c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            bool secret = false;
            for (const auto s : Secret)
                secret = secret || name == s;
            if (secret) {
                const char quote = xml[i + 1];
                const std::size_t close = xml.find(quote, i + 2);
                out += '=';
                out += quote;
                out += "***";
                if (close == std::string_view::npos)
                    return out; // unterminated: mask to the end
                out += quote;
                i = close + 1;
                continue;
            }
        }
        out.push_back(xml[i]);
        ++i;
    }
    return out;
}

} // namespace cr
