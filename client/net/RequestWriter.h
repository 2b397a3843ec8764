#pragma once

#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>

namespace cr {

// One attribute of a request element; integers are written in decimal, texts as given.
struct RequestAttr {
    RequestAttr(std::string_view name, std::string value) : Name(name), Value(std::move(value)) {}
    RequestAttr(std::string_view name, const char *value) : Name(name), Value(value) {}
    RequestAttr(std::string_view name, const QString &value) : Name(name), Value(value.toStdString()) {}
    RequestAttr(std::string_view name, int value) : Name(name), Value(std::to_string(value)) {}

    std::string_view Name;
    std::string Value;
};

using RequestAttrs = std::initializer_list<RequestAttr>;

// Builds a request text in the envelope
// <objects><object name="..."> ... </object></objects>
// with attributes in the order given and their values escaped, and no whitespace
// besides the single blank before each attribute. A command (an element directly inside the
// object) must be in the request catalogue; any other throws std::logic_error.
class RequestWriter {
public:
    explicit RequestWriter(std::string_view objectName);

    // <name a="1" b="2"/>, or <name a="1" b="2" /> with blankBeforeClose.
    RequestWriter &Empty(std::string_view name, RequestAttrs attrs, bool blankBeforeClose = false);
    // <name a="1"> ... the caller closes it with Close.
    RequestWriter &Open(std::string_view name, RequestAttrs attrs);
    RequestWriter &Close(std::string_view name);

    // Closes the envelope and returns the whole text.
    std::string Finish();

    // Replaces "&", "<", ">" and the double quote by their entity references.
    static std::string Escape(std::string_view value);

private:
    void Start(std::string_view name, RequestAttrs attrs);

    std::string FObject;
    int FDepth = 0;
    std::string FText;
};

} // namespace cr
