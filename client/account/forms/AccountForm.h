#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace cr {

// What the account windows share: a skinned top-level window created once and hidden
// between uses, the "closing by success" flag, the Disable/Enable steps around a
// request, the key rules of their edits and the small layout helpers that place
// labels, edits and buttons on a fixed client area.
class AccountForm : public QWidget {
    Q_OBJECT
public:
    // Key rules of one edit. Tag > 0: a typed character is discarded while the text is
    // already longer than Tag. Enter runs on Return/Enter when set. EscapeCloses closes
    // the window on Escape. DigitsOnly keeps typed characters to 0-9.
    struct KeyRule {
        int Tag = 0;
        std::function<void()> Enter;
        bool EscapeCloses = true;
        bool DigitsOnly = false;
    };

    AccountForm(const QString &ObjectName, const QString &Caption, QSize ClientSize,
                QWidget *parent = nullptr);

    bool ClosingBySuccess() const { return FClosingBySuccess; }

    // Disable: hourglass, every control of Area (the window by default) disabled, then
    // KeepEnabled enabled again. Enable: normal cursor, every control enabled.
    void Disable();
    void Enable();
    // Centres on the work area when hidden, then shows non-modally.
    void ShowForm();

    // Layout helpers: a label and a control in one row at y, the label column LabelWidth wide.
    QLabel *AddLabel(const QString &Text, int X, int Y, int Width, int Height = 18);
    QLineEdit *AddEdit(const QString &Name, int X, int Y, int Width, int MaxLength = 0, bool Secret = false);
    QAbstractButton *AddButton(const QString &Name, const QString &Text, int X, int Y, int Width = 80);
    QRadioButton *AddRadio(const QString &Name, const QString &Text, int X, int Y, int Width,
                           QWidget *Parent = nullptr);
    QLabel *AddHeading(const QString &Text, int X, int Y, int Width);
    void SetKeyRule(QLineEdit *Edit, KeyRule Rule);

protected:
    // Whatever closes the window (button, Escape, the frame's close box) ends here.
    virtual void FormClose() {}
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    bool FClosingBySuccess = false;
    // The controls Disable turns off (the window itself by default).
    QPointer<QWidget> FArea;
    // The button that stays usable during a request.
    QPointer<QAbstractButton> FKeepEnabled;

private:
    std::vector<std::pair<QPointer<QLineEdit>, KeyRule>> FRules;
};

} // namespace cr
