// The logger's masking of secrets: on the parsed message when it is XML, by a text scan
// otherwise.
#include "core/TLogger.h"

#include <QRegularExpression>
#include <QStringList>
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace {

constexpr const char *Mask = "********";

// The names whose values are secrets, in lower case.
constexpr std::string_view SecretNames[] = {"password", "newpassword", "oldpassword", "number",
                                            "cvv",      "magicword",   "uploadtoken"};

struct StringWriter final : pugi::xml_writer {
    std::string Text;
    void write(const void *data, size_t size) override { Text.append(static_cast<const char *>(data), size); }
};

bool SameLetters(std::string_view Text, std::string_view Lower)
{
    if (Text.size() != Lower.size())
        return false;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i] >= 'A' && Text[i] <= 'Z' ? char(Text[i] - 'A' + 'a') : Text[i];
        if (c != Lower[i])
            return false;
    }
    return true;
}

// Whether an attribute or element name is a secret's, ignoring case and a namespace prefix.
bool IsSecretName(const char *Name)
{
    std::string_view name(Name);
    if (const size_t colon = name.rfind(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    for (std::string_view secret : SecretNames)
        if (SameLetters(name, secret))
            return true;
    return false;
}

// Whether Text holds one of the marker words in any case: one pass over the text (every
// line of the log goes through it, most of them without any marker).
bool MayHoldSecrets(const QString &Text)
{
    const char16_t *text = reinterpret_cast<const char16_t *>(Text.constData());
    const qsizetype size = Text.size();
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c; };
    const auto at = [&](qsizetype i, std::string_view marker) {
        if (size - i < qsizetype(marker.size()))
            return false;
        for (size_t k = 1; k < marker.size(); ++k)
            if (lower(text[i + qsizetype(k)]) != char16_t(marker[k]))
                return false;
        return true;
    };
    for (qsizetype i = 0; i < size; ++i) {
        switch (lower(text[i])) {
        case u'p':
            if (at(i, "password"))
                return true;
            break;
        case u'n':
            if (at(i, "number"))
                return true;
            break;
        case u'c':
            if (at(i, "cvv"))
                return true;
            break;
        case u'm':
            if (at(i, "magicword"))
                return true;
            break;
        case u'u':
            if (at(i, "uploadtoken"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Text values may carry a message of their own (an escaped request in an attribute or a
// chat line): they get the text scan as well. True when the value changed.
bool MaskValue(const pugi::char_t *Value, QString &Masked, QString (*Scan)(const QString &))
{
    const QString text = QString::fromUtf8(Value);
    if (!MayHoldSecrets(text))
        return false;
    Masked = Scan(text);
    return Masked != text;
}

// Masks every secret under Node; true when anything changed.
bool MaskNode(pugi::xml_node Node, QString (*Scan)(const QString &))
{
    bool changed = false;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            QString masked;
            if (MaskValue(child.value(), masked, Scan)) {
                child.set_value(masked.toUtf8().constData());
                changed = true;
            }
            continue;
        }
        if (child.type() != pugi::node_element)
            continue;
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
            QString masked;
            if (IsSecretName(a.name())) {
                a.set_value(Mask);
                changed = true;
            } else if (MaskValue(a.value(), masked, Scan)) {
                a.set_value(masked.toUtf8().constData());
                changed = true;
            }
        }
        if (IsSecretName(child.name()) && child.first_child()) {
            while (child.first_child())
                child.remove_child(child.first_child());
            child.append_child(pugi::node_pcdata).set_value(Mask);
            changed = true;
        } else {
            changed = MaskNode(child, Scan) || changed;
        }
    }
    return changed;
}

} // namespace

QString TLogger::MaskSecrets(const QString &Message)
{
    if (!MayHoldSecrets(Message))
        return Message;
    const QByteArray bytes = Message.toUtf8();
    pugi::xml_document doc;
    constexpr unsigned Parsing = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata;
    const bool isXml =
        Message.trimmed().startsWith(QLatin1Char('<')) &&
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), Parsing, pugi::encoding_utf8) &&
        doc.document_element();
    if (!isXml)
        return MaskText(Message);
    if (!MaskNode(doc, &TLogger::MaskText))
        return Message;
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromUtf8(writer.Text.data(), static_cast<qsizetype>(writer.Text.size()));
}

// The scan for text that is not a well-formed message: name = quoted value (either quote,
// any spacing, an unterminated value up to the end), unquoted name=value, and elements
// of a secret's name.
QString TLogger::MaskText(const QString &Text)
{
    if (!MayHoldSecrets(Text))
        return Text;
    static const QRegularExpression Quoted(
        QStringLiteral(
            R"((?<![\w.:-])((?:new|old)?password|number|cvv|magicword|uploadtoken)(\s*=\s*)(["'])(.*?)(\3|$))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression Unquoted(
        QStringLiteral(
            R"((?<![\w.:-])((?:new|old)?password|number|cvv|magicword|uploadtoken)(\s*=\s*)(?!\*{8})([^\s"'<>/&,;]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression Element(
        QStringLiteral(
            R"(<((?:\w+:)?(?:(?:new|old)?password|number|cvv|magicword|uploadtoken))(\s[^>]*)?>([^<]*)</\1>)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = Text;
    masked.replace(Quoted, QStringLiteral("\\1\\2\\3********\\5"));
    masked.replace(Unquoted, QStringLiteral("\\1\\2********"));
    masked.replace(Element, QStringLiteral("<\\1\\2>********</\\1>"));
    return masked;
}
