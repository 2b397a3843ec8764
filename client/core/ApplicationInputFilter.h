#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace cr {

// The input filter of the whole application (installed on the application object by
// the session module). It keeps user input to plain Latin text and switches off the
// context menus:
// - the context-menu key, context-menu requests, F10 and every right-button click are dropped;
// - Ctrl+V first cleans the clipboard (no characters above 127, no "<", ">" or "?",
//   at most 45 characters), so the paste goes ahead with the cleaned text;
// - a typed character above 127, "<" or ">" is dropped and, once, after 100 ms, a
//   warning explains why (NonLatinCharTimer).
class ApplicationInputFilter : public QObject {
    Q_OBJECT
public:
    explicit ApplicationInputFilter(QObject *parent = nullptr);
    ~ApplicationInputFilter() override;

    // Longest text a paste may bring.
    static constexpr int PasteLimit = 45;
    static const QString NonLatinWarning;

    // The clipboard text as the filter leaves it.
    static QString CleanPasteText(const QString &Text);
    // A typed character the client refuses.
    static bool IsRefusedCharacter(QChar Character);

    // Decides on one event: true drops it.
    bool ApplicationEventsMessage(QObject *Receiver, QEvent *Event);

    bool CtrlDown() const { return FCtrlDown; }
    bool NonLatinPending() const { return FNonLatinPending; }
    QTimer *NonLatinCharTimer() const { return FNonLatinCharTimer.get(); }
    // NonLatinCharTimer tick: shows the warning, then allows the next one.
    void NonLatinCharTimerTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool HandleKey(QEvent *Event);
    bool RefuseText(const QString &Text);
    void CleanClipboard();

    bool FCtrlDown = false;
    bool FNonLatinPending = false;
    std::unique_ptr<QTimer> FNonLatinCharTimer;
};

} // namespace cr
