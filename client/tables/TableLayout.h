#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace cr {

// How open tables are laid out on a screen.
enum class TableArrangement {
    Tile,    // side by side, scaled so that every table fits the free area
    Cascade, // at their designed size, each a step right and down from the previous one
    Stack,   // all in one place, the table needing the player on top
};

// The arithmetic of placing table windows: every place keeps the view's proportions, no
// table is smaller than the size at which cards and text stay readable, and the places
// keep clear of the lobby window when there is room beside it.
class TableLayout {
public:
    // The table view's designed size and the least scale at which it stays readable.
    static constexpr int DesignWidth = 784;
    static constexpr int DesignHeight = 552;
    static constexpr double MinimumScale = 0.6;
    // The offset between two cascaded tables, and between two layers of tiles when more
    // tables are open than fit on the screen at the minimum size.
    static constexpr int CascadeStep = 32;
    static constexpr int LayerStep = 24;

    static QSize DesignSize() { return {DesignWidth, DesignHeight}; }
    static QSize MinimumSize();
    // The view's size at Scale.
    static QSize ScaledSize(double Scale);

    // The part of WorkArea the tables use: the largest strip beside Lobby (right, left,
    // below or above it) that holds a table at the minimum size, or the whole work area
    // when the lobby is hidden or leaves no such strip.
    static QRect FreeArea(const QRect &WorkArea, const std::optional<QRect> &Lobby);

    // The area Count tables of Arrangement use: the free area beside the lobby, or the whole
    // work area when the lobby is hidden or leaves no room for a readable table.
    static QRect AreaFor(TableArrangement Arrangement, int Count, const QRect &WorkArea,
                         const std::optional<QRect> &Lobby);
    // The places of Count tables on a work area with the lobby (when shown) where it is. Tiles
    // never cover a lobby that leaves room for a readable table: they shrink in the strip beside
    // it down to the readable size, then take the rest of the screen round the lobby at that
    // size, then lie in layers over those places.
    static std::vector<QRect> Places(TableArrangement Arrangement, int Count, const QRect &WorkArea,
                                     const std::optional<QRect> &Lobby);
    // Where the lobby goes so that tables have room beside it: the work area's top-left
    // corner when it leaves no strip for a table where it is; else where it is.
    static QPoint LobbyPlace(const QRect &WorkArea, const QRect &Lobby);

    // The places (outer window rectangles) of Count tables in Area, index 0 first.
    static std::vector<QRect> Places(TableArrangement Arrangement, int Count, const QRect &Area);
    // The scale of tiled tables: the grid that shows Count tables largest in Area.
    static double TileScale(int Count, const QRect &Area, int *Columns = nullptr, int *Rows = nullptr);

    // The first place index not in Taken.
    static int NextFreePlace(const std::set<int> &Taken);

    // "tile", "cascade", "stack" and back; an unknown name is none.
    static QString Name(TableArrangement Arrangement);
    static std::optional<TableArrangement> FromName(const QString &Name);
    // The setting that remembers the arrangement of one screen.
    static QString SettingName(const QString &ScreenName);
    static constexpr TableArrangement DefaultArrangement = TableArrangement::Tile;

private:
    static std::vector<QRect> Tile(int Count, const QRect &Area);
    static std::vector<QRect> Cascade(int Count, const QRect &Area);
    static std::vector<QRect> Stack(int Count, const QRect &Area);
    // Minimum-size places that keep clear of Lobby: the grid of the strip Free first, then every
    // other place of the work area's grid beside the lobby; layered over them past that.
    static std::vector<QRect> TileAround(int Count, const QRect &WorkArea, const QRect &Free,
                                         const QRect &Lobby);
    // The largest view size not above the designed one that fits Area (never below the minimum).
    static QSize FittingSize(const QRect &Area);
};

} // namespace cr
