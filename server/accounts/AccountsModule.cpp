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

namespace {
enum UserStatus {
    Active = AccountStore::Active,
    Disabled = AccountStore::Disabled,
    Deleted = AccountStore::Deleted
};

QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

std::string S(const QVariant &v)
{
    return v.toString().toStdString();
}

QString Now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

void Schema(Database &db)
{
    db.Exec(QStringLiteral(
        "CREATE TABLE users ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " login_name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
        " pw_salt BLOB NOT NULL, pw_hash BLOB NOT NULL, pw_iterations INTEGER NOT NULL,"
        " first_name TEXT NOT NULL DEFAULT '', last_name TEXT NOT NULL DEFAULT '',"
        " email TEXT NOT NULL DEFAULT '' COLLATE NOCASE, location TEXT NOT NULL DEFAULT '',"
        " show_location INTEGER NOT NULL DEFAULT 1, sex_id INTEGER NOT NULL DEFAULT 1,"
        " avatar_id INTEGER NOT NULL DEFAULT 1,"
        " affiliate_id TEXT NOT NULL DEFAULT '', advertisement_id TEXT NOT NULL DEFAULT '',"
        " email_validated INTEGER NOT NULL DEFAULT 0, validation_code TEXT NOT NULL DEFAULT '',"
        " chat_allowed INTEGER NOT NULL DEFAULT 1, all_ins_left INTEGER NOT NULL DEFAULT 2,"
        " all_ins_reset_at TEXT NOT NULL DEFAULT '',"
        " status INTEGER NOT NULL DEFAULT 0,"
        " created_at TEXT NOT NULL, last_login_at TEXT NOT NULL DEFAULT '',"
        " total_logged_seconds INTEGER NOT NULL DEFAULT 0)"));
    db.Exec(QStringLiteral("CREATE INDEX users_email ON users(email)"));
    db.Exec(QStringLiteral("CREATE TABLE leader_points ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " user_id INTEGER NOT NULL REFERENCES users(id),"
                           " points REAL NOT NULL, earned_at TEXT NOT NULL)"));
    db.Exec(QStringLiteral("CREATE INDEX leader_points_time ON leader_points(earned_at)"));
    db.Exec(QStringLiteral("CREATE TABLE support_messages ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
                           " subject TEXT NOT NULL, message TEXT NOT NULL, created_at TEXT NOT NULL)"));
    db.Exec(QStringLiteral("CREATE TABLE transfer_orders ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " user_id INTEGER NOT NULL REFERENCES users(id),"
                           " amount INTEGER NOT NULL, transfer_from TEXT NOT NULL, transfer_to TEXT NOT NULL,"
                           " to_user_id INTEGER NOT NULL REFERENCES users(id),"
                           " status TEXT NOT NULL DEFAULT 'ordered', created_at TEXT NOT NULL)"));
}

} // namespace

void AccountsModule::NotifyUserCreated(ServerServices &services, std::int32_t userId)
{
    for (ServerModule *m : services.Modules)
        m->OnUserCreated(services, userId);
}

std::string AccountsModule::NewValidationCode()
{
    return std::to_string(100000 + RandomTokens::Below(900000));
}

std::vector<Migration> AccountsModule::Migrations() const
{
    return {Migration{ModuleName, 1, Schema}, AccountStore::NameKeysAndValidation()};
}

void AccountsModule::Register(CommandRegistry &registry, ServerServices &services)
{
    using Fn = void (AccountsModule::*)(RequestContext &);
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
    for (const Entry &e : Table)
        registry.Add("user", e.Command, e.ReplyObject, e.Need,
                     [this, h = e.Handler](RequestContext &ctx) { (this->*h)(ctx); });
    CommunityHandlers::Register(registry, services);
    const ServerConfig &c = services.Config;
    FIterations = c.PasswordIterations;
    FWorkers = std::make_unique<PasswordWorkers>(c.PasswordWorkers);
    FPasswordChecks = std::make_unique<RateLimiter>(c.PasswordCheckBurst, c.PasswordChecksPerMinute / 60.0);
    FRegistrations = std::make_unique<RateLimiter>(c.RegistrationBurst, c.RegistrationsPerHour / 3600.0);
}

std::int32_t AccountsModule::CreateDemoAccount(ServerServices &services, const std::string &loginName,
                                               const std::string &password)
{
    const int iterations = services.Config.PasswordIterations;
    const std::int32_t id = services.Db.Transaction([&] {
        const std::int32_t userId =
            AccountStore(services.Db).Insert(loginName, PasswordHasher::Make(password, iterations));
        services.Db.Exec(
            QStringLiteral("UPDATE users SET first_name = ?, last_name = ?, email = ?, location = ?,"
                           " email_validated = 1 WHERE id = ?"),
            {Q(loginName), QStringLiteral("Demo"), Q(loginName + "@demo.invalid"),
             QStringLiteral("Demo City"), userId});
        return userId;
    });
    NotifyUserCreated(services, id);
    return id;
}

void AccountsModule::AddLeaderPoints(ServerServices &services, std::int32_t userId, double points,
                                     const QDateTime &when)
{
    services.Db.Exec(
        QStringLiteral("INSERT INTO leader_points (user_id, points, earned_at) VALUES (?, ?, ?)"),
        {userId, points, when.toUTC().toString(Qt::ISODate)});
}

void AccountsModule::LogIn(RequestContext &ctx, std::int32_t userId, const std::string &loginName)
{
    ServerServices &services = ctx.Services();
    Session &session = ctx.Sess();
    if (session.LoggedIn())
        EndSession(services, session);
    // One session per account: a login elsewhere ends the older one.
    for (const std::uint64_t other : services.Hub.ConnectionsOfUser(userId))
        if (other != session.ConnectionId)
            if (Session *s = services.Hub.FindSession(other)) {
                ReplyBuilder r("user");
                r.Command("uologout").Attr("reason", "You have logged in from another computer.");
                services.Hub.SendTo(other, r.Text());
                EndSession(services, *s);
            }
    session.UserId = userId;
    session.LoginName = loginName;
    session.UploadToken = std::to_string(userId) + "." + RandomTokens::Token(32);
    FLoginStart[session.ConnectionId] = QDateTime::currentDateTimeUtc();
    ctx.Db().Exec(QStringLiteral("UPDATE users SET last_login_at = ? WHERE id = ?"), {Now(), userId});
    services.Log.Write("conn=" + std::to_string(session.ConnectionId) + " user " + std::to_string(userId) +
                       " logged in as " + loginName);
    for (ServerModule *m : services.Modules)
        m->OnLogin(services, session);
}

void AccountsModule::EndSession(ServerServices &services, Session &session)
{
    if (!session.LoggedIn())
        return;
    for (ServerModule *m : services.Modules)
        m->OnLogout(services, session); // ours adds the logged time
    services.Log.Write("conn=" + std::to_string(session.ConnectionId) + " user " +
                       std::to_string(session.UserId) + " logged out");
    session.UserId = 0;
    session.LoginName.clear();
    session.UploadToken.clear();
}

void AccountsModule::OnLogout(ServerServices &services, const Session &session)
{
    const auto it = FLoginStart.find(session.ConnectionId);
    if (it == FLoginStart.end())
        return;
    const qint64 seconds = std::max<qint64>(0, it->second.secsTo(QDateTime::currentDateTimeUtc()));
    FLoginStart.erase(it);
    services.Db.Exec(
        QStringLiteral("UPDATE users SET total_logged_seconds = total_logged_seconds + ? WHERE id = ?"),
        {seconds, session.UserId});
}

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
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT login_name, first_name, last_name, email, location, show_location,"
                               " avatar_id, sex_id, email_validated, chat_allowed, all_ins_left"
                               " FROM users WHERE id = ?"),
                {userId});
    if (!q.next())
        throw BadRequest(result::UserNotFound, "no such user");
    ReplyBuilder r("user");
    r.Command("uogetprofile", result::Ok)
        .Attr("userid", userId)
        .Attr("loginname", S(q.value(0)))
        .Attr("firstname", S(q.value(1)))
        .Attr("lastname", S(q.value(2)))
        .Attr("email", S(q.value(3)))
        .Attr("location", S(q.value(4)))
        .Attr("showlocation", q.value(5).toInt() == 1)
        .Attr("avatarid", q.value(6).toInt())
        .Attr("sexid", q.value(7).toInt())
        .Attr("emailvalidated", q.value(8).toInt() == 1)
        .Attr("chatallow", q.value(9).toInt() == 1)
        .Attr("leftallins", q.value(10).toInt());
    return r;
}

void AccountsModule::Do_GetProfile(RequestContext &ctx)
{
    ctx.Reply(ProfileReply(ctx.Db(), ctx.Sess().UserId));
}

void AccountsModule::Do_GetStatistics(RequestContext &ctx)
{
    QSqlQuery q =
        ctx.Db().Exec(QStringLiteral("SELECT last_login_at, total_logged_seconds FROM users WHERE id = ?"),
                      {ctx.Sess().UserId});
    if (!q.next())
        throw BadRequest(result::UserNotFound, "no such user");
    qint64 total = q.value(1).toLongLong();
    const auto it = FLoginStart.find(ctx.Sess().ConnectionId);
    if (it != FLoginStart.end())
        total += it->second.secsTo(QDateTime::currentDateTimeUtc()); // the running session counts too
    const QDateTime last = QDateTime::fromString(q.value(0).toString(), Qt::ISODate);
    ReplyBuilder r = ctx.NewReply();
    r.Command("uogetstatistics", result::Ok)
        .Attr("lastloggedtime", last.isValid()
                                    ? last.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString()
                                    : std::string())
        .Attr("totalloggedseconds", static_cast<std::int64_t>(std::min<qint64>(total, INT32_MAX)));
    ctx.Reply(r);
}

void AccountsModule::Do_UpdateProfile(RequestContext &ctx)
{
    const std::string first = ctx.Text("firstname", AccountRules::MaxName);
    const std::string last = ctx.Text("lastname", AccountRules::MaxName);
    const std::string location = ctx.Text("location", AccountRules::MaxLocation);
    const std::int32_t avatar = ctx.Int("avatarid", 0, 1000000);
    const std::int32_t sex = ctx.Int("sexid", 1, 2);
    const bool showLocation = ctx.Flag("showlocation");
    ctx.Db().Exec(
        QStringLiteral("UPDATE users SET first_name = ?, last_name = ?, location = ?, avatar_id = ?,"
                       " sex_id = ?, show_location = ? WHERE id = ?"),
        {Q(first), Q(last), Q(location), avatar, sex, showLocation ? 1 : 0, ctx.Sess().UserId});
    ctx.ReplyResult(result::Ok);
}

void AccountsModule::Do_ChangeEmail(RequestContext &ctx)
{
    const std::string email = ctx.Text("email", AccountRules::MaxEmail);
    if (!AccountRules::EmailOk(email))
        throw BadRequest(result::WrongParameter, "bad e-mail address");
    const std::int32_t me = ctx.Sess().UserId;
    AccountStore store(ctx.Db());
    if (store.EmailTaken(email, me))
        throw BadRequest(result::EmailTaken, "e-mail taken");
    const std::string code = NewValidationCode();
    ctx.Db().Exec(QStringLiteral("UPDATE users SET email = ?, email_validated = 0 WHERE id = ?"),
                  {Q(email), me});
    store.IssueValidationCode(me, code);
    ctx.Services().Log.Write("e-mail validation code for user " + std::to_string(me) + " (" + email +
                             "): " + code);
    ctx.ReplyResult(result::Ok);
}

void AccountsModule::Do_ValidateEmail(RequestContext &ctx)
{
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
        store.SaveValidation(me, *v);
        ctx.Services().Log.Write("conn=" + std::to_string(ctx.Sess().ConnectionId) + " user " +
                                 std::to_string(me) + " e-mail validation refused: " + reason);
        ctx.ReplyResult(result::WrongValidationCode);
    };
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
        if (++v->Failures >= c.ValidationAttemptsPerCode)
            v->Code.clear(); // void: a new code comes with uochangeemail
        return refuse("wrong code");
    }
    store.MarkValidated(me);
    ctx.ReplyResult(result::Ok);
}

void AccountsModule::Do_FindPlayer(RequestContext &ctx)
{
    const std::string name = ctx.Text("playername", 64);
    const auto id = ctx.Db().Scalar(
        QStringLiteral("SELECT id FROM users WHERE login_name = ? AND status = ?"), {Q(name), Active});
    ReplyBuilder r = ctx.NewReply();
    if (!id) {
        r.Command("uofindplayer", 0); // the client's "not found"
        ctx.Reply(r);
        return;
    }
    const std::optional<PlayerLocation> where = FLocator ? FLocator(id->toInt()) : std::nullopt;
    auto e = r.Command("uofindplayer", 1);
    // The asker's own note label on the player travels with the answer (older clients
    // ignore it); nobody learns another author's notes this way.
    e.Attr("userid", id->toInt());
    if (const auto note = NotesStore(ctx.Db()).Find(ctx.SelfUserId(), id->toInt()); note && note->Label > 0)
        e.Attr("notelabel", note->Label);
    if (where && where->ProcessId > 0)
        e.Attr("gameprocessid", where->ProcessId)
            .Attr("gameprocessname", where->ProcessName)
            .Attr("subcategoryname", where->SubcategoryName);
    else
        e.Attr("gameprocessid", 0);
    ctx.Reply(r);
}

} // namespace cr
