#pragma once

#include "core/SlotBindings.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFontMetrics;
class QPainter;
class QPoint;
class QRect;
class QSize;
class QWidget;
class TMessagePresenter;

namespace cr {
// Dynamic properties the skin reads. "themeObject" is the theme object name of a
// control ("Button", "CategoryButton_0", "CashierButton"...); "themeBase" is that name
// without a "_<number>" suffix, so one rule of the style sheet serves a family.
inline constexpr char ThemeObjectProperty[] = "themeObject";
inline constexpr char ThemeBaseProperty[] = "themeBase";
// A window the skin manages (set by SetWindowStyle).
inline constexpr char SkinFormProperty[] = "skinForm";
// A skinned window's tag; KeepAboveTag marks windows that stay above maximised ones.
inline constexpr char SkinTagProperty[] = "skinTag";
inline constexpr int KeepAboveTag = 777;
} // namespace cr

// The skin holder: loads the client's skin (a style sheet and vector pictures named by
// theme object), offers the window operations every window uses (style, fixed size,
// centring, stay-on-top handling, list rows, shortened texts) and the five message-box
// entry points. While it exists, message boxes open as message windows.
class TThemeEngineModule : public QObject {
    Q_OBJECT
public:
    explicit TThemeEngineModule(QObject *parent = nullptr);
    ~TThemeEngineModule() override;

    // The skin's style sheet (applied to the application at creation).
    static QString StyleSheet();
    // The small font of the drawn lists (lobby rows, list items).
    static QFont ListFont();
    // The picture behind a theme object name, or empty when it has none.
    static QString SkinPicturePath(const QString &ThemeObject);
    // Gives a control its look by theme object name.
    static void SetThemeObject(QWidget *Control, const QString &Name);
    static QString ThemeObject(const QWidget *Control);

    // Window operations.
    static void SetWindowStyle(QWidget *Window);
    static void FixWindowSize(QWidget *Window);
    static void CenterOnWorkArea(QWidget *Window);
    // Where CenterOnWorkArea puts a window of this size (outer size) on this work area.
    static QPoint CenteredPosition(const QSize &Window, const QRect &WorkArea);
    // Centres a window on its owner (its parent's window), kept wholly on the owner's
    // work area; without a shown owner, on the work area.
    static void CenterOnOwner(QWidget *Window);
    static QPoint CenteredOnOwner(const QSize &Window, const QRect &Owner, const QRect &WorkArea);
    // The window a message or modal window should belong to: the modal window or the
    // active window when shown, otherwise Fallback when shown, otherwise none.
    static QWidget *MessageOwner(QWidget *Fallback);
    static void KeepOnScreen(QWidget *Window);
    static QWidget *FindSkinForm(QWidget *Window);
    static void SetStayOnTop(QWidget *Window, bool On);
    // Stay-on-top off for every skinned window except those tagged KeepAboveTag.
    void ReleaseStayOnTop();
    // Stay-on-top on for the active window when it fills the work area in height or
    // width; tagged windows are raised above it. Nothing while terminating.
    void ApplyStayOnTop(QWidget *Active);
    // Both in one pass, changing only windows whose state really changes (a flag
    // change re-creates the native window, so toggling it twice would flicker).
    void RefreshStayOnTop(bool Reapply, QWidget *Active);

    // Message boxes.
    static bool ShowConfirm(const QString &Text);
    static void ShowWarning(const QString &Text);
    static void ShowInfo(const QString &Text);
    static void ShowInfoModal(const QString &Text);
    static bool ShowNotice(const QString &Text);
    // The window that owns notices (the lobby window).
    void SetNoticeOwner(QWidget *Owner);

    // Draws one row of an owner-drawn list: Cells[0] is the caption, the rest the
    // sub-texts by column; an invalid Colour means the default row colours.
    static void DrawListItem(QPainter &Painter, const QStringList &Cells, const QList<int> &ColumnWidths,
                             int RowIndex, const QColor &Colour, bool Selected, bool Focused,
                             const QRect &Rect);
    // Shortens Text with "..." until it fits Width; returns (Width - final width) / 2.
    static int FitText(QString &Text, const QFontMetrics &Metrics, int Width);
    static int FitText(QString &Text, const std::function<int(const QString &)> &TextWidth, int Width);

private:
    std::unique_ptr<TMessagePresenter> FPresenter;
    QPointer<QWidget> FNoticeOwner;
    bool FRefreshing = false;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The one skin holder of the client (null outside its lifetime).
extern TThemeEngineModule *ThemeEngineModule;
