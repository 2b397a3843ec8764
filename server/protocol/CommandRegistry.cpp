#include "protocol/CommandRegistry.h"

#include <stdexcept>

namespace cr {

void CommandRegistry::Add(CommandSpec spec)
{
    auto key = std::make_pair(spec.Object, spec.Command);
    if (FSpecs.count(key))
        throw std::logic_error("command registered twice: " + spec.Object + "/" + spec.Command);
    FSpecs.emplace(std::move(key), std::move(spec));
}

void CommandRegistry::Add(std::string object, std::string command, std::string replyObject, Access need,
                          CommandHandler handler)
{
    Add(CommandSpec{std::move(object), std::move(command), std::move(replyObject), need, std::move(handler)});
}

const CommandSpec *CommandRegistry::Find(std::string_view object, std::string_view command) const
{
    const auto it = FSpecs.find(std::make_pair(std::string(object), std::string(command)));
    return it == FSpecs.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, std::string>> CommandRegistry::Keys() const
{
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto &[k, v] : FSpecs)
        keys.push_back(k);
    return keys;
}

} // namespace cr
