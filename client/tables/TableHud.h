#pragma once

#include "tables/HudBook.h"
#include "tables/HudHandTracker.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

class TGameProcess;

namespace cr {

// The table HUD and the turn alerts of the open tables. It reads every hand of every open table
// from the server's game actions (HudHandTracker), adds each finished hand to the players'
// figures (HudBook, "Hud.xml" in the data folder, saved a few seconds after a change and at
// shutdown) and tells the table's view the figures of its players after each hand and whenever
// the view asks ("gethud"). A view's "attention" (the player's turn, the time bank, the last
// seconds) flashes the table's window unless the player switched the alerts off.
class TableHud : public QObject {
    Q_OBJECT
public:
    // Settings (through the settings store): "1" on, "0" off; both on by default.
    static constexpr const char *HudEnabledSetting = "HudEnabled";
    static constexpr const char *TableAlertsSetting = "TableAlerts";
    static constexpr int SaveDelayMs = 5000;

    // Joins the global process module (its server game actions and view messages).
    explicit TableHud(QObject *parent = nullptr);
    // Saves what changed.
    ~TableHud() override;

    void SetFolder(const QString &Folder);
    QString FileName() const;
    const HudBook &Book() const { return FBook; }

    // One server game action of a running table.
    void ObserveAction(TGameProcess &Process, const pugi::xml_node &GameAction);
    // View messages.
    void View_GetHud(TGameProcess &Process, const pugi::xml_node &Node);
    void View_Attention(TGameProcess &Process, const pugi::xml_node &Node);
    // The "hud" message for these players.
    QString HudXML(const std::vector<std::string> &Names) const;

    // Named timer handler: writes the book.
    void SaveTimerTimer();

    // Where messages for a view go; by default the process module's queue.
    std::function<void(TGameProcess &, const QString &)> SendToView;

private:
    void Guarded(const char *Operation, const std::function<void()> &Body) const;
    void Load();

    HudBook FBook;
    std::map<int, HudHandTracker> FTables; // process id -> its hands
    QString FFolder;
    QTimer FSaveTimer;
};

} // namespace cr

extern cr::TableHud *TableHudModule;
