#include "FrameCutter.h"

#include <algorithm>

namespace cr {

std::string Frame(std::string_view body)
{
    std::string framed;
    framed.reserve(kFrameStart.size() + body.size() + kFrameEnd.size());
    framed.append(kFrameStart).append(body).append(kFrameEnd);
    return framed;
}

FrameCutter::FrameCutter(size_t maxBuffered) : FMaxBuffered(maxBuffered) {}

void FrameCutter::Append(std::string_view bytes)
{
    FBuffer.append(bytes);
}

void FrameCutter::Clear()
{
    FBuffer.clear();
    FEndSearchFrom = 0;
}

// Longest tail of text that is a proper prefix of the start marker: a marker cut in two by
// the network must survive until its second half arrives.
static size_t StartMarkerPrefixAtEnd(std::string_view text)
{
    const size_t most = std::min(text.size(), kFrameStart.size() - 1);
    for (size_t n = most; n > 0; --n) {
        if (text.substr(text.size() - n) == kFrameStart.substr(0, n))
            return n;
    }
    return 0;
}

FrameCutter::Status FrameCutter::Cut(std::vector<std::string> &bodies)
{
    const std::string_view buffer(FBuffer);
    size_t pos = 0; // everything before pos is consumed
    while (pos < buffer.size()) {
        const size_t start = buffer.find(kFrameStart, pos);
        if (start == std::string_view::npos) {
            pos = buffer.size() - StartMarkerPrefixAtEnd(buffer.substr(pos));
            break;
        }
        // An end marker between pos and start is the tail of a lost message: skipping to the
        // start drops it. The search for this frame's end resumes where the last call stopped.
        const size_t bodyBegin = start + kFrameStart.size();
        const size_t from = std::max(bodyBegin, FEndSearchFrom);
        const size_t end = buffer.find(kFrameEnd, from);
        if (end == std::string_view::npos) {
            pos = start;
            // A marker may straddle the end of what has arrived so far.
            const size_t overlap = kFrameEnd.size() - 1;
            FEndSearchFrom = std::max(bodyBegin, buffer.size() > overlap ? buffer.size() - overlap : 0);
            break;
        }
        bodies.emplace_back(buffer.substr(bodyBegin, end - bodyBegin));
        pos = end + kFrameEnd.size();
        FEndSearchFrom = 0;
    }
    pos = std::min(pos, buffer.size());
    // Compact once: the kept half frame moves to the front.
    FBuffer.erase(0, pos);
    FEndSearchFrom = FEndSearchFrom > pos ? FEndSearchFrom - pos : 0;
    if (FBuffer.size() > FMaxBuffered) {
        Clear();
        return Status::Overflow;
    }
    return Status::Ok;
}

} // namespace cr
