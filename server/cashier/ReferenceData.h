#pragma once
#include <cstdint>
#include <span>

namespace cr {

struct Country {
    std::int32_t Id;  // ISO 3166-1 numeric code
    const char *Name; // ASCII
    const char *Code; // ISO 3166-1 alpha-2
};

struct State {
    std::int32_t Id;
    std::int32_t CountryId;
    const char *ShortName; // postal abbreviation
    const char *LongName;
};

// The fixed lists behind mailing addresses: every country, and the states and provinces
// of the countries whose addresses need one. Sent during synchronisation and used to
// check an address before it is stored.
class ReferenceData {
public:
    static std::span<const Country> Countries();
    static std::span<const State> States();
    static const Country *FindCountry(std::int32_t id);
    static const State *FindState(std::int32_t id);
    // True when the country's addresses pick a state from the list (United States, Canada).
    static bool CountryHasStates(std::int32_t countryId);
};

} // namespace cr
