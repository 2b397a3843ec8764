#pragma once
#include "cashier/Ledger.h"

namespace cr {

class Database;
class ReplyBuilder;
class RequestContext;

// The cashier's answers to the client: balances, mailing address, deposit, cash-out,
// history and play-chip top-ups (object "account"), plus the reference lists sent while
// the client synchronises (countries, states and currencies). Each handler reads and
// checks its attributes, does its work through the Ledger and replies last, so a failure
// anywhere leaves only the dispatcher's failure reply and nothing stored.
class CashierHandlers {
public:
    // Deposit limits, as the deposit window states them to the player (whole dollars).
    static constexpr std::int64_t MinDeposit = 20;
    static constexpr std::int64_t MaxDeposit = 600;
    static constexpr std::int64_t MaxPerDay = 600;
    static constexpr std::int64_t MaxPerWeek = 1500;
    static constexpr std::int64_t MaxPerMonth = 2000;
    // Play chips: the top-up amount, the balance below which it is given, how often.
    static constexpr std::int64_t PlayChipsTopUp = 1000;
    static constexpr std::int64_t PlayChipsBelow = 200;
    static constexpr std::int64_t PlayChipsIntervalMs = 20 * 60 * 1000;
    // Smallest cash-out.
    static constexpr std::int64_t MinCashOut = 1000; // 0.10 in ten-thousandths

    explicit CashierHandlers(Ledger::Clock clock = {});

    void GetBalanceInfo(RequestContext &ctx);
    void GetMailingAddress(RequestContext &ctx);
    void ChangeMailingAddress(RequestContext &ctx);
    void Deposit(RequestContext &ctx);
    void Withdrawal(RequestContext &ctx);
    void GetHistory(RequestContext &ctx);
    void ChangeBalance(RequestContext &ctx);
    void GetCountries(RequestContext &ctx);
    void GetStates(RequestContext &ctx);
    void GetCurrencies(RequestContext &ctx);

    // The balance reply for a user; also sent unasked after a play-chip top-up.
    static void AppendBalances(ReplyBuilder &reply, Ledger &ledger, std::int32_t userId);

private:
    Ledger LedgerOf(RequestContext &ctx) const { return Ledger(DbOf(ctx), FClock); }
    static Database &DbOf(RequestContext &ctx);

    Ledger::Clock FClock;
};

} // namespace cr
