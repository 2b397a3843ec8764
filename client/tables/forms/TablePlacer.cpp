/*
 * Positions table windows on their screen by the arrangement saved for that screen and the place
 * index kept on each window. Place gives a new table the index TableLayout::NextFreePlace picks
 * from those the other tables hold. It then asks TableLayout for enough rectangles and, when
 * tiling, resizes the other tables to their new places. Arrange renumbers every table of a screen
 * from zero in its old order. Both keep clear of a visible lobby, which LobbyOn may move to a
 * corner. Without SessionModule every screen reads as the default arrangement and nothing is
 * saved.
 */
#include "tables/forms/TablePlacer.h"

#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <set>

namespace cr {

namespace {

// A null window, or one with no screen, counts as being on the primary screen.
QScreen *ScreenOf(const QWidget *Window)
{
    QScreen *screen = Window ? Window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

int PlaceOf(const QWidget *Table)
{
    const QVariant place = Table->property(TablePlacer::PlaceProperty);
    // -1 marks a window never placed, and OpenTables leaves such windows out.
    return place.isValid() ? place.toInt() : -1;
}

} // namespace

QList<QWidget *> TablePlacer::OpenTables(const QScreen *Screen, const QWidget *Except)
{
    QList<QWidget *> tables;
    // A window counts only if it is named ProcessForm, is visible and not minimized, holds a place
    // and sits on Screen.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != Except && w->objectName() == QLatin1String("ProcessForm") && w->isVisible() &&
            !(w->windowState() & Qt::WindowMinimized) && PlaceOf(w) >= 0 && ScreenOf(w) == Screen)
            tables << w;
    return tables;
}

TableArrangement TablePlacer::ArrangementOf(const QScreen *Screen)
{
    if (!SessionModule || !Screen)
        return TableLayout::DefaultArrangement;
    const auto chosen =
        TableLayout::FromName(SessionModule->Settings().GetString(TableLayout::SettingName(Screen->name())));
    return chosen.value_or(TableLayout::DefaultArrangement);
}

void TablePlacer::SetArrangement(const QScreen *Screen, TableArrangement Arrangement)
{
    if (SessionModule && Screen)
        SessionModule->Settings().SetString(TableLayout::SettingName(Screen->name()),
                                            TableLayout::Name(Arrangement));
}

std::optional<QRect> TablePlacer::LobbyOn(QScreen *Screen, const QRect &Work)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("LobbyForm") && w->isVisible() &&
            !(w->windowState() & Qt::WindowMinimized) && ScreenOf(w) == Screen) {
            // A lobby that leaves no room beside it goes to the corner first.
            const QPoint corner = TableLayout::LobbyPlace(Work, w->frameGeometry());
            // The lobby is moved only when LobbyPlace gives a position other than its current one.
            if (corner != w->frameGeometry().topLeft())
                w->move(corner);
            return QRect(corner, w->frameGeometry().size());
        }
    return std::nullopt;
}

QRect TablePlacer::AreaOf(QScreen *Screen, int Count)
{
    // Without a screen a fixed 1024x738 work area is used; PlacesOn does the same.
    const QRect work = Screen ? Screen->availableGeometry() : QRect(0, 0, 1024, 738);
    return TableLayout::AreaFor(ArrangementOf(Screen), Count, work, LobbyOn(Screen, work));
}

std::vector<QRect> TablePlacer::PlacesOn(QScreen *Screen, int Count)
{
    const QRect work = Screen ? Screen->availableGeometry() : QRect(0, 0, 1024, 738);
    return TableLayout::Places(ArrangementOf(Screen), Count, work, LobbyOn(Screen, work));
}

void TablePlacer::SetFrameGeometry(QWidget *Window, const QRect &Frame)
{
    // The frame is known once the window is shown; until then it counts as none.
    const QSize frame = Window->frameGeometry().size() - Window->size();
    // The inner size never goes below the window's minimum, so a place that is too small leaves
    // the window larger than it.
    const QSize inner = (Frame.size() - frame).expandedTo(Window->minimumSize());
    Window->resize(inner);
    Window->move(Frame.topLeft());
}

QRect TablePlacer::Place(QWidget *Table)
{
    QScreen *screen = ScreenOf(Table);
    const TableArrangement arrangement = ArrangementOf(screen);
    const QList<QWidget *> others = OpenTables(screen, Table);
    std::set<int> taken;
    for (const QWidget *w : others)
        taken.insert(PlaceOf(w));
    const int mine = TableLayout::NextFreePlace(taken);
    Table->setProperty(PlaceProperty, mine);
    // count covers both the number of tables and the highest place taken. For example, others
    // holding places 0 and 3 give max(3, 4) = 4, so every place already handed out still gets a
    // rectangle.
    const int count = std::max<int>(int(others.size()) + 1, (taken.empty() ? 0 : *taken.rbegin()) + 1);
    // total also covers the new table's own index: mine 4 with count 4 gives 5 places.
    const int total = std::max(count, mine + 1);
    const std::vector<QRect> places = PlacesOn(screen, total);
    Logger.Log(QStringLiteral("TablePlacer: table %1 of %2 goes to place %3 of %4 (%5,%6 %7x%8)")
                   .arg(mine + 1)
                   .arg(total)
                   .arg(mine)
                   .arg(TableLayout::Name(arrangement))
                   .arg(places.empty() ? 0 : places[size_t(mine)].x())
                   .arg(places.empty() ? 0 : places[size_t(mine)].y())
                   .arg(places.empty() ? 0 : places[size_t(mine)].width())
                   .arg(places.empty() ? 0 : places[size_t(mine)].height()),
               3, true);
    // With no places the window stays where it is and an empty rectangle is returned.
    if (places.empty())
        return QRect();
    SetFrameGeometry(Table, places[size_t(mine)]);
    // Tiles share the screen: the others take their places at the new scale.
    if (arrangement == TableArrangement::Tile)
        for (QWidget *w : others)
            if (PlaceOf(w) < int(places.size()))
                SetFrameGeometry(w, places[size_t(PlaceOf(w))]);
    return places[size_t(mine)];
}

void TablePlacer::Arrange(QScreen *Screen)
{
    const QList<QWidget *> tables = OpenTables(Screen, nullptr);
    if (tables.isEmpty())
        return;
    // Places are handed out again in the order the tables held them.
    QList<QWidget *> ordered = tables;
    // Sorting by the old index keeps the tables' order while closing gaps: places 0, 2 and 5
    // become 0, 1 and 2.
    std::sort(ordered.begin(), ordered.end(),
              [](const QWidget *a, const QWidget *b) { return PlaceOf(a) < PlaceOf(b); });
    const std::vector<QRect> places = PlacesOn(Screen, int(ordered.size()));
    for (int i = 0; i < ordered.size() && i < int(places.size()); ++i) {
        ordered[i]->setProperty(PlaceProperty, i);
        SetFrameGeometry(ordered[i], places[size_t(i)]);
        // Each table is raised in turn, so the one with the highest index ends on top.
        ordered[i]->raise();
    }
}

} // namespace cr
