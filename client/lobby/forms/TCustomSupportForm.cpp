/*
 * Builds the support dialog, caps the subject and message lengths, and runs a send as a round trip
 * through the lobby module. Send disables the inputs and shows a wait cursor, and the module's
 * sent or failed notification enables them again. On success the dialog reports and closes; on
 * failure it warns and keeps the text. The lobby window's ShowCustomerSupport callable opens it.
 */
#include "lobby/forms/TCustomSupportForm.h"

#include "lobby/TLobbyModule.h"
#include "lobby/forms/TLobbyForm.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TCustomSupportForm *CustomSupportForm = nullptr;

TCustomSupportForm::TCustomSupportForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("CustomSupportForm"));
    setWindowTitle(QStringLiteral("CorvalenPoker - Custom support"));
    TThemeEngineModule::SetWindowStyle(this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Subject:"), this), 0, 0);
    FSubject = new QLineEdit(this);
    FSubject->setObjectName(QStringLiteral("SubjectEdit"));
    // The line edit enforces MaxSubject itself, unlike the memo below.
    FSubject->setMaxLength(MaxSubject);
    grid->addWidget(FSubject, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Message body:"), this), 1, 0, Qt::AlignTop);
    FMessage = new QPlainTextEdit(this);
    FMessage->setObjectName(QStringLiteral("MessageMemo"));
    // The memo has no length limit of its own: cut what goes past it.
    connect(FMessage, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = FMessage->toPlainText();
        if (text.size() > MaxMessage) {
            FMessage->setPlainText(text.left(MaxMessage));
            FMessage->moveCursor(QTextCursor::End);
        }
    });
    grid->addWidget(FMessage, 1, 1, 1, 2);
    FSend = new QPushButton(QStringLiteral("Send"), this);
    FSend->setObjectName(QStringLiteral("SendButton"));
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("CancelButton"));
    grid->addWidget(FSend, 2, 1, Qt::AlignRight);
    grid->addWidget(FCancel, 2, 2);
    connect(FSend, &QPushButton::clicked, this, &TCustomSupportForm::SendButtonClick);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(430, 185);
    TThemeEngineModule::FixWindowSize(this);

    if (LobbyModule) {
        // Sent and Failed are the only calls that enable the inputs again after a send.
        FSlots.Bind(LobbyModule, LobbyModule->OnCustomSupportSent, [this] { Sent(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnCustomSupportFailed, [this] { Failed(); });
    }
    if (LobbyForm)
        FSlots.Bind(LobbyForm, LobbyForm->ShowCustomerSupport, [this] { ShowSupport(); });
}

TCustomSupportForm::~TCustomSupportForm() = default;

void TCustomSupportForm::ShowSupport()
{
    FSubject->clear();
    FMessage->clear();
    SetControlsEnabled(true);
    // Centred only when hidden, so reopening a visible window keeps its place.
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}

void TCustomSupportForm::SetControlsEnabled(bool On)
{
    FSubject->setEnabled(On);
    FMessage->setEnabled(On);
    FSend->setEnabled(On);
    // The wait cursor is pushed onto the application's override stack when disabling and popped
    // when enabling, so disable and enable calls have to pair up.
    if (On)
        QApplication::restoreOverrideCursor();
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TCustomSupportForm::SendButtonClick()
{
    SetControlsEnabled(false);
    // Line breaks go out as CR LF: "a\nb" becomes "a\r\nb".
    const QString body = FMessage->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
    if (LobbyModule)
        LobbyModule->SendCustomSupport(FSubject->text(), body);
}

void TCustomSupportForm::Sent()
{
    SetControlsEnabled(true);
    TThemeEngineModule::ShowInfo(QStringLiteral("Your message has been sent to our customer support team."));
    // Only a confirmed send closes the window; Failed leaves it open with the text in place.
    close();
}

void TCustomSupportForm::Failed()
{
    SetControlsEnabled(true);
    TThemeEngineModule::ShowWarning(QStringLiteral("Message sending has failed. Please try sending again ."));
}
