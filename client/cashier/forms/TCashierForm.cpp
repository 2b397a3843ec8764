/*
 * Builds the cashier window from group boxes of caption and value label rows plus a set of
 * buttons, then fills it from the global cashier module. Refresh reads the account values through
 * the module's Links, the address through its getters, and each currency's balance and reserved
 * amount. The window follows the module through two bound slots: OnShowCashier refreshes and shows
 * it, and OnCashierChanged only refreshes it. The buttons pass their work to the cashier or lobby
 * module, and each click checks that the module still exists.
 */
#include "cashier/forms/TCashierForm.h"

#include "cashier/CashierRules.h"
#include "cashier/TCashierModule.h"
#include "lobby/TLobbyModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

TCashierForm *CashierForm = nullptr;

namespace {

// The command number the Reload Chips button passes to the lobby module's ExecuteCommand.
constexpr int ReloadChipsCommand = 44;

// One caption and its value label inside a group, at row Row of 18-pixel rows.
QLabel *AddRow(QGroupBox *Group, const QString &Caption, int Row, int CaptionWidth, const char *Name,
               int Lines = 1)
{
    // Rows are 18 pixels apart below a 20-pixel top margin, so row 2 sits at y 56. The value
    // starts 4 pixels after the caption and takes the rest of the group less 20 pixels: a 100-wide
    // caption in a 250-wide group gives x 112 and width 130.
    auto *caption = new QLabel(Caption, Group);
    caption->setGeometry(8, 20 + Row * 18, CaptionWidth, 16);
    auto *value = new QLabel(Group);
    value->setObjectName(QLatin1String(Name));
    // Lines sets the height in 16-pixel lines, so the two-line address label is 32 high and
    // word-wraps. That is why the row after it is row 4.
    value->setGeometry(12 + CaptionWidth, 20 + Row * 18, Group->width() - CaptionWidth - 20, 16 * Lines);
    value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    value->setWordWrap(Lines > 1);
    return value;
}

QGroupBox *AddGroup(QWidget *Parent, const QString &Title, const QRect &Rect)
{
    auto *group = new QGroupBox(Title, Parent);
    group->setGeometry(Rect);
    return group;
}

void AddMoneyRows(QGroupBox *Group, const QString &Middle, QLabel *(&Labels)[3], const char *Prefix)
{
    // Rows 0 to 2 are Available, the given middle caption and Total. The labels are named Prefix
    // plus a suffix, such as "RealReserved", and right-aligned so the amounts line up, replacing
    // AddRow's left alignment.
    const QString captions[3] = {QStringLiteral("Available:"), Middle, QStringLiteral("Total:")};
    const char *suffixes[3] = {"Available", "Reserved", "Total"};
    for (int i = 0; i < 3; ++i) {
        Labels[i] = AddRow(Group, captions[i], i, 110, (QByteArray(Prefix) + suffixes[i]).constData());
        Labels[i]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }
}

QPushButton *AddButton(QWidget *Parent, const QString &Text, const char *Name, const QRect &Rect)
{
    auto *button = new QPushButton(Text, Parent);
    button->setObjectName(QLatin1String(Name));
    TThemeEngineModule::SetThemeObject(button, QStringLiteral("Button"));
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(Rect);
    return button;
}

void ShowMoney(QLabel *(&Labels)[3], int Currency)
{
    // The total is balance plus reserved: 12.50 available and 2.00 in play show a total of 14.50.
    const TCurrency balance = CashierModule->Balance(Currency);
    const TCurrency reserved = CashierModule->Reserved(Currency);
    Labels[0]->setText(cr::CashierRules::FormatMoney(Currency, balance));
    Labels[1]->setText(cr::CashierRules::FormatMoney(Currency, reserved));
    Labels[2]->setText(cr::CashierRules::FormatMoney(Currency, balance + reserved));
}

} // namespace

TCashierForm::TCashierForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CashierForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("Cashier"));
    // This replaces the window flags entirely, leaving a titled window with only a close button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    resize(517, 421);
    TThemeEngineModule::FixWindowSize(this);

    QGroupBox *session = AddGroup(this, QStringLiteral(" Session status  "), QRect(8, 8, 250, 98));
    PlayerIDLabel = AddRow(session, QStringLiteral("PlayerID:"), 0, 100, "PlayerIDLabel");
    EmailLabel = AddRow(session, QStringLiteral("Email:"), 1, 100, "EmailLabel");
    LastLoggedLabel = AddRow(session, QStringLiteral("Last logged time:"), 2, 100, "LastLoggedLabel");
    TotalLoggedLabel = AddRow(session, QStringLiteral("Total logged:"), 3, 100, "TotalLoggedLabel");

    QGroupBox *address = AddGroup(this, QStringLiteral(" Mailing address "), QRect(8, 112, 250, 170));
    RealNameLabel = AddRow(address, QStringLiteral("Real name:"), 0, 100, "RealNameLabel");
    PhoneLabel = AddRow(address, QStringLiteral("Phone:"), 1, 100, "PhoneLabel");
    AddressLabel = AddRow(address, QStringLiteral("Address:"), 2, 100, "AddressLabel", 2);
    CityLabel = AddRow(address, QStringLiteral("City:"), 4, 100, "CityLabel");
    StateLabel = AddRow(address, QStringLiteral("State/Province:"), 5, 100, "StateLabel");
    ZipLabel = AddRow(address, QStringLiteral("Zip/PostalCode:"), 6, 100, "ZipLabel");
    CountryLabel = AddRow(address, QStringLiteral("Country:"), 7, 100, "CountryLabel");

    QGroupBox *real = AddGroup(this, QStringLiteral(" Account status "), QRect(266, 8, 243, 80));
    AddMoneyRows(real, QStringLiteral("Currently in play:"), RealLabels, "Real");
    QGroupBox *bonus = AddGroup(this, QStringLiteral(" Bonus account status "), QRect(266, 94, 243, 80));
    AddMoneyRows(bonus, QStringLiteral("Currently on hold:"), BonusLabels, "Bonus");
    PlayMoneyGroup = AddGroup(this, QStringLiteral(" Play money status "), QRect(266, 180, 243, 80));
    AddMoneyRows(PlayMoneyGroup, QStringLiteral("Currently in play:"), PlayLabels, "Play");
    // Play chips are what most players hold: their balance is shown.
    PointsGroup = AddGroup(this, QString(), QRect(266, 180, 243, 44));
    PointsLabel = AddRow(PointsGroup, QStringLiteral("Tamberlee Points:"), 0, 110, "PointsLabel");
    PointsGroup->hide();

    DepositButton = AddButton(this, QStringLiteral("Click here to Buy chips or make a Withdrawal"),
                              "DepositButton", QRect(8, 292, 501, 30));
    CashOutButton = AddButton(this, QStringLiteral("Cash out"), "CashOutButton", QRect(8, 330, 160, 26));
    HistoryButton =
        AddButton(this, QStringLiteral("Transactions History"), "HistoryButton", QRect(178, 330, 160, 26));
    ReloadChipsButton =
        AddButton(this, QStringLiteral("Reload Chips"), "ReloadChipsButton", QRect(349, 330, 160, 26));
    PointsStoreButton = AddButton(this, QStringLiteral("Tamberlee Points Store"), "PointsStoreButton",
                                  QRect(8, 385, 160, 26));
    // No points store exists in this client yet.
    PointsStoreButton->hide();
    LeaveButton = AddButton(this, QStringLiteral("Leave Cashier"), "LeaveButton", QRect(389, 385, 120, 26));

    connect(LeaveButton, &QPushButton::clicked, this, &QWidget::close);
    // Each click looks the global module up again and does nothing if it is null by then.
    connect(DepositButton, &QPushButton::clicked, this, [] {
        if (CashierModule)
            CashierModule->ShowDeposit();
    });
    connect(CashOutButton, &QPushButton::clicked, this, [] {
        if (CashierModule)
            CashierModule->ShowWithdrawal();
    });
    connect(HistoryButton, &QPushButton::clicked, this, [] {
        if (CashierModule)
            CashierModule->ShowHistory();
    });
    connect(ReloadChipsButton, &QPushButton::clicked, this, [] {
        if (LobbyModule)
            LobbyModule->ExecuteCommand(ReloadChipsCommand);
    });

    // Slots are bound only if the cashier module exists when the window is built. A window created
    // without it never follows the module's events.
    if (CashierModule) {
        FSlots.Bind(CashierModule, CashierModule->OnShowCashier, [this] { ShowCashier(); });
        FSlots.Bind(CashierModule, CashierModule->OnCashierChanged, [this] { Refresh(); });
    }
    // Fills the labels at once, so the window has values even before ShowCashier runs.
    Refresh();
}

TCashierForm::~TCashierForm()
{
    // Clears the global only while it still names this window.
    if (CashierForm == this)
        CashierForm = nullptr;
}

void TCashierForm::ShowCashier()
{
    Refresh();
    // Only a hidden window is centred, so a visible one stays where the user moved it. raise and
    // activateWindow bring it to the front either way.
    if (isHidden())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}

void TCashierForm::Refresh()
{
    if (!CashierModule)
        return;
    const TCashierModule &m = *CashierModule;
    TCashierModule::Links &account = CashierModule->Hooks();
    // Links entries that are not wired show as empty text, or as zero seconds, and are never
    // called.
    PlayerIDLabel->setText(account.LoginName ? account.LoginName() : QString());
    EmailLabel->setText(account.Email ? account.Email() : QString());
    LastLoggedLabel->setText(account.LastLoggedTime ? account.LastLoggedTime() : QString());
    TotalLoggedLabel->setText(
        cr::CashierRules::TotalLoggedText(account.TotalLoggedSeconds ? account.TotalLoggedSeconds() : 0));

    RealNameLabel->setText(m.FirstName() + QLatin1Char(' ') + m.LastName());
    PhoneLabel->setText(m.Phone());
    // The two address lines are joined by a line break for the two-line, word-wrapping label.
    AddressLabel->setText(m.Address1() + QStringLiteral("\r\n") + m.Address2());
    CityLabel->setText(m.City());
    StateLabel->setText(m.StateName());
    ZipLabel->setText(m.Zip());
    CountryLabel->setText(m.CountryName());

    ShowMoney(RealLabels, TCashierModule::RealMoney);
    ShowMoney(BonusLabels, TCashierModule::BonusMoney);
    ShowMoney(PlayLabels, TCashierModule::PlayMoney);
    PointsLabel->setText(cr::CashierRules::PointsText(m.Balance(TCashierModule::LoyaltyPoints),
                                                      m.Reserved(TCashierModule::LoyaltyPoints)));
}
