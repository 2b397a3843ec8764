/*
 * A small window that stays on top and requests a transfer of money to another player by name.
 * Enter in the amount moves focus to the name, and Enter in the name submits; Escape or Cancel
 * closes. OkButtonClick validates through CashierRules::CheckTransfer and shows a modal message on
 * error, leaving the window open. When the input is valid it calls the cashier module's
 * TransferMoney hook with user ID, amount, recipient and login name, then closes.
 */
#include "cashier/forms/TTransferFundsForm.h"

#include "cashier/CashierRules.h"
#include "cashier/TCashierModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTransferFundsForm *TransferFundsForm = nullptr;

TTransferFundsForm::TTransferFundsForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TransferFundsForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("CorvalenPoker - Transfer Funds"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Fixed size, so the absolute geometries below always fit.
    setFixedSize(311, 189);

    auto *amountLabel = new QLabel(QStringLiteral("Transfer $"), this);
    amountLabel->setGeometry(16, 20, 90, 22);
    AmountEdit = new QLineEdit(this);
    AmountEdit->setObjectName(QStringLiteral("AmountEdit"));
    AmountEdit->setGeometry(110, 20, 180, 22);
    auto *playerLabel = new QLabel(QStringLiteral("To Player"), this);
    playerLabel->setGeometry(16, 54, 90, 22);
    PlayerNameEdit = new QLineEdit(this);
    PlayerNameEdit->setObjectName(QStringLiteral("PlayerNameEdit"));
    PlayerNameEdit->setGeometry(110, 54, 180, 22);
    auto *note = new QLabel(
        QStringLiteral("The transfer will be processed by support after a review and approval"), this);
    note->setWordWrap(true);
    note->setGeometry(16, 88, 279, 40);

    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    TThemeEngineModule::SetThemeObject(OkButton, QStringLiteral("Button"));
    OkButton->setGeometry(70, 145, 80, 26);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    TThemeEngineModule::SetThemeObject(CancelButton, QStringLiteral("Button"));
    CancelButton->setGeometry(161, 145, 80, 26);

    // Enter in the amount only moves focus; it does not submit.
    connect(AmountEdit, &QLineEdit::returnPressed, PlayerNameEdit, [this] { PlayerNameEdit->setFocus(); });
    connect(PlayerNameEdit, &QLineEdit::returnPressed, this, &TTransferFundsForm::OkButtonClick);
    connect(OkButton, &QPushButton::clicked, this, &TTransferFundsForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
}

TTransferFundsForm::~TTransferFundsForm()
{
    if (TransferFundsForm == this)
        TransferFundsForm = nullptr;
}

// Centres only a hidden window, so an open one keeps its position.
void TTransferFundsForm::ShowTransfer()
{
    if (isHidden())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}

// Each opening resets the amount to "10" and focuses it.
void TTransferFundsForm::showEvent(QShowEvent *Event)
{
    // Fresh fields each time the window opens (not on every activation, so a refused
    // entry is still there after its message box closes).
    PlayerNameEdit->clear();
    AmountEdit->setText(QStringLiteral("10"));
    AmountEdit->setFocus();
    QWidget::showEvent(Event);
}

// Escape closes; every other key goes to the default handler.
void TTransferFundsForm::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

// On valid input the window closes even when the module or its TransferMoney hook is missing and
// nothing is sent. A missing UserID hook sends 0, and a missing LoginName hook sends an empty
// name.
void TTransferFundsForm::OkButtonClick()
{
    int amount = 0;
    const QString error = cr::CashierRules::CheckTransfer(AmountEdit->text(), PlayerNameEdit->text(), amount);
    if (!error.isEmpty()) {
        TThemeEngineModule::ShowInfoModal(error);
        return;
    }
    if (CashierModule) {
        TCashierModule::Links &account = CashierModule->Hooks();
        if (account.TransferMoney)
            account.TransferMoney(account.UserID ? account.UserID() : 0, amount, PlayerNameEdit->text(),
                                  account.LoginName ? account.LoginName() : QString());
    }
    close();
}
