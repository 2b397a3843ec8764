/*
 * Pure picture arithmetic for the player picture dialog. The selection box functions work in
 * picture pixels and keep no state between calls. The image side takes the chosen square through
 * Resample to a 60 × 60 face, CircleMask to whiten its corners, and ComposeLogo to set it into the
 * table frame. Each function returns a new value or image and leaves its inputs untouched.
 */
#include "webservice/LogoImaging.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cr {

namespace {

// Rounding to the nearest integer with ties to even.
int RoundEven(float Value)
{
    return static_cast<int>(std::nearbyint(Value));
}

} // namespace

LogoSelection LogoImaging::InitialSelection(QSize Picture)
{
    // Example: a 200 × 100 picture gives side 60 and the box (70, 20)–(130, 80); a 40 × 30 picture
    // gives side 30 and the box (5, 0)–(35, 30).
    const int side = std::min({FaceSide, Picture.width(), Picture.height()});
    LogoSelection box;
    box.X1 = Picture.width() / 2 - side / 2;
    box.Y1 = Picture.height() / 2 - side / 2;
    box.X2 = box.X1 + side;
    box.Y2 = box.Y1 + side;
    return box;
}

LogoSelection LogoImaging::Dragged(const LogoSelection &Start, int Dx, int Dy, bool Resizing, QSize Picture)
{
    LogoSelection box = Start;
    if (Resizing) {
        // The smaller offset moves both far corners, so the box stays square. It is then capped by
        // the room left to the right and below, and floored so the side never drops under
        // MinimumSide. Example: Start (10, 10)–(70, 70) with Dx −70 and Dy −60 gives d = −70,
        // floored to 8 − 60 = −52, which leaves an 8 × 8 box.
        int d = std::min(Dx, Dy);
        d = std::min({d, Picture.width() - Start.X2, Picture.height() - Start.Y2});
        d = std::max(d, MinimumSide - (Start.X2 - Start.X1));
        box.X2 = Start.X2 + d;
        box.Y2 = Start.Y2 + d;
        return box;
    }
    // Example: with X1 10 and X2 70 on a picture 100 wide, a Dx of 50 is clamped to 30, so the box
    // ends flush at 100.
    Dx = std::clamp(Dx, -Start.X1, Picture.width() - Start.X2);
    Dy = std::clamp(Dy, -Start.Y1, Picture.height() - Start.Y2);
    box.X1 = Start.X1 + Dx;
    box.Y1 = Start.Y1 + Dy;
    box.X2 = Start.X2 + Dx;
    box.Y2 = Start.Y2 + Dy;
    return box;
}

bool LogoImaging::Inside(const LogoSelection &Box, int X, int Y)
{
    return Box.X1 <= X && X <= Box.X2 && Box.Y1 <= Y && Y <= Box.Y2;
}

bool LogoImaging::InGrabZone(const LogoSelection &Box, int X, int Y)
{
    // X2 − 3 through X2 inclusive is four pixels on each axis.
    return Box.X2 - 3 <= X && X <= Box.X2 && Box.Y2 - 3 <= Y && Y <= Box.Y2;
}

QRect LogoImaging::Rect(const LogoSelection &Box)
{
    return QRect(QPoint(std::min(Box.X1, Box.X2), std::min(Box.Y1, Box.Y2)),
                 QSize(std::abs(Box.X2 - Box.X1), std::abs(Box.Y2 - Box.Y1)));
}

int LogoImaging::ResampleOffset(float S)
{
    if (S > 0.5f && S < 0.76f)
        return 1;
    if (S > 0.76f && S < 0.84f)
        return 2;
    if (S > 0.84f && S < 0.88f)
        return 3;
    return 0;
}

QImage LogoImaging::Resample(const QImage &Square)
{
    const QImage source = Square.convertToFormat(QImage::Format_RGB32);
    const int n = source.width();
    QImage target(FaceSide, FaceSide, QImage::Format_RGB32);
    if (n <= 0)
        return target;
    // For each target pixel, sx and sy are the source pixel at or before it, shifted back by the
    // offset. x0 and y0 are where that source pixel lands in target space, and the blend weight is
    // the distance from x0 over s. Example: a 30-pixel side gives s = 2 and e = 0; x = 5 then
    // gives sx = 2, x0 = 4 and weight 1/2, so the value lies midway between source pixels 2 and 3.
    const float s = static_cast<float>(FaceSide) / static_cast<float>(n);
    const int e = ResampleOffset(s);
    const auto pixel = [&](int X, int Y) -> QRgb {
        if (X < 0 || Y < 0 || X >= source.width() || Y >= source.height())
            return qRgb(255, 255, 255);
        return source.pixel(X, Y);
    };
    using Channel = int (*)(QRgb);
    const Channel channels[3] = {&qRed, &qGreen, &qBlue};
    for (int y = 0; y < FaceSide; ++y) {
        for (int x = 0; x < FaceSide; ++x) {
            const int sx = static_cast<int>(static_cast<float>(x) / s) - e;
            const int sy = static_cast<int>(static_cast<float>(y) / s) - e;
            const int x0 = RoundEven(static_cast<float>(sx) * s) + e;
            const int y0 = RoundEven(static_cast<float>(sy) * s) + e;
            const QRgb p00 = pixel(sx, sy), p10 = pixel(sx + 1, sy);
            const QRgb p01 = pixel(sx, sy + 1), p11 = pixel(sx + 1, sy + 1);
            int out[3];
            for (int c = 0; c < 3; ++c) {
                const float a = static_cast<float>(channels[c](p00));
                const float b = static_cast<float>(channels[c](p10));
                const float d = static_cast<float>(channels[c](p01));
                const float f = static_cast<float>(channels[c](p11));
                const float top = a + static_cast<float>(x - x0) * (b - a) / s;
                const float bottom = d + static_cast<float>(x - x0) * (f - d) / s;
                // The channel value is the low eight bits of the rounded blend.
                out[c] = RoundEven(top + static_cast<float>(y - y0) * (bottom - top) / s) & 0xFF;
            }
            target.setPixel(x, y, qRgb(out[0], out[1], out[2]));
        }
    }
    return target;
}

QImage LogoImaging::CircleMask(const QImage &Face)
{
    QImage face = Face.convertToFormat(QImage::Format_RGB888);
    QImage scratch(face.size(), QImage::Format_RGB888);
    scratch.fill(Qt::white);
    {
        QPainter painter(&scratch);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRect(QPoint(0, 0), face.size()));
    }
    // The painter's scope has closed, so painting is finished before scratch is read. Only pixels
    // still pure white there, outside the drawn ellipse, are whitened in the face.
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (qRed(scratch.pixel(x, y)) == 255)
                face.setPixel(x, y, qRgb(255, 255, 255));
    return face;
}

QImage LogoImaging::ComposeLogo(const QImage &Frame, const QImage &Face, const QColor &Background)
{
    QImage logo = Frame.convertToFormat(QImage::Format_RGB888);
    // These are the face's top-left corner on the frame. Example: an 80 × 90 frame gives bx 10 and
    // by 15, and the black ellipse covers 62 × 63 pixels from that corner.
    const int bx = std::abs(logo.width() - FaceSide) / 2;
    const int by = std::abs(logo.height() - FaceSide) / 2;
    {
        QPainter painter(&logo);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRect(bx, by, FaceSide + 2, FaceSide + 3));
    }
    const QImage face = Face.convertToFormat(QImage::Format_RGB32);
    const QRgb background = Background.rgb();
    for (int j = 0; j < face.height(); ++j) {
        for (int i = 0; i < face.width(); ++i) {
            const int fx = bx + i, fy = by + j;
            if (fx >= logo.width() || fy >= logo.height())
                continue;
            // Only the ellipse shows the face; the frame around it stays as drawn.
            if (qRed(logo.pixel(fx, fy)) != 0)
                continue;
            const QRgb p = face.pixel(i, j);
            // Only the red channel is tested, so any face pixel with red 255 takes the Background
            // colour.
            logo.setPixel(fx, fy, qRed(p) == 255 ? background : p);
        }
    }
    return logo;
}

} // namespace cr
