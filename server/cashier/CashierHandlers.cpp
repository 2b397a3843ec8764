/*
 * Answers cashier requests: balances, the mailing address, card deposits, cash-out requests,
 * transaction history, play-chip top-ups and the lists of countries, states and currencies. Each
 * handler validates its parameters and refuses by throwing BadRequest with a result code. It then
 * works through a Ledger from LedgerOf or queries cashier_addresses and cashier_journal directly.
 * Amounts come from Money::Parse and are compared with Money::FromWhole limits, so they stay in
 * Money's own units. Deposit windows, card expiry and the top-up interval are measured with
 * ledger.Now().
 */
#include "cashier/CashierHandlers.h"

#include "cashier/Money.h"
#include "cashier/ReferenceData.h"
#include "cashier/TestCardProcessor.h"
#include "protocol/BadRequest.h"
#include "protocol/ReplyBuilder.h"
#include "protocol/RequestContext.h"
#include "protocol/ResultCodes.h"
#include "store/Database.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTimeZone>
#include <algorithm>

namespace cr {

namespace {

// Milliseconds in a day: 24 × 60 × 60 × 1000 = 86,400,000.
constexpr std::int64_t DayMs = 24LL * 60 * 60 * 1000;

// Reads at most 32 characters and lets Money::Parse turn them into an amount; unreadable text is
// refused as "bad <name>".
std::int64_t ParseAmount(const RequestContext &ctx, const char *name)
{
    const std::string text = ctx.Text(name, 32);
    const auto amount = Money::Parse(text);
    if (!amount)
        throw BadRequest(result::WrongParameter, std::string("bad ") + name);
    return *amount;
}

// A missing attribute gives an empty string, so a card field that was left out arrives empty.
std::string Attr(const pugi::xml_node &node, const char *name)
{
    return node.attribute(name).value();
}

QDate ParseDate(const std::string &text)
{
    // Only a four-digit year with two-digit month and day, separated by dashes, is accepted. Any
    // other text, or an impossible date such as month 13, is refused.
    const QDate d = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw BadRequest(result::WrongParameter, "bad date");
    return d;
}

std::int64_t StartOfDayMs(const QDate &d)
{
    // Midnight UTC of the date, in milliseconds since the epoch.
    return QDateTime(d, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

std::string DateText(std::int64_t ms)
{
    // Journal times are shown in UTC as month/day/year with a 24-hour clock.
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"))
        .toStdString();
}

bool HasAddress(Database &db, std::int32_t userId)
{
    // An address exists when any row for the user is found; the value itself is not read.
    return db.Scalar(QStringLiteral("SELECT 1 FROM cashier_addresses WHERE user_id = ?"), {userId})
        .has_value();
}

void CheckPhone(const std::string &phone)
{
    // Only digits, plus, minus, space, parentheses and dots are allowed; any other character
    // refuses the whole number.
    const bool ok = std::all_of(phone.begin(), phone.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ' || c == '(' || c == ')' || c == '.';
    });
    if (!ok)
        throw BadRequest(result::WrongParameter, "bad phone");
}

} // namespace

CashierHandlers::CashierHandlers(Ledger::Clock clock) : FClock(std::move(clock))
{
    // Without an injected clock, the current system time in milliseconds is used.
    if (!FClock)
        FClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

Database &CashierHandlers::DbOf(RequestContext &ctx)
{
    return ctx.Db();
}

void CashierHandlers::AppendBalances(ReplyBuilder &reply, Ledger &ledger, std::int32_t userId)
{
    auto cmd = reply.Command("aogetbalanceinfo", result::Ok);
    // Adds one balance child for each currency Balances returns, with the available and reserved
    // amounts formatted by Money.
    for (const Balance &b : ledger.Balances(userId))
        cmd.Child("balance")
            .Attr("currencytypeid", b.Currency)
            .Attr("balance", Money::Format(b.Available))
            .Attr("reserved", Money::Format(b.Reserved));
}

void CashierHandlers::GetBalanceInfo(RequestContext &ctx)
{
    Ledger ledger = LedgerOf(ctx);
    ReplyBuilder reply = ctx.NewReply();
    AppendBalances(reply, ledger, ctx.Sess().UserId);
    ctx.Reply(reply);
}

void CashierHandlers::GetMailingAddress(RequestContext &ctx)
{
    QSqlQuery q =
        ctx.Db().Exec(QStringLiteral("SELECT first_name, last_name, address1, address2, city, country_id, "
                                     "state_id, province, zip, phone FROM cashier_addresses "
                                     "WHERE user_id = ?"),
                      {ctx.Sess().UserId});
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("aogetmailingaddress", result::Ok);
    // A player without an address gets empty fields: the client then asks for one
    // before it opens the deposit or cash-out window.
    const bool found = q.next();
    // Without a row, every text field is empty and both ids are 0.
    const auto text = [&](int i) { return found ? q.value(i).toString().toStdString() : std::string(); };
    const auto number = [&](int i) { return found ? q.value(i).toInt() : 0; };
    cmd.Attr("firstname", text(0))
        .Attr("lastname", text(1))
        .Attr("address1", text(2))
        .Attr("address2", text(3))
        .Attr("city", text(4))
        .Attr("countryid", number(5))
        .Attr("stateid", number(6))
        .Attr("province", text(7))
        .Attr("zip", text(8))
        .Attr("phone", text(9));
    ctx.Reply(reply);
}

void CashierHandlers::ChangeMailingAddress(RequestContext &ctx)
{
    // The same rules the client's address window applies before it sends the address.
    const std::string firstName = ctx.Text("firstname", 100);
    const std::string lastName = ctx.Text("lastname", 100);
    const std::string address1 = ctx.Text("address1", 100, false);
    const std::string address2 = ctx.Text("address2", 100, false);
    const std::string city = ctx.Text("city", 100);
    // Country ids run from 1 to 999 and state ids from 0 to 1000; both are checked against the
    // reference data below.
    const std::int32_t countryId = ctx.Int("countryid", 1, 999);
    const std::int32_t stateId = ctx.Int("stateid", 0, 1000);
    const std::string province = ctx.Text("province", 100, false);
    const std::string zip = ctx.Text("zip", 32);
    const std::string phone = ctx.Text("phone", 50);
    CheckPhone(phone);
    // At least one of the two address lines must be given.
    if (address1.empty() && address2.empty())
        throw BadRequest(result::WrongParameter, "no address line");
    if (!ReferenceData::FindCountry(countryId))
        throw BadRequest(result::WrongParameter, "unknown country");
    // A US address names one of the states; any other has none (or the "outside the
    // USA" entry) and may give a province instead.
    const State *state = ReferenceData::FindState(stateId);
    // For the USA the state id must name a state whose CountryId is UsaId. For any other country
    // only 0 or State::OutsideUsa passes, so a US state with a foreign country is refused.
    const bool stateFits = ReferenceData::IsUsa(countryId) ? state && state->CountryId == ReferenceData::UsaId
                                                           : stateId == 0 || stateId == State::OutsideUsa;
    if (!stateFits)
        throw BadRequest(result::WrongParameter, "state does not match country");

    // The upsert keeps one address per user, so a later change overwrites every field of the
    // earlier one.
    ctx.Db().Exec(
        QStringLiteral("INSERT INTO cashier_addresses (user_id, first_name, last_name, address1, "
                       "address2, city, country_id, state_id, province, zip, phone) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(user_id) DO UPDATE SET "
                       "first_name = excluded.first_name, last_name = excluded.last_name, "
                       "address1 = excluded.address1, address2 = excluded.address2, "
                       "city = excluded.city, country_id = excluded.country_id, "
                       "state_id = excluded.state_id, province = excluded.province, "
                       "zip = excluded.zip, phone = excluded.phone"),
        {ctx.Sess().UserId, QString::fromStdString(firstName), QString::fromStdString(lastName),
         QString::fromStdString(address1), QString::fromStdString(address2), QString::fromStdString(city),
         countryId, stateId, QString::fromStdString(province), QString::fromStdString(zip),
         QString::fromStdString(phone)});
    ctx.ReplyResult(result::Ok);
}

void CashierHandlers::Deposit(RequestContext &ctx)
{
    const std::int32_t userId = ctx.Sess().UserId;
    // Any currency other than real money is refused before the amount is read.
    if (ctx.Int("currencytypeid", 1, 4) != static_cast<int>(CurrencyType::Real))
        throw BadRequest(result::DepositNotAllowed, "deposits are real money only");
    const std::int64_t amount = ParseAmount(ctx, "amount");
    // Both limits are whole units turned into Money units, and an amount equal to either limit is
    // allowed.
    if (amount < Money::FromWhole(MinDeposit) || amount > Money::FromWhole(MaxDeposit))
        throw BadRequest(result::DepositNotAllowed, "amount outside the deposit limits");
    if (!HasAddress(ctx.Db(), userId))
        throw BadRequest(result::DepositNotAllowed, "no mailing address on file");

    Ledger ledger = LedgerOf(ctx);
    const std::int64_t now = ledger.Now();
    const int real = static_cast<int>(CurrencyType::Real);
    // Three rolling windows end now, reaching 1, 7 and 30 days back, each with its own whole-unit
    // limit. Deposits already made in a window plus this amount must stay within that window's
    // limit. With 400 deposited in the last day and a daily limit of 500, a deposit of 150 is
    // refused but 100 passes.
    const struct {
        std::int64_t Days, Limit;
    } windows[] = {{1, MaxPerDay}, {7, MaxPerWeek}, {30, MaxPerMonth}};
    // Checked before the card is charged, so a refused deposit never touches the card.
    for (const auto &w : windows)
        if (ledger.SumSince(userId, real, journal::Deposit, now - w.Days * DayMs) + amount >
            Money::FromWhole(w.Limit))
            throw BadRequest(result::DepositNotAllowed, "deposit limit reached");

    // The card arrives as attributes of a card child of the command; without that child the
    // deposit is refused as an unknown card type.
    const pugi::xml_node cardNode = ctx.Command().child("card");
    if (!cardNode)
        throw BadRequest(result::UnknownCardType, "no card");
    CardDetails card{Attr(cardNode, "name"), Attr(cardNode, "number"), Attr(cardNode, "cvv"),
                     Attr(cardNode, "expmonth"), Attr(cardNode, "expyear")};
    // Card expiry is judged against the year and month of the ledger's clock in UTC.
    const QDate today = QDateTime::fromMSecsSinceEpoch(now, QTimeZone::utc()).date();
    const CardDecision decision = TestCardProcessor::Authorise(card, today.year(), today.month());
    // The number and CVV go no further than this function.
    std::fill(card.Number.begin(), card.Number.end(), '0');
    std::fill(card.Cvv.begin(), card.Cvv.end(), '0');
    if (decision.Result != result::Ok) {
        // Nothing was written yet; the player is told why, so he can correct the card.
        ReplyBuilder refused = ctx.NewReply();
        refused.Command("aodeposit", decision.Result).Attr("reason", decision.Reason);
        ctx.Reply(refused);
        return;
    }

    // The journal comment names the card caption and its last four digits, and the processor's
    // reference goes with the entry.
    const Balance after = ledger.Credit(userId, real, amount, journal::Deposit,
                                        decision.Caption + " ending " + decision.LastFour, decision.Reference,
                                        decision.LastFour);
    ReplyBuilder reply = ctx.NewReply();
    reply.Command("aodeposit", result::Ok)
        .Attr("currencytypeid", real)
        .Attr("amount", Money::Format(amount))
        .Attr("newamount", Money::Format(after.Available));
    ctx.Reply(reply);
}

void CashierHandlers::Withdrawal(RequestContext &ctx)
{
    // The currency is read as an id from 1 to 4; only real money passes.
    const int currency = ctx.Int("currencytypeid", 1, 4);
    if (currency != static_cast<int>(CurrencyType::Real))
        throw BadRequest(result::WrongParameter, "only real money is cashed out");
    const std::int64_t amount = ParseAmount(ctx, "amount");
    // MinCashOut is compared directly, not through FromWhole, so it is already in Money units; the
    // upper bound is Money::MaxAmount.
    if (amount < MinCashOut || amount > Money::MaxAmount)
        throw BadRequest(result::WrongParameter, "amount below the smallest cash-out");
    Ledger ledger = LedgerOf(ctx);
    // The debit is journaled as a CashOut entry, and its result gives the new available balance
    // for the reply.
    const Balance after =
        ledger.Debit(ctx.Sess().UserId, currency, amount, journal::CashOut, "Cash out request");
    ReplyBuilder reply = ctx.NewReply();
    reply.Command("aowithdrawal", result::Ok)
        .Attr("currencytypeid", currency)
        .Attr("amount", Money::Format(amount))
        .Attr("newamount", Money::Format(after.Available));
    ctx.Reply(reply);
}

void CashierHandlers::GetHistory(RequestContext &ctx)
{
    const int currency = ctx.Int("currencytypeid", 1, 4);
    // A positive toplast asks for that many latest entries, and the dates are then ignored, though
    // both must still parse.
    const int topLast = ctx.Int("toplast", 0, 9999);
    const QDate from = ParseDate(ctx.Text("datestart", 10));
    const QDate to = ParseDate(ctx.Text("dateend", 10));
    Ledger ledger = LedgerOf(ctx);
    // Without toplast the range covers whole days: it runs up to midnight UTC after the end date,
    // so equal start and end dates give one day.
    const std::vector<JournalEntry> entries =
        topLast > 0 ? ledger.LastEntries(ctx.Sess().UserId, currency, topLast)
                    : ledger.EntriesBetween(ctx.Sess().UserId, currency, StartOfDayMs(from),
                                            StartOfDayMs(to.addDays(1)));
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("aogethistory", result::Ok);
    cmd.Attr("currencyid", currency).Attr("toplast", topLast);
    // Each row shows the change to the available funds and the available balance after that
    // change.
    for (const JournalEntry &e : entries)
        cmd.Child("transaction")
            .Attr("id", e.Id)
            .Attr("date", DateText(e.AtMs))
            .Attr("type", e.Kind)
            .Attr("comment", e.Comment)
            .Attr("amount", Money::Format(e.DeltaAvailable))
            .Attr("balance", Money::Format(e.AvailableAfter));
    ctx.Reply(reply);
}

void CashierHandlers::ChangeBalance(RequestContext &ctx)
{
    const std::int32_t userId = ctx.Sess().UserId;
    const int play = static_cast<int>(CurrencyType::Play);
    if (ctx.Int("currencytypeid", 1, 4) != play)
        throw BadRequest(result::WrongParameter, "only play chips are given away");
    const std::int64_t amount = ParseAmount(ctx, "amount");
    // The amount must be above zero and at most PlayChipsTopUp whole units.
    if (amount <= 0 || amount > Money::FromWhole(PlayChipsTopUp))
        throw BadRequest(result::WrongParameter, "bad top-up amount");
    // The type parameter must be exactly 1; its value is not kept.
    ctx.Int("type", 1, 1);
    const std::string reason = ctx.Text("reason", 100, false);

    Ledger ledger = LedgerOf(ctx);
    const Balance before = ledger.BalanceOf(userId, play);
    // Reserved chips count too: a top-up is given only while available plus reserved is below
    // PlayChipsBelow.
    if (before.Available + before.Reserved >= Money::FromWhole(PlayChipsBelow))
        throw BadRequest(result::DepositNotAllowed, "play money balance is not low");
    // The client keeps its own rate limit in memory only; the server's survives restarts.
    const auto last =
        ctx.Db().Scalar(QStringLiteral("SELECT MAX(at_ms) FROM cashier_journal WHERE user_id = ? "
                                       "AND currency_type = ? AND kind = ?"),
                        {userId, play, QString::fromUtf8(journal::PlayChips)});
    // MAX gives NULL when no top-up was ever made, so the first one always passes. Otherwise the
    // last PlayChips entry must be at least PlayChipsIntervalMs old.
    if (last && !last->isNull() && ledger.Now() - last->toLongLong() < PlayChipsIntervalMs)
        throw BadRequest(result::DepositNotAllowed, "play chips were given less than 20 minutes ago");
    // An empty reason is recorded as "Player request".
    const Balance after =
        ledger.Credit(userId, play, amount, journal::PlayChips, reason.empty() ? "Player request" : reason);

    ReplyBuilder reply = ctx.NewReply();
    // The reply carries two commands: the top-up result, then the balance list from
    // AppendBalances.
    reply.Command("aochangebalance", result::Ok)
        .Attr("currencytypeid", play)
        .Attr("amount", Money::Format(amount))
        .Attr("newamount", Money::Format(after.Available));
    // The client does not read the top-up's answer; a fresh balance list updates its cashier.
    AppendBalances(reply, ledger, userId);
    ctx.Reply(reply);
}

void CashierHandlers::GetCountries(RequestContext &ctx)
{
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("apgetcountries", result::Ok);
    for (const Country &c : ReferenceData::Countries()) {
        auto e = cmd.Child("country").Attr("id", c.Id).Attr("name", c.Name).Attr("code", c.Code);
        // Countries that IsUsa reports carry usa="1"; the others have no usa attribute.
        if (ReferenceData::IsUsa(c.Id))
            e.Attr("usa", "1");
    }
    ctx.Reply(reply);
}

void CashierHandlers::GetStates(RequestContext &ctx)
{
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("apgetstates", result::Ok);
    for (const State &s : ReferenceData::States())
        cmd.Child("state")
            .Attr("id", s.Id)
            .Attr("longname", s.LongName)
            .Attr("shortname", s.ShortName)
            .Attr("countryid", s.CountryId);
    ctx.Reply(reply);
}

void CashierHandlers::GetCurrencies(RequestContext &ctx)
{
    ReplyBuilder reply = ctx.NewReply();
    auto cmd = reply.Command("apgetcurrencies", result::Ok);
    // Currency ids are fixed at 1 to 4, the same range the handlers accept for currencytypeid.
    for (int c = 1; c <= 4; ++c)
        cmd.Child("currency").Attr("id", c).Attr("name", Money::CurrencyName(c)).Attr("sign", Money::Sign(c));
    ctx.Reply(reply);
}

} // namespace cr
