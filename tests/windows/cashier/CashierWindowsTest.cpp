// The cashier windows over a cashier module fed with scripted replies: what the cashier
// window shows, the cash-out and deposit input rules, the history window's filter and
// calendar, the transfer checks, and the skin of each window. With CR_SCREENSHOT_DIR set
// the pictures are kept (docs/screenshots/cashier-*.png).
#include "cashier/TCashierModule.h"
#include "cashier/forms/TCashierForm.h"
#include "cashier/forms/TDepositForm.h"
#include "cashier/forms/TTransactionHistoryForm.h"
#include "cashier/forms/TTransferFundsForm.h"
#include "cashier/forms/TWithdrawalForm.h"
#include "core/AppOptions.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include "RecordingPresenter.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>

namespace {

// Fixture: a temporary data folder and settings file, a session module published through the
// SessionModule global, the skin, a presenter that records every message, and a cashier module
// whose requests and account hooks are lambdas writing into sent, plus one of each cashier window.
class CashierWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the temporary folder SetUp stops here; the data folder is given with a trailing
        // separator.
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        // SessionModule is a global pointer; TearDown sets it back to null before the session is
        // destroyed, so it never points at a freed module.
        SessionModule = session.get();
        skin = std::make_unique<TThemeEngineModule>();
        presenter = std::make_unique<RecordingPresenter>();
        cashier = std::make_unique<TCashierModule>();
        TCashierModule::Requests requests;
        // Recorded as "aowithdrawal currency amount" with the amount in ToText form: a cash-out of
        // 120 in currency 2 becomes "aowithdrawal 2 120".
        requests.Withdrawal = [this](int Currency, TCurrency Amount) {
            sent.push_back(QStringLiteral("aowithdrawal %1 %2").arg(Currency).arg(Amount.ToText()));
            return true;
        };
        // Recorded with both dates in request text form; the history test expects one such request
        // per currency, 2 then 3.
        requests.GetHistory = [this](int Currency, int TopLast, TDateTime Start, TDateTime End) {
            sent.push_back(
                QStringLiteral("aogethistory %1 %2 %3 %4")
                    .arg(Currency)
                    .arg(TopLast)
                    .arg(TConversions::DateToRequestText(Start), TConversions::DateToRequestText(End)));
            return true;
        };
        // Accepted but not recorded, so sent holds only withdrawals, history requests, transfers
        // and deposits.
        requests.GetBalanceInfo = [] { return true; };
        cashier->SetRequests(requests);
        // Hooks returns the module's links by reference, so the assignments below change the
        // module itself.
        TCashierModule::Links &links = cashier->Hooks();
        links.Logged = [] { return true; };
        links.UserID = [] { return 42; };
        links.EmailValidated = [] { return true; };
        links.LoginName = [] { return QStringLiteral("ann_lee"); };
        links.Email = [] { return QStringLiteral("ann@example.org"); };
        links.LastLoggedTime = [] { return QStringLiteral("12/15/2026 21:04:11"); };
        // 90000 seconds is one day plus one hour (86400 + 3600), the "1 d. 1 h. 0 min. 0 sec." the
        // first test expects.
        links.TotalLoggedSeconds = [] { return 90000; };
        // Recorded as user id, amount, recipient, sender.
        links.TransferMoney = [this](int UserID, int Amount, const QString &To, const QString &From) {
            sent.push_back(QStringLiteral("transfer %1 %2 %3 %4").arg(UserID).arg(Amount).arg(To, From));
        };

        // The currency list goes to the global Conversions, not the cashier: ids 2 and 3 carry the
        // "$" and "B$" signs seen in the expected texts, while ids 1 and 4 have an empty sign,
        // matching the signless play-chip figures expected later.
        Run(R"(<object name="conversions"><apgetcurrencies result="0"><currency id="1" sign=""/>
               <currency id="2" sign="$"/><currency id="3" sign="B$"/><currency id="4" sign=""/>
               </apgetcurrencies></object>)",
            true);
        // Country, state and mailing address replies are loaded before any window is built; the
        // cashier and deposit windows show these texts.
        Run(R"(<object name="cashier">
                 <apgetcountries result="0"><country id="840" name="United States"/></apgetcountries>
                 <apgetstates result="0"><state id="6" longname="California" countryid="840"/></apgetstates>
                 <aogetmailingaddress result="0" firstname="Ann" lastname="Lee" address1="1 Main St"
                   address2="Apt 4" city="Fresno" countryid="840" stateid="6" province="" zip="93650"
                   phone="5551234"/></object>)");

        cashierForm = std::make_unique<TCashierForm>();
        deposit = std::make_unique<TDepositForm>();
        // Records the deposit with the expiry as "month/year" at the end.
        deposit->SetDepositSender([this](int Kind, TCurrency Amount, const QString &Number,
                                         const QString &CVV, const QString &Month, const QString &Year) {
            sent.push_back(QStringLiteral("aodeposit %1 %2 %3 %4 %5/%6")
                               .arg(Kind)
                               .arg(Amount.ToText(), Number, CVV, Month, Year));
            return true;
        });
        withdrawal = std::make_unique<TWithdrawalForm>();
        history = std::make_unique<TTransactionHistoryForm>();
        transfer = std::make_unique<TTransferFundsForm>();
    }

    // Releases everything in the reverse order of SetUp, and resets AppOptions last, after every
    // module that used the temporary paths is gone.
    void TearDown() override
    {
        transfer.reset();
        history.reset();
        withdrawal.reset();
        deposit.reset();
        cashierForm.reset();
        cashier.reset();
        presenter.reset();
        skin.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // Routes a document to Conversions when Conversion is true, otherwise to the cashier; a parse
    // failure fails the test with the XML printed and returns from this helper only.
    void Run(const char *Xml, bool Conversion = false)
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(Xml)) << Xml;
        if (Conversion)
            Conversions.RunCommand(doc.document_element());
        else
            cashier->RunCommand(doc.document_element());
    }

    // Wraps the given balance entries between a fixed currency 1 entry (1000 with 20 reserved) and
    // a currency 4 entry (12.75 with 1.5 reserved), so each test only supplies the real or bonus
    // money.
    void Balances(const char *Real)
    {
        const std::string xml = std::string(R"(<object name="cashier"><aogetbalanceinfo result="0">)") +
                                R"(<balance currencytypeid="1" balance="1000" reserved="20"/>)" + Real +
                                R"(<balance currencytypeid="4" balance="12.75" reserved="1.5"/>)" +
                                "</aogetbalanceinfo></object>";
        Run(xml.c_str());
    }

    // The texts of every message the presenter recorded, in the order shown.
    QStringList Texts() const
    {
        QStringList texts;
        for (const auto &shown : presenter->shown)
            texts << shown.text;
        return texts;
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TThemeEngineModule> skin;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TCashierModule> cashier;
    std::unique_ptr<TCashierForm> cashierForm;
    std::unique_ptr<TDepositForm> deposit;
    std::unique_ptr<TWithdrawalForm> withdrawal;
    std::unique_ptr<TTransactionHistoryForm> history;
    std::unique_ptr<TTransferFundsForm> transfer;
    QStringList sent;
};

TEST_F(CashierWindowsTest, CashierWindowShowsAccountAddressAndMoney)
{
    Balances(R"(<balance currencytypeid="2" balance="120.5" reserved="30"/>)");
    cashier->ShowCashier();
    ASSERT_TRUE(cashierForm->isVisible());
    EXPECT_EQ(cashierForm->windowTitle(), QStringLiteral("Cashier"));
    EXPECT_EQ(cashierForm->PlayerIDLabel->text(), QStringLiteral("ann_lee"));
    EXPECT_EQ(cashierForm->TotalLoggedLabel->text(), QStringLiteral("1 d. 1 h. 0 min. 0 sec."));
    EXPECT_EQ(cashierForm->RealNameLabel->text(), QStringLiteral("Ann Lee"));
    // The two address lines are joined with CRLF.
    EXPECT_EQ(cashierForm->AddressLabel->text(), QStringLiteral("1 Main St\r\nApt 4"));
    EXPECT_EQ(cashierForm->StateLabel->text(), QStringLiteral("California"));
    EXPECT_EQ(cashierForm->CountryLabel->text(), QStringLiteral("United States"));
    EXPECT_EQ(cashierForm->RealLabels[0]->text(), QStringLiteral("$120.50"));
    EXPECT_EQ(cashierForm->RealLabels[1]->text(), QStringLiteral("$30.00"));
    // The total is balance plus reserved: 120.5 + 30 = 150.5.
    EXPECT_EQ(cashierForm->RealLabels[2]->text(), QStringLiteral("$150.50"));
    // No bonus money in the reply: zeros in the bonus currency's form.
    EXPECT_EQ(cashierForm->BonusLabels[0]->text(), QStringLiteral("B$0.00"));
    EXPECT_EQ(cashierForm->BonusLabels[2]->text(), QStringLiteral("B$0.00"));
    // The expected 14 matches the currency 4 entry, 12.75 + 1.5 = 14.25, without its fraction.
    EXPECT_EQ(cashierForm->PointsLabel->text(), QStringLiteral("14"));
    // The play-chip balance is shown.
    EXPECT_TRUE(cashierForm->PlayMoneyGroup->isVisible());
    EXPECT_EQ(cashierForm->PlayLabels[0]->text(), QStringLiteral("1000.00"));
    EXPECT_EQ(cashierForm->PlayLabels[1]->text(), QStringLiteral("20.00"));
    // 1000 + 20 reserved, shown without a sign.
    EXPECT_EQ(cashierForm->PlayLabels[2]->text(), QStringLiteral("1020.00"));
    // The money buttons are offered; the points store has no window yet.
    EXPECT_TRUE(cashierForm->DepositButton->isVisible());
    EXPECT_TRUE(cashierForm->CashOutButton->isVisible());
    EXPECT_TRUE(cashierForm->HistoryButton->isVisible());
    EXPECT_FALSE(cashierForm->PointsStoreButton->isVisible());

    // A later deposit refreshes the open window.
    Run(R"(<object name="cashier"><aodeposit result="0" newamount="170.5"/></object>)");
    // The newamount of the deposit reply replaces the balance: 170.5 shown as $170.50.
    EXPECT_EQ(cashierForm->RealLabels[0]->text(), QStringLiteral("$170.50"));
}

TEST_F(CashierWindowsTest, CashOutOffersAndLimits)
{
    struct Case {
        const char *label;
        const char *balance;
        const char *shown;
        const char *amount;
        bool editable;
    };
    // Below the $0.10 minimum the offer is a plain 0.00 and the amount cannot be edited; a balance
    // of 120 is offered only up to 50.00; 20.5 is offered whole.
    const Case cases[] = {
        {"below ten cents", "0.05", "0.00", "0.00", false},
        {"more than fifty", "120", "$120.00", "50.00", true},
        {"under fifty", "20.5", "$20.50", "20.50", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string real =
            std::string(R"(<balance currencytypeid="2" reserved="0" balance=")") + c.balance + R"("/>)";
        Balances(real.c_str());
        // Each case reopens the window, so it reads the balance just loaded.
        cashier->ShowWithdrawal();
        EXPECT_TRUE(withdrawal->isVisible());
        EXPECT_EQ(withdrawal->AvailableLabel->text(), QLatin1String(c.shown));
        EXPECT_EQ(withdrawal->AmountEdit->text(), QLatin1String(c.amount));
        EXPECT_EQ(withdrawal->AmountEdit->isEnabled(), c.editable);
    }

    Balances(R"(<balance currencytypeid="2" balance="120" reserved="0"/>)");
    cashier->ShowWithdrawal();
    // One cent above the 120 balance: refused with the limits message, nothing sent.
    withdrawal->AmountEdit->setText(QStringLiteral("120.01"));
    withdrawal->SubmitButton->click();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(Texts(), QStringList{QStringLiteral(
                           "Please fill in the amount\r\n(min $0.10, max-your current balance).")});

    withdrawal->AmountEdit->setText(QStringLiteral("120.00"));
    withdrawal->SubmitButton->click();
    // The accepted amount goes out as "120"; while waiting, Submit is disabled and Cancel stays
    // usable.
    EXPECT_EQ(sent, QStringList{QStringLiteral("aowithdrawal 2 120")});
    EXPECT_FALSE(withdrawal->SubmitButton->isEnabled());
    EXPECT_TRUE(withdrawal->CancelButton->isEnabled());

    // A non-zero result shows the failure and enables Submit again; result 0 shows success and
    // closes the window.
    Run(R"(<object name="cashier"><aowithdrawal result="5004"/></object>)");
    EXPECT_EQ(Texts().last(), QStringLiteral("Your withdrawal has failed."));
    EXPECT_TRUE(withdrawal->SubmitButton->isEnabled());
    Run(R"(<object name="cashier"><aowithdrawal result="0" newamount="0"/></object>)");
    EXPECT_EQ(Texts().last(), QStringLiteral("Your withdrawal was successful."));
    EXPECT_FALSE(withdrawal->isVisible());
}

TEST_F(CashierWindowsTest, DepositChecksCardPanelKeepsTheCardUntilItWentThroughAndSaysWhyItFailed)
{
    // Fills the window from the cashier module's address and user id; Visa starts selected and
    // Neteller is disabled.
    deposit->PrepareDeposit();
    // The expiry offered first is one a valid card can carry today.
    const QDate today = QDate::currentDate();
    // The month combo shows two digits ("06"), so both sides are compared as integers; the year is
    // kept as two digits.
    EXPECT_EQ(deposit->MonthCombo->currentText().toInt(), today.month());
    EXPECT_EQ(deposit->YearCombo->currentText().toInt(), today.year() % 100);
    EXPECT_EQ(
        deposit->MailingAddressLabel->text(),
        QStringLiteral("Ann Lee,\r\n1 Main St\r\nApt 4, \r\nFresno, 93650,\r\nCalifornia,\r\nUnited States"));
    // The username parameter is the 42 returned by the UserID hook.
    EXPECT_EQ(deposit->CashierUrl().toString(),
              QStringLiteral("http://127.0.0.1:8080/gamecashier/CashierHome?officeName=MAIN&username=42"));
    EXPECT_TRUE(deposit->VisaRadio->isChecked());
    EXPECT_FALSE(deposit->NetellerRadio->isEnabled());

    // FirePay relabels the number field and hides the CVV; MasterCard restores both.
    deposit->FirePayLogo->click();
    EXPECT_EQ(deposit->CardNumberLabel->text(), QStringLiteral("FirePay number:"));
    EXPECT_TRUE(deposit->CVVEdit->isHidden());
    deposit->MasterCardRadio->click();
    EXPECT_EQ(deposit->CardNumberLabel->text(), QStringLiteral("Card number:"));
    EXPECT_FALSE(deposit->CVVEdit->isHidden());
    // Back to Visa, so the refusals and the sent kind 0 below use Visa.
    deposit->SelectCardKind(TDepositForm::ckVisa);

    // Letters never get into the number fields.
    deposit->CardNumberEdit->setFocus();
    // The whole insert is refused, not just its letter: "41x1" leaves the field empty.
    deposit->CardNumberEdit->insert(QStringLiteral("41x1"));
    EXPECT_EQ(deposit->CardNumberEdit->text(), QString());
    deposit->CardNumberEdit->clear();

    struct Case {
        const char *label;
        const char *amount;
        const char *number;
        const char *cvv;
        const char *warning;
    };
    // Each case gets one field wrong; the limits are $20 to $600, so 19 and 601 fail with the same
    // message.
    const Case refusals[] = {
        {"amount below the minimum", "19", "4111111111111111", "123",
         "Please fill in the amount\r\n(min $20, max $600)."},
        {"amount above the maximum", "601", "4111111111111111", "123",
         "Please fill in the amount\r\n(min $20, max $600)."},
        {"no number", "50", "", "123", "Please fill in your account number."},
        {"no CVV", "50", "4111111111111111", "", "Please fill in your CVV number."},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.label);
        // Cleared each time, so Texts holds only this click's warning.
        presenter->shown.clear();
        deposit->AmountEdit->setText(QLatin1String(c.amount));
        deposit->CardNumberEdit->setText(QLatin1String(c.number));
        deposit->CVVEdit->setText(QLatin1String(c.cvv));
        deposit->SubmitButton->click();
        EXPECT_EQ(Texts(), QStringList{QLatin1String(c.warning)});
        EXPECT_TRUE(sent.isEmpty());
    }

    presenter->shown.clear();
    deposit->AmountEdit->setText(QStringLiteral("50"));
    deposit->CardNumberEdit->setText(QStringLiteral("4111111111111111"));
    deposit->CVVEdit->setText(QStringLiteral("123"));
    // Index 11 is month "12", as the months run from "01" at index 0.
    deposit->MonthCombo->setCurrentIndex(11);
    deposit->SubmitButton->click();
    ASSERT_EQ(sent.size(), 1);
    // Kind 0 is the Visa selected above; the year is whatever the combo shows.
    EXPECT_EQ(sent[0],
              QStringLiteral("aodeposit 0 50 4111111111111111 123 12/") + deposit->YearCombo->currentText());
    // While the answer is pending Submit is disabled and Close stays usable.
    EXPECT_FALSE(deposit->SubmitButton->isEnabled());
    EXPECT_TRUE(deposit->CloseButton->isEnabled());

    // A refusal says why, and leaves the card to be corrected.
    Run(R"(<object name="cashier"><aodeposit result="5013"/></object>)");
    // Without a reason attribute the failure text ends in a fixed phrase; the next reply shows
    // that a reason replaces it.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Your deposit has failed. Wrong Credit Card.")});
    EXPECT_TRUE(deposit->SubmitButton->isEnabled());
    // The failure re-enables Submit but leaves Neteller disabled.
    EXPECT_FALSE(deposit->NetellerRadio->isEnabled());
    EXPECT_EQ(deposit->CardNumberEdit->text(), QStringLiteral("4111111111111111"));
    EXPECT_EQ(deposit->CVVEdit->text(), QStringLiteral("123"));
    EXPECT_EQ(deposit->AmountEdit->text(), QStringLiteral("50"));
    presenter->shown.clear();
    // Resubmits the kept card, so the next reply answers a pending deposit.
    deposit->SubmitButton->click();
    Run(R"(<object name="cashier"><aodeposit result="5013" reason="The card has expired."/></object>)");
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Your deposit has failed. The card has expired.")});

    // Once the deposit went through the card is forgotten.
    deposit->SubmitButton->click();
    Run(R"(<object name="cashier"><aodeposit result="0" newamount="150"/></object>)");
    EXPECT_TRUE(deposit->CardNumberEdit->text().isEmpty()) << "the card number is not kept";
    EXPECT_TRUE(deposit->CVVEdit->text().isEmpty());
}

// SetDefaultExpiry takes the day as an argument, so any date of the current year can be tried.
TEST_F(CashierWindowsTest, DefaultExpiryIsNeverPast)
{
    struct Case {
        const char *Name;
        QDate Today;
        const char *Month;
    };
    const int year = QDate::currentDate().year();
    // Even on the last day of a month the offered expiry is that same month, in the current year.
    const Case cases[] = {{"January", QDate(year, 1, 5), "01"},
                          {"December", QDate(year, 12, 17), "12"},
                          {"LastDayOfJune", QDate(year, 6, 30), "06"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        deposit->SetDefaultExpiry(c.Today);
        EXPECT_EQ(deposit->MonthCombo->currentText(), QLatin1String(c.Month));
        EXPECT_EQ(deposit->YearCombo->currentText().toInt(), year % 100);
    }
}

TEST_F(CashierWindowsTest, CashOutCaptionNamesTheProduct)
{
    EXPECT_EQ(withdrawal->windowTitle(), QStringLiteral("CorvalenPoker - Cash out"));
}

TEST_F(CashierWindowsTest, HistoryWindowFilterCalendarAndLists)
{
    // Opening the window asks for both currencies at once with the default count 10 and equal
    // default dates, before any reply arrives.
    cashier->ShowHistory();
    EXPECT_EQ(sent, (QStringList{QStringLiteral("aogethistory 2 10 1899-12-30 1899-12-30"),
                                 QStringLiteral("aogethistory 3 10 1899-12-30 1899-12-30")}));
    ASSERT_TRUE(history->isVisible());
    EXPECT_TRUE(history->ShowLastRadio->isChecked());
    EXPECT_EQ(history->TopLastEdit->value(), 10);
    ASSERT_EQ(history->AccountList->topLevelItemCount(), 1);
    // Until a reply comes the list holds one placeholder row.
    EXPECT_EQ(history->AccountList->topLevelItem(0)->text(0), QStringLiteral("Retrieving Info..."));

    // This reply is for currency 2 and fills AccountList only; the bonus list for currency 3 stays
    // empty.
    Run(R"(<object name="cashier"><aogethistory result="0" currencyid="2" toplast="10">
             <transaction id="2" date="05/02/2026 10:00:00" type="Deposit" comment="VISA 1111" amount="50" balance="150.5"/>
             <transaction id="1" date="05/01/2026 09:00:00" type="Cash out" comment="" amount="-20" balance="100.5"/>
           </aogethistory></object>)");
    ASSERT_EQ(history->AccountList->topLevelItemCount(), 2);
    EXPECT_EQ(history->AccountList->topLevelItem(0)->text(1), QStringLiteral("Deposit"));
    EXPECT_EQ(history->AccountList->topLevelItem(0)->text(4), QStringLiteral("$150.50"));
    // Column 3 holds the amount, with the minus before the sign: -20 becomes "-$20.00".
    EXPECT_EQ(history->AccountList->topLevelItem(1)->text(3), QStringLiteral("-$20.00"));
    EXPECT_EQ(history->BonusList->topLevelItemCount(), 0);

    // The date range: a start after the end is refused with a warning, the old date kept.
    history->DateButtonClick(0);
    EXPECT_TRUE(history->DateRangeRadio->isChecked());
    EXPECT_TRUE(history->CalendarPanel->isVisible());
    EXPECT_TRUE(history->CalendarTimer().isActive());
    const QDate from = history->DateFrom();
    // A start one day after the current end: the panel closes, the old start is kept and a warning
    // is shown.
    history->CalendarDblClick(history->DateTo().addDays(1));
    EXPECT_FALSE(history->CalendarPanel->isVisible());
    EXPECT_EQ(history->DateFrom(), from);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral(
                           "Wrong date! Please check that \"Date from\" is early then \"Date to\".")});

    history->DateButtonClick(0);
    history->CalendarClick(QDate(2026, 5, 1));
    history->DateButtonClick(1);
    history->CalendarClick(QDate(2026, 4, 30)); // before "from": ignored without a word
    // Button 1 was chosen last, so this date becomes "Date to".
    history->CalendarClick(QDate(2026, 5, 10));
    EXPECT_EQ(history->DateFromLabel->text(), QStringLiteral("05/01/2026"));
    EXPECT_EQ(history->DateToLabel->text(), QStringLiteral("05/10/2026"));
    // Running the timer slot by hand closes the panel, as the timer would.
    history->CalendarTimerTimer();
    EXPECT_FALSE(history->CalendarPanel->isVisible());

    sent.clear();
    // In date range mode the count goes out as 0 and the dates in year-month-day form.
    history->UpdateButton->click();
    EXPECT_EQ(sent, (QStringList{QStringLiteral("aogethistory 2 0 2026-05-01 2026-05-10"),
                                 QStringLiteral("aogethistory 3 0 2026-05-01 2026-05-10")}));

    // Touching the count switches back to "Show last"; an emptied count becomes 5.
    history->TopLastEdit->clear();
    // A cleared count becomes 5 when the edit is touched.
    history->TopLastEditTouched(true);
    EXPECT_TRUE(history->ShowLastRadio->isChecked());
    EXPECT_EQ(history->TopLastEdit->value(), 5);
}

TEST_F(CashierWindowsTest, TransferRefusesAndSends)
{
    // Opens with an amount of 10 and no recipient.
    transfer->ShowTransfer();
    EXPECT_EQ(transfer->AmountEdit->text(), QStringLiteral("10"));
    EXPECT_TRUE(transfer->PlayerNameEdit->text().isEmpty());
    // "1,000" with a grouping comma is refused as not an integer: a modal info message, the window
    // stays open and nothing is sent.
    transfer->AmountEdit->setText(QStringLiteral("1,000"));
    transfer->PlayerNameEdit->setText(QStringLiteral("bob"));
    transfer->OkButton->click();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Please fill in integer value")});
    EXPECT_EQ(presenter->shown[0].kind, TMessagePresenter::Kind::InfoModal);
    EXPECT_TRUE(transfer->isVisible());
    EXPECT_TRUE(sent.isEmpty());

    transfer->AmountEdit->setText(QStringLiteral("25"));
    transfer->OkButton->click();
    // The hook gets the user id, the amount, the recipient from the name field and the login name
    // as sender; the window then closes.
    EXPECT_EQ(sent, QStringList{QStringLiteral("transfer 42 25 bob ann_lee")});
    EXPECT_FALSE(transfer->isVisible());
}

// Every cashier window rendered with the skin at its designed size.
TEST_F(CashierWindowsTest, WindowsAtTheirSizes)
{
    // A currency 3 entry as well, so the bonus labels show money in the picture.
    Balances(R"(<balance currencytypeid="2" balance="120.5" reserved="30"/>
                <balance currencytypeid="3" balance="15" reserved="0"/>)");
    cashier->ShowCashier();
    cashier->ShowWithdrawal();
    // PrepareDeposit fills the deposit window and show opens it; the other windows are opened by
    // the cashier module's Show calls.
    deposit->PrepareDeposit();
    deposit->show();
    cashier->ShowHistory();
    // One history row, so the list shows data rather than the placeholder.
    Run(R"(<object name="cashier"><aogethistory result="0" currencyid="2" toplast="10">
             <transaction id="2" date="05/02/2026 10:00:00" type="Deposit" comment="VISA 1111" amount="50" balance="150.5"/>
           </aogethistory></object>)");
    transfer->ShowTransfer();
    struct Shot {
        const char *name;
        QWidget *window;
        QSize size;
    };
    const Shot shots[] = {{"cashier-window", cashierForm.get(), {517, 421}},
                          {"cashier-deposit", deposit.get(), {700, 527}},
                          {"cashier-cash-out", withdrawal.get(), {381, 289}},
                          {"cashier-history", history.get(), {642, 349}},
                          {"cashier-transfer", transfer.get(), {311, 189}}};
    // Read as bytes and turned into a path with the local 8-bit encoding.
    const QByteArray keep = qgetenv("CR_SCREENSHOT_DIR");
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        // Each window must have its designed size and give a non-null picture.
        EXPECT_EQ(shot.window->size(), shot.size);
        const QImage image = shot.window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (!keep.isEmpty()) {
            // No folder is created here: if CR_SCREENSHOT_DIR names a missing folder the save
            // fails and so does this expectation.
            EXPECT_TRUE(
                image.save(QDir(QString::fromLocal8Bit(keep)).filePath(QLatin1String(shot.name) + ".png")));
        }
    }
}

} // namespace
