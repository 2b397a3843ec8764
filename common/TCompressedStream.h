// An in-memory byte stream that can replace its whole content by the packed (zlib, level 9)
// or unpacked form of that content.
#pragma once

#include "Bytes.h"

namespace cr {

class TCompressedStream {
public:
    TCompressedStream() = default;
    explicit TCompressedStream(Bytes content) : FData(std::move(content)) {}

    const Bytes &Data() const { return FData; }
    size_t Size() const { return FData.size(); }
    size_t Position() const { return FPosition; }
    void SetPosition(size_t position) { FPosition = position < FData.size() ? position : FData.size(); }
    void Write(ByteView bytes);

    // Packs the whole content (from the start); the position moves to the end.
    // Returns false, leaving the content unchanged, if packing fails.
    bool Pack();
    // Unpacks from the current position to the end; with no bytes there the stream is left
    // as it is. The position moves to the end of the new content. Returns false, leaving the
    // content unchanged, if the bytes are not one valid zlib stream.
    bool Unpack();

private:
    Bytes FData;
    size_t FPosition = 0;
};

} // namespace cr
