// The arithmetic of the lobby list: default column widths, resize limits, where the
// list scrolls to on a selection and where navigation keys lead.
#include "lobby/forms/LobbyColumnLayout.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using cr::LobbyColumnLayout;

struct WidthCase {
    std::string Name;
    int SubCategory;
    int Columns;
    int HeaderWidth;
    std::vector<int> Expected;
};

class DefaultWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DefaultWidths, FollowTheDesignedRules)
{
    const WidthCase &c = GetParam();
    EXPECT_EQ(LobbyColumnLayout::DefaultWidths(c.SubCategory, c.Columns, c.HeaderWidth), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DefaultWidths,
    ::testing::Values(
        WidthCase{"FourColumns", 1, 4, 512, {128, 128, 128, 130}},
        WidthCase{"OneColumnOverlapsTheEdge", 1, 1, 512, {514}}, WidthCase{"NoColumns", 1, 0, 512, {}},
        WidthCase{"TwoColumnsSplitInHalves", 2, 2, 512, {256, 258}},
        WidthCase{"SixColumnsFirstTakesAQuarter", 1, 6, 512, {128, 76, 76, 76, 76, 82}},
        WidthCase{"TourneysWithEight", -7, 8, 512, {38, 90, 120, 67, 35, 44, 65, 55}},
        WidthCase{"TourneysWithSevenUseTheGeneralRule", -7, 7, 512, {128, 64, 64, 64, 64, 64, 66}},
        WidthCase{"SitAndGoWithSeven", -8, 7, 512, {38, 150, 100, 50, 55, 60, 60}},
        WidthCase{"SitAndGoWithEightUseTheGeneralRule", -8, 8, 512, {128, 54, 54, 54, 54, 54, 54, 62}}),
    [](const auto &Info) { return Info.param.Name; });

struct FitCase {
    std::string Name;
    std::vector<int> Defaults;
    std::vector<int> Needed;
    std::vector<int> Expected;
};

class FitWidths : public ::testing::TestWithParam<FitCase> {};

// Columns get what their texts need, from the room others have spare; the header's total
// never changes.
TEST_P(FitWidths, GiveEachColumnWhatItNeedsWithinTheHeader)
{
    const FitCase &c = GetParam();
    const std::vector<int> widths = LobbyColumnLayout::FitWidths(c.Defaults, c.Needed);
    EXPECT_EQ(widths, c.Expected);
    EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0),
              std::accumulate(c.Defaults.begin(), c.Defaults.end(), 0));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FitWidths,
    ::testing::Values(
        FitCase{"EverythingFitsAlready", {128, 128, 128, 130}, {60, 60, 60, 60}, {128, 128, 128, 130}},
        // The third column needs 40 more: the others give it up by what they have spare
        // (68, 88 and 90 of 246: 11, 14 and 14, and the one left over from the first).
        FitCase{
            "ANarrowColumnTakesFromTheSpare", {128, 128, 128, 130}, {60, 40, 168, 40}, {116, 114, 168, 116}},
        // No room for all: the short columns keep their needs, the two long ones share the rest.
        FitCase{"TooLittleRoomCutsOnlyTheLongest", {100, 100, 100}, {40, 200, 180}, {40, 130, 130}},
        FitCase{"NoNeedsKeepsTheDesign", {38, 90, 120}, {0, 0, 0}, {38, 90, 120}}),
    [](const auto &Info) { return Info.param.Name; });

TEST(ColumnLimits, KeepEveryColumnBetweenTheMinimumAndTheRoomLeft)
{
    struct Case {
        const char *Name;
        std::vector<int> Widths;
        std::vector<int> Expected;
    };
    const std::vector<Case> cases{
        {"WithinLimitsUnchanged", {128, 128, 128, 130}, {128, 128, 128, 130}},
        {"TooNarrowRaisedToTen", {2, 128, 0, 130}, {10, 128, 10, 130}},
        // The first column may take all but ten pixels for each later column.
        {"FirstTooWideLeavesRoomForTheRest", {600, 10, 10, 10}, {482, 10, 10, 10}},
        {"MiddleLimitedByWhatIsLeft", {200, 400, 10, 10}, {200, 292, 10, 10}},
        {"LastLimitedByTheHeader", {10, 10, 10, 600}, {10, 10, 10, 482}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> widths = c.Widths;
        LobbyColumnLayout::ApplyLimits(widths, 512);
        EXPECT_EQ(widths, c.Expected);
    }
}

TEST(ColumnLimits, ResizedHeaderRunsTheLastColumnToTheEnd)
{
    std::vector<int> widths{200, 128, 128, 130};
    LobbyColumnLayout::StretchLast(widths, 512);
    EXPECT_EQ(widths.back(), 512 - 456 + 2);
    // A header pushed past its end still leaves the last column its minimum.
    widths = {300, 300, 10};
    LobbyColumnLayout::StretchLast(widths, 512);
    EXPECT_EQ(widths.back(), LobbyColumnLayout::MinColumnWidth);
}

TEST(RowSelection, ScrollsTheSelectedRowIntoSight)
{
    struct Case {
        const char *Name;
        int Row, Top, Expected;
    };
    // 20 rows, 16 on a page.
    const std::vector<Case> cases{
        {"LastRowShowsTheLastPage", 19, 0, 4},
        {"RowOnThePageKeepsTheTop", 15, 0, 0},
        {"FirstRowBelowThePageScrollsByOne", 16, 0, 1},
        {"RowAboveThePageBecomesTheTop", 2, 4, 2},
        {"FirstRow", 0, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const int top = LobbyColumnLayout::TopRowFor(c.Row, c.Top, 16, 20);
        EXPECT_EQ(top, c.Expected);
        EXPECT_GE(c.Row, top);
        EXPECT_LT(c.Row, top + 16);
    }
}

TEST(RowSelection, KeysMoveWithinTheList)
{
    using Move = LobbyColumnLayout::Move;
    struct Case {
        const char *Name;
        Move Key;
        int From, Expected;
    };
    const std::vector<Case> cases{
        {"DownOne", Move::Down, 3, 4},
        {"DownStopsAtTheEnd", Move::Down, 19, 19},
        {"UpStopsAtTheStart", Move::Up, 0, 0},
        {"PageDownByAPage", Move::PageDown, 2, 18},
        {"PageDownClamped", Move::PageDown, 10, 19},
        {"PageUpClamped", Move::PageUp, 10, 0},
        {"HomeIsTheFirst", Move::Home, 12, 0},
        {"EndIsTheLast", Move::End, 1, 19},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LobbyColumnLayout::RowAfter(c.Key, c.From, 16, 20), c.Expected);
    }
}

} // namespace
