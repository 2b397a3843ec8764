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

    // 1 to 11 characters, each "_", a space, a digit or an ASCII letter, with no blank at
    // either end and not blank alone (Trim first), and not in the robots' naming.
    static bool LoginNameOk(const std::string &name);
    // The name without blanks at either end.
    static std::string Trim(const std::string &name);
    // What makes two names the same name: lower case, blanks removed ("Demo 1" = "demo1").
    static std::string NameKey(const std::string &name);
    // Names the robots use ("Ada_bot"): whatever ends in "_bot" (any case, blanks ignored).
    static bool RobotName(const std::string &name);
    // 6 to 30 characters with at least one digit and one ASCII letter.
    static bool PasswordOk(const std::string &password);
    // Holds an at sign and a full stop (the client's rule), at most 100 characters,
    // and no blanks or angle brackets.
    static bool EmailOk(const std::string &email);
};

} // namespace cr
