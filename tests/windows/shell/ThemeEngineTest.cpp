/*
 * Tests the theme engine module's static helpers and its stay-on-top handling. Text shortening and
 * window centring are checked against parameter tables that can be followed by hand. List-row
 * painting is checked by drawing into images, the style sheet by the average colour of rendered
 * buttons, and skin picture lookup by loading the returned files. A fixture of skinned top-level
 * windows checks which windows keep the stay-on-top flag as the session state and the active
 * window change. The last test checks that an engine's lifetime bounds the message presenter and
 * the session hooks it installs.
 */
#include "ui/forms/TThemeEngineModule.h"

#include "ShellFixture.h"
#include "core/TMessagePresenter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include <string>

namespace {

// Every character 7 pixels wide, so the shortening can be followed by hand.
int Monospace(const QString &text)
{
    // Plays the part of a font's width function: "Holdem" measures 6 * 7 = 42.
    return static_cast<int>(text.size()) * 7;
}

// The expected text after shortening, and the offset FitText should return: half the room left
// over, negative when even the dots overflow.
struct FitCase {
    const char *name;
    QString text;
    int width;
    QString expected;
    int offset;
};

class FitTextTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTextTest, ShortensWithDotsAndReturnsHalfTheSpareWidth)
{
    QString text = GetParam().text;
    // FitText shortens the string in place and returns the offset, so both results are checked.
    EXPECT_EQ(TThemeEngineModule::FitText(text, Monospace, GetParam().width), GetParam().offset);
    EXPECT_EQ(text, GetParam().expected);
}

// Traced with 7 px per character: "Holdem" (42) in 60 leaves 18, offset 9. "Tourneys" (56) in 55
// becomes "Tour..." (49), leaving 6, offset 3. In 35 it becomes "To..." (35), offset 0. "Stud" in
// 14 leaves only "..." (21), and -7 / 2 truncates to -3.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitTextTest,
    ::testing::Values(
        FitCase{"FitsUnchanged", QStringLiteral("Holdem"), 60, QStringLiteral("Holdem"), 9},
        FitCase{"ExactFit", QStringLiteral("Holdem"), 42, QStringLiteral("Holdem"), 0},
        FitCase{"EightLettersInRoomForFive", QStringLiteral("Tourneys"), 35, QStringLiteral("To..."), 0},
        FitCase{"OneCharacterShort", QStringLiteral("Tourneys"), 55, QStringLiteral("Tour..."), 3},
        FitCase{"FiveLettersKeepOne", QStringLiteral("Omaha"), 28, QStringLiteral("O..."), 0},
        FitCase{"ShortTextBecomesDots", QStringLiteral("Stud"), 21, QStringLiteral("..."), 0},
        FitCase{"DotsWiderThanTheRoom", QStringLiteral("Stud"), 14, QStringLiteral("..."), -3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FitText, RealFontResultFits)
{
    // With the application's real font, the room is the width of "Sunday Mil", so the long title
    // must end in dots and still fit inside that width.
    const QFontMetrics metrics(QApplication::font());
    QString text = QStringLiteral("Sunday Million Deep Stack Turbo Rebuy");
    const int width = metrics.horizontalAdvance(QStringLiteral("Sunday Mil"));
    TThemeEngineModule::FitText(text, metrics, width);
    EXPECT_TRUE(text.endsWith(QStringLiteral("...")));
    EXPECT_LE(metrics.horizontalAdvance(text), width);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Sunday")));
}

struct CentreCase {
    const char *name;
    QSize window;
    QRect workArea;
    QPoint expected;
};

class CenterOnWorkAreaTest : public ::testing::TestWithParam<CentreCase> {};

// Worked case: 340x110 in 1280x760 gives ((1280-340)/2, (760-110)/2) = (470,325). Below a top bar,
// 200x100 in (0,40,1000,700) gives (400, 40+300) = (400,340). A window as wide, as tall or larger
// goes to the work area's top-left corner.
TEST_P(CenterOnWorkAreaTest, CentresWhenSmallerElseTopLeft)
{
    EXPECT_EQ(TThemeEngineModule::CenteredPosition(GetParam().window, GetParam().workArea),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CenterOnWorkAreaTest,
    ::testing::Values(CentreCase{"Smaller", {340, 110}, {0, 0, 1280, 760}, {470, 325}},
                      CentreCase{"WorkAreaBelowATopBar", {200, 100}, {0, 40, 1000, 700}, {400, 340}},
                      CentreCase{"AsWideAsTheWorkArea", {1280, 300}, {0, 0, 1280, 760}, {0, 0}},
                      CentreCase{"AsTallAsTheWorkArea", {300, 760}, {0, 0, 1280, 760}, {0, 0}},
                      CentreCase{"LargerThanTheWorkArea", {1400, 900}, {0, 0, 1280, 760}, {0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CenterOnWorkArea, WindowAsWideAsTheWorkAreaGoesToItsCorner)
{
    // Uses the primary screen's available geometry, so the wide window's width always equals the
    // real work area's width.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget wide;
    wide.resize(work.width(), 200);
    wide.move(50, 50);
    TThemeEngineModule::CenterOnWorkArea(&wide);
    EXPECT_EQ(wide.pos(), work.topLeft());

    QWidget small;
    small.resize(200, 100);
    TThemeEngineModule::CenterOnWorkArea(&small);
    // The centring is computed from the frame size, meaning the window including its frame.
    EXPECT_EQ(small.pos(), TThemeEngineModule::CenteredPosition(small.frameGeometry().size(), work));
}

// Only negative coordinates are clamped to zero; a positive one is left as it was.
TEST(KeepOnScreen, NegativeTopOrLeftBecomesZero)
{
    QWidget window;
    window.move(-8, 30);
    TThemeEngineModule::KeepOnScreen(&window);
    EXPECT_EQ(window.pos(), QPoint(0, 30));
    window.move(12, -4);
    TThemeEngineModule::KeepOnScreen(&window);
    EXPECT_EQ(window.pos(), QPoint(12, 0));
}

// Each row paints onto a magenta background, so any pixel the row fill misses keeps a colour no
// row case expects. Even rows are silver and odd rows white, selection turns a row silver, and a
// given colour beats selection.
TEST(DrawListItem, RowColoursAndText)
{
    struct Row {
        const char *name;
        int index;
        QColor colour;
        bool selected;
        QColor expected;
    };
    const QColor silver(0xC0, 0xC0, 0xC0);
    const Row rows[] = {
        {"EvenRowSilver", 0, QColor(), false, silver},
        {"OddRowWhite", 1, QColor(), false, Qt::white},
        {"SelectedSilver", 1, QColor(), true, silver},
        {"GivenColourWins", 1, QColor(0x20, 0x80, 0x40), true, QColor(0x20, 0x80, 0x40)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image(300, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        // Two columns, 120 and 100 wide, so the text checks below scan x 5 to 64 and x 125 to 184.
        TThemeEngineModule::DrawListItem(painter, {QStringLiteral("Table 12"), QStringLiteral("$1/$2")},
                                         {120, 100}, row.index, row.colour, row.selected, false,
                                         image.rect());
        painter.end();
        // The bottom-right pixel proves the fill reaches the right and bottom edges of the rect.
        EXPECT_EQ(image.pixelColor(299, 19), row.expected) << "the row spans the whole width";
        EXPECT_EQ(image.pixelColor(2, 2), row.expected);
        // Each column has some black text in it.
        for (int left : {5, 125}) {
            bool ink = false;
            for (int x = left; x < left + 60 && !ink; ++x)
                for (int y = 0; y < 20 && !ink; ++y)
                    ink = image.pixelColor(x, y) == QColor(Qt::black);
            EXPECT_TRUE(ink) << "column at " << left;
        }
    }
}

// Each named skin object must resolve to a file that loads as valid SVG. "Default" and a name
// holding "../" resolve to no path at all.
TEST(Skin, ThemeObjectsHavePicturesAndFamilies)
{
    for (const char *name : {"InfoMessagePanel", "ConfirmMessagePanel", "WarningMessagePanel",
                             "CopyOfConfirmMessagePanel", "connecting", "exit", "reconnect", "tablemove"}) {
        SCOPED_TRACE(name);
        const QString path = TThemeEngineModule::SkinPicturePath(QString::fromLatin1(name));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(QSvgRenderer(path).isValid());
    }
    EXPECT_TRUE(TThemeEngineModule::SkinPicturePath(QStringLiteral("Default")).isEmpty());
    EXPECT_TRUE(TThemeEngineModule::SkinPicturePath(QStringLiteral("../skin")).isEmpty());

    QPushButton button;
    TThemeEngineModule::SetThemeObject(&button, QStringLiteral("CategoryButton_3"));
    // The object name is stored whole, and the base property gets it without the trailing "_3".
    EXPECT_EQ(button.property(cr::ThemeObjectProperty).toString(), QStringLiteral("CategoryButton_3"));
    EXPECT_EQ(button.property(cr::ThemeBaseProperty).toString(), QStringLiteral("CategoryButton"));
}

// Average colour of a rendered widget.
QColor Average(QWidget &widget)
{
    // Sums per channel in 64-bit integers, then takes the integer mean over all pixels.
    const QImage image = widget.grab().toImage();
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
        }
    const qint64 n = qint64(image.width()) * image.height();
    return QColor(int(r / n), int(g / n), int(b / n));
}

TEST(Skin, ThemeObjectNamesChooseTheLook)
{
    QWidget window;
    // The style sheet sits on the parent, so each button's look comes only from its theme object
    // name.
    window.setStyleSheet(TThemeEngineModule::StyleSheet());
    auto *plain = new QPushButton(QStringLiteral("Ok"), &window);
    auto *cashier = new QPushButton(QStringLiteral("Cashier"), &window);
    TThemeEngineModule::SetThemeObject(plain, QStringLiteral("Button"));
    TThemeEngineModule::SetThemeObject(cashier, QStringLiteral("CashierButton"));
    plain->resize(100, 25);
    cashier->resize(100, 25);
    const QColor gold = Average(*plain);
    const QColor red = Average(*cashier);
    EXPECT_GT(gold.red(), 150);
    EXPECT_GT(gold.green(), 120) << "plain buttons are gold";
    EXPECT_GT(red.red(), 2 * red.green()) << "the cashier button is red";
}

class StayOnTopTest : public ShellFixture {
protected:
    // Makes a shown top-level window with the skin's window style, the given tag and stay-on-top
    // flag; ownership goes to owned, so every window is deleted with the fixture.
    QWidget *Skinned(QSize size, int tag, bool onTop)
    {
        auto *window = new QWidget(nullptr, Qt::Window);
        TThemeEngineModule::SetWindowStyle(window);
        window->setProperty(cr::SkinTagProperty, tag);
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        window->resize(size);
        window->show();
        owned.emplace_back(window);
        return window;
    }
    static bool OnTop(QWidget *w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

    std::vector<std::unique_ptr<QWidget>> owned;
};

// Four windows: an untagged box on top, a KeepAboveTag window on top, a lobby as wide as the work
// area, and a smaller window. Release clears the flag except on the tagged one. Apply raises only
// the full-width window, and only while the session is working. Refresh with another active window
// releases it again.
TEST_F(StayOnTopTest, ReleaseSparesTaggedWindowsAndApplyRaisesTheFullSizedActiveWindow)
{
    TThemeEngineModule skin;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget *box = Skinned({300, 100}, 0, true);
    QWidget *tagged = Skinned({300, 100}, cr::KeepAboveTag, true);
    QWidget *lobby = Skinned({work.width(), 400}, 0, false);
    QWidget *small = Skinned({400, 300}, 0, false);

    skin.ReleaseStayOnTop();
    EXPECT_FALSE(OnTop(box));
    EXPECT_TRUE(OnTop(tagged));
    // Changing window flags hides a Qt widget, so this shows that Release brings the box back on
    // screen.
    EXPECT_TRUE(box->isVisible()) << "a released window stays shown";

    SessionModule->SetState(ssWorking);
    skin.ApplyStayOnTop(small);
    EXPECT_FALSE(OnTop(small)) << "only a window filling the work area is kept on top";
    skin.ApplyStayOnTop(lobby);
    EXPECT_TRUE(OnTop(lobby));
    EXPECT_TRUE(OnTop(tagged));

    skin.RefreshStayOnTop(true, small);
    EXPECT_FALSE(OnTop(lobby)) << "another active window releases it";

    SessionModule->SetState(ssTerminating);
    skin.ApplyStayOnTop(lobby);
    EXPECT_FALSE(OnTop(lobby)) << "nothing is applied while terminating";
}

// While an engine lives, the global message presenter is its own and both session hooks are set;
// once it is destroyed, the earlier presenter is back and the stay-on-top hook is cleared.
TEST_F(StayOnTopTest, SkinHolderInstallsTheMessagePresenterWhileItLives)
{
    TMessagePresenter *before = &cr::MessagePresenter();
    {
        TThemeEngineModule skin;
        EXPECT_NE(&cr::MessagePresenter(), before);
        EXPECT_TRUE(SessionModule->OnStayOnTopChange.IsSet());
        EXPECT_TRUE(SessionModule->OnHideAllWindows.IsSet());
    }
    EXPECT_EQ(&cr::MessagePresenter(), before);
    EXPECT_FALSE(SessionModule->OnStayOnTopChange.IsSet());
}

} // namespace
