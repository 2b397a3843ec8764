// The arithmetic of table window places: n tables on a given screen, the area beside the
// lobby, the next free place and the remembered layout names.
#include "tables/TableLayout.h"

#include <gtest/gtest.h>

#include <string>

using cr::TableArrangement;
using cr::TableLayout;

namespace {

// One tiling case: how many tables, the area they must fill, and the grid and table size expected.
struct TileRow {
    const char *Name;
    int Count;
    QRect Area;
    int Columns;
    int Rows;
    QSize Size; // of every table
};

class TileTest : public ::testing::TestWithParam<TileRow> {};

// TileScale picks the grid and Places the rectangles; every table must have the same size, lie
// inside the area and overlap no other.
TEST_P(TileTest, EveryTableFitsTheAreaAtTheLargestScaleWithoutOverlap)
{
    const TileRow &row = GetParam();
    int columns = 0;
    int rows = 0;
    TableLayout::TileScale(row.Count, row.Area, &columns, &rows);
    EXPECT_EQ(columns, row.Columns);
    EXPECT_EQ(rows, row.Rows);
    const auto places = TableLayout::Places(TableArrangement::Tile, row.Count, row.Area);
    ASSERT_EQ(int(places.size()), row.Count);
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].size(), row.Size) << i;
        EXPECT_TRUE(row.Area.contains(places[i])) << i;
        for (size_t j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(places[i].intersects(places[j])) << i << " and " << j;
    }
    // The view's proportions are kept (to a pixel of rounding).
    EXPECT_NEAR(double(row.Size.width()) / row.Size.height(), 784.0 / 552.0, 0.01);
}

// The height or the width limits the scale, and sizes are truncated. Four on Full HD: 1040 / 2
// rows = 520 high, 520 × 784 / 552 = 738.5, so 738 wide. One on the laptop: 728 high gives
// 1033.97, so 1033 wide.
const TileRow tileRows[] = {
    {"OneTableFillsALaptopScreen", 1, QRect(0, 0, 1366, 728), 1, 1, QSize(1033, 728)},
    {"TwoTablesSideBySideOnFullHd", 2, QRect(0, 0, 1920, 1040), 2, 1, QSize(960, 675)},
    {"FourTablesTwoByTwoOnFullHd", 4, QRect(0, 0, 1920, 1040), 2, 2, QSize(738, 520)},
    {"FourTablesOnTheTestScreen", 4, QRect(0, 0, 1600, 1000), 2, 2, QSize(710, 500)},
    {"SixTablesThreeByTwoOnQhd", 6, QRect(0, 0, 2560, 1400), 3, 2, QSize(853, 600)},
    {"NineTablesThreeByThreeOnQhd", 9, QRect(0, 0, 2560, 1400), 3, 3, QSize(662, 466)},
    {"TwelveTablesFourByThreeOn4k", 12, QRect(0, 0, 3840, 2100), 4, 3, QSize(960, 675)},
    {"ThreeTablesInATallArea", 3, QRect(0, 0, 800, 1600), 1, 3, QSize(757, 533)},
    {"AnAreaAwayFromTheOrigin", 2, QRect(800, 50, 800, 1100), 1, 2, QSize(781, 550)},
};

INSTANTIATE_TEST_SUITE_P(Screens, TileTest, ::testing::ValuesIn(tileRows),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(TableLayoutTest, TablesThatDoNotFitAtTheReadableSizeOverlapInLayersAtThatSize)
{
    // Twelve tables on a laptop screen: a grid of minimum-size tables, then a second layer.
    const QRect area(0, 0, 1366, 728);
    // At the minimum size of 470 × 331 only 2 columns (1366 / 470) and 2 rows (728 / 331) fit, so
    // each layer holds four tables. Tables 4 and 8 start new layers one and two steps down and
    // right from table 0.
    const auto places = TableLayout::Places(TableArrangement::Tile, 12, area);
    ASSERT_EQ(places.size(), 12u);
    const QSize least = TableLayout::MinimumSize();
    EXPECT_EQ(least, QSize(470, 331));
    for (const QRect &p : places)
        EXPECT_EQ(p.size(), least);
    // 2 columns by 2 rows fit; the fifth table starts the next layer a step down and right.
    EXPECT_EQ(places[4].topLeft(),
              places[0].topLeft() + QPoint(TableLayout::LayerStep, TableLayout::LayerStep));
    EXPECT_FALSE(places[0].intersects(places[1]));
    EXPECT_EQ(places[8].topLeft(),
              places[0].topLeft() + 2 * QPoint(TableLayout::LayerStep, TableLayout::LayerStep));
}

TEST(TableLayoutTest, CascadeStepsDownAtTheDesignedSizeAndStartsAgainWithinTheArea)
{
    const QRect area(0, 0, 1600, 1000);
    // Cascade keeps the designed 784 × 552 size and steps 32 pixels each time. (1000 − 552) / 32 =
    // 14 steps fit, so table 15 goes back to the top, further to the right.
    const auto places = TableLayout::Places(TableArrangement::Cascade, 20, area);
    ASSERT_EQ(places.size(), 20u);
    EXPECT_EQ(places[0], QRect(0, 0, 784, 552));
    EXPECT_EQ(places[1].topLeft(), QPoint(32, 32));
    for (const QRect &p : places) {
        EXPECT_EQ(p.size(), QSize(784, 552));
        EXPECT_TRUE(area.contains(p)) << p.x() << "," << p.y();
    }
    // (1000 - 552) / 32 = 14 steps down, so the 15th table starts at the top again.
    EXPECT_EQ(places[15].top(), 0);
    EXPECT_GT(places[15].left(), places[0].left());
}

TEST(TableLayoutTest, StackPutsEveryTableInOnePlaceAndShrinksToASmallArea)
{
    // All stacked tables share one centred rectangle: (1600 − 784) / 2 = 408 and (1000 − 552) / 2
    // = 224. In 640 × 480 the width limits the size, and 640 × 552 / 784 = 450.6 gives 450 high.
    const auto stacked = TableLayout::Places(TableArrangement::Stack, 3, QRect(0, 0, 1600, 1000));
    ASSERT_EQ(stacked.size(), 3u);
    EXPECT_EQ(stacked[0], stacked[2]);
    EXPECT_EQ(stacked[0], QRect(408, 224, 784, 552));
    const auto small = TableLayout::Places(TableArrangement::Stack, 1, QRect(0, 0, 640, 480));
    EXPECT_EQ(small[0].size(), QSize(640, 450));
    const auto tiny = TableLayout::Places(TableArrangement::Stack, 1, QRect(0, 0, 300, 200));
    EXPECT_EQ(tiny[0].size(), TableLayout::MinimumSize()) << "never below the readable size";
}

// A screen's work area, where the lobby is if it is shown, and the area expected for the tables.
struct AreaRow {
    const char *Name;
    QRect Work;
    std::optional<QRect> Lobby;
    QRect Expected;
};

class FreeAreaTest : public ::testing::TestWithParam<AreaRow> {};

TEST_P(FreeAreaTest, TablesKeepClearOfTheLobbyWhenThereIsRoom)
{
    EXPECT_EQ(TableLayout::FreeArea(GetParam().Work, GetParam().Lobby), GetParam().Expected);
}

// FreeArea takes the largest strip beside the lobby that holds a readable table. With the lobby at
// the middle top, the strip below it (1600 × 600) beats the 400-wide strips at either side. On
// 1024 × 700 no strip holds 470 × 331, so the whole screen is used.
const AreaRow areaRows[] = {
    {"NoLobbyUsesTheWholeScreen", QRect(0, 0, 1600, 1000), std::nullopt, QRect(0, 0, 1600, 1000)},
    {"LobbyAtTheLeftLeavesTheRight", QRect(0, 0, 1920, 1040), QRect(0, 0, 779, 543),
     QRect(779, 0, 1141, 1040)},
    {"LobbyAtTheRightLeavesTheLeft", QRect(0, 0, 1920, 1040), QRect(1141, 100, 779, 543),
     QRect(0, 0, 1141, 1040)},
    {"LobbyInTheMiddleTopLeavesTheWidestStrip", QRect(0, 0, 1600, 1000), QRect(400, 0, 800, 400),
     QRect(0, 400, 1600, 600)},
    {"LobbyOnAnotherScreenIsIgnored", QRect(0, 0, 1600, 1000), QRect(2000, 0, 779, 543),
     QRect(0, 0, 1600, 1000)},
    {"NoStripHoldsATableSoTheWholeScreen", QRect(0, 0, 1024, 700), QRect(200, 150, 779, 543),
     QRect(0, 0, 1024, 700)},
};

INSTANTIATE_TEST_SUITE_P(Lobbies, FreeAreaTest, ::testing::ValuesIn(areaRows),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(TableLayoutTest, ALobbyInTheWayMovesToTheCornerAndTablesUseTheRoomItLeaves)
{
    const QRect work(0, 0, 1600, 1000);
    // A centred lobby leaves 410 and 411 pixels at its sides and 228 and 229 above and below it,
    // too little for a 470 × 331 table, so it moves to the corner. On Full HD, 1100 pixels to its
    // left are enough, so the lobby stays where it is.
    const QRect centred(410, 228, 779, 543);
    EXPECT_EQ(TableLayout::LobbyPlace(work, centred), QPoint(0, 0)) << "no strip beside it holds a table";
    EXPECT_EQ(TableLayout::LobbyPlace(work, QRect(0, 0, 779, 543)), QPoint(0, 0));
    EXPECT_EQ(TableLayout::LobbyPlace(QRect(0, 0, 1920, 1040), QRect(1100, 300, 779, 543)), QPoint(1100, 300))
        << "a lobby that leaves room stays";
    const QRect lobby(0, 0, 779, 543);
    // The tables keep to the room beside the lobby, however many there are.
    EXPECT_EQ(TableLayout::AreaFor(TableArrangement::Tile, 2, work, lobby), QRect(779, 0, 821, 1000));
    EXPECT_EQ(TableLayout::AreaFor(TableArrangement::Tile, 4, work, lobby), QRect(779, 0, 821, 1000));
    EXPECT_EQ(TableLayout::AreaFor(TableArrangement::Cascade, 4, work, lobby), QRect(779, 0, 821, 1000));
    EXPECT_EQ(TableLayout::AreaFor(TableArrangement::Tile, 4, work, std::nullopt), work);
}

// n tiled tables on a screen with the lobby shown: none covers the lobby while the screen has room
// for a readable table beside it; they shrink to the readable size, then take the rest of the
// screen round the lobby, then lie in layers.
struct AroundRow {
    const char *Name;
    QRect Work;
    std::optional<QRect> Lobby;
    int Count;
    QSize Size;        // every table's size
    int Apart;         // how many of the tables overlap no other
    bool ClearOfLobby; // false: a screen with no room for a table beside the lobby
};

// Makes failure messages print only the row's name.
void PrintTo(const AroundRow &Row, std::ostream *Out)
{
    *Out << Row.Name;
}

class TilesAroundTheLobby : public ::testing::TestWithParam<AroundRow> {};

TEST_P(TilesAroundTheLobby, NeverCoverTheLobbyWhileThereIsRoom)
{
    const AroundRow &row = GetParam();
    const auto places = TableLayout::Places(TableArrangement::Tile, row.Count, row.Work, row.Lobby);
    ASSERT_EQ(int(places.size()), row.Count);
    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(row.Work.contains(places[i])) << "on the screen";
        EXPECT_EQ(places[i].size(), row.Size);
        if (row.Lobby && row.ClearOfLobby) {
            EXPECT_FALSE(places[i].intersects(*row.Lobby)) << "over the lobby";
        }
    }
    int apart = 0;
    // Counts the tables from the start of the list that overlap none before them, and stops at the
    // first that does. Apart is the length of that leading run: with twelve tables at the readable
    // size beside a top-left lobby, the first four stand apart and the fifth begins a layer.
    for (bool alone = true; alone && apart < int(places.size());) {
        for (int j = 0; j < apart && alone; ++j)
            alone = !places[size_t(apart)].intersects(places[size_t(j)]);
        apart += alone ? 1 : 0;
    }
    EXPECT_EQ(apart, row.Apart);
}

const QRect Screen1600(0, 0, 1600, 1000);
const QRect FullHd(0, 0, 1920, 1040);
const QRect LobbyTopLeft(0, 0, 779, 543);
const QSize Readable(470, 331);

// Two tables beside the lobby share 821 × 1000: 1000 / 2 = 500 high and 500 × 784 / 552 = 710
// wide, which fits. The screen with no room tiles two across all of 1024 × 700: 512 wide, so 360
// high.
const AroundRow aroundRows[] = {
    {"TwoBesideTheLobbyLargerThanReadable", Screen1600, LobbyTopLeft, 2, QSize(710, 500), 2, true},
    {"ThreeBesideTheLobbyNearlyAtTheReadableSize", Screen1600, LobbyTopLeft, 3, QSize(473, 333), 3, true},
    {"FourTakeTheCornerBelowTheLobby", Screen1600, LobbyTopLeft, 4, Readable, 4, true},
    {"SixBesideTheLobbyOnAFullHdScreen", FullHd, LobbyTopLeft, 6, QSize(492, 346), 6, true},
    {"TenRoundTheLobbyOnAFullHdScreen", FullHd, LobbyTopLeft, 10, Readable, 7, true},
    {"TwelveInLayersRoundTheLobby", Screen1600, LobbyTopLeft, 12, Readable, 4, true},
    {"LobbyAtTheRightTablesToItsLeftAndBelow", FullHd, QRect(1141, 0, 779, 543), 8, Readable, 7, true},
    {"NoLobbyTwelveOnTheWholeScreen", Screen1600, std::nullopt, 12, Readable, 9, true},
    {"ScreenWithNoRoomBesideTheLobby", QRect(0, 0, 1024, 700), LobbyTopLeft, 2, QSize(512, 360), 2, false},
};

INSTANTIATE_TEST_SUITE_P(Screens, TilesAroundTheLobby, ::testing::ValuesIn(aroundRows),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Returns the lowest place number not in the set, so a gap left by a closed table is filled before
// the list is extended.
TEST(TableLayoutTest, ANewTableTakesTheFirstFreePlace)
{
    EXPECT_EQ(TableLayout::NextFreePlace({}), 0);
    EXPECT_EQ(TableLayout::NextFreePlace({0, 1, 2}), 3);
    EXPECT_EQ(TableLayout::NextFreePlace({0, 2, 3}), 1) << "a closed table's place is taken again";
}

TEST(TableLayoutTest, LayoutNamesAndTheSettingOfEachScreen)
{
    // Each arrangement's name reads back as the same arrangement. FromName ignores surrounding
    // spaces and returns nothing for an unknown name. SettingName keeps only letters and digits of
    // the screen name, and an empty name becomes "screen".
    for (TableArrangement a : {TableArrangement::Tile, TableArrangement::Cascade, TableArrangement::Stack})
        EXPECT_EQ(TableLayout::FromName(TableLayout::Name(a)), a);
    EXPECT_EQ(TableLayout::FromName(QStringLiteral(" Cascade ")), TableArrangement::Cascade);
    EXPECT_FALSE(TableLayout::FromName(QStringLiteral("grid")).has_value());
    EXPECT_EQ(TableLayout::SettingName(QStringLiteral("HDMI-1")), QStringLiteral("TableLayout_HDMI1"));
    EXPECT_EQ(TableLayout::SettingName(QStringLiteral("\\\\.\\DISPLAY2")),
              QStringLiteral("TableLayout_DISPLAY2"));
    EXPECT_EQ(TableLayout::SettingName(QString()), QStringLiteral("TableLayout_screen"));
}

} // namespace
