/*
 * Connects the tournament module with the user, lobby and process modules in both directions, and
 * with the global session module. Attach fills the tournament module's Links with calls into the
 * given modules and sets their hooks to call the tournament module back. Detach empties the same
 * entries again. Modules passed as null are skipped in both directions, while the session links
 * are always set or cleared.
 */
#include "tournaments/TournamentLinks.h"

#include "account/TUserModule.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"
#include "tables/TProcessModule.h"
#include "tournaments/TTournamentModule.h"

namespace cr {

namespace {

// Tournament events go out to the process module through the four event slots. In the other
// direction, the process module's tables can read a tournament's options, open its lobby, set
// auto-rebuy and ask for an add-on.
void AttachProcess(TTournamentModule &Tournament, TProcessModule &Process)
{
    TTournamentModule::Links &links = Tournament.Hooks();
    links.OpenTournamentTable.Set(
        &Process, [&Process](int ProcessID, int TournamentID, int StartDuration, const QString &ProcessName,
                             const QString &TournamentName, int ActionDispatcherID) {
            Process.OpenTournamentTable(ProcessID, TournamentID, StartDuration, ProcessName, TournamentName,
                                        ActionDispatcherID);
        });
    links.ChangeTable.Set(&Process, [&Process](int OldProcessID, int NewProcessID, int TournamentID,
                                               int ActionDispatcherID, const QString &TournamentName,
                                               const QString &ProcessName, const QString &Reason) {
        Process.ChangeTable(OldProcessID, NewProcessID, TournamentID, ActionDispatcherID, TournamentName,
                            ProcessName, Reason);
    });
    links.ShowBreak.Set(&Process,
                        [&Process](int ProcessID, int Duration) { Process.ShowBreak(ProcessID, Duration); });
    links.UpdateOptions.Set(&Process, [&Process] { Process.UpdateOptions(); });

    TProcessModule::Links &process = Process.Hooks();
    process.TournamentOptions = [&Tournament](int TournamentID, bool &RebuyOrAddon, bool &AutoRebuy,
                                              bool &AddOn) {
        return Tournament.TournamentOptions(TournamentID, RebuyOrAddon, AutoRebuy, AddOn);
    };
    process.ShowTournamentLobby.Set(&Tournament, [&Tournament](int TournamentID, const QString &Name) {
        Tournament.StartTournament(TournamentID, Name);
    });
    process.AutoRebuy.Set(&Tournament, [&Tournament](int TournamentID, int Value) {
        Tournament.SetAutoRebuy(TournamentID, Value);
    });
    // An add-on is sent as a rebuy request with value 1.
    process.AddOn.Set(&Tournament,
                      [&Tournament](int TournamentID) { Tournament.RequestRebuy(TournamentID, 1); });
}

} // namespace

// Only the modules passed in are wired; a null module leaves its Links entries as they were.
void TournamentLinks::Attach(TTournamentModule &Tournament, TUserModule *User, TLobbyModule *Lobby,
                             TProcessModule *Process)
{
    TTournamentModule::Links &links = Tournament.Hooks();
    if (User) {
        links.Logged = [User] { return User->Logged(); };
        links.UserID = [User] { return User->UserID(); };
        links.CaptionSuffix = [User] { return User->GetCaptionSuffix(); };
        links.ShowLogin.Set(User, [User] { User->ShowLogin(); });
        User->Hooks().RefreshTournaments.Set(&Tournament, [&Tournament] { Tournament.RefreshAll(); });
    }
    if (Lobby) {
        links.MinimizeLobbyWindow.Set(Lobby, [Lobby] { Lobby->MinimizeLobbyWindow(); });
        links.RestoreLobbyWindow.Set(Lobby, [Lobby] { Lobby->RestoreLobbyWindow(); });
        Lobby->Hooks().StartTournament.Set(&Tournament, [&Tournament](int TournamentID, const QString &Name) {
            Tournament.StartTournament(TournamentID, Name);
        });
    }
    if (Process)
        AttachProcess(Tournament, *Process);
    links.SessionTournamentLimit = [] {
        // The session links read the global SessionModule each time they are called. When there is
        // no session module, or its session id is not positive, the limit query returns -1, which
        // the module takes as unknown.
        return SessionModule && SessionModule->SessionID() > 0 ? SessionModule->TournamentLimit() : -1;
    };
    links.SessionWorking = [] { return SessionModule && SessionModule->State() == ssWorking; };
}

// The tournament module's own links are cleared regardless of which modules are passed. The other
// modules' hooks into the tournament module are cleared only for those given.
void TournamentLinks::Detach(TTournamentModule &Tournament, TUserModule *User, TLobbyModule *Lobby,
                             TProcessModule *Process)
{
    // The window factories stay: the windows library installed them.
    TTournamentModule::Links &links = Tournament.Hooks();
    links.Logged = nullptr;
    links.UserID = nullptr;
    links.CaptionSuffix = nullptr;
    links.ShowLogin.Clear();
    links.MinimizeLobbyWindow.Clear();
    links.RestoreLobbyWindow.Clear();
    links.OpenTournamentTable.Clear();
    links.ChangeTable.Clear();
    links.ShowBreak.Clear();
    links.UpdateOptions.Clear();
    links.SessionTournamentLimit = nullptr;
    links.SessionWorking = nullptr;
    if (User)
        User->Hooks().RefreshTournaments.Clear();
    if (Lobby)
        Lobby->Hooks().StartTournament.Clear();
    if (Process) {
        TProcessModule::Links &process = Process->Hooks();
        process.TournamentOptions = nullptr;
        process.ShowTournamentLobby.Clear();
        process.AutoRebuy.Clear();
        process.AddOn.Clear();
    }
}

} // namespace cr
