#include "protocol/ServerLog.h"

#include <QDateTime>
#include <algorithm>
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
    std::string text;
    text.reserve(static_cast<std::size_t>(stamp.size()) + line.size() + 1);
    text.append(stamp.constData(), static_cast<std::size_t>(stamp.size()));
    text.append(line);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' '); // one event, one line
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
    // Long replies (lobby lists) are cut: the head says what it was, and the log stays readable
    // and cheap under load. Cutting first is safe: Mask hides an unterminated secret to the end.
    std::string line(prefix);
    if (xml.size() > MaxLoggedMessage) {
        line += Mask(xml.substr(0, MaxLoggedMessage));
        line += " ... (" + std::to_string(xml.size()) + " bytes)";
    } else {
        line += Mask(xml);
    }
    Write(line);
}

std::string ServerLog::Mask(std::string_view xml)
{
    static const std::array<std::string_view, 9> Secret = {"password", "newpassword", "oldpassword",
                                                           "number",   "cvv",         "expmonth",
                                                           "expyear",  "magicword",   "validationcode"};
    const auto isSecret = [](std::string_view name) {
        for (const auto s : Secret)
            if (s.size() == name.size() && std::equal(s.begin(), s.end(), name.begin(), [](char a, char b) {
                    return a == std::tolower(static_cast<unsigned char>(b));
                }))
                return true;
        return false;
    };
    std::string out;
    std::size_t copied = 0; // xml[0, copied) is already in out
    // Only the places where an attribute value starts are inspected; the rest is copied in runs.
    for (std::size_t i = xml.find('='); i != std::string_view::npos && i + 1 < xml.size();
         i = xml.find('=', i + 1)) {
        const char quote = xml[i + 1];
        if (quote != '"' && quote != '\'')
            continue;
        std::size_t b = i;
        while (b > 0 && (std::isalnum(static_cast<unsigned char>(xml[b - 1])) || xml[b - 1] == '_'))
            --b;
        if (!isSecret(xml.substr(b, i - b)))
            continue;
        if (out.empty())
            out.reserve(xml.size());
        out.append(xml.substr(copied, i + 2 - copied));
        out += "***";
        const std::size_t close = xml.find(quote, i + 2);
        if (close == std::string_view::npos)
            return out; // unterminated: masked to the end
        copied = close;
        i = close;
    }
    out.append(xml.substr(copied));
    return out;
}

} // namespace cr
