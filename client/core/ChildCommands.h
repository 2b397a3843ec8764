#pragma once

#include "core/Guarded.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace cr {

// How a reply's element names are matched against a module's command table.
enum class NameMatch {
    Exact,      // capitals included
    IgnoreCase, // the element's name is lowered first; the table holds lower-case names
};

// "<LogName>.RunCommand started" when Name is null, else "<LogName>.RunCommand found <Name>" (level 2).
void LogRunCommand(const char *LogName, const std::string_view *Name);
std::string LowerName(std::string_view Name);

// A module's RunCommand: for every element child of Node, runs the member function of Self
// that the element's name selects in Commands (pairs of name and member function); other
// names are skipped. The whole reply runs inside one failure handler
// "<LogName>.RunCommand": one failing element ends the reply, as later elements may depend
// on it.
template <typename Owner, typename Table>
void RunChildCommands(Owner &Self, const pugi::xml_node &Node, const Table &Commands, const char *LogName,
                      NameMatch Match)
{
    LogRunCommand(LogName, nullptr);
    Guarded(LogName, "RunCommand", [&] {
        std::string lowered;
        for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            std::string_view name = child.name();
            if (Match == NameMatch::IgnoreCase) {
                lowered = LowerName(name);
                name = lowered;
            }
            LogRunCommand(LogName, &name);
            for (const auto &[command, handler] : Commands)
                if (command == name) {
                    (Self.*handler)(child);
                    break;
                }
        }
    });
}

} // namespace cr
