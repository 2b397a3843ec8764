#pragma once

#include <vector>

namespace cr {

// The arithmetic of the lobby's process list: default column widths for a header,
// the limits a resized column must keep, and where the list scrolls to when a row is
// selected. Kept apart from the widgets so the rules can be checked on their own.
class LobbyColumnLayout {
public:
    static constexpr int RowHeight = 15;
    static constexpr int MinColumnWidth = 10;

    // Default widths of Columns columns in a header HeaderWidth pixels wide. The two
    // tournament lists have designed widths for their usual column sets; otherwise
    // the first column takes a quarter (or its share of fewer columns), the middle
    // ones split the rest and the last takes what is left.
    static std::vector<int> DefaultWidths(int SubCategoryID, int Columns, int HeaderWidth);

    // Widths for columns whose texts need Needed pixels: every column gets at least what
    // it needs when the header has room for all, the columns with room to spare giving it
    // up in proportion; without room, the columns that need least keep what they need and
    // the others share the rest equally. The total stays the total of Defaults.
    static std::vector<int> FitWidths(const std::vector<int> &Defaults, const std::vector<int> &Needed);

    // Keeps every width between MinColumnWidth and the room left for it, so that every
    // later column keeps at least MinColumnWidth inside the header.
    static void ApplyLimits(std::vector<int> &Widths, int HeaderWidth);

    // After a resize the last column runs to the header's end (plus the 2-pixel overlap
    // of the designed layout).
    static void StretchLast(std::vector<int> &Widths, int HeaderWidth);

    // The top row that keeps Row visible after it is selected.
    static int TopRowFor(int Row, int TopRow, int RowsPerPage, int Rows);

    // The row a navigation key leads to; Rows > 0.
    enum class Move { Up, Down, PageUp, PageDown, Home, End };
    static int RowAfter(Move Key, int Row, int RowsPerPage, int Rows);
};

} // namespace cr
