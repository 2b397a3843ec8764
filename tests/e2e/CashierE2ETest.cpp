// The cashier against a real cardroomd over loopback, with the client's modules and
// cashier windows in this process: a demo player buys chips with a test card, the
// cashier window shows the new balance and the history lists the deposit.
#include "E2EClient.h"
#include "E2EProcess.h"

#include "account/TUserModule.h"
#include "cashier/TCashierModule.h"
#include "cashier/forms/TCashierForm.h"
#include "cashier/forms/TDepositForm.h"
#include "cashier/forms/TTransactionHistoryForm.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"

#include "RecordingPresenter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using cr::test::ServerProcess;
using cr::test::WaitFor;

// Milliseconds each wait below allows the server or the client to answer before the step counts as
// failed.
constexpr int Patience = 30000;

TEST(CashierE2E, DepositWithATestCardShowsInBalanceAndHistory)
{
    ServerProcess server({QStringLiteral("--demo")});
    ASSERT_TRUE(server.Start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The settings file is written before the client is built, so the client reads the loopback
    // host and the server's plain port when it starts.
    cr::test::AimClient(dir.filePath(QStringLiteral("settings.ini")), server.Port("plain"));
    RecordingPresenter presenter;
    cr::ClientApplication::Options options =
        cr::test::ClientOptions(dir.path(), dir.filePath(QStringLiteral("settings.ini")));
    options.Presenter = &presenter;
    auto client = cr::BuildApplication(options);
    // The module and form pointers are read once BuildApplication has returned and before Start,
    // and they stay in use until the client is reset at the end.
    TSessionModule *session = SessionModule;
    TUserModule *user = UserModule;
    TCashierModule *cashier = CashierModule;
    TCashierForm *cashierForm = CashierForm;
    TTransactionHistoryForm *historyForm = TransactionHistoryForm;
    TDepositForm *depositForm = DepositForm;
    client->Start();

    // On failure the server's output is printed, since a server that never finished synchronising
    // usually explains itself there.
    ASSERT_TRUE(WaitFor([&] { return session->State() == ssWorking; }, Patience))
        << server.Output().toStdString();
    EXPECT_GT(cashier->Countries().ChildCount(), 200) << "countries arrive with the synchronisation";
    EXPECT_GT(cashier->States().ChildCount(), 50);

    // The demo account has an address on file, which the FirstName wait below relies on.
    user->Login(QStringLiteral("demo3"), QStringLiteral("demo3pass"), false);
    ASSERT_TRUE(WaitFor([&] { return user->Logged(); }, Patience));
    cashier->ShowCashier();
    // The real-money balance row must exist before Balance is read, or the starting value would
    // not come from the server.
    ASSERT_TRUE(WaitFor([&] { return cashier->Balances().FindChild(TCashierModule::RealMoney) != nullptr; },
                        Patience));
    ASSERT_TRUE(WaitFor([&] { return !cashier->FirstName().isEmpty(); }, Patience)) << "demo address on file";
    EXPECT_TRUE(cashierForm->isVisible());
    // Starting balance; both attempts are compared against it.
    const TCurrency before = cashier->Balance(TCashierModule::RealMoney);

    // A card its issuer declines: the player reads the server's reason and keeps what he typed.
    depositForm->PrepareDeposit();
    // This attempt differs from the accepted one below only in the card number, which the server
    // declines.
    depositForm->AmountEdit->setText(QStringLiteral("50"));
    depositForm->CardNumberEdit->setText(QStringLiteral("4000000000000002"));
    depositForm->CVVEdit->setText(QStringLiteral("123"));
    depositForm->MonthCombo->setCurrentIndex(11);
    depositForm->YearCombo->setCurrentIndex(1);
    depositForm->SubmitButtonClick();
    // Any shown message ends this wait; the checks after it confirm that it carries the decline
    // text.
    ASSERT_TRUE(WaitFor([&] { return !presenter.shown.empty(); }, Patience));
    EXPECT_TRUE(
        presenter.shown.back().text.contains(QLatin1String("The card's issuer declined the payment.")))
        << presenter.shown.back().text.toStdString();
    EXPECT_EQ(depositForm->CardNumberEdit->text(), QStringLiteral("4000000000000002"));
    EXPECT_EQ(cashier->Balance(TCashierModule::RealMoney), before);
    // Cleared so the next wait sees only messages from the second attempt.
    presenter.shown.clear();

    depositForm->PrepareDeposit();
    depositForm->AmountEdit->setText(QStringLiteral("50"));
    depositForm->CardNumberEdit->setText(QStringLiteral("4111111111111111"));
    depositForm->CVVEdit->setText(QStringLiteral("123"));
    depositForm->MonthCombo->setCurrentIndex(11);
    depositForm->YearCombo->setCurrentIndex(1);
    depositForm->SubmitButtonClick();
    // Waiting for text that begins with "Your deposit" keeps an unrelated message from ending the
    // wait early.
    ASSERT_TRUE(WaitFor(
        [&] {
            return !presenter.shown.empty() &&
                   presenter.shown.back().text.startsWith(QLatin1String("Your deposit"));
        },
        Patience));
    EXPECT_EQ(presenter.shown.back().text, QStringLiteral("Your deposit was successful."));
    EXPECT_TRUE(depositForm->CardNumberEdit->text().isEmpty())
        << "the card is forgotten once it went through";

    // Whole units are added: a starting balance of 100 gives 150.
    const TCurrency after = before + TCurrency::FromInteger(50);
    EXPECT_EQ(cashier->Balance(TCashierModule::RealMoney), after);
    // The form's first real-money label must show the same two-decimal text that Conversions
    // produces for the new balance.
    EXPECT_EQ(cashierForm->RealLabels[0]->text(), Conversions.Cur2Str(TCashierModule::RealMoney, 2, after));

    cashier->ShowHistory();
    // While the history is being fetched, the first row reads "Retrieving Info...", so an empty
    // list or that row keeps the wait going.
    ASSERT_TRUE(WaitFor(
        [&] {
            return historyForm->AccountList->topLevelItemCount() > 0 &&
                   historyForm->AccountList->topLevelItem(0)->text(0) != "Retrieving Info...";
        },
        Patience));
    // Row 0 is read as the newest entry: column 3 holds the amount, column 4 the balance after it,
    // and column 2 a text containing the card's last four digits.
    const QTreeWidgetItem *newest = historyForm->AccountList->topLevelItem(0);
    EXPECT_EQ(newest->text(3), Conversions.Cur2Str(TCashierModule::RealMoney, 2, TCurrency::FromInteger(50)));
    EXPECT_EQ(newest->text(4), Conversions.Cur2Str(TCashierModule::RealMoney, 2, after));
    EXPECT_TRUE(newest->text(2).contains(QLatin1String("1111"))) << newest->text(2).toStdString();

    // The client is ended explicitly while the server and the temporary folder still exist.
    client.reset();
}

} // namespace
