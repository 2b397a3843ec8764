// Message framing of the card-room connection: every message travels as
// "&1&1&1" + body + "&2&2&2", nothing between messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cr {

inline constexpr std::string_view kFrameStart = "&1&1&1";
inline constexpr std::string_view kFrameEnd = "&2&2&2";

// Wraps one outgoing message body in the markers.
std::string Frame(std::string_view body);

// Collects received bytes and cuts complete frames out of them.
class FrameCutter {
public:
    // A half frame that grows past this many bytes means a broken or hostile peer.
    static constexpr size_t kDefaultMaxBuffered = 16u * 1024u * 1024u;

    enum class Status { Ok, Overflow };

    explicit FrameCutter(size_t maxBuffered = kDefaultMaxBuffered);

    void Append(std::string_view bytes);

    // Appends every complete body, in order, to bodies (empty bodies too; the caller decides
    // what to deliver). Bytes before a start marker are dropped, so is an end marker that
    // comes before any start (the tail of a lost message); a trailing half frame is kept for
    // the next call. Returns Overflow when the kept half frame is larger than the cap; the
    // buffer is then cleared and the caller should drop the connection.
    Status Cut(std::vector<std::string> &bodies);

    size_t Buffered() const { return FBuffer.size(); }
    void Clear();

private:
    std::string FBuffer;
    size_t FMaxBuffered;
    // Where the search for the end marker of the pending frame may resume (relative to the
    // buffer start after compaction), so a large frame arriving in pieces is scanned once.
    size_t FEndSearchFrom = 0;
};

} // namespace cr
