#pragma once

#include <QByteArray>
#include <QImage>

namespace cr {

// Encodes a picture as a baseline JPEG with 24-bit colour (libjpeg-turbo).
class JpegWriter {
public:
    static constexpr int PlayerPictureQuality = 90;
    // The JPEG bytes; empty when the picture is empty or the encoder fails.
    static QByteArray Encode(const QImage &Picture, int Quality = PlayerPictureQuality);
};

} // namespace cr
