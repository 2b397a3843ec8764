/*
 * Builds the buy-chips window. A card panel holds four payment-system rows, card fields, expiry
 * combos and an amount. Above it sits a web cashier page that is created on first show. Cashier
 * module signals drive the form: OnShowDeposit prepares the panel and loads the page, and
 * OnDepositDone or OnDepositFailed re-enables the panel that a successful submit disabled.
 * SubmitButtonClick checks the amount through CashierRules and then the card fields, and hands
 * everything to FSendDeposit. The card number and CVV are cleared after a successful deposit and
 * on every close.
 */
#include "cashier/forms/TDepositForm.h"

#include "cashier/CashierRules.h"
#include "cashier/TCashierModule.h"
#include "core/TDataList.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "net/TParserModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QWebEngineView>

// The destructor resets this only while it still points at the form being destroyed.
TDepositForm *DepositForm = nullptr;

namespace {

// Height of the web page strip. The card panel starts below it and is 527 - 150 - 40 = 337 px
// tall, which leaves the bottom 40 px for the close button.
constexpr int PanelTop = 150;
// Dynamic property put on each description label, holding its TCardKind as an int. eventFilter
// treats any watched object carrying it as a selectable label.
constexpr char KindProperty[] = "cardKind";
// Expiry years offered: this year and the next ten, as two digits.
constexpr int ExpiryYears = 11;

// Left-aligned, vertically centred label at a fixed position. Wrap is only needed for the
// multi-line texts.
QLabel *AddLabel(QWidget *Parent, const QString &Text, const QRect &Rect, bool Wrap = false)
{
    auto *label = new QLabel(Text, Parent);
    label->setGeometry(Rect);
    label->setWordWrap(Wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The validator accepts only digit strings, including an empty one, and MaxLength caps how many
// digits can be typed. The edit owns the validator.
QLineEdit *AddDigitsEdit(QWidget *Parent, const char *Name, int MaxLength, const QRect &Rect)
{
    auto *edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setMaxLength(MaxLength);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setGeometry(Rect);
    return edit;
}

// Latin-1 C-string wrapper around the theme engine's warning box, used for the fixed validation
// messages.
void Warn(const char *Text)
{
    TThemeEngineModule::ShowWarning(QString::fromLatin1(Text));
}

} // namespace

TDepositForm::TDepositForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("DepositForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("CorvalenPoker - Buy chips"));
    resize(700, 527);
    TThemeEngineModule::FixWindowSize(this);

    CardPanel = new QWidget(this);
    CardPanel->setObjectName(QStringLiteral("CardPanel"));
    CardPanel->setGeometry(0, PanelTop, 700, 527 - PanelTop - 40);

    // The fields are references to the form's own member pointers, so the loop below assigns
    // VisaRadio, VisaLogo and the rest directly.
    struct System {
        QRadioButton *&radio;
        QPushButton *&logo;
        const char *brand;
        const char *text;
        TCardKind kind;
    };
    // Array order sets the row position at y = 8 + row * 30, so the third entry lands at y = 68.
    const System systems[] = {
        {VisaRadio, VisaLogo, "VISA", "Players' preferred method. Buy chips fast and easy!", ckVisa},
        {MasterCardRadio, MasterCardLogo, "MasterCard", "Convenient way to buy chips.", ckMasterCard},
        {FirePayRadio, FirePayLogo, "FirePay",
         "FirePay allows you to buy chips electronically using your bank account.", ckFirePay},
        {NetellerRadio, NetellerLogo, "NETeller",
         "NETeller is like using an online wallet. Fast, Easy && Free!", ckNeteller},
    };
    int row = 0;
    for (const System &s : systems) {
        s.logo = new QPushButton(QLatin1String(s.brand), CardPanel);
        s.logo->setObjectName(QLatin1String(s.brand) + QStringLiteral("Logo"));
        s.logo->setFlat(true);
        s.logo->setGeometry(10, 8 + row * 30, 90, 26);
        s.radio = new QRadioButton(CardPanel);
        s.radio->setObjectName(QLatin1String(s.brand) + QStringLiteral("Radio"));
        s.radio->setGeometry(104, 8 + row * 30, 20, 26);
        // The text beside the button wraps, so it is a label that selects like the button.
        auto *text = new QLabel(
            QString::fromLatin1(s.text).replace(QStringLiteral("&&"), QStringLiteral("&")), CardPanel);
        text->setWordWrap(true);
        text->setGeometry(126, 8 + row * 30, 310, 28);
        text->setProperty(KindProperty, static_cast<int>(s.kind));
        text->installEventFilter(this);
        // The ckNeteller row gets no click handlers. EnablePanel also keeps its button and logo
        // disabled, and SelectCardKind ignores that kind, so it can never become selected.
        if (s.kind != ckNeteller) {
            // Copied into a local so the lambdas capture a plain value rather than a reference to
            // the loop element.
            const TCardKind kind = s.kind;
            connect(s.logo, &QPushButton::clicked, this, [this, kind] { SelectCardKind(kind); });
            connect(s.radio, &QRadioButton::clicked, this, [this, kind] { SelectCardKind(kind); });
        }
        ++row;
    }

    CardNumberLabel = AddLabel(CardPanel, QStringLiteral("VISA number:"), QRect(450, 8, 110, 22));
    CardNumberEdit = AddDigitsEdit(CardPanel, "CardNumberEdit", 20, QRect(560, 8, 130, 22));
    CVVLabel = AddLabel(CardPanel, QStringLiteral("CVV:"), QRect(450, 36, 110, 22));
    CVVEdit = AddDigitsEdit(CardPanel, "CVVEdit", 4, QRect(560, 36, 50, 22));
    AddLabel(CardPanel, QStringLiteral("Expiration date:"), QRect(450, 64, 110, 22));
    MonthCombo = new QComboBox(CardPanel);
    MonthCombo->setObjectName(QStringLiteral("MonthCombo"));
    // Items "01" to "12", so a combo index equals month - 1, which SetDefaultExpiry relies on.
    for (int month = 1; month <= 12; ++month)
        MonthCombo->addItem(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
    MonthCombo->setGeometry(560, 64, 55, 22);
    YearCombo = new QComboBox(CardPanel);
    YearCombo->setObjectName(QStringLiteral("YearCombo"));
    // Cards that have already expired are refused by the card processor, so only the
    // current year and later ones are offered.
    const int thisYear = QDate::currentDate().year();
    // Two-digit years. Starting in year 2095, for example, this gives "95" to "99" followed by
    // "00" to "05".
    for (int year = thisYear; year < thisYear + ExpiryYears; ++year)
        YearCombo->addItem(QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')));
    YearCombo->setGeometry(622, 64, 55, 22);
    AddLabel(CardPanel, QStringLiteral("Amount: $"), QRect(450, 92, 110, 22));
    // At most three digits can be typed. Whether the value is in range is decided by
    // CashierRules::AcceptDeposit at submit time.
    AmountEdit = AddDigitsEdit(CardPanel, "AmountEdit", 3, QRect(560, 92, 50, 22));
    AddLabel(CardPanel, QStringLiteral("min $20"), QRect(616, 86, 80, 16));
    AddLabel(CardPanel, QStringLiteral("max $600"), QRect(616, 102, 80, 16));

    // Left empty here; PrepareDeposit fills it from the cashier module.
    MailingAddressLabel = AddLabel(CardPanel, QString(), QRect(10, 130, 330, 110), true);
    MailingAddressLabel->setObjectName(QStringLiteral("MailingAddressLabel"));
    MailingAddressLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AddLabel(
        CardPanel,
        QStringLiteral("Your max limits: $600 per 24 hours, $1500 per 7 days, $2000 per 30 days. Min limit: "
                       "$20. To see the details of a payment system, double-click its logo."),
        QRect(350, 130, 340, 70), true);
    SubmitButton = new QPushButton(QStringLiteral("Submit buy chips request"), CardPanel);
    SubmitButton->setObjectName(QStringLiteral("SubmitButton"));
    TThemeEngineModule::SetThemeObject(SubmitButton, QStringLiteral("Button"));
    SubmitButton->setGeometry(450, 210, 240, 28);

    CloseButton = new QPushButton(QStringLiteral("Close this Window"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    TThemeEngineModule::SetThemeObject(CloseButton, QStringLiteral("Button"));
    CloseButton->setGeometry(540, 527 - 34, 150, 26);

    connect(SubmitButton, &QPushButton::clicked, this, &TDepositForm::SubmitButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    // Default sender. It returns false when there is no ParserModule; otherwise it returns
    // Send_Deposit's result for the RealMoney account. SetDepositSender can replace it.
    FSendDeposit = [](int Kind, TCurrency Amount, const QString &Number, const QString &CVV,
                      const QString &Month, const QString &Year) {
        return ParserModule &&
               ParserModule->Send_Deposit(TCashierModule::RealMoney, Kind, Amount, Number, CVV, Month, Year);
    };
    // Signals are only bound if the cashier module exists when the form is built. Without it the
    // form is never shown by the module.
    if (CashierModule) {
        FSlots.Bind(CashierModule, CashierModule->OnShowDeposit, [this] { ShowDeposit(); });
        FSlots.Bind(CashierModule, CashierModule->OnDepositDone, [this] { DepositDone(); });
        FSlots.Bind(CashierModule, CashierModule->OnDepositFailed, [this] { DepositFailed(); });
    }
    // Puts the panel into its starting state right away, so the form is consistent before the
    // first OnShowDeposit.
    PrepareDeposit();
}

TDepositForm::~TDepositForm()
{
    if (DepositForm == this)
        DepositForm = nullptr;
}

// Address text layout is "First Last," then Address1, an optional Address2 line, "City, Zip,",
// state and country, with CRLF line breaks. Without a cashier module the label keeps its old text,
// but the card kind, expiry and enabled state are still reset.
void TDepositForm::PrepareDeposit()
{
    if (CashierModule) {
        const TCashierModule &m = *CashierModule;
        QString text =
            m.FirstName() + QLatin1Char(' ') + m.LastName() + QStringLiteral(",\r\n") + m.Address1();
        if (!m.Address2().isEmpty())
            text += QStringLiteral("\r\n") + m.Address2();
        text +=
            QStringLiteral(", \r\n") + m.City() + QStringLiteral(", ") + m.Zip() + QStringLiteral(",\r\n");
        text += m.StateName() + QStringLiteral(",\r\n");
        text += m.CountryName();
        MailingAddressLabel->setText(text);
    }
    SelectCardKind(ckVisa);
    SetDefaultExpiry(QDate::currentDate());
    EnablePanel(true);
}

// findText returns -1 when this year is not in the list, for example when the date passed in is
// before the construction year. std::max then falls back to the first year item.
void TDepositForm::SetDefaultExpiry(const QDate &Today)
{
    // A card is good through its expiry month: the current month of this year is the
    // earliest date a card can still carry, so the default is never already past.
    MonthCombo->setCurrentIndex(Today.month() - 1);
    const int year =
        YearCombo->findText(QStringLiteral("%1").arg(Today.year() % 100, 2, 10, QLatin1Char('0')));
    YearCombo->setCurrentIndex(std::max(year, 0));
}

// Trailing slashes are stripped so the joined path has exactly one, for example "base//" becomes
// "base/gamecashier/...". The user ID is 0 when the module or its UserID hook is missing. An empty
// setting yields a relative URL.
QUrl TDepositForm::CashierUrl() const
{
    QString base = SessionModule
                       ? SessionModule->Settings().GetString(QLatin1String(TSettingsStore::WebCashier))
                       : QString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const int userID = CashierModule && CashierModule->Hooks().UserID ? CashierModule->Hooks().UserID() : 0;
    return QUrl(base + QStringLiteral("/gamecashier/CashierHome?officeName=MAIN&username=") +
                QString::number(userID));
}

// Called on every show, so the page is reloaded each time with the current user ID.
void TDepositForm::OpenWebCashier()
{
    // The browser is made on first use: the window exists from start-up, the page only
    // matters once a player buys chips.
    if (!WebBrowser) {
        WebBrowser = new QWebEngineView(this);
        WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
        WebBrowser->setGeometry(0, 0, 700, PanelTop);
        WebBrowser->show();
    }
    WebBrowser->setUrl(CashierUrl());
}

// Centres only a hidden window, so one that is already open stays where the player moved it. Each
// call resets the panel and reloads the page.
void TDepositForm::ShowDeposit()
{
    PrepareDeposit();
    OpenWebCashier();
    if (isHidden())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}

// Captions is indexed by Kind and has three entries, so ckNeteller must return before the lookup.
// CVV label and field are hidden for ckFirePay and shown for the other two kinds.
void TDepositForm::SelectCardKind(TCardKind Kind)
{
    static const char *const Captions[] = {"VISA number:", "Card number:", "FirePay number:"};
    if (Kind == ckNeteller)
        return;
    VisaRadio->setChecked(Kind == ckVisa);
    MasterCardRadio->setChecked(Kind == ckMasterCard);
    FirePayRadio->setChecked(Kind == ckFirePay);
    CardNumberLabel->setText(QLatin1String(Captions[Kind]));
    CVVLabel->setVisible(Kind != ckFirePay);
    CVVEdit->setVisible(Kind != ckFirePay);
}

// Checked in this order. When no radio is checked the result falls through to ckVisa.
TDepositForm::TCardKind TDepositForm::CardKind() const
{
    if (NetellerRadio->isChecked())
        return ckNeteller;
    if (MasterCardRadio->isChecked())
        return ckMasterCard;
    return FirePayRadio->isChecked() ? ckFirePay : ckVisa;
}

// findChildren covers every descendant of CardPanel, including the description labels whose
// enabled state eventFilter checks. Afterwards the ckNeteller button and logo are forced off
// again. CloseButton is outside the panel and is set enabled explicitly. Turning the panel off
// shows a wait cursor over the whole form.
void TDepositForm::EnablePanel(bool On)
{
    const QList<QWidget *> controls = CardPanel->findChildren<QWidget *>();
    for (QWidget *control : controls)
        control->setEnabled(On);
    // NETeller is never offered.
    NetellerRadio->setEnabled(false);
    NetellerLogo->setEnabled(false);
    CloseButton->setEnabled(true);
    if (On)
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
}

// Checks run in order: amount, then card kind, then a non-empty card number, then the CVV for the
// two kinds other than ckFirePay. The first failing check warns and stops.
void TDepositForm::SubmitButtonClick()
{
    int amount = 0;
    if (!cr::CashierRules::AcceptDeposit(AmountEdit->text(), amount)) {
        Warn(cr::CashierRules::DepositAmountWarning);
        AmountEdit->setFocus();
        return;
    }
    const TCardKind kind = CardKind();
    if (kind == ckNeteller)
        return;
    if (CardNumberEdit->text().isEmpty()) {
        Warn("Please fill in your account number.");
        return;
    }
    if (kind != ckFirePay && CVVEdit->text().isEmpty()) {
        Warn("Please fill in your CVV number.");
        return;
    }
    // For ckFirePay the CVV is sent empty even if text is left in the hidden field from another
    // kind.
    const QString cvv = kind == ckFirePay ? QString() : CVVEdit->text();
    const bool sent =
        FSendDeposit && FSendDeposit(kind, TCurrency::FromInteger(amount), CardNumberEdit->text(), cvv,
                                     MonthCombo->currentText(), YearCombo->currentText());
    // With no sender, or when the sender returns false, the panel stays enabled and nothing is
    // shown.
    if (!sent)
        return;
    // The card details stay while the request is under way, so a refused deposit can be
    // corrected; they are forgotten once the deposit went through or the window closes.
    EnablePanel(false);
}

// Only the card number and CVV are cleared; the amount and expiry keep their values.
void TDepositForm::ForgetCard()
{
    CardNumberEdit->clear();
    CVVEdit->clear();
}

// Runs on every close, including the close button while a request is still pending. In that case a
// later failure reply finds the fields empty.
void TDepositForm::closeEvent(QCloseEvent *Event)
{
    ForgetCard();
    QWidget::closeEvent(Event);
}

// Of the filter's uses shown here, only the description labels carry KindProperty, and a press on
// them selects only while they are enabled. The event is always passed on, never consumed.
bool TDepositForm::eventFilter(QObject *Watched, QEvent *Event)
{
    const QVariant kind = Watched->property(KindProperty);
    if (kind.isValid() && Event->type() == QEvent::MouseButtonPress) {
        const auto *text = qobject_cast<QWidget *>(Watched);
        if (text && text->isEnabled())
            SelectCardKind(static_cast<TCardKind>(kind.toInt()));
    }
    return QWidget::eventFilter(Watched, Event);
}

// close() also triggers closeEvent, which clears the card a second time with no effect.
void TDepositForm::DepositDone()
{
    ForgetCard();
    EnablePanel(true);
    TThemeEngineModule::ShowInfo(QStringLiteral("Your deposit was successful."));
    close();
}

// A reason without a trailing period gets one, so "Card declined" becomes "Your deposit has
// failed. Card declined." The card fields are kept so the player can correct and resubmit.
void TDepositForm::DepositFailed()
{
    // The server's reason tells the player what to correct.
    QString text = QStringLiteral("Your deposit has failed.");
    const QString reason = CashierModule ? CashierModule->DepositError() : QString();
    if (!reason.isEmpty())
        text +=
            QLatin1Char(' ') + reason + (reason.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    TThemeEngineModule::ShowInfo(text);
    EnablePanel(true);
}
