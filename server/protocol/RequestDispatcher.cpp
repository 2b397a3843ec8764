#include "protocol/RequestDispatcher.h"

#include "config/ServerConfig.h"
#include "protocol/BadRequest.h"
#include "protocol/ConnectionHub.h"
#include "protocol/ReplyBuilder.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"
#include "protocol/Session.h"
#include "store/Database.h"

#include <algorithm>

#include <cstring>

namespace cr {

RequestDispatcher::RequestDispatcher(ServerServices &services, const CommandRegistry &registry)
    : FServices(services), FRegistry(registry)
{
}

void RequestDispatcher::Dispatch(Session &session, std::string_view text)
{
    FServices.Log.WriteMessage("recv conn=" + std::to_string(session.ConnectionId) +
                                   " user=" + std::to_string(session.UserId) + " ",
                               text);
    if (!text.empty() && text.front() == '%') {
        DispatchGameAction(session, text);
        return;
    }
    // Every element starts with "<": a message with far more of them than its commands could
    // need is refused before the parser builds a tree of it.
    const std::size_t tags = static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
    if (tags > static_cast<std::size_t>(MaxCommands()) * 16 + 16) {
        session.Budget.Take(session.LoggedIn(), MaxCommands());
        SendError(session, result::WrongRequestFormat, {}, {},
                  "more than " + std::to_string(MaxCommands()) + " commands in one message");
        return;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
    const pugi::xml_node root = doc.document_element();
    if (!parsed || !root) {
        SendError(session, result::WrongRequestFormat, {}, {}, "message is not XML");
        return;
    }
    const std::string rootName = root.name();
    if (rootName == HandshakeCommand) {
        RunCommand(session, HandshakeObject, root);
        return;
    }
    if (rootName == "ping")
        return;
    if (rootName != "objects") {
        SendError(session, result::WrongRequestFormat, {}, rootName, "unknown message");
        return;
    }
    // Counted before anything runs: a message with too many commands is refused whole, and
    // every command spends the connection's budget (the message itself was paid for on arrival).
    int commands = 0;
    for (pugi::xml_node object = root.first_child(); object && commands <= MaxCommands();
         object = object.next_sibling())
        for (pugi::xml_node command = object.first_child(); command && commands <= MaxCommands();
             command = command.next_sibling())
            commands += command.type() == pugi::node_element ? 1 : 0;
    if (commands > MaxCommands()) {
        session.Budget.Take(session.LoggedIn(), MaxCommands());
        SendError(session, result::WrongRequestFormat, {}, {},
                  "more than " + std::to_string(MaxCommands()) + " commands in one message");
        return;
    }
    if (commands > 1 && !session.Budget.Take(session.LoggedIn(), commands - 1))
        return; // the connection is closed for it
    bool any = false;
    for (pugi::xml_node object = root.first_child(); object; object = object.next_sibling()) {
        if (object.type() != pugi::node_element)
            continue;
        const std::string objectName = object.attribute("name").value();
        if (std::strcmp(object.name(), "object") != 0 || objectName.empty()) {
            SendError(session, result::WrongRequestFormat, objectName, object.name(),
                      "not an object element");
            any = true;
            continue;
        }
        for (pugi::xml_node command = object.first_child(); command; command = command.next_sibling()) {
            if (command.type() != pugi::node_element)
                continue;
            any = true;
            RunCommand(session, objectName, command);
        }
    }
    if (!any)
        SendError(session, result::WrongRequestFormat, {}, {}, "no command");
}

int RequestDispatcher::MaxCommands() const
{
    return std::max(1, FServices.Config.MaxCommandsPerMessage);
}

void RequestDispatcher::DispatchGameAction(Session &session, std::string_view text)
{
    // A table view's game action travels without the envelope: "%<processid>,<dispatcherid>*"
    // followed by its "gaaction" element, which then runs as the "gameadapter" command.
    const std::size_t star = text.find('*');
    const std::string head(text.substr(1, star == std::string_view::npos ? 0 : star - 1));
    const std::size_t comma = head.find(',');
    pugi::xml_document doc;
    if (star == std::string_view::npos || comma == std::string::npos ||
        !doc.load_buffer(text.data() + star + 1, text.size() - star - 1) ||
        std::strcmp(doc.document_element().name(), "gaaction") != 0) {
        SendError(session, result::WrongRequestFormat, "gameadapter", "gaaction", "bad game action");
        return;
    }
    pugi::xml_node action = doc.document_element();
    const std::string processId = head.substr(0, comma);
    if (!action.attribute("processid"))
        action.append_attribute("processid").set_value(processId.c_str());
    if (processId != action.attribute("processid").value()) {
        SendError(session, result::WrongParameter, "gameadapter", "gaaction", "process ids differ");
        return;
    }
    RunCommand(session, "gameadapter", action);
}

void RequestDispatcher::RunCommand(Session &session, const std::string &object, const pugi::xml_node &command)
{
    const std::string name = command.name();
    const CommandEntry *entry = FRegistry.Find(object, name);
    if (!entry) {
        SendError(session, result::WrongRequestFormat, object, name, "unknown command");
        return;
    }
    RequestContext ctx(FServices, session, command, object, entry->ReplyObject);
    const auto fail = [&](int code, const std::string &reason) {
        // The first refusal of a connection is logged; the rest are counted and the count
        // is logged when the connection closes, so a flood cannot fill the disk.
        if (++session.RefusedCommands == 1)
            FServices.Log.Write("fail conn=" + std::to_string(session.ConnectionId) + " " + object + "/" +
                                name + " result=" + std::to_string(code) + " " + reason +
                                " (further refusals counted)");
        ReplyBuilder reply(entry->ReplyObject);
        reply.Command(name.c_str(), code);
        ctx.Reply(reply);
    };
    const bool isHandshake = object == HandshakeObject && name == HandshakeCommand;
    if (!isHandshake && !session.Handshaken) {
        fail(result::WrongRequest, "no handshake yet");
        return;
    }
    try {
        if (entry->Need != Access::Public && !session.LoggedIn())
            throw BadRequest(result::WrongRequest, "not logged in");
        if (entry->Need == Access::Self)
            ctx.SelfUserId();
        // One transaction per command that writes: a command that fails leaves nothing
        // behind, and one that only reads (a lobby poll) opens none.
        FServices.Db.TransactionOnWrite([&] { entry->Handler(ctx); });
    } catch (const BadRequest &e) {
        fail(e.Code, e.what());
    } catch (const DatabaseError &e) {
        fail(result::InternalError, std::string("database: ") + e.what());
    } catch (const std::exception &e) {
        fail(result::InternalError, std::string("exception: ") + e.what());
    }
}

void RequestDispatcher::SendError(Session &session, int code, const std::string &object,
                                  const std::string &command, const std::string &reason)
{
    // Without a known command there is no module to route to; the session object's
    // handler on the client ignores elements it does not know, so this is safe to send.
    // Logged once per connection like refusals, with the count at close.
    if (++session.BadMessages == 1)
        FServices.Log.Write("fail conn=" + std::to_string(session.ConnectionId) + " " + object + "/" +
                            command + " result=" + std::to_string(code) + " " + reason +
                            " (further ones counted)");
    ReplyBuilder reply("session");
    auto e = reply.Command("error", code);
    if (!object.empty())
        e.Attr("object", object);
    if (!command.empty())
        e.Attr("command", command);
    e.Attr("reason", reason);
    FServices.Hub.SendTo(session.ConnectionId, reply.Text());
}

} // namespace cr
