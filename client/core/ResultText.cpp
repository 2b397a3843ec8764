/*
 * Turns server result codes into texts shown to the user, and reads the code from a reply node's
 * "result" attribute. ResultText binary-searches a fixed table whose code order is enforced at
 * compile time. Codes missing from the table get a generic message carrying the number.
 */
#include "core/ResultText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Text points at a string literal, so every entry lives for the whole program.
struct ResultEntry {
    int Code;
    const char *Text;
};

// Sorted by code.
constexpr std::array<ResultEntry, 39> ResultTexts{{
    {5002, "Create new account failed"},
    {5003, "Account not found"},
    {5004, "Not enough money"},
    {5006, "No reserved money"},
    {5007, "No reserved money"},
    {5011, "Not enough money"},
    {5012, "Deposit not allowed"},
    {5013, "Wrong Credit Card"},
    {5014, "Unknown credit card type"},
    {5015, "Wrong response string from FirePay"},
    {5016, "FirePay transaction failed"},
    {5502, "Login incorrect"},
    {5503, "Register new user failed"},
    {5504, "Wrong validation code"},
    {5505, "Wrong login name"},
    {5506, "Wrong request"},
    {5507, "Error creating Email object"},
    {5508, "User not found"},
    {5509, "The username you have chosen is already taken. Please choose another one"},
    {5510, "Wrong request format"},
    {5513, "Wrong parameter in request"},
    {5514, "Email address already exists. Please enter a different one"},
    {5516, "Your login account is disabled"},
    {5517, "Your login account is deleted"},
    {5518, "Not enough money"},
    {8009, "User already registerd"},
    {8010, "User has not account"},
    {8011, "Not enogh money"},
    {8012, "Entrants for tournamnet < 2"},
    {8015, "No tournaments found"},
    {8016, "No user available for resiting"},
    {8018, "No place available for resiting"},
    {8021, "Access denied. Please check password!"},
    {8022, "Access denied. You are not allowed to register in this tournament."},
    {8023, "Rebuy is not allowed."},
    {8024, "Rebuy count is over."},
    {8025, "Wrong atribute."},
    {8026, "You finished tournament."},
    {8027, "You are not allowed to rebuy."},
}};

// An entry added out of order breaks the build instead of silently making lower_bound miss codes.
static_assert(std::is_sorted(ResultTexts.begin(), ResultTexts.end(),
                             [](const ResultEntry &a, const ResultEntry &b) { return a.Code < b.Code; }));

} // namespace

QString ResultText(int Code)
{
    // lower_bound finds the first entry not below Code, and the equality test rejects it when Code
    // is absent: 5005 lands on 5006, so the generic "Error #5005" text is returned.
    const auto it = std::lower_bound(ResultTexts.begin(), ResultTexts.end(), Code,
                                     [](const ResultEntry &e, int code) { return e.Code < code; });
    if (it != ResultTexts.end() && it->Code == Code)
        return QString::fromLatin1(it->Text);
    return QStringLiteral("Error #%1. Please contact customer support.").arg(Code);
}

namespace cr {

int ReplyResultCode(const pugi::xml_node &Node)
{
    const pugi::xml_attribute result = Node.attribute("result");
    // Both a missing attribute and a value that is not a base-10 integer after trimming give -1: "
    // 5004 " yields 5004 and "abc" yields -1, and a literal "-1" cannot be told apart from either.
    if (!result)
        return -1;
    bool ok = false;
    const int code = QString::fromUtf8(result.value()).trimmed().toInt(&ok, 10);
    return ok ? code : -1;
}

} // namespace cr
