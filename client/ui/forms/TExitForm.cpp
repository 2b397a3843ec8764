/*
 * Shows a farewell dialog sized from its skin picture. It is shown modally when the session module
 * signals the exit window. A single-shot timer, started on every show, ends the dialog after
 * ExitInterval milliseconds, and then exec returns.
 */
#include "ui/forms/TExitForm.h"

#include "core/TSessionModule.h"
#include "ui/forms/SkinPicture.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

TExitForm *ExitForm = nullptr;

TExitForm::TExitForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FExitTimer(std::make_unique<QTimer>())
{
    setObjectName(QStringLiteral("ExitForm"));
    setWindowTitle(QStringLiteral("CorvalenPoker"));
    setProperty(cr::SkinFormProperty, true);

    Background = new cr::SkinPicture(this);
    Background->setObjectName(QStringLiteral("Background"));
    Background->SetSource(TThemeEngineModule::SkinPicturePath(QStringLiteral("exit")));
    // The dialog falls back to 541 by 320 when the picture is missing or has no valid size.
    const QSize size = Background->PictureSize().isValid() ? Background->PictureSize() : QSize(541, 320);
    setFixedSize(size);
    Background->setGeometry(rect());

    FExitTimer->setObjectName(QStringLiteral("ExitTimer"));
    FExitTimer->setInterval(ExitInterval);
    // Being single-shot, the timer fires once per show; showEvent starts it again on each show.
    FExitTimer->setSingleShot(true);
    connect(FExitTimer.get(), &QTimer::timeout, this, &TExitForm::ExitTimerTimer);

    // Centred on the whole desktop.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    // Without a session module the exit notification is never bound, and nothing here shows the
    // dialog.
    if (SessionModule)
        FSlots.Bind(SessionModule, SessionModule->OnShowExitWindow, [this] { ShowModal(); });
}

TExitForm::~TExitForm() = default;

void TExitForm::ShowModal()
{
    // Every other window is hidden by now: the exit window stands alone, centred on the
    // screen and above everything.
    TThemeEngineModule::CenterOnWorkArea(this);
    // The work-area centring replaces the position taken from the whole screen in the constructor.
    // exec blocks until ExitTimerTimer calls done.
    exec();
}

void TExitForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FExitTimer->start();
}

void TExitForm::ExitTimerTimer()
{
    FExitTimer->stop();
    // done ends the modal loop with Accepted, so ShowModal returns.
    done(QDialog::Accepted);
}
