#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cr {

class RequestContext;

// Who may run a command.
enum class Access {
    Public,   // anybody past the handshake
    LoggedIn, // a logged-in user
    Self,     // a logged-in user whose id is the command's "userid" (checked before the handler)
};

using CommandHandler = std::function<void(RequestContext &)>;

// One entry: the request object and command the client sends, the object the reply goes
// to (the client routes replies by that name), the access rule and the handler.
struct CommandEntry {
    std::string Object;      // "api", "user", "account", "filemanager", "tournament", "gameadapter"
    std::string Command;     // e.g. "uologin"
    std::string ReplyObject; // e.g. "user", "lobby", "cashier"
    Access Need = Access::Public;
    CommandHandler Handler;
};

// The one table that says what the server answers. Modules add their entries at start;
// the dispatcher looks them up by (object, command), both compared exactly.
class CommandRegistry {
public:
    // Throws std::logic_error when the pair is already taken.
    void Add(CommandEntry entry);
    void Add(std::string object, std::string command, std::string replyObject, Access need,
             CommandHandler handler);
    const CommandEntry *Find(std::string_view object, std::string_view command) const;
    std::vector<std::pair<std::string, std::string>> Keys() const;
    std::size_t Size() const { return FEntries.size(); }

private:
    std::map<std::pair<std::string, std::string>, CommandEntry, std::less<>> FEntries;
};

} // namespace cr
