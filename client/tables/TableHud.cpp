/*
 * Gathers per-player HUD figures from the server game actions of each open table and answers the
 * table views with them. The constructor loads the book, installs the default sender, and
 * registers the "gethud" and "attention" view handlers and the game-action observer on the global
 * process module; the destructor removes them and writes pending changes. ObserveAction feeds each
 * element to that table's HudHandTracker (kept in FTables by process id), adds every finished hand
 * to FBook, arms a single-shot save timer and sends a "hud" message for the seated names. Loading,
 * saving and observing run inside Guarded, so an exception is logged and swallowed.
 */
#include "tables/TableHud.h"

#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "tables/TProcessModule.h"
#include "tables/TableWindow.h"

#include <sstream>

// Set by the constructor; the destructor clears it only while it still points at that instance, so
// a newer instance stays registered when an older one is destroyed.
cr::TableHud *TableHudModule = nullptr;

namespace cr {

namespace {

// Only a stored "0" turns a setting off: a missing session module, an empty string, "1" or any
// other text all count as on.
bool SettingOn(const char *Name)
{
    // A setting never written is on.
    return !SessionModule ||
           SessionModule->Settings().GetString(QString::fromLatin1(Name)) != QLatin1String("0");
}

} // namespace

TableHud::TableHud(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TableHud"));
    // With a single shot, a burst of finished hands leads to one write; ObserveAction never
    // restarts a running timer, so the write comes SaveDelayMs after the first unsaved change.
    FSaveTimer.setSingleShot(true);
    connect(&FSaveTimer, &QTimer::timeout, this, &TableHud::SaveTimerTimer);
    // A public std::function, so another sender can replace it; it does nothing while there is no
    // process module.
    SendToView = [](TGameProcess &Process, const QString &Text) {
        if (ProcessModule)
            ProcessModule->Send(Process, Text, false);
    };
    // Loaded before the handlers are registered, so the first "gethud" is answered from the saved
    // figures.
    Load();
    TableHudModule = this;
    if (ProcessModule) {
        // The handlers capture this, which is why the destructor must unregister them before the
        // object goes.
        ProcessModule->SetViewHandler(
            "gethud", [this](TGameProcess &P, const pugi::xml_node &N) { View_GetHud(P, N); });
        ProcessModule->SetViewHandler(
            "attention", [this](TGameProcess &P, const pugi::xml_node &N) { View_Attention(P, N); });
        ProcessModule->OnServerGameAction.Set(
            this, [this](TGameProcess &P, const pugi::xml_node &N) { ObserveAction(P, N); });
    }
}

TableHud::~TableHud()
{
    if (ProcessModule) {
        ProcessModule->SetViewHandler("gethud", nullptr);
        ProcessModule->SetViewHandler("attention", nullptr);
        ProcessModule->OnServerGameAction.Clear();
    }
    // Writes synchronously whatever the still-pending timer would have saved; nothing is written
    // when the book is not dirty.
    SaveTimerTimer();
    if (TableHudModule == this)
        TableHudModule = nullptr;
}

void TableHud::Guarded(const char *Operation, const std::function<void()> &Body) const
{
    try {
        Body();
    } catch (...) {
        Logger.Log(QStringLiteral("TableHud.%1 failed").arg(QLatin1String(Operation)), 1);
    }
}

void TableHud::SetFolder(const QString &Folder)
{
    // Flushes to the old folder's file first, because FileName depends on FFolder and Load then
    // replaces the book's contents.
    SaveTimerTimer();
    FFolder = Folder;
    Load();
}

QString TableHud::FileName() const
{
    // Plain concatenation, so a non-empty Folder must end with its separator: "C:/x/" gives
    // "C:/x/Hud.xml".
    return (FFolder.isEmpty() ? AppOptions::DataDir() : FFolder) + QStringLiteral("Hud.xml");
}

void TableHud::Load()
{
    Guarded("Load", [&] {
        if (FBook.Load(FileName()) == HudBook::Outcome::Damaged)
            Logger.Log(QStringLiteral("Damaged file %1 set aside, the HUD starts empty").arg(FileName()), 1);
    });
}

void TableHud::SaveTimerTimer()
{
    Guarded("Save", [&] {
        if (FBook.Dirty() && !FBook.Save(FileName()))
            Logger.Log(QStringLiteral("TableHud: %1 cannot be written").arg(FileName()), 1);
    });
}

void TableHud::ObserveAction(TGameProcess &Process, const pugi::xml_node &GameAction)
{
    Guarded("ObserveAction", [&] {
        // Replayed hands are not counted, so watching a replay never adds to the figures.
        if (Process.IsReplay())
            return;
        // operator[] creates the tracker on a process's first action.
        HudHandTracker &table = FTables[Process.FProcessID];
        bool handEnded = false;
        for (const pugi::xml_node element : GameAction.children()) {
            if (element.type() != pugi::node_element)
                continue;
            // The tracker is erased, so the reference table is no longer valid; returning at once
            // keeps it from being used and skips the rest of this action.
            if (std::string(element.name()) == "procclose") {
                FTables.erase(Process.FProcessID);
                return;
            }
            // Observe yields one (name, figures) pair per player of each hand it saw finish; any
            // pair marks the hand as ended.
            for (const auto &[name, figures] : table.Observe(element)) {
                FBook.Add(name, figures);
                handEnded = true;
            }
        }
        if (!handEnded)
            return;
        if (!FSaveTimer.isActive())
            FSaveTimer.start(SaveDelayMs);
        if (SendToView)
            SendToView(Process, HudXML(table.SeatedNames()));
    });
}

QString TableHud::HudXML(const std::vector<std::string> &Names) const
{
    pugi::xml_document doc;
    pugi::xml_node hud = doc.append_child("hud");
    // The flag follows the setting when the message is built; the figures are sent either way.
    hud.append_attribute("enabled") = SettingOn(HudEnabledSetting) ? "1" : "0";
    for (const std::string &name : Names) {
        const HudFigures f = FBook.Of(name);
        pugi::xml_node p = hud.append_child("player");
        p.append_attribute("name") = name.c_str();
        p.append_attribute("hands") = f.Hands;
        p.append_attribute("vpip") = f.Vpip;
        p.append_attribute("pfr") = f.Pfr;
        p.append_attribute("threebet") = f.ThreeBet;
        p.append_attribute("threebetchances") = f.ThreeBetChances;
        p.append_attribute("aggressive") = f.Aggressive;
        p.append_attribute("calls") = f.Calls;
        p.append_attribute("sawflop") = f.SawFlop;
        p.append_attribute("showdowns") = f.Showdowns;
    }
    std::ostringstream out;
    // Raw format without a declaration gives a one-line message with no XML header.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

void TableHud::View_GetHud(TGameProcess &Process, const pugi::xml_node &Node)
{
    std::vector<std::string> names;
    // Empty names are skipped and at most 10 names are kept; with 12 named players, only the first
    // 10 get figures. Duplicates are not removed.
    for (const pugi::xml_node p : Node.children("player"))
        if (const std::string name = p.attribute("name").as_string(); !name.empty() && names.size() < 10)
            names.push_back(name);
    if (SendToView)
        SendToView(Process, HudXML(names));
}

void TableHud::View_Attention(TGameProcess &Process, const pugi::xml_node &)
{
    // Needs both the table's window and the alerts setting; otherwise the message is ignored.
    if (Process.FForm && SettingOn(TableAlertsSetting))
        Process.FForm->AskAttention();
}

} // namespace cr
