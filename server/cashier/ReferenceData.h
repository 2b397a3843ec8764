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
    static constexpr std::int32_t OutsideUsa = 1;
    std::int32_t Id;
    std::int32_t CountryId;
    const char *ShortName; // postal abbreviation
    const char *LongName;
};

// The fixed lists behind mailing addresses: every country, and the US states. The client's
// address window relies on two conventions of these lists: the state with id 1 stands for
// an address outside the USA (its province is typed instead), and the country flagged
// "usa" is the USA. Sent during synchronisation and used to check an address before it
// is stored.
class ReferenceData {
public:
    static std::span<const Country> Countries();
    static std::span<const State> States();
    static const Country *FindCountry(std::int32_t id);
    static const State *FindState(std::int32_t id);
    static constexpr std::int32_t UsaId = 840;
    static bool IsUsa(std::int32_t countryId);
};

} // namespace cr
