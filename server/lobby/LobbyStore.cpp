/*
 * Stores the tables and tournaments the lobby offers in two SQL tables and reads them back into a
 * TableDirectory. Migrations creates the schema as version 1 of "lobby". The save methods write a
 * whole row keyed by id, the delete methods remove one by id, and LoadInto reads every row in id
 * order into the directory. Only configuration is kept: a table's players, waiting list, averages,
 * state, group and dispatcher id, and a tournament's entrants and extra lines, start at their
 * defaults after a load. Amounts are stored as 64-bit integers.
 */
#include "lobby/LobbyStore.h"

#include "lobby/TableDirectory.h"
#include "store/Database.h"

#include <QSqlQuery>

namespace cr {

namespace {
// Converts a std::string to a QString, reading the bytes as UTF-8, for binding names and states.
QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}
} // namespace

std::vector<Migration> LobbyStore::Migrations()
{
    // The CHECK clauses limit game types to 1–5, limit kinds to 1–3, currencies to 1–4, seats to
    // 2–10 and tournament kinds to 1 or 2. A row outside these ranges is rejected by the database.
    // A subcategory_id of 0 means the game's own subcategory.
    return {Migration{
        "lobby", 1, [](Database &db) {
            db.Exec(QStringLiteral("CREATE TABLE lobby_tables ("
                                   "id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                   "subcategory_id INTEGER NOT NULL DEFAULT 0, "
                                   "game_type INTEGER NOT NULL CHECK (game_type BETWEEN 1 AND 5), "
                                   "limit_kind INTEGER NOT NULL CHECK (limit_kind BETWEEN 1 AND 3), "
                                   "currency INTEGER NOT NULL CHECK (currency BETWEEN 1 AND 4), "
                                   "small_blind INTEGER NOT NULL, big_blind INTEGER NOT NULL, "
                                   "min_buyin INTEGER NOT NULL, max_buyin INTEGER NOT NULL, "
                                   "seats INTEGER NOT NULL CHECK (seats BETWEEN 2 AND 10), "
                                   "tourney_buyin INTEGER NOT NULL DEFAULT 0, "
                                   "tourney_fee INTEGER NOT NULL DEFAULT 0)"));
            db.Exec(QStringLiteral("CREATE TABLE lobby_tournaments ("
                                   "id INTEGER PRIMARY KEY, kind INTEGER NOT NULL CHECK (kind IN (1, 2)), "
                                   "name TEXT NOT NULL, "
                                   "game_type INTEGER NOT NULL CHECK (game_type BETWEEN 1 AND 5), "
                                   "limit_kind INTEGER NOT NULL CHECK (limit_kind BETWEEN 1 AND 3), "
                                   "currency INTEGER NOT NULL CHECK (currency BETWEEN 1 AND 4), "
                                   "buyin INTEGER NOT NULL, fee INTEGER NOT NULL, start_ms INTEGER NOT NULL, "
                                   "max_entrants INTEGER NOT NULL, state TEXT NOT NULL, "
                                   "master_tournament_id INTEGER NOT NULL DEFAULT 0)"));
        }}};
}

void LobbyStore::SaveTable(Database &db, const LobbyTable &t)
{
    // INSERT OR REPLACE makes one call serve for both a new table and an edit. The whole row is
    // rewritten, so every column must be bound each time, in the order of the column list.
    db.Exec(QStringLiteral(
                "INSERT OR REPLACE INTO lobby_tables (id, name, subcategory_id, game_type, limit_kind, "
                "currency, small_blind, big_blind, min_buyin, max_buyin, seats, tourney_buyin, "
                "tourney_fee) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {t.Id, Q(t.Name), t.SubCategoryId, t.GameTypeId, static_cast<int>(t.Limit), t.Currency,
             qint64(t.SmallBlind), qint64(t.BigBlind), qint64(t.MinBuyIn), qint64(t.MaxBuyIn), t.Seats,
             qint64(t.TourneyBuyIn), qint64(t.TourneyFee)});
}

void LobbyStore::SaveTournament(Database &db, const LobbyTournament &t)
{
    // The tournament's state is kept as its display text, for example "Registering". start_ms is
    // stored as given, and 0 means the tournament starts when full.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO lobby_tournaments (id, kind, name, game_type, limit_kind, "
                           "currency, buyin, fee, start_ms, max_entrants, state, master_tournament_id) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {t.Id, t.Kind, Q(t.Name), t.GameTypeId, static_cast<int>(t.Limit), t.Currency, qint64(t.BuyIn),
             qint64(t.Fee), qint64(t.StartMs), t.MaxEntrants, Q(t.State), t.MasterTournamentId});
}

void LobbyStore::DeleteTable(Database &db, std::int32_t id)
{
    // Deleting an id that is not stored simply removes no row.
    db.Exec(QStringLiteral("DELETE FROM lobby_tables WHERE id = ?"), {id});
}

void LobbyStore::DeleteTournament(Database &db, std::int32_t id)
{
    db.Exec(QStringLiteral("DELETE FROM lobby_tournaments WHERE id = ?"), {id});
}

// The returned count covers both tables and tournaments together; for example, 3 tables and 2
// tournaments give 5.
int LobbyStore::LoadInto(Database &db, TableDirectory &directory)
{
    int n = 0;
    QSqlQuery q =
        db.Exec(QStringLiteral("SELECT id, name, subcategory_id, game_type, limit_kind, currency, "
                               "small_blind, big_blind, min_buyin, max_buyin, seats, tourney_buyin, "
                               "tourney_fee FROM lobby_tables ORDER BY id"));
    while (q.next()) {
        LobbyTable t;
        // The value indexes follow the column order of the SELECT above. Adding or moving a column
        // means changing both places.
        t.Id = q.value(0).toInt();
        t.Name = q.value(1).toString().toStdString();
        t.SubCategoryId = q.value(2).toInt();
        t.GameTypeId = q.value(3).toInt();
        // Casts the stored integer straight into LimitKind; the CHECK clause keeps it in the 1–3
        // range.
        t.Limit = static_cast<LimitKind>(q.value(4).toInt());
        t.Currency = q.value(5).toInt();
        t.SmallBlind = q.value(6).toLongLong();
        t.BigBlind = q.value(7).toLongLong();
        t.MinBuyIn = q.value(8).toLongLong();
        t.MaxBuyIn = q.value(9).toLongLong();
        t.Seats = q.value(10).toInt();
        t.TourneyBuyIn = q.value(11).toLongLong();
        t.TourneyFee = q.value(12).toLongLong();
        // AddTable gives a table with group 0 a group id. It also builds a create text, which is
        // broadcast only if a broadcast is set.
        directory.AddTable(std::move(t));
        ++n;
    }
    // The same query object is reused for the tournament rows once the table rows are finished.
    q = db.Exec(
        QStringLiteral("SELECT id, kind, name, game_type, limit_kind, currency, buyin, fee, start_ms, "
                       "max_entrants, state, master_tournament_id FROM lobby_tournaments ORDER BY id"));
    while (q.next()) {
        LobbyTournament t;
        t.Id = q.value(0).toInt();
        t.Kind = q.value(1).toInt();
        t.Name = q.value(2).toString().toStdString();
        t.GameTypeId = q.value(3).toInt();
        t.Limit = static_cast<LimitKind>(q.value(4).toInt());
        t.Currency = q.value(5).toInt();
        t.BuyIn = q.value(6).toLongLong();
        t.Fee = q.value(7).toLongLong();
        t.StartMs = q.value(8).toLongLong();
        t.MaxEntrants = q.value(9).toInt();
        t.State = q.value(10).toString().toStdString();
        t.MasterTournamentId = q.value(11).toInt();
        // AddTournament files the row under the list of its Kind, 1 or 2.
        directory.AddTournament(std::move(t));
        ++n;
    }
    return n;
}

} // namespace cr
