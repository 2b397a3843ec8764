// The cashier module against scripted replies: balances, countries and states with
// their synchronisation steps, deposit and cash-out results, the history requests and
// replies, and the gate in front of the money windows.
#include "cashier/TCashierModule.h"
#include "core/AppOptions.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"

#include "RecordingPresenter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace {

// On a parse failure the test is marked failed with the offending text, and the default (zero)
// value is returned.
TCurrency Money(const char *Text)
{
    TCurrency value;
    EXPECT_TRUE(TCurrency::FromText(QString::fromLatin1(Text), value)) << Text;
    return value;
}

class CashierModuleTest : public ::testing::Test {
protected:
    // Builds one session and one cashier. Every cashier link is wired to a fixture field or to the
    // events log, so a test drives login, e-mail state and play-chip state by changing fields. It
    // reads the results from events and sent.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        // Counts each synchronisation step the session is told of; the countries-and-states test
        // compares this count.
        session->SyncStep.Set(nullptr, [this] { ++syncSteps; });
        cashier = std::make_unique<TCashierModule>();
        cashier->SetRequests(RecordingRequests());

        TCashierModule::Links &links = cashier->Hooks();
        links.Logged = [this] { return logged; };
        links.UserID = [] { return 7; };
        links.EmailValidated = [this] { return emailValidated; };
        // Stands in for the login window: it keeps the action and logs "ShowLogin". A test later
        // runs the kept action itself, as a finished login would.
        links.DeferUntilLogin = [this](std::function<void()> Action) {
            deferred = std::move(Action);
            events.push_back("ShowLogin");
        };
        // The login-first test expects deferred to be empty after the action runs, so the cashier
        // is expected to call this hook while the action is running.
        links.ClearDeferredAction = [this] { deferred = nullptr; };
        links.ShowValidateEmail.Set(nullptr, [this] { events.push_back("ShowValidateEmail"); });
        links.RequestPlayChips.Set(nullptr, [this] { events.push_back("RequestPlayChips"); });
        links.PlayChipsRequested = [this] { return playChipsRequested; };
        links.SetPlayChipsRequested = [this](bool Value) { playChipsRequested = Value; };
        // Logs the size of the list handed to the tables; for example, a reply with two balances
        // logs "UpdateUserBalance 2".
        links.UpdateUserBalance.Set(nullptr, [this](const TDataList &Balances) {
            events.push_back("UpdateUserBalance " + std::to_string(Balances.ChildCount()));
        });

        // Each slot appends its name when fired, so events shows the order in which the cashier
        // raised them.
        Record(cashier->OnShowCashier, "OnShowCashier");
        Record(cashier->OnCashierChanged, "OnCashierChanged");
        Record(cashier->OnShowDeposit, "OnShowDeposit");
        Record(cashier->OnDepositDone, "OnDepositDone");
        Record(cashier->OnDepositFailed, "OnDepositFailed");
        Record(cashier->OnWithdrawalDone, "OnWithdrawalDone");
        Record(cashier->OnWithdrawalFailed, "OnWithdrawalFailed");
        Record(cashier->OnHistoryLoaded, "OnHistoryLoaded");
        Record(cashier->OnShowMailingAddress, "OnShowMailingAddress");
        Record(cashier->OnMailingAddressLoaded, "OnMailingAddressLoaded");
        Record(cashier->OnMailingAddressChanged, "OnMailingAddressChanged");
        Record(cashier->OnMailingAddressChangeFailed, "OnMailingAddressChangeFailed");
    }

    void TearDown() override
    {
        cashier.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // Each firing appends a new std::string built from Name.
    void Record(TEventSlot<> &Slot, const char *Name)
    {
        Slot.Set(nullptr, [this, Name] { events.emplace_back(Name); });
    }

    // Every request logs a line to sent and returns true. Withdrawal writes the amount with
    // ToText; for example, currency 2 and 12.5 give "aowithdrawal 2 12.5".
    TCashierModule::Requests RecordingRequests()
    {
        TCashierModule::Requests r;
        r.GetBalanceInfo = [this] {
            sent.emplace_back("aogetbalanceinfo");
            return true;
        };
        r.GetMailingAddress = [this] {
            sent.emplace_back("aogetmailingaddress");
            return true;
        };
        r.ChangeMailingAddress = [this](const QString &First, const QString &, const QString &,
                                        const QString &, const QString &, const QString &, const QString &,
                                        const QString &, int State, int Country) {
            sent.push_back(QStringLiteral("aochangemailingaddress %1 %2 %3")
                               .arg(First)
                               .arg(State)
                               .arg(Country)
                               .toStdString());
            return true;
        };
        r.Withdrawal = [this](int Currency, TCurrency Amount) {
            sent.push_back("aowithdrawal " + std::to_string(Currency) + " " + Amount.ToText().toStdString());
            return true;
        };
        // Dates go through DateToRequestText, which the history test expects to produce the form
        // 2026-05-01.
        r.GetHistory = [this](int Currency, int TopLast, TDateTime Start, TDateTime End) {
            sent.push_back(
                QStringLiteral("aogethistory %1 %2 %3 %4")
                    .arg(Currency)
                    .arg(TopLast)
                    .arg(TConversions::DateToRequestText(Start), TConversions::DateToRequestText(End))
                    .toStdString());
            return true;
        };
        return r;
    }

    // Passes the root element, the object wrapper, to RunCommand. A parse failure returns from
    // this helper only.
    void Reply(const char *Xml)
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(Xml)) << Xml;
        cashier->RunCommand(doc.document_element());
    }

    void ReplyFile(const char *Name)
    {
        // CR_TEST_DATA_DIR is a string literal that the compiler joins with "/cashier/", so the
        // folder is fixed at build time.
        QFile file(QStringLiteral(CR_TEST_DATA_DIR "/cashier/") + QLatin1String(Name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
        Reply(file.readAll().constData());
    }

    // Returns the ids in list order, which lets the tests check that the reply's order was kept.
    std::vector<int> BalanceIDs() const
    {
        std::vector<int> ids;
        for (int i = 0; i < cashier->Balances().ChildCount(); ++i)
            ids.push_back(cashier->Balances().GetChild(i)->ID());
        return ids;
    }

    // Loads a complete address, then clears events so the caller sees only what happens
    // afterwards.
    void LoadAddress()
    {
        Reply(R"(<object name="cashier"><aogetmailingaddress result="0" firstname="Ann" lastname="Lee"
                 address1="1 Main St" address2="" city="Reno" countryid="840" stateid="6" province=""
                 zip="89501" phone="5551234"/></object>)");
        events.clear();
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    int syncSteps = 0;
    std::unique_ptr<TCashierModule> cashier;
    RecordingPresenter presenter;
    std::vector<std::string> events;
    std::vector<std::string> sent;
    std::function<void()> deferred;
    bool logged = true;
    bool emailValidated = true;
    bool playChipsRequested = false;
};

// The first reply stores types 2 and 1 in reply order. A non-numeric balance reads as 0, while its
// reserved value is still parsed. The second reply replaces the whole list, so type 1 drops out
// and reads 0.
TEST_F(CashierModuleTest, BalancesKeepReplyOrderAndDropMissingTypes)
{
    Reply(R"(<object name="cashier"><aogetbalanceinfo result="0">
               <balance currencytypeid="2" balance="120.50" reserved="10"/>
               <balance currencytypeid="1" balance="abc" reserved="5.25"/>
             </aogetbalanceinfo></object>)");
    EXPECT_EQ(BalanceIDs(), (std::vector<int>{2, 1}));
    EXPECT_EQ(cashier->Balance(2), Money("120.5"));
    EXPECT_EQ(cashier->Reserved(2), Money("10"));
    EXPECT_EQ(cashier->Balance(1), TCurrency()) << "a balance that is not a number reads as 0";
    EXPECT_EQ(cashier->Reserved(1), Money("5.25"));
    // RequestPlayChips fires here because playChipsRequested is false. The default handler leaves
    // it false, so no credit message follows.
    EXPECT_EQ(events,
              (std::vector<std::string>{"OnCashierChanged", "UpdateUserBalance 2", "RequestPlayChips"}));
    EXPECT_TRUE(presenter.shown.empty());

    Reply(R"(<object name="cashier"><aogetbalanceinfo result="0">
               <balance currencytypeid="3" balance="4" reserved="0"/>
               <balance currencytypeid="2" balance="99" reserved="0"/>
             </aogetbalanceinfo></object>)");
    EXPECT_EQ(BalanceIDs(), (std::vector<int>{3, 2}));
    EXPECT_EQ(cashier->Balance(1), TCurrency());

    // A failed reply changes nothing and tells nobody.
    events.clear();
    Reply(R"(<object name="cashier"><aogetbalanceinfo result="5506"/></object>)");
    EXPECT_EQ(BalanceIDs(), (std::vector<int>{3, 2}));
    EXPECT_TRUE(events.empty());
}

// The lobby's player line: play chips as whole chips with thousands separators, then cash;
// a currency without a balance is left out.
TEST_F(CashierModuleTest, BalanceSummaryShowsThePlayChipsAndCashHeld)
{
    // Only currencies 1 (play chips) and 2 (cash) appear, always play chips first. Type 3 in the
    // second reply is never shown, and the fraction of 12345.75 is dropped to give 12,345.
    EXPECT_EQ(cashier->BalanceSummary(), QString()) << "no balance received yet";

    Reply(R"(<object name="cashier"><aogetbalanceinfo result="0">
               <balance currencytypeid="1" balance="12345.75" reserved="0"/>
             </aogetbalanceinfo></object>)");
    EXPECT_EQ(cashier->BalanceSummary(), QStringLiteral("Play chips: 12,345"));

    Reply(R"(<object name="cashier"><aogetbalanceinfo result="0">
               <balance currencytypeid="3" balance="4" reserved="0"/>
               <balance currencytypeid="2" balance="7.5" reserved="1"/>
               <balance currencytypeid="1" balance="1000000" reserved="0"/>
             </aogetbalanceinfo></object>)");
    // The cash part is compared against the conversions formatter itself, so the test does not fix
    // the sign or layout of real money.
    EXPECT_EQ(cashier->BalanceSummary(),
              QStringLiteral("Play chips: 1,000,000   Cash: ") + Conversions.Cur2Str(2, 2, Money("7.5")));

    Reply(R"(<object name="cashier"><aogetbalanceinfo result="0">
               <balance currencytypeid="2" balance="0" reserved="0"/>
             </aogetbalanceinfo></object>)");
    // A cash balance of 0 is still listed; only a currency that is absent from the list is left
    // out.
    EXPECT_EQ(cashier->BalanceSummary(), QStringLiteral("Cash: ") + Conversions.Cur2Str(2, 2, TCurrency()));
}

// This handler marks play chips as requested. The test then expects exactly one Info message, the
// flag set back to false, and an empty reply that adds no balances.
TEST_F(CashierModuleTest, GrantedPlayChipsAreAnnouncedOnce)
{
    cashier->Hooks().RequestPlayChips.Set(nullptr, [this] { playChipsRequested = true; });
    Reply(R"(<object name="cashier"><aogetbalanceinfo result="0"/></object>)");
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, QString::fromLatin1(TCashierModule::PlayChipsCredited));
    EXPECT_EQ(presenter.shown[0].kind, TMessagePresenter::Kind::Info);
    EXPECT_FALSE(playChipsRequested);
    EXPECT_EQ(cashier->Balances().ChildCount(), 0);
}

// A deposit with no currency-2 balance creates none, yet still raises the done and changed events
// and sends an empty list to the tables. Once currency 2 exists, newamount replaces its balance
// and keeps its reserved value of 7.
TEST_F(CashierModuleTest, DepositAndCashOutResults)
{
    Reply(R"(<object name="cashier"><aodeposit result="0" newamount="150"/></object>)");
    EXPECT_EQ(cashier->Balances().ChildCount(), 0) << "no real-money child: no balance made up";
    // The tables hear of the new balance at once.
    EXPECT_EQ(events, (std::vector<std::string>{"OnDepositDone", "OnCashierChanged", "UpdateUserBalance 0"}));

    Reply(R"(<object name="cashier"><aogetbalanceinfo result="0">
               <balance currencytypeid="2" balance="100" reserved="7"/></aogetbalanceinfo></object>)");
    events.clear();
    Reply(R"(<object name="cashier"><aodeposit result="0" newamount="150.25"/></object>)");
    EXPECT_EQ(cashier->Balance(2), Money("150.25"));
    EXPECT_EQ(cashier->Reserved(2), Money("7"));

    events.clear();
    Reply(R"(<object name="cashier"><aowithdrawal result="0" newamount="100"/></object>)");
    EXPECT_EQ(cashier->Balance(2), Money("100"));
    EXPECT_EQ(events,
              (std::vector<std::string>{"OnWithdrawalDone", "OnCashierChanged", "UpdateUserBalance 1"}));

    events.clear();
    // Two failures in one object are handled in order. Each raises only its own failed event and
    // leaves the balance at 100.
    Reply(R"(<object name="cashier"><aodeposit result="5013" newamount="999"/>
             <aowithdrawal result="5004" newamount="1"/></object>)");
    EXPECT_EQ(cashier->Balance(2), Money("100"));
    EXPECT_EQ(events, (std::vector<std::string>{"OnDepositFailed", "OnWithdrawalFailed"}));

    cashier->Withdraw(Money("12.5"));
    // The withdrawal goes out for currency 2 with the amount as text.
    EXPECT_EQ(sent, (std::vector<std::string>{"aowithdrawal 2 12.5"}));
}

// While the session is connecting, sync.xml gives two steps: countries and states. Refused replies
// (result 1) still count as steps and keep the old lists. Once the session is working, the same
// replies add no steps.
TEST_F(CashierModuleTest, CountriesAndStatesAreStepsEvenWhenRefused)
{
    session->SetState(ssConnecting);
    ReplyFile("sync.xml");
    EXPECT_EQ(syncSteps, 2);
    ASSERT_EQ(cashier->Countries().ChildCount(), 3);
    EXPECT_EQ(cashier->Countries().GetChild(0)->ID(), 840);
    EXPECT_EQ(cashier->Countries().GetChild(0)->Name(), QStringLiteral("United States"));
    EXPECT_EQ(cashier->Countries().GetChild(0)->GetString(QStringLiteral("code")), QStringLiteral("US"));
    ASSERT_EQ(cashier->States().ChildCount(), 3);
    EXPECT_EQ(cashier->States().GetChild(1)->Name(), QStringLiteral("Alabama"))
        << "a state is named by its long name";
    EXPECT_EQ(cashier->States().GetChild(1)->GetInteger(QStringLiteral("countryid")), 840);

    Reply(R"(<object name="cashier"><apgetcountries result="1"/><apgetstates result="1"/></object>)");
    EXPECT_EQ(syncSteps, 4);
    EXPECT_EQ(cashier->Countries().ChildCount(), 3) << "a refused list keeps the old one";

    // Outside a synchronisation the same replies are no steps.
    session->SetState(ssWorking);
    ReplyFile("sync.xml");
    EXPECT_EQ(syncSteps, 4);
}

TEST_F(CashierModuleTest, MailingAddressAndNames)
{
    // Loads the countries and states first, so stateid 6 and countryid 840 can be resolved to
    // names.
    ReplyFile("sync.xml");
    Reply(R"(<object name="cashier"><aogetmailingaddress result="0" firstname="Ann" lastname="Lee"
             address1="1 Main St" city="Reno" countryid="840" stateid="6" zip="89501" phone="555"/></object>)");
    EXPECT_EQ(events, (std::vector<std::string>{"OnMailingAddressLoaded", "OnCashierChanged"}));
    EXPECT_EQ(cashier->FirstName(), QStringLiteral("Ann"));
    EXPECT_EQ(cashier->Address2(), QString());
    EXPECT_EQ(cashier->StateName(), QStringLiteral("California"));
    EXPECT_EQ(cashier->CountryName(), QStringLiteral("United States"));

    // A non-numeric countryid and an empty stateid both read as 0. The state name then falls back
    // to the province, and the country name is empty.
    Reply(R"(<object name="cashier"><aogetmailingaddress result="0" firstname="Bo" countryid="x1"
             stateid="" province="Bavaria"/></object>)");
    EXPECT_EQ(cashier->CountryID(), 0);
    EXPECT_EQ(cashier->StateID(), 0);
    EXPECT_EQ(cashier->StateName(), QStringLiteral("Bavaria")) << "unknown state: the province";
    EXPECT_EQ(cashier->CountryName(), QString());

    events.clear();
    Reply(R"(<object name="cashier"><aochangemailingaddress result="0"/>
             <aochangemailingaddress result="5513"/></object>)");
    // Only the successful change asks for the address again; the failed one sends nothing.
    EXPECT_EQ(sent, (std::vector<std::string>{"aogetmailingaddress"}));
    EXPECT_EQ(events, (std::vector<std::string>{"OnMailingAddressChanged", "OnMailingAddressChangeFailed"}));
}

// The first call stores the date range. The second is a last-20 request, so its December dates are
// ignored: it sends one request for each of currencies 2 and 3 with the stored May range, and
// keeps 20 as TopLast.
TEST_F(CashierModuleTest, HistoryRangeSurvivesALastNRequest)
{
    cashier->GetHistory(0, cr::EncodeDate(2026, 5, 1), cr::EncodeDate(2026, 5, 10));
    sent.clear();
    cashier->GetHistory(20, cr::EncodeDate(2026, 12, 1), cr::EncodeDate(2026, 12, 2));
    EXPECT_EQ(sent, (std::vector<std::string>{"aogethistory 2 20 2026-05-01 2026-05-10",
                                              "aogethistory 3 20 2026-05-01 2026-05-10"}));
    EXPECT_EQ(cashier->TopLast(), 20);
}

// Each currency's transactions are kept in a child list found by currency id, in reply order. A
// reply with no currencyid stores nothing but still raises OnHistoryLoaded, as the third event
// shows.
TEST_F(CashierModuleTest, HistoryRepliesStoredPerCurrency)
{
    Reply(R"(<object name="cashier"><aogethistory result="0" currencyid="2" toplast="10">
               <transaction id="11" date="05/02/2026 10:00:00" type="Deposit" comment="VISA" amount="50" balance="150"/>
               <transaction id="10" date="05/01/2026 09:00:00" type="Bonus" comment="" amount="5" balance="100"/>
             </aogethistory></object>)");
    const TDataList *real = cashier->History().FindChild(2);
    ASSERT_NE(real, nullptr);
    ASSERT_EQ(real->ChildCount(), 2);
    EXPECT_EQ(real->GetChild(0)->GetString(QStringLiteral("type")), QStringLiteral("Deposit"));

    Reply(R"(<object name="cashier"><aogethistory result="0" toplast="10">
               <transaction id="1" amount="1"/></aogethistory></object>)");
    EXPECT_EQ(cashier->History().ChildCount(), 1) << "no currency id: nothing stored";

    // An empty answer empties that currency's list.
    Reply(R"(<object name="cashier"><aogethistory result="0" currencyid="2" toplast="10"/></object>)");
    EXPECT_EQ(cashier->History().FindChild(2)->ChildCount(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"OnHistoryLoaded", "OnHistoryLoaded", "OnHistoryLoaded"}));
}

// The address is checked before the e-mail. The first case shows only the address warning although
// the e-mail is also unvalidated, and the deposit window opens only when both are in order.
TEST_F(CashierModuleTest, MoneyWindowGateAsksForTheAddressFirst)
{
    struct Case {
        const char *label;
        bool address;
        bool validated;
        const char *warning;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"no address, e-mail not validated either",
         false,
         false,
         TCashierModule::MailingAddressWarning,
         {"OnShowMailingAddress"}},
        {"address, e-mail not validated",
         true,
         false,
         TCashierModule::ValidateEmailWarning,
         {"ShowValidateEmail"}},
        {"address and validated e-mail", true, true, nullptr, {"OnShowDeposit"}},
    };
    // The fixture is shared across cases, so a loaded address stays; the cases are ordered so the
    // address is missing only in the first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.address)
            LoadAddress();
        events.clear();
        presenter.shown.clear();
        emailValidated = c.validated;
        cashier->ShowDeposit();
        EXPECT_EQ(events, c.events);
        if (c.warning) {
            ASSERT_EQ(presenter.shown.size(), 1u);
            EXPECT_EQ(presenter.shown[0].kind, TMessagePresenter::Kind::Warning);
            EXPECT_EQ(presenter.shown[0].text, QString::fromLatin1(c.warning));
        } else {
            EXPECT_TRUE(presenter.shown.empty());
        }
    }
}

// While logged out, nothing is sent and the window's opening is handed to DeferUntilLogin.
TEST_F(CashierModuleTest, ShowCashierIsLoginFirst)
{
    logged = false;
    cashier->ShowCashier();
    EXPECT_EQ(events, (std::vector<std::string>{"ShowLogin"}));
    EXPECT_TRUE(sent.empty());
    ASSERT_TRUE(deferred);

    // The deferred action after the login asks for the balances and opens the window.
    logged = true;
    events.clear();
    // The action is copied first because it clears deferred while it runs. Calling deferred
    // directly would destroy the std::function that is executing.
    auto action = deferred;
    action();
    EXPECT_FALSE(deferred) << "the deferred action is cleared when it runs";
    EXPECT_EQ(sent, (std::vector<std::string>{"aogetbalanceinfo"}));
    EXPECT_EQ(events, (std::vector<std::string>{"OnShowCashier"}));
}

// A logged-out refresh sends nothing. A logged-in one sends the balance request and raises no
// events.
TEST_F(CashierModuleTest, RefreshBalancesAsksTheServerOnlyWhenLoggedIn)
{
    logged = false;
    cashier->RefreshBalances();
    EXPECT_TRUE(sent.empty());
    logged = true;
    cashier->RefreshBalances();
    EXPECT_EQ(sent, (std::vector<std::string>{"aogetbalanceinfo"}));
    EXPECT_TRUE(events.empty()) << "nothing is shown for a refresh";
}

// Command names are matched case-sensitively, so AoDeposit is ignored just like the unknown aofoo.
TEST_F(CashierModuleTest, UnknownAndMiscasedCommandsAreIgnored)
{
    Reply(R"(<object name="cashier"><AoDeposit result="0" newamount="1"/><aofoo result="0"/></object>)");
    EXPECT_TRUE(events.empty());
}

} // namespace
