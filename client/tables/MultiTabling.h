#pragma once

#include "tables/ActionQueue.h"

#include <QObject>
#include <QString>

class TGameProcess;
class TProcessModule;

namespace cr {

// Playing several tables at once: each table's view says when it starts and stops waiting
// for the player ("actiondue"); the table that waits is brought to the front and outlined
// (setting "ActionAlert": "front", "outline" or "off"), and the next-table key ("nexttable")
// moves the focus to the table that has waited longest. A table is never brought to the
// front while the focused table itself waits for the player, so a key meant for one table
// cannot land on another.
class MultiTabling : public QObject {
    Q_OBJECT
public:
    // Serves the two view messages of Module's tables.
    explicit MultiTabling(TProcessModule &Module);

    void ActionDue(TGameProcess &Process, bool Due);
    void NextTable(TGameProcess &From);
    const ActionQueue &Queue() const { return FQueue; }
    // The alert mode in use (the setting, checked).
    QString AlertMode() const;

private:
    void Prune();
    TGameProcess *ActiveTable() const;

    TProcessModule &FModule;
    ActionQueue FQueue;
};

} // namespace cr
