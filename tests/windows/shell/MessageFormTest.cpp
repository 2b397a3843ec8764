/*
 * Tests the skinned message box and the TThemeEngineModule calls that show it. Prepare lays the
 * box out for a kind and a text, and ShowKind runs it modally and returns the answer. Because
 * ShowKind blocks, each answer is queued beforehand with WhenModal and then delivered from inside
 * the modal loop by a click or a key. The presenter tests look for the windows among the visible
 * top-level widgets. They check that ShowInfo leaves one delete-on-close window per call and
 * returns, that ShowNotice and ShowWarning wait for an answer, and which window owns the box and
 * where it is centred.
 */
#include "ui/forms/TMessageForm.h"

#include "ui/forms/MessageWindowPresenter.h"
#include "ui/forms/SkinPicture.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using cr::MessageKind;

namespace {

// Runs Action once the modal loop of a window has started.
void WhenModal(std::function<void()> Action)
{
    // A zero-interval single shot fires on the next pass of whatever event loop is running, which
    // is the modal loop ShowKind starts. It must be queued before the blocking call, not after.
    QTimer::singleShot(0, qApp, std::move(Action));
}

void Key(QWidget *target, QEvent::Type type, int key)
{
    // sendEvent delivers the key straight to the target, so no window needs keyboard focus.
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Sends both halves of a keystroke; a lone release must not answer, as
// EnterReleasedWithoutItsPressDoesNotAnswer checks.
void Tap(QWidget *target, int key)
{
    Key(target, QEvent::KeyPress, key);
    Key(target, QEvent::KeyRelease, key);
}

// Activation comes back from the window system asynchronously, so this keeps processing events for
// up to 200 rounds of at most 10 ms each, about two seconds in all.
bool WaitForActive(QWidget *Window)
{
    for (int i = 0; i < 200 && !Window->isActiveWindow(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return Window->isActiveWindow();
}

// Finds the presenter's boxes among the top-level widgets. Hidden ones, such as boxes already
// closed but not yet deleted, are left out.
QList<TMessageForm *> VisibleMessageForms()
{
    QList<TMessageForm *> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TMessageForm *>(w); form && form->isVisible())
            forms.push_back(form);
    return forms;
}

TEST(TMessageForm, OneWordGivesTheDesignedSizeWithOkCentred)
{
    TMessageForm form;
    form.Prepare(MessageKind::Information, QStringLiteral("Done."));
    // 340 = 80 (icon column) + 250 (label) + 10; 110 = 10 + 55 (label) + 10 + 25 (button) + 10,
    // with Ok at (340 − 70) / 2 = 135.
    EXPECT_EQ(form.size(), QSize(340, 110));
    EXPECT_EQ(form.TextLabel->geometry(), QRect(80, 10, 250, 55));
    EXPECT_EQ(form.OkButton->geometry(), QRect(135, 75, 70, 25));
    EXPECT_TRUE(form.CancelButton->isHidden());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Information..."));
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the size is fixed";
    EXPECT_TRUE(form.IconPanel->HasPicture());
}

TEST(TMessageForm, LongTextWidensTo350AndKeepsItsHeight)
{
    TMessageForm form;
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("The table you asked for is full at the moment. ");
    // Sixty repeats of the sentence wrap well past the height limits, so the label must take its
    // widest step of 350.
    form.Prepare(MessageKind::Warning, text);
    const QRect label = form.TextLabel->geometry();
    EXPECT_EQ(label.width(), 350);
    EXPECT_EQ(label.height(), form.TextLabel->heightForWidth(350));
    EXPECT_GT(label.height(), 100);
    // 440 = 80 + 350 + 10, and the height is the wrapped label height plus the 25-pixel button
    // plus three 10-pixel gaps.
    EXPECT_EQ(form.size(), QSize(440, label.height() + 25 + 30));
}

TEST(TMessageForm, KindsHaveTheirTitlesPicturesAndButtons)
{
    struct Row {
        const char *name;
        MessageKind kind;
        const char *title;
        const char *themeObject;
        bool cancel;
        bool icon;
    };
    // A notice shares the Information title but has no picture, so its icon panel falls back to
    // the "Default" theme object and is hidden.
    const Row rows[] = {
        {"Information", MessageKind::Information, "Information...", "InfoMessagePanel", false, true},
        {"Question", MessageKind::Question, "Question...", "ConfirmMessagePanel", true, true},
        {"Warning", MessageKind::Warning, "Warning...", "WarningMessagePanel", false, true},
        {"Notice", MessageKind::Notice, "Information...", "Default", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TMessageForm form;
        form.Prepare(row.kind, QStringLiteral("Text"));
        EXPECT_EQ(form.windowTitle(), QString::fromLatin1(row.title));
        EXPECT_EQ(TThemeEngineModule::ThemeObject(form.IconPanel), QString::fromLatin1(row.themeObject));
        EXPECT_EQ(!form.CancelButton->isHidden(), row.cancel);
        EXPECT_EQ(!form.IconPanel->isHidden(), row.icon);
        // Every kind keeps the box above other windows.
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
}

TEST(TMessageForm, ServerTextIsShownAsPlainText)
{
    TMessageForm form;
    // With plain-text format the tags and the link are shown as written, not rendered.
    form.Prepare(MessageKind::Information, QStringLiteral("<b>Bonus</b> <a href='http://x'>here</a>"));
    EXPECT_EQ(form.TextLabel->textFormat(), Qt::PlainText);
}

TEST(TMessageForm, EnterConfirmsAndEscapeDeclines)
{
    struct Row {
        const char *name;
        int key;
        bool confirmed;
    };
    // Return and keypad Enter both confirm, and Escape declines; the keys are sent to the Ok
    // button inside the modal loop.
    for (const Row &row : {Row{"Enter", Qt::Key_Return, true}, Row{"KeypadEnter", Qt::Key_Enter, true},
                           Row{"Escape", Qt::Key_Escape, false}}) {
        SCOPED_TRACE(row.name);
        TMessageForm form;
        WhenModal([&] { Tap(form.OkButton, row.key); });
        EXPECT_EQ(form.ShowKind(MessageKind::Question, true, QStringLiteral("Leave the table?")),
                  row.confirmed);
        // However it was answered, the box is hidden once ShowKind returns.
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(TMessageForm, EnterReleasedWithoutItsPressDoesNotAnswer)
{
    TMessageForm form;
    bool stillOpen = false;
    WhenModal([&] {
        // The release of an Enter pressed in another window before the box opened.
        Key(&form, QEvent::KeyRelease, Qt::Key_Return);
        stillOpen = form.isVisible();
        // Clicking Cancel ends the modal loop; without it ShowKind would never return.
        form.CancelButton->click();
    });
    EXPECT_FALSE(form.ShowKind(MessageKind::Question, true, QStringLiteral("Leave?")));
    EXPECT_TRUE(stillOpen);
}

TEST(TMessageForm, ButtonsAnswerTheQuestion)
{
    // A separate form for each answer, so the second ShowKind starts from a fresh box.
    TMessageForm ok;
    WhenModal([&] { ok.OkButton->click(); });
    EXPECT_TRUE(ok.ShowKind(MessageKind::Question, true, QStringLiteral("Sure?")));
    TMessageForm cancel;
    WhenModal([&] { cancel.CancelButton->click(); });
    EXPECT_FALSE(cancel.ShowKind(MessageKind::Question, true, QStringLiteral("Sure?")));
}

TEST(MessageWindowPresenter, ShowInfoLeavesOneWindowPerCallAndNothingForEmptyText)
{
    TThemeEngineModule skin;
    ASSERT_TRUE(VisibleMessageForms().isEmpty());
    // Empty text opens no window at all.
    TThemeEngineModule::ShowInfo(QString());
    EXPECT_TRUE(VisibleMessageForms().isEmpty());

    // Both calls return at once and leave their boxes open, one box per call.
    TThemeEngineModule::ShowInfo(QStringLiteral("Welcome back."));
    TThemeEngineModule::ShowInfo(QStringLiteral("Your table is ready."));
    QList<TMessageForm *> open = VisibleMessageForms();
    ASSERT_EQ(open.size(), 2);
    for (TMessageForm *form : open) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Information..."));
        EXPECT_TRUE(form->testAttribute(Qt::WA_DeleteOnClose));
        // Clicking Ok closes the box, and WA_DeleteOnClose then posts its deletion.
        form->OkButton->click();
    }
    // Runs the posted deletions, so the boxes are destroyed rather than only hidden before the
    // final check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(VisibleMessageForms().isEmpty());
}

TEST(MessageWindowPresenter, NoticeIsOwnedByTheNoticeOwner)
{
    TThemeEngineModule skin;
    QWidget lobby;
    lobby.resize(400, 300);
    lobby.show();
    // The lobby is shown here, so it can serve as the owner of the notice.
    skin.SetNoticeOwner(&lobby);
    QWidget *owner = nullptr;
    WhenModal([&] {
        for (TMessageForm *form : VisibleMessageForms()) {
            owner = form->parentWidget();
            form->OkButton->click();
        }
    });
    // ShowNotice blocks until the queued click on Ok and then reports true.
    EXPECT_TRUE(TThemeEngineModule::ShowNotice(QStringLiteral("Tournament starts in 5 minutes.")));
    EXPECT_EQ(owner, &lobby);
}

// A message belongs to the window the player is looking at, opens centred on it, and a
// hidden fallback owner is not used (the message then stands alone, centred on the screen).
TEST(MessageWindowPresenter, MessageIsCentredOnTheActiveWindowOrTheScreen)
{
    TThemeEngineModule skin;
    QWidget lobby;
    // The lobby is set as notice owner but never shown, so it must not be picked over the active
    // table.
    skin.SetNoticeOwner(&lobby);
    QWidget table;
    table.setGeometry(100, 80, 700, 500);
    table.show();
    table.activateWindow();
    // Activation is asynchronous; the ownership check below relies on the table really being the
    // active window.
    ASSERT_TRUE(WaitForActive(&table));
    QWidget *owner = nullptr;
    QRect frame;
    WhenModal([&] {
        for (TMessageForm *form : VisibleMessageForms()) {
            owner = form->parentWidget();
            frame = form->frameGeometry();
            form->OkButton->click();
        }
    });
    TThemeEngineModule::ShowWarning(QStringLiteral("This table is closed."));
    EXPECT_EQ(owner, &table);
    // Within the frame the platform adds once the window is shown.
    EXPECT_LE((frame.center() - table.frameGeometry().center()).manhattanLength(), 4);

    // Now the table is hidden and the lobby was never shown, so no window qualifies as owner.
    table.hide();
    // Preset to a non-null value, so a null result proves the callback saw a box without a parent.
    owner = &table;
    WhenModal([&] {
        for (TMessageForm *form : VisibleMessageForms()) {
            owner = form->parentWidget();
            frame = form->frameGeometry();
            form->OkButton->click();
        }
    });
    TThemeEngineModule::ShowWarning(QStringLiteral("This table is closed."));
    EXPECT_EQ(owner, nullptr);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // A box without an owner is centred on the primary screen's available area, within the same
    // 4-pixel allowance.
    EXPECT_LE((frame.center() - work.center()).manhattanLength(), 4);
}

} // namespace
