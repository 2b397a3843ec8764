/*
 * Write overwrites or extends the buffer at the position; Pack and Unpack replace the whole buffer
 * with its zlib form or its unpacked form, and leave the position at the new end.
 */
#include "TCompressedStream.h"

#include "Zlib.h"

namespace cr {

void TCompressedStream::Write(ByteView bytes)
{
    if (FPosition + bytes.size() > FData.size())
        FData.resize(FPosition + bytes.size());
    std::copy(bytes.begin(), bytes.end(), FData.begin() + std::ptrdiff_t(FPosition));
    FPosition += bytes.size();
}

bool TCompressedStream::Pack()
{
    auto packed = PackBytes(FData);
    if (!packed)
        return false;
    FData = std::move(*packed);
    FPosition = FData.size();
    return true;
}

bool TCompressedStream::Unpack()
{
    if (FPosition >= FData.size())
        return true;
    // Bytes before the position are dropped; the new content is only what the tail unpacks to.
    auto plain = UnpackBytes(ByteView(FData).subspan(FPosition));
    if (!plain)
        return false;
    FData = std::move(*plain);
    FPosition = FData.size();
    return true;
}

} // namespace cr
