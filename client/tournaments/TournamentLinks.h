#pragma once

class TLobbyModule;
class TProcessModule;
class TTournamentModule;
class TUserModule;

namespace cr {

// Joins the tournament module to the modules around it; a null module is skipped.
// - User module: the login state, user id and caption suffix the lobbies show, the login
//   window, and the refresh of every open tournament when the login state changes.
// - Lobby module: a tournament row or satellite link opens a tournament lobby; the main
//   lobby window is minimised while tournament lobbies are open and restored after.
// - Process module: tournament tables are opened, moved and sent breaks; their options
//   carry the tournament's rebuy state, and their "viewlobby", "autorebuy" and "addon"
//   messages reach the tournament.
// - Session module: the limit of open tournaments and whether the session is working.
class TournamentLinks {
public:
    static void Attach(TTournamentModule &Tournament, TUserModule *User, TLobbyModule *Lobby,
                       TProcessModule *Process);
    static void Detach(TTournamentModule &Tournament, TUserModule *User, TLobbyModule *Lobby,
                       TProcessModule *Process);
};

} // namespace cr
