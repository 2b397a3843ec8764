#pragma once

#include "ActionOptions.h"
#include "Card.h"

#include <string>
#include <variant>
#include <vector>

namespace cr {

// What happens at a table, in order. Each event maps onto one game message of the table views;
// seats are numbered from 1. Face-down cards are in the events in the clear: the server hides them
// from everyone but their owner when it forwards the event.
namespace ev {

struct SeatStack {
    int FSeat = 0;
    Chips FStack = 0;
};

struct PlayerSeated {
    int FSeat = 0;
    int64_t FPlayerId = 0;
    std::string FName;
    Chips FStack = 0;
};

struct PlayerLeft {
    int FSeat = 0;
    int64_t FPlayerId = 0;
    Chips FCashOut = 0; // the chips the player takes from the table
};

struct SitOutChanged {
    int FSeat = 0;
    bool FSittingOut = false;
};

struct StackChanged {
    int FSeat = 0;
    Chips FStack = 0;
};

struct HandStarted {
    int64_t FHandId = 0;
    int FButton = 0;
    Chips FSmallBlind = 0;
    Chips FBigBlind = 0;
    Chips FAnte = 0;
    Chips FBringIn = 0;
    Chips FSmallBet = 0;
    Chips FBigBet = 0;
    std::vector<SeatStack> FPlayers;
};

enum class ForcedBetKind : uint8_t { SmallBlind, BigBlind, Ante, DeadSmallBlind };

struct ForcedBet {
    int FSeat = 0;
    ForcedBetKind FKind = ForcedBetKind::Ante;
    Chips FAmount = 0;
    Chips FStack = 0;
    bool FAllIn = false;
};

struct CardsDealt {
    int FSeat = 0;
    std::string FStreet;
    Cards FCards;
    std::vector<bool> FUp; // true = face up, seen by everyone
};

struct ActionRequired {
    ActionOptions FOptions;
};

struct ActionTaken {
    int FSeat = 0;
    ActionType FType = ActionType::Fold;
    Chips FAmount = 0; // added now
    Chips FBet = 0;    // the seat's total bet this street
    Chips FStack = 0;
    bool FAllIn = false;
    bool FTimedOut = false; // the table acted for a player who ran out of time or is disconnected
};

struct BetReturned {
    int FSeat = 0;
    Chips FAmount = 0;
    Chips FStack = 0;
};

struct StreetStarted {
    std::string FName;
    Cards FBoardCards; // new shared cards (flop, turn, river; a stud community card)
};

struct Pot {
    Chips FAmount = 0;
    std::vector<int> FSeats; // eligible seats
};

struct PotsChanged {
    std::vector<Pot> FPots; // main pot first
};

struct HandShown {
    int FSeat = 0;
    Cards FCards;
    std::vector<bool> FUp;
    std::string FHand; // "Full House, Kings full of Sevens"
    Cards FBestFive;
    std::string FLow; // "8-6-4-2-A"; empty when none or not a hi/lo game
    Cards FLowFive;
};

struct HandMucked {
    int FSeat = 0;
};

enum class WinKind : uint8_t { All, High, Low };

struct PotAwarded {
    int FSeat = 0;
    int FPot = 0; // 0 = main pot
    Chips FAmount = 0;
    WinKind FKind = WinKind::All;
    std::string FHand; // empty when everyone else folded
    Chips FStack = 0;
};

struct HandFinished {
    int64_t FHandId = 0;
    std::vector<SeatStack> FPlayers;
};

// The turn time of the seat to act ran out and its time bank now runs for FSeconds.
struct TimeBankStarted {
    int FSeat = 0;
    int FSeconds = 0;
};

// What a seat owes in blinds changed, or whether its player waits for the big blind.
struct BlindsOwed {
    int FSeat = 0;
    Chips FBigBlind = 0;  // a live big blind owed, 0 none
    Chips FDeadBlind = 0; // a dead small blind owed, 0 none
    bool FWaitForBigBlind = false;
};

struct PlayerBusted {
    int FSeat = 0;
    int64_t FPlayerId = 0;
};

} // namespace ev

using TableEvent =
    std::variant<ev::PlayerSeated, ev::PlayerLeft, ev::SitOutChanged, ev::StackChanged, ev::HandStarted,
                 ev::ForcedBet, ev::CardsDealt, ev::ActionRequired, ev::ActionTaken, ev::BetReturned,
                 ev::StreetStarted, ev::PotsChanged, ev::HandShown, ev::HandMucked, ev::PotAwarded,
                 ev::HandFinished, ev::PlayerBusted, ev::TimeBankStarted, ev::BlindsOwed>;

} // namespace cr
