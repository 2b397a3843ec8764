/*
 * Keeps a cache of the logged-in player's notes and colour labels about other players. It fills
 * the cache from the server on demand, pushes each change to every loading or running table view,
 * and saves edits back to the server. The constructor registers the handlers that route view
 * messages and server replies here. An edit is stored at once but sent only after a quiet interval
 * of FSaveNotesTimer. The save then waits in FUnsaved, keyed by author and player, and the retry
 * timer resends it until the server confirms it. FollowAuthor clears the cache when the logged-in
 * player changes.
 */
#include "tables/PlayerNotes.h"

#include "core/Guarded.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "net/TParserModule.h"
#include "tables/NoteLabels.h"
#include "tables/TProcessModule.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

// Set by the constructor; the destructor clears it only while it still points to the instance
// being destroyed.
cr::PlayerNotes *PlayerNotesModule = nullptr;

namespace cr {

namespace {

QString Attr(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).as_string());
}

int IntAttr(const pugi::xml_node &Node, const char *Name, int Fallback)
{
    bool ok = false;
    const int value = Attr(Node, Name).trimmed().toInt(&ok);
    // Missing or unparsable text gives Fallback; for example "abc" gives 0 when Fallback is 0.
    return ok ? value : Fallback;
}

int CleanLabel(int Label)
{
    // Any number outside 1…Count, such as 7 or -1, becomes 0, meaning no label.
    return NoteLabels::Valid(Label) ? Label : 0;
}

QString DocumentText(const pugi::xml_document &Doc)
{
    std::ostringstream out;
    // Raw output without a declaration gives the message as a single line of element text.
    Doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

void AppendPalette(pugi::xml_node Node, const TDataList *Settings)
{
    for (int id = 1; id <= NoteLabels::Count; ++id) {
        pugi::xml_node label = Node.append_child("label");
        label.append_attribute("id") = id;
        // Names come from the settings, so renamed labels go out under their new names.
        label.append_attribute("name") = NoteLabels::Name(Settings, id).toUtf8().constData();
        label.append_attribute("color") = NoteLabels::Hex(id).toUtf8().constData();
    }
}

const TDataList *Settings()
{
    return SessionModule ? &SessionModule->Settings() : nullptr;
}

PlayerNotes::Requests DefaultRequests()
{
    PlayerNotes::Requests r;
    // Gives false without a parser module; otherwise it gives what Send_GetNotes reports.
    r.GetNotes = [](int ForUserID) { return ParserModule && ParserModule->Send_GetNotes(ForUserID); };
    r.SaveNotes = [](int AuthorID, int ForUserID, const QString &Notes, int Label) {
        if (!ParserModule)
            return false;
        pugi::xml_document doc;
        pugi::xml_node node;
        // A message that cannot be set up counts as an unsent save, so the retry timer keeps it.
        if (!ParserModule->XMLInit(doc, okApi, "apsavenotes", node))
            return false;
        node.append_attribute("userid") = AuthorID;
        node.append_attribute("foruserid") = ForUserID;
        node.append_attribute("notes") = Notes.toUtf8().constData();
        // An attribute older servers do not read; they keep the text alone.
        node.append_attribute("label") = Label;
        return ParserModule->XMLSend(doc);
    };
    return r;
}

} // namespace

PlayerNotes::PlayerNotes(QObject *Parent) : QObject(Parent)
{
    setObjectName(QStringLiteral("PlayerNotes"));
    FRequests = DefaultRequests();
    FSaveNotesTimer.setInterval(SaveNotesInterval);
    connect(&FSaveNotesTimer, &QTimer::timeout, this, &PlayerNotes::SaveNotesTimerTimer);
    // Enabled with no player, so that its first event only switches it off.
    FSaveNotesTimer.start();
    FNotesRetryTimer.setInterval(RetryInterval);
    connect(&FNotesRetryTimer, &QTimer::timeout, this, &PlayerNotes::NotesRetryTimerTimer);

    PlayerNotesModule = this;
    if (ProcessModule) {
        ProcessModule->SetViewHandler(
            "getnotes", [this](TGameProcess &P, const pugi::xml_node &N) { View_GetNotes(P, N); });
        ProcessModule->SetViewHandler(
            "savenotes", [this](TGameProcess &P, const pugi::xml_node &N) { View_SaveNotes(P, N); });
        ProcessModule->SetViewHandler(
            "notelabel", [this](TGameProcess &P, const pugi::xml_node &N) { View_NoteLabel(P, N); });
        ProcessModule->SetServerHandler("apgetnotes", [this](const pugi::xml_node &N) { Run_GetNotes(N); });
        ProcessModule->SetServerHandler("apsavenotes", [this](const pugi::xml_node &N) { Run_SaveNotes(N); });
    }
    // The shutdown logs the player out first: an edit of the last second is sent before.
    if (SessionModule) {
        // The earlier logout action is kept so that it can be chained now and put back by the
        // destructor.
        FPreviousLogout = SessionModule->LogoutUser;
        SessionModule->LogoutUser.Set(this, [this] {
            // The pending edit is flushed before the earlier logout action runs.
            SaveNow();
            FPreviousLogout();
        });
    }
}

PlayerNotes::~PlayerNotes()
{
    if (ProcessModule) {
        // Each handler captures this, so all of them are unset before the object goes.
        for (const char *name : {"getnotes", "savenotes", "notelabel"})
            ProcessModule->SetViewHandler(name, nullptr);
        for (const char *name : {"apgetnotes", "apsavenotes"})
            ProcessModule->SetServerHandler(name, nullptr);
    }
    if (SessionModule)
        SessionModule->LogoutUser = FPreviousLogout;
    if (PlayerNotesModule == this)
        PlayerNotesModule = nullptr;
}

void PlayerNotes::Guarded(const char *Operation, const std::function<void()> &Body) const
{
    cr::Guarded("ProcessModule", Operation, Body);
}

int PlayerNotes::CurrentUser() const
{
    if (!ProcessModule)
        return 0;
    const auto &links = ProcessModule->Hooks();
    // 0 stands for nobody logged in, whether the hooks are missing or report a logout.
    if (!(links.Logged && links.Logged()) || !links.UserID)
        return 0;
    return links.UserID();
}

void PlayerNotes::FollowAuthor()
{
    const int user = CurrentUser();
    // With nobody logged in, the last author's cache stays; the same user changes nothing.
    if (user <= 0 || user == FAuthorID)
        return;
    if (FAuthorID != 0) {
        // Another player's notes must not show; a save still waiting for its second stays
        // with its author and goes when that player is back.
        if (FSaveNotesTimer.isActive() && FSaveNotesTag > 0)
            if (const Entry *e = Find(FSaveNotesTag)) {
                FUnsaved[{FAuthorID, FSaveNotesTag}] = Unsaved{e->Notes, e->Label};
                FNotesRetryTimer.start();
            }
        FNotes.clear();
        // FAsked is emptied as well, so the new author's notes about each player are fetched
        // afresh.
        FAsked.clear();
        FSaveNotesTimer.stop();
        FSaveNotesTag = 0;
    }
    // The first author, taking over from 0, starts with the cache as it is.
    FAuthorID = user;
}

// --- the cache ---

const PlayerNotes::Entry *PlayerNotes::Find(int PlayerID) const
{
    // A linear search; StoreNotes updates an existing entry, so each player has at most one entry.
    const auto it = std::find_if(FNotes.begin(), FNotes.end(),
                                 [PlayerID](const Entry &e) { return e.PlayerID == PlayerID; });
    return it == FNotes.end() ? nullptr : &*it;
}

PlayerNotes::Entry *PlayerNotes::FindEntry(int PlayerID)
{
    // The const_cast only removes the const that was added for the shared lookup.
    return const_cast<Entry *>(std::as_const(*this).Find(PlayerID));
}

QString PlayerNotes::GetNotes(int PlayerID) const
{
    const Entry *e = Find(PlayerID);
    return e ? e->Notes : QString();
}

int PlayerNotes::GetLabel(int PlayerID) const
{
    const Entry *e = Find(PlayerID);
    return e ? e->Label : 0;
}

void PlayerNotes::StoreNotes(int PlayerID, const QString &Notes, int Label)
{
    const auto it = std::find_if(FNotes.begin(), FNotes.end(),
                                 [PlayerID](const Entry &e) { return e.PlayerID == PlayerID; });
    if (it != FNotes.end()) {
        it->Notes = Notes;
        it->Label = CleanLabel(Label);
    } else {
        FNotes.push_back({PlayerID, Notes, CleanLabel(Label)});
    }
    // Every store, whether from a view or from the server, is echoed to all open tables, so they
    // show the same text.
    Send_Notes(PlayerID);
    OnNotesChanged(PlayerID);
}

QString PlayerNotes::GetUserNotesXML(int PlayerID) const
{
    QString text;
    Guarded("GetUserNotesXML", [&] {
        pugi::xml_document doc;
        const char source[] = "<getnotes/>";
        // Parsing a fixed literal; a failure throws into Guarded and leaves text empty, which
        // callers take as nothing to send.
        if (!doc.load_buffer(source, sizeof(source) - 1))
            throw std::runtime_error("notes message");
        pugi::xml_node node = doc.document_element();
        const Entry *e = Find(PlayerID);
        // A player with no cache entry goes out with empty notes and label 0, whose colour is
        // empty.
        const int label = e ? e->Label : 0;
        node.append_attribute("foruserid") = QString::number(PlayerID).toUtf8().constData();
        node.append_attribute("notes") = (e ? e->Notes : QString()).toUtf8().constData();
        node.append_attribute("label") = label;
        node.append_attribute("color") = NoteLabels::Hex(label).toUtf8().constData();
        AppendPalette(node, Settings());
        text = DocumentText(doc);
    });
    return text;
}

QString PlayerNotes::LabelColour(int PlayerID)
{
    FollowAuthor();
    if (const Entry *e = Find(PlayerID))
        return NoteLabels::Hex(e->Label);
    // FAsked lets each player be fetched at most once per author, even before the reply arrives;
    // an entry in the cache stops the asking entirely.
    if (PlayerID > 0 && CurrentUser() > 0 && FAsked.insert(PlayerID).second && FRequests.GetNotes)
        FRequests.GetNotes(PlayerID);
    return QString();
}

QString PlayerNotes::GetLabelsXML() const
{
    QString text;
    Guarded("GetLabelsXML", [&] {
        pugi::xml_document doc;
        AppendPalette(doc.append_child("notelabels"), Settings());
        text = DocumentText(doc);
    });
    return text;
}

void PlayerNotes::Send_Notes(int PlayerID)
{
    if (!ProcessModule)
        return;
    const QString text = GetUserNotesXML(PlayerID);
    // Empty text means the message could not be built.
    if (text.isEmpty())
        return;
    for (const auto &process : ProcessModule->Processes()) {
        TGameProcess &p = *process;
        // Only tables that are loading or running are sent the notes.
        if (p.FState == psLoading || p.FState == psRunning)
            Guarded("Send_Notes", [&] { ProcessModule->Send(p, text, false); });
    }
}

// --- view messages ---

void PlayerNotes::View_GetNotes(TGameProcess &Process, const pugi::xml_node &Node)
{
    FollowAuthor();
    const int playerID = IntAttr(Node, "foruserid", 0);
    if (playerID <= 0)
        return;
    if (!Find(playerID)) {
        // Nobody logged in has no notes to fetch.
        if (CurrentUser() > 0 && FRequests.GetNotes)
            FRequests.GetNotes(playerID);
        // The reply comes through Run_GetNotes, whose StoreNotes sends it to all tables, so
        // nothing is sent to this view now.
        return;
    }
    if (ProcessModule)
        ProcessModule->Send(Process, GetUserNotesXML(playerID), false);
}

void PlayerNotes::View_SaveNotes(TGameProcess &, const pugi::xml_node &Node)
{
    FollowAuthor();
    const int playerID = IntAttr(Node, "foruserid", 0);
    if (playerID <= 0)
        return;
    const Entry *before = Find(playerID);
    // A view that knows nothing of labels keeps the label the notes had.
    const int label = Node.attribute("label") ? IntAttr(Node, "label", 0) : (before ? before->Label : 0);
    // Notes are cut to MaxNotesLength characters before they are stored.
    StoreNotes(playerID, Attr(Node, "notes").left(MaxNotesLength), label);
    // The timer follows one player only, so a pending save for another player is flushed at once:
    // editing A and then B within the interval saves A now and B later.
    if (FSaveNotesTimer.isActive() && FSaveNotesTag != playerID)
        SaveNotesTimerTimer();
    // Stopping and restarting resets the interval, so repeated edits of one player are sent once,
    // after the last of them.
    FSaveNotesTimer.stop();
    FSaveNotesTag = playerID;
    FSaveNotesTimer.start();
}

void PlayerNotes::View_NoteLabel(TGameProcess &, const pugi::xml_node &Node)
{
    const int label = IntAttr(Node, "id", 0);
    if (!NoteLabels::Valid(label) || !SessionModule)
        return;
    NoteLabels::Rename(SessionModule->Settings(), label, Attr(Node, "name"));
    // The new name is written out at once rather than waiting for the next settings save.
    SessionModule->SaveToRegistry();
    const QString text = GetLabelsXML();
    if (!ProcessModule || text.isEmpty())
        return;
    for (const auto &process : ProcessModule->Processes())
        if (process->FState == psLoading || process->FState == psRunning)
            Guarded("Send_Notes", [&] { ProcessModule->Send(*process, text, false); });
    // Player 0 signals a change that concerns the labels rather than one player.
    OnNotesChanged(0);
}

// --- server replies ---

void PlayerNotes::Run_GetNotes(const pugi::xml_node &Node)
{
    FollowAuthor();
    const int playerID = IntAttr(Node, "foruserid", 0);
    if (playerID <= 0)
        return;
    // An edit made while the answer was on its way wins over the stored text.
    if (FSaveNotesTimer.isActive() && FSaveNotesTag == playerID)
        return;
    const QString notes = Attr(Node, "notes");
    const int label = CleanLabel(IntAttr(Node, "label", 0));
    StoreNotes(playerID, notes, label);
    // Stored records whether the server holds anything for this player, which decides later
    // whether a clearing must be sent.
    if (Entry *e = FindEntry(playerID))
        e->Stored = !notes.isEmpty() || label != 0;
}

void PlayerNotes::Run_SaveNotes(const pugi::xml_node &Node)
{
    const int playerID = IntAttr(Node, "foruserid", 0);
    // Only confirmations of the current author's waiting saves matter; any other confirmation is
    // ignored.
    const auto it = FUnsaved.find({CurrentUser(), playerID});
    if (it == FUnsaved.end())
        return;
    const int result = IntAttr(Node, "result", -1);
    if (result != 0) {
        // The server refused this text (too long, or the player is unknown): sending it
        // again would only be refused again. The text stays in the cache.
        Logger.Log(QStringLiteral("ProcessModule.Send_SaveNotes failed: the server refused the notes about "
                                  "player %1 (result %2)")
                       .arg(playerID)
                       .arg(result),
                   1);
    }
    // Confirmed or refused, the save is dropped, so a refusal is not retried.
    FUnsaved.erase(it);
    // Clearing the flag lets the next send failure be logged again.
    FFailureLogged = false;
    if (FUnsaved.empty())
        FNotesRetryTimer.stop();
}

// --- saving ---

void PlayerNotes::SaveNotesTimerTimer()
{
    const int playerID = FSaveNotesTag;
    FSaveNotesTimer.stop();
    if (playerID <= 0)
        return;
    Entry *e = FindEntry(playerID);
    if (!e)
        return;
    // Cleared notes without a label are saved only when the server may hold something
    // to clear: notes that were never written stay unsent.
    if (e->Notes.isEmpty() && e->Label == 0 && !e->Stored && FUnsaved.count({FAuthorID, playerID}) == 0)
        return;
    // Set before sending; a send that fails still leaves the save in FUnsaved for the retry timer.
    e->Stored = !e->Notes.isEmpty() || e->Label != 0;
    Save(FAuthorID, playerID, e->Notes, e->Label);
}

void PlayerNotes::Save(int AuthorID, int PlayerID, const QString &Notes, int Label)
{
    if (AuthorID <= 0)
        return;
    // Keyed by author and player, so a newer save for the same pair replaces the one still
    // waiting.
    FUnsaved[{AuthorID, PlayerID}] = Unsaved{Notes, Label};
    // A save whose author is not the one logged in is not sent now; the retry timer sends it once
    // that author is back.
    const bool sent = AuthorID == CurrentUser() && FRequests.SaveNotes &&
                      FRequests.SaveNotes(AuthorID, PlayerID, Notes, Label);
    // Logged only once until a confirmation resets the flag, so a lost connection does not flood
    // the log.
    if (!sent && !FFailureLogged) {
        Logger.Log(QStringLiteral("ProcessModule.Send_SaveNotes failed: the notes about player %1 are kept "
                                  "and sent again")
                       .arg(PlayerID),
                   1);
        FFailureLogged = true;
    }
    // Sent or not, the save stays until the server confirms it.
    if (!FNotesRetryTimer.isActive())
        FNotesRetryTimer.start();
}

void PlayerNotes::NotesRetryTimerTimer()
{
    // Only the author's own saves can go; another player's wait until the author is back.
    const int user = CurrentUser();
    // A copy is walked so that FUnsaved may change during the sends.
    const auto waiting = FUnsaved;
    for (const auto &[key, save] : waiting)
        if (key.first == user && FRequests.SaveNotes)
            FRequests.SaveNotes(key.first, key.second, save.Notes, save.Label);
    // The timer stops only once confirmations have emptied the map.
    if (FUnsaved.empty())
        FNotesRetryTimer.stop();
}

void PlayerNotes::SaveNow()
{
    Guarded("SaveNotes", [&] {
        // Earlier saves still unconfirmed go again, except one the timer's save replaces.
        const int user = CurrentUser();
        // The player whose save is still pending is skipped here, because SaveNotesTimerTimer
        // below sends that player's newer text.
        const int waitingFor = FSaveNotesTimer.isActive() ? FSaveNotesTag : 0;
        const auto waiting = FUnsaved;
        for (const auto &[key, save] : waiting)
            if (key.first == user && key.second != waitingFor && FRequests.SaveNotes)
                FRequests.SaveNotes(key.first, key.second, save.Notes, save.Label);
        if (FSaveNotesTimer.isActive())
            SaveNotesTimerTimer();
    });
}

} // namespace cr
