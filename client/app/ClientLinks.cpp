/*
 * Wires the client's modules to each other. Each Link function fills another module's Hooks()
 * struct with lambdas that capture the module they call. Queries use plain std::function fields,
 * and actions use Set(owner, function) slots tied to an owner. Pointer arguments may be null, and
 * the links for a missing module are skipped. The matching Unlink functions reset those fields to
 * null, to cleared slots or, for the cashier, to a default Links struct, so they have to run while
 * the captured modules still exist. Several functions also set hooks on the user module itself, so
 * the links run both ways.
 */
#include "app/ClientLinks.h"

#include "account/TUserModule.h"
#include "cashier/TCashierModule.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"
#include "net/TParserModule.h"
#include "tables/NoteLabels.h"
#include "tables/RecordedHands.h"
#include "tables/SessionStatistics.h"
#include "tables/TProcessModule.h"
#include "tables/WaitingLists.h"
#include "tournaments/TTournamentModule.h"

#include <utility>

namespace cr {

namespace {

// The cashier reads login state, ids, names and times from the user through these lambdas. They
// capture User by reference, so UnlinkCashier must reset them while User still exists.
void LinkCashierToUser(TCashierModule &Cashier, TUserModule &User)
{
    TCashierModule::Links &links = Cashier.Hooks();
    links.Logged = [&User] { return User.Logged(); };
    links.UserID = [&User] { return User.UserID(); };
    links.EmailValidated = [&User] { return User.EmailValidated(); };
    // This stores the action with the user module and then shows the login window.
    // ClearDeferredAction passes null to the same setter.
    links.DeferUntilLogin = [&User](std::function<void()> Action) {
        User.SetAfterLoginAction(std::move(Action));
        User.ShowLogin();
    };
    links.ClearDeferredAction = [&User] { User.SetAfterLoginAction(nullptr); };
    links.ShowValidateEmail.Set(&User, [&User] { User.ShowValidateEmail(); });
    links.RequestPlayChips.Set(&User, [&User] { User.RequestPlayChips(); });
    links.PlayChipsRequested = [&User] { return User.PlayChipsRequested(); };
    links.SetPlayChipsRequested = [&User](bool Value) { User.SetPlayChipsRequested(Value); };
    links.LoginName = [&User] { return User.LoginName(); };
    links.Email = [&User] { return User.Email(); };
    links.LastLoggedTime = [&User] { return User.LastLoggedTime(); };
    links.TotalLoggedSeconds = [&User] { return User.TotalLoggedSeconds(); };
    links.TransferMoney = [&User](int UserID, int Amount, const QString &ToName, const QString &FromName) {
        User.TransferMoney(UserID, Amount, ToName, FromName);
    };
    // This link points the other way: the user module's account-info signal refreshes the cashier.
    User.OnAccountInfoLoaded.Set(&Cashier, [&Cashier] { Cashier.AccountInfoChanged(); });
    User.Hooks().PlayMoneyTotal = [&Cashier] {
        // The play-money total is the balance plus the reserved amount; for example, 500 available
        // and 200 reserved gives 700.
        return Cashier.Balance(TCashierModule::PlayMoney) + Cashier.Reserved(TCashierModule::PlayMoney);
    };
}

void LinkTournamentToProcess(TTournamentModule &Tournament, TProcessModule &Process)
{
    TTournamentModule::Links &links = Tournament.Hooks();
    // The tournament-to-table calls pass every argument on unchanged and in the same order.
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
    // The process's tournament-lobby action calls StartTournament with the id and the name.
    process.ShowTournamentLobby.Set(&Tournament, [&Tournament](int TournamentID, const QString &Name) {
        Tournament.StartTournament(TournamentID, Name);
    });
    process.AutoRebuy.Set(&Tournament, [&Tournament](int TournamentID, int Value) {
        Tournament.SetAutoRebuy(TournamentID, Value);
    });
    // The process's add-on action goes through RequestRebuy with 1 as the second argument.
    process.AddOn.Set(&Tournament,
                      [&Tournament](int TournamentID) { Tournament.RequestRebuy(TournamentID, 1); });
}

} // namespace

void ClientLinks::LinkProcess(TProcessModule &Process, TLobbyModule *Lobby)
{
    // With no lobby there is nothing to link.
    if (!Lobby)
        return;
    TProcessModule *process = &Process;
    TLobbyModule::Links &lobby = Lobby->Hooks();
    // process is captured by pointer and is also the slot's owner.
    lobby.OpenTable.Set(process, [process](int ID, int Dispatcher, const QString &Name, const QString &Sub) {
        process->OpenTable(ID, Dispatcher, Name, Sub);
    });
    lobby.UpdateOptions.Set(process, [process] { process->UpdateOptions(); });
    lobby.ShowAllIns.Set(process, [process] { process->ShowAllIns(); });
    lobby.ResetAllIns.Set(process, [process] { process->ResetAllIns(); });
}

void ClientLinks::LinkWaitingLists(WaitingLists &Lists, TLobbyModule *Lobby)
{
    // The lobby's int argument is ignored, and every request shows the lobby waiting list.
    if (Lobby)
        Lobby->Hooks().RequestWaitingList.Set(&Lists, [&Lists](int) { Lists.ShowLobbyWaitingList(); });
}

void ClientLinks::UnlinkWaitingLists(WaitingLists &, TLobbyModule *Lobby)
{
    if (Lobby)
        Lobby->Hooks().RequestWaitingList.Clear();
}

void ClientLinks::LinkUser(TUserModule &User, TSessionModule *Session, TParserModule *Parser,
                           TLobbyModule *Lobby, TProcessModule *Process)
{
    TUserModule *user = &User;
    if (Parser) {
        // Parser nodes routed under "user" are handed to the user module's RunCommand.
        Parser->RegisterRoute("user", [user](const pugi::xml_node &Node) { user->RunCommand(Node); });
        Parser->SetUserIDSource([user] { return user->UserID(); });
    }
    if (Session) {
        Session->UserLoggedIn = [user] { return user->Logged(); };
        Session->LogoutUser.Set(user, [user] { user->Logout(); });
        Session->AutoLogin.Set(user, [user] { user->AutoLogin(); });
    }
    if (Lobby) {
        TLobbyModule::Links &l = Lobby->Hooks();
        l.AutoLogin.Set(user, [user] { user->AutoLogin(); });
        l.SetLastPlayChipsRequest.Set(user,
                                      [user](TDateTime Value) { user->SetLastPlayChipsRequest(Value); });
        l.ShowLogin.Set(user, [user] { user->ShowLogin(); });
        l.NewUser.Set(user, [user] { user->NewUser(); });
        l.ShowTransferFunds.Set(user, [user] { user->ShowTransferFunds(); });
        l.ShowFindPlayer.Set(user, [user] { user->ShowFindPlayer(); });
        l.ShowChangeProfile.Set(user, [user] { user->ShowChangeProfile(); });
        l.ShowChangePlayerImage.Set(user, [user] { user->ShowChangePlayerImage(); });
        l.ShowValidateEmail.Set(user, [user] { user->ShowValidateEmail(); });
        l.ShowChangePassword.Set(user, [user] { user->ShowChangePassword(); });
        l.ShowLeaderBoard.Set(user, [user](const QString &Period) { user->ShowLeaderBoard(Period); });
        l.ShowTournLeaderPoints.Set(user, [user] { user->ShowTournLeaderPoints(); });
        l.UserID = [user] { return user->UserID(); };
        // The lobby sees an empty login name whenever the user is not logged in, while the
        // process's LoginName returns the name unconditionally.
        l.LoginName = [user] { return user->Logged() ? user->LoginName() : QString(); };
    }
    if (Process) {
        TProcessModule::Links &p = Process->Hooks();
        p.Logged = [user] { return user->Logged(); };
        p.UserID = [user] { return user->UserID(); };
        p.LoginName = [user] { return user->LoginName(); };
        p.ChatAllowed = [user] { return user->ChatAllowed(); };
        p.AllInsLeft = [user] { return user->AllInsLeft(); };
        p.CaptionSuffix = [user] { return user->GetCaptionSuffix(); };
        p.ShowLogin.Set(user, [user] { user->ShowLogin(); });
        p.SetAfterLoginAction.Set(user, [user](TUserModule::Action AfterLogin) {
            user->SetAfterLoginAction(std::move(AfterLogin));
        });
        // These are set on the user module with Process as their owner, so login and chat changes
        // reach the process module.
        User.Hooks().LoginStateChanged.Set(Process, [Process] { Process->UpdateLoginState(); });
        User.Hooks().ChatStateChanged.Set(Process, [Process] { Process->UpdateChatState(); });
    }
}

void ClientLinks::UnlinkUser(TUserModule &, TSessionModule *Session, TParserModule *Parser,
                             TLobbyModule *Lobby, TProcessModule *Process)
{
    // The slots set above name the user module as their owner and fall silent once it is gone.
    if (Parser) {
        Parser->UnregisterRoute("user");
        // Both the route and the user-id source are removed, so the parser stops reaching the user
        // module.
        Parser->SetUserIDSource(nullptr);
    }
    if (Session) {
        Session->UserLoggedIn = nullptr;
        Session->LogoutUser.Clear();
        Session->AutoLogin.Clear();
    }
    if (Lobby) {
        // The lobby's UserID is replaced by a lambda that returns 0 rather than cleared. Lobby
        // calls to it still get a value after the user module is unlinked.
        Lobby->Hooks().UserID = [] { return 0; };
        Lobby->Hooks().LoginName = nullptr;
    }
    if (Process) {
        TProcessModule::Links &p = Process->Hooks();
        p.Logged = nullptr;
        p.UserID = nullptr;
        p.LoginName = nullptr;
        p.ChatAllowed = nullptr;
        p.AllInsLeft = nullptr;
        p.CaptionSuffix = nullptr;
    }
}

void ClientLinks::LinkCashier(TCashierModule &Cashier, TUserModule *User, TLobbyModule *Lobby,
                              TProcessModule *Process)
{
    if (User)
        LinkCashierToUser(Cashier, *User);
    if (Lobby) {
        Lobby->Hooks().OpenCashier.Set(&Cashier, [&Cashier] { Cashier.ShowCashier(); });
        Lobby->Hooks().OpenMailingAddress.Set(&Cashier, [&Cashier] { Cashier.ShowMailingAddress(); });
        Lobby->Hooks().BalanceSummary = [&Cashier] { return Cashier.BalanceSummary(); };
        // The cashier's balance signal is linked only when a lobby is given, and UnlinkCashier
        // clears it under the same condition.
        Cashier.OnBalancesChanged.Set(Lobby, [Lobby] { Lobby->PlayerChanged(); });
    }
    if (Process) {
        Cashier.Hooks().UpdateUserBalance.Set(Process,
                                              [Process](const TDataList &) { Process->UpdateUserBalance(); });
        // When the currency has no child in Balances, this returns false and leaves both strings
        // untouched; otherwise it fills both with text.
        Process->Hooks().Balance = [&Cashier](int CurrencyID, QString &Balance, QString &Reserved) {
            if (!Cashier.Balances().FindChild(CurrencyID))
                return false;
            Balance = Cashier.Balance(CurrencyID).ToText();
            Reserved = Cashier.Reserved(CurrencyID).ToText();
            return true;
        };
        Process->Hooks().RefreshBalance = [&Cashier] { Cashier.RefreshBalances(); };
        Process->Hooks().ShowCashier.Set(&Cashier, [&Cashier] { Cashier.ShowCashier(); });
    }
}

void ClientLinks::UnlinkCashier(TCashierModule &Cashier, TUserModule *User, TLobbyModule *Lobby,
                                TProcessModule *Process)
{
    // One assignment resets every cashier hook, including UpdateUserBalance, to a
    // default-constructed Links.
    Cashier.Hooks() = TCashierModule::Links();
    if (User) {
        User->OnAccountInfoLoaded.Clear();
        User->Hooks().PlayMoneyTotal = nullptr;
    }
    if (Lobby) {
        Lobby->Hooks().OpenCashier.Clear();
        Lobby->Hooks().OpenMailingAddress.Clear();
        Lobby->Hooks().BalanceSummary = nullptr;
        Cashier.OnBalancesChanged.Clear();
    }
    if (Process) {
        Process->Hooks().Balance = nullptr;
        Process->Hooks().RefreshBalance = nullptr;
        Process->Hooks().ShowCashier.Clear();
    }
}

void ClientLinks::LinkTournament(TTournamentModule &Tournament, TUserModule *User, TLobbyModule *Lobby,
                                 TProcessModule *Process)
{
    TTournamentModule::Links &links = Tournament.Hooks();
    if (User) {
        // Tournament queries reach the user module through the pointer given here, so User must
        // stay alive until UnlinkTournament runs.
        links.Logged = [User] { return User->Logged(); };
        links.UserID = [User] { return User->UserID(); };
        links.CaptionSuffix = [User] { return User->GetCaptionSuffix(); };
        links.ShowLogin.Set(User, [User] { User->ShowLogin(); });
        // This is set on the user side with the tournament module as its owner.
        User->Hooks().RefreshTournaments.Set(&Tournament, [&Tournament] { Tournament.RefreshAll(); });
    }
    if (Lobby) {
        links.MinimizeLobbyWindow.Set(Lobby, [Lobby] { Lobby->MinimizeLobbyWindow(); });
        links.RestoreLobbyWindow.Set(Lobby, [Lobby] { Lobby->RestoreLobbyWindow(); });
        // The lobby's tournament start and the process's tournament-lobby action both end in
        // StartTournament.
        Lobby->Hooks().StartTournament.Set(&Tournament, [&Tournament](int TournamentID, const QString &Name) {
            Tournament.StartTournament(TournamentID, Name);
        });
    }
    if (Process)
        LinkTournamentToProcess(Tournament, *Process);
    // This reads the global SessionModule on each call, not at link time. It returns -1 when there
    // is no session module or the session id is 0 or less, and the session's tournament limit
    // otherwise.
    links.SessionTournamentLimit = [] {
        return SessionModule && SessionModule->SessionID() > 0 ? SessionModule->TournamentLimit() : -1;
    };
    // This is false when there is no session module, and true only while the session's state is
    // ssWorking.
    links.SessionWorking = [] { return SessionModule && SessionModule->State() == ssWorking; };
}

void ClientLinks::UnlinkTournament(TTournamentModule &Tournament, TUserModule *User, TLobbyModule *Lobby,
                                   TProcessModule *Process)
{
    // The window factories stay: the windows library installed them.
    TTournamentModule::Links &links = Tournament.Hooks();
    // The tournament's own fields are cleared unconditionally, but the fields set on the user,
    // lobby and process modules are cleared only when that module is given.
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

void ClientLinks::LinkStatistics(SessionStatistics &Statistics, TUserModule *User, TLobbyModule *Lobby)
{
    // The user module's statistics-session hook and the lobby's statistics action are each linked
    // only if their module is present.
    if (User)
        User->Hooks().StartStatisticsSession.Set(&Statistics,
                                                 [&Statistics] { Statistics.StartStatisticsSession(); });
    if (Lobby)
        Lobby->Hooks().ShowStatistics.Set(&Statistics, [&Statistics] { Statistics.ShowStatistics(); });
}

void ClientLinks::LinkRecordedHands(RecordedHands &Hands, TLobbyModule *Lobby)
{
    if (!Lobby)
        return;
    Lobby->Hooks().ShowRecordedHands.Set(&Hands, [&Hands] { Hands.ShowRecordedHands(); });
    // Hand history from the lobby is always opened with 0 as its argument.
    Lobby->Hooks().ShowHandHistory.Set(&Hands, [&Hands] { Hands.ShowHandHistory(0); });
}

void ClientLinks::LinkNotes(TUserModule &User)
{
    User.Hooks().NoteLabelName = [](int Label) {
        // SessionModule is read each time a label name is asked for; without one, NoteLabels::Name
        // gets a null settings pointer.
        return NoteLabels::Name(SessionModule ? &SessionModule->Settings() : nullptr, Label);
    };
}

void ClientLinks::UnlinkNotes(TUserModule &User)
{
    // Only the note-label hook is cleared, because LinkNotes sets nothing else.
    User.Hooks().NoteLabelName = nullptr;
}

} // namespace cr
