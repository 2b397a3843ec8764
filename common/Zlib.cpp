#include "Zlib.h"

#include <zlib.h>

#include <algorithm>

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

namespace {

// Inflates one complete stream into a per-thread scratch buffer that is kept between calls
// (fresh large allocations cost more in page faults than the inflate itself), then hands
// the produced bytes to `emit`. Returns false on any failure.
template <typename Emit> bool Inflate(ByteView packed, size_t maxOutput, Emit &&emit)
{
    // Scratch memory kept between calls is bounded; larger outputs use it once and give it back.
    constexpr size_t kKeptScratch = 1u << 20;
    thread_local Bytes scratch;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef *>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());

    // Text bodies usually pack 3 to 10 times; start there and grow geometrically.
    size_t capacity = std::min(maxOutput, std::max<size_t>(packed.size() * 8, 4096));
    if (scratch.size() < capacity)
        scratch.resize(capacity);
    capacity = std::min(maxOutput, scratch.size());
    int rc = Z_OK;
    while (true) {
        stream.next_out = scratch.data() + stream.total_out;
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
        if (scratch.size() < capacity)
            scratch.resize(capacity);
    }
    const size_t produced = stream.total_out;
    const bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    const bool ok = rc == Z_STREAM_END && !trailing;
    if (ok)
        emit(scratch.data(), produced);
    if (scratch.size() > kKeptScratch)
        Bytes().swap(scratch);
    return ok;
}

} // namespace

std::optional<Bytes> UnpackBytes(ByteView packed, size_t maxOutput)
{
    Bytes out;
    if (!Inflate(packed, maxOutput, [&](const uint8_t *data, size_t size) { out.assign(data, data + size); }))
        return std::nullopt;
    return out;
}

std::optional<std::string> UnpackText(ByteView packed, size_t maxOutput)
{
    std::string out;
    if (!Inflate(packed, maxOutput, [&](const uint8_t *data, size_t size) {
            out.assign(reinterpret_cast<const char *>(data), size);
        }))
        return std::nullopt;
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
    return UnpackText(packed).value_or(std::string{});
}

} // namespace cr
