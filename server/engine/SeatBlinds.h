#pragma once

namespace cr {

// What a player at a cash table owes in blinds and how he wants to pay it. A player who sat out
// while the blinds went past his seat owes them: a big blind (live, it counts towards his bet)
// when the big blind passed him, a dead small blind (straight into the pot) when the small blind
// did. A player who sits down at a running table owes a big blind. Whoever owes either posts it
// to be dealt in at once or waits until the big blind comes round to him, which settles the debt.
struct SeatBlinds {
    bool FOwesBig = false;
    bool FOwesSmall = false;
    // The player's choices. Waiting for the big blind wins over posting automatically.
    bool FWaitForBigBlind = false;
    bool FAutoPost = true; // post what is owed at the next hand without being asked
    bool FPostNow = false; // asked, the player chose to post at the next hand
    bool FSitOutNextHand = false;

    bool Owes() const { return FOwesBig || FOwesSmall; }
    // Posts what is owed at the next hand (when his seat allows it).
    bool Posts() const { return Owes() && !FWaitForBigBlind && (FAutoPost || FPostNow); }
    // Takes the big blind when it comes round to him.
    bool TakesBigBlind() const { return Owes() && (FWaitForBigBlind || FAutoPost || FPostNow); }
};

// The choices a player sends for his seat.
struct BlindChoices {
    bool FWaitForBigBlind = false;
    bool FAutoPost = true;
    bool FSitOutNextHand = false;
};

} // namespace cr
