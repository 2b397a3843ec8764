#include "Zlib.h"

#include <zlib.h>

namespace cr {

std::optional<Bytes> PackBytes(ByteView bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK)
        return std::nullopt;
    out.resize(size);
    return out;
}

std::optional<Bytes> UnpackBytes(ByteView packed, size_t maxOutput)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<Bytef *>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());

    Bytes out;
    // Text bodies usually pack 3 to 6 times; start there and grow geometrically.
    size_t capacity = std::min(maxOutput, std::max<size_t>(packed.size() * 4, 256));
    int rc = Z_OK;
    while (true) {
        out.resize(capacity);
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(capacity - stream.total_out);
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            break;
        if (stream.avail_out > 0) {
            // No progress possible with output room left: the input is cut short.
            rc = Z_DATA_ERROR;
            break;
        }
        if (capacity == maxOutput) {
            rc = Z_MEM_ERROR;
            break;
        }
        capacity = std::min(maxOutput, capacity * 2);
    }
    const size_t produced = stream.total_out;
    const bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    if (rc != Z_STREAM_END || trailing)
        return std::nullopt;
    out.resize(produced);
    return out;
}

Bytes PackString(std::string_view text)
{
    if (text.empty())
        return {};
    return PackBytes(AsBytes(text)).value_or(Bytes{});
}

std::string UnpackString(ByteView packed)
{
    if (packed.empty())
        return {};
    const auto bytes = UnpackBytes(packed);
    return bytes ? ToText(*bytes) : std::string{};
}

} // namespace cr
