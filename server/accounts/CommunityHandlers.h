#pragma once
#include <QDate>
#include <QDateTime>
#include <optional>
#include <string>
#include <utility>

namespace cr {

class CommandRegistry;
class RateLimiter;
class RequestContext;
struct ServerServices;

// The account requests around the player rather than the login: leader board and leader
// points (answered to the lobby), support messages, transfer orders and the all-in reset.
class CommunityHandlers {
public:
    // Support messages are limited per address (the limiter lives as long as the registry's
    // handler).
    static void Register(CommandRegistry &registry, ServerServices &services);

    // The [from, to) span in UTC of a leader board period name, relative to today.
    static std::optional<std::pair<QDateTime, QDateTime>> Period(const std::string &type, const QDate &today);
    // Reads the date texts clients send: ISO "yyyy-mm-dd[ hh:nn:ss[.zzz]]", "m/d/yyyy", "d.m.yyyy".
    static std::optional<QDateTime> ParseClientTime(const std::string &text);

    static constexpr int AllInsPerReset = 2;

private:
    static void GetLeaderBoard(RequestContext &ctx);
    static void GetLeaderPoints(RequestContext &ctx);
    static void CustomSupport(RateLimiter &perAddress, RequestContext &ctx);
    static void ResetAllIn(RequestContext &ctx);
    static void TransferMoneyTo(RequestContext &ctx);
};

} // namespace cr
