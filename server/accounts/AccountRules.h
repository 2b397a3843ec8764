#pragma once
#include <string>

namespace cr {

// The rules a new account must meet, checked again on the server whatever the client did:
// the same rules and limits the registration window applies.
class AccountRules {
public:
    static constexpr std::size_t MaxLoginName = 11;
    static constexpr std::size_t MaxPassword = 30;
    static constexpr std::size_t MaxName = 30;
    static constexpr std::size_t MaxEmail = 100;
    static constexpr std::size_t MaxLocation = 25;

    // 1 to 11 characters, each "_", a space, a digit or an ASCII letter.
    static bool LoginNameOk(const std::string &name);
    // 6 to 30 characters with at least one digit and one ASCII letter.
    static bool PasswordOk(const std::string &password);
    // Holds an at sign and a full stop (the client's rule), at most 100 characters,
    // and no blanks or angle brackets.
    static bool EmailOk(const std::string &email);
};

} // namespace cr
