// A small JSON reader for loading reference vectors in tests: objects, arrays, strings
// (with \uXXXX escapes below 0x100 and the usual escapes), numbers, true/false/null.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace crtest {

// One struct carries every kind, but only the fields for its kind are filled. operator[] throws on
// a missing key, including on any value that is not an object, so callers use Has for optional
// fields.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    // A std::map keeps keys sorted. A duplicate key keeps the last value parsed.
    std::map<std::string, JsonValue> members;

    const JsonValue &operator[](const std::string &key) const
    {
        const auto it = members.find(key);
        if (it == members.end())
            throw std::runtime_error("missing JSON member " + key);
        return it->second;
    }
    bool Has(const std::string &key) const { return members.count(key) != 0; }
};

class JsonParser {
public:
    // The parser only views the text, so the string must outlive it; the returned JsonValue owns
    // copies of everything it holds.
    explicit JsonParser(std::string_view text) : FText(text) {}

    JsonValue Parse()
    {
        // Exactly one value is allowed; anything after it other than whitespace fails.
        JsonValue value = ParseValue();
        SkipSpace();
        if (FPos != FText.size())
            Fail("trailing characters");
        return value;
    }

private:
    [[noreturn]] void Fail(const char *what) const
    {
        // The message carries the offset at which parsing stopped.
        throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(FPos));
    }
    void SkipSpace()
    {
        while (FPos < FText.size() && std::string_view(" \t\r\n").find(FText[FPos]) != std::string_view::npos)
            ++FPos;
    }
    bool Eat(char c)
    {
        // Eat skips whitespace first, so Expect and every separator check tolerate spaces and line
        // breaks.
        SkipSpace();
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }
    void Expect(char c)
    {
        if (!Eat(c))
            Fail("unexpected character");
    }
    bool Word(std::string_view w)
    {
        if (FText.substr(FPos, w.size()) != w)
            return false;
        FPos += w.size();
        return true;
    }

    JsonValue ParseValue()
    {
        SkipSpace();
        if (FPos >= FText.size())
            Fail("unexpected end");
        JsonValue v;
        const char c = FText[FPos];
        if (c == '{') {
            ++FPos;
            v.kind = JsonValue::Kind::Object;
            if (Eat('}'))
                return v;
            do {
                SkipSpace();
                std::string key = ParseString();
                Expect(':');
                // Assignment overwrites earlier members, so a duplicate key keeps the later value.
                v.members[key] = ParseValue();
            } while (Eat(','));
            Expect('}');
        } else if (c == '[') {
            ++FPos;
            v.kind = JsonValue::Kind::Array;
            if (Eat(']'))
                return v;
            do
                v.items.push_back(ParseValue());
            while (Eat(','));
            Expect(']');
        } else if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = ParseString();
        } else if (Word("true")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
        } else if (Word("false")) {
            v.kind = JsonValue::Kind::Bool;
        } else if (Word("null")) {
        } else {
            v.kind = JsonValue::Kind::Number;
            size_t n = 0;
            // Takes the run of sign, digit, point and exponent characters and hands it to strtod;
            // for example, "-1.5e3" gives -1500.
            while (FPos + n < FText.size() &&
                   std::string_view("+-.eE0123456789").find(FText[FPos + n]) != std::string_view::npos)
                ++n;
            if (n == 0)
                Fail("bad value");
            v.number = std::strtod(std::string(FText.substr(FPos, n)).c_str(), nullptr);
            FPos += n;
        }
        return v;
    }

    std::string ParseString()
    {
        if (FPos >= FText.size() || FText[FPos] != '"')
            Fail("string expected");
        ++FPos;
        std::string out;
        // The closing quote is checked after the loop, so a string cut short fails as
        // unterminated.
        while (FPos < FText.size() && FText[FPos] != '"') {
            char c = FText[FPos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (FPos >= FText.size())
                Fail("bad escape");
            c = FText[FPos++];
            switch (c) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                const unsigned code = unsigned(std::stoul(std::string(FText.substr(FPos, 4)), nullptr, 16));
                if (code > 0xFF)
                    Fail("escape outside 8-bit range");
                out += char(code);
                FPos += 4;
                break;
            }
            default:
                out += c;
            }
        }
        if (FPos >= FText.size())
            Fail("unterminated string");
        ++FPos;
        return out;
    }

    std::string_view FText;
    // FPos is the offset of the next unread character in FText.
    size_t FPos = 0;
};

} // namespace crtest
