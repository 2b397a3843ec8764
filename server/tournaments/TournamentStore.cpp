/*
 * Keeps tournament money and entries in two SQL tables and settles interrupted tournaments.
 * SaveRun and SaveEntry overwrite a row by its key. Runs and Entries read rows back. ArchiveRun
 * moves a finished run and its entries to a fresh negative id, inside one transaction. CancelRun
 * refunds or shares out the money through the Ledger and marks the run cancelled; CancelUnfinished
 * does this for every run whose state is not 5 or 6.
 */
#include "tournaments/TournamentStore.h"

#include "cashier/Ledger.h"
#include "cashier/Money.h"
#include "store/Database.h"
#include "tournaments/PrizeRules.h"

#include <QSqlQuery>

namespace cr {

namespace {

// Wraps a 64-bit value as qlonglong so the bound parameter keeps all 64 bits.
QVariant L(std::int64_t v)
{
    return QVariant::fromValue<qlonglong>(v);
}

// A state of 5 or 6 counts as finished in the queries below; 3 and 4 count as under way in
// CancelRun.
constexpr int StateCancelled = 6;
constexpr int StateRunning = 3;

// The caller's clause goes between the FROM and the ORDER BY; an empty clause reads every run.
// Rows come back in ascending id order.
std::vector<TournamentStore::Run> Runs(Database &db, const QString &where)
{
    std::vector<TournamentStore::Run> out;
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT id, name, currency, state, pool, paid, fees, house_in, house_out "
                               "FROM tournament_runs ") +
                where + QStringLiteral(" ORDER BY id"));
    while (q.next()) {
        TournamentStore::Run r;
        r.Id = q.value(0).toInt();
        r.Name = q.value(1).toString().toStdString();
        r.Currency = q.value(2).toInt();
        r.State = q.value(3).toInt();
        r.Pool = q.value(4).toLongLong();
        r.Paid = q.value(5).toLongLong();
        r.Fees = q.value(6).toLongLong();
        r.HouseIn = q.value(7).toLongLong();
        r.HouseOut = q.value(8).toLongLong();
        out.push_back(r);
    }
    return out;
}

} // namespace

// Version 1 of the "tournaments" migration. The CHECK makes any write with paid above pool fail.
// Entries are keyed by tournament and user, so each user has at most one row per tournament.
std::vector<Migration> TournamentStore::Migrations()
{
    return {Migration{"tournaments", 1, [](Database &db) {
                          db.Exec(QStringLiteral(
                              "CREATE TABLE tournament_runs (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                              "currency INTEGER NOT NULL, state INTEGER NOT NULL, "
                              "pool INTEGER NOT NULL DEFAULT 0, paid INTEGER NOT NULL DEFAULT 0, "
                              "fees INTEGER NOT NULL DEFAULT 0, house_in INTEGER NOT NULL DEFAULT 0, "
                              "house_out INTEGER NOT NULL DEFAULT 0, CHECK (paid <= pool))"));
                          db.Exec(QStringLiteral(
                              "CREATE TABLE tournament_entries (tournament_id INTEGER NOT NULL, "
                              "user_id INTEGER NOT NULL, name TEXT NOT NULL, buyin INTEGER NOT NULL, "
                              "fee INTEGER NOT NULL, rebuys INTEGER NOT NULL DEFAULT 0, "
                              "chips INTEGER NOT NULL DEFAULT 0, place INTEGER NOT NULL DEFAULT 0, "
                              "prize INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (tournament_id, user_id))"));
                      }}};
}

// INSERT OR REPLACE keyed on id, so saving the same run again overwrites its row instead of adding
// one.
void TournamentStore::SaveRun(Database &db, const Run &r)
{
    db.Exec(
        QStringLiteral("INSERT OR REPLACE INTO tournament_runs (id, name, currency, state, pool, paid, fees, "
                       "house_in, house_out) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.Id, QString::fromStdString(r.Name), r.Currency, r.State, L(r.Pool), L(r.Paid), L(r.Fees),
         L(r.HouseIn), L(r.HouseOut)});
}

// Keyed on (tournament_id, user_id), so a later save of the same entrant replaces the earlier row.
void TournamentStore::SaveEntry(Database &db, const Entry &e)
{
    db.Exec(
        QStringLiteral("INSERT OR REPLACE INTO tournament_entries (tournament_id, user_id, name, buyin, fee, "
                       "rebuys, chips, place, prize) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {e.TournamentId, L(e.UserId), QString::fromStdString(e.Name), L(e.BuyIn), L(e.Fee), L(e.Rebuys),
         L(e.Chips), e.Place, L(e.Prize)});
}

std::int32_t TournamentStore::ArchiveRun(Database &db, std::int32_t tournamentId)
{
    std::int32_t archived = 0;
    db.Transaction([&] {
        // Only a run with state 5 or 6 is archived; otherwise 0 is returned and the entries are
        // dropped.
        if (!db.Scalar(QStringLiteral("SELECT id FROM tournament_runs WHERE id = ? AND state IN (5, 6)"),
                       {tournamentId})) {
            // Nothing finished to keep: entries left behind must not join the next round.
            db.Exec(QStringLiteral("DELETE FROM tournament_entries WHERE tournament_id = ?"), {tournamentId});
            return;
        }
        // Picks one below the lowest id, and never above -1. Ids {-3, 7} give MIN(0, -3) - 1 = -4;
        // ids {7, 12} give MIN(0, 7) - 1 = -1.
        archived = db.Scalar(QStringLiteral("SELECT MIN(0, COALESCE(MIN(id), 0)) - 1 FROM tournament_runs"))
                       ->toInt();
        // Entries are moved before the run row, and both moves run in the same transaction, so the
        // rows change ids together.
        db.Exec(QStringLiteral("UPDATE tournament_entries SET tournament_id = ? WHERE tournament_id = ?"),
                {archived, tournamentId});
        db.Exec(QStringLiteral("UPDATE tournament_runs SET id = ? WHERE id = ?"), {archived, tournamentId});
    });
    return archived;
}

void TournamentStore::DeleteEntry(Database &db, std::int32_t tournamentId, std::int64_t userId)
{
    db.Exec(QStringLiteral("DELETE FROM tournament_entries WHERE tournament_id = ? AND user_id = ?"),
            {tournamentId, L(userId)});
}

std::vector<TournamentStore::Run> TournamentStore::UnfinishedRuns(Database &db)
{
    return Runs(db, QStringLiteral("WHERE state NOT IN (5, 6)"));
}

std::vector<TournamentStore::Run> TournamentStore::AllRuns(Database &db)
{
    return Runs(db, QString());
}

std::vector<TournamentStore::Entry> TournamentStore::Entries(Database &db, std::int32_t tournamentId)
{
    std::vector<Entry> out;
    QSqlQuery q = db.Exec(QStringLiteral("SELECT user_id, name, buyin, fee, rebuys, chips, place, prize FROM "
                                         "tournament_entries WHERE tournament_id = ? ORDER BY rowid"),
                          {tournamentId});
    while (q.next()) {
        Entry e;
        e.TournamentId = tournamentId;
        e.UserId = q.value(0).toLongLong();
        e.Name = q.value(1).toString().toStdString();
        e.BuyIn = q.value(2).toLongLong();
        e.Fee = q.value(3).toLongLong();
        e.Rebuys = q.value(4).toLongLong();
        e.Chips = q.value(5).toLongLong();
        e.Place = q.value(6).toInt();
        e.Prize = q.value(7).toLongLong();
        out.push_back(e);
    }
    return out;
}

// Takes the run by value; pay and the loops change this copy, and SaveRun writes it at the end.
// Ledger credits, entry saves and the run save share one transaction.
void TournamentStore::CancelRun(Database &db, Run run, const std::string &why)
{
    db.Transaction([&] {
        Ledger ledger(db);
        const std::string ref = "Tournament #" + std::to_string(run.Id);
        std::vector<Entry> entries = Entries(db, run.Id);
        // Skips amounts of zero or less, and leaves that entry unsaved. A positive user id gets a
        // ledger credit; any other id is a robot, whose amount is added to HouseOut. The amount is
        // added to the entry's Prize either way.
        const auto pay = [&](Entry &e, std::int64_t amount, const std::string &comment) {
            if (amount <= 0)
                return;
            if (e.UserId > 0)
                ledger.Credit(static_cast<std::int32_t>(e.UserId), run.Currency, amount, "Tournament refund",
                              comment, ref);
            else
                run.HouseOut += amount;
            e.Prize += amount;
            SaveEntry(db, e);
        };
        // Any state other than 3 or 4 is treated as not started, including 5 and 6.
        if (run.State != StateRunning && run.State != 4) {
            // Not started: everybody gets buy-in and fee back.
            for (Entry &e : entries) {
                // Example: buy-in 100, fee 10, rebuys 0 refunds 110; Paid grows by 100 and Fees
                // falls by 10.
                pay(e, e.BuyIn + e.Fee + e.Rebuys, run.Name + " cancelled: " + why);
                run.Paid += e.BuyIn + e.Rebuys;
                run.Fees -= e.Fee;
            }
        } else {
            // Under way: the unpaid prize money goes to the players still in, by chips.
            std::vector<Entry *> in;
            std::vector<std::int64_t> chips;
            // Only entrants with no place and some chips left share the money.
            for (Entry &e : entries)
                if (e.Place == 0 && e.Chips > 0) {
                    in.push_back(&e);
                    chips.push_back(e.Chips);
                }
            // The unpaid part, Pool minus Paid, is split across the collected chip counts.
            // parts[i] belongs to in[i].
            const std::vector<std::int64_t> parts = PrizeRules::SplitTie({run.Pool - run.Paid}, chips, 100);
            for (size_t i = 0; i < in.size(); ++i) {
                pay(*in[i], parts[i], run.Name + " stopped (" + why + "): share of the prize pool by chips");
                run.Paid += parts[i];
            }
        }
        run.State = StateCancelled;
        SaveRun(db, run);
    });
}

// Each run is cancelled in its own transaction. The log callback is optional, and a line is
// written per run.
int TournamentStore::CancelUnfinished(Database &db, const std::function<void(const std::string &)> &log)
{
    int cancelled = 0;
    for (const Run &run : UnfinishedRuns(db)) {
        CancelRun(db, run, "the server stopped");
        if (log)
            log("tournament " + std::to_string(run.Id) + " cancelled after a server stop; money returned");
        ++cancelled;
    }
    return cancelled;
}

} // namespace cr
