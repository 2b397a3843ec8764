#include "protocol/ServerLog.h"

#include "FatalSignalFlush.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <pugixml.hpp>
#include <unistd.h>
#include <vector>

namespace cr {

ServerLog::~ServerLog()
{
    FatalSignalFlush::Remove(this);
    delete FFlushTimer.data();
    std::lock_guard<std::mutex> lock(FLock);
    FlushLocked();
    FDescriptor = -1;
    if (FFile.isOpen())
        FFile.close();
}

bool ServerLog::Open(const std::string &path)
{
    std::lock_guard<std::mutex> lock(FLock);
    FlushLocked();
    FDescriptor = -1;
    if (FFile.isOpen())
        FFile.close();
    FFile.setFileName(QString::fromStdString(path));
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    FDescriptor = FFile.handle();
    if (!FSignalWriter)
        FSignalWriter = FatalSignalFlush::Add(&ServerLog::WriteOnFatalSignal, this);
    if (!FFlushTimer && QCoreApplication::instance()) {
        FFlushTimer = new QTimer(QCoreApplication::instance());
        FFlushTimer->setInterval(100);
        QObject::connect(FFlushTimer.data(), &QTimer::timeout, [this] { FlushTimerTimer(); });
    }
    if (FFlushTimer)
        FFlushTimer->start();
    return true;
}

void ServerLog::Write(std::string_view line)
{
    Append(line, true);
}

void ServerLog::Flush()
{
    std::lock_guard<std::mutex> lock(FLock);
    FlushLocked();
}

void ServerLog::FlushTimerTimer()
{
    Flush();
}

QTimer *ServerLog::FlushTimer() const
{
    return FFlushTimer.data();
}

void ServerLog::AppendStamp(std::string &text)
{
    const std::int64_t ms = QDateTime::currentMSecsSinceEpoch();
    const std::int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const int milli = static_cast<int>(ms - second * 1000);
    if (second != FStampSecond) {
        // Only the second's text needs the time zone; the milliseconds are arithmetic.
        FStampSecond = second;
        FStampText = QDateTime::fromMSecsSinceEpoch(second * 1000)
                         .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                         .toStdString();
    }
    text += FStampText;
    text += '.';
    text += static_cast<char>('0' + milli / 100);
    text += static_cast<char>('0' + milli / 10 % 10);
    text += static_cast<char>('0' + milli % 10);
    text += ' ';
}

void ServerLog::Append(std::string_view line, bool now)
{
    std::lock_guard<std::mutex> lock(FLock);
    const std::size_t start = FPending.size();
    AppendStamp(FPending);
    FPending.append(line);
    std::replace_if(
        FPending.begin() + static_cast<std::ptrdiff_t>(start), FPending.end(),
        [](char c) { return c == '\n' || c == '\r'; }, ' '); // one event, one line
    FPending.push_back('\n');
    if (FEcho)
        std::fwrite(FPending.data() + start, 1, FPending.size() - start, stderr);
    if (now || FPending.size() > BufferLimit)
        FlushLocked();
}

void ServerLog::FlushLocked()
{
    if (FPending.empty())
        return;
    if (FFile.isOpen())
        FFile.write(FPending.data(), static_cast<qint64>(FPending.size()));
    FPending.clear();
}

// Runs inside a fatal signal's handler: one write(2) of what is already held, no lock.
void ServerLog::WriteOnFatalSignal(void *context)
{
    auto *log = static_cast<ServerLog *>(context);
    const std::size_t size = log->FPending.size();
    if (log->FDescriptor < 0 || size == 0)
        return;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(log->FDescriptor, log->FPending.data() + done, size - done);
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
}

namespace {

constexpr std::array<std::string_view, 10> SecretNames = {
    "password", "newpassword", "oldpassword", "number",         "cvv",
    "expmonth", "expyear",     "magicword",   "validationcode", "uploadtoken"};
constexpr const char *Hidden = "***";

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsSecret(std::string_view name)
{
    return std::any_of(SecretNames.begin(), SecretNames.end(),
                       [&](std::string_view s) { return SameName(s, name); });
}

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' || c == '.';
}

// True when some secret attribute name occurs anywhere in the text (as a substring, any
// case): only then is there anything to mask. One pass: a position is looked at further only
// when its letter starts a secret name.
bool MentionsSecret(std::string_view text)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char first = lower(text[i]);
        if (first != 'p' && first != 'n' && first != 'o' && first != 'c' && first != 'e' && first != 'm' &&
            first != 'v')
            continue;
        for (std::string_view name : SecretNames) {
            if (name[0] != first || text.size() - i < name.size())
                continue;
            std::size_t k = 1;
            while (k < name.size() && lower(text[i + k]) == name[k])
                ++k;
            if (k == name.size())
                return true;
        }
    }
    return false;
}

struct StringWriter : pugi::xml_writer {
    std::string Out;
    void write(const void *data, size_t size) override { Out.append(static_cast<const char *>(data), size); }
};

// Masks by attribute name on the parsed document; nothing when the text is not XML.
std::optional<std::string> MaskParsed(std::string_view xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata) ||
        !doc.document_element())
        return std::nullopt;
    std::vector<pugi::xml_node> todo{doc.document_element()};
    while (!todo.empty()) {
        const pugi::xml_node n = todo.back();
        todo.pop_back();
        for (pugi::xml_attribute a : n.attributes())
            if (IsSecret(a.name()))
                a.set_value(Hidden);
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                todo.push_back(c);
    }
    StringWriter w;
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return std::move(w.Out);
}

// For text that is not XML: every secret name followed (blanks allowed) by "=" has its value
// hidden, quoted or not; an unterminated value is hidden to the end.
std::string MaskText(std::string_view text)
{
    std::string out;
    std::size_t copied = 0;
    for (std::size_t eq = text.find('='); eq != std::string_view::npos; eq = text.find('=', eq + 1)) {
        std::size_t e = eq;
        while (e > 0 && std::isspace(static_cast<unsigned char>(text[e - 1])))
            --e;
        std::size_t b = e;
        while (b > 0 && IsNameChar(text[b - 1]))
            --b;
        if (b < copied || !IsSecret(text.substr(b, e - b)))
            continue;
        std::size_t v = eq + 1;
        while (v < text.size() && std::isspace(static_cast<unsigned char>(text[v])))
            ++v;
        if (v < text.size() && (text[v] == '"' || text[v] == '\'')) {
            const char quote = text[v];
            out.append(text.substr(copied, v + 1 - copied));
            out += Hidden;
            const std::size_t close = text.find(quote, v + 1);
            if (close == std::string_view::npos)
                return out;
            copied = close;
            eq = close;
            continue;
        }
        out.append(text.substr(copied, v - copied));
        out += Hidden;
        std::size_t end = v;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
               text[end] != '/' && text[end] != '>')
            ++end;
        copied = end;
        eq = end - 1;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace

void ServerLog::WriteMessage(std::string_view prefix, std::string_view xml)
{
    // Long replies (lobby lists) are cut: the head says what it was, and the log stays readable
    // and cheap under load. A message of moderate size is masked whole (parsed), then cut; of a
    // huge one only the head that is logged is masked (as text: it is cut, so it does not parse).
    std::string line(prefix);
    // Only what is logged can show a secret: a head that names none needs no masking, however
    // long the message (a lobby list) is.
    if (xml.size() > MaxLoggedMessage && !MentionsSecret(xml.substr(0, MaxLoggedMessage))) {
        line.append(xml.substr(0, MaxLoggedMessage));
        line += " ... (" + std::to_string(xml.size()) + " bytes)";
        Append(line, false);
        return;
    }
    const std::string masked = Mask(xml.size() <= MaxParsedMessage ? xml : xml.substr(0, MaxLoggedMessage));
    if (xml.size() > MaxLoggedMessage) {
        line.append(masked, 0, std::min(masked.size(), MaxLoggedMessage));
        line += " ... (" + std::to_string(xml.size()) + " bytes)";
    } else {
        line += masked;
    }
    Append(line, false);
}

std::string ServerLog::Mask(std::string_view text)
{
    if (!MentionsSecret(text))
        return std::string(text);
    // A table view's game action carries its XML after a "%<process>,<dispatcher>*" head.
    std::size_t start = 0;
    if (!text.empty() && text.front() == '%') {
        const std::size_t star = text.find('*');
        if (star != std::string_view::npos)
            start = star + 1;
    }
    if (auto masked = MaskParsed(text.substr(start)))
        return std::string(text.substr(0, start)) + *masked;
    return MaskText(text);
}

} // namespace cr
