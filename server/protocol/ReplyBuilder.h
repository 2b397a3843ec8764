#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace cr {

// Builds one reply document: a single <object name="..."> whose children are commands,
// the shape the client routes by object name. Attributes keep the order they are set in
// and every value is escaped when the text is written; nothing is ever spliced as text.
class ReplyBuilder {
public:
    // A thin, chainable view of one element of the reply.
    class Element {
    public:
        explicit Element(pugi::xml_node node) : FNode(node) {}
        Element &Attr(const char *name, std::string_view value);
        Element &Attr(const char *name, const char *value) { return Attr(name, std::string_view(value)); }
        Element &Attr(const char *name, const std::string &value)
        {
            return Attr(name, std::string_view(value));
        }
        Element &Attr(const char *name, std::int64_t value);
        Element &Attr(const char *name, int value) { return Attr(name, static_cast<std::int64_t>(value)); }
        Element &Attr(const char *name, bool value) { return Attr(name, value ? "1" : "0"); }
        // Appends a child element and returns it.
        Element Child(const char *name);
        pugi::xml_node Node() const { return FNode; }

    private:
        pugi::xml_node FNode;
    };

    explicit ReplyBuilder(std::string_view objectName);
    ReplyBuilder(const ReplyBuilder &) = delete;
    ReplyBuilder &operator=(const ReplyBuilder &) = delete;
    ReplyBuilder(ReplyBuilder &&) = default;
    ReplyBuilder &operator=(ReplyBuilder &&) = default;

    // Appends a command element; with a result, "result" is its first attribute.
    Element Command(const char *name);
    Element Command(const char *name, int result);

    std::string ObjectName() const;
    bool Empty() const;
    // The document as one line of XML without declaration, as sent on the wire.
    std::string Text() const;

private:
    std::unique_ptr<pugi::xml_document> FDoc; // on the heap so a builder can move safely
    pugi::xml_node FObject;
};

} // namespace cr
