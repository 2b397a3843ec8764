#pragma once

#include "core/TEventSlot.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

class TDataList;
class TGameProcess;
class TProcessModule;

namespace cr {

// The player's private notes about other players, with a colour label each. The
// cache holds every player whose notes were fetched this session; a view's first
// "getnotes" for a player fetches them from the server, every change goes to all open
// tables, and an edit is saved to the server one second after the last keystroke.
// A save the server has not confirmed is kept and sent again (every RetryInterval)
// until it is; the client's shutdown saves what is still waiting.
//
// The notes belong to the logged-in player: when another player logs in on this
// client, the cache starts afresh and waiting saves stay with their author.
class PlayerNotes : public QObject {
    Q_OBJECT
public:
    struct Entry {
        int PlayerID = 0;
        QString Notes;
        int Label = 0;
        // The server holds notes or a label for this player (fetched or saved so).
        bool Stored = false;
    };

    struct Requests {
        std::function<bool(int ForUserID)> GetNotes;
        std::function<bool(int AuthorID, int ForUserID, const QString &Notes, int Label)> SaveNotes;
    };

    // Joins the global process module (its view messages and server replies).
    explicit PlayerNotes(QObject *Parent = nullptr);
    ~PlayerNotes() override;

    void SetRequests(Requests Senders) { FRequests = std::move(Senders); }

    // View messages and server replies (the process module dispatches them here).
    void View_GetNotes(TGameProcess &Process, const pugi::xml_node &Node);
    void View_SaveNotes(TGameProcess &Process, const pugi::xml_node &Node);
    void View_NoteLabel(TGameProcess &Process, const pugi::xml_node &Node);
    void Run_GetNotes(const pugi::xml_node &Node);
    void Run_SaveNotes(const pugi::xml_node &Node);

    void StoreNotes(int PlayerID, const QString &Notes, int Label);
    QString GetNotes(int PlayerID) const;
    // The label of a player's notes; 0 when none or not fetched.
    int GetLabel(int PlayerID) const;
    const Entry *Find(int PlayerID) const;
    QString GetUserNotesXML(int PlayerID) const;
    // The colour of the label of a player's notes for lists outside the tables (the
    // lobby's players): empty when none; notes not fetched yet are asked for once and
    // announced through OnNotesChanged when they come.
    QString LabelColour(int PlayerID);
    // The palette with the player's names for the labels.
    QString GetLabelsXML() const;
    void Send_Notes(int PlayerID);

    // Named timer handlers.
    void SaveNotesTimerTimer();
    void NotesRetryTimerTimer();
    // Saves at once whatever waits for the timer or for a retry (the client closes).
    void SaveNow();

    QTimer &SaveNotesTimer() { return FSaveNotesTimer; }
    QTimer &NotesRetryTimer() { return FNotesRetryTimer; }
    int SaveNotesTag() const { return FSaveNotesTag; }
    // Saves sent or failed that the server has not confirmed yet.
    std::size_t UnsavedCount() const { return FUnsaved.size(); }
    const std::vector<Entry> &Entries() const { return FNotes; }

    // Fired with the player's id after the notes or label of a player changed.
    TEventSlot<int> OnNotesChanged;

    static constexpr int SaveNotesInterval = 1000;
    static constexpr int RetryInterval = 5000;
    // The longest notes text the editor and the server take.
    static constexpr int MaxNotesLength = 4000;

private:
    struct Unsaved {
        QString Notes;
        int Label = 0;
    };

    Entry *FindEntry(int PlayerID);
    int CurrentUser() const;
    // Starts the cache afresh when another player logged in.
    void FollowAuthor();
    void Save(int AuthorID, int PlayerID, const QString &Notes, int Label);
    void Guarded(const char *Operation, const std::function<void()> &Body) const;

    std::vector<Entry> FNotes;
    std::set<int> FAsked; // players whose notes a list asked for
    int FAuthorID = 0;
    QTimer FSaveNotesTimer;
    int FSaveNotesTag = 0;
    QTimer FNotesRetryTimer;
    // (author, player) -> the last text sent for them.
    std::map<std::pair<int, int>, Unsaved> FUnsaved;
    bool FFailureLogged = false;
    Requests FRequests;
    // The session's logout step this object wraps, so notes go out before the logout.
    TEventSlot<> FPreviousLogout;
};

} // namespace cr

// The client's notes (null outside their lifetime).
extern cr::PlayerNotes *PlayerNotesModule;
