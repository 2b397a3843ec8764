/*
 * Answers the connect handshake and, when it is accepted, switches the connection to the new magic
 * word. The checks run in a fixed order: a configured refuse reason first, then the affiliate
 * list, then the minimum build. A refusal or an update demand carries session id 0 and leaves
 * Handshaken false, so the same connection may send connect again. Only acceptance gives the
 * session its id and marks it handshaken.
 */
#include "session/HandshakeModule.h"

#include "config/ServerConfig.h"
#include "files/FileStore.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/ConnectionHub.h"
#include "protocol/RandomTokens.h"
#include "protocol/RequestContext.h"
#include "protocol/RequestDispatcher.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"

namespace cr {

void HandshakeModule::Register(CommandRegistry &registry, ServerServices &services)
{
    registry.Add(RequestDispatcher::HandshakeObject, RequestDispatcher::HandshakeCommand, "session",
                 Access::Public, &Connect);
}

void HandshakeModule::Connect(RequestContext &ctx)
{
    const ServerConfig &config = ctx.Services().Config;
    Session &session = ctx.Sess();
    ReplyBuilder r = ctx.NewReply();
    const auto refuse = [&](int code, const std::string &reason) {
        r.Command("connect", code).Attr("sessionid", 0).Attr("reason", reason);
        ctx.Reply(r);
    };
    // A second connect after acceptance is a protocol error, answered through the dispatcher's
    // failure reply, not by this refusal.
    if (session.Handshaken)
        throw BadRequest(result::WrongRequest, "connect sent twice");
    // Of the attributes read here, only the build and the affiliate id decide anything. The other
    // reads only pass each attribute through RequestContext's checks.
    const std::int32_t build = ctx.Int("csabuild", 0, INT32_MAX);
    const std::string affiliate = ctx.Text("affiliateid", 64, false);
    (void)ctx.Text("advertisementid", 64, false);
    (void)ctx.Text("macaddress", 1024, false);
    (void)ctx.Text("internalip", 64, false);
    (void)ctx.Text("internalhost", 256, false);
    ctx.Services().Log.Write("conn=" + std::to_string(session.ConnectionId) +
                             " connect build=" + std::to_string(build) + " affiliate=" + affiliate);
    // A non-empty RefuseReason closes the room to every client, whatever its build or affiliate,
    // and the client is shown that text.
    if (!config.RefuseReason.isEmpty()) {
        refuse(result::Refused, config.RefuseReason.toStdString());
        return;
    }
    // An empty affiliate list accepts any affiliate. Otherwise the id must match a listed entry
    // exactly; an absent attribute would have to match an empty entry.
    if (!config.Affiliates.isEmpty() && !config.Affiliates.contains(QString::fromStdString(affiliate))) {
        refuse(result::Refused, "This client is not licensed for this card room.");
        return;
    }
    // When there is no file store or no update offer, an old client gets a plain refusal instead
    // of result 1001, because there is nothing to download.
    if (build < config.MinimumBuild) {
        const FileStore *files = ctx.Services().Files;
        if (!files || !files->ClientUpdate()) {
            refuse(result::Refused,
                   "This version of the client is too old. Please install the current version.");
            return;
        }
        const FileStore::UpdateOffer &u = *files->ClientUpdate();
        r.Command("connect", result::NeedUpdate)
            .Attr("sessionid", 0)
            .Attr("csafileurl", u.Url)
            .Attr("csafilesize", u.Size)
            .Attr("csafilesha256", u.Sha256)
            .Attr("csafilesignature", u.Signature);
        ctx.Reply(r);
        return;
    }
    // The 1 added to the random value keeps the id positive. It can never be 0, the value a
    // Session holds before the handshake.
    session.SessionId = static_cast<std::int32_t>(1 + RandomTokens::Below(INT32_MAX - 1));
    session.Handshaken = true;
    // The word is sent in the accept reply below, and after that reply it becomes the connection's
    // key.
    const std::string magic = RandomTokens::Token(MagicWordLength);
    r.Command("connect", result::Ok)
        .Attr("sessionid", session.SessionId)
        .Attr("magicword", magic)
        .Attr("processlimit", config.ProcessLimit)
        .Attr("tournamentlimit", config.TournamentLimit)
        .Attr("tournamenttablelimit", config.TournamentTableLimit)
        .Attr("recordhandlimit", config.RecordHandLimit)
        .Attr("webservice", config.WebService.toStdString());
    ctx.Reply(r);
    // The reply above went out under the connection key; from here on the magic word keys.
    ctx.Services().Hub.SetSessionKey(session.ConnectionId, magic);
}

} // namespace cr
