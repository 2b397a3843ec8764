#pragma once

class TCashierModule;
class TLobbyModule;
class TParserModule;
class TProcessModule;
class TSessionModule;
class TTournamentModule;
class TUserModule;

namespace cr {

class RecordedHands;
class SessionStatistics;
class WaitingLists;

// Who talks to whom between the client's modules: one Link step per module, set once the
// modules it talks to exist, and its Unlink step, run before the module goes. A null
// module is skipped. The windows' links are made where the windows are built
// (app/forms/ClientApplication).
class ClientLinks {
public:
    // The process module: the lobby opens tables, has their options sent again and shows or
    // resets the all-ins.
    static void LinkProcess(TProcessModule &Process, TLobbyModule *Lobby);

    // The waiting lists: the lobby's waiting list command.
    static void LinkWaitingLists(WaitingLists &Lists, TLobbyModule *Lobby);
    static void UnlinkWaitingLists(WaitingLists &Lists, TLobbyModule *Lobby);

    // The user module:
    // - Parser: the "user" route and the user id it puts on requests.
    // - Session: whether a user is logged in, the logout on exit and the automatic login.
    // - Lobby: its login, new-account, play-chip and account-window commands and the user id
    //   and name.
    // - Process: the login state, user id, name, chat state, all-ins left and caption the
    //   tables show, and their login-first actions; login and chat changes redraw them.
    static void LinkUser(TUserModule &User, TSessionModule *Session, TParserModule *Parser,
                         TLobbyModule *Lobby, TProcessModule *Process);
    static void UnlinkUser(TUserModule &User, TSessionModule *Session, TParserModule *Parser,
                           TLobbyModule *Lobby, TProcessModule *Process);

    // The cashier module:
    // - User module: the cashier reads the login state, user id, e-mail flag and account
    //   values and uses the login-first rule, the play-chip step and the transfer request;
    //   the user module's account replies refresh the cashier window and its play-chip
    //   limit reads the cashier's play money.
    // - Lobby module: its cashier and mailing-address commands, and the balances of the
    //   lobby's player line, redrawn after each balance reply.
    // - Process module: the balances every table shows, pushed after each balance reply,
    //   and the tables' way to the cashier window.
    static void LinkCashier(TCashierModule &Cashier, TUserModule *User, TLobbyModule *Lobby,
                            TProcessModule *Process);
    static void UnlinkCashier(TCashierModule &Cashier, TUserModule *User, TLobbyModule *Lobby,
                              TProcessModule *Process);

    // The tournament module:
    // - User module: the login state, user id and caption suffix the lobbies show, the login
    //   window, and the refresh of every open tournament when the login state changes.
    // - Lobby module: a tournament row or satellite link opens a tournament lobby; the main
    //   lobby window is minimised while tournament lobbies are open and restored after.
    // - Process module: tournament tables are opened, moved and sent breaks; their options
    //   carry the tournament's rebuy state, and their "viewlobby", "autorebuy" and "addon"
    //   messages reach the tournament.
    // - Session module: the limit of open tournaments and whether the session is working.
    static void LinkTournament(TTournamentModule &Tournament, TUserModule *User, TLobbyModule *Lobby,
                               TProcessModule *Process);
    static void UnlinkTournament(TTournamentModule &Tournament, TUserModule *User, TLobbyModule *Lobby,
                                 TProcessModule *Process);

    // The session statistics: a statistics session starts with each login; the lobby's
    // statistics command shows them.
    static void LinkStatistics(SessionStatistics &Statistics, TUserModule *User, TLobbyModule *Lobby);

    // The recorded hands: the lobby's recorded hands and hand history commands.
    static void LinkRecordedHands(RecordedHands &Hands, TLobbyModule *Lobby);

    // The player notes: the player search names the label of the player's note on the
    // player found, in the player's own words for the labels.
    static void LinkNotes(TUserModule &User);
    static void UnlinkNotes(TUserModule &User);
};

} // namespace cr
