#pragma once
#include <stdexcept>
#include <string>

namespace cr {

// Thrown by a handler (or the argument readers of RequestContext) when a request cannot be
// served. The dispatcher answers with the command's element carrying "result" = Code and,
// when given, "reason"; nothing the handler started inside a Database transaction is kept.
class BadRequest : public std::runtime_error {
public:
    BadRequest(int code, const std::string &reason = {}) : std::runtime_error(reason), Code(code) {}
    int Code;
};

} // namespace cr
