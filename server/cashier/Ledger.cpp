/*
 * Keeps each user's balance per currency type in cashier_balances and records every change in
 * cashier_journal. Credit, Debit, ReserveBuyIn and ReturnChips check their arguments and pass a
 * pair of deltas to Move. Move applies them with a guarded UPDATE, reads the new balance back and
 * writes the matching journal row, all inside one FDb.Transaction. Transfer wraps two Moves in an
 * outer transaction, while the read side only selects.
 */
#include "cashier/Ledger.h"

#include "cashier/Money.h"
#include "protocol/BadRequest.h"
#include "protocol/ResultCodes.h"
#include "store/Database.h"

#include <QDateTime>
#include <QSqlQuery>

namespace cr {

namespace {

QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

// Shared guard for the single-amount moves: the currency must be 1..4 and the amount
// 1..Money::MaxAmount, so a zero or negative amount never reaches Move as a reversed delta.
void CheckAmount(int currency, std::int64_t amount)
{
    if (!Ledger::ValidCurrency(currency) || amount <= 0 || amount > Money::MaxAmount)
        throw BadRequest(result::WrongParameter, "bad currency or amount");
}

} // namespace

Ledger::Ledger(Database &db, Clock clock) : FDb(db), FClock(std::move(clock))
{
    // An empty Clock falls back to the system clock in milliseconds since the epoch; a given one
    // stamps every journal row and answers Now().
    if (!FClock)
        FClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

std::vector<Balance> Ledger::Balances(std::int32_t userId)
{
    std::vector<Balance> out;
    // Start from four zero balances so a currency the user never held still appears; slot c-1
    // holds currency c.
    for (int c = 1; c <= 4; ++c)
        out.push_back(Balance{c, 0, 0});
    QSqlQuery q = FDb.Exec(QStringLiteral("SELECT currency_type, available, reserved FROM cashier_balances "
                                          "WHERE user_id = ? ORDER BY currency_type"),
                           {userId});
    while (q.next()) {
        const int c = q.value(0).toInt();
        // Rows outside 1..4 are skipped rather than indexed past the vector. For a user with only
        // a Real row, the result is Play 0, Real from the row, Bonus 0 and Loyalty 0.
        if (ValidCurrency(c))
            out[c - 1] = Balance{c, q.value(1).toLongLong(), q.value(2).toLongLong()};
    }
    return out;
}

Balance Ledger::BalanceOf(std::int32_t userId, int currency)
{
    QSqlQuery q = FDb.Exec(QStringLiteral("SELECT available, reserved FROM cashier_balances "
                                          "WHERE user_id = ? AND currency_type = ?"),
                           {userId, currency});
    if (!q.next())
        return Balance{currency, 0, 0};
    return Balance{currency, q.value(0).toLongLong(), q.value(1).toLongLong()};
}

Balance Ledger::Move(std::int32_t userId, int currency, std::int64_t deltaAvailable,
                     std::int64_t deltaReserved, const std::string &kind, const std::string &comment,
                     const std::string &reference, const std::string &cardLastFour, int shortfallCode)
{
    // If any statement or the BadRequest below throws, the zero row, the balance change and the
    // journal row are discarded together.
    return FDb.Transaction([&] {
        // The guarded update is the first write, so the row lock is taken before anything
        // is read: two moves on one balance can never both see the old value.
        FDb.Exec(QStringLiteral("INSERT INTO cashier_balances (user_id, currency_type, available, reserved) "
                                "VALUES (?, ?, 0, 0) ON CONFLICT(user_id, currency_type) DO NOTHING"),
                 {userId, currency});
        // Each delta is bound twice: once to apply it and once in the WHERE guard. The row changes
        // only if both new values stay within 0..Money::MaxBalance.
        FDb.Exec(
            QStringLiteral("UPDATE cashier_balances SET available = available + ?, reserved = reserved + ? "
                           "WHERE user_id = ? AND currency_type = ? AND available + ? >= 0 "
                           "AND reserved + ? >= 0 AND available + ? <= ? AND reserved + ? <= ?"),
            {qint64(deltaAvailable), qint64(deltaReserved), userId, currency, qint64(deltaAvailable),
             qint64(deltaReserved), qint64(deltaAvailable), qint64(Money::MaxBalance), qint64(deltaReserved),
             qint64(Money::MaxBalance)});
        // A failed guard shows up as zero rows changed, and the current balance tells which limit
        // broke. Debiting 80 from an available 50 gives -30, which is not too much, so
        // shortfallCode is thrown; going past MaxBalance gives WrongParameter.
        if (FDb.RowsAffected() != 1) {
            const Balance now = BalanceOf(userId, currency);
            const bool tooMuch = now.Available + deltaAvailable > Money::MaxBalance ||
                                 now.Reserved + deltaReserved > Money::MaxBalance;
            throw BadRequest(tooMuch ? result::WrongParameter : shortfallCode,
                             "balance would leave its range");
        }
        // Read back so the journal and the caller both get the values that actually resulted.
        const Balance after = BalanceOf(userId, currency);
        FDb.Exec(QStringLiteral("INSERT INTO cashier_journal (user_id, currency_type, at_ms, kind, "
                                "delta_available, delta_reserved, available_after, reserved_after, comment, "
                                "reference, card_last4) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {userId, currency, qint64(FClock()), Q(kind), qint64(deltaAvailable), qint64(deltaReserved),
                  qint64(after.Available), qint64(after.Reserved), Q(comment), Q(reference),
                  Q(cardLastFour)});
        return after;
    });
}

Balance Ledger::Credit(std::int32_t userId, int currency, std::int64_t amount, const std::string &kind,
                       const std::string &comment, const std::string &reference,
                       const std::string &cardLastFour)
{
    CheckAmount(currency, amount);
    return Move(userId, currency, amount, 0, kind, comment, reference, cardLastFour, result::NotEnoughMoney);
}

Balance Ledger::Debit(std::int32_t userId, int currency, std::int64_t amount, const std::string &kind,
                      const std::string &comment, const std::string &reference,
                      const std::string &cardLastFour)
{
    CheckAmount(currency, amount);
    // The amount goes in negated; taking 30 from an available 20 fails the guard and throws
    // NotEnoughMoney with nothing written.
    return Move(userId, currency, -amount, 0, kind, comment, reference, cardLastFour, result::NotEnoughMoney);
}

Balance Ledger::ReserveBuyIn(std::int32_t userId, int currency, std::int64_t amount,
                             const std::string &tableRef)
{
    CheckAmount(currency, amount);
    // One journal row records both halves. Buying in 100 with 250 available leaves 150 available
    // and 100 more reserved, so the total held is unchanged.
    return Move(userId, currency, -amount, amount, journal::TableBuyIn, "Chips taken to " + tableRef,
                tableRef, {}, result::NotEnoughMoney);
}

Balance Ledger::ReturnChips(std::int32_t userId, int currency, std::int64_t reserved, std::int64_t chips,
                            const std::string &tableRef)
{
    // Either amount may be zero, as when a player has no chips left, but not both.
    if (!ValidCurrency(currency) || reserved < 0 || chips < 0 || reserved > Money::MaxAmount ||
        chips > Money::MaxAmount || (reserved == 0 && chips == 0))
        throw BadRequest(result::WrongParameter, "bad currency or amount");
    // Since chips is never negative, only the reserved side can fall below zero, which throws
    // NoReservedMoney. Reserved 100 with chips 160 moves +160 to available and -100 from reserved.
    return Move(userId, currency, chips, -reserved, journal::TableCashOut, "Chips back from " + tableRef,
                tableRef, {}, NoReservedMoney);
}

void Ledger::Transfer(std::int32_t fromUser, std::int32_t toUser, int currency, std::int64_t amount,
                      const std::string &fromName, const std::string &toName)
{
    CheckAmount(currency, amount);
    if (fromUser == toUser)
        throw BadRequest(result::WrongParameter, "transfer to oneself");
    // Both Moves sit in one outer transaction, so if the credit fails, the debit already made is
    // undone with it.
    FDb.Transaction([&] {
        Move(fromUser, currency, -amount, 0, journal::TransferOut, "To " + toName, std::to_string(toUser), {},
             result::NotEnoughMoney);
        Move(toUser, currency, amount, 0, journal::TransferIn, "From " + fromName, std::to_string(fromUser),
             {}, result::NotEnoughMoney);
    });
}

// tail supplies the WHERE, ORDER BY and LIMIT; the column order of the SELECT fixes the indices
// read below.
std::vector<JournalEntry> Ledger::Query(const QString &tail, const QVariantList &params)
{
    std::vector<JournalEntry> out;
    QSqlQuery q =
        FDb.Exec(QStringLiteral("SELECT id, at_ms, user_id, currency_type, kind, delta_available, "
                                "delta_reserved, available_after, reserved_after, comment, reference, "
                                "card_last4 FROM cashier_journal ") +
                     tail,
                 params);
    while (q.next()) {
        JournalEntry e;
        e.Id = q.value(0).toLongLong();
        e.AtMs = q.value(1).toLongLong();
        e.UserId = q.value(2).toInt();
        e.Currency = q.value(3).toInt();
        e.Kind = q.value(4).toString().toStdString();
        e.DeltaAvailable = q.value(5).toLongLong();
        e.DeltaReserved = q.value(6).toLongLong();
        e.AvailableAfter = q.value(7).toLongLong();
        e.ReservedAfter = q.value(8).toLongLong();
        e.Comment = q.value(9).toString().toStdString();
        e.Reference = q.value(10).toString().toStdString();
        e.CardLastFour = q.value(11).toString().toStdString();
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<JournalEntry> Ledger::LastEntries(std::int32_t userId, int currency, int count)
{
    // Ordered by id, so newest means most recently written, whatever at_ms holds.
    return Query(QStringLiteral("WHERE user_id = ? AND currency_type = ? ORDER BY id DESC LIMIT ?"),
                 {userId, currency, count});
}

std::vector<JournalEntry> Ledger::EntriesBetween(std::int32_t userId, int currency, std::int64_t fromMs,
                                                 std::int64_t toMs)
{
    // The range is half-open, so consecutive windows never count the same row twice.
    return Query(QStringLiteral("WHERE user_id = ? AND currency_type = ? AND at_ms >= ? AND at_ms < ? "
                                "ORDER BY id"),
                 {userId, currency, qint64(fromMs), qint64(toMs)});
}

std::int64_t Ledger::SumSince(std::int32_t userId, int currency, const std::string &kind,
                              std::int64_t sinceMs)
{
    // COALESCE turns the sum of no rows into 0, and an empty Scalar result also reads as 0. The
    // bound is strict: with sinceMs set to now minus 24 hours, a row stamped exactly then is left
    // out. Debit kinds sum to a negative number.
    const auto v =
        FDb.Scalar(QStringLiteral("SELECT COALESCE(SUM(delta_available), 0) FROM cashier_journal "
                                  "WHERE user_id = ? AND currency_type = ? AND kind = ? AND at_ms > ?"),
                   {userId, currency, Q(kind), qint64(sinceMs)});
    return v ? v->toLongLong() : 0;
}

} // namespace cr
