#pragma once
#include "protocol/ReplyBuilder.h"
#include "protocol/ServerServices.h"
#include "protocol/Session.h"

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>

namespace cr {

class Database;

// Everything one handler call needs: the request's command element, the connection's
// session, the server's services and the ways to answer. The argument readers throw
// BadRequest (WrongRequestFormat for a missing attribute, WrongParameter for a malformed
// or out-of-range one), which the dispatcher turns into a failure reply.
class RequestContext {
public:
    RequestContext(ServerServices &services, Session &session, pugi::xml_node command, std::string object,
                   std::string replyObject);

    Session &Sess() { return FSession; }
    const Session &Sess() const { return FSession; }
    ServerServices &Services() { return FServices; }
    Database &Db() { return FServices.Db; }
    pugi::xml_node Command() const { return FCommand; }
    const char *CommandName() const { return FCommand.name(); }
    const std::string &Object() const { return FObject; }
    const std::string &ReplyObject() const { return FReplyObject; }

    bool Has(const char *name) const;
    // A decimal integer within [min, max].
    std::int32_t Int(const char *name, std::int32_t min, std::int32_t max) const;
    std::optional<std::int32_t> OptInt(const char *name, std::int32_t min, std::int32_t max) const;
    std::int64_t Int64(const char *name, std::int64_t min, std::int64_t max) const;
    // A text of at most maxLen bytes without control characters; empty allowed unless required.
    std::string Text(const char *name, std::size_t maxLen, bool required = true) const;
    // "1" or "0".
    bool Flag(const char *name) const;
    // The "userid" attribute, which must name the logged-in user of this connection.
    std::int32_t SelfUserId() const;

    // A reply to the command's reply object, e.g. NewReply() then Command("uologin", 0).
    ReplyBuilder NewReply() const { return ReplyBuilder(FReplyObject); }
    // Sends to this connection.
    void Reply(const ReplyBuilder &reply);
    void Reply(const std::string &xml);
    // Shortcut: one command element named like the request with the given result.
    void ReplyResult(int result);
    int RepliesSent() const { return FReplies; }

    void PushToUser(std::int32_t userId, const ReplyBuilder &reply);
    void PushToAll(const ReplyBuilder &reply);

private:
    ServerServices &FServices;
    Session &FSession;
    pugi::xml_node FCommand;
    std::string FObject;
    std::string FReplyObject;
    int FReplies = 0;
};

} // namespace cr
