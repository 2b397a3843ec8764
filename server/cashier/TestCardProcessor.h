#pragma once
#include <string>
#include <string_view>

namespace cr {

// What the deposit request says about the card. Number and CVV live only as long as the
// request is being handled: they are never stored, logged or echoed.
struct CardDetails {
    std::string Kind; // "visa", "mastercard" or "firepay"
    std::string Number;
    std::string Cvv;
    std::string ExpMonth; // "01".."12"
    std::string ExpYear;  // two digits (20yy) or four
};

struct CardDecision {
    int Result = 0;        // 0 approved, otherwise the cashier's result code
    std::string Caption;   // "VISA", "MasterCard", "FirePay" for the journal
    std::string LastFour;  // the only part of the number that is kept
    std::string Reference; // authorisation reference of an approved charge
    std::string Reason;    // why a card was refused, in words the player can act on
};

// The card room's payment processor for development and demos. It checks a card the way
// a real gateway would (brand, number length and check digit, CVV, expiry) and approves
// only the well-known test numbers, so no real card can ever be charged through it:
//   VISA 4111111111111111, 4242424242424242, 4012888888881881;
//   MasterCard 5555555555554444, 5105105105105100; FirePay account 9000000000000001.
// Any other well-formed number is declined like a card the issuer refuses.
class TestCardProcessor {
public:
    // Today is given as year and month so tests can pin the expiry check.
    static CardDecision Authorise(const CardDetails &card, int todayYear, int todayMonth);
    static bool LuhnValid(std::string_view digits);
};

} // namespace cr
