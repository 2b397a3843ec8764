/*
 * Exercises the application-wide input filter. ApplicationEventsMessage returns true when it
 * swallows an event: the menu key, F10, context menu requests, right-button mouse events, and
 * typed or input-method text containing refused characters. A refusal sets a pending flag and
 * starts a 100 ms single-shot timer, and the timer's handler shows one warning for everything
 * refused in the meantime. While Ctrl is held, a V press or release rewrites the clipboard through
 * CleanPasteText, which drops refused characters and keeps at most 45. The tests call the timer
 * handler directly instead of waiting, and record warnings through a replaceable message
 * presenter.
 */
#include "core/ApplicationInputFilter.h"

#include "RecordingPresenter.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using cr::ApplicationInputFilter;

namespace {

// The event is built by value with no modifiers by default, so whether Ctrl counts as held depends
// on the Ctrl press and release the filter has seen.
QKeyEvent Key(QEvent::Type type, int key, const QString &text = {}, Qt::KeyboardModifiers modifiers = {})
{
    return QKeyEvent(type, key, modifiers, text);
}

// The mouse event is returned on the heap because the drop cases create their events through
// factories returning std::unique_ptr<QEvent>.
std::unique_ptr<QMouseEvent> Mouse(QEvent::Type type, Qt::MouseButton button)
{
    return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
}

class InputFilterTest : public ::testing::Test {
protected:
    // A true result means the filter consumed the event and it does not reach the target.
    bool Send(QEvent &event) { return filter.ApplicationEventsMessage(&target, &event); }
    bool Press(int key, const QString &text = {})
    {
        QKeyEvent event = Key(QEvent::KeyPress, key, text);
        return Send(event);
    }
    bool Release(int key, const QString &text = {})
    {
        QKeyEvent event = Key(QEvent::KeyRelease, key, text);
        return Send(event);
    }

    RecordingPresenter presenter;
    ApplicationInputFilter filter;
    QObject target;
};

struct PasteCase {
    const char *name;
    QString clipboard;
    QString expected;
};

class PasteCleaning : public ::testing::TestWithParam<PasteCase> {};

// The limit applies after the dropping. In the second case, "Café? Grüße?!" loses é, ü, ß and both
// question marks, leaving "Caf Gre!". Thirty '?' followed by fifty 'a' keeps 45 'a', because the
// question marks are removed before counting.
TEST_P(PasteCleaning, LeavesOnlyPlainLatinUpToTheLimit)
{
    EXPECT_EQ(ApplicationInputFilter::CleanPasteText(GetParam().clipboard), GetParam().expected);
}

// Test names come from each case's name field, so every name must be unique and usable as a test
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteCleaning,
    ::testing::Values(
        PasteCase{"SixtyPlainCharactersKeepFortyFive", QString(60, u'x'), QString(45, u'x')},
        PasteCase{"AccentsAndQuestionMarksDropped", QStringLiteral("Caf\u00e9? Gr\u00fc\u00dfe?!"),
                  QStringLiteral("Caf Gre!")},
        PasteCase{"AngleBracketsDropped", QStringLiteral("<b>bold</b>"), QStringLiteral("bbold/b")},
        PasteCase{"LimitCountsKeptCharacters", QString(30, u'?') + QString(50, u'a'), QString(45, u'a')},
        PasteCase{"CharactersOutsideTheBasicPlaneDropped", QStringLiteral("ok\U0001F0A1ok"),
                  QStringLiteral("okok")},
        PasteCase{"EmptyStaysEmpty", QString(), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InputFilterTest, CtrlVCleansTheClipboardAndLetsThePasteThrough)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString(60, u'y'));

    // V alone does not touch the clipboard.
    EXPECT_FALSE(Press(Qt::Key_V, QStringLiteral("v")));
    // Without a Ctrl press, the clipboard keeps all 60 characters.
    EXPECT_EQ(clipboard->text().size(), 60);

    EXPECT_FALSE(Press(Qt::Key_Control));
    EXPECT_TRUE(filter.CtrlDown());
    QKeyEvent paste = Key(QEvent::KeyPress, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    // The filter cleans the clipboard but returns false, so the paste keystroke still reaches the
    // widget and pastes the cleaned text: 60 'y' become 45.
    EXPECT_FALSE(Send(paste)) << "the paste itself goes ahead";
    EXPECT_EQ(clipboard->text(), QString(45, u'y'));

    clipboard->setText(QStringLiteral("\u00e9t\u00e9?"));
    QKeyEvent pasteUp = Key(QEvent::KeyRelease, Qt::Key_V, {}, Qt::ControlModifier);
    EXPECT_FALSE(Send(pasteUp));
    // The V release with Ctrl held cleans too, so "été?" becomes "t". Both accented letters and
    // the question mark are dropped.
    EXPECT_EQ(clipboard->text(), QStringLiteral("t"));

    EXPECT_FALSE(Release(Qt::Key_Control));
    EXPECT_FALSE(filter.CtrlDown());
    clipboard->setText(QStringLiteral("\u00e9"));
    EXPECT_FALSE(Press(Qt::Key_V, QStringLiteral("v")));
    EXPECT_EQ(clipboard->text(), QStringLiteral("\u00e9")) << "without Ctrl the clipboard is left alone";
}

TEST_F(InputFilterTest, RefusedCharactersAreDroppedWithOneDelayedWarning)
{
    // A plain letter passes and sets nothing pending.
    EXPECT_FALSE(Press(Qt::Key_A, QStringLiteral("a")));
    EXPECT_FALSE(filter.NonLatinPending());

    EXPECT_TRUE(Press(Qt::Key_Less, QStringLiteral("<")));
    EXPECT_TRUE(filter.NonLatinPending());
    ASSERT_TRUE(filter.NonLatinCharTimer()->isActive());
    EXPECT_EQ(filter.NonLatinCharTimer()->interval(), 100);
    EXPECT_TRUE(filter.NonLatinCharTimer()->isSingleShot());
    EXPECT_TRUE(presenter.shown.empty()) << "the warning waits for the timer";

    // Further refusals while the warning is pending are still swallowed, but they do not add
    // warnings. Brackets, 'ü' and a Cyrillic letter are all refused.
    EXPECT_TRUE(Press(Qt::Key_Greater, QStringLiteral(">")));
    EXPECT_TRUE(Press(Qt::Key_unknown, QStringLiteral("\u00fc")));
    EXPECT_TRUE(Press(Qt::Key_unknown, QStringLiteral("\u0416")));

    // Firing the handler shows exactly one warning for four refusals, clears the pending flag and
    // leaves the timer stopped.
    filter.NonLatinCharTimerTimer();
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].kind, TMessagePresenter::Kind::Warning);
    EXPECT_EQ(presenter.shown[0].text,
              QStringLiteral("We apologize for the inconvenience, however you may use only "
                             "latin characters. Thank you for understanding."));
    EXPECT_FALSE(filter.NonLatinPending());
    EXPECT_FALSE(filter.NonLatinCharTimer()->isActive());

    // A later refusal warns again.
    EXPECT_TRUE(Press(Qt::Key_unknown, QStringLiteral("\u00e9")));
    // Once the earlier warning has been shown, a new refusal sets the pending flag again.
    EXPECT_TRUE(filter.NonLatinPending());
}

// Answers the warning like a user who keeps typing while it is open.
class TypingWhileWarned final : public TMessagePresenter {
public:
    TypingWhileWarned() { cr::SetMessagePresenter(this); }
    ~TypingWhileWarned() override { cr::SetMessagePresenter(nullptr); }
    bool Present(Kind, const QString &, const QString &) override
    {
        ++shown;
        if (whileOpen)
            whileOpen();
        return false;
    }
    int shown = 0;
    std::function<void()> whileOpen;
};

// Input arriving while the warning is being shown is still dropped, but it does not rearm the
// timer. Only one warning results.
TEST(InputFilterWarning, CharactersTypedWhileTheWarningIsOpenRaiseNoSecondOne)
{
    TypingWhileWarned presenter;
    ApplicationInputFilter filter;
    QObject target;
    auto type = [&](const QString &text) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        return filter.ApplicationEventsMessage(&target, &event);
    };
    int droppedWhileOpen = 0;
    presenter.whileOpen = [&] {
        // Each swallowed event adds true (1) to the count, so both refusals give 2.
        droppedWhileOpen += type(QStringLiteral("\u00e4")) + type(QStringLiteral("<"));
        EXPECT_FALSE(filter.NonLatinCharTimer()->isActive());
    };
    ASSERT_TRUE(type(QStringLiteral("\u00f6")));
    filter.NonLatinCharTimerTimer();
    EXPECT_EQ(presenter.shown, 1);
    EXPECT_EQ(droppedWhileOpen, 2);
    EXPECT_FALSE(filter.NonLatinCharTimer()->isActive());
}

struct DropCase {
    const char *name;
    // A factory rather than an event, so each parameterised run gets a fresh event object.
    std::function<std::unique_ptr<QEvent>()> make;
    bool dropped;
};

class EventDropping : public ::testing::TestWithParam<DropCase> {};

TEST_P(EventDropping, DropsContextMenusF10AndRightClicks)
{
    ApplicationInputFilter filter;
    QObject target;
    std::unique_ptr<QEvent> event = GetParam().make();
    EXPECT_EQ(filter.ApplicationEventsMessage(&target, event.get()), GetParam().dropped);
    // Dropped keys and clicks are not refused characters, so none of them sets the warning
    // pending.
    EXPECT_FALSE(filter.NonLatinPending());
}

std::unique_ptr<QEvent> KeyEvent(QEvent::Type type, int key, const QString &text = {})
{
    return std::make_unique<QKeyEvent>(type, key, Qt::NoModifier, text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventDropping,
    ::testing::Values(
        DropCase{"MenuKeyDown", [] { return KeyEvent(QEvent::KeyPress, Qt::Key_Menu); }, true},
        DropCase{"MenuKeyUp", [] { return KeyEvent(QEvent::KeyRelease, Qt::Key_Menu); }, true},
        DropCase{"F10Down", [] { return KeyEvent(QEvent::KeyPress, Qt::Key_F10); }, true},
        DropCase{"F10Up", [] { return KeyEvent(QEvent::KeyRelease, Qt::Key_F10); }, true},
        DropCase{
            "ContextMenuRequest",
            [] { return std::make_unique<QContextMenuEvent>(QContextMenuEvent::Keyboard, QPoint(1, 1)); },
            true},
        DropCase{"RightButtonDown", [] { return Mouse(QEvent::MouseButtonPress, Qt::RightButton); }, true},
        DropCase{"RightButtonUp", [] { return Mouse(QEvent::MouseButtonRelease, Qt::RightButton); }, true},
        DropCase{"RightDoubleClick", [] { return Mouse(QEvent::MouseButtonDblClick, Qt::RightButton); },
                 true},
        DropCase{"RightButtonOnFrame",
                 [] { return Mouse(QEvent::NonClientAreaMouseButtonPress, Qt::RightButton); }, true},
        DropCase{"LeftButtonPasses", [] { return Mouse(QEvent::MouseButtonPress, Qt::LeftButton); }, false},
        DropCase{"F9Passes", [] { return KeyEvent(QEvent::KeyPress, Qt::Key_F9); }, false},
        DropCase{"PlainLetterPasses",
                 [] { return KeyEvent(QEvent::KeyPress, Qt::Key_Z, QStringLiteral("z")); }, false},
        DropCase{"PlainPunctuationPasses",
                 [] { return KeyEvent(QEvent::KeyPress, Qt::Key_Question, QStringLiteral("?")); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InputFilterTest, InputMethodTextWithRefusedCharactersIsDropped)
{
    // Input-method commits are checked like typed text: "ça" is swallowed whole and warns, while
    // "ca" passes.
    QInputMethodEvent accented;
    accented.setCommitString(QStringLiteral("\u00e7a"));
    EXPECT_TRUE(Send(accented));
    EXPECT_TRUE(filter.NonLatinPending());

    QInputMethodEvent plain;
    plain.setCommitString(QStringLiteral("ca"));
    EXPECT_FALSE(Send(plain));
}

// Installed on the application, the filter stops the refused '>' before it reaches the receiver,
// while 'b' arrives, so the receiver counts 1. The filter is removed before it goes out of scope.
TEST(InputFilterInstalled, FiltersEventsSentThroughTheApplication)
{
    RecordingPresenter presenter;
    ApplicationInputFilter filter;
    qApp->installEventFilter(&filter);

    // A receiver that counts what reaches it.
    class Counter : public QObject {
    public:
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++keys;
            return QObject::event(e);
        }
        int keys = 0;
    } receiver;

    QKeyEvent refused(QEvent::KeyPress, Qt::Key_Greater, Qt::NoModifier, QStringLiteral(">"));
    QCoreApplication::sendEvent(&receiver, &refused);
    QKeyEvent accepted(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QCoreApplication::sendEvent(&receiver, &accepted);
    qApp->removeEventFilter(&filter);

    EXPECT_EQ(receiver.keys, 1);
    EXPECT_TRUE(filter.NonLatinPending());
}

} // namespace
