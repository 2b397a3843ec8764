// The request catalogue: one builder per request the client sends. Each returns true
// when the text was handed to the connection, false when not connected or on failure.
#include "net/TParserModule.h"

#include "core/TConversions.h"
#include "core/TDataList.h"
#include "net/RequestCatalogue.h"
#include "net/RequestWriter.h"

#include <stdexcept>

using cr::RequestWriter;

namespace {

// Failure level passed to Guarded by every builder here except Send_CheckEnter and Send_procinit,
// which pass 3.
constexpr int kFailLevel = 1;

// Boolean attribute text: true becomes "1" and false "0"; the user requests use it for
// showlocation.
const char *Flag(bool value)
{
    return value ? "1" : "0";
}

// Amount text for the deposit and withdrawal requests, produced by Conversions.Cur2Str and turned
// into std::string for the writer.
std::string Money(TCurrency amount)
{
    return Conversions.Cur2Str(1, 2, amount).toStdString();
}

// Date text as TConversions::DateToRequestText gives it, used for the history range.
std::string Date(TDateTime date)
{
    return TConversions::DateToRequestText(date).toStdString();
}

// The common shape: one envelope for the object holding exactly one empty element named by command
// with the given attributes. Most builders below are just this call inside Guarded.
std::string Single(const char *object, const char *command, cr::RequestAttrs attrs)
{
    return RequestWriter(object).Empty(command, attrs).Finish();
}

// A table's action: "gaaction" for the process holding the one action element.
std::string GameAction(int processID, const char *action, cr::RequestAttrs attrs)
{
    // Only actions the catalogue lists for the client are built. Any other name throws
    // std::logic_error before a writer exists, so no partial text is produced.
    if (!cr::IsClientGameAction(action))
        throw std::logic_error(std::string("game action ") + action + " is not in the catalogue");
    // Nesting is gameadapter envelope, then gaaction carrying processid, then the action element.
    // Close must name the element Open started. For example, process 12 with "gacheckenter" wraps
    // one gacheckenter element inside gaaction processid 12.
    return RequestWriter("gameadapter")
        .Open("gaaction", {{"processid", processID}})
        .Empty(action, attrs)
        .Close("gaaction")
        .Finish();
}

} // namespace

bool TParserModule::Send_Connect(const QString &MacAddress, const QString &InternalIP,
                                 const QString &InternalHost)
{
    return Guarded("Send_Connect", kFailLevel, [&] {
        // The handshake is the one message without the envelope.
        std::string text = "<connect";
        // The attributes go out in this array's order. csaid and csabuild are fixed text, the
        // affiliate and advertisement ids come from settings, and the last three values come from
        // the caller.
        const std::pair<const char *, std::string> attrs[] = {
            {"csaid", "1"},
            {"csabuild", "201003183"},
            {"affiliateid", Setting(QStringLiteral("AffiliateID")).toStdString()},
            {"advertisementid", Setting(QStringLiteral("AdvertisementID")).toStdString()},
            {"macaddress", MacAddress.toStdString()},
            {"internalip", InternalIP.toStdString()},
            {"internalhost", InternalHost.toStdString()},
        };
        // Each value is passed through RequestWriter::Escape before it is quoted; the names are
        // fixed text and are written as they are.
        for (const auto &[name, value] : attrs)
            text += std::string(" ") + name + "=\"" + RequestWriter::Escape(value) + "\"";
        // The element is closed with "/>" right after the last attribute, giving text of the form
        // <connect csaid="1" ... internalhost="..."/>.
        return text + "/>";
    });
}

bool TParserModule::Send_Synchronize()
{
    // The five lookups travel in one api envelope in this order, so a single send asks for
    // countries, states, currencies, stats and categories together. The session module counts
    // accepted replies as synchronisation steps.
    return Guarded("Send_Synchronize", kFailLevel, [] {
        return RequestWriter("api")
            .Empty("apgetcountries", {})
            .Empty("apgetstates", {})
            .Empty("apgetcurrencies", {})
            .Empty("apgetstats", {})
            .Empty("apgetcategories", {})
            .Finish();
    });
}

bool TParserModule::Send_UpdateSummary()
{
    // One empty apupdatesummary element with no attributes.
    return Guarded("Send_UpdateSummary", kFailLevel, [] { return Single("api", "apupdatesummary", {}); });
}

bool TParserModule::Send_UpdateLobby(int SubcategoryID, int ProcessID)
{
    // Builds one api envelope whose content depends on the arguments; the summary is always
    // requested first.
    return Guarded("Send_UpdateLobby", kFailLevel, [&] {
        RequestWriter writer("api");
        writer.Empty("apupdatesummary", {});
        // A subcategory of 0 or less adds nothing. So (5, 0) sends the summary plus apgetprocesses
        // with subcategoryid 5, and (0, 0) sends the summary alone.
        if (SubcategoryID > 0)
            writer.Empty("apgetprocesses", {{"subcategoryid", SubcategoryID}});
        // Likewise, a process id of 0 or less skips the process details. Two positive ids give
        // three elements in this order.
        if (ProcessID > 0)
            writer.Empty("apgetprocessinfo", {{"processid", ProcessID}});
        return writer.Finish();
    });
}

// --- object "api" ---

bool TParserModule::Send_GetProcesses(int SubcategoryID)
{
    return Guarded("Send_GetProcesses", kFailLevel, [&] {
        // Same element as the lobby refresh's second one, but sent alone and without the range
        // check: any SubcategoryID, zero or negative included, is written as given.
        return Single("api", "apgetprocesses", {{"subcategoryid", SubcategoryID}});
    });
}

bool TParserModule::Send_GetProcessInfo(int ProcessID)
{
    return Guarded("Send_GetProcessInfo", kFailLevel, [&] {
        return Single("api", "apgetprocessinfo", {{"processid", ProcessID}});
    });
}

bool TParserModule::Send_CustomSupport(const QString &Subject, const QString &Message)
{
    return Guarded("Send_CustomSupport", kFailLevel, [&] {
        // No user id is sent here, only the subject and message texts.
        return Single("api", "apcustomsupport", {{"subject", Subject}, {"message", Message}});
    });
}

bool TParserModule::Send_GetNotes(int ForUserID)
{
    return Guarded("Send_GetNotes", kFailLevel, [&] {
        // Me() supplies the requesting user and ForUserID names the player the notes are about, so
        // both ids are sent even when they are equal.
        return Single("api", "apgetnotes", {{"userid", Me()}, {"foruserid", ForUserID}});
    });
}

bool TParserModule::Send_SaveNotes(int ForUserID, const QString &Notes)
{
    return Guarded("Send_SaveNotes", kFailLevel, [&] {
        // Same pair of ids as Send_GetNotes, with the notes text as a third attribute.
        return Single("api", "apsavenotes", {{"userid", Me()}, {"foruserid", ForUserID}, {"notes", Notes}});
    });
}

bool TParserModule::Send_GetTournaments(int SubcategoryID)
{
    return Guarded("Send_GetTournaments", kFailLevel, [&] {
        // Two negative subcategory ids select a kind: -7 sends kind "1", -8 sends "2", and every
        // other id, positive ones included, sends "0". The id itself is not sent.
        const char *kind = SubcategoryID == -7 ? "1" : SubcategoryID == -8 ? "2" : "0";
        return Single("api", "togettournaments", {{"kind", kind}});
    });
}

bool TParserModule::Send_GetTournamentInfo(int TournamentID)
{
    return Guarded("Send_GetTournamentInfo", kFailLevel, [&] {
        // This and the three tournament lookups after it differ only in the element name; each
        // carries the tournament id alone.
        return Single("api", "togettournamentinfo", {{"tournamentid", TournamentID}});
    });
}

bool TParserModule::Send_GetTournamentDetails(int TournamentID)
{
    return Guarded("Send_GetTournamentDetails", kFailLevel, [&] {
        return Single("api", "togetinfo", {{"tournamentid", TournamentID}});
    });
}

bool TParserModule::Send_GetTournamentPlayers(int TournamentID)
{
    return Guarded("Send_GetTournamentPlayers", kFailLevel, [&] {
        return Single("api", "togetplayers", {{"tournamentid", TournamentID}});
    });
}

bool TParserModule::Send_GetTournamentProcesses(int TournamentID)
{
    return Guarded("Send_GetTournamentProcesses", kFailLevel, [&] {
        return Single("api", "togetprocesses", {{"tournamentid", TournamentID}});
    });
}

bool TParserModule::Send_GetLevelsInfo(int TournamentID)
{
    return Guarded("Send_GetLevelsInfo", kFailLevel, [&] {
        return Single("api", "togetlevelsinfo", {{"tournamentid", TournamentID}});
    });
}

bool TParserModule::Send_GetLeaderBoard(const QString &Type)
{
    return Guarded("Send_GetLeaderBoard", kFailLevel, [&] {
        // Type is passed through unchanged, next to the current user's id.
        return Single("api", "togetleaderboard", {{"userid", Me()}, {"type", Type}});
    });
}

bool TParserModule::Send_GetLeaderPoints(const QString &FromTime, const QString &ToTime)
{
    return Guarded("Send_GetLeaderPoints", kFailLevel, [&] {
        // Both times are sent as the caller's text, unlike Send_GetHistory, which formats
        // TDateTime values through Date.
        return Single("api", "togetleaderpoints",
                      {{"userid", Me()}, {"fromtime", FromTime}, {"totime", ToTime}});
    });
}

bool TParserModule::Send_RequestHandHistory(int LastHands, int HandID, int Direction)
{
    return Guarded("Send_RequestHandHistory", kFailLevel, [&] {
        // All three numbers go out as given; nothing is checked or defaulted here.
        return Single(
            "api", "aprequesthandhistory",
            {{"userid", Me()}, {"lasthands", LastHands}, {"handid", HandID}, {"direction", Direction}});
    });
}

bool TParserModule::Send_SaveRecordedHands(const TDataList &Hands)
{
    return Guarded("Send_SaveRecordedHands", kFailLevel, [&] {
        // Unlike Single, the element is opened here so that hand elements can be nested inside it.
        RequestWriter writer("api");
        writer.Open("apsaverecordedhands", {{"userid", Me()}});
        // Every child of Hands is visited in order. An empty list still sends the opening and
        // closing apsaverecordedhands with nothing between them.
        for (int i = 0; i < Hands.ChildCount(); ++i) {
            const TDataList *hand = Hands.GetChild(i);
            // A missing child, or one whose handid is 0 or negative, is skipped. So children with
            // handids 7, 0 and 9 send two hand elements.
            if (!hand || hand->GetInteger(QStringLiteral("handid")) <= 0)
                continue;
            // order comes from the child's own ID rather than the loop index, so skipping an entry
            // does not renumber the ones after it.
            writer.Empty("hand", {{"order", hand->ID()},
                                  {"handid", hand->GetInteger(QStringLiteral("handid"))},
                                  {"comment", hand->GetString(QStringLiteral("comment"))}});
        }
        // Close must match the Open above before Finish produces the text.
        return writer.Close("apsaverecordedhands").Finish();
    });
}

bool TParserModule::Send_GetRecordedHands()
{
    return Guarded("Send_GetRecordedHands", kFailLevel, [&] {
        return Single("api", "apgetrecordedhands", {{"userid", Me()}});
    });
}

bool TParserModule::Send_GetRecordedHandHistory(int HandID)
{
    return Guarded("Send_GetRecordedHandHistory", kFailLevel, [&] {
        return Single("api", "apgetrecordedhandhistory", {{"userid", Me()}, {"handid", HandID}});
    });
}

bool TParserModule::Send_CheckHandID(int Order, int HandID, const QString &Comment)
{
    return Guarded("Send_CheckHandID", kFailLevel, [&] {
        // Checks a single hand, using the same order, handid and comment attributes that one hand
        // element of Send_SaveRecordedHands carries.
        return Single("api", "apcheckhandid",
                      {{"userid", Me()}, {"order", Order}, {"handid", HandID}, {"comment", Comment}});
    });
}

bool TParserModule::Send_ResetAllIn()
{
    return Guarded("Send_ResetAllIn", kFailLevel, [&] {
        return Single("api", "apresetallin", {{"userid", Me()}});
    });
}

bool TParserModule::Send_GetWaitingListInfo(int ProcessID)
{
    return Guarded("Send_GetWaitingListInfo", kFailLevel, [&] {
        return Single("api", "apgetwaitinglistinfo", {{"processid", ProcessID}});
    });
}

bool TParserModule::Send_RegisterAtWaitingList(int ProcessID, int GroupID, int PlayersCount)
{
    return Guarded("Send_RegisterAtWaitingList", kFailLevel, [&] {
        // Registration, and the unregister below, identify the list by process and group; neither
        // sends the user.
        return Single("api", "apregisteratwaitinglist",
                      {{"processid", ProcessID}, {"groupid", GroupID}, {"playerscount", PlayersCount}});
    });
}

bool TParserModule::Send_UnregisterFromWaitingList(int ProcessID, int GroupID)
{
    return Guarded("Send_UnregisterFromWaitingList", kFailLevel, [&] {
        return Single("api", "apunregisterfromwaitinglist", {{"processid", ProcessID}, {"groupid", GroupID}});
    });
}

// --- object "tournament" ---

bool TParserModule::Send_TournamentRegister(int TournamentID, const QString &Password)
{
    return Guarded("Send_TournamentRegister", kFailLevel, [&] {
        // Tournament requests use the tournament envelope, not api. userid comes from Me() rather
        // than from a parameter.
        return Single("tournament", "toregister",
                      {{"tournamentid", TournamentID}, {"userid", Me()}, {"password", Password}});
    });
}

bool TParserModule::Send_TournamentUnregister(int TournamentID)
{
    return Guarded("Send_TournamentUnregister", kFailLevel, [&] {
        return Single("tournament", "tounregister", {{"tournamentid", TournamentID}, {"userid", Me()}});
    });
}

bool TParserModule::Send_Rebuy(int TournamentID, int Value)
{
    return Guarded("Send_Rebuy", kFailLevel, [&] {
        // Rebuy and auto-rebuy share one shape and differ only in the element name; Value is
        // passed through unchanged.
        return Single("tournament", "torebuy",
                      {{"tournamentid", TournamentID}, {"userid", Me()}, {"value", Value}});
    });
}

bool TParserModule::Send_AutoRebuy(int TournamentID, int Value)
{
    return Guarded("Send_AutoRebuy", kFailLevel, [&] {
        return Single("tournament", "toautorebuy",
                      {{"tournamentid", TournamentID}, {"userid", Me()}, {"value", Value}});
    });
}

// --- object "filemanager" ---

bool TParserModule::Send_GetProcessFiles(int ProcessID)
{
    return Guarded("Send_GetProcessFiles", kFailLevel, [&] {
        // The affiliate id is read from settings on every call, so a changed setting takes effect
        // on the next request.
        return Single("filemanager", "fmgetprocessfiles",
                      {{"processid", ProcessID}, {"affiliateid", Setting(QStringLiteral("AffiliateID"))}});
    });
}

bool TParserModule::Send_GetSystemFiles()
{
    return Guarded("Send_GetSystemFiles", kFailLevel, [&] {
        return Single("filemanager", "fmgetsystemfiles",
                      {{"affiliateid", Setting(QStringLiteral("AffiliateID"))}});
    });
}

bool TParserModule::Send_GetPlayerLogo(int UserID)
{
    return Guarded("Send_GetPlayerLogo", kFailLevel, [&] {
        // The player is the UserID argument, not Me(), so any player's logo can be requested.
        return Single("filemanager", "fmgetplayerlogo", {{"userid", UserID}});
    });
}

// --- object "user" ---

bool TParserModule::Send_Register(const QString &LoginName, const QString &Password, const QString &FirstName,
                                  const QString &LastName, const QString &EMail, const QString &Location,
                                  bool ShowLocation, int SexID)
{
    return Guarded("Send_Register", kFailLevel, [&] {
        // No userid is sent here. As in the handshake, the affiliate and advertisement ids are
        // read from settings.
        return Single("user", "uoregister",
                      {{"loginname", LoginName},
                       {"password", Password},
                       {"firstname", FirstName},
                       {"lastname", LastName},
                       {"email", EMail},
                       {"showlocation", Flag(ShowLocation)},
                       {"location", Location},
                       {"sexid", SexID},
                       {"affiliateid", Setting(QStringLiteral("AffiliateID"))},
                       {"advertisementid", Setting(QStringLiteral("AdvertisementID"))}});
    });
}

bool TParserModule::Send_UpdateProfile(const QString &FirstName, const QString &LastName,
                                       const QString &Location, bool ShowLocation, int AvatarID, int SexID)
{
    return Guarded("Send_UpdateProfile", kFailLevel, [&] {
        // emailalerts and buddyalerts are always sent as "0", whatever the caller's profile holds.
        return Single("user", "uoupdateprofile",
                      {{"userid", Me()},
                       {"firstname", FirstName},
                       {"lastname", LastName},
                       {"location", Location},
                       {"avatarid", AvatarID},
                       {"sexid", SexID},
                       {"showlocation", Flag(ShowLocation)},
                       {"emailalerts", "0"},
                       {"buddyalerts", "0"}});
    });
}

bool TParserModule::Send_transfermoneyto(int UserID, int Amount, const QString &TransferFrom,
                                         const QString &TransferTo)
{
    return Guarded("Send_transfermoneyto", kFailLevel, [&] {
        // Sends the UserID argument rather than Me(). The amount is a plain int here, not
        // formatted through Money as in the deposit and withdrawal.
        return Single("user", "uotransfermoneyto",
                      {{"userid", UserID},
                       {"amount", Amount},
                       {"transferfrom", TransferFrom},
                       {"transferto", TransferTo}});
    });
}

bool TParserModule::Send_FindPlayer(const QString &PlayerName)
{
    return Guarded("Send_FindPlayer", kFailLevel, [&] {
        return Single("user", "uofindplayer", {{"userid", Me()}, {"playername", PlayerName}});
    });
}

bool TParserModule::Send_ForgotPassword(const QString &LoginName, const QString &FirstName,
                                        const QString &LastName, const QString &EMail,
                                        const QString &Location, int SexID)
{
    return Guarded("Send_ForgotPassword", kFailLevel, [&] {
        // emaildirection is fixed at "1". The other attributes identify the account without a user
        // id.
        return Single("user", "uoforgotpassword",
                      {{"emaildirection", "1"},
                       {"loginname", LoginName},
                       {"firstname", FirstName},
                       {"lastname", LastName},
                       {"email", EMail},
                       {"location", Location},
                       {"sexid", SexID}});
    });
}

bool TParserModule::Send_ChangePassword(const QString &NewPassword, const QString &OldPassword)
{
    return Guarded("Send_ChangePassword", kFailLevel, [&] {
        return Single("user", "uochangepassword",
                      {{"userid", Me()}, {"newpassword", NewPassword}, {"oldpassword", OldPassword}});
    });
}

bool TParserModule::Send_ChangeEMail(const QString &EMail)
{
    return Guarded("Send_ChangeEMail", kFailLevel, [&] {
        return Single("user", "uochangeemail", {{"userid", Me()}, {"email", EMail}});
    });
}

bool TParserModule::Send_ValidateEmail(int ValidationCode)
{
    return Guarded("Send_ValidateEmail", kFailLevel, [&] {
        return Single("user", "uovalidateemail", {{"userid", Me()}, {"validationcode", ValidationCode}});
    });
}

bool TParserModule::Send_GetProfile()
{
    return Guarded("Send_GetProfile", kFailLevel, [&] {
        return Single("user", "uogetprofile", {{"userid", Me()}});
    });
}

bool TParserModule::Send_GetStatistics()
{
    return Guarded("Send_GetStatistics", kFailLevel, [&] {
        return Single("user", "uogetstatistics", {{"userid", Me()}});
    });
}

bool TParserModule::Send_Login(const QString &LoginName, const QString &Password)
{
    return Guarded("Send_Login", kFailLevel, [&] {
        // Like registration and the password reminder, login sends no userid attribute.
        return Single("user", "uologin", {{"loginname", LoginName}, {"password", Password}});
    });
}

bool TParserModule::Send_Logout()
{
    return Guarded("Send_Logout", kFailLevel, [&] { return Single("user", "uologout", {{"userid", Me()}}); });
}

// --- object "account" ---

bool TParserModule::Send_GetHistory(int CurrencyTypeID, int TopLast, TDateTime DateStart, TDateTime DateEnd)
{
    // Both dates are formatted through Date. This is the one element built with the writer's extra
    // flag rather than through Single.
    return Guarded("Send_GetHistory", kFailLevel, [&] {
        // The server reads this one element with a blank before its "/>".
        return RequestWriter("account")
            .Empty("aogethistory",
                   {{"userid", Me()},
                    {"currencytypeid", CurrencyTypeID},
                    {"toplast", TopLast},
                    {"datestart", Date(DateStart)},
                    {"dateend", Date(DateEnd)}},
                   true)
            .Finish();
    });
}

bool TParserModule::Send_GetBalanceInfo()
{
    return Guarded("Send_GetBalanceInfo", kFailLevel, [&] {
        return Single("account", "aogetbalanceinfo", {{"userid", Me()}});
    });
}

bool TParserModule::Send_ChangeBalance(int UserID)
{
    return Guarded("Send_ChangeBalance", kFailLevel, [&] {
        // Apart from UserID, every attribute here is fixed text.
        return Single("account", "aochangebalance",
                      {{"userid", UserID},
                       {"currencytypeid", "1"},
                       {"amount", "1000"},
                       {"type", "1"},
                       {"reason", "Player request"}});
    });
}

bool TParserModule::Send_GetMailingAddress()
{
    return Guarded("Send_GetMailingAddress", kFailLevel, [&] {
        return Single("account", "aogetmailingaddress", {{"userid", Me()}});
    });
}

bool TParserModule::Send_ChangeMailingAddress(const QString &FirstName, const QString &LastName,
                                              const QString &Address1, const QString &Address2,
                                              const QString &City, const QString &Province,
                                              const QString &Zip, const QString &Phone, int StateID,
                                              int CountryID)
{
    return Guarded("Send_ChangeMailingAddress", kFailLevel, [&] {
        // Attributes go out in this order, country before state, which differs from the parameter
        // order.
        return Single("account", "aochangemailingaddress",
                      {{"userid", Me()},
                       {"firstname", FirstName},
                       {"lastname", LastName},
                       {"address1", Address1},
                       {"address2", Address2},
                       {"city", City},
                       {"countryid", CountryID},
                       {"stateid", StateID},
                       {"province", Province},
                       {"zip", Zip},
                       {"phone", Phone}});
    });
}

bool TParserModule::Send_Deposit(int CurrencyTypeID, int CardKind, TCurrency Amount, const QString &Number,
                                 const QString &CVV, const QString &ExpMonth, const QString &ExpYear)
{
    return Guarded("Send_Deposit", kFailLevel, [&] {
        RequestWriter writer("account");
        // These three base attributes are shared by both forms of the deposit below.
        const cr::RequestAttrs attrs = {
            {"userid", Me()}, {"currencytypeid", CurrencyTypeID}, {"amount", Money(Amount)}};
        // Card kind 3 sends the deposit as a single empty element. Number, CVV and expiry are then
        // not sent at all.
        if (CardKind == 3)
            return writer.Empty("aodeposit", attrs).Finish();
        static const char *const cardNames[] = {"visa", "mastercard", "firepay"};
        // Kinds 0, 1 and 2 pick the card name from the table. Any other value besides 3, negative
        // ones included, sends an empty name along with the card details.
        const char *name = CardKind >= 0 && CardKind < 3 ? cardNames[CardKind] : "";
        // Card deposits open aodeposit so that the card element nests inside it. For example, kind
        // 1 yields aodeposit holding a card named "mastercard".
        return writer.Open("aodeposit", attrs)
            .Empty("card", {{"name", name},
                            {"number", Number},
                            {"cvv", CVV},
                            {"expmonth", ExpMonth},
                            {"expyear", ExpYear}})
            .Close("aodeposit")
            .Finish();
    });
}

bool TParserModule::Send_Withdrawal(int CurrencyTypeID, TCurrency Amount)
{
    return Guarded("Send_Withdrawal", kFailLevel, [&] {
        // The amount goes through Money, the same formatting Send_Deposit uses.
        return Single("account", "aowithdrawal",
                      {{"userid", Me()}, {"currencytypeid", CurrencyTypeID}, {"amount", Money(Amount)}});
    });
}

// --- object "gameadapter" ---

bool TParserModule::Send_DeclineWaitingList(int ProcessID, const QString &Reason)
{
    return Guarded("Send_DeclineWaitingList", kFailLevel, [&] {
        // The waiting-list decline travels as a table action, so "wldecline" must be in the client
        // catalogue or GameAction throws.
        return GameAction(ProcessID, "wldecline", {{"userid", Me()}, {"reason", Reason}});
    });
}

// A failed check-enter or init is a detail of the table start-up, logged at level 3.
bool TParserModule::Send_CheckEnter(int ProcessID)
{
    return Guarded("Send_CheckEnter", 3, [&] {
        // Sends the user id with the check; procinit below sends only the table password.
        return GameAction(ProcessID, "gacheckenter", {{"userid", Me()}});
    });
}

bool TParserModule::Send_procinit(int ProcessID, const QString &Password)
{
    return Guarded("Send_procinit", 3, [&] {
        return GameAction(ProcessID, "procinit", {{"password", Password}});
    });
}
