// The user module's reply handlers: one per element of the object "user".
#include "account/TUserModule.h"

#include "core/ResultText.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/Variant.h"
#include "lobby/TLobbyModule.h"
#include "net/TParserModule.h"

namespace {

QString Text(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).value());
}

bool Has(const pugi::xml_node &Node, const char *Name)
{
    return !Node.attribute(Name).empty();
}

// A numeric attribute never fails: missing or unreadable gives Default.
int Integer(const pugi::xml_node &Node, const char *Name, int Default = 0)
{
    // A missing attribute returns Default without parsing. For example, "12" gives 12 and "abc"
    // gives Default.
    if (!Has(Node, Name))
        return Default;
    std::int32_t value = 0;
    return cr::Variant(Text(Node, Name)).ToInteger(value) ? value : Default;
}

bool Flag(const pugi::xml_node &Node, const char *Name)
{
    // Only the exact text "1" is true; "0", "true" or a missing attribute give false.
    return Text(Node, Name) == QLatin1String("1");
}

void Inform(const QString &Text)
{
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Info, Text, QString());
}

} // namespace

// The parser's result check; without a parser (tests of the module alone) the same
// rule with the same server texts.
bool TUserModule::Check(const pugi::xml_node &Node, bool ShowError) const
{
    int code = -1;
    // With a parser, the result code and any error message are left to it. Otherwise a result of 0
    // is success, and any other code shows its ResultText when ShowError is set.
    if (ParserModule)
        return ParserModule->CheckResult(Node, code, ShowError);
    code = cr::ReplyResultCode(Node);
    if (code != 0 && ShowError)
        Inform(ResultText(code));
    return code == 0;
}

void TUserModule::Do_Login(const pugi::xml_node &Node)
{
    // Reset before the check, so a failed reply leaves the module logged out with no user id.
    FUserID = 0;
    FLogged = false;
    if (Check(Node, true)) {
        Logger.Log(QStringLiteral("User logged as ") + FLoginName, 2);
        FUserID = Integer(Node, "userid");
        // A success reply without a positive userid still counts as not logged in. For example,
        // userid "0" or no userid gives 0, and AfterLogin then takes its failure path.
        FLogged = FUserID > 0;
        FUploadToken = Text(Node, "uploadtoken");
        // The login reply decides the flag alone: without the attribute it is false
        // until a profile says otherwise.
        FEmailValidated = Has(Node, "emailvalidated") && Flag(Node, "emailvalidated");
        NotifyLoginState();
    }
    // Runs on success and on failure. It saves or clears the credentials and raises the login
    // events.
    AfterLogin();
}

void TUserModule::Do_Register(const pugi::xml_node &Node)
{
    FUserID = 0;
    FLogged = false;
    if (Check(Node, true)) {
        Logger.Log(QStringLiteral("User registered and logged as ") + FLoginName, 2);
        FUserID = Integer(Node, "userid");
        FLogged = FUserID > 0;
        FUploadToken = Text(Node, "uploadtoken");
        // OnRegistered is raised before the remember flag is set and before the login state is
        // pushed.
        OnRegistered();
        // A new account's credentials are always remembered.
        FRememberLogin = true;
        NotifyLoginState();
    } else {
        // A failed registration raises OnRegisterFailed here and then OnLoginFailed from
        // AfterLogin.
        OnRegisterFailed();
    }
    AfterLogin();
}

void TUserModule::AfterLogin()
{
    // Saved before the failure branch clears the name, password and remember flag.
    SaveCredentials();
    if (FLogged) {
        // Each request is sent only if its sender is set; the four go out in this order.
        for (const auto &send : {FRequests.GetProfile, FRequests.GetStatistics, FRequests.GetBalanceInfo,
                                 FRequests.GetMailingAddress}) {
            if (send)
                send();
        }
        OnLogin();
        // This timer's handler runs the action that LoginFirst stored before the login.
        FLoginActionDelayTimer.start();
        FLinks.StartStatisticsSession();
        return;
    }
    // Failure clears the id and the credentials, so a later login starts from nothing.
    FUserID = 0;
    FLoginName.clear();
    FPassword.clear();
    FRememberLogin = false;
    OnLoginFailed();
}

void TUserModule::Do_Logout(const pugi::xml_node &Node)
{
    // The timer runs while the modal warning is open: the client closes 3 s after the
    // server's logout whether or not the player has read the reason.
    FLogoutDelayTimer.start();
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, Text(Node, "reason"), QString());
}

void TUserModule::Do_GetStatistics(const pugi::xml_node &Node)
{
    // No error is shown for this background load; a failed reply leaves the old values in place.
    if (!Check(Node, false))
        return;
    FLastLoggedTime = Text(Node, "lastloggedtime");
    FTotalLoggedSeconds = Integer(Node, "totalloggedseconds");
    OnAccountInfoLoaded();
}

void TUserModule::Do_GetProfile(const pugi::xml_node &Node)
{
    if (!Check(Node, false))
        return;
    FFirstName = Text(Node, "firstname");
    FLastName = Text(Node, "lastname");
    FEmail = Text(Node, "email");
    FLocation = Text(Node, "location");
    FShowLocation = Flag(Node, "showlocation");
    FAvatarID = Integer(Node, "avatarid");
    FSexID = Integer(Node, "sexid");
    // Only these two flags keep their value when the attribute is missing. Every other field is
    // overwritten, a missing one with an empty text, 0 or false.
    if (Has(Node, "emailvalidated"))
        FEmailValidated = Flag(Node, "emailvalidated");
    if (Has(Node, "chatallow"))
        FChatAllowed = Flag(Node, "chatallow");
    FAllInsLeft = Integer(Node, "leftallins");
    OnProfileLoaded();
    OnEmailStateLoaded();
    OnAccountInfoLoaded();
    if (LobbyModule)
        LobbyModule->RefreshDisplay();
    NotifyChatState();
}

void TUserModule::Do_FindPlayer(const pugi::xml_node &Node)
{
    const int code = Integer(Node, "result");
    // The -1 default keeps a reply without gameprocessid out of both branches below, so result 1
    // then shows nothing.
    const int process = Integer(Node, "gameprocessid", -1);
    if (code == 0) {
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, QStringLiteral("User not found..."),
                                       QString());
    }
    // The label of the player's own note on the one found, as a last line.
    const int label = Integer(Node, "notelabel", 0);
    // Example: notelabel 3 with a name callback set appends "Your note label: " and the name on
    // its own line. A label of 0, a missing label or an empty name adds nothing.
    const QString labelName = label > 0 && FLinks.NoteLabelName ? FLinks.NoteLabelName(label) : QString();
    const QString labelLine =
        labelName.isEmpty() ? QString() : QStringLiteral("\r\nYour note label: ") + labelName;
    if (code == 1 && process == 0) {
        Inform(QStringLiteral("User registered, but not available now.") + labelLine);
    } else if (code == 1 && process > 0) {
        Inform(QStringLiteral("User location is:\r\nCategory: ") + Text(Node, "subcategoryname") +
               QStringLiteral("\r\nTable: ") + Text(Node, "gameprocessname") + labelLine);
    }
}

void TUserModule::Do_UpdateProfile(const pugi::xml_node &Node)
{
    if (Check(Node, false)) {
        // The profile is requested again, so its reply refreshes the stored fields and raises
        // OnProfileLoaded.
        RequestProfile();
        OnProfileUpdated();
    } else {
        OnProfileUpdateFailed();
    }
}

void TUserModule::Do_ChangePassword(const pugi::xml_node &Node)
{
    if (Check(Node, false))
        OnPasswordChanged();
    else
        OnPasswordChangeFailed();
}

void TUserModule::Do_ForgotPassword(const pugi::xml_node &Node)
{
    if (Check(Node, false))
        OnForgotPasswordSent();
    else
        OnForgotPasswordFailed();
}

void TUserModule::Do_ChangeEmail(const pugi::xml_node &Node)
{
    if (Check(Node, true))
        Inform(QStringLiteral("The validation code has been send to your e-mail address."));
    // Runs whatever the result, so the stored email state is reloaded from the server.
    RequestProfile();
}

void TUserModule::Do_ValidateEmail(const pugi::xml_node &Node)
{
    if (Check(Node, false)) {
        // Set at once. The profile reply requested below can overwrite it if that reply carries
        // emailvalidated.
        FEmailValidated = true;
        OnEmailValidated();
    } else {
        OnEmailValidationFailed();
    }
    RequestProfile();
}

void TUserModule::Do_TransferMoneyTo(const pugi::xml_node &Node)
{
    if (Check(Node, true))
        Inform(QStringLiteral("Transfer added to order successfully"));
}
