#pragma once

#include "tables/TableLayout.h"

#include <QList>
#include <QRect>
#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace cr {

// Places table windows by the layout chosen for their screen (setting
// TableLayout_<screen>, tile by default): a new table takes the next free place, tiling
// scales every open table of the screen again, and no table goes over the visible lobby
// when the screen has room for a readable table beside it. Each table keeps its place index in the property
// "tableplace".
class TablePlacer {
public:
    // Places a table window that is about to show; gives the place (an outer rectangle,
    // to be set again once the window is shown and its frame known).
    static QRect Place(QWidget *Table);
    // Lays out every open table of Screen again (after the layout changed).
    static void Arrange(QScreen *Screen);
    // The layout of a screen, from the settings.
    static TableArrangement ArrangementOf(const QScreen *Screen);
    static void SetArrangement(const QScreen *Screen, TableArrangement Arrangement);
    // The area Count tables use on Screen: beside the visible lobby window when there is
    // room (the lobby moves to the corner to make some).
    static QRect AreaOf(QScreen *Screen, int Count = 1);
    // The places of Count tables on Screen, kept clear of the visible lobby (TableLayout::Places).
    static std::vector<QRect> PlacesOn(QScreen *Screen, int Count);
    // Sets the outer rectangle of a top-level window.
    static void SetFrameGeometry(QWidget *Window, const QRect &Frame);

    static constexpr const char *PlaceProperty = "tableplace";

private:
    static QList<QWidget *> OpenTables(const QScreen *Screen, const QWidget *Except);
    // The visible lobby window on Screen, moved to the corner first when it leaves no room.
    static std::optional<QRect> LobbyOn(QScreen *Screen, const QRect &Work);
};

} // namespace cr
