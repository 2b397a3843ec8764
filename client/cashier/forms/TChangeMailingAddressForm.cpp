/*
 * Lets the player edit the mailing address the cashier module holds and send it through
 * ChangeMailingAddress. Fill copies the stored address into the edits and rebuilds the state and
 * country lists, keeping each entry's id and USA flag in item data. While the user picks, the two
 * lists' change handlers keep a real state with the USA and the no-state entry with other
 * countries. Select and FSelecting stop one handler's change from setting off the other. Saving
 * disables the window until the module's changed or failed event shows a message and closes it.
 */
#include "cashier/forms/TChangeMailingAddressForm.h"

#include "account/TUserModule.h"
#include "cashier/TCashierModule.h"
#include "core/TDataList.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TChangeMailingAddressForm *ChangeMailingAddressForm = nullptr;

namespace {

constexpr int EditTag = 50;
// The state entry that stands for an address outside the USA.
constexpr int NoStateID = 1;
// Item data roles of the list entries.
constexpr int IDRole = Qt::UserRole;
// Holds each country's "usa" flag from the country list.
constexpr int USARole = Qt::UserRole + 1;

// Returns the index of the first entry with a matching id, or -1 when none matches;
// setCurrentIndex treats -1 as no selection.
int FindID(const QComboBox *Box, int ID)
{
    for (int i = 0; i < Box->count(); ++i) {
        if (Box->itemData(i, IDRole).toInt() == ID)
            return i;
    }
    return -1;
}

int FindUSA(const QComboBox *Box)
{
    for (int i = 0; i < Box->count(); ++i) {
        if (Box->itemData(i, USARole).toBool())
            return i;
    }
    return -1;
}

} // namespace

TChangeMailingAddressForm::TChangeMailingAddressForm(QWidget *parent)
    : AccountForm(QStringLiteral("ChangeMailingAddressForm"),
                  QStringLiteral("CorvalenPoker - Change mailing address"), QSize(283, 345), parent)
{
    AddHeading(QStringLiteral(" Enter your updated address information: "), 8, 6, 268);
    AddLabel(QStringLiteral("Player ID:"), 10, 32, 116);
    PlayerIDLabel = AddLabel(QString(), 128, 32, 146);
    PlayerIDLabel->setObjectName(QStringLiteral("PlayerIDLabel"));
    // Both lambdas advance the shared y by 26 pixels from 54, so the order of the calls below is
    // the order of the rows on screen.
    int y = 54;
    auto row = [&](const char *Label, const char *Name) {
        AddLabel(QString::fromLatin1(Label), 10, y + 2, 116);
        QLineEdit *edit = AddEdit(QString::fromLatin1(Name), 128, y, 146);
        SetKeyRule(edit, {EditTag, nullptr, true, false});
        y += 26;
        return edit;
    };
    auto combo = [&](const char *Label, const char *Name) {
        AddLabel(QString::fromLatin1(Label), 10, y + 2, 116);
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(Name));
        TThemeEngineModule::SetThemeObject(box, QStringLiteral("ComboBox"));
        box->setGeometry(128, y, 146, 22);
        y += 26;
        return box;
    };
    FirstNameEdit = row("First name:", "FirstNameEdit");
    LastNameEdit = row("Last name:", "LastNameEdit");
    Address1Edit = row("Address (line 1):", "Address1Edit");
    Address2Edit = row("Address (line 2):", "Address2Edit");
    CityEdit = row("City:", "CityEdit");
    CountryComboBox = combo("Country:", "CountryComboBox");
    StateComboBox = combo("State:", "StateComboBox");
    ProvinceEdit = row("or non-US province:", "ProvinceEdit");
    ZIPEdit = row("ZIP/postal code:", "ZIPEdit");
    PhoneEdit = row("Phone number:", "PhoneEdit");
    // The phone edit, the last field, gets its key rule again, this time with SaveButtonClick as
    // its action.
    SetKeyRule(PhoneEdit, {EditTag, [this] { SaveButtonClick(); }, true, false});
    SaveButton = AddButton(QStringLiteral("SaveButton"), QStringLiteral("Save"), 52, 312, 80);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 150, 312, 80);
    FKeepEnabled = CancelButton;

    connect(SaveButton, &QAbstractButton::clicked, this, &TChangeMailingAddressForm::SaveButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    // Index changes made while FSelecting is set, by Fill or Select, skip the rules, so only the
    // user's own picks run them.
    connect(CountryComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!FSelecting)
            CountryComboBoxChange();
    });
    connect(StateComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!FSelecting)
            StateComboBoxChange();
    });
    if (CashierModule) {
        FSlots.Bind(CashierModule, CashierModule->OnShowMailingAddress, [this] { ShowMailingAddress(); });
        FSlots.Bind(CashierModule, CashierModule->OnMailingAddressLoaded, [this] { MailingAddressLoaded(); });
        FSlots.Bind(CashierModule, CashierModule->OnMailingAddressChanged,
                    [this] { MailingAddressChanged(); });
        FSlots.Bind(CashierModule, CashierModule->OnMailingAddressChangeFailed,
                    [this] { MailingAddressChangeFailed(); });
    }
}

TChangeMailingAddressForm::~TChangeMailingAddressForm() = default;

void TChangeMailingAddressForm::Select(QComboBox *Box, int Index)
{
    // setCurrentIndex emits currentIndexChanged at once, and the flag makes the handler ignore it.
    // Without it, a correction in one list would run the rule back on the other.
    FSelecting = true;
    Box->setCurrentIndex(Index);
    FSelecting = false;
}

bool TChangeMailingAddressForm::StateIsNone() const
{
    // An empty list or no selection counts as not the no-state entry.
    return StateComboBox->currentIndex() >= 0 && StateComboBox->currentData(IDRole).toInt() == NoStateID;
}

bool TChangeMailingAddressForm::CountryIsUSA() const
{
    return CountryComboBox->currentIndex() >= 0 && CountryComboBox->currentData(USARole).toBool();
}

void TChangeMailingAddressForm::Fill()
{
    Enable();
    PlayerIDLabel->setText(UserModule ? UserModule->LoginName() : QString());
    if (!CashierModule)
        return;
    const TCashierModule &c = *CashierModule;
    // The profile's names stand in until an address has been stored.
    FirstNameEdit->setText(!c.FirstName().isEmpty() || !UserModule ? c.FirstName() : UserModule->FirstName());
    LastNameEdit->setText(!c.LastName().isEmpty() || !UserModule ? c.LastName() : UserModule->LastName());
    Address1Edit->setText(c.Address1());
    Address2Edit->setText(c.Address2());
    CityEdit->setText(c.City());
    ZIPEdit->setText(c.Zip());
    PhoneEdit->setText(c.Phone());
    ProvinceEdit->setText(c.Province());

    // clear and addItem also emit index changes, so the rules stay off until both lists are
    // rebuilt. The province rule then runs once on the final selection.
    FSelecting = true;
    StateComboBox->clear();
    for (int i = 0; i < c.States().ChildCount(); ++i) {
        const TDataList *state = c.States().GetChild(i);
        StateComboBox->addItem(state->Name());
        StateComboBox->setItemData(i, state->ID(), IDRole);
    }
    const int state = FindID(StateComboBox, c.StateID());
    // A stored state id missing from the list falls back to the first entry, or to no selection
    // when the list is empty.
    StateComboBox->setCurrentIndex(state >= 0 ? state : (StateComboBox->count() > 0 ? 0 : -1));

    CountryComboBox->clear();
    for (int i = 0; i < c.Countries().ChildCount(); ++i) {
        const TDataList *country = c.Countries().GetChild(i);
        CountryComboBox->addItem(country->Name());
        CountryComboBox->setItemData(i, country->ID(), IDRole);
        CountryComboBox->setItemData(i, country->GetBoolean(QStringLiteral("usa")), USARole);
    }
    // The country falls back from the stored id to the USA and then to the first entry. Only an
    // empty list leaves -1.
    int country = FindID(CountryComboBox, c.CountryID());
    if (country < 0)
        country = FindUSA(CountryComboBox);
    if (country < 0 && CountryComboBox->count() > 0)
        country = 0;
    CountryComboBox->setCurrentIndex(country);
    FSelecting = false;
    ApplyProvinceRule();
}

void TChangeMailingAddressForm::ApplyProvinceRule()
{
    // The province edit is usable only with the no-state entry. With a real state it is cleared,
    // so Save sends an empty province.
    const bool province = StateIsNone();
    ProvinceEdit->setEnabled(province);
    if (!province)
        ProvinceEdit->clear();
}

void TChangeMailingAddressForm::CountryComboBoxChange()
{
    const int states = StateComboBox->count();
    // Choosing the USA while no state is chosen moves the state to the next entry: no-state at
    // index 0 of 50 goes to index 1. Choosing another country while a real state is chosen selects
    // the no-state entry, or clears the selection if the list lacks it.
    if (StateIsNone() && CountryIsUSA() && states > 0)
        Select(StateComboBox, (StateComboBox->currentIndex() + 1) % states);
    else if (!StateIsNone() && !CountryIsUSA())
        Select(StateComboBox, FindID(StateComboBox, NoStateID));
    ApplyProvinceRule();
}

void TChangeMailingAddressForm::StateComboBoxChange()
{
    const int countries = CountryComboBox->count();
    // The mirror rule applies here. Choosing no state under the USA steps the country to the next
    // entry, so the USA at index 4 of 5 wraps to index 0. Choosing a real state under another
    // country selects the USA.
    if (StateIsNone() && CountryIsUSA() && countries > 0)
        Select(CountryComboBox, (CountryComboBox->currentIndex() + 1) % countries);
    else if (!StateIsNone() && !CountryIsUSA())
        Select(CountryComboBox, FindUSA(CountryComboBox));
    ApplyProvinceRule();
}

void TChangeMailingAddressForm::ShowMailingAddress()
{
    Fill();
    ShowForm();
}

void TChangeMailingAddressForm::MailingAddressLoaded()
{
    // A reply that arrives while the window is hidden is not applied, since ShowMailingAddress
    // refills the form when it is shown.
    if (isVisible())
        Fill();
}

void TChangeMailingAddressForm::SaveButtonClick()
{
    QString error;
    // The checks run in this order and only the first failure is reported. Either address line is
    // enough, and a province can take the place of a missing state.
    if (FirstNameEdit->text().isEmpty() || LastNameEdit->text().isEmpty())
        error = QStringLiteral("Please fill in your Name.");
    else if (Address1Edit->text().isEmpty() && Address2Edit->text().isEmpty())
        error = QStringLiteral("Please fill in your Address.");
    else if (CityEdit->text().isEmpty())
        error = QStringLiteral("Please fill in your City.");
    else if (ZIPEdit->text().isEmpty())
        error = QStringLiteral("Please fill in your ZIP or Postal Code.");
    else if (PhoneEdit->text().isEmpty())
        error = QStringLiteral("Please fill in your Phone.");
    else if (CountryComboBox->currentIndex() < 0)
        error = QStringLiteral("Please choose you country in drop-down list.");
    else if (StateComboBox->currentIndex() < 0 && ProvinceEdit->text().isEmpty())
        error = QStringLiteral("Please fill in your State or Province.");
    if (!error.isEmpty()) {
        TThemeEngineModule::ShowInfo(error);
        return;
    }
    Disable();
    // With no state selected, the state id sent is 0. The arguments follow the module's parameter
    // order, not the order of the fields on screen.
    const int state = StateComboBox->currentIndex() >= 0 ? StateComboBox->currentData(IDRole).toInt() : 0;
    if (CashierModule)
        CashierModule->ChangeMailingAddress(FirstNameEdit->text(), LastNameEdit->text(),
                                            CountryComboBox->currentData(IDRole).toInt(), state,
                                            PhoneEdit->text(), ZIPEdit->text(), ProvinceEdit->text(),
                                            CityEdit->text(), Address2Edit->text(), Address1Edit->text());
}

void TChangeMailingAddressForm::MailingAddressChanged()
{
    TThemeEngineModule::ShowInfo(QStringLiteral("Your mailing address has been changed successfully!"));
    // Success and failure both close the window after their message.
    close();
}

void TChangeMailingAddressForm::MailingAddressChangeFailed()
{
    TThemeEngineModule::ShowInfo(QStringLiteral("Changing of mailing address has failed!"));
    close();
}
