// Cash-game blinds: who is dealt in when some players owe blinds, missed blinds, posting what is
// owed, and sitting out after the hand.
#include "PokerTable.h"

namespace cr {

namespace {

bool InHand(const SeatState &seat)
{
    return seat.FInHand;
}

// Whether `index` lies strictly between `from` and `to`, going clockwise.
bool Between(size_t from, size_t index, size_t to, size_t seats)
{
    const size_t a = (index + seats - from) % seats;
    const size_t b = (to + seats - from) % seats;
    return a > 0 && a < b;
}

} // namespace

bool PokerTable::MissedBlindRules() const
{
    return FConfig.FMissedBlinds && !FVariant.FBringIn && FConfig.FBigBlind > 0;
}

EngineError PokerTable::SetBlindChoices(int seat, const BlindChoices &choices)
{
    if (!ValidSeat(seat) || !FSeats[static_cast<size_t>(seat - 1)].FOccupied ||
        FSeats[static_cast<size_t>(seat - 1)].FLeaving)
        return EngineError::SeatEmpty;
    const size_t index = static_cast<size_t>(seat - 1);
    SeatBlinds &blinds = FSeats[index].FBlinds;
    const bool waitChanged = blinds.FWaitForBigBlind != choices.FWaitForBigBlind;
    blinds.FWaitForBigBlind = choices.FWaitForBigBlind;
    blinds.FAutoPost = choices.FAutoPost;
    blinds.FSitOutNextHand = choices.FSitOutNextHand;
    if (waitChanged && blinds.Owes())
        SetOwed(index, blinds.FOwesBig, blinds.FOwesSmall);
    // Not in a hand: "after this hand" is now.
    if (!(FHandInProgress && FSeats[index].FInHand))
        SitOutAfterHand();
    return EngineError::None;
}

EngineError PokerTable::PostOwedBlinds(int seat)
{
    if (!ValidSeat(seat) || !FSeats[static_cast<size_t>(seat - 1)].FOccupied)
        return EngineError::SeatEmpty;
    SeatBlinds &blinds = FSeats[static_cast<size_t>(seat - 1)].FBlinds;
    if (!blinds.Owes())
        return EngineError::NoBlindsOwed;
    blinds.FPostNow = true;
    return EngineError::None;
}

void PokerTable::SetOwed(size_t index, bool big, bool small)
{
    SeatBlinds &blinds = FSeats[index].FBlinds;
    const bool changed = blinds.FOwesBig != big || blinds.FOwesSmall != small;
    blinds.FOwesBig = big;
    blinds.FOwesSmall = small;
    if (!big && !small)
        blinds.FPostNow = false;
    // Between debts the wait choice is the player's own business; others see it while he owes.
    if (changed || big || small)
        FEvents.emplace_back(ev::BlindsOwed{static_cast<int>(index) + 1, big ? FConfig.FBigBlind : 0,
                                            small ? FConfig.FSmallBlind : 0,
                                            (big || small) && blinds.FWaitForBigBlind});
}

void PokerTable::SitOutAfterHand()
{
    for (size_t i = 0; i < FSeats.size(); ++i) {
        SeatState &seat = FSeats[i];
        if (!seat.FOccupied || seat.FLeaving || !seat.FBlinds.FSitOutNextHand)
            continue;
        if (FHandInProgress && seat.FInHand)
            continue;
        seat.FBlinds.FSitOutNextHand = false;
        SetSittingOut(static_cast<int>(i) + 1, true);
    }
}

size_t PokerTable::DealtBefore(size_t index) const
{
    for (size_t step = 1; step <= FSeats.size(); ++step) {
        const size_t i = (index + FSeats.size() - step) % FSeats.size();
        if (FSeats[i].FInHand)
            return i;
    }
    return index;
}

std::pair<size_t, size_t> PokerTable::BlindSeats(size_t button) const
{
    int players = 0;
    for (const SeatState &seat : FSeats)
        players += seat.FInHand ? 1 : 0;
    // Heads-up the button posts the small blind.
    const size_t small = players == 2 ? button : NextSeat(button, InHand);
    return {small, NextSeat(small, InHand)};
}

void PokerTable::PlanDeal(std::vector<size_t> &posters)
{
    const size_t count = FSeats.size();
    const size_t lastButton = FButton < 0 ? count - 1 : static_cast<size_t>(FButton);
    int free = 0;
    for (const SeatState &seat : FSeats)
        free += Eligible(seat) && !seat.FBlinds.Owes() ? 1 : 0;

    // A game that starts (or could not go on without them) deals everybody in for nothing.
    if (!MissedBlindRules() || FButton < 0 || free < 2) {
        for (size_t i = 0; i < count; ++i) {
            FSeats[i].FInHand = Eligible(FSeats[i]);
            if (FSeats[i].FInHand && FSeats[i].FBlinds.Owes())
                SetOwed(i, false, false);
        }
        FButton = static_cast<int>(NextSeat(lastButton, InHand));
        if (!FVariant.FBringIn) {
            const auto [small, big] = BlindSeats(static_cast<size_t>(FButton));
            FLastSmall = static_cast<int>(small);
            FLastBig = static_cast<int>(big);
        }
        return;
    }

    // The button and the blinds move among the players who owe nothing.
    for (SeatState &seat : FSeats)
        seat.FInHand = Eligible(seat) && !seat.FBlinds.Owes();
    size_t button = NextSeat(lastButton, InHand);
    auto [small, big] = BlindSeats(button);

    // The big blind comes to a player who waits for it (or would post): he takes it as it stands
    // and owes nothing more.
    for (size_t i = (small + 1) % count; i != big; i = (i + 1) % count) {
        SeatState &seat = FSeats[i];
        if (Eligible(seat) && seat.FBlinds.TakesBigBlind()) {
            seat.FInHand = true;
            SetOwed(i, false, false);
            big = i;
            button = DealtBefore(small);
            break;
        }
    }

    // Whoever posts what he owes joins between the big blind and the button; between the button
    // and the small blind he would change who posts the small blind, so he waits a hand. In a
    // heads-up game a third player changes where the blinds are: he waits for the big blind.
    int dealt = 0;
    for (const SeatState &seat : FSeats)
        dealt += seat.FInHand ? 1 : 0;
    if (dealt >= 3)
        for (size_t i = (big + 1) % count; i != button; i = (i + 1) % count)
            if (Eligible(FSeats[i]) && FSeats[i].FBlinds.Posts()) {
                FSeats[i].FInHand = true;
                posters.push_back(i);
            }

    FButton = static_cast<int>(button);
    MarkMissedBlinds(small, big);
    FLastSmall = static_cast<int>(small);
    FLastBig = static_cast<int>(big);
}

void PokerTable::MarkMissedBlinds(size_t small, size_t big)
{
    if (FLastSmall < 0 || FLastBig < 0)
        return;
    const size_t count = FSeats.size();
    for (size_t i = 0; i < count; ++i) {
        const SeatState &seat = FSeats[i];
        // Only a player away from the game misses blinds; one who is back and waits for the big
        // blind, or has not chosen yet, keeps what he owed.
        if (!seat.FOccupied || seat.FLeaving || seat.FInHand || (!seat.FSittingOut && seat.FConnected))
            continue;
        const bool big_ = seat.FBlinds.FOwesBig || Between(static_cast<size_t>(FLastBig), i, big, count);
        const bool small_ =
            seat.FBlinds.FOwesSmall || Between(static_cast<size_t>(FLastSmall), i, small, count);
        if (big_ != seat.FBlinds.FOwesBig || small_ != seat.FBlinds.FOwesSmall)
            SetOwed(i, big_, small_);
    }
}

void PokerTable::PostOwed(const std::vector<size_t> &posters, bool dead)
{
    for (const size_t i : posters) {
        SeatState &seat = FSeats[i];
        if (dead) {
            if (seat.FBlinds.FOwesSmall)
                PostForced(i, FConfig.FSmallBlind, ev::ForcedBetKind::DeadSmallBlind, true);
            continue;
        }
        if (seat.FBlinds.FOwesBig)
            PostForced(i, FConfig.FBigBlind, ev::ForcedBetKind::BigBlind, false);
        SetOwed(i, false, false);
    }
}

} // namespace cr
