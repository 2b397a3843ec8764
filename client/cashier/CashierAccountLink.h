#pragma once

class TCashierModule;
class TUserModule;

namespace cr {

// Joins the cashier module and the user module both ways: the cashier reads the login
// state, user id, e-mail flag and account values and uses the login-first rule, the
// play-chip step and the transfer request of the user module; the user module's
// account replies refresh the cashier window and its play-chip limit reads the
// cashier's play money.
class CashierAccountLink {
public:
    static void Attach(TCashierModule &Cashier, TUserModule &User);
    static void Detach(TCashierModule &Cashier, TUserModule &User);
};

} // namespace cr
