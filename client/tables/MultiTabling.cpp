/*
 * Serves the actiondue and nexttable view messages of a process module and keeps an ActionQueue of
 * the tables that wait for the player. ActionDue records a table's state and then alerts its
 * window; the window is brought forward only in front mode and when the focused table is not
 * waiting itself. NextTable asks the queue for the table after the given one and focuses it. Both
 * first prune queue entries whose process has gone.
 */
#include "tables/MultiTabling.h"

#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "tables/TProcessModule.h"
#include "tables/TablePreferences.h"
#include "tables/TableWindow.h"

namespace cr {

MultiTabling::MultiTabling(TProcessModule &Module) : QObject(&Module), FModule(Module)
{
    FModule.SetViewHandler("actiondue", [this](TGameProcess &Process, const pugi::xml_node &Node) {
        // Only a value of 1 means due; any other value, a missing one included, ends the wait.
        ActionDue(Process, Node.attribute("value").as_int() == 1);
    });
    FModule.SetViewHandler("nexttable",
                           [this](TGameProcess &Process, const pugi::xml_node &) { NextTable(Process); });
}

QString MultiTabling::AlertMode() const
{
    const QString mode =
        SessionModule ? TablePreferences::Value(SessionModule->Settings(), TablePreferences::ActionAlert)
                      : TablePreferences::Default(TablePreferences::ActionAlert);
    // Any other stored value, unknown or mistyped, falls back to front.
    if (mode == QLatin1String("off") || mode == QLatin1String("outline"))
        return mode;
    return QStringLiteral("front");
}

TGameProcess *MultiTabling::ActiveTable() const
{
    for (const auto &process : FModule.Processes())
        if (process->FForm && process->FForm->IsActiveTable())
            return process.get();
    return nullptr;
}

void MultiTabling::Prune()
{
    const std::vector<int> waiting = FQueue.Waiting();
    for (int table : waiting)
        if (!FModule.FindProcess(table, 0))
            FQueue.Remove(table);
}

void MultiTabling::ActionDue(TGameProcess &Process, bool Due)
{
    // Replays are kept out of the queue and are never alerted.
    if (Process.IsReplay())
        return;
    Prune();
    FQueue.SetDue(Process.FProcessID, Due);
    if (!Process.FForm)
        return;
    const QString mode = AlertMode();
    const TGameProcess *active = ActiveTable();
    // The player deciding at the focused table keeps the keyboard there.
    const bool busyElsewhere = active && active != &Process && FQueue.IsDue(active->FProcessID);
    const bool front = Due && mode == QLatin1String("front") && !busyElsewhere;
    // In outline mode a due table is alerted but not brought forward; a table no longer due gets
    // no alert.
    Process.FForm->AlertTable(Due && mode != QLatin1String("off"), front);
}

void MultiTabling::NextTable(TGameProcess &From)
{
    Prune();
    const int next = FQueue.Next(From.FProcessID);
    // A next of 0 is taken as no waiting table, and then nothing is focused.
    TGameProcess *target = next ? FModule.FindProcess(next, 0) : nullptr;
    Logger.Log(QStringLiteral("MultiTabling: next table from %1 is %2").arg(From.FProcessID).arg(next), 3,
               true);
    if (target && target->FForm)
        target->FForm->FocusTable();
}

} // namespace cr
