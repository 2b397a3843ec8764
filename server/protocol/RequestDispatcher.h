#pragma once
#include "protocol/CommandRegistry.h"
#include "protocol/ServerServices.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace cr {

struct Session;

// Takes one received message (already unframed and deciphered), parses it and runs the
// registered handler of every command in it, in document order. Whatever goes wrong —
// unparsable XML, an unknown command, a request before the handshake or for another
// user, a missing or absurd attribute, a database failure — ends in a failure reply with
// a result code; the connection stays open and nothing of the failed command is stored.
// A message with more commands than the configured cap is refused whole, and every command
// spends the connection's CommandBudget (the connection closes when it runs out). Only the
// first failure of each kind per connection reaches the log; the rest are counted.
class RequestDispatcher {
public:
    RequestDispatcher(ServerServices &services, const CommandRegistry &registry);

    void Dispatch(Session &session, std::string_view text);

    // The handshake is the one message without an envelope: <connect .../>.
    static constexpr const char *HandshakeObject = "";
    static constexpr const char *HandshakeCommand = "connect";

private:
    int MaxCommands() const;
    void DispatchGameAction(Session &session, std::string_view text);
    void RunCommand(Session &session, const std::string &object, const pugi::xml_node &command);
    void SendError(Session &session, int code, const std::string &object, const std::string &command,
                   const std::string &reason);

    ServerServices &FServices;
    const CommandRegistry &FRegistry;
};

} // namespace cr
