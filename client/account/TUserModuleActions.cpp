// The user module's login-first actions, its pushes to the modules that show the
// login and chat state, and its timer handlers.
#include "account/TUserModule.h"

#include "core/Guarded.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"

namespace {

// Passes the module name "UserModule" and the operation name to cr::Guarded. It is used below to
// wrap the deferred login action.
template <typename Body> void Guarded(const char *Operation, Body &&Run)
{
    cr::Guarded("UserModule", Operation, std::forward<Body>(Run));
}

// True only when a session module exists and is terminating. The pushes below skip their work
// then; without a session module they always run.
bool Terminating()
{
    return SessionModule && SessionModule->State() == ssTerminating;
}

} // namespace

// --- login-first actions ---

void TUserModule::LoginFirst(const Action &Self, const Action &Work)
{
    // Logged in: the stored action is dropped and Work runs at once. Logged out: Self is stored
    // and the login is shown. After a successful login, AfterLogin starts the delay timer, whose
    // handler calls Self again. That call now finds FLogged set and runs Work. For example,
    // ShowFindPlayer while logged out shows the login, and after the login reply the find-player
    // step runs.
    if (FLogged) {
        FAfterLoginAction = nullptr;
        Work();
        return;
    }
    FAfterLoginAction = Self;
    ShowLogin();
}

void TUserModule::ShowTransferFunds()
{
    LoginFirst([this] { ShowTransferFunds(); }, [this] { FLinks.ShowTransferFunds(); });
}

void TUserModule::ShowFindPlayer()
{
    LoginFirst([this] { ShowFindPlayer(); }, [this] { FLinks.ShowFindPlayer(); });
}

void TUserModule::ShowChangePassword()
{
    LoginFirst([this] { ShowChangePassword(); }, [this] { OnShowChangePassword(); });
}

void TUserModule::ShowChangeProfile()
{
    LoginFirst([this] { ShowChangeProfile(); }, [this] { OnShowChangeProfile(); });
}

void TUserModule::ShowValidateEmail()
{
    LoginFirst([this] { ShowValidateEmail(); }, [this] { OnShowValidateEmail(); });
}

void TUserModule::ShowChangePlayerImage()
{
    LoginFirst([this] { ShowChangePlayerImage(); }, [this] { FLinks.ShowChangePlayerImage(); });
}

void TUserModule::ShowTournLeaderPoints()
{
    LoginFirst([this] { ShowTournLeaderPoints(); }, [this] { FLinks.ShowTournLeaderPoints(); });
}

void TUserModule::ShowLeaderBoard(const QString &Period)
{
    LoginFirst([this, Period] { ShowLeaderBoard(Period); },
               [this, Period] {
                   if (FRequests.GetLeaderBoard)
                       FRequests.GetLeaderBoard(Period);
               });
}

void TUserModule::ShowForgotPassword()
{
    // Offered only while logged out. OnLogin is raised before OnShowForgotPassword.
    if (FLogged)
        return;
    OnLogin();
    OnShowForgotPassword();
}

// --- pushes ---

void TUserModule::NotifyLoginState()
{
    // During termination nothing is pushed to the other modules.
    if (Terminating())
        return;
    FLinks.LoginStateChanged();
    FLinks.RefreshTournaments();
    if (LobbyModule)
        LobbyModule->RefreshDisplay();
}

void TUserModule::NotifyChatState()
{
    if (Terminating())
        return;
    FLinks.ChatStateChanged();
}

// --- timers ---

void TUserModule::LoginActionDelayTimerTimer()
{
    // Stopping first makes the timer fire once for each start.
    FLoginActionDelayTimer.stop();
    // The action may store a new deferred action (it re-checks the login), so it runs
    // from a copy.
    if (Action action = FAfterLoginAction)
        Guarded("LoginActionDelayTimerTimer", action);
}

void TUserModule::LogoutDelayTimerTimer()
{
    FLogoutDelayTimer.stop();
    // Cleared before CloseApplication, so anything that call triggers reads the player as logged
    // out.
    FLogged = false;
    if (SessionModule)
        SessionModule->CloseApplication();
}
