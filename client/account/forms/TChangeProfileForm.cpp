/*
 * Lets the logged-in player edit first and last name, location, whether the location is shown, and
 * sex, in a window that is built once and reused. Fill copies the user module's stored profile
 * into the controls. It runs when OnShowChangeProfile opens the window and again on
 * OnProfileLoaded while the window is open. Save checks that the three edits are filled, disables
 * the window and sends the update. OnProfileUpdated or OnProfileUpdateFailed then re-enables the
 * window and closes it.
 */
#include "account/forms/TChangeProfileForm.h"

#include "account/AccountChecks.h"
#include "account/TUserModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TChangeProfileForm *ChangeProfileForm = nullptr;

TChangeProfileForm::TChangeProfileForm(QWidget *parent)
    : AccountForm(QStringLiteral("ChangeProfileForm"), QStringLiteral("CorvalenPoker - Change profile"),
                  QSize(304, 227), parent)
{
    AddHeading(QStringLiteral("Please update your info..."), 10, 8, 284);
    AddLabel(QStringLiteral("Player ID:"), 10, 36, 100);
    PlayerIDLabel = AddLabel(QString(), 112, 36, 180);
    PlayerIDLabel->setObjectName(QStringLiteral("PlayerIDLabel"));
    AddLabel(QStringLiteral("First name:"), 10, 62, 100);
    FirstNameEdit = AddEdit(QStringLiteral("FirstNameEdit"), 112, 60, 182, 30);
    AddLabel(QStringLiteral("Last name:"), 10, 89, 100);
    LastNameEdit = AddEdit(QStringLiteral("LastNameEdit"), 112, 87, 182, 30);
    AddLabel(QStringLiteral("Location:"), 10, 116, 100);
    // The location edit holds at most 20 characters, the two name edits 30.
    LocationEdit = AddEdit(QStringLiteral("LocationEdit"), 112, 114, 182, 20);
    AddLabel(QStringLiteral("Show location:"), 10, 142, 100);
    // All four radios share one parent, and auto-exclusive radios with a common parent act as a
    // single set. The two button groups make each pair exclusive on its own.
    auto *locationGroup = new QButtonGroup(this);
    LocationYesRadioButton =
        AddRadio(QStringLiteral("LocationYesRadioButton"), QStringLiteral("Yes"), 112, 141, 50);
    LocationNoRadioButton = AddRadio(QStringLiteral("LocationNoRadioButton"),
                                     QStringLiteral("No, make me private"), 164, 141, 136);
    locationGroup->addButton(LocationYesRadioButton);
    locationGroup->addButton(LocationNoRadioButton);
    AddLabel(QStringLiteral("Sex:"), 10, 164, 100);
    auto *sexGroup = new QButtonGroup(this);
    MaleRadioButton = AddRadio(QStringLiteral("MaleRadioButton"), QStringLiteral("Male"), 112, 163, 60);
    FemaleRadioButton = AddRadio(QStringLiteral("FemaleRadioButton"), QStringLiteral("Female"), 180, 163, 80);
    sexGroup->addButton(MaleRadioButton);
    sexGroup->addButton(FemaleRadioButton);
    SaveButton = AddButton(QStringLiteral("SaveButton"), QStringLiteral("Save"), 62, 193, 80);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 162, 193, 80);
    FKeepEnabled = CancelButton;

    // Enter in any of the three edits saves, and Escape closes the window.
    for (QLineEdit *edit : {FirstNameEdit, LastNameEdit, LocationEdit})
        SetKeyRule(edit, {0, [this] { SaveButtonClick(); }, true, false});
    connect(SaveButton, &QAbstractButton::clicked, this, &TChangeProfileForm::SaveButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    if (UserModule) {
        FSlots.Bind(UserModule, UserModule->OnShowChangeProfile, [this] { ShowChangeProfile(); });
        FSlots.Bind(UserModule, UserModule->OnProfileLoaded, [this] { ProfileLoaded(); });
        FSlots.Bind(UserModule, UserModule->OnProfileUpdated, [this] { ProfileUpdated(); });
        FSlots.Bind(UserModule, UserModule->OnProfileUpdateFailed, [this] { ProfileUpdateFailed(); });
    }
}

TChangeProfileForm::~TChangeProfileForm() = default;

void TChangeProfileForm::Fill()
{
    // The window is enabled before the module check, so it is usable even without a module.
    Enable();
    if (!UserModule)
        return;
    PlayerIDLabel->setText(UserModule->LoginName());
    FirstNameEdit->setText(UserModule->FirstName());
    LastNameEdit->setText(UserModule->LastName());
    LocationEdit->setText(UserModule->Location());
    (UserModule->ShowLocation() ? LocationYesRadioButton : LocationNoRadioButton)->setChecked(true);
    // Anything but 1 (male) shows as female, the unset 0 included.
    (UserModule->SexID() == 1 ? MaleRadioButton : FemaleRadioButton)->setChecked(true);
}

void TChangeProfileForm::ShowChangeProfile()
{
    Fill();
    ShowForm();
}

void TChangeProfileForm::ProfileLoaded()
{
    // Refills only an open window, replacing whatever was typed with the stored values. A hidden
    // window is filled anyway when it is next shown.
    if (isVisible())
        Fill();
}

void TChangeProfileForm::SaveButtonClick()
{
    QString error;
    // Fields are checked in order and only the first empty one is reported. For example, with both
    // names empty the first-name message is shown.
    if (FirstNameEdit->text().isEmpty())
        error = cr::AccountChecks::FirstNameMissing;
    else if (LastNameEdit->text().isEmpty())
        error = cr::AccountChecks::LastNameMissing;
    else if (LocationEdit->text().isEmpty())
        error = cr::AccountChecks::LocationMissing;
    if (!error.isEmpty()) {
        TThemeEngineModule::ShowInfo(error);
        return;
    }
    Disable();
    // Male sends 1 and anything else sends 2; Fill always checks one of the two radios.
    if (UserModule)
        UserModule->UpdateProfile(FirstNameEdit->text(), LastNameEdit->text(),
                                  MaleRadioButton->isChecked() ? 1 : 2, LocationYesRadioButton->isChecked(),
                                  LocationEdit->text());
}

void TChangeProfileForm::ProfileUpdated()
{
    TThemeEngineModule::ShowInfo(QStringLiteral("Your profile has been changed successfully!"));
    // Re-enabled before closing, so a reopened window starts usable; Fill enables it again anyway.
    Enable();
    close();
}

void TChangeProfileForm::ProfileUpdateFailed()
{
    // Shows no message of its own; it only re-enables and closes the window.
    Enable();
    close();
}
