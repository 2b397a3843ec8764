#pragma once

#include "core/TCurrency.h"

#include <QString>

class TDataList;

namespace cr {

// The flags a tournament lobby window decides its buttons by.
struct TournamentButtonState {
    QString Name;
    bool Logged = false;
    bool AddOnAllowed = false;
    bool AutoRebuy = false;
    bool RebuyAllowed = false;
    int State = 0;
    int Type = 0;
    bool Registered = false;
};

// What the tournament module needs of the lobby window of one tournament. The window
// (TTournamentLobbyForm) implements it in the windows library; module tests implement it
// with a recording stand-in. The module owns the window through this interface.
class TournamentLobbyWindow {
public:
    virtual ~TournamentLobbyWindow() = default;

    // Caption, buttons, centred when not yet visible, shown and brought forward.
    virtual void ShowTournamentLobby(const TournamentButtonState &State) = 0;
    virtual void UpdateButtons(const TournamentButtonState &State) = 0;
    virtual void SetInfo(const QString &Base, const QString &Advanced, int WinnersCount, TCurrency PrizePool,
                         const QString &PageAddress, const QString &PrizeRules,
                         const QString &PrizeLines) = 0;
    virtual void FillTables(const TDataList &Tables) = 0;
    virtual void FillTablePlayers(int TableID, const TDataList &Players) = 0;
    virtual void FillPlayers(const TDataList &Players) = 0;
    virtual void EnableAddOn() = 0;
    // Levels and Prizes are the tournament's items of the module's level and prize trees.
    virtual void ShowTournamentInfo(int TournamentID, const QString &StartingChips, const TDataList *Prizes,
                                    const TDataList *Levels) = 0;
    virtual void HideLobby() = 0;
    virtual bool IsLobbyVisible() const = 0;
};

} // namespace cr
