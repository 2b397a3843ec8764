#include "lobby/LobbyListing.h"

#include "cashier/Money.h"

namespace cr {

int LobbyTable::ListedSubCategory() const
{
    return SubCategoryId != 0 ? SubCategoryId : LobbyCatalog::SubCategoryOfGame(GameTypeId);
}

std::string LobbyTable::StakesText() const
{
    // Texts with a "/" are the fixed-limit stakes; the others start with a three-letter
    // prefix the client groups them by.
    switch (Limit) {
    case LimitKind::Fixed:
        return Money::Display(Currency, BigBlind) + "/" + Money::Display(Currency, 2 * BigBlind);
    case LimitKind::Pot:
        return "PL " + Money::Display(Currency, BigBlind);
    case LimitKind::NoLimit:
        break;
    }
    return "NL " + Money::Display(Currency, BigBlind);
}

std::string LobbyTournament::BuyInText() const
{
    if (BuyIn == 0 && Fee == 0)
        return "Freeroll";
    return Money::Display(Currency, BuyIn) + "+" + Money::Display(Currency, Fee);
}

std::string LobbyTournament::EntrantsText() const
{
    return MaxEntrants > 0 ? std::to_string(Entrants) + " of " + std::to_string(MaxEntrants)
                           : std::to_string(Entrants);
}

} // namespace cr
