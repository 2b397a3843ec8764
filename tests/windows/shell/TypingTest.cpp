// The session module's input filter at work on a real edit field.
#include "core/ApplicationInputFilter.h"

#include "RecordingPresenter.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

class TypingTest : public ShellFixture {
protected:
    // Key events go straight to the edit through sendEvent, so they pass the application's filters
    // without needing focus or a visible window.
    void Send(QEvent::Type type, int key, const QString &text = {}, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent event(type, key, modifiers, text);
        QApplication::sendEvent(&edit, &event);
    }
    void Type(int key, const QString &text)
    {
        Send(QEvent::KeyPress, key, text);
        Send(QEvent::KeyRelease, key, text);
    }

    // Records every message the filter puts up, so the warning count can be checked.
    RecordingPresenter presenter;
    QLineEdit edit;
};

TEST_F(TypingTest, OnlyLatinCharactersReachTheField)
{
    Type(Qt::Key_A, QStringLiteral("a"));
    // Neither the accented letter nor "<" reaches the field; only a and b are kept.
    Type(Qt::Key_unknown, QStringLiteral("\u00e9"));
    Type(Qt::Key_Less, QStringLiteral("<"));
    Type(Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));

    // The warning comes only from the timer handler, called here directly, and it comes once for
    // the two refused characters.
    SessionModule->InputFilter().NonLatinCharTimerTimer();
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, cr::ApplicationInputFilter::NonLatinWarning);
}

TEST_F(TypingTest, PasteBringsTheCleanedClipboard)
{
    // Cleaning drops the two non-Latin letters and "?", giving "Gre " plus 60 x; the result kept
    // is 45 characters long, "Gre " plus 41 x.
    QApplication::clipboard()->setText(QStringLiteral("Gr\u00fc\u00dfe? ") + QString(60, u'x'));
    Send(QEvent::KeyPress, Qt::Key_Control, {}, Qt::ControlModifier);
    Send(QEvent::KeyPress, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    Send(QEvent::KeyRelease, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    Send(QEvent::KeyRelease, Qt::Key_Control);
    const QString expected = QStringLiteral("Gre ") + QString(41, u'x');
    EXPECT_EQ(edit.text(), expected);
    // The clipboard itself is rewritten with the cleaned text, and a paste shows no warning.
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    EXPECT_TRUE(presenter.shown.empty());
}

} // namespace
