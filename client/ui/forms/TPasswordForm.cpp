/*
 * Builds the tournament password dialog at a fixed size, centred on the primary screen, and passes
 * the typed password to a handler set from outside. Ask records the tournament and runs the dialog
 * modally. Ok, or Return in the field, reads and clears the field, accepts the dialog and then
 * calls the handler with the recorded tournament ID and the text.
 */
#include "ui/forms/TPasswordForm.h"

#include "core/TSessionModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TPasswordForm *PasswordForm = nullptr;

namespace {

// The content both password windows share, laid out for a client area of the given size.
void BuildPasswordContent(QDialog *window, QSize size, QLabel *&label, QLineEdit *&edit, QPushButton *&ok)
{
    // The size is fixed first because every geometry below is derived from it. With 265×112, the
    // label and edit are 241 wide at x 12, and the button sits at x (265-70)/2 = 97, y 112-35 =
    // 77.
    window->setFixedSize(size);
    label = new QLabel(QStringLiteral("Please enter password to register in tournament"), window);
    label->setObjectName(QStringLiteral("TextLabel"));
    label->setWordWrap(true);
    label->setGeometry(12, 10, size.width() - 24, 34);
    edit = new QLineEdit(window);
    edit->setObjectName(QStringLiteral("PasswordEdit"));
    edit->setEchoMode(QLineEdit::Password);
    edit->setGeometry(12, 48, size.width() - 24, 22);
    ok = new QPushButton(QStringLiteral("Ok"), window);
    ok->setObjectName(QStringLiteral("OkButton"));
    TThemeEngineModule::SetThemeObject(ok, QStringLiteral("Button"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setGeometry((size.width() - 70) / 2, size.height() - 25 - 10, 70, 25);
}

} // namespace

TPasswordForm::TPasswordForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildPasswordContent(this, QSize(265, 112), TextLabel, PasswordEdit, OkButton);
    // Without a session module, the title falls back to a fixed program name.
    const QString program = SessionModule ? SessionModule->AppFileName() : QStringLiteral("CorvalenPoker");
    setWindowTitle(program + QStringLiteral(" - Password"));
    // FixWindowSize re-reads the window title, so the title has to be set before this call.
    TThemeEngineModule::FixWindowSize(this);
    // Centres using the client rect, so the frame is not counted.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    connect(OkButton, &QPushButton::clicked, this, &TPasswordForm::OkButtonClick);
    // Return in the field does the same as clicking Ok.
    connect(PasswordEdit, &QLineEdit::returnPressed, this, &TPasswordForm::OkButtonClick);
}

TPasswordForm::~TPasswordForm() = default;

void TPasswordForm::Ask(int TournamentID)
{
    FTournamentID = TournamentID;
    exec();
}

// Clearing on every show means a password typed for an earlier tournament never reappears, and the
// focus is put on the field.
void TPasswordForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    PasswordEdit->clear();
    PasswordEdit->setFocus();
}

void TPasswordForm::OkButtonClick()
{
    // The text is taken before the field is cleared. The handler runs after the dialog is hidden;
    // with no handler set, the password is dropped.
    const QString password = PasswordEdit->text();
    PasswordEdit->clear();
    accept();
    if (FRegister)
        FRegister(FTournamentID, password);
}
