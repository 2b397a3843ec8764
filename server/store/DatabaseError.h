#pragma once
#include <stdexcept>
#include <string>

namespace cr {

// A statement that failed to prepare or run; the transaction around it is rolled back.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string &what) : std::runtime_error(what) {}
};

} // namespace cr
