/*
 * Keeps the player's account state and sends every account request through the replaceable
 * Requests table. By default that table forwards to the parser module's Send_ calls. The
 * remembered login moves between the enciphered settings and the credential vault:
 * LoadSavedCredentials migrates settings values into the vault when it can, and StoreCredentials
 * clears the settings whenever the vault holds the values. Operations run inside Guarded, which
 * tags failures with the module name. Free play-chip requests are gated by a play-money limit and
 * a minimum interval, using the Links clock.
 */
#include "account/TUserModule.h"

#include "account/CredentialVault.h"
#include "account/KeychainVault.h"
#include "core/ChildCommands.h"
#include "core/Guarded.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "lobby/TLobbyModule.h"
#include "net/TParserModule.h"

#include <array>
#include <exception>
#include <string_view>
#include <utility>

// Set by the constructor and cleared by the destructor only when it still points at the dying
// instance.
TUserModule *UserModule = nullptr;

// Shown by NewUser as a yes/no confirmation before the registration window.
const char *const TUserModule::AgeQuestion =
    "There is an age limit on CorvalenPoker:\r\n"
    "All players must be the legal age of majority in their jurisdiction or at least 18 years of age "
    "(whichever is greater).\r\n"
    "No persons under this age limit are permitted to use the CorvalenPoker software or services in any "
    "way.\r\n"
    "Are you old enough to meet this requirement?\r\n";

namespace {

// Keys of the remembered login in the credential store.
const QString VaultLoginKey = QStringLiteral("loginname");
// Used with VaultLoginKey; both are always written or removed as a pair.
const QString VaultPasswordKey = QStringLiteral("password");

// Supplies the "UserModule" tag so each call site names only its operation.
template <typename Body> void Guarded(const char *Operation, Body &&Run)
{
    cr::Guarded("UserModule", Operation, std::forward<Body>(Run));
}

// The static empty tree persists for the whole run, so writes made without a session module land
// in it and are never saved.
TDataList &Settings()
{
    // Without a session module (tools, some tests) the module reads an empty tree.
    static TDataList none;
    return SessionModule ? SessionModule->Settings() : none;
}

// Returns the player's answer, true for confirmation.
bool Confirm(const QString &Text)
{
    return cr::MessagePresenter().Present(TMessagePresenter::Kind::Confirm, Text, QString());
}

void Warn(const QString &Text)
{
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, Text, QString());
}

// An unset sender counts as not sent, so tests may leave entries empty.
template <typename F, typename... Args> bool Call(const F &Send, Args &&...Arguments)
{
    return Send && Send(std::forward<Args>(Arguments)...);
}

// Each lambda checks ParserModule when called, not when built, so a parser created later is still
// reached and a missing one yields false.
TUserModule::Requests ParserRequests()
{
    TUserModule::Requests r;
    r.Login = [](const QString &Name, const QString &Password) {
        return ParserModule && ParserModule->Send_Login(Name, Password);
    };
    r.Logout = [] { return ParserModule && ParserModule->Send_Logout(); };
    r.Register = [](const QString &LoginName, const QString &Password, const QString &FirstName,
                    const QString &LastName, const QString &Email, const QString &Location, bool ShowLocation,
                    int SexID) {
        return ParserModule && ParserModule->Send_Register(LoginName, Password, FirstName, LastName, Email,
                                                           Location, ShowLocation, SexID);
    };
    r.GetProfile = [] { return ParserModule && ParserModule->Send_GetProfile(); };
    r.GetStatistics = [] { return ParserModule && ParserModule->Send_GetStatistics(); };
    r.GetBalanceInfo = [] { return ParserModule && ParserModule->Send_GetBalanceInfo(); };
    r.GetMailingAddress = [] { return ParserModule && ParserModule->Send_GetMailingAddress(); };
    r.ChangePassword = [](const QString &NewPassword, const QString &OldPassword) {
        return ParserModule && ParserModule->Send_ChangePassword(NewPassword, OldPassword);
    };
    r.ForgotPassword = [](const QString &LoginName, const QString &FirstName, const QString &LastName,
                          const QString &Email, const QString &Location, int SexID) {
        return ParserModule &&
               ParserModule->Send_ForgotPassword(LoginName, FirstName, LastName, Email, Location, SexID);
    };
    r.UpdateProfile = [](const QString &FirstName, const QString &LastName, const QString &Location,
                         bool ShowLocation, int AvatarID, int SexID) {
        return ParserModule &&
               ParserModule->Send_UpdateProfile(FirstName, LastName, Location, ShowLocation, AvatarID, SexID);
    };
    r.TransferMoney = [](int UserID, int Amount, const QString &From, const QString &To) {
        return ParserModule && ParserModule->Send_transfermoneyto(UserID, Amount, From, To);
    };
    r.FindPlayer = [](const QString &Name) { return ParserModule && ParserModule->Send_FindPlayer(Name); };
    r.GetLeaderPoints = [](const QString &From, const QString &To) {
        return ParserModule && ParserModule->Send_GetLeaderPoints(From, To);
    };
    r.GetLeaderBoard = [](const QString &Type) {
        return ParserModule && ParserModule->Send_GetLeaderBoard(Type);
    };
    r.ChangeEmail = [](const QString &Email) {
        return ParserModule && ParserModule->Send_ChangeEMail(Email);
    };
    r.ValidateEmail = [](int Code) { return ParserModule && ParserModule->Send_ValidateEmail(Code); };
    r.ChangeBalance = [](int UserID) { return ParserModule && ParserModule->Send_ChangeBalance(UserID); };
    r.GetPlayerLogo = [](int UserID) { return ParserModule && ParserModule->Send_GetPlayerLogo(UserID); };
    return r;
}

} // namespace

// Publishes the instance globally only after the timers, requests and vault are set up.
TUserModule::TUserModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("UserModule"));
    DataModuleCreate();
    UserModule = this;
}

// Timers stop before state is cleared, so no timeout handler runs on a half-destroyed object.
TUserModule::~TUserModule()
{
    DataModuleDestroy();
    if (UserModule == this)
        UserModule = nullptr;
}

// The keychain vault is the default; SetCredentialVault may later replace it or remove it with
// null. Both timers are single-shot, so each fires once per start.
void TUserModule::DataModuleCreate()
{
    ResetUser();
    FAvatarID = -1;
    FRequests = ParserRequests();
    FLinks.Now = [] { return cr::Now(); };
    FVault = std::make_unique<cr::KeychainVault>();

    FLoginActionDelayTimer.setInterval(LoginActionDelay);
    FLoginActionDelayTimer.setSingleShot(true);
    FLogoutDelayTimer.setInterval(LogoutDelay);
    FLogoutDelayTimer.setSingleShot(true);
    connect(&FLoginActionDelayTimer, &QTimer::timeout, this, &TUserModule::LoginActionDelayTimerTimer);
    connect(&FLogoutDelayTimer, &QTimer::timeout, this, &TUserModule::LogoutDelayTimerTimer);
}

void TUserModule::DataModuleDestroy()
{
    FLoginActionDelayTimer.stop();
    FLogoutDelayTimer.stop();
    ResetUser();
}

// Joins the modules that exist already; the lobby, the process module and the session
// module reach the account through these hooks.
void TUserModule::SetCredentialVault(std::unique_ptr<cr::CredentialVault> Vault)
{
    // Passing null leaves only the enciphered settings as storage.
    FVault = std::move(Vault);
}

// Child elements of the routed node are matched against these names exactly; each match calls its
// reply handler.
void TUserModule::RunCommand(const pugi::xml_node &Node)
{
    using Handler = void (TUserModule::*)(const pugi::xml_node &);
    static constexpr std::array<std::pair<std::string_view, Handler>, 12> Handlers{{
        {"uoregister", &TUserModule::Do_Register},
        {"uologin", &TUserModule::Do_Login},
        {"uologout", &TUserModule::Do_Logout},
        {"uogetstatistics", &TUserModule::Do_GetStatistics},
        {"uogetprofile", &TUserModule::Do_GetProfile},
        {"uofindplayer", &TUserModule::Do_FindPlayer},
        {"uoupdateprofile", &TUserModule::Do_UpdateProfile},
        {"uochangepassword", &TUserModule::Do_ChangePassword},
        {"uoforgotpassword", &TUserModule::Do_ForgotPassword},
        {"uochangeemail", &TUserModule::Do_ChangeEmail},
        {"uovalidateemail", &TUserModule::Do_ValidateEmail},
        {"uotransfermoneyto", &TUserModule::Do_TransferMoneyTo},
    }};
    cr::RunChildCommands(*this, Node, Handlers, "UserModule", cr::NameMatch::Exact);
}

// --- account operations ---

void TUserModule::ResetUser()
{
    // Clears only the login identity and permission flags. User id, profile fields and avatar keep
    // their values.
    FLogged = false;
    FPassword.clear();
    FLoginName.clear();
    FRememberLogin = false;
    FEmailValidated = false;
    FChatAllowed = false;
}

// On success the remembered login is marked as wanted even when both values came back empty.
void TUserModule::LoadSavedCredentials()
{
    Guarded("LoadSavedCredentials", [this] {
        try {
            TDataList &settings = Settings();
            const QString storedName = settings.GetString(QLatin1String(TSettingsStore::RememberedLoginName));
            const QString storedPassword =
                settings.GetString(QLatin1String(TSettingsStore::RememberedPassword));
            QString name;
            QString password;
            // Values an older client (or this one without a credential store) left in the
            // settings come first; with a store at hand they move into it.
            const bool inSettings = !storedName.isEmpty() || !storedPassword.isEmpty();
            if (!storedName.isEmpty())
                name = TSettingsStore::DecipherCredential(settings, storedName);
            if (!storedPassword.isEmpty())
                password = TSettingsStore::DecipherCredential(settings, storedPassword);
            if (inSettings && FVault && FVault->Write(VaultLoginKey, name) &&
                FVault->Write(VaultPasswordKey, password)) {
                // Settings are cleared and saved only after both values are in the vault, so a
                // crash in between cannot lose the login.
                settings.SetString(QLatin1String(TSettingsStore::RememberedLoginName), QString());
                settings.SetString(QLatin1String(TSettingsStore::RememberedPassword), QString());
                if (SessionModule)
                    SessionModule->SaveToRegistry();
            } else if (!inSettings && FVault) {
                bool found = false;
                // The password is read only when the store answered for the name. Read clears its
                // output on failure, so a dead store leaves both empty.
                if (FVault->Read(VaultLoginKey, name, found))
                    FVault->Read(VaultPasswordKey, password, found);
            }
            FLoginName = name;
            FPassword = password;
            FRememberLogin = true;
        } catch (...) {
            FLoginName.clear();
            FPassword.clear();
            FRememberLogin = false;
            throw;
        }
    });
}

void TUserModule::StoreCredentials(const QString &Name, const QString &Password)
{
    TDataList &settings = Settings();
    // Two empty values mean forget the login. Then the vault entries are removed and the settings
    // fields emptied.
    const bool remember = !Name.isEmpty() || !Password.isEmpty();
    // With a credential store the settings hold nothing; without one (or when it
    // fails) they hold the enciphered values.
    bool inVault = false;
    if (FVault) {
        // Short-circuit: if the first write or removal fails, the second is not attempted and the
        // settings fallback is used.
        inVault = remember ? FVault->Write(VaultLoginKey, Name) && FVault->Write(VaultPasswordKey, Password)
                           : FVault->Remove(VaultLoginKey) && FVault->Remove(VaultPasswordKey);
    }
    // Settings get empty strings when the vault holds the values or nothing is remembered.
    // Otherwise, for example with no vault and name "bob", they get the enciphered name and
    // password.
    const bool plain = inVault || !remember;
    settings.SetString(QLatin1String(TSettingsStore::RememberedLoginName),
                       plain ? QString() : TSettingsStore::EncipherCredential(settings, Name));
    settings.SetString(QLatin1String(TSettingsStore::RememberedPassword),
                       plain ? QString() : TSettingsStore::EncipherCredential(settings, Password));
}

void TUserModule::SaveCredentials()
{
    Guarded("SaveCredentials", [this] {
        if (FRememberLogin)
            StoreCredentials(FLoginName, FPassword);
        else
            StoreCredentials(QString(), QString());
        // StoreCredentials only changes the tree; this writes it out.
        if (SessionModule)
            SessionModule->SaveToRegistry();
    });
}

void TUserModule::ShowLogin()
{
    // Loads only when neither value is known, so values typed in this run are not overwritten.
    if (FLoginName.isEmpty() && FPassword.isEmpty())
        LoadSavedCredentials();
    OnShowLogin();
}

void TUserModule::AutoLogin()
{
    Guarded("AutoLogin", [this] {
        // An automatic login never runs a deferred action left from earlier.
        FAfterLoginAction = nullptr;
        if (FLoginName.isEmpty() || FPassword.isEmpty())
            LoadSavedCredentials();
        // Without a complete pair no request is sent and nothing else happens.
        if (!FLoginName.isEmpty() && !FPassword.isEmpty())
            Call(FRequests.Login, FLoginName, FPassword);
    });
}

void TUserModule::Login(const QString &Name, const QString &Password, bool Remember)
{
    Guarded("Login", [&] {
        // The typed values are kept whether or not the request went out, so a reply handler and
        // SaveCredentials see them.
        Call(FRequests.Login, Name, Password);
        FLoginName = Name;
        FPassword = Password;
        FRememberLogin = Remember;
    });
}

void TUserModule::NewUser()
{
    Guarded("NewUser", [this] {
        // Declining the age question, or having no registration window to show, cancels the
        // pending login like the login window would.
        if (Confirm(QString::fromLatin1(AgeQuestion)) && OnShowRegister.IsSet())
            OnShowRegister();
        else
            CancelLogin();
    });
}

void TUserModule::Register(const QString &LoginName, const QString &Password, int SexID, bool ShowLocation,
                           const QString &Location, const QString &Email, const QString &LastName,
                           const QString &FirstName)
{
    Guarded("Register", [&] {
        Call(FRequests.Register, LoginName, Password, FirstName, LastName, Email, Location, ShowLocation,
             SexID);
        FLoginName = LoginName;
        FPassword = Password;
        // A fresh registration is never remembered until a later login asks for it.
        FRememberLogin = false;
    });
}

void TUserModule::Logout()
{
    Guarded("Logout", [this] {
        // The logout request goes out only for a logged-in session; local state is reset and
        // pushed in every case.
        if (FLogged)
            Call(FRequests.Logout);
        FLogged = false;
        FUserID = 0;
        NotifyLoginState();
    });
}

void TUserModule::CancelLogin()
{
    // Drops any action waiting on a login, then redraws the login state.
    FAfterLoginAction = nullptr;
    NotifyLoginState();
}

void TUserModule::ChangePassword(const QString &OldPassword, const QString &NewPassword, bool Remember)
{
    Guarded("ChangePassword", [&] {
        // The request takes the new password first. The new password is stored and saved at once,
        // before the server's reply.
        Call(FRequests.ChangePassword, NewPassword, OldPassword);
        FPassword = NewPassword;
        FRememberLogin = Remember;
        SaveCredentials();
    });
}

void TUserModule::ForgotPassword(const QString &LoginName, const QString &FirstName, int SexID,
                                 const QString &Location, const QString &Email, const QString &LastName)
{
    // Reorders the window's arguments into the request's order: login, names, e-mail, location,
    // sex.
    Guarded("ForgotPassword",
            [&] { Call(FRequests.ForgotPassword, LoginName, FirstName, LastName, Email, Location, SexID); });
}

void TUserModule::UpdateProfile(const QString &FirstName, const QString &LastName, int SexID,
                                bool ShowLocation, const QString &Location)
{
    Guarded("UpdateProfile", [&] {
        // Only the two default avatars follow the sex; a chosen picture stays.
        int avatar = FAvatarID;
        if (SexID == 1 && FAvatarID == 2)
            avatar = 1;
        else if (SexID == 2 && FAvatarID == 1)
            avatar = 2;
        Call(FRequests.UpdateProfile, FirstName, LastName, Location, ShowLocation, avatar, SexID);
    });
}

void TUserModule::TransferMoney(int UserID, int Amount, const QString &ToName, const QString &FromName)
{
    // The request takes the sender before the recipient, the reverse of this method's parameter
    // order.
    Guarded("TransferMoney", [&] { Call(FRequests.TransferMoney, UserID, Amount, FromName, ToName); });
}

void TUserModule::FindPlayer(const QString &PlayerName)
{
    Guarded("FindPlayer", [&] { Call(FRequests.FindPlayer, PlayerName); });
}

void TUserModule::GetLeaderPoints(const QString &FromTime, const QString &ToTime)
{
    Guarded("GetLeaderPoints", [&] { Call(FRequests.GetLeaderPoints, FromTime, ToTime); });
}

void TUserModule::ChangeEmail(const QString &Email)
{
    Guarded("ChangeEmail", [&] { Call(FRequests.ChangeEmail, Email); });
}

bool TUserModule::ValidateEmail(int Code)
{
    bool sent = false;
    // The result tells only whether the request was sent, not whether the code was accepted.
    Guarded("ValidateEmail", [&] { sent = Call(FRequests.ValidateEmail, Code); });
    return sent;
}

bool TUserModule::RequestProfile()
{
    bool sent = false;
    Guarded("RequestProfile", [&] { sent = Call(FRequests.GetProfile); });
    return sent;
}

void TUserModule::RequestPlayChips()
{
    Guarded("RequestPlayChips", [this] {
        if (!FLogged) {
            // The deferred action is this method itself, so the full checks run again after login.
            FAfterLoginAction = [this] { RequestPlayChips(); };
            ShowLogin();
            return;
        }
        // Cleared first, so it stays false on every path that ends without sending.
        FPlayChipsRequested = false;
        // Proceeds only when the lobby flagged a request for more chips, and consumes that flag.
        if (!LobbyModule || !LobbyModule->MoreChipsRequested())
            return;
        LobbyModule->SetMoreChipsRequested(false);
        // Without a cashier link the default TCurrency is compared against the limit.
        const TCurrency total = FLinks.PlayMoneyTotal ? FLinks.PlayMoneyTotal() : TCurrency();
        if (total >= TCurrency::FromInteger(PlayChipsLimit)) {
            Warn(QStringLiteral(
                "You can only request play chips if your balance is less than 200 play chips"));
            return;
        }
        const TDateTime now = FLinks.Now ? FLinks.Now() : cr::Now();
        // The interval in days: 20 / 1440 ≈ 0.013889.
        const TDateTime interval = PlayChipsIntervalMinutes / (24.0 * 60.0);
        // A millisecond of slack: the date-time is a double of days, and exactly twenty
        // minutes must pass.
        if (now + 1.0 / (24.0 * 3600.0 * 1000.0) < FLastPlayChipsRequest + interval) {
            Warn(QStringLiteral("You can only request more play chips 3 times per hour"));
            return;
        }
        // The time is recorded before the send, so a failed send still starts a new interval.
        FLastPlayChipsRequest = now;
        FPlayChipsRequested = true;
        Call(FRequests.ChangeBalance, FUserID);
    });
}

QString TUserModule::GetCaptionSuffix() const
{
    // Empty outside diagnostics mode; otherwise something like " :: (server time) SessionID=5,
    // UserName=\"bob\", UserID=7".
    if (!SessionModule || !TLogger::IsDiagnosticsMode(SessionModule->Settings()))
        return {};
    QString text = QStringLiteral(" :: (") + (LobbyModule ? LobbyModule->ServerTime() : QString()) +
                   QStringLiteral(") SessionID=") + QString::number(SessionModule->SessionID()) +
                   QStringLiteral(", ");
    if (FLogged)
        text += QStringLiteral("UserName=\"") + FLoginName + QStringLiteral("\", UserID=") +
                QString::number(FUserID);
    else
        text += QStringLiteral("Not logged");
    return text;
}
