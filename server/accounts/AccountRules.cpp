/*
 * Checks new account fields with plain byte tests, so only ASCII counts as letters or digits.
 * LoginNameOk builds on Trim and RobotName, and RobotName builds on NameKey, so changing the key
 * also changes which names count as robots.
 */
#include "accounts/AccountRules.h"

namespace cr {

namespace {
bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

std::string AccountRules::Trim(const std::string &name)
{
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // For "  ab " first is 2 and the last non-blank is 3, giving length 2 and "ab". A non-blank
    // exists here, so find_last_not_of cannot return npos.
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string AccountRules::NameKey(const std::string &name)
{
    std::string key;
    for (const unsigned char c : name)
        if (c != ' ')
            key.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return key;
}

bool AccountRules::RobotName(const std::string &name)
{
    const std::string key = NameKey(name);
    return key.size() >= 4 && key.compare(key.size() - 4, 4, "_bot") == 0;
}

bool AccountRules::LoginNameOk(const std::string &name)
{
    // Trim(name) != name rejects a blank at either end and a blank-only name alike.
    if (name.empty() || name.size() > MaxLoginName || Trim(name) != name || RobotName(name))
        return false;
    for (const unsigned char c : name)
        if (!(c == '_' || c == ' ' || IsDigit(c) || IsAsciiLetter(c)))
            return false;
    return true;
}

bool AccountRules::PasswordOk(const std::string &password)
{
    if (password.size() < 6 || password.size() > MaxPassword)
        return false;
    bool digit = false;
    bool letter = false;
    for (const unsigned char c : password) {
        digit = digit || IsDigit(c);
        letter = letter || IsAsciiLetter(c);
    }
    return digit && letter;
}

bool AccountRules::EmailOk(const std::string &email)
{
    if (email.empty() || email.size() > MaxEmail)
        return false;
    if (email.find('@') == std::string::npos || email.find('.') == std::string::npos)
        return false;
    return email.find_first_of(" <>\"") == std::string::npos;
}

} // namespace cr
