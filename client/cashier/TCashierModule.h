#pragma once

#include "core/DateTime.h"
#include "core/TCurrency.h"
#include "core/TEventSlot.h"

#include <QObject>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>

class TDataList;

// The cashier module: the player's money. It keeps the balance of every currency type,
// the countries and states that mailing addresses use, the player's mailing address and
// the last transaction history per currency. It handles the replies routed to the object
// "cashier", sends the cashier requests the windows do not send themselves, and gates
// the deposit and cash-out windows behind a mailing address and a validated e-mail.
//
// A module: no window header is included. Windows set the event slots below when they
// are created; the user and process modules are reached through Links.
class TCashierModule : public QObject {
    Q_OBJECT
public:
    // Currency types as the server numbers them.
    static constexpr int PlayMoney = 1;
    static constexpr int RealMoney = 2;
    static constexpr int BonusMoney = 3;
    static constexpr int LoyaltyPoints = 4;
    // Transactions asked for when the history is opened for the first time.
    static constexpr int DefaultTopLast = 10;

    static constexpr const char *MailingAddressWarning =
        "You need to fill out your mailing address before you can buy chips or cash out!";
    static constexpr const char *ValidateEmailWarning = "Please validate your email address.";
    static constexpr const char *PlayChipsCredited =
        "Your play money balance has been credited with 1000 play chips.";

    // The requests the module sends; by default the parser module's Send_ operations.
    // Tests replace them to see what would go on the wire.
    struct Requests {
        std::function<bool()> GetBalanceInfo;
        std::function<bool()> GetMailingAddress;
        std::function<bool(const QString &FirstName, const QString &LastName, const QString &Address1,
                           const QString &Address2, const QString &City, const QString &Province,
                           const QString &Zip, const QString &Phone, int StateID, int CountryID)>
            ChangeMailingAddress;
        std::function<bool(int CurrencyTypeID, TCurrency Amount)> Withdrawal;
        std::function<bool(int CurrencyTypeID, int TopLast, TDateTime DateStart, TDateTime DateEnd)>
            GetHistory;
    };

    // What the module needs of the user module, the process module and the session
    // protocol. The application wires them once those modules exist; an empty entry
    // reads as "nobody logged in" or is skipped.
    struct Links {
        std::function<bool()> Logged;
        std::function<int()> UserID;
        std::function<bool()> EmailValidated;
        // Login-first: keep the action to run after the next login and show the login
        // window; clear the kept action.
        std::function<void(std::function<void()>)> DeferUntilLogin;
        std::function<void()> ClearDeferredAction;
        TEventSlot<> ShowValidateEmail;
        // The play-chip step after each balance reply, and its "just granted" flag.
        TEventSlot<> RequestPlayChips;
        std::function<bool()> PlayChipsRequested;
        std::function<void(bool)> SetPlayChipsRequested;
        // The process module sends the balances to every open table.
        TEventSlot<const TDataList &> UpdateUserBalance;
        // One synchronisation step counted (only while a synchronisation runs).
        TEventSlot<> SyncStep;
        // Account values the cashier windows show and the transfer window uses.
        std::function<QString()> LoginName;
        std::function<QString()> Email;
        std::function<QString()> LastLoggedTime;
        std::function<int()> TotalLoggedSeconds;
        std::function<void(int UserID, int Amount, const QString &ToName, const QString &FromName)>
            TransferMoney;
    };

    explicit TCashierModule(QObject *parent = nullptr);
    ~TCashierModule() override;

    void SetRequests(Requests Senders) { FRequests = std::move(Senders); }
    Links &Hooks() { return FLinks; }

    // The routed handler for the object "cashier".
    void RunCommand(const pugi::xml_node &Node);

    // Operations.
    void ShowCashier();
    void ShowMailingAddress();
    void ShowDeposit();
    void ShowWithdrawal();
    // Login-first: asks for the history with the last filter (the last 10 transactions
    // the first time) and opens the history window.
    void ShowHistory();
    void ChangeMailingAddress(const QString &FirstName, const QString &LastName, int CountryID, int StateID,
                              const QString &Phone, const QString &Zip, const QString &Province,
                              const QString &City, const QString &Address2, const QString &Address1);
    void Withdraw(TCurrency Amount);
    void GetHistory(int TopLast, TDateTime DateStart, TDateTime DateEnd);
    void AccountInfoChanged();

    // Data.
    const TDataList &Balances() const { return *FBalances; }
    // Why the last deposit was refused (empty after a successful one).
    const QString &DepositError() const { return FDepositError; }
    const TDataList &Countries() const { return *FCountries; }
    const TDataList &States() const { return *FStates; }
    const TDataList &History() const { return *FHistory; }
    // "balance" and "reserved" of a currency type; 0 when the type is missing.
    TCurrency Balance(int CurrencyTypeID) const;
    // The play chips (whole chips) and the cash the player has, as the lobby's player line
    // shows them ("Play chips: 1,000   Cash: $12.50"); a currency the cashier holds no
    // balance for is left out.
    QString BalanceSummary() const;
    // Asks the server for the balances again (logged in only); the reply updates the cashier
    // and every table.
    void RefreshBalances();
    TCurrency Reserved(int CurrencyTypeID) const;
    // Names for the address views: the state's long name (else FProvince) and the
    // country's name (else empty).
    QString StateName() const;
    QString CountryName() const;

    int StateID() const { return FStateID; }
    int CountryID() const { return FCountryID; }
    const QString &Address1() const { return FAddress1; }
    const QString &Address2() const { return FAddress2; }
    const QString &FirstName() const { return FFirstName; }
    const QString &LastName() const { return FLastName; }
    const QString &City() const { return FCity; }
    const QString &Zip() const { return FZip; }
    const QString &Phone() const { return FPhone; }
    const QString &Province() const { return FProvince; }
    int TopLast() const { return FTopLast; }
    TDateTime DateStart() const { return FDateStart; }
    TDateTime DateEnd() const { return FDateEnd; }

    // Event slots of the cashier windows and the mailing address window.
    TEventSlot<> OnShowCashier;
    TEventSlot<> OnCashierChanged;
    // The balances were stored (the lobby's player line follows them).
    TEventSlot<> OnBalancesChanged;
    TEventSlot<> OnShowDeposit;
    TEventSlot<> OnDepositDone;
    TEventSlot<> OnDepositFailed;
    TEventSlot<> OnShowWithdrawal;
    TEventSlot<> OnWithdrawalDone;
    TEventSlot<> OnWithdrawalFailed;
    TEventSlot<> OnShowHistory;
    TEventSlot<> OnHistoryLoaded;
    TEventSlot<> OnShowMailingAddress;
    TEventSlot<> OnMailingAddressLoaded;
    TEventSlot<> OnMailingAddressChanged;
    TEventSlot<> OnMailingAddressChangeFailed;

private:
    bool Logged() const;
    int UserID() const;
    bool Check(const pugi::xml_node &Node) const;
    // Runs Work when logged in (clearing the deferred action); otherwise defers Self.
    void LoginFirst(void (TCashierModule::*Self)(), const std::function<void()> &Work);
    // The common gate of the deposit and cash-out windows.
    void ShowMoneyWindow(const TEventSlot<> &Slot);
    void LoadList(TDataList &List, const pugi::xml_node &Node, const char *NameAttribute);
    void SetRealMoneyBalance(const pugi::xml_node &Node);

    // Reply handlers.
    void Do_GetBalanceInfo(const pugi::xml_node &Node);
    void Do_GetMailingAddress(const pugi::xml_node &Node);
    void Do_GetCountries(const pugi::xml_node &Node);
    void Do_GetStates(const pugi::xml_node &Node);
    void Do_Deposit(const pugi::xml_node &Node);
    void Do_Withdrawal(const pugi::xml_node &Node);
    void Do_GetHistory(const pugi::xml_node &Node);
    void Do_ChangeMailingAddress(const pugi::xml_node &Node);

    std::unique_ptr<TDataList> FBalances;
    std::unique_ptr<TDataList> FCountries;
    std::unique_ptr<TDataList> FStates;
    std::unique_ptr<TDataList> FHistory;
    int FStateID = 0;
    int FCountryID = 0;
    QString FAddress1;
    QString FAddress2;
    QString FDepositError;
    QString FFirstName;
    QString FLastName;
    QString FCity;
    QString FZip;
    QString FPhone;
    QString FProvince;
    int FTopLast = 0;
    TDateTime FDateStart = 0;
    TDateTime FDateEnd = 0;

    Requests FRequests;
    Links FLinks;
};

// The one cashier module of the client (null outside its lifetime).
extern TCashierModule *CashierModule;
