#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include <optional>

namespace cr {

// The corners of the square selection box over a picture, in picture pixels.
struct LogoSelection {
    int X1 = 0;
    int Y1 = 0;
    int X2 = 0;
    int Y2 = 0;
    bool operator==(const LogoSelection &) const = default;
};

// The arithmetic of a player picture: where the selection box starts and how the mouse moves
// or resizes it, the resampling of the selection to the 60 × 60 face, the circle mask, and the
// composition of the face into the logo frame the tables use.
class LogoImaging {
public:
    static constexpr int FaceSide = 60;
    static constexpr int MinimumSide = 8; // the smallest box a resize leaves

    // The box in the middle of the picture: 60 × 60, or the picture's smaller side when that
    // is less. X1 = width div 2 − side div 2, Y1 likewise, X2 = X1 + side, Y2 = Y1 + side.
    static LogoSelection InitialSelection(QSize Picture);
    // The box after the mouse moved (Dx, Dy) from where it went down on Start. Moving keeps
    // the size and stops at each edge of the picture; resizing keeps X1, Y1 and the square
    // (both offsets become the smaller one) and stops at the right and bottom edges and at
    // MinimumSide.
    static LogoSelection Dragged(const LogoSelection &Start, int Dx, int Dy, bool Resizing, QSize Picture);
    // Whether a point (picture pixels) is in the box, borders included, and in its 4 × 4 grab
    // zone at the bottom right corner.
    static bool Inside(const LogoSelection &Box, int X, int Y);
    static bool InGrabZone(const LogoSelection &Box, int X, int Y);
    // The box with its corners ordered, as a rectangle of picture pixels.
    static QRect Rect(const LogoSelection &Box);

    // The offset the resampling uses for the scale S = 60 / side.
    static int ResampleOffset(float S);
    // A square picture of any side resampled to 60 × 60 (bilinear, pixels outside the source
    // read as white); a side of 60 gives the picture back unchanged.
    static QImage Resample(const QImage &Square);
    // The face with every pixel outside the circle spanning it made white.
    static QImage CircleMask(const QImage &Face);
    // The logo: the frame with a black ellipse at the face's place, the face shown where the
    // ellipse is, and pure white face pixels (red 255) shown in the window's Background.
    static QImage ComposeLogo(const QImage &Frame, const QImage &Face, const QColor &Background);
};

} // namespace cr
