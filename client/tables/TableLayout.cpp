/*
 * Static geometry for table windows, with no state. Places with a lobby first picks the area with
 * FreeArea. When tiling there would go below MinimumScale, it calls TileAround, which fills the
 * rest of the screen round the lobby. Otherwise it hands the area to the plain Places, which
 * dispatches to Tile, Cascade or Stack. Each size comes from ScaledSize, so every window keeps the
 * design proportions. Name, FromName and SettingName map arrangements and screens to setting
 * strings.
 */
#include "tables/TableLayout.h"

#include <algorithm>
#include <cmath>

namespace cr {

QSize TableLayout::MinimumSize()
{
    return ScaledSize(MinimumScale);
}

// At the minimum scale this gives 470x331 (784 and 552 times 0.6 is 470.4 and 331.2). The epsilon
// keeps a product that should be whole from flooring one pixel short through rounding error.
QSize TableLayout::ScaledSize(double Scale)
{
    // Rounded down, so that tiles side by side never pass the area they share.
    return {int(std::floor(DesignWidth * Scale + 1e-6)), int(std::floor(DesignHeight * Scale + 1e-6))};
}

QRect TableLayout::FreeArea(const QRect &WorkArea, const std::optional<QRect> &Lobby)
{
    if (!Lobby || !Lobby->intersects(WorkArea))
        return WorkArea;
    // The lobby is clipped to the work area first, so a lobby partly off screen only removes what
    // it covers. The four strips are right, left, below and above it, each spanning the whole work
    // area along the other axis.
    const QRect lobby = Lobby->intersected(WorkArea);
    const QRect strips[] = {
        QRect(QPoint(lobby.right() + 1, WorkArea.top()), WorkArea.bottomRight()),
        QRect(WorkArea.topLeft(), QPoint(lobby.left() - 1, WorkArea.bottom())),
        QRect(QPoint(WorkArea.left(), lobby.bottom() + 1), WorkArea.bottomRight()),
        QRect(WorkArea.topLeft(), QPoint(WorkArea.right(), lobby.top() - 1)),
    };
    const QSize least = MinimumSize();
    QRect best;
    // A strip must hold one minimum-size table. The largest area wins, and the strict comparison
    // keeps the earlier strip on a tie. Example: a 1920x1040 work area with an 800x600 lobby at
    // its corner gives a right strip of 1120x1040 (1,164,800) and a strip below of 1920x440
    // (844,800), so the right strip wins. The null starting rect has zero area, so any qualifying
    // strip replaces it.
    for (const QRect &strip : strips) {
        if (strip.width() < least.width() || strip.height() < least.height())
            continue;
        if (qint64(strip.width()) * strip.height() > qint64(best.width()) * best.height())
            best = strip;
    }
    return best.isValid() ? best : WorkArea;
}

QRect TableLayout::AreaFor(TableArrangement Arrangement, int Count, const QRect &WorkArea,
                           const std::optional<QRect> &Lobby)
{
    // Every arrangement and count get the same area.
    Q_UNUSED(Arrangement);
    Q_UNUSED(Count);
    return FreeArea(WorkArea, Lobby);
}

std::vector<QRect> TableLayout::Places(TableArrangement Arrangement, int Count, const QRect &WorkArea,
                                       const std::optional<QRect> &Lobby)
{
    const QRect free = AreaFor(Arrangement, Count, WorkArea, Lobby);
    // Only tiles whose strip is narrower than the work area and too small for MinimumScale go
    // round the lobby. A missing lobby makes FreeArea return WorkArea, so Lobby is dereferenced
    // below only when it exists.
    if (Arrangement != TableArrangement::Tile || free == WorkArea || Count <= 0 ||
        TileScale(Count, free) >= MinimumScale)
        return Places(Arrangement, Count, free);
    return TileAround(Count, WorkArea, free, Lobby->intersected(WorkArea));
}

std::vector<QRect> TableLayout::TileAround(int Count, const QRect &WorkArea, const QRect &Free,
                                           const QRect &Lobby)
{
    const QSize size = MinimumSize();
    std::vector<QRect> cells;
    const auto clear = [&](const QRect &cell) {
        if (!WorkArea.contains(cell) || cell.intersects(Lobby))
            return false;
        return std::none_of(cells.begin(), cells.end(), [&](const QRect &c) { return c.intersects(cell); });
    };
    // The strip beside the lobby, from the lobby's side outwards, so its tables sit against it.
    const bool right = Free.left() > Lobby.left();
    const bool below = Free.top() > Lobby.top();
    // Whole minimum-size tables; a strip from FreeArea holds at least one in each direction.
    const int columns = Free.width() / size.width();
    const int rows = Free.height() / size.height();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int x = right ? Free.left() + c * size.width() : Free.right() + 1 - (c + 1) * size.width();
            const int y =
                below ? Free.top() + r * size.height() : Free.bottom() + 1 - (r + 1) * size.height();
            cells.emplace_back(QPoint(x, y), size);
        }
    // The rest of the screen round the lobby, on the grid that starts at the strip's corner.
    const int left0 = cells.empty() ? WorkArea.left() : cells.front().left();
    const int top0 = cells.empty() ? WorkArea.top() : cells.front().top();
    // Steps back from the strip's first cell by whole cells while staying in the work area.
    // Example: left0 800 and width 470 give firstX 330. Cells on that grid are kept only if they
    // lie in the work area, miss the lobby and miss every earlier cell.
    const int firstX = left0 - ((left0 - WorkArea.left()) / size.width()) * size.width();
    const int firstY = top0 - ((top0 - WorkArea.top()) / size.height()) * size.height();
    for (int y = firstY; y + size.height() <= WorkArea.bottom() + 1; y += size.height())
        for (int x = firstX; x + size.width() <= WorkArea.right() + 1; x += size.width()) {
            const QRect cell(QPoint(x, y), size);
            if (clear(cell))
                cells.push_back(cell);
        }
    // Without any place, tiles fall back to the whole work area, lobby included.
    if (cells.empty())
        return Tile(Count, WorkArea);
    // Past one table a place: layers, each a step aside from the one below, the step taken in
    // the direction that keeps clear of the lobby and inside the screen.
    std::vector<QRect> places;
    for (int i = 0; i < Count; ++i) {
        // Tables go round-robin over the cells, one layer per full round. With 5 cells, table 7
        // takes cell 2 in layer 1, offset 24. The directions are tried in the order down-right,
        // down-left, up-right, up-left, and the first that stays on screen and off the lobby is
        // used. If none does, the table lies exactly on the cell.
        const QRect &cell = cells[size_t(i) % cells.size()];
        const int step = (i / int(cells.size())) * LayerStep;
        QRect place = cell;
        for (const QPoint dir : {QPoint(1, 1), QPoint(-1, 1), QPoint(1, -1), QPoint(-1, -1)}) {
            const QRect moved = cell.translated(dir * step);
            if (WorkArea.contains(moved) && !moved.intersects(Lobby)) {
                place = moved;
                break;
            }
        }
        places.push_back(place);
    }
    return places;
}

QPoint TableLayout::LobbyPlace(const QRect &WorkArea, const QRect &Lobby)
{
    // A lobby off the work area, or one that already leaves a strip (FreeArea differs from
    // WorkArea), keeps its place.
    if (!Lobby.intersects(WorkArea) || FreeArea(WorkArea, Lobby) != WorkArea)
        return Lobby.topLeft();
    return WorkArea.topLeft();
}

double TableLayout::TileScale(int Count, const QRect &Area, int *Columns, int *Rows)
{
    double bestScale = 0;
    int bestColumns = 1;
    int bestRows = std::max(1, Count);
    // Tries every column count from 1 to Count, each with ceil(Count/columns) rows. Example: 4
    // tables on 1920x1040 give 0.471 (1 column), 0.942 (2), 0.816 (3) and 0.612 (4), so 2x2 wins.
    // The 1e-9 keeps the fewer columns on a tie. The scale is not capped at 1. A Count of 0 or
    // less is measured as one table.
    for (int columns = 1; columns <= std::max(1, Count); ++columns) {
        const int rows = (Count + columns - 1) / columns;
        const double scale = std::min(double(Area.width()) / (columns * DesignWidth),
                                      double(Area.height()) / (std::max(1, rows) * DesignHeight));
        if (scale > bestScale + 1e-9) {
            bestScale = scale;
            bestColumns = columns;
            bestRows = std::max(1, rows);
        }
    }
    if (Columns)
        *Columns = bestColumns;
    if (Rows)
        *Rows = bestRows;
    return bestScale;
}

std::vector<QRect> TableLayout::Tile(int Count, const QRect &Area)
{
    int columns = 1;
    int rows = 1;
    const double scale = TileScale(Count, Area, &columns, &rows);
    std::vector<QRect> places;
    // Floor in ScaledSize keeps columns*size within Area, so the centring margins are not
    // negative.
    if (scale >= MinimumScale) {
        // Every table in its cell of the grid, the grid centred in the area.
        const QSize size = ScaledSize(scale);
        const int left = Area.left() + (Area.width() - columns * size.width()) / 2;
        const int top = Area.top() + (Area.height() - rows * size.height()) / 2;
        for (int i = 0; i < Count; ++i)
            places.emplace_back(
                QPoint(left + (i % columns) * size.width(), top + (i / columns) * size.height()), size);
        return places;
    }
    // More tables than fit at the least readable size: the grid of minimum-size tables that
    // fits, filled again in layers, each a step right and down from the one below.
    const QSize size = MinimumSize();
    // At least one column and row even when Area is smaller than a table. Example: 1920x1040 holds
    // 4x3 of 470x331, i.e. 12 per layer, with margins of 20 and 23. Table 13 starts layer 1 at
    // cell 0, 24 right and down.
    const int fitColumns = std::max(1, Area.width() / size.width());
    const int fitRows = std::max(1, Area.height() / size.height());
    const int perLayer = fitColumns * fitRows;
    const int left = Area.left() + std::max(0, (Area.width() - fitColumns * size.width()) / 2);
    const int top = Area.top() + std::max(0, (Area.height() - fitRows * size.height()) / 2);
    for (int i = 0; i < Count; ++i) {
        const int layer = i / perLayer;
        const int cell = i % perLayer;
        places.emplace_back(QPoint(left + (cell % fitColumns) * size.width() + layer * LayerStep,
                                   top + (cell / fitColumns) * size.height() + layer * LayerStep),
                            size);
    }
    return places;
}

QSize TableLayout::FittingSize(const QRect &Area)
{
    // Cascade and Stack use the design size when it fits and never go larger. Below the minimum
    // scale the table keeps its minimum size and may overflow Area.
    const double scale =
        std::clamp(std::min(double(Area.width()) / DesignWidth, double(Area.height()) / DesignHeight),
                   MinimumScale, 1.0);
    return ScaledSize(scale);
}

std::vector<QRect> TableLayout::Cascade(int Count, const QRect &Area)
{
    const QSize size = FittingSize(Area);
    // How many steps fit before a table would leave the area; then the cascade starts again
    // at the top, shifted right by half a step.
    const int steps = std::max(1, std::min((Area.width() - size.width()) / CascadeStep,
                                           (Area.height() - size.height()) / CascadeStep) +
                                      1);
    std::vector<QRect> places;
    for (int i = 0; i < Count; ++i) {
        const int round = i / steps;
        const int step = i % steps;
        const int x =
            Area.left() + step * CascadeStep + (round * CascadeStep / 2) % std::max(1, Area.width());
        places.emplace_back(QPoint(x, Area.top() + step * CascadeStep), size);
    }
    return places;
}

std::vector<QRect> TableLayout::Stack(int Count, const QRect &Area)
{
    const QSize size = FittingSize(Area);
    const QPoint at(Area.left() + std::max(0, (Area.width() - size.width()) / 2),
                    Area.top() + std::max(0, (Area.height() - size.height()) / 2));
    // Count copies of one centred rect, which Stack depends on to put all tables in one place.
    return std::vector<QRect>(size_t(std::max(0, Count)), QRect(at, size));
}

std::vector<QRect> TableLayout::Places(TableArrangement Arrangement, int Count, const QRect &Area)
{
    // No tables or an empty area gives no places; an enum value outside the three cases also gives
    // none.
    if (Count <= 0 || Area.isEmpty())
        return {};
    switch (Arrangement) {
    case TableArrangement::Tile:
        return Tile(Count, Area);
    case TableArrangement::Cascade:
        return Cascade(Count, Area);
    case TableArrangement::Stack:
        return Stack(Count, Area);
    }
    return {};
}

int TableLayout::NextFreePlace(const std::set<int> &Taken)
{
    int place = 0;
    // Smallest non-negative index not taken: {0, 1, 3} gives 2. Negative entries never matter.
    while (Taken.count(place))
        ++place;
    return place;
}

QString TableLayout::Name(TableArrangement Arrangement)
{
    switch (Arrangement) {
    case TableArrangement::Tile:
        return QStringLiteral("tile");
    case TableArrangement::Cascade:
        return QStringLiteral("cascade");
    case TableArrangement::Stack:
        return QStringLiteral("stack");
    }
    // An enum value outside the three cases is named as tile.
    return QStringLiteral("tile");
}

std::optional<TableArrangement> TableLayout::FromName(const QString &Name)
{
    for (TableArrangement a : {TableArrangement::Tile, TableArrangement::Cascade, TableArrangement::Stack})
        if (Name.trimmed().compare(TableLayout::Name(a), Qt::CaseInsensitive) == 0)
            return a;
    return std::nullopt;
}

QString TableLayout::SettingName(const QString &ScreenName)
{
    // Settings names are plain: the screen's name keeps its letters and digits only.
    QString plain;
    for (const QChar c : ScreenName)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            plain += c;
    return QStringLiteral("TableLayout_") + (plain.isEmpty() ? QStringLiteral("screen") : plain);
}

} // namespace cr
