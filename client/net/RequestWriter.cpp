/*
 * Builds a request as plain text by appending to one string. The constructor writes the opening
 * envelope. Empty, Open and Close append elements, and Finish closes the envelope and moves the
 * text out. Only elements written at depth zero, the commands, are checked against the catalogue.
 * The caller must pair each Open with a Close of the same name before Finish.
 */
#include "net/RequestWriter.h"

#include "net/RequestCatalogue.h"

#include <stdexcept>

namespace cr {

RequestWriter::RequestWriter(std::string_view objectName) : FObject(objectName)
{
    FText.reserve(160);
    FText += "<objects><object name=\"";
    FText += Escape(objectName);
    FText += "\">";
}

void RequestWriter::Start(std::string_view name, RequestAttrs attrs)
{
    // Nested elements (depth 1 and deeper) are not checked. The throw happens before anything is
    // appended, so the text is unchanged.
    if (FDepth == 0 && !InRequestCatalogue(FObject, name))
        throw std::logic_error("request " + FObject + "/" + std::string(name) + " is not in the catalogue");
    FText += '<';
    // Element and attribute names are written as given; only values are escaped.
    FText += name;
    for (const RequestAttr &attr : attrs) {
        FText += ' ';
        FText += attr.Name;
        FText += "=\"";
        FText += Escape(attr.Value);
        FText += '"';
    }
}

RequestWriter &RequestWriter::Empty(std::string_view name, RequestAttrs attrs, bool blankBeforeClose)
{
    Start(name, attrs);
    FText += blankBeforeClose ? " />" : "/>";
    return *this;
}

RequestWriter &RequestWriter::Open(std::string_view name, RequestAttrs attrs)
{
    Start(name, attrs);
    FText += '>';
    ++FDepth;
    return *this;
}

RequestWriter &RequestWriter::Close(std::string_view name)
{
    // Names are not matched against the open element; a wrong name or an extra Close yields
    // unbalanced text.
    --FDepth;
    FText += "</";
    FText += name;
    FText += '>';
    return *this;
}

std::string RequestWriter::Finish()
{
    FText += "</object></objects>";
    // Moves the text out; the writer is finished after this.
    return std::move(FText);
}

std::string RequestWriter::Escape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    // For example, a<b & "c" becomes a&lt;b &amp; &quot;c&quot;. An apostrophe passes unchanged,
    // which is allowed inside a value quoted with double quotes.
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace cr
