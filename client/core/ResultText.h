#pragma once

#include <QString>
#include <pugixml.hpp>

// The text shown to the user for a server result code; codes the client does not
// know give "Error #<code>. Please contact customer support.".
QString ResultText(int Code);

namespace cr {
// The "result" attribute of a reply element as a number; -1 when it is missing or
// does not read as an integer.
int ReplyResultCode(const pugi::xml_node &Node);
} // namespace cr
