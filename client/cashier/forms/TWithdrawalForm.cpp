/*
 * Builds the cash-out window and carries one cash-out request through the cashier module. The
 * constructor lays out the fixed notes, the available-amount label, the amount field and two
 * buttons. It also ties the module's show, done and failed signals to this window through FSlots.
 * ShowWithdrawal refills the fields from the real-money balance, then SubmitButtonClick checks the
 * typed amount against FAvailable, locks the form with SetBusy and passes the amount to Withdraw.
 * The done or failed signal unlocks the form again; FAvailable changes only in PrepareWithdrawal,
 * so the check uses the balance from the last time the window was prepared.
 */
#include "cashier/forms/TWithdrawalForm.h"

#include "cashier/CashierRules.h"
#include "cashier/TCashierModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

// Starts null; the destructor resets it only while it still points at the window being destroyed.
TWithdrawalForm *WithdrawalForm = nullptr;

namespace {

// Creates a word-wrapped, top-left aligned label owned by Parent at an absolute rectangle, and
// returns it so a caller can keep a handle, as is done for AvailableLabel.
QLabel *AddNote(QWidget *Parent, const char *Text, const QRect &Rect)
{
    auto *label = new QLabel(QLatin1String(Text), Parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(Rect);
    return label;
}

} // namespace

TWithdrawalForm::TWithdrawalForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("WithdrawalForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("CorvalenPoker - Cash out"));
    // Every child below is placed at absolute coordinates inside this 381 by 289 area, so the size
    // and those rectangles must change together.
    resize(381, 289);
    TThemeEngineModule::FixWindowSize(this);

    AddNote(this,
            "Cash outs can be received in one of four ways: VISA credit, FirePay, NETeller or check. VISA "
            "credit will "
            "be used up to the amount of your original VISA purchase. We will attempt to process MasterCard "
            "credits. "
            "If that is not possible, the cash out will be sent to you via another method.",
            QRect(10, 4, 361, 66));
    AddNote(this,
            "We process cash outs to FirePay and NETeller accounts each day. From there, you may direct the "
            "funds "
            "electronically to your bank account.",
            QRect(10, 72, 361, 40));
    AddNote(
        this,
        "For check delivery, please allow up to 15 business days. Checks will not be issued for amounts less "
        "than $50.00 and are limited to one per week.",
        QRect(10, 114, 361, 40));
    AddNote(
        this,
        "If you think you may deposit money over the coming weeks, please consider leaving the money in your "
        "account.",
        QRect(10, 156, 361, 28));
    AddNote(this, "Total currently available to be cashed out:", QRect(10, 192, 250, 18));
    // "0.00" is only the text shown before PrepareWithdrawal replaces it with the label from
    // StartCashOut.
    AvailableLabel = AddNote(this, "0.00", QRect(262, 192, 109, 18));
    AvailableLabel->setObjectName(QStringLiteral("AvailableLabel"));
    AvailableLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    AddNote(this, "Enter amount to cash out: $", QRect(10, 222, 180, 18));
    AmountEdit = new QLineEdit(this);
    AmountEdit->setObjectName(QStringLiteral("AmountEdit"));
    // Ten characters at most, and only digits and dots pass the validator; the pattern does not
    // limit the number of dots, so the full form of the amount is judged at submit by
    // AcceptCashOut.
    AmountEdit->setMaxLength(10);
    AmountEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), AmountEdit));
    AmountEdit->setGeometry(190, 220, 90, 22);

    SubmitButton = new QPushButton(QStringLiteral("Submit cash out request"), this);
    SubmitButton->setObjectName(QStringLiteral("SubmitButton"));
    TThemeEngineModule::SetThemeObject(SubmitButton, QStringLiteral("Button"));
    SubmitButton->setGeometry(10, 254, 200, 28);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    TThemeEngineModule::SetThemeObject(CancelButton, QStringLiteral("Button"));
    CancelButton->setGeometry(281, 254, 90, 28);

    connect(SubmitButton, &QPushButton::clicked, this, &TWithdrawalForm::SubmitButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
    // Without a cashier module no signal ever opens the window, and Submit still validates the
    // amount but sends nothing.
    if (CashierModule) {
        // Each lambda captures this, so the bindings are held in FSlots, whose lifetime is tied to
        // this window.
        FSlots.Bind(CashierModule, CashierModule->OnShowWithdrawal, [this] { ShowWithdrawal(); });
        FSlots.Bind(CashierModule, CashierModule->OnWithdrawalDone, [this] { WithdrawalDone(); });
        FSlots.Bind(CashierModule, CashierModule->OnWithdrawalFailed, [this] { WithdrawalFailed(); });
    }
}

TWithdrawalForm::~TWithdrawalForm()
{
    // The comparison leaves a newer window alone if WithdrawalForm has already been pointed at it.
    if (WithdrawalForm == this)
        WithdrawalForm = nullptr;
}

void TWithdrawalForm::PrepareWithdrawal()
{
    // SetBusy(false) enables the amount field, then start.enabled is applied after it, so
    // StartCashOut has the last word on whether the field is editable.
    SetBusy(false);
    // Without a cashier module the available amount is a default TCurrency.
    FAvailable = CashierModule ? CashierModule->Balance(TCashierModule::RealMoney) : TCurrency();
    const cr::CashierRules::CashOutStart start = cr::CashierRules::StartCashOut(FAvailable);
    AvailableLabel->setText(start.label);
    AmountEdit->setText(start.amount);
    AmountEdit->setEnabled(start.enabled);
}

void TWithdrawalForm::ShowWithdrawal()
{
    PrepareWithdrawal();
    // Centering happens only when the window is hidden; an already visible window keeps its place
    // but is still refreshed and brought to the front.
    if (isHidden())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}

void TWithdrawalForm::SetBusy(bool Busy)
{
    SubmitButton->setEnabled(!Busy);
    AmountEdit->setEnabled(!Busy);
    // Cancel stays enabled even while busy, so the window can always be closed.
    CancelButton->setEnabled(true);
    if (Busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TWithdrawalForm::SubmitButtonClick()
{
    TCurrency amount;
    // AcceptCashOut reads the text into amount and checks it against FAvailable; on refusal a
    // warning is shown, focus returns to the field, and nothing is sent.
    if (!cr::CashierRules::AcceptCashOut(AmountEdit->text(), FAvailable, amount)) {
        TThemeEngineModule::ShowWarning(QString::fromLatin1(cr::CashierRules::CashOutAmountWarning));
        AmountEdit->setFocus();
        return;
    }
    // Locking before Withdraw stops a second click from sending another request; only
    // WithdrawalDone or WithdrawalFailed unlock the form.
    SetBusy(true);
    if (CashierModule)
        CashierModule->Withdraw(amount);
}

void TWithdrawalForm::WithdrawalDone()
{
    SetBusy(false);
    TThemeEngineModule::ShowInfo(QStringLiteral("Your withdrawal was successful."));
    // Once closed the window is hidden, so the next ShowWithdrawal centers it again.
    close();
}

void TWithdrawalForm::WithdrawalFailed()
{
    TThemeEngineModule::ShowInfo(QStringLiteral("Your withdrawal has failed."));
    // The window stays open with the typed amount intact, and the unlock re-enables Submit for
    // another try.
    SetBusy(false);
}
