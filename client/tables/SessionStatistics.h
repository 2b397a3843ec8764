#pragma once

#include "core/TDataList.h"
#include "core/TEventSlot.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>

#include <pugixml.hpp>

namespace cr {

// What the statistics window shows: the captions of its value labels and of the labels
// whose text depends on the game. Refresh fills it; stage pairs after the last one a
// game fills keep their text, so the window passes in what it shows now.
struct StatisticsView {
    QString Caption;
    QString SessionStart;
    QString SessionGames;
    QString GamesWon;
    QString ShowdownsWon;
    QString FlopsSeenName;
    QString FlopsSeen;
    QString WinFlopsSeenName;
    QString WinFlopsSeen;
    // Fold, check, call, bet, raise, re-raise.
    std::array<QString, 6> Actions;
    std::array<QString, 6> StageNames;
    std::array<QString, 6> StageValues;

    StatisticsView();
    // The lines "Copy statistics to clipboard" puts on the clipboard, joined by CR LF.
    QString ClipboardText() const;

    static const std::array<const char *, 6> ActionNames;    // "Fold:" ... "Re-raise:"
    static const std::array<const char *, 6> ActionCounters; // "fold" ... "reraise"
    static const std::array<const char *, 6> StageCaptions;  // "Pre-flop:" ... ""
};

// The player's session statistics: counters per kind of game from the table views'
// "gamestats" messages, kept in FStatistics; preserved in "Statistics.xml" and logged to
// "StatisticsLog.xml" in the data folder when the settings ask for it.
class SessionStatistics : public QObject {
    Q_OBJECT
public:
    explicit SessionStatistics(QObject *parent = nullptr);
    // Saves the statistics.
    ~SessionStatistics() override;

    // The folder the files live in (the data folder unless set).
    void SetFolder(const QString &Folder) { FFolder = Folder; }
    QString FileName() const;
    QString LogFileName() const;

    void LoadStatistics();
    void SaveStatistics();
    void ResetStatistics();
    void StartStatisticsSession();
    void ShowStatistics();
    void SelectStatisticsGame(int PokerType);
    // The view's "gamestats" message, dispatched by its "name".
    void GameStats(const pugi::xml_node &Node);

    // Fills the view for the game shown now.
    void Refresh(StatisticsView &View) const;

    TDataList &Statistics() { return FStatistics; }
    const TDataList &Statistics() const { return FStatistics; }
    int StatisticsPokerType() const { return FStatisticsPokerType; }

    // Whether each of the menu's three settings is on.
    static bool Setting(const char *Name);
    // Inverts a Boolean setting.
    static void ToggleSetting(const char *Name);

    TEventSlot<> OnStatisticsShow;
    TEventSlot<> OnStatisticsRefresh;
    // Asks the server for the recorded hands after a login (default: the parser's request).
    std::function<void()> RequestRecordedHands;

    static constexpr const char *PreserveSetting = "PreserveStatisticsNextSession";
    static constexpr const char *LoggingSetting = "ProcessStatisticsLogging";
    static constexpr const char *OnTopSetting = "SessionStatisticsAlwaysOnTop";

private:
    using Handler = void (SessionStatistics::*)(const pugi::xml_node &);
    void Guarded(const char *Operation, const std::function<void()> &Body) const;
    void Stats_Show(const pugi::xml_node &Node);
    void Stats_GameStarted(const pugi::xml_node &Node);
    void Stats_GameAction(const pugi::xml_node &Node);
    void Stats_GameFinished(const pugi::xml_node &Node);
    void AppendLog();
    // A reloaded file turns "_" in names into blanks; stage counters get theirs back.
    void RestoreStageNames();

    TDataList FStatistics;
    int FStatisticsPokerType = 1;
    QString FFolder;
};

} // namespace cr

// The application's session statistics (null outside its lifetime).
extern cr::SessionStatistics *SessionStats;
