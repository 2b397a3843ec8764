// The account commands that hash or check a password: registration, login, password change
// and the forgotten-password reset. The hashing runs on the password workers, never on the
// event loop, and each address may only ask for so many of them.
#include "accounts/AccountRules.h"
#include "accounts/AccountStore.h"
#include "accounts/AccountsModule.h"
#include "accounts/MailOutbox.h"
#include "accounts/PasswordWorkers.h"
#include "config/ServerConfig.h"
#include "protocol/BadRequest.h"
#include "protocol/ConnectionHub.h"
#include "protocol/RandomTokens.h"
#include "protocol/RateLimiter.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"
#include "store/Database.h"

namespace cr {

namespace {
// A login name is throttled after 5 failures within 300 s of the first of them.
constexpr int MaxLoginFailures = 5;
constexpr int FailureWindowSeconds = 300;

// Converts to QString for the QStringLiteral arg calls in the reset mail.
QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}
} // namespace

AccountsModule::AccountsModule() = default;
AccountsModule::~AccountsModule() = default;

template <class Result>
void AccountsModule::Defer(RequestContext &ctx, std::function<Result()> work,
                           std::function<void(RequestContext &, Result)> finish)
{
    const std::uint64_t connection = ctx.Sess().ConnectionId;
    // Only one deferred job may run per connection, and a second request is refused while the
    // first is still hashing.
    if (!FDeferred.insert(connection).second)
        throw BadRequest(result::WrongRequest, "a password check is already running on this connection");
    ServerServices &services = ctx.Services();
    // The connection's messages stay held while the worker runs and are released only after finish
    // has handled the result.
    services.Hub.HoldMessages(connection, true);
    // The lambda copies the object, command and reply names because the original RequestContext
    // does not outlive this call.
    FWorkers->Run<Result>(std::move(work), [this, &services, connection, object = ctx.Object(),
                                            command = std::string(ctx.CommandName()),
                                            reply = ctx.ReplyObject(), finish = std::move(finish)](Result r) {
        // The connection is freed for the next deferred job before the result is processed.
        FDeferred.erase(connection);
        Resume(services, connection, object, command, reply,
               [&](RequestContext &c) { finish(c, std::move(r)); });
        services.Hub.HoldMessages(connection, false);
    });
}

void AccountsModule::Resume(ServerServices &services, std::uint64_t connectionId, const std::string &object,
                            const std::string &command, const std::string &replyObject,
                            const std::function<void(RequestContext &)> &finish)
{
    Session *session = services.Hub.FindSession(connectionId);
    // Nothing is sent when the peer has gone, and the worker's result is dropped.
    if (!session)
        return; // the peer went away meanwhile
    pugi::xml_document doc;
    // The rebuilt request has only an empty command element, so each finish captures its inputs by
    // value rather than reading attributes.
    RequestContext ctx(services, *session, doc.append_child(command.c_str()), object, replyObject);
    const auto fail = [&](int code, const std::string &reason) {
        // Only the first refusal on a session is logged, and later refusals only raise the
        // counter.
        if (++session->RefusedCommands == 1)
            services.Log.Write("fail conn=" + std::to_string(connectionId) + " " + object + "/" + command +
                               " result=" + std::to_string(code) + " " + reason +
                               " (further refusals counted)");
        ctx.ReplyResult(code);
    };
    try {
        // Runs finish inside a database transaction. A BadRequest thrown there becomes its own
        // result code, and any other exception becomes InternalError.
        services.Db.Transaction([&] { finish(ctx); });
    } catch (const BadRequest &e) {
        fail(e.Code, e.what());
    } catch (const std::exception &e) {
        fail(result::InternalError, std::string("exception: ") + e.what());
    }
}

bool AccountsModule::Throttled(const std::string &loginKey) const
{
    const auto it = FFailures.find(loginKey);
    // Five failures alone are not enough: the first of them must also be less than 300 s old.
    // Failures at 0, 10, 20, 30 and 40 s therefore block the name until 300 s.
    return it != FFailures.end() && it->second.Count >= MaxLoginFailures &&
           it->second.First.secsTo(QDateTime::currentDateTimeUtc()) < FailureWindowSeconds;
}

void AccountsModule::NoteFailure(const std::string &loginKey)
{
    Failures &f = FFailures[loginKey];
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A new window starts at the next failure after the old one expires. A failure at 310 s after
    // the first resets the count to 0, which then becomes 1.
    if (f.Count == 0 || f.First.secsTo(now) >= FailureWindowSeconds)
        f = Failures{0, now};
    ++f.Count;
}

void AccountsModule::Do_Register(RequestContext &ctx)
{
    const std::string login = AccountRules::Trim(ctx.Text("loginname", 64));
    const std::string password = ctx.Text("password", 64);
    const std::string first = ctx.Text("firstname", 64);
    const std::string last = ctx.Text("lastname", 64);
    const std::string email = ctx.Text("email", 200);
    const bool showLocation = ctx.Flag("showlocation");
    const std::string location = ctx.Text("location", 64);
    const std::int32_t sex = ctx.Int("sexid", 1, 2);
    const std::string affiliate = ctx.Text("affiliateid", 64, false);
    const std::string advertisement = ctx.Text("advertisementid", 64, false);
    // The cheap checks and the database checks run before the limiter, so rejected data never uses
    // up the address's registration budget.
    if (!AccountRules::LoginNameOk(login))
        throw BadRequest(result::WrongLoginName, "login name breaks the rules");
    if (!AccountRules::PasswordOk(password) || first.size() > AccountRules::MaxName ||
        last.size() > AccountRules::MaxName || location.size() > AccountRules::MaxLocation ||
        !AccountRules::EmailOk(email))
        throw BadRequest(result::WrongParameter, "registration data breaks the rules");
    AccountStore store(ctx.Db());
    if (store.NameTaken(login))
        throw BadRequest(result::LoginTaken, "login name taken");
    if (store.EmailTaken(email))
        throw BadRequest(result::EmailTaken, "e-mail taken");
    if (!FRegistrations->Take(ctx.Sess().PeerHost))
        throw BadRequest(result::RegisterFailed, "too many registrations from this address");
    // The iteration count is copied so the worker job does not read the module.
    const int iterations = FIterations;
    Defer<PasswordHasher::Hash>(
        ctx, [password, iterations] { return PasswordHasher::Make(password, iterations); },
        [=, this](RequestContext &c, PasswordHasher::Hash hash) {
            // Name and e-mail are checked again after hashing, since another registration may have
            // taken them in the meantime.
            AccountStore again(c.Db()); // another registration may have won the name meanwhile
            if (again.NameTaken(login))
                throw BadRequest(result::LoginTaken, "login name taken");
            if (again.EmailTaken(email))
                throw BadRequest(result::EmailTaken, "e-mail taken");
            const std::int32_t id = again.Insert(login, hash);
            const std::string code = NewValidationCode();
            again.SetDetails(
                id, {first, last, email, location, showLocation, sex, sex, affiliate, advertisement});
            again.IssueValidationCode(id, code);
            c.Services().Log.Write("e-mail validation code for user " + std::to_string(id) + " (" + email +
                                   "): " + code);
            // Other modules learn of the user before LogIn runs their login hooks for it.
            NotifyUserCreated(c.Services(), id);
            LogIn(c, id, login);
            ReplyBuilder r = c.NewReply();
            r.Command("uoregister", result::Ok).Attr("userid", id).Attr("uploadtoken", c.Sess().UploadToken);
            c.Reply(r);
        });
}

void AccountsModule::Do_Login(RequestContext &ctx)
{
    const std::string login = AccountRules::Trim(ctx.Text("loginname", 64));
    const std::string password = ctx.Text("password", 64);
    // Failures are counted under the name key, so differently written forms of one name share a
    // budget when NameKey maps them alike.
    const std::string key = AccountRules::NameKey(login);
    if (Throttled(key))
        throw BadRequest(result::LoginIncorrect, "too many failed logins");
    // Every refusal answers LoginIncorrect, so a client cannot tell an unknown name from a wrong
    // password or a throttle.
    if (!FPasswordChecks->Take(ctx.Sess().PeerHost))
        throw BadRequest(result::LoginIncorrect, "too many password checks from this address");
    const std::optional<AccountStore::LoginRow> row = AccountStore(ctx.Db()).FindLogin(login);
    if (!row) {
        NoteFailure(key);
        throw BadRequest(result::LoginIncorrect, "unknown login name");
    }
    const PasswordHasher::Hash stored = row->Hash;
    Defer<bool>(
        ctx, [password, stored] { return PasswordHasher::Verify(password, stored); },
        [this, key, user = *row](RequestContext &c, bool matches) {
            if (!matches) {
                NoteFailure(key);
                throw BadRequest(result::LoginIncorrect, "wrong password");
            }
            // Disabled and deleted states are reported only after the password matched, so only
            // someone who knows the password learns them.
            if (user.Status == AccountStore::Disabled)
                throw BadRequest(result::AccountDisabled, "account disabled");
            if (user.Status == AccountStore::Deleted)
                throw BadRequest(result::AccountDeleted, "account deleted");
            // A successful login clears the name's failure count.
            FFailures.erase(key);
            LogIn(c, user.Id, user.LoginName);
            ReplyBuilder r = c.NewReply();
            r.Command("uologin", result::Ok)
                .Attr("userid", user.Id)
                .Attr("emailvalidated", user.Validated)
                .Attr("uploadtoken", c.Sess().UploadToken);
            c.Reply(r);
        });
}

void AccountsModule::Do_ChangePassword(RequestContext &ctx)
{
    const std::string newPassword = ctx.Text("newpassword", 64);
    const std::string oldPassword = ctx.Text("oldpassword", 64);
    const std::int32_t me = ctx.Sess().UserId;
    const std::optional<PasswordHasher::Hash> stored = AccountStore(ctx.Db()).HashOf(me);
    if (!stored)
        throw BadRequest(result::UserNotFound, "no such user");
    if (!FPasswordChecks->Take(ctx.Sess().PeerHost))
        throw BadRequest(result::LoginIncorrect, "too many password checks from this address");
    const int iterations = FIterations;
    // Checks the old password and hashes the new one in one job; nothing when the old is wrong.
    Defer<std::optional<PasswordHasher::Hash>>(
        ctx,
        [oldPassword, newPassword, old = *stored, iterations]() -> std::optional<PasswordHasher::Hash> {
            // The new password's rules are checked on the worker too, so nothing is hashed when
            // either check fails.
            if (!PasswordHasher::Verify(oldPassword, old) || !AccountRules::PasswordOk(newPassword))
                return std::nullopt;
            return PasswordHasher::Make(newPassword, iterations);
        },
        [me, newPassword](RequestContext &c, std::optional<PasswordHasher::Hash> hash) {
            // A nullopt result is split up here: a new password that breaks the rules gives
            // WrongParameter even if the old one was wrong as well, and otherwise the answer is
            // LoginIncorrect.
            if (!hash && !AccountRules::PasswordOk(newPassword))
                throw BadRequest(result::WrongParameter, "new password breaks the rules");
            if (!hash)
                throw BadRequest(result::LoginIncorrect, "old password wrong");
            AccountStore(c.Db()).SetHash(me, *hash);
            c.ReplyResult(result::Ok);
        });
}

void AccountsModule::Do_ForgotPassword(RequestContext &ctx)
{
    (void)ctx.Int("emaildirection", 0, 1);
    const std::string login = AccountRules::Trim(ctx.Text("loginname", 64));
    const std::string first = ctx.Text("firstname", 64);
    const std::string last = ctx.Text("lastname", 64);
    const std::string email = ctx.Text("email", 255);
    const std::string location = ctx.Text("location", 255);
    const std::int32_t sex = ctx.Int("sexid", 1, 2);
    // Recovery attempts draw from the same per-address budget as login password checks.
    if (!FPasswordChecks->Take(ctx.Sess().PeerHost))
        throw BadRequest(result::UserNotFound, "too many password requests from this address");
    // Every detail must match; the answer does not say which one did not.
    const std::optional<std::int32_t> found =
        AccountStore(ctx.Db()).FindForRecovery({login, first, last, email, location, sex});
    if (!found)
        throw BadRequest(result::UserNotFound, "details do not match an account");
    const std::int32_t id = *found;
    // Only hashes are kept, so the player gets a fresh password. It goes to the mail outbox
    // (a file per message in the data folder), never to the log.
    const std::string fresh = RandomTokens::Token(8) + std::to_string(RandomTokens::Below(10));
    const int iterations = FIterations;
    Defer<PasswordHasher::Hash>(
        ctx, [fresh, iterations] { return PasswordHasher::Make(fresh, iterations); },
        [id, fresh, email, login](RequestContext &c, PasswordHasher::Hash hash) {
            // The new hash replaces the old one before the mail is written, so the old password
            // stops working at once.
            AccountStore(c.Db()).SetHash(id, hash);
            const QByteArray mail = QStringLiteral("To: %1\nSubject: Your CorvalenPoker password\n\n"
                                                   "Your new password for player ID %2 is: %3\n")
                                        .arg(Q(email), Q(login), Q(fresh))
                                        .toUtf8();
            const QString file =
                MailOutbox(c.Services().Config.DataDir)
                    .Write(
                        QStringLiteral("password-%1-%2.txt").arg(id).arg(QDateTime::currentMSecsSinceEpoch()),
                        mail);
            // Only the file path is logged, never the password.
            c.Services().Log.Write("password reset mail for user " + std::to_string(id) + " written to " +
                                   file.toStdString());
            c.ReplyResult(result::Ok);
        });
}

} // namespace cr
