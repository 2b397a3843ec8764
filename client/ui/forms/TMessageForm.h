#pragma once

#include "ui/forms/MessageLayout.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace cr {
class SkinPicture;
}

// The client's own message box, created for one message and freed when it closes.
// Four kinds: information, question, warning and notice. The window reads Enter
// and Escape before its controls: Enter confirms, Escape declines.
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *owner = nullptr);
    ~TMessageForm() override;

    // Lays the window out for the text, shows it and returns whether it was
    // confirmed. A warning is always modal. A non-modal window returns false at
    // once and deletes itself when closed.
    bool ShowKind(cr::MessageKind kind, bool modal, const QString &text);

    // Lays the window out without showing it (used by ShowKind, and to inspect the result).
    void Prepare(cr::MessageKind kind, const QString &text);

    static QString KindTitle(cr::MessageKind kind);
    static QString KindThemeObject(cr::MessageKind kind);

    bool Confirmed() const { return FConfirmed; }

    QLabel *TextLabel;
    cr::SkinPicture *IconPanel;
    QPushButton *OkButton;
    QPushButton *CancelButton;

    void OkButtonClick();
    void CancelButtonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool HandleKey(QEvent *event);
    void Finish(bool confirmed);

    bool FConfirmed = false;
    // A key's release only counts when this window saw it pressed, so the release
    // of the Enter that opened the box elsewhere does not answer it unseen.
    bool FEnterDown = false;
    bool FEscapeDown = false;
};
