#pragma once

#include "core/DateTime.h"
#include "core/TCurrency.h"

#include <QObject>
#include <QString>

#include <pugixml.hpp>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TDataList;

// The target objects of the request envelope.
enum TObjectKind { okApi, okFileManager, okUser, okGameAdapter, okAccount, okTournament };

// The client's single door for XML messages. Outgoing, it wraps each request in the
// envelope <objects><object name="..."><command .../></object></objects> and hands it to
// the connection module. Incoming, it parses every message body the connection
// delivers and routes the reply object by its name to the module that registered for it.
class TParserModule : public QObject {
    Q_OBJECT
public:
    // A module's handler for one routed reply; the node is the document's "object"
    // element and is valid only during the call.
    using RouteHandler = std::function<void(const pugi::xml_node &)>;
    // Where the parser reads the logged-in user's identifier ("me" in requests).
    using UserIDSource = std::function<int()>;

    explicit TParserModule(QObject *parent = nullptr);
    ~TParserModule() override;

    // Routing table: object name (matched without regard to case) -> handler. A module
    // registers when it is created and unregisters when it is destroyed.
    void RegisterRoute(std::string_view objectName, RouteHandler handler);
    void UnregisterRoute(std::string_view objectName);

    void SetUserIDSource(UserIDSource source);
    // The settings tree the affiliate and advertisement identifiers are read from (not
    // owned; the session module's). Without one the built-in defaults are used.
    void SetSettings(const TDataList *Settings);

    // Envelope helpers for requests built as documents.
    bool XMLInit(pugi::xml_document &Doc, TObjectKind Kind, const char *Command, pugi::xml_node &Node);
    bool XMLSend(const pugi::xml_document &Doc);

    // The connection module's receive hook: routes Text and everything queued before it.
    void RunCommand(const std::string &Text);

    // True exactly when Node carries "result" = 0. Code is the result (-1 when missing or
    // not a number); when ShowError is set a failure shows the server's result text.
    bool CheckResult(const pugi::xml_node &Node, int &Code, bool ShowError);
    void ShowResultError(int Code);

    static const char *ObjectName(TObjectKind Kind);

    // Requests without the usual single-command envelope.
    bool Send_Connect(const QString &MacAddress, const QString &InternalIP, const QString &InternalHost);
    bool Send_Synchronize();
    bool Send_UpdateSummary();
    bool Send_UpdateLobby(int SubcategoryID, int ProcessID);

    // Object "api".
    bool Send_GetProcesses(int SubcategoryID);
    bool Send_GetProcessInfo(int ProcessID);
    bool Send_CustomSupport(const QString &Subject, const QString &Message);
    bool Send_GetNotes(int ForUserID);
    bool Send_SaveNotes(int ForUserID, const QString &Notes);
    // SubcategoryID is the lobby's selected subcategory: -7 tourneys, -8 sit & go's.
    bool Send_GetTournaments(int SubcategoryID);
    bool Send_GetTournamentInfo(int TournamentID);
    bool Send_GetTournamentDetails(int TournamentID);
    bool Send_GetTournamentPlayers(int TournamentID);
    bool Send_GetTournamentProcesses(int TournamentID);
    bool Send_GetLevelsInfo(int TournamentID);
    bool Send_GetLeaderBoard(const QString &Type);
    bool Send_GetLeaderPoints(const QString &FromTime, const QString &ToTime);
    bool Send_RequestHandHistory(int LastHands, int HandID, int Direction);
    // Hands: one child per recorded-hand slot (ID = order, attributes "handid", "comment").
    bool Send_SaveRecordedHands(const TDataList &Hands);
    bool Send_GetRecordedHands();
    bool Send_GetRecordedHandHistory(int HandID);
    bool Send_CheckHandID(int Order, int HandID, const QString &Comment);
    bool Send_ResetAllIn();
    bool Send_GetWaitingListInfo(int ProcessID);
    bool Send_RegisterAtWaitingList(int ProcessID, int GroupID, int PlayersCount);
    bool Send_UnregisterFromWaitingList(int ProcessID, int GroupID);

    // Object "tournament".
    bool Send_TournamentRegister(int TournamentID, const QString &Password);
    bool Send_TournamentUnregister(int TournamentID);
    bool Send_Rebuy(int TournamentID, int Value);
    bool Send_AutoRebuy(int TournamentID, int Value);

    // Object "filemanager".
    bool Send_GetProcessFiles(int ProcessID);
    bool Send_GetSystemFiles();
    bool Send_GetPlayerLogo(int UserID);

    // Object "user".
    bool Send_Register(const QString &LoginName, const QString &Password, const QString &FirstName,
                       const QString &LastName, const QString &EMail, const QString &Location,
                       bool ShowLocation, int SexID);
    bool Send_UpdateProfile(const QString &FirstName, const QString &LastName, const QString &Location,
                            bool ShowLocation, int AvatarID, int SexID);
    bool Send_transfermoneyto(int UserID, int Amount, const QString &TransferFrom, const QString &TransferTo);
    bool Send_FindPlayer(const QString &PlayerName);
    bool Send_ForgotPassword(const QString &LoginName, const QString &FirstName, const QString &LastName,
                             const QString &EMail, const QString &Location, int SexID);
    bool Send_ChangePassword(const QString &NewPassword, const QString &OldPassword);
    bool Send_ChangeEMail(const QString &EMail);
    bool Send_ValidateEmail(int ValidationCode);
    bool Send_GetProfile();
    bool Send_GetStatistics();
    bool Send_Login(const QString &LoginName, const QString &Password);
    bool Send_Logout();

    // Object "account".
    bool Send_GetHistory(int CurrencyTypeID, int TopLast, TDateTime DateStart, TDateTime DateEnd);
    bool Send_GetBalanceInfo();
    bool Send_ChangeBalance(int UserID);
    bool Send_GetMailingAddress();
    bool Send_ChangeMailingAddress(const QString &FirstName, const QString &LastName, const QString &Address1,
                                   const QString &Address2, const QString &City, const QString &Province,
                                   const QString &Zip, const QString &Phone, int StateID, int CountryID);
    // CardKind: 0 visa, 1 mastercard, 2 firepay, 3 no card.
    bool Send_Deposit(int CurrencyTypeID, int CardKind, TCurrency Amount, const QString &Number,
                      const QString &CVV, const QString &ExpMonth, const QString &ExpYear);
    bool Send_Withdrawal(int CurrencyTypeID, TCurrency Amount);

    // Object "gameadapter": a "gaaction" for the table holding one action element.
    bool Send_DeclineWaitingList(int ProcessID, const QString &Reason);
    bool Send_CheckEnter(int ProcessID);
    bool Send_procinit(int ProcessID, const QString &Password);

private:
    // Builds and sends one request inside the operation's own failure handler.
    bool Guarded(const char *Operation, int FailureLevel, const std::function<std::string()> &Build);
    bool SendText(const std::string &Text);
    void Route(std::string &Text);
    int Me() const;
    QString Setting(const QString &Name) const;

    // One parse buffer per nesting level of RunCommand (a deque keeps them in place).
    std::deque<std::string> FBuffers;
    size_t FDepth = 0;
    // Object name in lower case -> handler; a handful of entries, scanned in order.
    std::vector<std::pair<std::string, RouteHandler>> FRoutes;
    UserIDSource FUserIDSource;
    const TDataList *FSettings = nullptr;
};

// The parser module of the running client (null until created).
extern TParserModule *ParserModule;
