/*
 * Inspects every event the application dispatches and decides, through ApplicationEventsMessage,
 * whether to drop it. HandleKey tracks Ctrl from its presses and releases, cleans the clipboard
 * when V arrives with Ctrl held, and passes typed text to RefuseText. Committed input-method text
 * goes through RefuseText as well. A refusal starts the single-shot timer only when
 * FNonLatinPending is clear, and the timer handler clears it after showing the warning, so a burst
 * of refused keys gives one message.
 */
#include "core/ApplicationInputFilter.h"

#include "core/TMessagePresenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace cr {

const QString ApplicationInputFilter::NonLatinWarning =
    QStringLiteral("We apologize for the inconvenience, however you may use only latin characters. Thank you "
                   "for understanding.");

ApplicationInputFilter::ApplicationInputFilter(QObject *parent)
    : QObject(parent), FNonLatinCharTimer(std::make_unique<QTimer>())
{
    FNonLatinCharTimer->setObjectName(QStringLiteral("NonLatinCharTimer"));
    // The 100 ms single-shot delay shows the warning after the offending event has already been
    // dropped, rather than inside its handling.
    FNonLatinCharTimer->setInterval(100);
    FNonLatinCharTimer->setSingleShot(true);
    connect(FNonLatinCharTimer.get(), &QTimer::timeout, this,
            &ApplicationInputFilter::NonLatinCharTimerTimer);
}

ApplicationInputFilter::~ApplicationInputFilter() = default;

QString ApplicationInputFilter::CleanPasteText(const QString &Text)
{
    QString cleaned;
    // The limit counts kept characters: a 60-character text whose first ten are "<" still yields
    // 45.
    for (QChar c : Text) {
        if (cleaned.size() >= PasteLimit)
            break;
        // "?" is stripped from pastes but is not refused when typed, since IsRefusedCharacter does
        // not test it; each half of a surrogate pair is above 127 and so is dropped.
        if (c.unicode() > 127 || c == u'<' || c == u'>' || c == u'?')
            continue;
        cleaned += c;
    }
    return cleaned;
}

bool ApplicationInputFilter::IsRefusedCharacter(QChar Character)
{
    return Character.unicode() > 127 || Character == u'<' || Character == u'>';
}

bool ApplicationInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    return ApplicationEventsMessage(watched, event);
}

bool ApplicationInputFilter::ApplicationEventsMessage(QObject *, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return HandleKey(Event);
    case QEvent::InputMethod:
        // Only the committed string is tested; composing text that is not yet committed passes.
        return RefuseText(static_cast<QInputMethodEvent *>(Event)->commitString());
    case QEvent::ContextMenu:
        // Dropping every context-menu request keeps menus from opening by any route, not only by
        // the keys handled in HandleKey.
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(Event);
        // Press, release and double-click of the right button are all dropped, so widgets never
        // see that button; other buttons pass.
        return mouse->button() == Qt::RightButton;
    }
    default:
        return false;
    }
}

bool ApplicationInputFilter::HandleKey(QEvent *Event)
{
    auto *key = static_cast<QKeyEvent *>(Event);
    switch (key->key()) {
    case Qt::Key_Menu:
    case Qt::Key_F10:
        return true;
    case Qt::Key_Control:
        // ShortcutOverride also arrives for Ctrl and must not count as a press, so only real press
        // and release events set the state.
        if (Event->type() != QEvent::ShortcutOverride)
            FCtrlDown = Event->type() == QEvent::KeyPress;
        return false;
    case Qt::Key_V:
        // The paste itself goes ahead, with what is left on the clipboard. A shortcut
        // check comes before the key press, so a Paste action sees the cleaned text too.
        if (FCtrlDown)
            CleanClipboard();
        return false;
    default:
        break;
    }
    // Only presses carry refusable text; releases and shortcut checks of ordinary keys pass, and
    // keys with empty text, such as arrows, are never refused.
    if (Event->type() == QEvent::KeyPress)
        return RefuseText(key->text());
    return false;
}

bool ApplicationInputFilter::RefuseText(const QString &Text)
{
    bool refused = false;
    // Once a character is refused, the || short-circuits the remaining checks; "ab<" is refused as
    // a whole.
    for (QChar c : Text)
        refused = refused || IsRefusedCharacter(c);
    if (!refused)
        return false;
    // While a warning is pending, further refusals still drop their events but do not restart the
    // timer.
    if (!FNonLatinPending) {
        FNonLatinPending = true;
        FNonLatinCharTimer->start();
    }
    return true;
}

void ApplicationInputFilter::CleanClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    const QString cleaned = CleanPasteText(clipboard->text());
    // If every character was stripped, the clipboard is left empty and the paste inserts nothing.
    clipboard->clear();
    clipboard->setText(cleaned);
}

void ApplicationInputFilter::NonLatinCharTimerTimer()
{
    FNonLatinCharTimer->stop();
    MessagePresenter().Present(TMessagePresenter::Kind::Warning, NonLatinWarning,
                               QStringLiteral("Warning..."));
    // The flag is cleared after Present, so the next refusal after this warning schedules a new
    // one.
    FNonLatinPending = false;
}

} // namespace cr
