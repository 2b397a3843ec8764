/*
 * Tracks, per seat, the ledger reservation behind a person's chips, plus a running total of chips
 * given to robots. Reserve adds to a seat only after the ledger accepts the amount. PayBack,
 * Settle and Cancel return chips against that reservation. SaveSeats writes each reserved seat's
 * current holdings.
 */
#include "tables/TableBank.h"

#include "cashier/Ledger.h"
#include "engine/PokerTable.h"
#include "protocol/BadRequest.h"
#include "protocol/ServerLog.h"
#include "protocol/ServerServices.h"
#include "store/Database.h"

namespace cr {

TableBank::TableBank(ServerServices &services, const TableFacts &facts) : FServices(services), FFacts(facts)
{
}

std::string TableBank::TableRef() const
{
    return FFacts.Name + " #" + std::to_string(FFacts.ProcessId);
}

void TableBank::Log(const std::string &line) const
{
    FServices.Log.Write("table " + std::to_string(FFacts.ProcessId) + ": " + line);
}

bool TableBank::Reserve(int seat, std::int32_t userId, std::int64_t amount)
{
    try {
        // A BadRequest means the ledger refused; any other exception passes to the caller with no
        // account touched.
        Ledger(FServices.Db).ReserveBuyIn(userId, FFacts.Currency, amount, TableRef());
    } catch (const BadRequest &) {
        return false;
    }
    Account &a = FAccounts[seat];
    a.UserId = userId;
    // Top-ups add to the same account, so Reserved is the sum of every reservation for the seat;
    // the user id is the latest one given.
    a.Reserved += amount;
    return true;
}

void TableBank::PayBack(int seat, std::int64_t chips, const char *why)
{
    // at throws std::out_of_range for a seat with no account, before the try's transaction begins.
    Account &a = FAccounts.at(seat);
    try {
        FServices.Db.Transaction([&] {
            // The ownership check sits inside the transaction, so throwing aborts it before the
            // ledger is touched and lands in the catch below.
            if (FOwns && !FOwns())
                throw std::runtime_error("the table runs on another node now, which settles its seats");
            Ledger(FServices.Db).ReturnChips(a.UserId, FFacts.Currency, a.Reserved, chips, TableRef());
        });
        Log("user " + std::to_string(a.UserId) + " " + why + " with " + GameMessages::Amount(chips));
        // Reserved is zeroed only on success; after a failure the account keeps it.
        a.Reserved = 0;
    } catch (const std::exception &e) {
        // Nothing else can hold the money: the journal keeps the reservation for a manual fix.
        Log("user " + std::to_string(a.UserId) + ": chips " + GameMessages::Amount(chips) +
            " NOT returned: " + e.what());
    }
}

void TableBank::Settle(int seat, bool robot, std::int64_t cashOut)
{
    if (robot)
        FRobotChipsIn -= cashOut;
    else
        PayBack(seat, cashOut, "left the table");
    FAccounts.erase(seat);
}

void TableBank::Cancel(int seat, std::int64_t amount, const char *why)
{
    PayBack(seat, amount, why);
    FAccounts.erase(seat);
}

void TableBank::SaveSeats(const PokerTable &table)
{
    Database &db = FServices.Db;
    try {
        db.Transaction([&] {
            if (FOwns && !FOwns())
                throw std::runtime_error("the table runs on another node now");
            db.Exec(QStringLiteral("DELETE FROM table_seats WHERE table_id = ?"), {FFacts.ProcessId});
            for (const auto &[seat, a] : FAccounts) {
                // Accounts with nothing reserved, such as one already paid back, are not saved.
                if (a.Reserved == 0)
                    continue;
                const SeatState &s = table.Seat(seat);
                // Chips committed to a hand still in play count as the person's, as if the hand
                // were called off; a folded seat's committed chips do not. Example: stack 400,
                // pending 100 and 50 committed give chips 550.
                const std::int64_t inPot = table.HandInProgress() && s.FInHand ? s.FCommitted : 0;
                db.Exec(
                    QStringLiteral("INSERT INTO table_seats (table_id, seat, user_id, currency, reserved, "
                                   "chips) VALUES (?, ?, ?, ?, ?, ?)"),
                    {FFacts.ProcessId, seat, a.UserId, FFacts.Currency,
                     QVariant::fromValue<qlonglong>(a.Reserved),
                     QVariant::fromValue<qlonglong>(s.FStack + s.FPendingChips + inPot)});
            }
        });
    } catch (const std::exception &e) {
        Log(std::string("seats not saved: ") + e.what());
    }
}

std::int64_t TableBank::ReservedAt(int seat) const
{
    const auto it = FAccounts.find(seat);
    return it == FAccounts.end() ? 0 : it->second.Reserved;
}

void TableBank::Clear()
{
    FAccounts.clear();
    FRobotChipsIn = 0;
}

} // namespace cr
