/*
 * Paints the lobby's background. When the theme engine gives a path for the "LobbyBackground" skin
 * picture, that SVG is stretched over the whole widget. Otherwise PaintFelt draws the scene
 * itself: a green radial felt, a dark banner with the gold name, the suits and a tagline, gold
 * frames at fixed pixel rectangles, and a footer rule. The frames sit at hard-coded coordinates,
 * so they only line up with widgets placed at those same positions.
 */
#include "lobby/forms/LobbyBackdrop.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

namespace cr {

namespace {

const QColor Gold(0xD4, 0xAF, 0x37);
const QColor PaleGold(0xF3, 0xD9, 0x8B);
const QColor DarkGold(0x8A, 0x6D, 0x1D);

// Places framed on the felt (outer edges of the list, the details and the footer).
const QRect ListFrame(14, 98, 517, 322);
const QRect DetailsFrame(548, 156, 216, 264);
const QRect SummaryFrame(10, 56, 260, 30);

// Draws a translucent dark fill, then a 3-pixel dark gold outline and a 1-pixel gold line. The
// rectangles are grown by 1.5 and 0.5 so both strokes, which are centred on the path, lie just
// outside Place. save/restore gives the caller back its pen, brush and antialiasing.
void GoldFrame(QPainter &Painter, const QRect &Place)
{
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setBrush(QColor(0x06, 0x20, 0x18, 170));
    Painter.setPen(QPen(DarkGold, 3));
    Painter.drawRoundedRect(QRectF(Place).adjusted(-1.5, -1.5, 1.5, 1.5), 6, 6);
    Painter.setPen(QPen(Gold, 1));
    Painter.drawRoundedRect(QRectF(Place).adjusted(-0.5, -0.5, 0.5, 0.5), 5, 5);
    Painter.restore();
}

} // namespace

LobbyBackdrop::LobbyBackdrop(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("LobbyBackgroundImage"));
    // Qt does not erase the background first, so each paint must cover the whole rect(); both
    // paint paths draw over all of rect().
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LobbyBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QString picture = TThemeEngineModule::SkinPicturePath(QStringLiteral("LobbyBackground"));
    if (!picture.isEmpty()) {
        // The SVG is loaded again on every paint. When it is used, the drawn felt is skipped
        // entirely.
        QSvgRenderer renderer(picture);
        renderer.render(&painter, rect());
        return;
    }
    PaintFelt(painter);
}

void LobbyBackdrop::PaintFelt(QPainter &Painter)
{
    Painter.setRenderHint(QPainter::Antialiasing);
    // Felt lit from above the middle, darker towards the rail.
    QRadialGradient felt(width() / 2.0, height() * 0.35, width() * 0.75);
    // The light centre sits at 35% of the height, and the radius is three quarters of the width;
    // for an 800×600 widget, centre (400, 210) and radius 600.
    felt.setColorAt(0.0, QColor(0x1D, 0x7A, 0x55));
    felt.setColorAt(0.6, QColor(0x12, 0x52, 0x3A));
    felt.setColorAt(1.0, QColor(0x08, 0x2B, 0x1F));
    Painter.fillRect(rect(), felt);

    // Banner with the card room's name.
    QLinearGradient banner(0, 0, 0, 52);
    banner.setColorAt(0.0, QColor(0x0A, 0x2A, 0x1E));
    banner.setColorAt(1.0, QColor(0x05, 0x18, 0x11));
    // The banner is 52 pixels tall. Gold lines at y 52–53 and a dark gold line at y 54 close it,
    // so the band ends at y 55.
    Painter.fillRect(QRect(0, 0, width(), 52), banner);
    Painter.fillRect(QRect(0, 52, width(), 2), Gold);
    Painter.fillRect(QRect(0, 54, width(), 1), DarkGold);

    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(30);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QPainterPath name;
    name.addText(QPointF(22, 37), title, QStringLiteral("Corvalen"));
    // The 2-pixel gap after the name's advance puts "Poker" right after "Corvalen" on the same
    // baseline, y 37.
    const qreal split = QFontMetricsF(title).horizontalAdvance(QStringLiteral("Corvalen")) + 2;
    QPainterPath poker;
    poker.addText(QPointF(22 + split, 37), title, QStringLiteral("Poker"));
    QLinearGradient goldText(0, 10, 0, 40);
    goldText.setColorAt(0.0, QColor(0xFB, 0xE9, 0xAD));
    goldText.setColorAt(0.5, Gold);
    goldText.setColorAt(1.0, QColor(0xA9, 0x86, 0x1F));
    // Both paths are outlined with a dark 1-pixel pen. The name is filled with a gold gradient
    // spanning y 10–40, and "Poker" gets a cream fill.
    Painter.setPen(QPen(QColor(0x3A, 0x2A, 0x05), 1));
    Painter.setBrush(goldText);
    Painter.drawPath(name);
    Painter.setBrush(QColor(0xF5, 0xEC, 0xD0));
    Painter.drawPath(poker);

    // The four suits along the banner's right side.
    QFont suitFont(QStringLiteral("DejaVu Sans"));
    suitFont.setPixelSize(24);
    Painter.setFont(suitFont);
    const QString suits[] = {QStringLiteral("\u2660"), QStringLiteral("\u2665"), QStringLiteral("\u2663"),
                             QStringLiteral("\u2666")};
    for (int i = 0; i < 4; ++i) {
        // Odd indices (hearts, diamonds) are red; even ones are pale gold. The four 30-pixel cells
        // step by 32 from width − 150, so the last ends at width − 24.
        Painter.setPen(i % 2 ? QColor(0xC8, 0x2A, 0x36) : PaleGold);
        Painter.drawText(QRect(width() - 150 + i * 32, 10, 30, 34), Qt::AlignCenter, suits[i]);
    }
    QFont tagline(QStringLiteral("DejaVu Sans"));
    tagline.setPixelSize(11);
    tagline.setItalic(true);
    Painter.setFont(tagline);
    Painter.setPen(PaleGold);
    // The tagline starts 24 pixels past the end of "Poker". Both words are measured with the title
    // font, because that is the font they were laid out in.
    const qreal taglineLeft =
        22 + split + QFontMetricsF(title).horizontalAdvance(QStringLiteral("Poker")) + 24;
    // The replace turns the doubled ampersand into a single "&" before drawing.
    Painter.drawText(QRectF(taglineLeft, 22, 300, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Tables \u2022 Tournaments \u2022 Sit && Go's")
                         .replace(QStringLiteral("&&"), QStringLiteral("&")));

    // The frames are drawn after the banner, so they lie on top of the felt.
    GoldFrame(Painter, SummaryFrame);
    GoldFrame(Painter, ListFrame);
    GoldFrame(Painter, DetailsFrame);

    // Footer rail behind the server time and the cashier.
    Painter.fillRect(QRect(0, height() - 58, 540, 1), DarkGold);
}

} // namespace cr
