/*
 * Holds the lobby list's layout arithmetic, with no widget state of its own. DefaultWidths
 * proposes column widths for a header, FitWidths redistributes a fixed total so texts fit,
 * ApplyLimits clamps widths after a user resize, and StretchLast runs the last column to the
 * header's end. TopRowFor and RowAfter turn a selection or a navigation key into a scroll position
 * or a row index. Every function takes plain ints and vectors and returns results without keeping
 * anything between calls.
 */
#include "lobby/forms/LobbyColumnLayout.h"

#include <algorithm>
#include <array>

namespace cr {

namespace {

// These are the subcategory IDs whose width arrays apply, and only when the column count equals
// the array's size.
constexpr int TourneysID = -7;
constexpr int SitAndGoID = -8;
constexpr std::array<int, 8> TourneysWidths{38, 90, 120, 67, 35, 44, 65, 55};
constexpr std::array<int, 7> SitAndGoWidths{38, 150, 100, 50, 55, 60, 60};

} // namespace

std::vector<int> LobbyColumnLayout::FitWidths(const std::vector<int> &Defaults,
                                              const std::vector<int> &Needed)
{
    const std::size_t n = Defaults.size();
    // An empty or mismatched Needed leaves the defaults unchanged.
    if (n == 0 || Needed.size() != n)
        return Defaults;
    long total = 0;
    long needed = 0;
    std::vector<int> need(n);
    for (std::size_t i = 0; i < n; ++i) {
        total += Defaults[i];
        need[i] = std::max(MinColumnWidth, Needed[i]);
        needed += need[i];
    }
    std::vector<int> widths(n);
    if (needed >= total) {
        // No room for everything: the short columns keep what they need and the longest
        // ones share what is left equally (only their longest texts are shortened).
        int cap = MinColumnWidth;
        // Binary search for the largest cap where the sum of min(need, cap) stays within total.
        // Example: needs {20, 100, 100} with total 150 give cap 65 (20+65+65 = 150), because cap
        // 66 would make 152.
        for (int high = *std::max_element(need.begin(), need.end()); cap < high;) {
            // Rounding the midpoint up lets cap = middle still move forward, so the loop ends.
            const int middle = (cap + high + 1) / 2;
            long sum = 0;
            for (int w : need)
                sum += std::min(w, middle);
            if (sum <= total)
                cap = middle;
            else
                high = middle - 1;
        }
        long used = 0;
        for (std::size_t i = 0; i < n; ++i) {
            widths[i] = std::min(need[i], cap);
            used += widths[i];
        }
        // The remainder below total goes one pixel at a time, round-robin, to columns that are
        // capped. With total 151 in the example above, the spare pixel goes to the second column.
        for (std::size_t i = 0; used < total; i = (i + 1) % n)
            if (need[i] > widths[i] || widths[i] == cap) {
                ++widths[i];
                ++used;
            }
        return widths;
    }
    // Every column gets what it needs; the columns wider than they need pay for it, each in
    // proportion to what it has spare, so the designed proportions are kept otherwise.
    long excess = -total;
    for (std::size_t i = 0; i < n; ++i) {
        widths[i] = std::max(Defaults[i], need[i]);
        excess += widths[i];
    }
    if (excess > 0) {
        long spare = 0;
        for (std::size_t i = 0; i < n; ++i)
            spare += widths[i] - need[i];
        std::vector<long> cut(n);
        long cutTotal = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Each cut is rounded down and is proportional to the column's spare pixels. Because
            // needed < total, spare exceeds excess, so no cut eats into a column's need. Example:
            // defaults {100, 100} and needs {150, 40} give widths {150, 100}, excess 50 and spare
            // 60, hence cuts {0, 50}.
            cut[i] = excess * (widths[i] - need[i]) / spare;
            cutTotal += cut[i];
        }
        // What the rounding left over comes from the first columns that still have room.
        for (std::size_t i = 0; i < n && cutTotal < excess; ++i)
            if (widths[i] - need[i] > cut[i]) {
                ++cut[i];
                ++cutTotal;
            }
        for (std::size_t i = 0; i < n; ++i)
            widths[i] -= static_cast<int>(cut[i]);
    }
    return widths;
}

std::vector<int> LobbyColumnLayout::DefaultWidths(int SubCategoryID, int Columns, int HeaderWidth)
{
    if (Columns <= 0)
        return {};
    if (Columns == 1)
        return {HeaderWidth + 2};
    if (SubCategoryID == TourneysID && Columns == static_cast<int>(TourneysWidths.size()))
        return {TourneysWidths.begin(), TourneysWidths.end()};
    if (SubCategoryID == SitAndGoID && Columns == static_cast<int>(SitAndGoWidths.size()))
        return {SitAndGoWidths.begin(), SitAndGoWidths.end()};

    // Example: 5 columns in 500 pixels give first 125, middles 93 each, and last 500 − 125 − 279 +
    // 2 = 98. The total is 502 because of the 2-pixel overlap.
    const int first = HeaderWidth / std::min(Columns, 4);
    const int middle = (HeaderWidth - first) / (Columns - 1);
    std::vector<int> widths(Columns, middle);
    widths.front() = first;
    widths.back() = HeaderWidth - first - middle * (Columns - 2) + 2;
    return widths;
}

void LobbyColumnLayout::ApplyLimits(std::vector<int> &Widths, int HeaderWidth)
{
    const int n = static_cast<int>(Widths.size());
    int before = 0;
    for (int i = 0; i < n; ++i) {
        // A column's upper bound leaves MinColumnWidth for each later column. The last column's
        // bound ignores the widths before it and is HeaderWidth − (n−1)·MinColumnWidth. Example: 3
        // columns in 100 pixels allow the first at most 80.
        const int most = i == n - 1 ? HeaderWidth - n * MinColumnWidth + MinColumnWidth
                                    : HeaderWidth - before - (n - i - 1) * MinColumnWidth;
        // The max keeps the clamp's upper bound at or above MinColumnWidth, as std::clamp
        // requires.
        Widths[i] = std::clamp(Widths[i], MinColumnWidth, std::max(MinColumnWidth, most));
        before += Widths[i];
    }
}

void LobbyColumnLayout::StretchLast(std::vector<int> &Widths, int HeaderWidth)
{
    if (Widths.empty())
        return;
    int left = 0;
    for (std::size_t i = 0; i + 1 < Widths.size(); ++i)
        left += Widths[i];
    // Example: in a 500-pixel header where the other columns total 400, the last gets 102.
    Widths.back() = std::max(MinColumnWidth, HeaderWidth - left + 2);
}

int LobbyColumnLayout::TopRowFor(int Row, int TopRow, int RowsPerPage, int Rows)
{
    // A row at offset RowsPerPage already lies below the picture, so the list scrolls
    // as soon as the selection reaches it.
    if (Row - TopRow >= RowsPerPage)
        TopRow = Row - RowsPerPage + 1;
    // Selecting the last row puts it at the bottom of the page. Example: 30 rows and 10 per page
    // give top row 20.
    if (Row == Rows - 1 && Rows > RowsPerPage)
        TopRow = Rows - RowsPerPage;
    // Moving above the top scrolls up until the row is first. Moving down past the page, as in row
    // 10 with top 0 and 10 per page, gives top 1.
    if (Row < TopRow)
        TopRow = Row;
    return std::max(0, TopRow);
}

int LobbyColumnLayout::RowAfter(Move Key, int Row, int RowsPerPage, int Rows)
{
    int target = Row;
    switch (Key) {
    case Move::Up:
        target = Row - 1;
        break;
    case Move::Down:
        target = Row + 1;
        break;
    case Move::PageUp:
        target = Row - RowsPerPage;
        break;
    case Move::PageDown:
        target = Row + RowsPerPage;
        break;
    case Move::Home:
        target = 0;
        break;
    case Move::End:
        target = Rows - 1;
        break;
    }
    // The target is clamped into the list. For example, PageUp from row 3 with 10 per page becomes
    // row 0, and an empty list gives 0.
    return std::clamp(target, 0, std::max(0, Rows - 1));
}

} // namespace cr
