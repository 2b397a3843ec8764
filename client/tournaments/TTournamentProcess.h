#pragma once

#include "core/TCurrency.h"
#include "tournaments/TournamentLobbyWindow.h"

#include <QString>

#include <memory>

class TDataList;

// One tournament whose lobby the player has opened: what the server's tournament replies
// said of it, its tables and players, its levels and base prizes, the player's own
// choices, and its lobby window. The tournament module creates and frees it and drives
// every field; the class only guarantees that freeing it takes its window down first.
class TTournamentProcess {
public:
    // FOpenState while the first replies are awaited, and once the lobby window is open.
    static constexpr unsigned char OpeningState = 2;
    static constexpr unsigned char OpenState = 5;
    // FType of a private tournament (registration asks for its password).
    static constexpr int PrivateType = 3;
    // FState while registration is open.
    static constexpr int RegisteringState = 2;

    TTournamentProcess(int TournamentID, const QString &Name);
    TTournamentProcess(const TTournamentProcess &) = delete;
    TTournamentProcess &operator=(const TTournamentProcess &) = delete;
    ~TTournamentProcess();

    // Whether the user is among FPlayers.
    bool HasPlayer(int UserID) const;
    // The flags of the lobby window's buttons; Logged comes from the user module.
    cr::TournamentButtonState ButtonState(bool Logged) const;

    int FTournamentID = 0;
    QString FName;
    int FType = 0;
    int FState = 0;
    QString FStartingChips;
    TCurrency FBuyIn;
    TCurrency FFee;
    int FCurrencyID = 1;
    bool FRegistered = false;
    QString FBaseInfo;
    QString FAdvancedInfo;
    QString FPrizeRules;
    QString FPrizePoolInfo;
    TCurrency FPrizePool;
    int FWinnersCount = 0;
    std::unique_ptr<TDataList> FTables;
    std::unique_ptr<TDataList> FPlayers;
    std::unique_ptr<TDataList> FLevels;
    std::unique_ptr<TDataList> FPrizes;
    std::unique_ptr<cr::TournamentLobbyWindow> FLobbyForm;
    unsigned char FOpenState = OpeningState;
    int FReplyCount = 0;
    int FSelectedTable = 0;
    bool FAutoRebuy = false;
    int FRebuyCount = 0;
    bool FRebuyAllowed = false;
    bool FAddOnAllowed = false;
};
