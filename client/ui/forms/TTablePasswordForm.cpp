/*
 * Builds a fixed-size password dialog for a protected table, centred on the work area at
 * construction. Ok only accepts the dialog. ShowModal empties and focuses the field, runs the
 * dialog and reports acceptance, leaving the text in PasswordEdit for the caller to read.
 */
#include "ui/forms/TTablePasswordForm.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTablePasswordForm *TablePasswordForm = nullptr;

TTablePasswordForm::TTablePasswordForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TablePasswordForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The size is fixed before the children, whose geometry comes from width() and height(). The
    // label and edit are 246 wide, and the button sits at x (270-70)/2 = 100, y 119-35 = 84.
    setFixedSize(270, 119);

    TextLabel = new QLabel(QStringLiteral("Please enter password to register in tournament"), this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    TextLabel->setWordWrap(true);
    TextLabel->setGeometry(12, 10, width() - 24, 34);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setGeometry(12, 50, width() - 24, 22);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    TThemeEngineModule::SetThemeObject(OkButton, QStringLiteral("Button"));
    OkButton->setCursor(Qt::PointingHandCursor);
    OkButton->setGeometry((width() - 70) / 2, height() - 25 - 10, 70, 25);
    // As the default button, Ok is triggered by Return in the password field.
    OkButton->setDefault(true);

    setWindowTitle(QCoreApplication::applicationName());
    // Centring uses the frame size, so it runs once the title and size are set.
    TThemeEngineModule::CenterOnWorkArea(this);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

TTablePasswordForm::~TTablePasswordForm() = default;

bool TTablePasswordForm::ShowModal()
{
    // A password typed for an earlier table is never offered for the next one.
    PasswordEdit->clear();
    PasswordEdit->setFocus();
    // Escape or closing the frame rejects the dialog, which gives false.
    return exec() == QDialog::Accepted;
}
