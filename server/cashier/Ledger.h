#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cr {

class Database;

// Currency types as the client numbers them.
enum class CurrencyType : int { Play = 1, Real = 2, Bonus = 3, Loyalty = 4 };

struct Balance {
    int Currency = 0;
    std::int64_t Available = 0; // free to spend
    std::int64_t Reserved = 0;  // on tables or held for a pending move
};

// One row of the journal: every change of a balance writes exactly one.
struct JournalEntry {
    std::int64_t Id = 0;
    std::int64_t AtMs = 0; // UTC, milliseconds since the epoch
    std::int32_t UserId = 0;
    int Currency = 0;
    std::string Kind; // "Deposit", "Cash out", "Play chips", "Table buy-in", ...
    std::int64_t DeltaAvailable = 0;
    std::int64_t DeltaReserved = 0;
    std::int64_t AvailableAfter = 0;
    std::int64_t ReservedAfter = 0;
    std::string Comment;
    std::string Reference; // table, tournament, authorisation or counterpart
    std::string CardLastFour;
};

// Journal kinds the cashier itself writes; the limits look deposits up by kind.
namespace journal {
inline constexpr const char *Deposit = "Deposit";
inline constexpr const char *CashOut = "Cash out";
inline constexpr const char *PlayChips = "Play chips";
inline constexpr const char *Welcome = "Welcome chips";
inline constexpr const char *TransferIn = "Transfer in";
inline constexpr const char *TransferOut = "Transfer out";
inline constexpr const char *TableBuyIn = "Table buy-in";
inline constexpr const char *TableCashOut = "Table cash-out";
} // namespace journal

// The only code that changes money. Every move runs inside one database transaction (a
// savepoint when the caller already holds one) that updates the balance row and writes
// its journal row together, so the journal always adds up to the balances. A move that
// would take a balance or a reservation below zero changes nothing and throws
// BadRequest(NotEnoughMoney) (or NoReservedMoney for reservations); the table code and
// the cashier handlers both use it.
class Ledger {
public:
    static constexpr int NoReservedMoney = 5006;
    using Clock = std::function<std::int64_t()>;

    explicit Ledger(Database &db, Clock clock = {});

    static bool ValidCurrency(int currency) { return currency >= 1 && currency <= 4; }

    // All four currency types in order, zero when the user has never held one.
    std::vector<Balance> Balances(std::int32_t userId);
    Balance BalanceOf(std::int32_t userId, int currency);

    // Adds to or takes from the available balance.
    Balance Credit(std::int32_t userId, int currency, std::int64_t amount, const std::string &kind,
                   const std::string &comment, const std::string &reference = {},
                   const std::string &cardLastFour = {});
    Balance Debit(std::int32_t userId, int currency, std::int64_t amount, const std::string &kind,
                  const std::string &comment, const std::string &reference = {},
                  const std::string &cardLastFour = {});

    // A table buy-in (or rebuy): moves the amount from available to reserved.
    Balance ReserveBuyIn(std::int32_t userId, int currency, std::int64_t amount, const std::string &tableRef);
    // The player leaves the table: the reservation made for it is released and the chips
    // the player still has come back to the available balance (more or less than the
    // buy-in: the difference is what the player won or lost at the table).
    Balance ReturnChips(std::int32_t userId, int currency, std::int64_t reserved, std::int64_t chips,
                        const std::string &tableRef);

    // Moves money between two players in one transaction, one journal row each.
    void Transfer(std::int32_t fromUser, std::int32_t toUser, int currency, std::int64_t amount,
                  const std::string &fromName, const std::string &toName);

    // Newest first.
    std::vector<JournalEntry> LastEntries(std::int32_t userId, int currency, int count);
    // Oldest first, fromMs inclusive, toMs exclusive.
    std::vector<JournalEntry> EntriesBetween(std::int32_t userId, int currency, std::int64_t fromMs,
                                             std::int64_t toMs);
    // Sum of the moves of one kind made after a moment (deposit limits: a deposit exactly
    // 24 hours old no longer counts for the day).
    std::int64_t SumSince(std::int32_t userId, int currency, const std::string &kind, std::int64_t sinceMs);

    std::int64_t Now() const { return FClock(); }

private:
    Balance Move(std::int32_t userId, int currency, std::int64_t deltaAvailable, std::int64_t deltaReserved,
                 const std::string &kind, const std::string &comment, const std::string &reference,
                 const std::string &cardLastFour, int shortfallCode);
    std::vector<JournalEntry> Query(const QString &where, const QVariantList &params);

    Database &FDb;
    Clock FClock;
};

} // namespace cr
