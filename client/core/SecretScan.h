#pragma once

#include <string_view>

namespace cr {

// The logger's quick look at a line before it is written. Every line of the log goes
// through it, so it reads sixteen bytes at a time: a line that is plain ASCII and names
// no secret (password, newpassword, oldpassword, number, cvv, magicword, uploadtoken,
// in any case) can be written as it stands; anything else takes the careful path
// (conversion and masking).
class SecretScan {
public:
    // True when Text is 7-bit ASCII and holds none of the secrets' names.
    static bool IsPlain(std::string_view Text);
    // True when Text holds one of the secrets' names in any case (any bytes).
    static bool NamesSecret(std::string_view Text);
};

} // namespace cr
