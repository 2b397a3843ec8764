/*
 * Defines the cashier's storage as one migration that creates the balance, journal and address
 * tables and the journal index in a single step.
 */
#include "cashier/CashierSchema.h"

#include "store/Database.h"

namespace cr {

std::vector<Migration> CashierSchema::Migrations()
{
    // One migration named "cashier" at number 1. The balances primary key (user_id, currency_type)
    // allows one row per user and currency, which Ledger::Move relies on when it inserts a zero
    // row with ON CONFLICT DO NOTHING before updating.
    return {Migration{
        "cashier", 1, [](Database &db) {
            // Amounts are ten-thousandths of a unit. The CHECKs are the last line of defence:
            // the ledger never lets a balance go below zero, and SQLite refuses it as well.
            db.Exec(QStringLiteral("CREATE TABLE cashier_balances ("
                                   "user_id INTEGER NOT NULL, "
                                   "currency_type INTEGER NOT NULL CHECK (currency_type BETWEEN 1 AND 4), "
                                   "available INTEGER NOT NULL DEFAULT 0 CHECK (available >= 0), "
                                   "reserved INTEGER NOT NULL DEFAULT 0 CHECK (reserved >= 0), "
                                   "PRIMARY KEY (user_id, currency_type))"));
            // Card data never goes beyond the last four digits.
            db.Exec(QStringLiteral("CREATE TABLE cashier_journal ("
                                   "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "user_id INTEGER NOT NULL, "
                                   "currency_type INTEGER NOT NULL, "
                                   "at_ms INTEGER NOT NULL, "
                                   "kind TEXT NOT NULL, "
                                   "delta_available INTEGER NOT NULL, "
                                   "delta_reserved INTEGER NOT NULL, "
                                   "available_after INTEGER NOT NULL, "
                                   "reserved_after INTEGER NOT NULL, "
                                   "comment TEXT NOT NULL DEFAULT '', "
                                   "reference TEXT NOT NULL DEFAULT '', "
                                   "card_last4 TEXT NOT NULL DEFAULT '' CHECK (length(card_last4) <= 4))"));
            // The journal's AUTOINCREMENT id only grows, which gives LastEntries its newest-first
            // order. This index covers the user, currency and at_ms filters used by EntriesBetween
            // and SumSince.
            db.Exec(QStringLiteral("CREATE INDEX cashier_journal_user ON cashier_journal "
                                   "(user_id, currency_type, at_ms)"));
            // One address per user, keyed by user_id; every column is NOT NULL with no default, so
            // each write must supply all of them.
            db.Exec(QStringLiteral("CREATE TABLE cashier_addresses ("
                                   "user_id INTEGER PRIMARY KEY, "
                                   "first_name TEXT NOT NULL, last_name TEXT NOT NULL, "
                                   "address1 TEXT NOT NULL, address2 TEXT NOT NULL, city TEXT NOT NULL, "
                                   "country_id INTEGER NOT NULL, state_id INTEGER NOT NULL, "
                                   "province TEXT NOT NULL, zip TEXT NOT NULL, phone TEXT NOT NULL)"));
        }}};
}

} // namespace cr
