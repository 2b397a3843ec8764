/*
 * Builds a tournament's record with empty tables, players, levels and prizes lists, answers
 * whether a user is among its players, and copies its flags into the lobby window's button state.
 */
#include "tournaments/TTournamentProcess.h"

#include "core/TDataList.h"

TTournamentProcess::TTournamentProcess(int TournamentID, const QString &Name)
    : FTournamentID(TournamentID), FName(Name), FTables(std::make_unique<TDataList>()),
      FPlayers(std::make_unique<TDataList>()), FLevels(std::make_unique<TDataList>()),
      FPrizes(std::make_unique<TDataList>())
{
}

TTournamentProcess::~TTournamentProcess()
{
    // The window goes before the lists it may still show.
    FLobbyForm.reset();
}

bool TTournamentProcess::HasPlayer(int UserID) const
{
    // A user id of 0 or below never counts as a player, even if a row is keyed so.
    return UserID > 0 && FPlayers->FindChild(UserID) != nullptr;
}

cr::TournamentButtonState TTournamentProcess::ButtonState(bool Logged) const
{
    cr::TournamentButtonState state;
    state.Name = FName;
    state.Logged = Logged;
    state.AddOnAllowed = FAddOnAllowed;
    state.AutoRebuy = FAutoRebuy;
    state.RebuyAllowed = FRebuyAllowed;
    state.State = FState;
    state.Type = FType;
    state.Registered = FRegistered;
    return state;
}
