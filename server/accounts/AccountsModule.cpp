/*
 * Serves the "user" object's account commands other than the password-hashing ones: it builds the
 * command table, runs the login session life cycle, and answers profile, statistics, e-mail change
 * and validation, and player search. LogIn stamps FLoginStart with the connection's login time.
 * Do_GetStatistics reads that stamp to count the running session, and OnLogout consumes it to
 * store the logged seconds. EndSession calls every module's OnLogout before it clears the
 * session's user fields, so those hooks still see who is leaving. Register has to run before any
 * handler, because it is what creates the password workers and both rate limiters.
 */
#include "accounts/AccountsModule.h"

#include "accounts/AccountRules.h"
#include "accounts/AccountStore.h"
#include "accounts/CommunityHandlers.h"
#include "accounts/PasswordHasher.h"
#include "accounts/PasswordWorkers.h"
#include "config/ServerConfig.h"
#include "notes/NotesStore.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/ConnectionHub.h"
#include "protocol/RandomTokens.h"
#include "protocol/RateLimiter.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"
#include "store/Database.h"

#include <QDir>

namespace cr {

void AccountsModule::NotifyUserCreated(ServerServices &services, std::int32_t userId)
{
    // Walks every registered module, this one included, so each can set up its own per-user rows
    // for the new id.
    for (ServerModule *m : services.Modules)
        m->OnUserCreated(services, userId);
}

std::string AccountsModule::NewValidationCode()
{
    // The 100000 offset keeps the code at six digits when Below stays under 900000 (for example, 0
    // gives 100000 and 899999 gives 999999). A code therefore never has a leading zero, which
    // Do_ValidateEmail relies on when it compares against the decimal text of a parsed integer.
    return std::to_string(100000 + RandomTokens::Below(900000));
}

std::vector<Migration> AccountsModule::Migrations() const
{
    // The base schema comes first and the name-key and validation change follows it, so the second
    // can build on the tables the first creates.
    return {AccountStore::Schema(), AccountStore::NameKeysAndValidation()};
}

void AccountsModule::Register(CommandRegistry &registry, ServerServices &services)
{
    using Fn = void (AccountsModule::*)(RequestContext &);
    // Gives each command a row with the access it needs, its member handler and the object that
    // its replies and failures are addressed to.
    struct Entry {
        const char *Command;
        Access Need;
        Fn Handler;
        const char *ReplyObject;
    };
    // uologout answers nothing on success (a "uologout" to the client is a forced logout), so
    // its failures go to the session object, whose handler ignores them.
    static const Entry Table[] = {
        {"uoregister", Access::Public, &AccountsModule::Do_Register, "user"},
        {"uologin", Access::Public, &AccountsModule::Do_Login, "user"},
        {"uologout", Access::Self, &AccountsModule::Do_Logout, "session"},
        {"uogetprofile", Access::Self, &AccountsModule::Do_GetProfile, "user"},
        {"uogetstatistics", Access::Self, &AccountsModule::Do_GetStatistics, "user"},
        {"uoupdateprofile", Access::Self, &AccountsModule::Do_UpdateProfile, "user"},
        {"uochangepassword", Access::Self, &AccountsModule::Do_ChangePassword, "user"},
        {"uoforgotpassword", Access::Public, &AccountsModule::Do_ForgotPassword, "user"},
        {"uochangeemail", Access::Self, &AccountsModule::Do_ChangeEmail, "user"},
        {"uovalidateemail", Access::Self, &AccountsModule::Do_ValidateEmail, "user"},
        {"uofindplayer", Access::Self, &AccountsModule::Do_FindPlayer, "user"},
    };
    // Each handler is wrapped in a lambda that captures this, so the module must outlive the
    // registry entries.
    for (const Entry &e : Table)
        registry.Add("user", e.Command, e.ReplyObject, e.Need,
                     [this, h = e.Handler](RequestContext &ctx) { (this->*h)(ctx); });
    // The leader-board, support, transfer and all-in commands are registered by CommunityHandlers
    // under the same registry.
    CommunityHandlers::Register(registry, services);
    const ServerConfig &c = services.Config;
    FIterations = c.PasswordIterations;
    FWorkers = std::make_unique<PasswordWorkers>(c.PasswordWorkers);
    // Limits are configured per minute or per hour but passed as per-second rates: 30 checks a
    // minute becomes 0.5, and 20 registrations an hour becomes about 0.0056.
    FPasswordChecks = std::make_unique<RateLimiter>(c.PasswordCheckBurst, c.PasswordChecksPerMinute / 60.0);
    FRegistrations = std::make_unique<RateLimiter>(c.RegistrationBurst, c.RegistrationsPerHour / 3600.0);
}

std::int32_t AccountsModule::CreateDemoAccount(ServerServices &services, const std::string &loginName,
                                               const std::string &password)
{
    const int iterations = services.Config.PasswordIterations;
    // Insert, details and validation flag go in together, so the demo account appears already
    // validated and complete, or not at all.
    const std::int32_t id = services.Db.Transaction([&] {
        AccountStore store(services.Db);
        const std::int32_t userId = store.Insert(loginName, PasswordHasher::Make(password, iterations));
        AccountStore::Details details;
        details.FirstName = loginName;
        details.LastName = "Demo";
        details.Email = loginName + "@demo.invalid";
        details.Location = "Demo City";
        store.SetDetails(userId, details);
        store.MarkValidated(userId);
        return userId;
    });
    // Modules are told about the user only after the transaction call has returned with the id.
    NotifyUserCreated(services, id);
    return id;
}

void AccountsModule::AddLeaderPoints(ServerServices &services, std::int32_t userId, double points,
                                     const QDateTime &when)
{
    AccountStore(services.Db).AddLeaderPoints(userId, points, when);
}

void AccountsModule::LogIn(RequestContext &ctx, std::int32_t userId, const std::string &loginName)
{
    ServerServices &services = ctx.Services();
    Session &session = ctx.Sess();
    // A connection that switches accounts first closes the old login, so its logged time and
    // logout hooks run for the previous user.
    if (session.LoggedIn())
        EndSession(services, session);
    // One session per account: a login elsewhere ends the older one.
    for (const std::uint64_t other : services.Hub.ConnectionsOfUser(userId))
        if (other != session.ConnectionId)
            if (Session *s = services.Hub.FindSession(other)) {
                // Each other connection of the same user gets the forced-logout reply with a
                // reason before its session is ended.
                ReplyBuilder r("user");
                r.Command("uologout").Attr("reason", "You have logged in from another computer.");
                services.Hub.SendTo(other, r.Text());
                EndSession(services, *s);
            }
    session.UserId = userId;
    session.LoginName = loginName;
    // The token starts with the user id and a dot, then 32 random characters, for example "42."
    // followed by the random part.
    session.UploadToken = std::to_string(userId) + "." + RandomTokens::Token(32);
    // The start time is keyed by connection, not by user, so OnLogout and Do_GetStatistics find
    // the right session even when a user has connected more than once.
    FLoginStart[session.ConnectionId] = QDateTime::currentDateTimeUtc();
    AccountStore(ctx.Db()).SetLastLogin(userId, QDateTime::currentDateTimeUtc());
    services.Log.Write("conn=" + std::to_string(session.ConnectionId) + " user " + std::to_string(userId) +
                       " logged in as " + loginName);
    // Login hooks run last, after the session fields are filled in, so every module sees the new
    // user id and name.
    for (ServerModule *m : services.Modules)
        m->OnLogin(services, session);
}

void AccountsModule::EndSession(ServerServices &services, Session &session)
{
    // This makes a second call, or a call on an anonymous connection, do nothing, so logout hooks
    // never run twice for one login.
    if (!session.LoggedIn())
        return;
    for (ServerModule *m : services.Modules)
        m->OnLogout(services, session); // ours adds the logged time
    services.Log.Write("conn=" + std::to_string(session.ConnectionId) + " user " +
                       std::to_string(session.UserId) + " logged out");
    // The fields are cleared only after the hooks and the log line, because this module's OnLogout
    // needs session.UserId to credit the time.
    session.UserId = 0;
    session.LoginName.clear();
    session.UploadToken.clear();
}

void AccountsModule::OnLogout(ServerServices &services, const Session &session)
{
    const auto it = FLoginStart.find(session.ConnectionId);
    if (it == FLoginStart.end())
        return;
    // Clamped at zero so a clock that moved backwards during the session never subtracts time from
    // the total.
    const qint64 seconds = std::max<qint64>(0, it->second.secsTo(QDateTime::currentDateTimeUtc()));
    // The entry is erased before the store call, so a later logout on the same connection without
    // a new login adds nothing.
    FLoginStart.erase(it);
    AccountStore(services.Db).AddLoggedSeconds(session.UserId, seconds);
}

// Returns how many sessions were ended; connections of the user without a session are skipped and
// not counted.
int AccountsModule::ForceLogout(ServerServices &services, std::int32_t userId, const std::string &reason)
{
    int n = 0;
    for (const std::uint64_t id : services.Hub.ConnectionsOfUser(userId))
        if (Session *s = services.Hub.FindSession(id)) {
            ReplyBuilder r("user");
            r.Command("uologout").Attr("reason", reason);
            services.Hub.SendTo(id, r.Text());
            EndSession(services, *s);
            ++n;
        }
    return n;
}

void AccountsModule::Do_Logout(RequestContext &ctx)
{
    EndSession(ctx.Services(), ctx.Sess());
}

ReplyBuilder AccountsModule::ProfileReply(Database &db, std::int32_t userId)
{
    const std::optional<AccountStore::Profile> p = AccountStore(db).ProfileOf(userId);
    // Throws UserNotFound when the id has no profile row, so callers never get a half-filled
    // reply.
    if (!p)
        throw BadRequest(result::UserNotFound, "no such user");
    ReplyBuilder r("user");
    r.Command("uogetprofile", result::Ok)
        .Attr("userid", userId)
        .Attr("loginname", p->LoginName)
        .Attr("firstname", p->FirstName)
        .Attr("lastname", p->LastName)
        .Attr("email", p->Email)
        .Attr("location", p->Location)
        .Attr("showlocation", p->ShowLocation)
        .Attr("avatarid", p->AvatarId)
        .Attr("sexid", p->SexId)
        .Attr("emailvalidated", p->EmailValidated)
        .Attr("chatallow", p->ChatAllowed)
        .Attr("leftallins", p->AllInsLeft);
    return r;
}

void AccountsModule::Do_GetProfile(RequestContext &ctx)
{
    ctx.Reply(ProfileReply(ctx.Db(), ctx.Sess().UserId));
}

void AccountsModule::Do_GetStatistics(RequestContext &ctx)
{
    const std::optional<AccountStore::LoginTimes> times =
        AccountStore(ctx.Db()).LoginTimesOf(ctx.Sess().UserId);
    if (!times)
        throw BadRequest(result::UserNotFound, "no such user");
    qint64 total = times->TotalLoggedSeconds;
    const auto it = FLoginStart.find(ctx.Sess().ConnectionId);
    // The running session counts too, so a user logged in for 600 s with 3000 s stored sees 3600.
    if (it != FLoginStart.end())
        total += it->second.secsTo(QDateTime::currentDateTimeUtc()); // the running session counts too
    const QDateTime &last = times->LastLoginAt;
    ReplyBuilder r = ctx.NewReply();
    // The last-login text is empty when no valid login time is stored. The total is capped at
    // INT32_MAX, so 3000000000 s is reported as 2147483647.
    r.Command("uogetstatistics", result::Ok)
        .Attr("lastloggedtime", last.isValid()
                                    ? last.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString()
                                    : std::string())
        .Attr("totalloggedseconds", static_cast<std::int64_t>(std::min<qint64>(total, INT32_MAX)));
    ctx.Reply(r);
}

void AccountsModule::Do_UpdateProfile(RequestContext &ctx)
{
    AccountStore::ProfileChange change;
    change.FirstName = ctx.Text("firstname", AccountRules::MaxName);
    change.LastName = ctx.Text("lastname", AccountRules::MaxName);
    change.Location = ctx.Text("location", AccountRules::MaxLocation);
    // Avatar ids are accepted from 0 to 1000000 and sex ids only as 1 or 2.
    change.AvatarId = ctx.Int("avatarid", 0, 1000000);
    change.SexId = ctx.Int("sexid", 1, 2);
    change.ShowLocation = ctx.Flag("showlocation");
    AccountStore(ctx.Db()).ChangeProfile(ctx.Sess().UserId, change);
    ctx.ReplyResult(result::Ok);
}

void AccountsModule::Do_ChangeEmail(RequestContext &ctx)
{
    const std::string email = ctx.Text("email", AccountRules::MaxEmail);
    if (!AccountRules::EmailOk(email))
        throw BadRequest(result::WrongParameter, "bad e-mail address");
    const std::int32_t me = ctx.Sess().UserId;
    AccountStore store(ctx.Db());
    // The user's own id is passed along with the address, so the address check can be made against
    // other accounts.
    if (store.EmailTaken(email, me))
        throw BadRequest(result::EmailTaken, "e-mail taken");
    // The address is changed and a new code is issued together. The code goes only to the server
    // log, where it can be read to pass on to the player.
    const std::string code = NewValidationCode();
    store.ChangeEmail(me, email);
    store.IssueValidationCode(me, code);
    ctx.Services().Log.Write("e-mail validation code for user " + std::to_string(me) + " (" + email +
                             "): " + code);
    ctx.ReplyResult(result::Ok);
}

void AccountsModule::Do_ValidateEmail(RequestContext &ctx)
{
    // Any number up to 999999999 is accepted here. Only an exact match of the stored six-digit
    // text succeeds.
    const std::int32_t code = ctx.Int("validationcode", 0, 999999999);
    const std::int32_t me = ctx.Sess().UserId;
    AccountStore store(ctx.Db());
    auto v = store.ValidationOf(me);
    if (!v)
        throw BadRequest(result::UserNotFound, "no such user");
    const ServerConfig &c = ctx.Services().Config;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Guessing is bounded three ways: a few guesses per code (then the code is void), a few
    // per account and hour whatever the code, and codes expire. A refusal that counts a guess
    // is answered without an exception, so the count is stored with the reply.
    const auto refuse = [&](const char *reason) {
        // Saves the updated counters and the cleared code first, so a refused guess still counts
        // after the reply.
        store.SaveValidation(me, *v);
        ctx.Services().Log.Write("conn=" + std::to_string(ctx.Sess().ConnectionId) + " user " +
                                 std::to_string(me) + " e-mail validation refused: " + reason);
        ctx.ReplyResult(result::WrongValidationCode);
    };
    // The hourly window restarts once it is 3600 s old. For example, a window started at 10:00
    // with 4 failures is reset to zero failures at 11:00.
    if (!v->WindowStart.isValid() || v->WindowStart.secsTo(now) >= 3600)
        v->WindowStart = now, v->WindowFailures = 0;
    if (v->WindowFailures >= c.ValidationAttemptsPerHour)
        return refuse("too many wrong codes this hour");
    if (v->Code.empty())
        return refuse("no code outstanding");
    if (!v->IssuedAt.isValid() ||
        v->IssuedAt.secsTo(now) >= static_cast<qint64>(c.ValidationCodeHours) * 3600) {
        v->Code.clear();
        return refuse("code expired");
    }
    if (v->Code != std::to_string(code)) {
        ++v->WindowFailures;
        // With ValidationAttemptsPerCode at 3, the third wrong guess clears the code, and every
        // later try is refused as "no code outstanding" until a new address change.
        if (++v->Failures >= c.ValidationAttemptsPerCode)
            v->Code.clear(); // void: a new code comes with uochangeemail
        return refuse("wrong code");
    }
    // A successful check marks the account validated without saving the counters.
    store.MarkValidated(me);
    ctx.ReplyResult(result::Ok);
}

void AccountsModule::Do_FindPlayer(RequestContext &ctx)
{
    const std::string name = ctx.Text("playername", 64);
    const std::optional<std::int32_t> id = AccountStore(ctx.Db()).FindActive(name);
    ReplyBuilder r = ctx.NewReply();
    // An unknown or inactive name gets result 0 and no other attributes.
    if (!id) {
        r.Command("uofindplayer", 0); // the client's "not found"
        ctx.Reply(r);
        return;
    }
    // With no locator installed, every player is reported as not seated.
    const std::optional<PlayerLocation> where = FLocator ? FLocator(*id) : std::nullopt;
    auto e = r.Command("uofindplayer", 1);
    // The asker's own note label on the player travels with the answer (older clients
    // ignore it); nobody learns another author's notes this way.
    e.Attr("userid", *id);
    // Looks up only the note that the asker wrote about this player, and sends the label only when
    // it is above zero.
    if (const auto note = NotesStore(ctx.Db()).Find(ctx.SelfUserId(), *id); note && note->Label > 0)
        e.Attr("notelabel", note->Label);
    // The table fields are sent only for a positive process id. Otherwise gameprocessid is 0, the
    // client's way of saying the player is not at a table.
    if (where && where->ProcessId > 0)
        e.Attr("gameprocessid", where->ProcessId)
            .Attr("gameprocessname", where->ProcessName)
            .Attr("subcategoryname", where->SubcategoryName);
    else
        e.Attr("gameprocessid", 0);
    ctx.Reply(r);
}

} // namespace cr
