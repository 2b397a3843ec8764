#pragma once
#include "protocol/ReplyBuilder.h"
#include "protocol/ServerModule.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace cr {

class Database;
class RequestContext;

// Player accounts: registration, login and logout (forced too), profile, statistics,
// passwords, e-mail validation and player search (object "user"), plus the leader board,
// support messages, transfer orders and the all-in reset (see CommunityHandlers).
class AccountsModule : public ServerModule {
public:
    static constexpr const char *ModuleName = "accounts";

    // Where a player sits, for "uofindplayer"; the tables module installs the locator.
    struct PlayerLocation {
        std::int32_t ProcessId = 0;
        std::string ProcessName;
        std::string SubcategoryName;
    };
    using Locator = std::function<std::optional<PlayerLocation>(std::int32_t userId)>;

    std::string Name() const override { return ModuleName; }
    std::vector<Migration> Migrations() const override;
    void Register(CommandRegistry &registry, ServerServices &services) override;
    void OnLogout(ServerServices &services, const Session &session) override;

    void SetLocator(Locator locator) { FLocator = std::move(locator); }
    const Locator &CurrentLocator() const { return FLocator; }
    // Ends every session of the user with the client's forced-logout reply showing reason.
    int ForceLogout(ServerServices &services, std::int32_t userId, const std::string &reason);
    // PBKDF2 iterations for new hashes (stored per user, so changing it never locks anyone out).
    void SetPasswordIterations(int iterations) { FIterations = iterations; }

    // Creates an account directly (demo data); returns its id. Throws on a taken name.
    static std::int32_t CreateDemoAccount(ServerServices &services, const std::string &loginName,
                                          const std::string &password);
    // The "uogetprofile" reply of a user, also pushed when the server changes the profile.
    static ReplyBuilder ProfileReply(Database &db, std::int32_t userId);
    // Adds leader points earned at a time (tournament prizes do this).
    static void AddLeaderPoints(ServerServices &services, std::int32_t userId, double points,
                                const QDateTime &when = QDateTime::currentDateTimeUtc());

private:
    void Do_Register(RequestContext &ctx);
    void Do_Login(RequestContext &ctx);
    void Do_Logout(RequestContext &ctx);
    void Do_GetProfile(RequestContext &ctx);
    void Do_GetStatistics(RequestContext &ctx);
    void Do_UpdateProfile(RequestContext &ctx);
    void Do_ChangePassword(RequestContext &ctx);
    void Do_ForgotPassword(RequestContext &ctx);
    void Do_ChangeEmail(RequestContext &ctx);
    void Do_ValidateEmail(RequestContext &ctx);
    void Do_FindPlayer(RequestContext &ctx);

    void LogIn(RequestContext &ctx, std::int32_t userId, const std::string &loginName);
    void EndSession(ServerServices &services, Session &session);
    bool Throttled(const std::string &loginKey) const;
    void NoteFailure(const std::string &loginKey);

    struct Failures {
        int Count = 0;
        QDateTime First;
    };
    std::map<std::string, Failures> FFailures;      // by lower-case login name
    std::map<std::uint64_t, QDateTime> FLoginStart; // by connection
    Locator FLocator;
    int FIterations = 100000;
};

} // namespace cr
