/*
 * Turns lobby listings into tournament definitions and builds the demo card room's extra
 * tournaments. DefinitionFor reads a listing's kind and master id to choose sit & go, satellite or
 * scheduled rules, and uses short clocks when demo is set. MiniDefinition copies a cash table's
 * listing into a one-table tournament under the same id. DemoExtras returns three definitions
 * whose start times count from the given now; the private one stores its password as a hash text.
 */
#include "tournaments/TournamentCatalog.h"

#include "accounts/PasswordHasher.h"
#include "cashier/Money.h"

#include <QString>
#include <algorithm>

namespace cr {

namespace {
constexpr std::int64_t MinuteMs = 60 * 1000;

// Joins the iteration count, hex salt and hex digest with colons, the layout PasswordHash
// documents, so the stored text records how many iterations produced it.
std::string HashText(const std::string &password, int iterations)
{
    const PasswordHasher::Hash h = PasswordHasher::Make(password, iterations);
    return (QString::number(h.Iterations) + QLatin1Char(':') + QString::fromLatin1(h.Salt.toHex()) +
            QLatin1Char(':') + QString::fromLatin1(h.Digest.toHex()))
        .toStdString();
}
} // namespace

TournamentDefinition TournamentCatalog::DefinitionFor(const LobbyTournament &listed, bool demo)
{
    TournamentDefinition d;
    d.Listing = listed;
    if (listed.Kind == 2) {
        d.TypeId = TournamentDefinition::SitAndGo;
        // Sit & go seats are clamped to 2..10: a listing capped at 12 gets 10 seats, one capped at
        // 1 gets 2. Breaks, rebuys and repeats keep their struct defaults, because the function
        // returns before the scheduled settings below.
        d.Seats = std::clamp(listed.MaxEntrants, 2, 10);
        d.StartingChips = 1500;
        d.LevelSeconds = demo ? 30 : 300;
        d.RobotsFill = true;
        return d;
    }
    // Any positive master id makes a satellite, and zero or a negative id makes a plain scheduled
    // tournament. Both share the settings that follow.
    d.TypeId =
        listed.MasterTournamentId > 0 ? TournamentDefinition::Satellite : TournamentDefinition::Scheduled;
    d.Seats = 9;
    d.StartingChips = 3000;
    d.LevelSeconds = demo ? 40 : 600;
    d.BreakEvery = 4;
    d.BreakSeconds = demo ? 20 : 300;
    // Only demo scheduled tournaments register robots at the start.
    d.RobotField = demo ? 17 : 0;
    // Listed scheduled tournaments come back: hourly ones every hour, weekly ones every week,
    // the others every day.
    const bool hourly = listed.Name.find("Hourly") != std::string::npos;
    const bool weekly = listed.Name.find("Weekly") != std::string::npos;
    // The name match is case sensitive, and Hourly is checked before Weekly, so a name holding
    // both repeats hourly. An hour is 3,600,000 ms, a week 604,800,000 ms and a day 86,400,000 ms.
    d.RepeatEveryMs = (hourly ? 60 : weekly ? 7 * 24 * 60 : 24 * 60) * MinuteMs;
    return d;
}

// The tournament takes the table's id, so its one table later keeps the id the lobby already
// lists. The table's tourney buy-in and fee become the entry, and its seat count is both the
// entrant cap and the table size.
TournamentDefinition TournamentCatalog::MiniDefinition(const LobbyTable &listed, bool demo)
{
    TournamentDefinition d;
    LobbyTournament &l = d.Listing;
    l.Id = listed.Id;
    l.Kind = 3;
    l.Name = listed.Name;
    l.GameTypeId = listed.GameTypeId;
    l.Limit = listed.Limit;
    l.Currency = listed.Currency;
    l.BuyIn = listed.TourneyBuyIn;
    l.Fee = listed.TourneyFee;
    l.MaxEntrants = listed.Seats;
    d.TypeId = TournamentDefinition::MiniTourney;
    d.Seats = listed.Seats;
    d.StartingChips = 1500;
    d.LevelSeconds = demo ? 30 : 300;
    d.RobotsFill = true;
    return d;
}

// Only the first two set a start time, one and two minutes after nowMs; the private sit & go sets
// none.
std::vector<TournamentDefinition> TournamentCatalog::DemoExtras(std::int64_t nowMs, int passwordIterations)
{
    std::vector<TournamentDefinition> out;
    {
        TournamentDefinition d;
        LobbyTournament &l = d.Listing;
        l.Id = 701;
        l.Kind = 1;
        l.Name = "Turbo Tourney";
        l.Currency = 1;
        l.BuyIn = Money::FromWhole(10);
        l.Fee = Money::FromWhole(1);
        l.StartMs = nowMs + MinuteMs;
        l.MaxEntrants = 30;
        d.TypeId = TournamentDefinition::Scheduled;
        d.Seats = 9;
        d.StartingChips = 1500;
        d.LevelSeconds = 30;
        d.BreakEvery = 4;
        d.BreakSeconds = 15;
        d.RobotField = 17;
        d.RepeatEveryMs = 10 * MinuteMs;
        out.push_back(d);
    }
    {
        TournamentDefinition d;
        LobbyTournament &l = d.Listing;
        l.Id = 702;
        l.Kind = 1;
        l.Name = "Rebuy Tourney";
        l.Currency = 2;
        l.BuyIn = Money::FromWhole(1);
        l.Fee = 1000;
        l.StartMs = nowMs + 2 * MinuteMs;
        l.MaxEntrants = 30;
        d.TypeId = TournamentDefinition::Scheduled;
        d.Seats = 6;
        d.StartingChips = 1000;
        d.LevelSeconds = 30;
        d.BreakEvery = 3;
        d.BreakSeconds = 20;
        // Rebuys are open for the first three levels, at most three per player. The add-on comes
        // at the first break, which falls after three levels.
        d.RebuyLevels = 3;
        d.MaxRebuys = 3;
        d.AddOn = true;
        d.RobotField = 11;
        d.RepeatEveryMs = 15 * MinuteMs;
        out.push_back(d);
    }
    {
        TournamentDefinition d;
        LobbyTournament &l = d.Listing;
        l.Id = 703;
        l.Kind = 2;
        l.Name = "Private Sit & Go";
        l.Currency = 1;
        l.BuyIn = Money::FromWhole(20);
        l.Fee = Money::FromWhole(2);
        l.MaxEntrants = 6;
        d.TypeId = TournamentDefinition::Private;
        d.Seats = 6;
        d.LevelSeconds = 30;
        d.RobotsFill = true;
        // The hash is computed here, when the catalog is built, with the caller's iteration count.
        d.PasswordHash = HashText("demo", passwordIterations);
        out.push_back(d);
    }
    return out;
}

} // namespace cr
