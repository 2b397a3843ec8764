/*
 * Answers a player's community requests: the leader board, leader points, support messages, the
 * all-in reset and money transfer orders. Support messages can also come from someone who has not
 * logged in. Register binds each command name to a static handler. Each handler reads its
 * parameters through the RequestContext, refuses by throwing BadRequest with a result code, and
 * otherwise queries or updates the AccountStore or Ledger before building a reply. Period and
 * ParseClientTime turn the client's period names and date texts into UTC spans for the two leader
 * handlers. The only state kept between requests is the support rate limiter that Register
 * creates.
 */
#include "accounts/CommunityHandlers.h"

#include "accounts/AccountStore.h"
#include "accounts/AccountsModule.h"
#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "config/ServerConfig.h"
#include "protocol/BadRequest.h"
#include "protocol/CommandRegistry.h"
#include "protocol/RateLimiter.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "store/Database.h"

#include <QRegularExpression>
#include <cmath>
#include <memory>

namespace cr {

namespace {
// The most rows one leader board reply lists.
constexpr int LeaderBoardRows = 50;
// Hours that must pass after one all-in reset before the next is allowed.
constexpr int AllInResetHours = 24;

// Formats points with exactly two decimals, so 12.5 is sent as "12.50".
std::string Points(double v)
{
    return QString::number(v, 'f', 2).toStdString();
}
} // namespace

void CommunityHandlers::Register(CommandRegistry &registry, ServerServices &services)
{
    const ServerConfig &c = services.Config;
    // The limiter refills at the hourly setting spread over seconds, on top of a burst of
    // SupportMessageBurst. A setting of 6 per hour gives 6 / 3600, about 0.0017 messages per
    // second.
    auto support = std::make_shared<RateLimiter>(c.SupportMessageBurst, c.SupportMessagesPerHour / 3600.0);
    registry.Add("api", "togetleaderboard", "lobby", Access::Self, &GetLeaderBoard);
    registry.Add("api", "togetleaderpoints", "lobby", Access::Self, &GetLeaderPoints);
    // The lambda holds the shared limiter, so one limiter lives as long as the registered handler
    // and serves every support request.
    registry.Add("api", "apcustomsupport", "lobby", Access::Public,
                 [support](RequestContext &ctx) { CustomSupport(*support, ctx); });
    registry.Add("api", "apresetallin", "user", Access::Self, &ResetAllIn);
    registry.Add("user", "uotransfermoneyto", "user", Access::Self, &TransferMoneyTo);
}

std::optional<std::pair<QDateTime, QDateTime>> CommunityHandlers::Period(const std::string &type,
                                                                         const QDate &today)
{
    // Every span boundary is midnight UTC of a date.
    const auto at = [](const QDate &d) { return QDateTime(d, QTime(0, 0), Qt::UTC); };
    // Qt numbers Monday 1 to Sunday 7, so a Wednesday (3) steps back 2 days and a Sunday (7) steps
    // back 6. Weeks therefore always start on Monday.
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate yearStart(today.year(), 1, 1);
    // Each span is half open: the start is included and the end is the first moment of the next
    // period. For example, "thisweek" ends at the following Monday's midnight.
    if (type == "thisweek")
        return std::make_pair(at(weekStart), at(weekStart.addDays(7)));
    if (type == "previousweek")
        return std::make_pair(at(weekStart.addDays(-7)), at(weekStart));
    if (type == "thismonth")
        return std::make_pair(at(monthStart), at(monthStart.addMonths(1)));
    if (type == "previousmonth")
        return std::make_pair(at(monthStart.addMonths(-1)), at(monthStart));
    if (type == "thisyear")
        return std::make_pair(at(yearStart), at(yearStart.addYears(1)));
    if (type == "previousyear")
        return std::make_pair(at(yearStart.addYears(-1)), at(yearStart));
    // Any other name, including an empty one, gives no span.
    return std::nullopt;
}

std::optional<QDateTime> CommunityHandlers::ParseClientTime(const std::string &text)
{
    // Surrounding whitespace is dropped first, and each pattern must match the whole remaining
    // text.
    const QString t = QString::fromStdString(text).trimmed();
    // The ISO form is a date with one- or two-digit month and day. It may be followed by a space
    // or T and hh:mm, with optional seconds and up to three fraction digits.
    static const QRegularExpression Iso(QStringLiteral(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?$)"));
    static const QRegularExpression Us(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})$)"));
    static const QRegularExpression Eu(QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})$)"));
    QDate d;
    // Without a time part the result is midnight.
    QTime time(0, 0);
    if (const auto m = Iso.match(t); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Missing seconds or fraction captures are empty strings, which toInt() reads as 0, so
        // "hh:mm" alone gives hh:mm:00.000.
        if (!m.captured(4).isEmpty())
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                         m.captured(7).toInt());
    } else if (const auto u = Us.match(t); u.hasMatch()) {
        // The US form is month/day/year: with m=3 and d=4 this gives the fourth of March.
        d = QDate(u.captured(3).toInt(), u.captured(1).toInt(), u.captured(2).toInt());
    } else if (const auto e = Eu.match(t); e.hasMatch()) {
        // The European form is day.month.year, the reverse of the US order.
        d = QDate(e.captured(3).toInt(), e.captured(2).toInt(), e.captured(1).toInt());
    }
    // A text that matched no pattern leaves d null. Impossible values such as month 13 or hour 25
    // make QDate or QTime invalid. Both cases end in nullopt.
    if (!d.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(d, time, Qt::UTC);
}

void CommunityHandlers::GetLeaderBoard(RequestContext &ctx)
{
    const std::string type = ctx.Text("type", 20);
    // Today is the server's local date, while the span boundaries built from it are UTC midnights.
    const auto span = Period(type, QDate::currentDate());
    if (!span)
        throw BadRequest(result::WrongParameter, "unknown period");
    ReplyBuilder r = ctx.NewReply();
    auto board = r.Command("togetleaderboard", result::Ok);
    // totime is the last day included, one day before the exclusive end, so "thisweek" is reported
    // as Monday to Sunday.
    board.Attr("requesttype", type)
        .Attr("fromtime", span->first.date().toString(Qt::ISODate).toStdString())
        .Attr("totime", span->second.date().addDays(-1).toString(Qt::ISODate).toStdString());
    // Rows keep the order LeaderBoard returns them in, with at most LeaderBoardRows of them.
    for (const auto &[name, points] :
         AccountStore(ctx.Db()).LeaderBoard(span->first, span->second, LeaderBoardRows))
        board.Child("row").Attr("loginname", name).Attr("points", Points(points));
    ctx.Reply(r);
}

void CommunityHandlers::GetLeaderPoints(RequestContext &ctx)
{
    const std::string fromText = ctx.Text("fromtime", 40);
    const std::string toText = ctx.Text("totime", 40);
    const auto from = ParseClientTime(fromText);
    auto to = ParseClientTime(toText);
    ReplyBuilder r = ctx.NewReply();
    // The client shows the message whatever the result, so a refusal explains itself.
    if (!from || !to || *to < *from) {
        // The order test runs before the end is widened below, so equal bare dates pass and then
        // cover one whole day.
        r.Command("togetleaderpoints", result::WrongParameter)
            .Child("points")
            .Attr("message", "Please choose a valid date range.");
        ctx.Reply(r);
        return;
    }
    // An end at exactly midnight, whether written bare or as "00:00", moves a day on. A range from
    // a month's first day to its last day then ends at the midnight after that last day.
    if (to->time() == QTime(0, 0))
        to = to->addDays(1); // a bare end date counts as the whole day
    // The span handed to the store is half open: from is included, to is not.
    const double points = AccountStore(ctx.Db()).LeaderPointsOf(ctx.Sess().UserId, *from, *to);
    // The message shows whole points rounded down, so 41.75 reads 41 while the points attribute
    // keeps 41.75. The shown end is one second before the exclusive end, which is the last day
    // counted.
    const std::string message = "You have " + std::to_string(static_cast<long long>(std::floor(points))) +
                                " leader points from " + from->date().toString(Qt::ISODate).toStdString() +
                                " to " + to->addSecs(-1).date().toString(Qt::ISODate).toStdString() + ".";
    r.Command("togetleaderpoints", result::Ok)
        .Child("points")
        .Attr("message", message)
        .Attr("points", Points(points));
    ctx.Reply(r);
}

void CommunityHandlers::CustomSupport(RateLimiter &perAddress, RequestContext &ctx)
{
    const std::string subject = ctx.Text("subject", 200, false);
    const std::string message = ctx.Text("message", 8000);
    // Anyone may write before logging in (a player who cannot log in needs help most), so
    // each address may only leave a few messages an hour.
    if (!perAddress.Take(ctx.Sess().PeerHost))
        throw BadRequest(result::WrongRequest, "too many support messages from this address");
    // The limiter is consulted before the insert, so a refused message stores nothing.
    const qint64 id = AccountStore(ctx.Db()).AddSupportMessage(ctx.Sess().UserId, subject, message);
    // The log records the new message id and the user id, not the subject or text.
    ctx.Services().Log.Write("support message " + std::to_string(id) + " from user " +
                             std::to_string(ctx.Sess().UserId));
    ctx.ReplyResult(result::Ok);
}

void CommunityHandlers::ResetAllIn(RequestContext &ctx)
{
    const std::int32_t me = ctx.Sess().UserId;
    AccountStore store(ctx.Db());
    // AllInsOf gives nullopt when the player has no account row, which is answered as
    // UserNotFound.
    const std::optional<AccountStore::AllIns> allIns = store.AllInsOf(me);
    if (!allIns)
        throw BadRequest(result::UserNotFound, "no such user");
    // A reset is only granted once the all-ins are used up; with one or more left the request is
    // refused.
    if (allIns->Left >= 1)
        throw BadRequest(result::WrongRequest, "all-ins left");
    const QDateTime &last = allIns->ResetAt;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An invalid ResetAt means there has been no reset yet, so the first reset is always allowed.
    // Otherwise at least 24 × 3600 = 86400 seconds must have passed; a reset 23 hours ago is
    // refused.
    if (last.isValid() && last.secsTo(now) < AllInResetHours * 3600)
        throw BadRequest(result::WrongRequest, "reset once a day");
    // Sets the count to AllInsPerReset (2) and the reset time to now, which restarts the 24-hour
    // wait.
    store.ResetAllIns(me, AllInsPerReset, now);
    ReplyBuilder r = ctx.NewReply();
    r.Command("apresetallin", result::Ok).Attr("leftallins", AllInsPerReset);
    ctx.Reply(r);
    // The client learns its all-ins from the profile, so the fresh profile follows.
    ctx.Reply(AccountsModule::ProfileReply(ctx.Db(), me));
}

void CommunityHandlers::TransferMoneyTo(RequestContext &ctx)
{
    const std::int32_t me = ctx.Sess().UserId;
    // The amount is a whole number from 1 to 1,000,000,000; ctx.Int refuses anything outside that.
    const std::int32_t amount = ctx.Int("amount", 1, 1000000000);
    const std::string from = ctx.Text("transferfrom", 64);
    const std::string to = ctx.Text("transferto", 64);
    // The named sender must be the logged-in player, compared without regard to case, so "ABC"
    // matches a login of "abc".
    if (QString::fromStdString(from).compare(QString::fromStdString(ctx.Sess().LoginName),
                                             Qt::CaseInsensitive) != 0)
        throw BadRequest(result::WrongRequest, "transfer from another player");
    AccountStore store(ctx.Db());
    // FindActive resolves the recipient's login name to a user id; nullopt is answered with
    // UserNotFound.
    const std::optional<std::int32_t> target = store.FindActive(to);
    if (!target)
        throw BadRequest(result::UserNotFound, "no such recipient");
    if (*target == me)
        throw BadRequest(result::WrongParameter, "transfer to oneself");
    // Orders are paid in real money later; an order the balance cannot cover, together with
    // the orders still open, is refused now rather than stored.
    const std::int64_t available =
        Ledger(ctx.Db()).BalanceOf(me, static_cast<int>(CurrencyType::Real)).Available;
    // Open orders are summed in whole units like amount, and the two are converted together. With
    // 300 already ordered and 200 requested, FromWhole(500) must not exceed the available
    // real-money balance.
    const std::int64_t ordered = store.OpenTransferOrders(me);
    if (Money::FromWhole(ordered + amount) > available)
        throw BadRequest(result::NotEnoughMoney, "transfer larger than the balance");
    // Only an order is stored; the ledger is not touched here.
    store.AddTransferOrder(me, amount, from, to, *target);
    ctx.ReplyResult(result::Ok);
}

} // namespace cr
