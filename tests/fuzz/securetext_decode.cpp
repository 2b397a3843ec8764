// Feeds arbitrary bodies to the wire decoder under both deployment keys. Whatever comes in,
// decoding must end cleanly with a text or the empty result; a decoded text must encode and
// decode back to itself.
#include "LmdDigest.h"
#include "StringCipher.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const cr::Key16 keys[] = {cr::GenerateKey("Wu8ba"), cr::GenerateKey("Lm3#tYq9ZvB2hKx7n")};
    const std::string_view body(reinterpret_cast<const char *>(data), size);
    for (const auto &key : keys) {
        const std::string text = cr::SecureTextDecode(body, key);
        if (!text.empty() && cr::SecureTextDecode(cr::SecureTextEncode(text, key), key) != text)
            std::abort();
        (void)cr::DecipherEcb(body, key);
    }
    return 0;
}
