// The player picture arithmetic: the starting box, dragging and resizing it inside the
// picture, the resampling to 60 × 60, the circle mask and the logo composition.
#include "webservice/LogoImaging.h"

#include <gtest/gtest.h>

using cr::LogoImaging;
using cr::LogoSelection;

namespace {

// One row of the table: the picture size and the box InitialSelection must return for it; Name
// only becomes the readable suffix of the test's name through the lambda below.
struct StartCase {
    const char *Name;
    QSize Picture;
    LogoSelection Box;
};

class InitialSelection : public ::testing::TestWithParam<StartCase> {};

// The rows expect a 60-side box centred by integer halving, for example 640×480 gives ((640 - 60)
// / 2, (480 - 60) / 2) = (290, 210), and 201 gives 70 just as 200 does. A picture smaller than 60
// gets a box as large as its shorter side: 50×40 gives side 40 at x = (50 - 40) / 2 = 5.
TEST_P(InitialSelection, IsTheMiddleSquare)
{
    EXPECT_EQ(LogoImaging::InitialSelection(GetParam().Picture), GetParam().Box);
}

INSTANTIATE_TEST_SUITE_P(Logo, InitialSelection,
                         ::testing::Values(StartCase{"Square200", QSize(200, 200), {70, 70, 130, 130}},
                                           StartCase{"OddSide201", QSize(201, 201), {70, 70, 130, 130}},
                                           StartCase{"Wide640x480", QSize(640, 480), {290, 210, 350, 270}},
                                           StartCase{"Tall100x300", QSize(100, 300), {20, 120, 80, 180}},
                                           StartCase{"SmallerThanTheFace", QSize(50, 40), {5, 0, 45, 40}},
                                           StartCase{"ExactlyTheFace", QSize(60, 60), {0, 0, 60, 60}}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Dx and Dy are the pointer's offset from the start of the drag; Resizing picks between moving the
// whole box and growing or shrinking it from its bottom-right corner, which stays anchored at X1,
// Y1.
struct DragCase {
    const char *Name;
    QSize Picture;
    LogoSelection Start;
    int Dx, Dy;
    bool Resizing;
    LogoSelection Box;
};

class Drag : public ::testing::TestWithParam<DragCase> {};

// Besides the exact box, every row must keep the box square and within 0..width and 0..height, so
// a new row that breaks either rule fails even when its expected box was computed wrongly.
TEST_P(Drag, StaysSquareAndInside)
{
    const DragCase &c = GetParam();
    const LogoSelection box = LogoImaging::Dragged(c.Start, c.Dx, c.Dy, c.Resizing, c.Picture);
    EXPECT_EQ(box, c.Box);
    EXPECT_EQ(box.X2 - box.X1, box.Y2 - box.Y1); // square
    EXPECT_GE(box.X1, 0);
    EXPECT_GE(box.Y1, 0);
    EXPECT_LE(box.X2, c.Picture.width());
    EXPECT_LE(box.Y2, c.Picture.height());
}

// Mid is the 60-side box centred in Pic: (200 - 60) / 2 = 70 and (150 - 60) / 2 = 45.
const QSize Pic(200, 150);
const LogoSelection Mid{70, 45, 130, 105};

// Moves keep the side and stop at the edge: -100 on x would put X1 at -30, so the box sits at X1 =
// 0. Resizes apply the smaller offset to both sides: (30, 10) grows the side by 10 to 70, and
// (-20, -30) shrinks it by 30 to 30. Growth stops at the nearer edge: with (80, 80) the bottom
// allows 150 - 45 = 105, so X2 = 70 + 105 = 175. Shrinking stops at a side of 8.
INSTANTIATE_TEST_SUITE_P(
    Logo, Drag,
    ::testing::Values(
        DragCase{"MoveInside", Pic, Mid, 10, -5, false, {80, 40, 140, 100}},
        DragCase{"MovePastLeftEdgeStopsAtIt", Pic, Mid, -100, 0, false, {0, 45, 60, 105}},
        DragCase{"MovePastTopEdgeStopsAtIt", Pic, Mid, 0, -60, false, {70, 0, 130, 60}},
        DragCase{"MovePastRightEdgeStopsAtIt", Pic, Mid, 500, 0, false, {140, 45, 200, 105}},
        DragCase{"MovePastBottomEdgeStopsAtIt", Pic, Mid, 0, 80, false, {70, 90, 130, 150}},
        DragCase{"MovePastTwoEdges", Pic, Mid, -300, 300, false, {0, 90, 60, 150}},
        DragCase{"ResizeTakesTheSmallerOffset", Pic, Mid, 30, 10, true, {70, 45, 140, 115}},
        DragCase{"ResizeStopsAtTheBottom", Pic, Mid, 80, 80, true, {70, 45, 175, 150}},
        DragCase{
            "ResizeStopsAtTheRight", QSize(150, 300), {70, 45, 130, 105}, 90, 90, true, {70, 45, 150, 125}},
        DragCase{"ShrinkKeepsAMinimumSide", Pic, Mid, -200, -100, true, {70, 45, 78, 53}},
        DragCase{"ShrinkWithinBounds", Pic, Mid, -20, -30, true, {70, 45, 100, 75}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// Inside counts the border lines as inside. The grab zone is the bottom-right corner and reaches x
// = 127 but not x = 126. Rect normalises a box whose corners are swapped, so {130, 130, 70, 70}
// becomes the 60-side QRect at (70, 70).
TEST(Logo, HitZones)
{
    const LogoSelection box{70, 70, 130, 130};
    EXPECT_TRUE(LogoImaging::Inside(box, 70, 70));   // borders included
    EXPECT_TRUE(LogoImaging::Inside(box, 130, 130)); // borders included
    EXPECT_FALSE(LogoImaging::Inside(box, 69, 100));
    EXPECT_TRUE(LogoImaging::InGrabZone(box, 127, 127));
    EXPECT_TRUE(LogoImaging::InGrabZone(box, 130, 130));
    EXPECT_FALSE(LogoImaging::InGrabZone(box, 126, 130));
    EXPECT_EQ(LogoImaging::Rect({130, 130, 70, 70}), QRect(70, 70, 60, 60));
}

// Side is the source square's side; the test turns it into the scale 60 / Side before asking for
// the offset.
struct OffsetCase {
    const char *Name;
    int Side;
    int Offset;
};

class ResampleOffset : public ::testing::TestWithParam<OffsetCase> {};

// For example, side 100 gives a scale of 0.6 and an offset of 1, side 75 gives 0.8 and 2, and side
// 70 gives about 0.857 and 3. Side 68 and sides of 60 or less, where the scale is at least 1, give
// 0.
TEST_P(ResampleOffset, FollowsTheScale)
{
    EXPECT_EQ(LogoImaging::ResampleOffset(60.0f / static_cast<float>(GetParam().Side)), GetParam().Offset);
}

INSTANTIATE_TEST_SUITE_P(Logo, ResampleOffset,
                         ::testing::Values(OffsetCase{"Side100", 100, 1}, OffsetCase{"Side80", 80, 1},
                                           OffsetCase{"Side75", 75, 2}, OffsetCase{"Side70", 70, 3},
                                           OffsetCase{"Side68", 68, 0}, OffsetCase{"Side60", 60, 0},
                                           OffsetCase{"Side120", 120, 0}, OffsetCase{"Side30", 30, 0}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Builds a picture of pseudo-random RGB32 pixels from a fixed seed, so every call with the same
// size yields the same pixels and the comparisons below can be repeated.
QImage Noise(int W, int H)
{
    QImage img(W, H, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            state = state * 1103515245u + 12345u;
            img.setPixel(x, y,
                         qRgb(int(state >> 8) & 0xFF, int(state >> 16) & 0xFF, int(state >> 24) & 0xFF));
        }
    return img;
}

// A 60-side source must come back pixel for pixel; the source is converted to RGB32 first so that
// only the pixels are compared and not the format.
TEST(Logo, SideSixtyResamplesToItself)
{
    const QImage src = Noise(60, 60);
    EXPECT_EQ(LogoImaging::Resample(src), src.convertToFormat(QImage::Format_RGB32));
}

TEST(Logo, ResamplingAPlainColourKeepsIt)
{
    // Away from the top-left edge (where the offset reads white outside the source) a plain
    // picture stays plain at every scale.
    for (const int side : {30, 70, 75, 100, 240}) {
        SCOPED_TRACE(side);
        QImage src(side, side, QImage::Format_RGB32);
        src.fill(qRgb(40, 120, 200));
        const QImage face = LogoImaging::Resample(src);
        // Resample always yields 60×60, whether it enlarges (side 30) or reduces (side 240).
        ASSERT_EQ(face.size(), QSize(60, 60));
        EXPECT_EQ(face.pixel(30, 30), qRgb(40, 120, 200));
        EXPECT_EQ(face.pixel(45, 20), qRgb(40, 120, 200));
    }
}

TEST(Logo, DownscalingPicksTheSourcePixels)
{
    // Side 120 (s = 0.5, offset 0): target (x, y) starts from source (2x, 2y) and, with x0 == x,
    // takes it unchanged.
    const QImage src = Noise(120, 120);
    const QImage face = LogoImaging::Resample(src);
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{10, 33}, std::pair{59, 59}})
        EXPECT_EQ(face.pixel(x, y), src.pixel(2 * x, 2 * y)) << x << "," << y;
}

// The corners and (5, 5) turn white, while the middle of each edge, one pixel in, keeps its
// colour, so the circle reaches out to the picture's edges. The full scan checks left-right mirror
// symmetry only.
TEST(Logo, CircleMaskWhitensOnlyTheCorners)
{
    QImage face(60, 60, QImage::Format_RGB32);
    face.fill(qRgb(10, 20, 30));
    const QImage masked = LogoImaging::CircleMask(face);
    for (const auto &[x, y] :
         {std::pair{0, 0}, std::pair{59, 0}, std::pair{0, 59}, std::pair{59, 59}, std::pair{5, 5}})
        EXPECT_EQ(masked.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    for (const auto &[x, y] : {std::pair{30, 30}, std::pair{30, 1}, std::pair{1, 30}, std::pair{58, 30},
                               std::pair{30, 58}, std::pair{15, 15}})
        EXPECT_EQ(masked.pixel(x, y), qRgb(10, 20, 30)) << x << "," << y;
    // Symmetric: a pixel is masked exactly when its mirror is.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(masked.pixel(x, y) == qRgb(255, 255, 255),
                      masked.pixel(59 - x, y) == qRgb(255, 255, 255))
                << x << "," << y;
}

TEST(Logo, ComposedLogoShowsTheFaceInsideTheFrame)
{
    QImage frame(78, 76, QImage::Format_RGB32);
    frame.fill(qRgb(200, 160, 40));
    QImage face(60, 60, QImage::Format_RGB32);
    face.fill(qRgb(10, 90, 30));
    // The white pixel sits at the centre, where the mask keeps every pixel, so this checks only
    // the replacement of white by the background.
    face.setPixel(30, 30, qRgb(255, 255, 255)); // pure white inside the circle
    const QColor background(0x33, 0x44, 0x55);
    const QImage logo = LogoImaging::ComposeLogo(frame, face, background);
    ASSERT_EQ(logo.size(), QSize(78, 76));
    // These checks place the face at offset (9, 8) in the 78×76 frame; (9, 8) is the face's own
    // top-left pixel, which lies outside the ellipse, so the frame shows there.
    EXPECT_EQ(logo.pixel(9 + 20, 8 + 30), qRgb(10, 90, 30)); // the face at (bx + i, by + j)
    EXPECT_EQ(logo.pixel(9 + 30, 8 + 30), background.rgb()); // white shows the background
    EXPECT_EQ(logo.pixel(0, 0), qRgb(200, 160, 40));         // the frame around stays
    EXPECT_EQ(logo.pixel(9, 8), qRgb(200, 160, 40));         // outside the ellipse's corner
    // The uploaded face keeps its white pixel: only the logo shows the background.
    EXPECT_EQ(LogoImaging::CircleMask(face).pixel(30, 30), qRgb(255, 255, 255));
}

} // namespace
