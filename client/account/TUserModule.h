#pragma once

#include "account/CredentialVault.h"
#include "core/DateTime.h"
#include "core/TCurrency.h"
#include "core/TEventSlot.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <pugixml.hpp>

#include <functional>
#include <memory>

// The user module: the player's account state (logged in or not, user id, login name
// and password in use, remembered credentials, profile, statistics, e-mail and chat
// flags, all-ins left). It sends every account request, handles the replies routed
// to the object "user", and tells the account windows through event slots. Actions
// that need a logged-in user show the login window first and run by themselves 500 ms
// after the next successful login; free play chips are rate-limited here.
//
// A module: no window header is included. Windows set the slots below when created and
// clear them when destroyed; windows of other parts are reached through Links.
class TUserModule : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    static constexpr int LoginActionDelay = 500;
    static constexpr int LogoutDelay = 3000;
    // Free play chips: granted below this play-money total, at most once per interval.
    static constexpr int PlayChipsLimit = 200;
    static constexpr int PlayChipsIntervalMinutes = 20;

    // The requests the module sends; by default the parser module's Send_ operations.
    // Tests replace them to see what would go on the wire.
    struct Requests {
        std::function<bool(const QString &LoginName, const QString &Password)> Login;
        std::function<bool()> Logout;
        std::function<bool(const QString &LoginName, const QString &Password, const QString &FirstName,
                           const QString &LastName, const QString &Email, const QString &Location,
                           bool ShowLocation, int SexID)>
            Register;
        std::function<bool()> GetProfile;
        std::function<bool()> GetStatistics;
        std::function<bool()> GetBalanceInfo;
        std::function<bool()> GetMailingAddress;
        std::function<bool(const QString &NewPassword, const QString &OldPassword)> ChangePassword;
        std::function<bool(const QString &LoginName, const QString &FirstName, const QString &LastName,
                           const QString &Email, const QString &Location, int SexID)>
            ForgotPassword;
        std::function<bool(const QString &FirstName, const QString &LastName, const QString &Location,
                           bool ShowLocation, int AvatarID, int SexID)>
            UpdateProfile;
        std::function<bool(int UserID, int Amount, const QString &TransferFrom, const QString &TransferTo)>
            TransferMoney;
        std::function<bool(const QString &PlayerName)> FindPlayer;
        std::function<bool(const QString &FromTime, const QString &ToTime)> GetLeaderPoints;
        std::function<bool(const QString &Type)> GetLeaderBoard;
        std::function<bool(const QString &Email)> ChangeEmail;
        std::function<bool(int Code)> ValidateEmail;
        std::function<bool(int UserID)> ChangeBalance;
        std::function<bool(int UserID)> GetPlayerLogo;
    };

    // Work of other parts the module hands on. Each owner sets its entries when it is
    // created; an empty entry is skipped.
    struct Links {
        // Windows of other parts, shown by the login-first actions.
        TEventSlot<> ShowTransferFunds;
        TEventSlot<> ShowFindPlayer;
        TEventSlot<> ShowChangePlayerImage;
        TEventSlot<> ShowTournLeaderPoints;
        // Tournament module: refresh every open tournament lobby window.
        TEventSlot<> RefreshTournaments;
        // Process module: a statistics session starts with each login; the tables redraw
        // after the login state or the chat permission changed.
        TEventSlot<> StartStatisticsSession;
        TEventSlot<> LoginStateChanged;
        TEventSlot<> ChatStateChanged;
        // Cashier module: play money held (balance plus reserved of currency 1).
        std::function<TCurrency()> PlayMoneyTotal;
        // The clock of the play-chip rate limit.
        std::function<TDateTime()> Now;
        // Player notes: the player's own name for a note label (1 … 6).
        std::function<QString(int Label)> NoteLabelName;
    };

    explicit TUserModule(QObject *parent = nullptr);
    ~TUserModule() override;

    void SetRequests(Requests Senders) { FRequests = std::move(Senders); }
    Links &Hooks() { return FLinks; }
    // Where the remembered login is kept when the desktop offers a credential store;
    // null means the enciphered settings only.
    void SetCredentialVault(std::unique_ptr<cr::CredentialVault> Vault);
    cr::CredentialVault *CredentialVault() const { return FVault.get(); }

    // The routed handler for the object "user".
    void RunCommand(const pugi::xml_node &Node);

    // Account operations.
    void ResetUser();
    void LoadSavedCredentials();
    void SaveCredentials();
    void ShowLogin();
    void AutoLogin();
    void Login(const QString &Name, const QString &Password, bool Remember);
    void NewUser();
    void Register(const QString &LoginName, const QString &Password, int SexID, bool ShowLocation,
                  const QString &Location, const QString &Email, const QString &LastName,
                  const QString &FirstName);
    void Logout();
    void CancelLogin();
    void SetAfterLoginAction(Action AfterLogin) { FAfterLoginAction = std::move(AfterLogin); }
    void ChangePassword(const QString &OldPassword, const QString &NewPassword, bool Remember);
    void ForgotPassword(const QString &LoginName, const QString &FirstName, int SexID,
                        const QString &Location, const QString &Email, const QString &LastName);
    void UpdateProfile(const QString &FirstName, const QString &LastName, int SexID, bool ShowLocation,
                       const QString &Location);
    void TransferMoney(int UserID, int Amount, const QString &ToName, const QString &FromName);
    void FindPlayer(const QString &PlayerName);
    void GetLeaderPoints(const QString &FromTime, const QString &ToTime);
    void ChangeEmail(const QString &Email);
    bool ValidateEmail(int Code);
    bool RequestProfile();
    void RequestPlayChips();
    QString GetCaptionSuffix() const;
    void SetLastPlayChipsRequest(TDateTime Value) { FLastPlayChipsRequest = Value; }
    void SetPlayChipsRequested(bool Value) { FPlayChipsRequested = Value; }

    // Login-first actions: run at once when logged in, otherwise remembered and run
    // 500 ms after the next successful login.
    void ShowTransferFunds();
    void ShowFindPlayer();
    void ShowChangePassword();
    void ShowChangeProfile();
    void ShowValidateEmail();
    void ShowChangePlayerImage();
    void ShowTournLeaderPoints();
    // Period: "thisweek", "previousweek", "thismonth", "previousmonth", "thisyear", "previousyear".
    void ShowLeaderBoard(const QString &Period);
    // Only while logged out: closes the login window as after a success, then shows the
    // forgotten-password window.
    void ShowForgotPassword();

    // Pushes of the login and chat state to the modules that show them.
    void NotifyLoginState();
    void NotifyChatState();

    // Timer handlers.
    void LoginActionDelayTimerTimer();
    void LogoutDelayTimerTimer();

    // Read access.
    bool Logged() const { return FLogged; }
    int UserID() const { return FUserID; }
    // The token the server handed this login for the upload web service; empty when logged out.
    QString UploadToken() const { return FLogged ? FUploadToken : QString(); }
    const QString &LoginName() const { return FLoginName; }
    const QString &Password() const { return FPassword; }
    bool RememberLogin() const { return FRememberLogin; }
    bool HasAfterLoginAction() const { return static_cast<bool>(FAfterLoginAction); }
    const QString &Email() const { return FEmail; }
    int SexID() const { return FSexID; }
    const QString &Location() const { return FLocation; }
    const QString &FirstName() const { return FFirstName; }
    const QString &LastName() const { return FLastName; }
    bool ShowLocation() const { return FShowLocation; }
    int TotalLoggedSeconds() const { return FTotalLoggedSeconds; }
    const QString &LastLoggedTime() const { return FLastLoggedTime; }
    bool EmailValidated() const { return FEmailValidated; }
    bool ChatAllowed() const { return FChatAllowed; }
    int AllInsLeft() const { return FAllInsLeft; }
    int AvatarID() const { return FAvatarID; }
    TDateTime LastPlayChipsRequest() const { return FLastPlayChipsRequest; }
    bool PlayChipsRequested() const { return FPlayChipsRequested; }
    QTimer &LoginActionDelayTimer() { return FLoginActionDelayTimer; }
    QTimer &LogoutDelayTimer() { return FLogoutDelayTimer; }

    // Event slots of the account windows (and the cashier's OnAccountInfoLoaded).
    TEventSlot<> OnLogin;
    TEventSlot<> OnLoginFailed;
    TEventSlot<> OnShowLogin;
    TEventSlot<> OnRegistered;
    TEventSlot<> OnRegisterFailed;
    TEventSlot<> OnShowRegister;
    TEventSlot<> OnShowForgotPassword;
    TEventSlot<> OnForgotPasswordSent;
    TEventSlot<> OnForgotPasswordFailed;
    TEventSlot<> OnShowChangePassword;
    TEventSlot<> OnPasswordChanged;
    TEventSlot<> OnPasswordChangeFailed;
    TEventSlot<> OnShowChangeProfile;
    TEventSlot<> OnProfileUpdated;
    TEventSlot<> OnProfileUpdateFailed;
    TEventSlot<> OnProfileLoaded;
    TEventSlot<> OnShowValidateEmail;
    TEventSlot<> OnEmailValidated;
    TEventSlot<> OnEmailValidationFailed;
    TEventSlot<> OnEmailStateLoaded;
    TEventSlot<> OnAccountInfoLoaded;

    // Message texts.
    static const char *const AgeQuestion;

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    void AfterLogin();
    // Runs Work when logged in; otherwise keeps Self as the deferred action and shows login.
    void LoginFirst(const Action &Self, const Action &Work);
    bool Check(const pugi::xml_node &Node, bool ShowError) const;
    void StoreCredentials(const QString &Name, const QString &Password);

    // Reply handlers.
    void Do_Register(const pugi::xml_node &Node);
    void Do_Login(const pugi::xml_node &Node);
    void Do_Logout(const pugi::xml_node &Node);
    void Do_GetStatistics(const pugi::xml_node &Node);
    void Do_GetProfile(const pugi::xml_node &Node);
    void Do_FindPlayer(const pugi::xml_node &Node);
    void Do_UpdateProfile(const pugi::xml_node &Node);
    void Do_ChangePassword(const pugi::xml_node &Node);
    void Do_ForgotPassword(const pugi::xml_node &Node);
    void Do_ChangeEmail(const pugi::xml_node &Node);
    void Do_ValidateEmail(const pugi::xml_node &Node);
    void Do_TransferMoneyTo(const pugi::xml_node &Node);

    bool FLogged = false;
    QString FPassword;
    QString FLoginName;
    bool FRememberLogin = false;
    int FUserID = 0;
    QString FUploadToken;
    Action FAfterLoginAction;
    QString FEmail;
    int FSexID = 0;
    QString FLocation;
    QString FFirstName;
    QString FLastName;
    bool FShowLocation = false;
    int FTotalLoggedSeconds = 0;
    QString FLastLoggedTime;
    bool FEmailValidated = false;
    bool FChatAllowed = false;
    int FAllInsLeft = 0;
    int FAvatarID = -1;
    TDateTime FLastPlayChipsRequest = 0;
    bool FPlayChipsRequested = false;

    QTimer FLoginActionDelayTimer;
    QTimer FLogoutDelayTimer;
    Requests FRequests;
    Links FLinks;
    std::unique_ptr<cr::CredentialVault> FVault;
};

// The one user module of the client (null outside its lifetime).
extern TUserModule *UserModule;
