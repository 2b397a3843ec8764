/*
 * Shows a skinned message dialog whose geometry comes from ComputeMessageLayout, measured against
 * the label's real word wrapping. Prepare applies that layout, and ShowKind then runs the dialog
 * either modally or as a window that deletes itself on close. Ok, Cancel, Enter and Escape all end
 * in Finish, which stores the answer in FConfirmed before closing the dialog. Keys are caught by
 * an event filter on the dialog, both buttons and the label, and a key acts only when released
 * after this dialog saw its press.
 */
#include "ui/forms/TMessageForm.h"

#include "ui/forms/SkinPicture.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using cr::MessageKind;

TMessageForm::TMessageForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("MessageForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // This size is only a start; Prepare resizes the window to the computed layout.
    resize(332, 98);

    TextLabel = new QLabel(this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    // Texts may come from the server: never interpret them as markup.
    TextLabel->setTextFormat(Qt::PlainText);
    TextLabel->setWordWrap(true);
    TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The starting geometry matches the layout's smallest label, 250 by 55 at 80, 10.
    TextLabel->setGeometry(80, 10, 250, 55);

    IconPanel = new cr::SkinPicture(this);
    IconPanel->setObjectName(QStringLiteral("IconPanel"));
    IconPanel->setGeometry(10, 10, 69, 70);

    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton *button : {OkButton, CancelButton}) {
        TThemeEngineModule::SetThemeObject(button, QStringLiteral("Button"));
        button->resize(70, 25);
        button->setCursor(Qt::PointingHandCursor);
        // With auto-default off, neither button becomes the default, so Enter is left to
        // HandleKey.
        button->setAutoDefault(false);
        // The filter goes on each button and the label as well as the dialog, because key events
        // go to the focused widget first.
        button->installEventFilter(this);
    }
    TextLabel->installEventFilter(this);
    installEventFilter(this);
    connect(OkButton, &QPushButton::clicked, this, &TMessageForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TMessageForm::CancelButtonClick);
}

TMessageForm::~TMessageForm() = default;

QString TMessageForm::KindTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Question:
        return QStringLiteral("Question...");
    case MessageKind::Warning:
        return QStringLiteral("Warning...");
    case MessageKind::Information:
    case MessageKind::Notice:
        break;
    }
    // Information and Notice share this title.
    return QStringLiteral("Information...");
}

QString TMessageForm::KindThemeObject(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QStringLiteral("InfoMessagePanel");
    case MessageKind::Question:
        return QStringLiteral("ConfirmMessagePanel");
    case MessageKind::Warning:
        return QStringLiteral("WarningMessagePanel");
    case MessageKind::Notice:
        break;
    }
    // Notice falls back to the Default theme object; its panel is hidden by the layout anyway.
    return QStringLiteral("Default");
}

void TMessageForm::Prepare(MessageKind kind, const QString &text)
{
    // Polishing first makes heightForWidth measure with the style-sheet font, not the default one.
    ensurePolished();
    TextLabel->ensurePolished();
    TextLabel->setText(text);
    // Each width step is measured with the label's own wrapping. For example, text 70 pixels tall
    // at 250 tries 300; if it is 60 there, the label stays 300 wide and the window 390.
    const cr::MessageLayout layout = cr::ComputeMessageLayout(
        kind, [this](int width) { return TextLabel->heightForWidth(width); }, OkButton->size(),
        IconPanel->size());

    resize(layout.client);
    TextLabel->setGeometry(layout.label);
    TextLabel->setAlignment((layout.centreText ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    IconPanel->setGeometry(layout.icon);
    IconPanel->setVisible(layout.iconVisible);
    const QString themeObject = KindThemeObject(kind);
    TThemeEngineModule::SetThemeObject(IconPanel, themeObject);
    IconPanel->SetSource(TThemeEngineModule::SkinPicturePath(themeObject));
    OkButton->setGeometry(layout.ok);
    CancelButton->setGeometry(layout.cancel);
    // For kinds other than Question, Cancel keeps its old geometry but is hidden.
    CancelButton->setVisible(layout.cancelVisible);

    setWindowTitle(KindTitle(kind));
    if (kind == MessageKind::Notice) {
        // A notice has a plain dialog frame with only a close button.
        setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        setWindowFlag(Qt::WindowCloseButtonHint, true);
    }

    // The answer and key state are reset on each Prepare, so nothing carries over from an earlier
    // showing.
    FConfirmed = false;
    FEnterDown = false;
    FEscapeDown = false;
    TThemeEngineModule::FixWindowSize(this);
    // The window is centred on its owner only after its final size is fixed.
    TThemeEngineModule::CenterOnOwner(this);
    OkButton->setFocus();
}

bool TMessageForm::ShowKind(MessageKind kind, bool modal, const QString &text)
{
    Prepare(kind, text);
    // A warning always runs modally, whatever the caller passes.
    if (modal || kind == MessageKind::Warning) {
        // The owner may take this window with it while the loop runs.
        const QPointer<TMessageForm> self(this);
        exec();
        // If the owner destroyed the dialog during exec, self is null and the answer is false
        // without FConfirmed being read.
        return self && FConfirmed;
    }
    // A non-modal window frees itself on close and always reports false.
    setAttribute(Qt::WA_DeleteOnClose);
    show();
    raise();
    activateWindow();
    return false;
}

void TMessageForm::OkButtonClick()
{
    Finish(true);
}

void TMessageForm::CancelButtonClick()
{
    Finish(false);
}

void TMessageForm::Finish(bool confirmed)
{
    // FConfirmed is stored before done, so ShowKind reads the answer once exec returns.
    FConfirmed = confirmed;
    done(confirmed ? QDialog::Accepted : QDialog::Rejected);
}

bool TMessageForm::HandleKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    if (!enter && !escape)
        return false;
    // Auto-repeated Enter or Escape is swallowed, so holding a key acts only once.
    if (key->isAutoRepeat())
        return true;
    // A press only arms its key; the action happens on release.
    if (event->type() == QEvent::KeyPress) {
        (enter ? FEnterDown : FEscapeDown) = true;
        return true;
    }
    // A release whose press this dialog never saw is swallowed without closing it.
    if (enter && FEnterDown)
        Finish(true);
    else if (escape && FEscapeDown)
        Finish(false);
    return true;
}

bool TMessageForm::eventFilter(QObject *watched, QEvent *event)
{
    // Handled keys stop here and never reach the buttons or the label.
    if (HandleKey(event))
        return true;
    return QDialog::eventFilter(watched, event);
}
