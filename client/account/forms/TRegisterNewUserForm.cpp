/*
 * Runs the registration window. ShowRegister clears every field, resets the radio choices to Male
 * and a visible location, and shows the window. RegisterButtonClick checks the whole input with
 * AccountChecks::RegistrationError. If no error text comes back, it disables the window and calls
 * the user module's Register. Registered reports success and closes, while RegisterFailed only
 * re-enables the window. FormClose calls CancelLogin for every close that Registered did not
 * cause.
 */
#include "account/forms/TRegisterNewUserForm.h"

#include "account/AccountChecks.h"
#include "account/TUserModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

TRegisterNewUserForm *RegisterNewUserForm = nullptr;

TRegisterNewUserForm::TRegisterNewUserForm(QWidget *parent)
    : AccountForm(QStringLiteral("RegisterNewUserForm"), QStringLiteral("CorvalenPoker - Register new user"),
                  QSize(319, 307), parent)
{
    BackgroundPanel = new QWidget(this);
    BackgroundPanel->setObjectName(QStringLiteral("BackgroundPanel"));
    BackgroundPanel->setGeometry(0, 0, 319, 307);
    // FArea is pointed at the full-size panel before any of the Add* calls below.
    FArea = BackgroundPanel;

    AddHeading(QStringLiteral("Please enter your registration info..."), 12, 8, 295);
    struct Row {
        const char *label;
        const char *name;
        // This is passed to AddEdit as the fifth argument. The secret flag goes as the sixth and
        // is set only for the two password rows.
        int limit;
        bool secret;
        QLineEdit *&edit;
    };
    const Row rows[] = {{"Player ID:", "PlayerIDEdit", 11, false, PlayerIDEdit},
                        {"Password:", "PasswordEdit", 30, true, PasswordEdit},
                        {"Confirm password:", "ConfirmEdit", 30, true, ConfirmEdit},
                        {"Email:", "EMailEdit", 100, false, EMailEdit},
                        {"First name:", "FirstNameEdit", 30, false, FirstNameEdit},
                        {"Last name:", "LastNameEdit", 30, false, LastNameEdit},
                        {"Location:", "LocationEdit", 25, false, LocationEdit}};
    // Seven rows that start at 36 and step by 27 leave y at 36 + 7 × 27 = 225 for the location
    // radios. The sex radios then sit at 247, above the buttons at 270.
    int y = 36;
    for (const Row &row : rows) {
        AddLabel(QString::fromLatin1(row.label), 12, y + 2, 120);
        row.edit = AddEdit(QString::fromLatin1(row.name), 136, y, 170, row.limit, row.secret);
        // Every edit's key rule calls RegisterButtonClick, so the action works from any field.
        SetKeyRule(row.edit, {0, [this] { RegisterButtonClick(); }, true, false});
        y += 27;
    }
    AddLabel(QStringLiteral("Show location:"), 12, y + 1, 120);
    auto *locationGroup = new QButtonGroup(this);
    LocationYesRadioButton =
        AddRadio(QStringLiteral("LocationYesRadioButton"), QStringLiteral("Yes"), 136, y, 44);
    LocationNoRadioButton =
        AddRadio(QStringLiteral("LocationNoRadioButton"), QStringLiteral("No, make me private"), 180, y, 136);
    locationGroup->addButton(LocationYesRadioButton);
    locationGroup->addButton(LocationNoRadioButton);
    y += 22;
    AddLabel(QStringLiteral("Sex:"), 12, y + 1, 120);
    auto *sexGroup = new QButtonGroup(this);
    MaleRadioButton = AddRadio(QStringLiteral("MaleRadioButton"), QStringLiteral("Male"), 136, y, 60);
    FemaleRadioButton = AddRadio(QStringLiteral("FemaleRadioButton"), QStringLiteral("Female"), 206, y, 80);
    sexGroup->addButton(MaleRadioButton);
    sexGroup->addButton(FemaleRadioButton);
    RegisterButton = AddButton(QStringLiteral("RegisterButton"), QStringLiteral("Register"), 70, 270, 80);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 170, 270, 80);
    FKeepEnabled = CancelButton;

    connect(RegisterButton, &QAbstractButton::clicked, this, &TRegisterNewUserForm::RegisterButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    if (UserModule) {
        FSlots.Bind(UserModule, UserModule->OnShowRegister, [this] { ShowRegister(); });
        FSlots.Bind(UserModule, UserModule->OnRegistered, [this] { Registered(); });
        FSlots.Bind(UserModule, UserModule->OnRegisterFailed, [this] { RegisterFailed(); });
    }
}

TRegisterNewUserForm::~TRegisterNewUserForm() = default;

void TRegisterNewUserForm::ShowRegister()
{
    Enable();
    // This is reset on each show. Only Registered sets it, so any other close counts as a cancel.
    FClosingBySuccess = false;
    for (QLineEdit *edit :
         {PlayerIDEdit, PasswordEdit, ConfirmEdit, EMailEdit, FirstNameEdit, LastNameEdit, LocationEdit})
        edit->clear();
    MaleRadioButton->setChecked(true);
    LocationYesRadioButton->setChecked(true);
    ShowForm();
    PlayerIDEdit->setFocus();
}

void TRegisterNewUserForm::RegisterButtonClick()
{
    // The fields are filled in the Registration struct's declaration order. ConfirmEdit is used
    // only by the check and is not sent.
    const cr::AccountChecks::Registration input{
        PlayerIDEdit->text(), PasswordEdit->text(), ConfirmEdit->text(), FirstNameEdit->text(),
        LastNameEdit->text(), EMailEdit->text(),    LocationEdit->text()};
    if (const QString error = cr::AccountChecks::RegistrationError(input); !error.isEmpty()) {
        TThemeEngineModule::ShowInfo(error);
        return;
    }
    Disable();
    // Sex goes as 1 for Male and 2 otherwise, and the location choice goes as a bool that is true
    // for Yes.
    if (UserModule)
        UserModule->Register(input.PlayerID, input.Password, MaleRadioButton->isChecked() ? 1 : 2,
                             LocationYesRadioButton->isChecked(), input.Location, input.Email, input.LastName,
                             input.FirstName);
}

void TRegisterNewUserForm::Registered()
{
    // This is set before close so that FormClose skips CancelLogin.
    FClosingBySuccess = true;
    TThemeEngineModule::ShowInfo(QStringLiteral("You have successfully registered!"));
    Enable();
    close();
}

// The window stays open with the entered data for another attempt.
void TRegisterNewUserForm::RegisterFailed()
{
    // The server's text has been shown by the user module.
    Enable();
}

void TRegisterNewUserForm::FormClose()
{
    // Cancel, or any other close that Registered did not cause, ends here and calls CancelLogin.
    if (!FClosingBySuccess && UserModule)
        UserModule->CancelLogin();
}
