/*
 * Holds the SQL for player notes in a single table keyed by (author, subject). A note that is
 * saved empty and unlabelled is removed rather than stored, so Find returns nothing for it
 * afterwards. CountOf counts rows, so it only counts notes that hold text or a label.
 */
#include "notes/NotesStore.h"

#include "store/Database.h"

#include <QSqlQuery>

namespace cr {

std::vector<Migration> NotesStore::Migrations()
{
    // The composite primary key is what makes INSERT OR REPLACE in Save overwrite the single row
    // for each pair.
    return {Migration{"notes", 1, [](Database &db) {
                          db.Exec(
                              QStringLiteral("CREATE TABLE player_notes (author_id INTEGER NOT NULL, "
                                             "subject_id INTEGER NOT NULL, notes TEXT NOT NULL, "
                                             "label INTEGER NOT NULL DEFAULT 0, updated_ms INTEGER NOT NULL, "
                                             "PRIMARY KEY (author_id, subject_id))"));
                      }}};
}

std::optional<PlayerNote> NotesStore::Find(std::int32_t author, std::int32_t subject) const
{
    QSqlQuery q = FDb.Exec(
        QStringLiteral("SELECT notes, label FROM player_notes WHERE author_id = ? AND subject_id = ?"),
        {author, subject});
    // No row gives nullopt. Callers use that to tell "never saved" apart from a stored note.
    if (!q.next())
        return std::nullopt;
    return PlayerNote{q.value(0).toString().toStdString(), q.value(1).toInt()};
}

void NotesStore::Save(std::int32_t author, std::int32_t subject, const PlayerNote &note, std::int64_t nowMs)
{
    // Deleting instead of storing an empty row keeps CountOf limited to notes that carry content.
    // For example, saving "" with label 0 over an existing note frees one slot toward the author's
    // cap.
    if (note.Text.empty() && note.Label == 0) {
        FDb.Exec(QStringLiteral("DELETE FROM player_notes WHERE author_id = ? AND subject_id = ?"),
                 {author, subject});
        return;
    }
    // Replaces the whole row, so updated_ms is set fresh on every write that stores content.
    FDb.Exec(QStringLiteral("INSERT OR REPLACE INTO player_notes (author_id, subject_id, notes, label, "
                            "updated_ms) VALUES (?, ?, ?, ?, ?)"),
             {author, subject, QString::fromStdString(note.Text), note.Label, qint64(nowMs)});
}

int NotesStore::CountOf(std::int32_t author) const
{
    const auto n =
        FDb.Scalar(QStringLiteral("SELECT COUNT(*) FROM player_notes WHERE author_id = ?"), {author});
    // If the scalar query yields no value, the count is treated as 0.
    return n ? n->toInt() : 0;
}

bool NotesStore::UserExists(std::int32_t userId) const
{
    // Only whether a row comes back matters; the selected constant is never read.
    return FDb.Scalar(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {userId}).has_value();
}

} // namespace cr
