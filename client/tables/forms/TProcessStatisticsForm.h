#pragma once

#include "core/SlotBindings.h"
#include "tables/SessionStatistics.h"

#include <QTimer>
#include <QWidget>

#include <array>

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QMenu;

// The session statistics of one kind of game as percentages. The popup menu (game
// choice, always on top, copy, reset, preserve, logging) opens from the "Menu" button in
// the top panel (a click, or Tab to it and Space): the application's input filter drops
// right clicks, context-menu events and the menu key before they reach any window.
class TProcessStatisticsForm : public QWidget {
    Q_OBJECT
public:
    explicit TProcessStatisticsForm(QWidget *parent = nullptr);
    ~TProcessStatisticsForm() override;

    void StatisticsShow();
    void StatisticsRefresh();
    // Rebuilds the game items of the menu (what a right-button release did).
    void BuildMenu();
    // Opens the menu at a point of the window.
    void PopupMenu(const QPoint &At);
    void ChangeGameTimerTimer();
    void SaveToClipboardItemClick();
    void ResetButtonClick();

    QLabel *SessionStartNameLabel, *SessionStartLabel;
    QLabel *SessionGamesNameLabel, *SessionGamesLabel;
    QLabel *GamesWonNameLabel, *GamesWonLabel;
    QLabel *ShowdownsWonNameLabel, *ShowdownsWonLabel;
    QLabel *FlopsSeenNameLabel, *FlopsSeenValueLabel;
    QLabel *WinFlopsSeenNameLabel, *WinFlopsSeenValueLabel;
    QLabel *YourActionsLabel;
    std::array<QLabel *, 6> ActionNameLabels{};
    std::array<QLabel *, 6> ActionLabels{};
    QLabel *WhereYouFoldLabel;
    std::array<QLabel *, 6> StatsNameLabels{};
    std::array<QLabel *, 6> StatsValueLabels{};
    QAbstractButton *ResetButton;
    QAbstractButton *MenuButton;
    QMenu *StatisticsPopupMenu;
    QAction *AlwaysOnTopItem, *SaveToClipboardItem, *ResetStatisticsItem;
    QAction *PreserveStatisticsItem, *StatisticsLoggingItem;
    QTimer ChangeGameTimer;
    // The captions the labels show now.
    cr::StatisticsView View;

private:
    void ApplyView();
    void SetChecks();
    QFrame *AddPanel(int X, int Y, int W, int H);
    QLabel *AddLabel(QWidget *Panel, const QString &Name, const QString &Text, int X, int Y, int W);
    int FChosenGame = 0;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TProcessStatisticsForm *ProcessStatisticsForm;
