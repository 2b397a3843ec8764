/*
 * Table-driven checks of ComputeMessageLayout, which takes a message kind and a function giving
 * the wrapped text height at a width, and returns the client size and the rectangles for the
 * label, buttons and icon. Each case lists the heights at the widths 250, 300 and 350. The lambda
 * looks these up, and the result is compared field by field. Cancel, the icon and centred text are
 * expected from the kind alone, not from the table.
 */
#include "ui/forms/MessageLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using cr::ComputeMessageLayout;
using cr::MessageKind;

namespace {

// A text whose wrapped height at 250, 300 and 350 pixels is given.
struct LayoutCase {
    const char *name;
    MessageKind kind;
    // Only widths 250, 300 and 350 are present. std::map::at throws for any other width, so a
    // layout that measures a width outside these three fails the case.
    std::map<int, int> heightAtWidth;
    // Expected client area; its width is always 80 + label width + 10, and its height is label
    // height + 55.
    QSize client;
    QRect label;
    QRect ok;
    // Left empty in rows that are not questions, since it is compared only when Cancel is visible.
    QRect cancel;
    // Only the icon's top varies between cases. Its left of 10 and its 69 x 70 size are fixed in
    // the check. The expected values fit 10 + (label height − 70) / 2 with integer division: 55
    // gives 10 − 7 = 3, 70 gives 10, and 210 gives 80.
    int iconTop;
};

class MessageLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MessageLayoutTest, LabelWidensStepByStepAndTheWindowFollows)
{
    const LayoutCase &c = GetParam();
    // The layout calls back for heights instead of measuring text, so a case can fix exactly what
    // each width yields.
    const auto layout = ComputeMessageLayout(c.kind, [&](int width) { return c.heightAtWidth.at(width); });
    EXPECT_EQ(layout.client, c.client);
    EXPECT_EQ(layout.label, c.label);
    EXPECT_EQ(layout.ok, c.ok);
    // Only a question shows Cancel.
    EXPECT_EQ(layout.cancelVisible, c.kind == MessageKind::Question);
    if (layout.cancelVisible) {
        EXPECT_EQ(layout.cancel, c.cancel);
    }
    EXPECT_EQ(layout.iconVisible, c.kind != MessageKind::Notice);
    // Only a notice, which has no picture, centres its text.
    EXPECT_EQ(layout.centreText, c.kind == MessageKind::Notice);
    EXPECT_EQ(layout.icon, QRect(10, c.iconTop, 69, 70));
}

// Fifteen pixels at every width is under the 55-pixel minimum, so the label keeps its designed 250
// x 55.
const std::map<int, int> OneLine{{250, 15}, {300, 15}, {350, 15}};

// The rows give the widening rule: the label stays 250 wide unless the text is taller than 55
// there. It then widens to 300, and it widens again to 350 only if the text is taller than 80 at
// 300. Its height is the larger of 55 and the text height at the chosen width. Ok sits at (client
// width − 70) / 2. A question's two 70-pixel buttons stand 20 apart and are centred together,
// giving 90 and 180 at a width of 340.
INSTANTIATE_TEST_SUITE_P(Cases, MessageLayoutTest,
                         ::testing::Values(
                             // One word: the designed 250 x 55 label, "Ok" centred 10 above the bottom.
                             LayoutCase{"OneWordInformation",
                                        MessageKind::Information,
                                        OneLine,
                                        {340, 110},
                                        {80, 10, 250, 55},
                                        {135, 75, 70, 25},
                                        {},
                                        3},
                             LayoutCase{"OneWordQuestion",
                                        MessageKind::Question,
                                        OneLine,
                                        {340, 110},
                                        {80, 10, 250, 55},
                                        {90, 75, 70, 25},
                                        {180, 75, 70, 25},
                                        3},
                             LayoutCase{"ExactlyFiftyFiveStaysNarrow",
                                        MessageKind::Warning,
                                        {{250, 55}, {300, 40}, {350, 30}},
                                        {340, 110},
                                        {80, 10, 250, 55},
                                        {135, 75, 70, 25},
                                        {},
                                        3},
                             LayoutCase{"TallerThanFiftyFiveWidensTo300",
                                        MessageKind::Information,
                                        {{250, 56}, {300, 42}, {350, 28}},
                                        {390, 110},
                                        {80, 10, 300, 55},
                                        {160, 75, 70, 25},
                                        {},
                                        3},
                             LayoutCase{"MiddleHeightKeptAt300",
                                        MessageKind::Information,
                                        {{250, 90}, {300, 70}, {350, 56}},
                                        {390, 125},
                                        {80, 10, 300, 70},
                                        {160, 90, 70, 25},
                                        {},
                                        10},
                             LayoutCase{"TallerThanEightyAt300WidensTo350",
                                        MessageKind::Information,
                                        {{250, 120}, {300, 84}, {350, 70}},
                                        {440, 125},
                                        {80, 10, 350, 70},
                                        {185, 90, 70, 25},
                                        {},
                                        10},
                             LayoutCase{"VeryLongKeepsItsFullHeight",
                                        MessageKind::Question,
                                        {{250, 300}, {300, 250}, {350, 210}},
                                        {440, 265},
                                        {80, 10, 350, 210},
                                        {140, 230, 70, 25},
                                        {230, 230, 70, 25},
                                        80},
                             // A notice has no picture: its label moves 30 left and grows 30 wider.
                             LayoutCase{"NoticeUsesTheIconSpace",
                                        MessageKind::Notice,
                                        OneLine,
                                        {340, 110},
                                        {50, 10, 280, 55},
                                        {135, 75, 70, 25},
                                        {},
                                        3}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
