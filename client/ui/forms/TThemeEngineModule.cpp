/*
 * Gathers the client's skin handling: the bundled style sheet and pictures, theme properties for
 * style-sheet selectors, window placement helpers, stay-on-top bookkeeping for skinned windows,
 * message shortcuts through the shared presenter, and list-row painting. The constructor sets the
 * application font and style sheet and installs its own message window presenter as the shared
 * one. The destructor removes that presenter only while it is still installed. Stay-on-top changes
 * go through RefreshStayOnTop, which first clears the flag on skinned windows and then lets
 * ApplyStayOnTop set it on the active and keep-above windows.
 */
#include "ui/forms/TThemeEngineModule.h"

#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "ui/forms/MessageWindowPresenter.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <map>

TThemeEngineModule *ThemeEngineModule = nullptr;

// Registers the skin's resources; they live in a static library, so the linker would
// otherwise be free to drop them.
static void InitSkinResources()
{
    // The guard lets the constructor and the static helpers all call this while registering only
    // once.
    static bool registered = false;
    if (registered)
        return;
    Q_INIT_RESOURCE(skin);
    registered = true;
}

namespace {

const QColor Silver(0xC0, 0xC0, 0xC0);

// Uses the window's screen, else the primary one, else a fixed 1024×768 rect when there is no
// screen at all.
QRect WorkAreaOf(const QWidget *window)
{
    QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

int SkinTag(const QWidget *window)
{
    // A window without the property converts to 0.
    return window->property(cr::SkinTagProperty).toInt();
}

bool IsStayOnTop(const QWidget *window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

TThemeEngineModule::TThemeEngineModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ThemeEngineModule"));
    InitSkinResources();
    // The font and style sheet are set only under a widget application, not a core one.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QFont font = app->font();
        font.setFamilies(
            {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
        font.setPointSize(8);
        app->setFont(font);
        app->setStyleSheet(StyleSheet());
    }

    // The presenter asks for the notice owner each time through the callback, so it sees the
    // latest SetNoticeOwner value, or null once that owner is deleted.
    FPresenter = std::make_unique<cr::MessageWindowPresenter>([this] { return FNoticeOwner.data(); });
    cr::SetMessagePresenter(FPresenter.get());

    if (SessionModule) {
        FSlots.Bind(SessionModule, SessionModule->OnStayOnTopChange,
                    [this](bool reapply) { RefreshStayOnTop(reapply, QApplication::activeWindow()); });
        FSlots.Bind(SessionModule, SessionModule->OnHideAllWindows, [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            // Every top-level widget is hidden, walking the list from its end.
            for (auto it = windows.crbegin(); it != windows.crend(); ++it)
                (*it)->hide();
        });
    }
}

TThemeEngineModule::~TThemeEngineModule()
{
    // Another presenter installed since then is left in place.
    if (&cr::MessagePresenter() == FPresenter.get())
        cr::SetMessagePresenter(nullptr);
}

QString TThemeEngineModule::StyleSheet()
{
    InitSkinResources();
    QFile file(QStringLiteral(":/skin/skin.qss"));
    // A missing or unreadable sheet gives an empty string, which leaves the widgets unstyled.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString TThemeEngineModule::SkinPicturePath(const QString &ThemeObject)
{
    if (ThemeObject.isEmpty())
        return {};
    InitSkinResources();
    // For example, "reconnect" maps to ":/skin/reconnect.svg"; the result is empty when no such
    // resource exists.
    const QString path = QStringLiteral(":/skin/") + ThemeObject + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

void TThemeEngineModule::SetThemeObject(QWidget *Control, const QString &Name)
{
    static const QRegularExpression NumberSuffix(QStringLiteral("_\\d+$"));
    QString base = Name;
    // Only an underscore-and-digits ending is removed: "Button_2" gives the base "Button", while
    // "Button" and "Button2" stay as they are. Sheets can match either the full name or the base.
    base.remove(NumberSuffix);
    Control->setProperty(cr::ThemeObjectProperty, Name);
    Control->setProperty(cr::ThemeBaseProperty, base);
    // Property selectors of a style sheet are only read when the control is polished.
    Control->style()->unpolish(Control);
    Control->style()->polish(Control);
    Control->update();
}

QString TThemeEngineModule::ThemeObject(const QWidget *Control)
{
    return Control->property(cr::ThemeObjectProperty).toString();
}

void TThemeEngineModule::SetWindowStyle(QWidget *Window)
{
    Window->setWindowFlag(Qt::WindowSystemMenuHint, true);
    Window->setProperty(cr::SkinFormProperty, true);
}

void TThemeEngineModule::FixWindowSize(QWidget *Window)
{
    const QString caption = Window->windowTitle();
    Qt::WindowFlags flags = Window->windowFlags();
    flags |=
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags &= ~Qt::WindowMaximizeButtonHint;
    // Dialogs keep a plain dialog frame; other windows can be minimised.
    flags.setFlag(Qt::WindowMinimizeButtonHint, (flags & Qt::WindowType_Mask) != Qt::Dialog);
    // setWindowFlags hides a shown window, so visibility is saved and restored. The window is then
    // locked at its current size.
    const bool visible = Window->isVisible();
    Window->setWindowFlags(flags);
    Window->setWindowTitle(caption);
    Window->setFixedSize(Window->size());
    if (visible)
        Window->show();
}

QPoint TThemeEngineModule::CenteredPosition(const QSize &Window, const QRect &WorkArea)
{
    // Centres only when the window is strictly smaller on both axes, otherwise it uses the
    // top-left corner. For example, 400×300 on (0,0,1920,1040) gives (760,370).
    if (Window.width() < WorkArea.width() && Window.height() < WorkArea.height())
        return {WorkArea.x() + (WorkArea.width() - Window.width()) / 2,
                WorkArea.y() + (WorkArea.height() - Window.height()) / 2};
    return WorkArea.topLeft();
}

void TThemeEngineModule::CenterOnWorkArea(QWidget *Window)
{
    Window->move(CenteredPosition(Window->frameGeometry().size(), WorkAreaOf(Window)));
}

QPoint TThemeEngineModule::CenteredOnOwner(const QSize &Window, const QRect &Owner, const QRect &WorkArea)
{
    QPoint pos(Owner.x() + (Owner.width() - Window.width()) / 2,
               Owner.y() + (Owner.height() - Window.height()) / 2);
    // Wholly on the work area, even when the owner is partly off it.
    pos.setX(std::clamp(pos.x(), WorkArea.left(),
                        std::max(WorkArea.left(), WorkArea.right() + 1 - Window.width())));
    pos.setY(std::clamp(pos.y(), WorkArea.top(),
                        std::max(WorkArea.top(), WorkArea.bottom() + 1 - Window.height())));
    return pos;
}

void TThemeEngineModule::CenterOnOwner(QWidget *Window)
{
    QWidget *owner = Window->parentWidget() ? Window->parentWidget()->window() : nullptr;
    // With no owner, or an owner that is hidden or minimised, the window is centred on the work
    // area instead.
    if (!owner || !owner->isVisible() || owner->isMinimized()) {
        CenterOnWorkArea(Window);
        return;
    }
    Window->move(CenteredOnOwner(Window->frameGeometry().size(), owner->frameGeometry(), WorkAreaOf(owner)));
}

QWidget *TThemeEngineModule::MessageOwner(QWidget *Fallback)
{
    // Tries the active modal window, then the active window, then Fallback. Each must be visible
    // and not minimised, and its top-level window is returned; null if none qualifies.
    auto usable = [](QWidget *window) {
        return window && window->isVisible() && !window->isMinimized() ? window->window() : nullptr;
    };
    if (QWidget *modal = usable(QApplication::activeModalWidget()))
        return modal;
    if (QWidget *active = usable(QApplication::activeWindow()))
        return active;
    return usable(Fallback);
}

void TThemeEngineModule::KeepOnScreen(QWidget *Window)
{
    // Only negative coordinates are corrected; a window hanging past the right or bottom edge
    // stays as it is.
    const QPoint pos = Window->pos();
    if (pos.x() < 0 || pos.y() < 0)
        Window->move(std::max(pos.x(), 0), std::max(pos.y(), 0));
}

QWidget *TThemeEngineModule::FindSkinForm(QWidget *Window)
{
    if (!Window)
        return nullptr;
    QWidget *top = Window->window();
    return top->property(cr::SkinFormProperty).toBool() ? top : nullptr;
}

void TThemeEngineModule::SetStayOnTop(QWidget *Window, bool On)
{
    // Nothing happens when the flag already matches.
    if (IsStayOnTop(Window) == On)
        return;
    // A flag change re-creates the native window, which hides it first: a shown modal
    // window would end its modal loop that way and come back outside it, leaving the
    // application blocked behind a window nobody can answer. Modal windows keep their flags.
    if (Window->isVisible() && Window->isModal())
        return;
    // Changing a window flag hides a shown window; show it again where it was, without
    // taking the focus from the window that has it.
    const bool visible = Window->isVisible();
    const bool active = Window->isActiveWindow();
    Window->setWindowFlag(Qt::WindowStaysOnTopHint, On);
    if (!visible)
        return;
    // Showing without activation is allowed only for this one show and then set back to its
    // earlier value. This way an inactive window does not steal the focus.
    const bool quiet = Window->testAttribute(Qt::WA_ShowWithoutActivating);
    Window->setAttribute(Qt::WA_ShowWithoutActivating, !active);
    Window->show();
    Window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    if (active)
        Window->activateWindow();
}

void TThemeEngineModule::ReleaseStayOnTop()
{
    RefreshStayOnTop(false, nullptr);
}

void TThemeEngineModule::ApplyStayOnTop(QWidget *Active)
{
    // Nothing is changed while the session terminates or when there is no session.
    if (!SessionModule || SessionModule->State() == ssTerminating)
        return;
    QWidget *skin = FindSkinForm(Active);
    if (!skin)
        return;
    const QRect work = WorkAreaOf(skin);
    // A skin window filling the work area in either dimension is kept on top; for example, 1920
    // wide on a 1920-wide work area.
    if (skin->height() >= work.height() || skin->width() >= work.width())
        SetStayOnTop(skin, true);
    // When the active window is itself keep-above, no other window is touched.
    if (SkinTag(skin) == cr::KeepAboveTag)
        return;
    // Otherwise, every other visible, non-minimised, skinned keep-above window is put on top and
    // raised over the active one.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == skin || !window->isVisible() || window->isMinimized() || !FindSkinForm(window) ||
            SkinTag(window) != cr::KeepAboveTag)
            continue;
        SetStayOnTop(window, true);
        window->raise();
    }
}

void TThemeEngineModule::RefreshStayOnTop(bool Reapply, QWidget *Active)
{
    // While a modal window is up it is the one the player must see and answer; nothing
    // is re-stacked until it closes (the activation that follows refreshes again).
    if (FRefreshing || QApplication::activeModalWidget())
        return;
    // FRefreshing blocks re-entry from activations that the flag changes below may cause.
    FRefreshing = true;
    // The map collects one final state per window, so each gets a single SetStayOnTop. A large
    // active window already on top is first entered as false and then overwritten with true, so
    // its flags never change.
    std::map<QWidget *, bool> target;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (FindSkinForm(window) == window && IsStayOnTop(window) && SkinTag(window) != cr::KeepAboveTag)
            target[window] = false;
    // Without Reapply, only the clearing happens, which is what ReleaseStayOnTop relies on.
    QWidget *skin = Reapply ? FindSkinForm(Active) : nullptr;
    if (skin && SessionModule && SessionModule->State() != ssTerminating) {
        const QRect work = WorkAreaOf(skin);
        if (skin->height() >= work.height() || skin->width() >= work.width())
            target[skin] = true;
    }
    for (const auto &[window, on] : target)
        SetStayOnTop(window, on);
    if (Reapply)
        ApplyStayOnTop(Active);
    FRefreshing = false;
}

bool TThemeEngineModule::ShowConfirm(const QString &Text)
{
    return cr::MessagePresenter().Present(TMessagePresenter::Kind::Confirm, Text,
                                          QStringLiteral("Question..."));
}

void TThemeEngineModule::ShowWarning(const QString &Text)
{
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, Text, QStringLiteral("Warning..."));
}

void TThemeEngineModule::ShowInfo(const QString &Text)
{
    // An empty info text is dropped; the other kinds are presented even when empty.
    if (Text.isEmpty())
        return;
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Info, Text, QStringLiteral("Information..."));
}

void TThemeEngineModule::ShowInfoModal(const QString &Text)
{
    cr::MessagePresenter().Present(TMessagePresenter::Kind::InfoModal, Text,
                                   QStringLiteral("Information..."));
}

bool TThemeEngineModule::ShowNotice(const QString &Text)
{
    return cr::MessagePresenter().Present(TMessagePresenter::Kind::Notice, Text,
                                          QStringLiteral("Information..."));
}

void TThemeEngineModule::SetNoticeOwner(QWidget *Owner)
{
    FNoticeOwner = Owner;
}

void TThemeEngineModule::DrawListItem(QPainter &Painter, const QStringList &Cells,
                                      const QList<int> &ColumnWidths, int RowIndex, const QColor &Colour,
                                      bool Selected, bool Focused, const QRect &Rect)
{
    QColor background = Colour;
    if (!background.isValid())
        background = Selected ? Silver : (RowIndex % 2 == 1 ? QColor(Qt::white) : Silver);
    Painter.save();
    Painter.fillRect(Rect, background);
    Painter.setFont(ListFont());
    Painter.setPen(Qt::black);
    Painter.setBackgroundMode(Qt::OpaqueMode);
    Painter.setBackground(background);
    const QFontMetrics metrics(Painter.font());
    // Text starts 5 pixels in, and each cell is drawn in its column width minus 5.
    int x = Rect.left() + 5;
    for (int column = 0; column < ColumnWidths.size(); ++column) {
        const int width = ColumnWidths[column];
        QString text = Cells.value(column);
        FitText(text, metrics, width - 5);
        Painter.drawText(QRect(x, Rect.top(), std::max(width - 5, 0), Rect.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
        x += width;
    }
    if (Focused) {
        Painter.setBackgroundMode(Qt::TransparentMode);
        Painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    }
    Painter.restore();
}

int TThemeEngineModule::FitText(QString &Text, const QFontMetrics &Metrics, int Width)
{
    return FitText(
        Text, [&Metrics](const QString &text) { return Metrics.horizontalAdvance(text); }, Width);
}

int TThemeEngineModule::FitText(QString &Text, const std::function<int(const QString &)> &TextWidth,
                                int Width)
{
    // Each pass drops one character and writes "..." over the last three. For example, "Alexander"
    // becomes "Alexa..." and then "Alex...", until it fits. Below 5 characters it becomes "..."
    // even if that is still too wide.
    while (TextWidth(Text) > Width) {
        if (Text.size() < 5) {
            Text = QStringLiteral("...");
            break;
        }
        Text.chop(1);
        Text.replace(Text.size() - 3, 3, QStringLiteral("..."));
    }
    // Integer division truncating toward zero, as the row painting expects.
    return (Width - TextWidth(Text)) / 2;
}

// Uses the same families and point size the constructor gives the application font.
QFont TThemeEngineModule::ListFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPointSize(8);
    return font;
}
