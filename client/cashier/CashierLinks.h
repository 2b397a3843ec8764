#pragma once

class TCashierModule;
class TLobbyModule;
class TProcessModule;
class TUserModule;

namespace cr {

// Joins the cashier module to the modules around it; a null module is skipped.
// - User module: the cashier reads the login state, user id, e-mail flag and account
//   values and uses the login-first rule, the play-chip step and the transfer request;
//   the user module's account replies refresh the cashier window and its play-chip
//   limit reads the cashier's play money.
// - Lobby module: its cashier and mailing-address commands.
// - Process module: the balances every table shows, pushed after each balance reply,
//   and the tables' way to the cashier window.
class CashierLinks {
public:
    static void Attach(TCashierModule &Cashier, TUserModule *User, TLobbyModule *Lobby,
                       TProcessModule *Process);
    static void Detach(TCashierModule &Cashier, TUserModule *User, TLobbyModule *Lobby,
                       TProcessModule *Process);
};

} // namespace cr
