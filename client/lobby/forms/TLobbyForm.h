#pragma once

#include "core/SlotBindings.h"
#include "lobby/forms/LobbyColumnLayout.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <vector>

class QAction;
class QHeaderView;
class QLabel;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QWidget;

namespace cr {
class LobbyBackdrop;
class ProcessInfoPanel;
class ProcessListView;
} // namespace cr

// The lobby window: the client's main window once the connection is synchronised.
// It shows the summary counters and the server time, one button per subcategory of
// the current category, the process list of the chosen subcategory with its sortable
// header, the details of the selected process, the buttons that open a table, a
// tournament lobby, a waiting list or the cashier, and the main menu. Everything it
// shows comes from the lobby module, whose notifications it answers; everything it
// does goes through the lobby module's operations and numbered commands.
class TLobbyForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 779;
    static constexpr int ClientHeight = 525;
    static constexpr int HeaderWidth = 512;
    static constexpr int MenuPopupInterval = 5;
    // Room a header caption needs besides its text: padding and border, and the sort
    // glyph on the sorted column.
    static constexpr int HeaderTextRoom = 12;
    static constexpr int HeaderSortedRoom = 26;

    explicit TLobbyForm(QWidget *Parent = nullptr);
    ~TLobbyForm() override;

    // Notification handlers.
    void StartWork();
    void StopWork();
    void ShowLobbyWindow();
    void UpdateCaption();
    // The player line: the logged-in player and his available play chips and cash.
    void UpdatePlayerLine();
    static QString PlayerLineText();
    void UpdateSummary();
    void BuildSubCategoryButtons();
    void UpdateProcessList();
    void DrawProcessInfo();

    void SubCategoryButtonClick(QPushButton *Button);
    void UpdateKindControls();
    void BuildListHeader();
    // What each column's caption and texts need, in pixels.
    std::vector<int> NeededColumnWidths() const;
    void ApplyColumnLimits();
    void DrawProcessList();
    // Selects row Row of the list (clamped) and scrolls it into sight.
    void SelectRow(int Row);
    void MoveSelection(cr::LobbyColumnLayout::Move Key);
    void RefreshList();

    void GoToTableButtonClick();
    void TournamentLobbyButtonClick();
    void WaitingListButtonClick();
    void CashierButtonClick();
    void BlackJackButtonClick();
    void MasterTournamentIDLabelClick(int TournamentID);
    void HeaderSectionClick(int Section);
    void HeaderSectionResize(int Section);

    // Menu states from the settings and the login; runs at once on a menu's opening
    // and again from MenuPopupTimer.
    void MenuPopupTimerTimer();

    // The user module's caption suffix (the logged-in player); empty when not set.
    std::function<QString()> CaptionSuffix;
    // Shows the welcome message unless the player turned it off; set by that window.
    std::function<void()> ShowWelcomeIfWanted;
    // Opens the customer support window (Help menu); set by that window.
    std::function<void()> ShowCustomerSupport;
    // Opens the hand-history export window (Requests menu); set where the client is wired.
    std::function<void()> ShowHandHistoryExport;
    // Shows the blackjack welcome window; set by that window.
    std::function<void()> ShowBlackJackWelcome;

    // Read access for tests and the screenshots.
    cr::ProcessListView *ProcessList() const { return FProcessList; }
    cr::ProcessInfoPanel *ProcessInfo() const { return FProcessInfo; }
    QHeaderView *ListHeader() const { return FHeader; }
    QHeaderView *ProcessInfoHeader() const { return FInfoHeader; }
    const std::vector<QPushButton *> &SubCategoryButtons() const { return FSubCategoryButtons; }
    QPushButton *WaitingListButton() const { return FWaitingListButton; }
    QLabel *TotalPlayersLabel() const { return FTotalPlayersLabel; }
    QLabel *TotalTablesLabel() const { return FTotalTablesLabel; }
    QLabel *ServerTimeLabel() const { return FServerTimeLabel; }
    QLabel *PlayerLabel() const { return FPlayerLabel; }
    QAction *MenuItem(const QString &Name) const;
    QTimer &MenuPopupTimer() { return FMenuPopupTimer; }
    int TopRow() const;
    int RowsPerPage() const;
    int ShownSubCategory() const { return FShownSubCategory; }
    std::vector<int> ColumnWidths() const;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CreateControls(QWidget *Client);
    void CreateButtons(QWidget *Client);
    void CreateMenus();
    QPushButton *CreateSkinnedButton(QWidget *Parent, const QString &Name, const QString &Caption,
                                     const QString &ThemeObject, const QRect &Place);
    void ApplicationStateChanged(Qt::ApplicationState State);
    void ApplyKindButtonSettings();

    cr::LobbyBackdrop *FBackdrop = nullptr;
    QLabel *FTotalPlayersLabel = nullptr;
    QLabel *FTotalTablesLabel = nullptr;
    QLabel *FServerTimeLabel = nullptr;
    QLabel *FPlayerLabel = nullptr;
    QLabel *FSubCategoryPlayersLabel = nullptr;
    QLabel *FSubCategoryTableLabel = nullptr;
    QWidget *FSubCategoryPanel = nullptr;
    QHeaderView *FHeader = nullptr;
    QStandardItemModel *FHeaderModel = nullptr;
    cr::ProcessListView *FProcessList = nullptr;
    cr::ProcessInfoPanel *FProcessInfo = nullptr;
    QHeaderView *FInfoHeader = nullptr;
    QStandardItemModel *FInfoHeaderModel = nullptr;
    QPushButton *FGoToTableButton = nullptr;
    QPushButton *FTournamentLobbyButton = nullptr;
    QPushButton *FWaitingListButton = nullptr;
    QPushButton *FCashierButton = nullptr;
    QWidget *FBlackJackPanel = nullptr;
    QPushButton *FBlackJackButton = nullptr;
    QPushButton *FFixedLimitButton = nullptr;
    QPushButton *FNoLimitButton = nullptr;
    QPushButton *FPlayMoneyButton = nullptr;
    QPushButton *FLoyalityPokerButton = nullptr;
    std::vector<QPushButton *> FTournamentButtons;
    std::vector<QPushButton *> FSubCategoryButtons;
    std::vector<QMenu *> FMenus;
    QTimer FMenuPopupTimer;

    int FShownSubCategory = 0;
    int FMasterTournamentID = 0;
    bool FBusy = false;
    bool FClosable = false;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The one lobby window of the client (null outside its lifetime).
extern TLobbyForm *LobbyForm;
