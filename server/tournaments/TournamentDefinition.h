#pragma once
#include "lobby/LobbyListing.h"
#include "tournaments/BlindSchedule.h"

#include <cstdint>
#include <string>

namespace cr {

// How one tournament is set up: what the lobby lists plus the rules of play and money.
struct TournamentDefinition {
    enum Type { Scheduled = 1, Satellite = 2, Private = 3, SitAndGo = 4, MiniTourney = 5 };

    LobbyTournament Listing; // id, kind, name, game, limit, currency, buy-in, fee, start, cap
    int TypeId = SitAndGo;
    int Seats = 6; // per table
    Chips StartingChips = 1500;
    int LevelSeconds = 180;
    int LevelCount = 20;
    int AnteFromLevel = 4;
    int BreakEvery = 0; // levels between breaks; 0: none
    int BreakSeconds = 0;
    int RebuyLevels = 0; // rebuys allowed during the first levels; 0: a freezeout
    int MaxRebuys = 0;
    bool AddOn = false;             // one add-on at the first break
    std::string PasswordHash;       // private tournaments: "iterations:salt:digest" in hex
    int RobotField = 0;             // robots that register at the start of a scheduled tournament
    bool RobotsFill = false;        // robots take the free places of a sit & go once a person registers
    std::int64_t RepeatEveryMs = 0; // scheduled: the next one starts this much later

    BlindSchedule Blinds() const
    {
        return BlindSchedule::Standard(LevelCount, LevelSeconds, AnteFromLevel, BreakEvery, BreakSeconds);
    }
    bool Rebuys() const { return RebuyLevels > 0 && MaxRebuys > 0; }
};

} // namespace cr
