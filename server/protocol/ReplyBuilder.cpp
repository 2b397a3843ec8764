/*
 * Builds a reply as a pugixml tree under one named object element and writes it out as a single
 * line. Element is a chainable handle onto a node of that tree.
 */
#include "protocol/ReplyBuilder.h"

#include <sstream>

namespace cr {

ReplyBuilder::Element &ReplyBuilder::Element::Attr(const char *name, std::string_view value)
{
    // An existing attribute is overwritten in place, so setting a name twice keeps its first
    // position and the last value.
    pugi::xml_attribute a = FNode.attribute(name);
    if (!a)
        a = FNode.append_attribute(name);
    a.set_value(std::string(value).c_str());
    return *this;
}

ReplyBuilder::Element &ReplyBuilder::Element::Attr(const char *name, std::int64_t value)
{
    // Numbers are stored as their decimal text, so 42 becomes "42".
    return Attr(name, std::to_string(value));
}

ReplyBuilder::Element ReplyBuilder::Element::Child(const char *name)
{
    return Element(FNode.append_child(name));
}

ReplyBuilder::ReplyBuilder(std::string_view objectName) : FDoc(std::make_unique<pugi::xml_document>())
{
    FObject = FDoc->append_child("object");
    FObject.append_attribute("name").set_value(std::string(objectName).c_str());
}

ReplyBuilder::Element ReplyBuilder::Command(const char *name)
{
    return Element(FObject.append_child(name));
}

ReplyBuilder::Element ReplyBuilder::Command(const char *name, int result)
{
    Element e = Command(name);
    // Set straight after creation, so "result" always comes first among the command's attributes.
    e.Attr("result", result);
    return e;
}

std::string ReplyBuilder::ObjectName() const
{
    return FObject.attribute("name").value();
}

bool ReplyBuilder::Empty() const
{
    // True until the first command has been appended to the object.
    return !FObject.first_child();
}

std::string ReplyBuilder::Text() const
{
    std::ostringstream out;
    // format_raw leaves out indentation and newlines, and pugixml escapes attribute values as it
    // writes them.
    FDoc->save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

} // namespace cr
