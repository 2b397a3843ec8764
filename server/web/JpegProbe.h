#pragma once
#include <QByteArray>
#include <QSize>

namespace cr {

// Decodes a JPEG completely (libjpeg) to learn whether it is one and how large it is.
class JpegProbe {
public:
    // The decoded size, or an invalid size when the data is not a whole, readable JPEG.
    static QSize DecodedSize(const QByteArray &data);
};

} // namespace cr
