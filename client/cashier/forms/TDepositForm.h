#pragma once

#include "core/SlotBindings.h"
#include "core/TCurrency.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QComboBox;
class QDate;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWebEngineView;

// The buy-chips window: the card room's web cashier page and the card panel that sends
// a deposit with a card. The card number and CVV are cleared as soon as the request is
// handed to the connection.
class TDepositForm : public QWidget {
    Q_OBJECT
public:
    // Card kinds as the deposit request numbers them.
    enum TCardKind { ckVisa = 0, ckMasterCard = 1, ckFirePay = 2, ckNeteller = 3 };

    // Sends the deposit; by default the parser's Send_Deposit for real money. Tests
    // replace it to see what would be sent.
    using DepositSender = std::function<bool(int CardKind, TCurrency Amount, const QString &Number,
                                             const QString &CVV, const QString &Month, const QString &Year)>;

    explicit TDepositForm(QWidget *parent = nullptr);
    ~TDepositForm() override;

    // Prepares the window for a new deposit: address text, VISA selected, panel enabled.
    void PrepareDeposit();
    // Expiry month and year at the earliest date a valid card can carry on Today.
    void SetDefaultExpiry(const QDate &Today);
    // Empties the card number and CVV.
    void ForgetCard();
    // The web cashier page for the logged-in player.
    QUrl CashierUrl() const;
    void SelectCardKind(TCardKind Kind);
    TCardKind CardKind() const;
    void SubmitButtonClick();
    // Enables or disables the card panel; "Close this Window" stays usable.
    void EnablePanel(bool On);
    void SetDepositSender(DepositSender Sender) { FSendDeposit = std::move(Sender); }

    QWidget *CardPanel;
    QRadioButton *VisaRadio;
    QRadioButton *MasterCardRadio;
    QRadioButton *FirePayRadio;
    QRadioButton *NetellerRadio;
    QPushButton *VisaLogo;
    QPushButton *MasterCardLogo;
    QPushButton *FirePayLogo;
    QPushButton *NetellerLogo;
    QLabel *CardNumberLabel;
    QLineEdit *CardNumberEdit;
    QLabel *CVVLabel;
    QLineEdit *CVVEdit;
    QComboBox *MonthCombo;
    QComboBox *YearCombo;
    QLineEdit *AmountEdit;
    QLabel *MailingAddressLabel;
    QPushButton *SubmitButton;
    QPushButton *CloseButton;
    QWebEngineView *WebBrowser = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void ShowDeposit();
    void DepositDone();
    void DepositFailed();
    void OpenWebCashier();

    DepositSender FSendDeposit;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The deposit window (null outside its lifetime).
extern TDepositForm *DepositForm;
