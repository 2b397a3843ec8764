#pragma once

#include <span>
#include <string_view>

namespace cr {

// One request the client sends: the name of its envelope's object and its command element.
// The handshake has no envelope; its object is "".
struct RequestName {
    std::string_view Object;
    std::string_view Command;
};

// The one list of every request the client can send. The request builders refuse a command
// that is not listed here, so a new request has to be added to this list, and the protocol
// contract test then holds the list against what the server answers.
std::span<const RequestName> RequestCatalogue();
bool InRequestCatalogue(std::string_view Object, std::string_view Command);

// The actions the client itself puts inside a "gaaction" (the table view's own game actions
// are written down in the table protocol).
std::span<const std::string_view> ClientGameActions();
bool IsClientGameAction(std::string_view Action);

} // namespace cr
