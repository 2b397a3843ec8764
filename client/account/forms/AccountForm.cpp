/*
 * Builds the common base of the account windows: a skinned, fixed-size top-level window. Its
 * helpers create labels, edits, buttons and radios as children of FArea, or of the window itself
 * when FArea is null. Disable and Enable bracket a request by switching every descendant of that
 * area off or on, and Disable turns FKeepEnabled back on after its sweep. SetKeyRule makes the
 * window an event filter on an edit, and eventFilter applies that edit's rule to its key presses.
 * Every close passes through closeEvent and ends in the FormClose hook for subclasses.
 */
#include "account/forms/AccountForm.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace cr {

AccountForm::AccountForm(const QString &ObjectName, const QString &Caption, QSize ClientSize, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(ObjectName);
    setWindowTitle(Caption);
    resize(ClientSize);
    TThemeEngineModule::SetWindowStyle(this);
    TThemeEngineModule::FixWindowSize(this);
    // FArea starts as the window itself. A QPointer becomes null if its widget is destroyed, which
    // is why each helper falls back to this.
    FArea = this;
}

void AccountForm::Disable()
{
    QWidget *area = FArea ? FArea.data() : this;
    area->setCursor(Qt::WaitCursor);
    setCursor(Qt::WaitCursor);
    // findChildren searches recursively, so controls inside group boxes are switched off too.
    for (QWidget *child : area->findChildren<QWidget *>())
        child->setEnabled(false);
    // Turned back on after the sweep, which has just disabled it along with the rest.
    if (FKeepEnabled)
        FKeepEnabled->setEnabled(true);
}

void AccountForm::Enable()
{
    QWidget *area = FArea ? FArea.data() : this;
    area->unsetCursor();
    unsetCursor();
    // Makes no exception, so FKeepEnabled ends enabled like every other control.
    for (QWidget *child : area->findChildren<QWidget *>())
        child->setEnabled(true);
}

void AccountForm::ShowForm()
{
    // A window already on screen keeps its current position.
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}

QLabel *AccountForm::AddLabel(const QString &Text, int X, int Y, int Width, int Height)
{
    auto *label = new QLabel(Text, FArea ? FArea.data() : this);
    TThemeEngineModule::SetThemeObject(label, QStringLiteral("Label"));
    label->setGeometry(X, Y, Width, Height);
    return label;
}

QLabel *AccountForm::AddHeading(const QString &Text, int X, int Y, int Width)
{
    QLabel *label = AddLabel(Text, X, Y, Width, 20);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLineEdit *AccountForm::AddEdit(const QString &Name, int X, int Y, int Width, int MaxLength, bool Secret)
{
    auto *edit = new QLineEdit(FArea ? FArea.data() : this);
    edit->setObjectName(Name);
    TThemeEngineModule::SetThemeObject(edit, QStringLiteral("Edit"));
    edit->setGeometry(X, Y, Width, 22);
    if (MaxLength > 0)
        edit->setMaxLength(MaxLength);
    if (Secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QAbstractButton *AccountForm::AddButton(const QString &Name, const QString &Text, int X, int Y, int Width)
{
    auto *button = new QPushButton(Text, FArea ? FArea.data() : this);
    button->setObjectName(Name);
    TThemeEngineModule::SetThemeObject(button, QStringLiteral("Button"));
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(X, Y, Width, 25);
    return button;
}

QRadioButton *AccountForm::AddRadio(const QString &Name, const QString &Text, int X, int Y, int Width,
                                    QWidget *Parent)
{
    auto *radio = new QRadioButton(Text, Parent ? Parent : (FArea ? FArea.data() : this));
    radio->setObjectName(Name);
    TThemeEngineModule::SetThemeObject(radio, QStringLiteral("RadioButton"));
    radio->setGeometry(X, Y, Width, 20);
    return radio;
}

void AccountForm::SetKeyRule(QLineEdit *Edit, KeyRule Rule)
{
    // A later rule for the same edit replaces the earlier one.
    for (auto &[edit, rule] : FRules) {
        if (edit == Edit) {
            rule = std::move(Rule);
            return;
        }
    }
    // The filter is installed once per edit, when its first rule is set.
    Edit->installEventFilter(this);
    FRules.emplace_back(Edit, std::move(Rule));
}

bool AccountForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(Watched, Event);
    for (auto &[edit, rule] : FRules) {
        if (edit != Watched)
            continue;
        // Only the first rule whose edit matches is applied; the loop then breaks.
        auto *key = static_cast<QKeyEvent *>(Event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && rule.Enter) {
            rule.Enter();
            return true;
        }
        if (key->key() == Qt::Key_Escape && rule.EscapeCloses) {
            close();
            return true;
        }
        const QString text = key->text();
        const bool typed = !text.isEmpty() && text.at(0).isPrint();
        // Example with Tag 5: at 5 characters a sixth is still accepted, and at 6 the next one is
        // swallowed. Non-printable keys such as Backspace or the arrows are never swallowed by
        // this check or the next one.
        if (typed && rule.Tag > 0 && edit->text().length() > rule.Tag)
            return true;
        if (typed && rule.DigitsOnly && (text.at(0) < QLatin1Char('0') || text.at(0) > QLatin1Char('9')))
            return true;
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

void AccountForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // The base handling runs first, then the subclass hook, whichever way the window was closed.
    FormClose();
}

} // namespace cr
