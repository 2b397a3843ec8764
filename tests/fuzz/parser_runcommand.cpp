// Feeds arbitrary message texts to the parser's routing. Every routed object is walked
// the way module handlers walk their replies: result check, then a recursive load into
// a data tree. The "process" handler re-enters the router with its "inner" attribute,
// as a modal box during a handler would.
#include "core/TDataList.h"
#include "net/TParserModule.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

int gDepth = 0;

void Walk(TParserModule &parser, const pugi::xml_node &node)
{
    for (const pugi::xml_node &command : node.children()) {
        int code = 0;
        parser.CheckResult(command, code, false);
        TDataList tree;
        try {
            tree.LoadFromXMLNode(command, true);
        } catch (const cr::ConversionError &) {
            // Handlers log this and carry on.
        }
    }
}

TParserModule &Parser()
{
    static TParserModule parser;
    static bool registered = false;
    if (!registered) {
        registered = true;
        for (const char *name :
             {"lobby", "tournament", "user", "cashier", "filemanager", "conversions", "session"})
            parser.RegisterRoute(name, [](const pugi::xml_node &node) { Walk(Parser(), node); });
        parser.RegisterRoute("process", [](const pugi::xml_node &node) {
            Walk(Parser(), node);
            if (gDepth < 4 && node.attribute("inner")) {
                ++gDepth;
                Parser().RunCommand(node.attribute("inner").value());
                --gDepth;
            }
        });
    }
    return parser;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Parser().RunCommand(std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}
