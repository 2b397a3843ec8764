// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#pragma once

#include "Bytes.h"

#include <optional>

namespace cr {

// Encodes the bytes as one line of Base64 text.
std::string EncodeBase64(ByteView bytes);

// Decodes strict Base64: whole groups of four characters from the alphabet, "=" only as
// padding in the third and fourth place of the last group. Any other input (a line break,
// a blank, a stray character, a cut-off group) gives std::nullopt. Empty text gives no bytes.
std::optional<Bytes> DecodeBase64(std::string_view text);

} // namespace cr
