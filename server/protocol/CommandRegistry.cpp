/*
 * Keeps the command table as an ordered map from (object, command) to its entry. Registration
 * refuses duplicates, and lookup needs an exact match on both names.
 */
#include "protocol/CommandRegistry.h"

#include <stdexcept>

namespace cr {

void CommandRegistry::Add(CommandEntry entry)
{
    // The key is copied out before the entry is moved into the map.
    auto key = std::make_pair(entry.Object, entry.Command);
    // Checked before inserting, so a second registration of the same pair throws and leaves the
    // first handler in place.
    if (FEntries.count(key))
        throw std::logic_error("command registered twice: " + entry.Object + "/" + entry.Command);
    FEntries.emplace(std::move(key), std::move(entry));
}

void CommandRegistry::Add(std::string object, std::string command, std::string replyObject, Access need,
                          CommandHandler handler)
{
    Add(CommandEntry{std::move(object), std::move(command), std::move(replyObject), need,
                     std::move(handler)});
}

const CommandEntry *CommandRegistry::Find(std::string_view object, std::string_view command) const
{
    // Builds owned strings for the lookup, so a miss returns nullptr and never inserts anything.
    const auto it = FEntries.find(std::make_pair(std::string(object), std::string(command)));
    return it == FEntries.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, std::string>> CommandRegistry::Keys() const
{
    std::vector<std::pair<std::string, std::string>> keys;
    // Keys come out in map order, sorted by object name first and then by command name.
    for (const auto &[k, v] : FEntries)
        keys.push_back(k);
    return keys;
}

} // namespace cr
