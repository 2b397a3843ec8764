/*
 * Keeps the client's cashier state: balances per currency type, the mailing address, and the
 * country, state and history lists. It turns replies routed under "cashier" into updates of that
 * state plus change events. Outgoing requests go through FRequests, built from the global parser
 * module. Everything touching other modules goes through FLinks, which stays empty until another
 * party fills it. Operations that need a logged-in user pass through LoginFirst, which either runs
 * the work now or hands a rerun of the whole operation to the login flow. The instance publishes
 * itself in the global CashierModule for its lifetime.
 */
#include "cashier/TCashierModule.h"

#include "core/ChildCommands.h"
#include "core/Guarded.h"
#include "core/ResultText.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "net/TParserModule.h"

#include <QLocale>
#include <QStringList>

#include <array>
#include <exception>
#include <string_view>
#include <utility>

// Set by the constructor and cleared by the destructor only while it still points to that
// instance, so a newer instance is not unset by an older one.
TCashierModule *CashierModule = nullptr;

namespace {

QString Text(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).value());
}

// An identifier attribute; 0 when missing or not a whole number.
int Number(const pugi::xml_node &Node, const char *Name)
{
    bool ok = false;
    // Trimmed first, so an id padded with spaces still parses.
    const int value = Text(Node, Name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

void Warning(const char *Message)
{
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, QString::fromLatin1(Message),
                                   QStringLiteral("Warning..."));
}

template <typename Body> void Guarded(const char *Operation, Body &&Run)
{
    cr::Guarded("CashierModule", Operation, std::forward<Body>(Run));
}

TCashierModule::Requests ParserRequests()
{
    TCashierModule::Requests r;
    // Each request returns false without sending anything when no parser module exists.
    r.GetBalanceInfo = [] { return ParserModule && ParserModule->Send_GetBalanceInfo(); };
    r.GetMailingAddress = [] { return ParserModule && ParserModule->Send_GetMailingAddress(); };
    r.ChangeMailingAddress = [](const QString &FirstName, const QString &LastName, const QString &Address1,
                                const QString &Address2, const QString &City, const QString &Province,
                                const QString &Zip, const QString &Phone, int StateID, int CountryID) {
        return ParserModule &&
               ParserModule->Send_ChangeMailingAddress(FirstName, LastName, Address1, Address2, City,
                                                       Province, Zip, Phone, StateID, CountryID);
    };
    r.Withdrawal = [](int CurrencyTypeID, TCurrency Amount) {
        return ParserModule && ParserModule->Send_Withdrawal(CurrencyTypeID, Amount);
    };
    r.GetHistory = [](int CurrencyTypeID, int TopLast, TDateTime DateStart, TDateTime DateEnd) {
        return ParserModule && ParserModule->Send_GetHistory(CurrencyTypeID, TopLast, DateStart, DateEnd);
    };
    return r;
}

// Countries and states count as synchronisation steps only while a synchronisation
// runs; the same replies at other times are plain refreshes.
void CountSyncStep()
{
    if (SessionModule && (SessionModule->State() == ssConnecting || SessionModule->State() == ssReconnecting))
        SessionModule->SyncStep();
}

} // namespace

TCashierModule::TCashierModule(QObject *parent)
    : QObject(parent), FBalances(std::make_unique<TDataList>()), FCountries(std::make_unique<TDataList>()),
      FStates(std::make_unique<TDataList>()), FHistory(std::make_unique<TDataList>()),
      FRequests(ParserRequests())
{
    setObjectName(QStringLiteral("CashierModule"));
    CashierModule = this;
    // Replaces the session protocol's stand-in for the countries and states replies.
    if (ParserModule)
        ParserModule->RegisterRoute("cashier", [this](const pugi::xml_node &Node) { RunCommand(Node); });
}

TCashierModule::~TCashierModule()
{
    if (ParserModule)
        ParserModule->UnregisterRoute("cashier");
    if (CashierModule == this)
        CashierModule = nullptr;
}

bool TCashierModule::Logged() const
{
    // With no Logged link the user counts as logged out, which makes LoginFirst defer every
    // operation.
    return FLinks.Logged && FLinks.Logged();
}

int TCashierModule::UserID() const
{
    return FLinks.UserID ? FLinks.UserID() : 0;
}

bool TCashierModule::Check(const pugi::xml_node &Node) const
{
    // A reply counts as successful only with result code 0. The failure handlers below decide what
    // else happens.
    return cr::ReplyResultCode(Node) == 0;
}

// --- replies ---

void TCashierModule::RunCommand(const pugi::xml_node &Node)
{
    using Handler = void (TCashierModule::*)(const pugi::xml_node &);
    // Child element names are matched exactly against this table, and each one dispatches to its
    // Do_ handler.
    static constexpr std::array<std::pair<std::string_view, Handler>, 8> Handlers{{
        {"aogetbalanceinfo", &TCashierModule::Do_GetBalanceInfo},
        {"aogetmailingaddress", &TCashierModule::Do_GetMailingAddress},
        {"apgetcountries", &TCashierModule::Do_GetCountries},
        {"apgetstates", &TCashierModule::Do_GetStates},
        {"aodeposit", &TCashierModule::Do_Deposit},
        {"aowithdrawal", &TCashierModule::Do_Withdrawal},
        {"aogethistory", &TCashierModule::Do_GetHistory},
        {"aochangemailingaddress", &TCashierModule::Do_ChangeMailingAddress},
    }};
    cr::RunChildCommands(*this, Node, Handlers, "CashierModule", cr::NameMatch::Exact);
}

void TCashierModule::Do_GetBalanceInfo(const pugi::xml_node &Node)
{
    if (!Check(Node))
        return;
    // Only element children are counted, so text or comment nodes neither take a slot nor shift
    // the indices 0..count-1 used below.
    int count = 0;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling())
        count += child.type() == pugi::node_element ? 1 : 0;
    FBalances->Clear();
    FBalances->SetChildCount(count);
    int index = 0;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // Entries are keyed by currency type id. A missing or non-numeric id becomes 0.
        TDataList *balance = FBalances->CreateChildAt(Number(child, "currencytypeid"), index++);
        balance->SetCurrency(QStringLiteral("balance"), TConversions::Str2Cur(Text(child, "balance")));
        balance->SetCurrency(QStringLiteral("reserved"), TConversions::Str2Cur(Text(child, "reserved")));
    }
    // The events fire first, then the process module is pushed, and then the play-chip step runs.
    OnCashierChanged();
    OnBalancesChanged();
    FLinks.UpdateUserBalance(*FBalances);
    FLinks.RequestPlayChips();
    // The request flag is cleared before the message, so a later balance reply does not announce
    // the same credit again.
    if (FLinks.PlayChipsRequested && FLinks.PlayChipsRequested()) {
        if (FLinks.SetPlayChipsRequested)
            FLinks.SetPlayChipsRequested(false);
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Info, QString::fromLatin1(PlayChipsCredited),
                                       QStringLiteral("Information..."));
    }
}

void TCashierModule::Do_GetMailingAddress(const pugi::xml_node &Node)
{
    if (!Check(Node))
        return;
    FFirstName = Text(Node, "firstname");
    FLastName = Text(Node, "lastname");
    FAddress1 = Text(Node, "address1");
    FAddress2 = Text(Node, "address2");
    FCity = Text(Node, "city");
    FCountryID = Number(Node, "countryid");
    FStateID = Number(Node, "stateid");
    FProvince = Text(Node, "province");
    FZip = Text(Node, "zip");
    FPhone = Text(Node, "phone");
    // Address-loaded fires before the general change event. FFirstName set here is what
    // ShowMoneyWindow tests.
    OnMailingAddressLoaded();
    OnCashierChanged();
}

void TCashierModule::LoadList(TDataList &List, const pugi::xml_node &Node, const char *NameAttribute)
{
    int count = 0;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling())
        count += child.type() == pugi::node_element ? 1 : 0;
    List.Clear();
    List.SetChildCount(count);
    int index = 0;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        TDataList *item = List.CreateChildAt(Number(child, "id"), index++);
        // The generic loader fills the attributes first, and SetName below then overrides the
        // name.
        item->LoadFromXMLNode(child, false);
        // Named last: the generic loader would take a "name" attribute over a state's long name.
        item->SetName(Text(child, NameAttribute));
    }
}

void TCashierModule::Do_GetCountries(const pugi::xml_node &Node)
{
    // The step counts whatever happens to the list.
    struct StepOnExit {
        // The destructor runs on every way out, including a failed Check or an exception from
        // LoadList. A synchronisation therefore counts this step even for an error reply.
        ~StepOnExit() { CountSyncStep(); }
    } step;
    if (Check(Node))
        LoadList(*FCountries, Node, "name");
}

void TCashierModule::Do_GetStates(const pugi::xml_node &Node)
{
    struct StepOnExit {
        ~StepOnExit() { CountSyncStep(); }
    } step;
    if (Check(Node))
        LoadList(*FStates, Node, "longname");
}

void TCashierModule::SetRealMoneyBalance(const pugi::xml_node &Node)
{
    // Only an existing real-money entry is updated. Its reserved amount stays as it was, and
    // without an entry the new amount is dropped.
    if (TDataList *real = FBalances->FindChild(RealMoney))
        real->SetCurrency(QStringLiteral("balance"), TConversions::Str2Cur(Text(Node, "newamount")));
}

void TCashierModule::Do_Deposit(const pugi::xml_node &Node)
{
    if (!Check(Node)) {
        // The server's own words when it gives them, else the text of its result code.
        FDepositError = Text(Node, "reason");
        if (FDepositError.isEmpty())
            FDepositError = ResultText(cr::ReplyResultCode(Node));
        OnDepositFailed();
        return;
    }
    // A success clears the text of any earlier failure.
    FDepositError.clear();
    SetRealMoneyBalance(Node);
    OnDepositDone();
    OnCashierChanged();
    // The process module gets the balances only after the deposit events have fired.
    FLinks.UpdateUserBalance(*FBalances);
}

void TCashierModule::Do_Withdrawal(const pugi::xml_node &Node)
{
    if (!Check(Node)) {
        // A failed withdrawal keeps no reason text, unlike a failed deposit.
        OnWithdrawalFailed();
        return;
    }
    SetRealMoneyBalance(Node);
    OnWithdrawalDone();
    OnCashierChanged();
    FLinks.UpdateUserBalance(*FBalances);
}

void TCashierModule::Do_GetHistory(const pugi::xml_node &Node)
{
    if (!Check(Node))
        return;
    const int currency = Number(Node, "currencyid");
    // A reply without a usable currency id stores nothing but still fires OnHistoryLoaded.
    if (currency > 0) {
        TDataList *history = FHistory->GetOrAddChild(currency);
        // A reply without entries leaves the list empty rather than keeping the last one.
        history->Clear();
        history->LoadFromXMLNode(Node, true);
    }
    OnHistoryLoaded();
}

void TCashierModule::Do_ChangeMailingAddress(const pugi::xml_node &Node)
{
    if (!Check(Node)) {
        OnMailingAddressChangeFailed();
        return;
    }
    // The address is requested again so the stored fields come from the server and not from what
    // was sent.
    if (FRequests.GetMailingAddress)
        FRequests.GetMailingAddress();
    OnMailingAddressChanged();
}

// --- operations ---

void TCashierModule::LoginFirst(void (TCashierModule::*Self)(), const std::function<void()> &Work)
{
    if (Logged()) {
        // A pending deferred action is dropped first, so an older queued operation cannot also run
        // after a later login.
        if (FLinks.ClearDeferredAction)
            FLinks.ClearDeferredAction();
        Work();
        return;
    }
    if (FLinks.DeferUntilLogin)
        FLinks.DeferUntilLogin([this, Self] { (this->*Self)(); });
}

void TCashierModule::ShowCashier()
{
    Guarded("ShowCashier", [this] {
        LoginFirst(&TCashierModule::ShowCashier, [this] {
            if (FRequests.GetBalanceInfo)
                FRequests.GetBalanceInfo();
            // The window event fires right after the request is sent, not after the balance reply.
            OnShowCashier();
        });
    });
}

void TCashierModule::RefreshBalances()
{
    Guarded("RefreshBalances", [this] {
        // Unlike ShowCashier, this never asks for a login. It sends nothing while logged out.
        if (Logged() && FRequests.GetBalanceInfo)
            FRequests.GetBalanceInfo();
    });
}

void TCashierModule::ShowMailingAddress()
{
    Guarded("ShowMailingAddress",
            [this] { LoginFirst(&TCashierModule::ShowMailingAddress, [this] { OnShowMailingAddress(); }); });
}

void TCashierModule::ShowMoneyWindow(const TEventSlot<> &Slot)
{
    // An empty first name is treated as no mailing address on file, and that check comes before
    // the e-mail one. Only when both pass does the given window slot fire.
    if (FFirstName.isEmpty()) {
        Warning(MailingAddressWarning);
        ShowMailingAddress();
        return;
    }
    if (!(FLinks.EmailValidated && FLinks.EmailValidated())) {
        Warning(ValidateEmailWarning);
        FLinks.ShowValidateEmail();
        return;
    }
    Slot();
}

void TCashierModule::ShowDeposit()
{
    Guarded("ShowDeposit", [this] { ShowMoneyWindow(OnShowDeposit); });
}

void TCashierModule::ShowWithdrawal()
{
    Guarded("ShowWithdrawal", [this] { ShowMoneyWindow(OnShowWithdrawal); });
}

void TCashierModule::ShowHistory()
{
    Guarded("ShowHistory", [this] {
        LoginFirst(&TCashierModule::ShowHistory, [this] {
            // A count or a start date counts as an earlier choice. With neither, DefaultTopLast is
            // requested, and GetHistory then stores it as FTopLast.
            const bool chosen = FTopLast != 0 || FDateStart != 0;
            GetHistory(chosen ? FTopLast : DefaultTopLast, FDateStart, FDateEnd);
            OnShowHistory();
        });
    });
}

void TCashierModule::ChangeMailingAddress(const QString &FirstName, const QString &LastName, int CountryID,
                                          int StateID, const QString &Phone, const QString &Zip,
                                          const QString &Province, const QString &City,
                                          const QString &Address2, const QString &Address1)
{
    Guarded("ChangeMailingAddress", [&] {
        if (FRequests.ChangeMailingAddress)
            FRequests.ChangeMailingAddress(FirstName, LastName, Address1, Address2, City, Province, Zip,
                                           Phone, StateID, CountryID);
    });
}

void TCashierModule::Withdraw(TCurrency Amount)
{
    Guarded("Withdraw", [&] {
        if (FRequests.Withdrawal)
            FRequests.Withdrawal(RealMoney, Amount);
    });
}

void TCashierModule::GetHistory(int TopLast, TDateTime DateStart, TDateTime DateEnd)
{
    Guarded("GetHistory", [&] {
        FTopLast = TopLast;
        // A "last n" request keeps the date range the player chose before.
        if (TopLast == 0) {
            FDateStart = DateStart;
            FDateEnd = DateEnd;
        }
        if (!FRequests.GetHistory)
            return;
        // One request is sent per currency, real money then bonus money. Each reply lands under
        // its own currency in Do_GetHistory.
        for (const int currency : {RealMoney, BonusMoney})
            FRequests.GetHistory(currency, FTopLast, FDateStart, FDateEnd);
    });
}

void TCashierModule::AccountInfoChanged()
{
    OnCashierChanged();
}

// --- data ---

TCurrency TCashierModule::Balance(int CurrencyTypeID) const
{
    const TDataList *item = FBalances->FindChild(CurrencyTypeID);
    // An unknown currency yields a default-constructed TCurrency rather than an error.
    return item ? item->GetCurrency(QStringLiteral("balance")) : TCurrency();
}

QString TCashierModule::BalanceSummary() const
{
    QStringList parts;
    // Each part appears only when its currency has an entry, and the parts are joined by three
    // spaces. Play chips show as whole units with English digit grouping, e.g. "1,500".
    if (FBalances->FindChild(PlayMoney))
        parts << QStringLiteral("Play chips: ") +
                     QLocale(QLocale::English).toString(Balance(PlayMoney).Raw() / TCurrency::Scale);
    if (FBalances->FindChild(RealMoney))
        parts << QStringLiteral("Cash: ") + Conversions.Cur2Str(RealMoney, 2, Balance(RealMoney));
    return parts.join(QStringLiteral("   "));
}

TCurrency TCashierModule::Reserved(int CurrencyTypeID) const
{
    const TDataList *item = FBalances->FindChild(CurrencyTypeID);
    return item ? item->GetCurrency(QStringLiteral("reserved")) : TCurrency();
}

QString TCashierModule::StateName() const
{
    const TDataList *state = FStates->FindChild(FStateID);
    // Falls back to the free-text province when the state id is not in the loaded state list.
    return state ? state->Name() : FProvince;
}

QString TCashierModule::CountryName() const
{
    const TDataList *country = FCountries->FindChild(FCountryID);
    // An unknown country id, or a list not yet loaded, gives an empty name.
    return country ? country->Name() : QString();
}
