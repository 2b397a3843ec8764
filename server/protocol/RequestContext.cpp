/*
 * Gives handlers typed, range-checked access to a command's attributes, along with ways to reply
 * on the same connection or push to others. Every reader throws BadRequest: WrongRequestFormat
 * when the attribute is missing, and WrongParameter when it is malformed, out of range or holds a
 * control character. Reply counts what it sends so the caller can see whether a handler answered.
 */
#include "protocol/RequestContext.h"

#include "protocol/BadRequest.h"
#include "protocol/ConnectionHub.h"
#include "protocol/ResultCodes.h"

#include <charconv>
#include <cstring>

namespace cr {

namespace {
std::optional<std::int64_t> ParseDecimal(const char *text)
{
    // std::from_chars accepts no whitespace or '+'. Requiring ptr == end rejects trailing text, so
    // "12x" fails while "-5" parses. A value outside int64 sets ec and also fails.
    const char *end = text + std::strlen(text);
    std::int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text, end, v);
    // ptr == text catches an empty attribute, which from_chars would otherwise leave as 0.
    if (ec != std::errc() || ptr != end || ptr == text)
        return std::nullopt;
    return v;
}
} // namespace

RequestContext::RequestContext(ServerServices &services, Session &session, pugi::xml_node command,
                               std::string object, std::string replyObject)
    : FServices(services), FSession(session), FCommand(command), FObject(std::move(object)),
      FReplyObject(std::move(replyObject))
{
}

bool RequestContext::Has(const char *name) const
{
    return static_cast<bool>(FCommand.attribute(name));
}

std::int64_t RequestContext::Int64(const char *name, std::int64_t min, std::int64_t max) const
{
    const pugi::xml_attribute a = FCommand.attribute(name);
    if (!a)
        throw BadRequest(result::WrongRequestFormat, std::string("missing ") + name);
    const auto v = ParseDecimal(a.value());
    if (!v || *v < min || *v > max)
        throw BadRequest(result::WrongParameter, std::string("bad ") + name);
    return *v;
}

std::int32_t RequestContext::Int(const char *name, std::int32_t min, std::int32_t max) const
{
    // The cast cannot truncate, because Int64 has already held the value within int32 bounds.
    return static_cast<std::int32_t>(Int64(name, min, max));
}

std::optional<std::int32_t> RequestContext::OptInt(const char *name, std::int32_t min, std::int32_t max) const
{
    if (!Has(name))
        return std::nullopt;
    // An absent attribute gives nullopt, but a present and malformed one still throws.
    return Int(name, min, max);
}

std::string RequestContext::Text(const char *name, std::size_t maxLen, bool required) const
{
    const pugi::xml_attribute a = FCommand.attribute(name);
    // An optional missing attribute returns "", which looks the same as an empty one that is
    // present.
    if (!a) {
        if (required)
            throw BadRequest(result::WrongRequestFormat, std::string("missing ") + name);
        return {};
    }
    std::string v = a.value();
    if (required && v.empty())
        throw BadRequest(result::WrongParameter, std::string("empty ") + name);
    // The limit counts bytes, not characters.
    if (v.size() > maxLen)
        throw BadRequest(result::WrongParameter, std::string("too long ") + name);
    // Unlike CleanText in the notes module, this rejects tab, CR and LF too.
    for (const unsigned char c : v)
        if (c < 0x20 || c == 0x7f)
            throw BadRequest(result::WrongParameter, std::string("control character in ") + name);
    return v;
}

bool RequestContext::Flag(const char *name) const
{
    // Only exactly 0 or 1 is accepted; "true" or "2" throws WrongParameter.
    return Int(name, 0, 1) == 1;
}

std::int32_t RequestContext::SelfUserId() const
{
    // Read before the login check, so a missing userid fails with WrongRequestFormat even when the
    // connection is not logged in.
    const std::int32_t id = Int("userid", 0, INT32_MAX);
    if (!FSession.LoggedIn() || id != FSession.UserId)
        throw BadRequest(result::WrongRequest, "userid is not the logged-in user");
    return id;
}

void RequestContext::Reply(const ReplyBuilder &reply)
{
    Reply(reply.Text());
}

void RequestContext::Reply(const std::string &xml)
{
    // Counted whether or not the hub still had the connection, since SendTo's result is not
    // checked.
    ++FReplies;
    FServices.Hub.SendTo(FSession.ConnectionId, xml);
}

void RequestContext::ReplyResult(int result)
{
    ReplyBuilder r = NewReply();
    // Named after the request's own element and routed to the entry's reply object.
    r.Command(CommandName(), result);
    Reply(r);
}

void RequestContext::PushToUser(std::int32_t userId, const ReplyBuilder &reply)
{
    // Pushes to other connections and does not count toward RepliesSent.
    FServices.Hub.SendToUser(userId, reply.Text());
}

void RequestContext::PushToAll(const ReplyBuilder &reply)
{
    FServices.Hub.SendToAll(reply.Text());
}

} // namespace cr
