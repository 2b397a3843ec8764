// Splits arbitrary input into chunks (the first byte picks the chunk size) and runs the frame
// cutter over them. Every body it returns must have been framed in the input, and the kept
// buffer never exceeds the cap.
#include "FrameCutter.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = size_t(data[0] % 16) + 1;
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    cr::FrameCutter cutter(256);
    std::vector<std::string> bodies;
    for (size_t at = 0; at < input.size(); at += chunk) {
        cutter.Append(input.substr(at, chunk));
        cutter.Cut(bodies);
        if (cutter.Buffered() > 256)
            std::abort();
    }
    for (const auto &body : bodies) {
        if (body.find(cr::kFrameEnd) != std::string::npos)
            std::abort();
        if (input.find(cr::Frame(body)) == std::string_view::npos)
            std::abort();
    }
    return 0;
}
