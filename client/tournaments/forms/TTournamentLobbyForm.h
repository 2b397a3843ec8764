#pragma once

#include "core/TCurrency.h"
#include "tournaments/TournamentLobbyWindow.h"
#include "tournaments/forms/TTournamentInfoForm.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidgetItem;
class TTournamentModule;

namespace cr {
class TournamentListView;
}

// The window of one open tournament: its description and prize texts, its tables with
// their players, the list of all players with the user's own row kept in view, and the
// buttons to register, unregister, log in, see the levels, watch a table, see a player,
// go back to the main lobby, buy a rebuy or add-on and switch automatic rebuys. Every
// action goes through the tournament module with the window's tournament id; several
// of these windows can be open at once.
class TTournamentLobbyForm : public QWidget, public cr::TournamentLobbyWindow {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 783;
    static constexpr int ClientHeight = 518;
    static constexpr int CurrentPlayerInterval = 300;
    static constexpr int RebuyInterval = 500;
    // Prize lines shown without scrolling, and shown at once while scrolling.
    static constexpr int PrizeLinesAtOnce = 7;
    static constexpr int PrizeLinesScrolled = 6;
    static const QColor CurrentPlayerColour;

    TTournamentLobbyForm(TTournamentModule &Module, int TournamentID, const QString &Name,
                         QWidget *parent = nullptr);
    ~TTournamentLobbyForm() override;

    // cr::TournamentLobbyWindow
    void ShowTournamentLobby(const cr::TournamentButtonState &State) override;
    void UpdateButtons(const cr::TournamentButtonState &State) override;
    void SetInfo(const QString &Base, const QString &Advanced, int WinnersCount, TCurrency PrizePool,
                 const QString &PageAddress, const QString &PrizeRules, const QString &PrizeLines) override;
    void FillTables(const TDataList &Tables) override;
    void FillTablePlayers(int TableID, const TDataList &Players) override;
    void FillPlayers(const TDataList &Players) override;
    void EnableAddOn() override;
    void ShowTournamentInfo(int TournamentID, const QString &StartingChips, const TDataList *Prizes,
                            const TDataList *Levels) override;
    void HideLobby() override;
    bool IsLobbyVisible() const override;

    int TournamentID() const { return FTournamentID; }
    // The prize label's lines: scroll up, down, to the top.
    void PrizeUpButtonClick();
    void PrizeDownButtonClick();
    void PrizeTopButtonClick();
    int FirstPrizeLine() const { return FFirstPrizeLine; }
    // Keeps the user's row in view (every 300 ms and after each refill or scroll).
    void PlaceCurrentPlayer();
    void CurrentPlayerTimerTimer();
    void RebuyTimerTimer();
    QTimer &CurrentPlayerTimer() { return FCurrentPlayerTimer; }
    QTimer &RebuyTimer() { return FRebuyTimer; }
    TTournamentInfoForm *InfoForm() const { return FInfoForm; }

    // Control events.
    void TableSelectionChanged();
    void ObserveTableButtonClick();
    void ViewPlayerDetailsButtonClick();
    void AddonButtonClick();
    void AutoRebuyCheckBoxClick();

    QLabel *MainInfoLabel;
    QLabel *AdvancedInfoLabel;
    QLabel *PrizesInfoLabel;
    QLabel *PrizePoolInfoLabel;
    QPushButton *PrizeUpButton;
    QPushButton *PrizeDownButton;
    QPushButton *PrizeTopButton;
    QFrame *TeHeaderPanel1;
    QFrame *TeHeaderPanel2;
    QFrame *TeHeaderPanel3;
    cr::TournamentListView *TableListView;
    cr::TournamentListView *TablePlayerListView;
    cr::TournamentListView *PlayerListView;
    QFrame *CurrentPlayerPanel;
    QLabel *CurrentPlayerNoLabel;
    QLabel *CurrentPlayerNameLabel;
    QLabel *CurrentPlayerAmountLabel;
    QWidget *TournamentLobbyButtonsBackgroundPanel;
    QPushButton *LoginButton;
    QPushButton *RegisterButton;
    QPushButton *UnRegisterButton;
    QPushButton *TournamentInfoButton;
    QPushButton *ObserveTableButton;
    QPushButton *ViewPlayerDetailsButton;
    QPushButton *Image1;
    QPushButton *ViewLobbyButton;
    QPushButton *AddonButton;
    QCheckBox *AutoRebuyCheckBox;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    void BuildInfoArea();
    void BuildLists();
    void BuildButtons();
    void ShowPrizes();
    void ShowPlayerDetailsOf(const cr::TournamentListView *List);

    TTournamentModule &FModule;
    int FTournamentID = 0;
    QString FName;
    cr::TournamentButtonState FButtons;
    QStringList FPrizeLines;
    int FFirstPrizeLine = 0;
    TCurrency FPrizePool;
    int FPlacesPaid = 0;
    QString FPageAddress;
    int FCurrentPlayerIndex = -1;
    int FPlayerListTop = 0;
    int FPlayerListHeight = 0;
    bool FBusy = false;
    QPointer<TTournamentInfoForm> FInfoForm;
    QTimer FCurrentPlayerTimer;
    QTimer FRebuyTimer;
};
