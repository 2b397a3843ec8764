#include "accounts/CommunityHandlers.h"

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
constexpr int LeaderBoardRows = 50;
constexpr int AllInResetHours = 24;

QString Iso(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODate);
}

std::string Points(double v)
{
    return QString::number(v, 'f', 2).toStdString();
}
} // namespace

void CommunityHandlers::Register(CommandRegistry &registry, ServerServices &services)
{
    const ServerConfig &c = services.Config;
    auto support = std::make_shared<RateLimiter>(c.SupportMessageBurst, c.SupportMessagesPerHour / 3600.0);
    registry.Add("api", "togetleaderboard", "lobby", Access::Self, &GetLeaderBoard);
    registry.Add("api", "togetleaderpoints", "lobby", Access::Self, &GetLeaderPoints);
    registry.Add("api", "apcustomsupport", "lobby", Access::Public,
                 [support](RequestContext &ctx) { CustomSupport(*support, ctx); });
    registry.Add("api", "apresetallin", "user", Access::Self, &ResetAllIn);
    registry.Add("user", "uotransfermoneyto", "user", Access::Self, &TransferMoneyTo);
}

std::optional<std::pair<QDateTime, QDateTime>> CommunityHandlers::Period(const std::string &type,
                                                                         const QDate &today)
{
    const auto at = [](const QDate &d) { return QDateTime(d, QTime(0, 0), Qt::UTC); };
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate yearStart(today.year(), 1, 1);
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
    return std::nullopt;
}

std::optional<QDateTime> CommunityHandlers::ParseClientTime(const std::string &text)
{
    const QString t = QString::fromStdString(text).trimmed();
    static const QRegularExpression Iso(QStringLiteral(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?$)"));
    static const QRegularExpression Us(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})$)"));
    static const QRegularExpression Eu(QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})$)"));
    QDate d;
    QTime time(0, 0);
    if (const auto m = Iso.match(t); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!m.captured(4).isEmpty())
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                         m.captured(7).toInt());
    } else if (const auto u = Us.match(t); u.hasMatch()) {
        d = QDate(u.captured(3).toInt(), u.captured(1).toInt(), u.captured(2).toInt());
    } else if (const auto e = Eu.match(t); e.hasMatch()) {
        d = QDate(e.captured(3).toInt(), e.captured(2).toInt(), e.captured(1).toInt());
    }
    if (!d.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(d, time, Qt::UTC);
}

void CommunityHandlers::GetLeaderBoard(RequestContext &ctx)
{
    const std::string type = ctx.Text("type", 20);
    const auto span = Period(type, QDate::currentDate());
    if (!span)
        throw BadRequest(result::WrongParameter, "unknown period");
    QSqlQuery q = ctx.Db().Exec(
        QStringLiteral("SELECT u.login_name, SUM(p.points) AS total FROM leader_points p"
                       " JOIN users u ON u.id = p.user_id"
                       " WHERE p.earned_at >= ? AND p.earned_at < ?"
                       " GROUP BY p.user_id, u.login_name ORDER BY total DESC, u.login_name LIMIT ?"),
        {Iso(span->first), Iso(span->second), LeaderBoardRows});
    ReplyBuilder r = ctx.NewReply();
    auto board = r.Command("togetleaderboard", result::Ok);
    board.Attr("requesttype", type)
        .Attr("fromtime", span->first.date().toString(Qt::ISODate).toStdString())
        .Attr("totime", span->second.date().addDays(-1).toString(Qt::ISODate).toStdString());
    while (q.next())
        board.Child("row")
            .Attr("loginname", q.value(0).toString().toStdString())
            .Attr("points", Points(q.value(1).toDouble()));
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
        r.Command("togetleaderpoints", result::WrongParameter)
            .Child("points")
            .Attr("message", "Please choose a valid date range.");
        ctx.Reply(r);
        return;
    }
    if (to->time() == QTime(0, 0))
        to = to->addDays(1); // a bare end date counts as the whole day
    const auto sum =
        ctx.Db().Scalar(QStringLiteral("SELECT COALESCE(SUM(points), 0) FROM leader_points"
                                       " WHERE user_id = ? AND earned_at >= ? AND earned_at < ?"),
                        {ctx.Sess().UserId, Iso(*from), Iso(*to)});
    const double points = sum ? sum->toDouble() : 0.0;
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
    ctx.Db().Exec(QStringLiteral("INSERT INTO support_messages (user_id, subject, message, created_at)"
                                 " VALUES (?, ?, ?, ?)"),
                  {ctx.Sess().UserId, QString::fromStdString(subject), QString::fromStdString(message),
                   Iso(QDateTime::currentDateTimeUtc())});
    ctx.Services().Log.Write("support message " + std::to_string(ctx.Db().LastInsertId()) + " from user " +
                             std::to_string(ctx.Sess().UserId));
    ctx.ReplyResult(result::Ok);
}

void CommunityHandlers::ResetAllIn(RequestContext &ctx)
{
    const std::int32_t me = ctx.Sess().UserId;
    QSqlQuery q =
        ctx.Db().Exec(QStringLiteral("SELECT all_ins_left, all_ins_reset_at FROM users WHERE id = ?"), {me});
    if (!q.next())
        throw BadRequest(result::UserNotFound, "no such user");
    if (q.value(0).toInt() >= 1)
        throw BadRequest(result::WrongRequest, "all-ins left");
    const QDateTime last = QDateTime::fromString(q.value(1).toString(), Qt::ISODate);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (last.isValid() && last.secsTo(now) < AllInResetHours * 3600)
        throw BadRequest(result::WrongRequest, "reset once a day");
    ctx.Db().Exec(QStringLiteral("UPDATE users SET all_ins_left = ?, all_ins_reset_at = ? WHERE id = ?"),
                  {AllInsPerReset, Iso(now), me});
    ReplyBuilder r = ctx.NewReply();
    r.Command("apresetallin", result::Ok).Attr("leftallins", AllInsPerReset);
    ctx.Reply(r);
    // The client learns its all-ins from the profile, so the fresh profile follows.
    ctx.Reply(AccountsModule::ProfileReply(ctx.Db(), me));
}

void CommunityHandlers::TransferMoneyTo(RequestContext &ctx)
{
    const std::int32_t me = ctx.Sess().UserId;
    const std::int32_t amount = ctx.Int("amount", 1, 1000000000);
    const std::string from = ctx.Text("transferfrom", 64);
    const std::string to = ctx.Text("transferto", 64);
    if (QString::fromStdString(from).compare(QString::fromStdString(ctx.Sess().LoginName),
                                             Qt::CaseInsensitive) != 0)
        throw BadRequest(result::WrongRequest, "transfer from another player");
    const auto target =
        ctx.Db().Scalar(QStringLiteral("SELECT id FROM users WHERE login_name = ? AND status = 0"),
                        {QString::fromStdString(to)});
    if (!target)
        throw BadRequest(result::UserNotFound, "no such recipient");
    if (target->toInt() == me)
        throw BadRequest(result::WrongParameter, "transfer to oneself");
    // Orders are paid in real money later; an order the balance cannot cover, together with
    // the orders still open, is refused now rather than stored.
    const std::int64_t available =
        Ledger(ctx.Db()).BalanceOf(me, static_cast<int>(CurrencyType::Real)).Available;
    const auto open = ctx.Db().Scalar(
        QStringLiteral(
            "SELECT COALESCE(SUM(amount), 0) FROM transfer_orders WHERE user_id = ? AND status = ?"),
        {me, QStringLiteral("ordered")});
    const std::int64_t ordered = open ? open->toLongLong() : 0;
    if (Money::FromWhole(ordered + amount) > available)
        throw BadRequest(result::NotEnoughMoney, "transfer larger than the balance");
    ctx.Db().Exec(QStringLiteral("INSERT INTO transfer_orders (user_id, amount, transfer_from, transfer_to,"
                                 " to_user_id, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                  {me, amount, QString::fromStdString(from), QString::fromStdString(to), target->toInt(),
                   Iso(QDateTime::currentDateTimeUtc())});
    ctx.ReplyResult(result::Ok);
}

} // namespace cr
