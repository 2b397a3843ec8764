// The lobby window's main menu and its refresh.
#include "lobby/forms/TLobbyForm.h"

#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "lobby/TLobbyModule.h"

#include "ui/forms/TOptionsForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <map>

namespace {

// One menu item: its object name, caption, lobby command (0: none) and state.
struct MenuItemDef {
    const char *Name;
    const char *Caption;
    // A positive command goes to LobbyModule->ExecuteCommand, 0 means no action, and the negative
    // constants below pick client-side handlers.
    int Command;
    // Hidden items are still created, just invisible. SendLogFileItem is later shown or hidden by
    // MenuPopupTimerTimer.
    bool Hidden = false;
    bool Disabled = false;
    bool Checkable = false;
    // The submenu the item sits in (its caption), or none.
    const char *SubMenu = nullptr;
};

struct MenuDef {
    const char *Name;
    const char *Caption;
    bool Hidden;
    // Items appear in vector order.
    std::vector<MenuItemDef> Items;
};

// The network status page is the session module's, and the customer support window is
// opened by the lobby window itself: neither is a numbered command.
constexpr int NetworkStatusCommand = -1;
constexpr int CustomerSupportCommand = -2;
// The hand-history export is the recorded hands' window, opened here too.
constexpr int ExportHandHistoriesCommand = -3;
// The Options window is the client's own too.
constexpr int OptionsWindowCommand = -4;

const std::vector<MenuDef> &Menus()
{
    // The table is built once. Its order gives the order of the menu bar and of each menu's items.
    // Entries that give only a name, caption and command keep the default flags and no submenu.
    static const std::vector<MenuDef> menus{
        {"LobbyMenu",
         "Lobby",
         false,
         {{"LoginItem", "Login...", 2},
          {"CashierItem", "Cashier...", 4},
          {"LogOffItem", "Log Off And Exit", 1}}},
        {"AccountMenu",
         "Account",
         false,
         {{"CreateNewAccountItem", "Create New Account...", 3},
          {"ValidateEmailItem", "Change And Validate Your Email Box...", 19},
          {"ChangePlayerLogoItem", "Change Player Logo...", 18},
          {"ChangePasswordItem", "Change Password...", 21, false, false, false, "Change Account"},
          {"ChangeMailingAddressItem", "Change Mailing Address...", 20, false, false, false,
           "Change Account"},
          {"ChangeProfileItem", "Change Profile...", 17, false, false, false, "Change Account"},
          {"GetMorePlayChipsItem", "Get More Play Chips", 44}}},
        {"RequestsMenu",
         "Requests",
         false,
         {{"RecordedHandsItem", "Recorded Hands...", 12},
          {"HandHistoryItem", "Hand History...", 13},
          {"TransferFundsItem", "Transfer Funds...", 15},
          {"ViewStatisticsItem", "View Statistics...", 14},
          {"ExportHandHistoriesItem", "Export Hand Histories...", ExportHandHistoriesCommand},
          {"FindPlayerItem", "Find Player...", 16}}},
        {"OptionsMenu",
         "Options",
         false,
         {{"OptionsWindowItem", "Options...", OptionsWindowCommand},
          {"Use4ColorDeckItem", "Use 4 Color Deck", 22, false, false, true},
          {"EnableAnimationItem", "Enable Animation", 23, false, false, true},
          {"EnableSoundsItem", "Enable Sounds", 25, false, false, true},
          {"HideFullTablesItem", "Hide Full Tables", 43, false, false, true},
          {"HideRunningTournamentsItem", "Hide Running Tournaments", 42, false, false, true},
          {"HideCompletedTournamentsItem", "Hide Completed Tournaments", 41, false, false, true}}},
        {"LeaderBoardMenu",
         "Tournament Leader Board",
         false,
         {{"ThisWeekItem", "This Week", 34},
          {"ThisMonthItem", "This Month", 35},
          {"ThisYearItem", "This Year", 36},
          {"PreviousWeekItem", "Previous Week", 37},
          {"PreviousMonthItem", "Previous Month", 38},
          {"PreviousYearItem", "Previous Year", 39},
          {"LeaderPointsItem", "Tournament Leader Points...", 0, true}}},
        {"HelpMenu",
         "Help",
         false,
         {{"FAQItem", "Frequently Asked Questions", 27},
          {"GameRulesItem", "Game Rules", 28},
          {"TipOfTheDayItem", "Tip Of The Day", 29},
          {"WhatsNewItem", "What's New", 31},
          {"WhyChooseItem", "Why Choose CorvalenPoker", 32},
          {"DisplayNewsItem", "Display \"CorvalenPoker News\" window", 30},
          {"ContactSupportItem", "Contact Customer Support..", CustomerSupportCommand},
          {"NetworkStatusItem", "Network Status..", NetworkStatusCommand},
          {"SendLogFileItem", "Send Log File", 46, true},
          {"AboutItem", "About CorvalenPoker...", 33}}},
    };
    return menus;
}

// Option items and the settings that check them.
const std::vector<std::pair<const char *, const char *>> &CheckedItems()
{
    // Each pair names a checkable option item and the boolean setting that checks it. Both strings
    // must match the menu table and the stored setting keys exactly.
    static const std::vector<std::pair<const char *, const char *>> items{
        {"Use4ColorDeckItem", "Use4ColorsDeck"},
        {"EnableAnimationItem", "EnableAnimation"},
        {"EnableSoundsItem", "EnableSounds"},
        {"HideCompletedTournamentsItem", "HideCompletedTournament"},
        {"HideRunningTournamentsItem", "HideRunningTournamens"},
        {"HideFullTablesItem", "HideFullTables"},
    };
    return items;
}

} // namespace

void TLobbyForm::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    for (const MenuDef &def : Menus()) {
        QMenu *menu = bar->addMenu(QString::fromUtf8(def.Caption));
        menu->setObjectName(QString::fromUtf8(def.Name));
        menu->menuAction()->setVisible(!def.Hidden);
        // The item states are refreshed on opening and once more just after.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            MenuPopupTimerTimer();
            FMenuPopupTimer.start();
        });
        // The map is per menu, so items naming the same submenu caption, like the three "Change
        // Account" items, share one submenu created for the first of them.
        std::map<QString, QMenu *> subMenus;
        for (const MenuItemDef &item : def.Items) {
            QMenu *into = menu;
            if (item.SubMenu) {
                QMenu *&sub = subMenus[QString::fromUtf8(item.SubMenu)];
                if (!sub)
                    sub = menu->addMenu(QString::fromUtf8(item.SubMenu));
                into = sub;
            }
            QAction *action = into->addAction(QString::fromUtf8(item.Caption));
            action->setObjectName(QString::fromUtf8(item.Name));
            action->setVisible(!item.Hidden);
            action->setEnabled(!item.Disabled);
            action->setCheckable(item.Checkable);
            // The command is copied so the lambda below can capture it by value.
            const int command = item.Command;
            if (command == NetworkStatusCommand) {
                connect(action, &QAction::triggered, this, [] {
                    // SessionModule is checked when the item is triggered, not when the menu is
                    // built.
                    if (SessionModule)
                        SessionModule->ShowNetworkStatus();
                });
            } else if (command == CustomerSupportCommand) {
                connect(action, &QAction::triggered, this, [this] {
                    if (ShowCustomerSupport)
                        ShowCustomerSupport();
                });
            } else if (command == ExportHandHistoriesCommand) {
                connect(action, &QAction::triggered, this, [this] {
                    if (ShowHandHistoryExport)
                        ShowHandHistoryExport();
                });
            } else if (command == OptionsWindowCommand) {
                connect(action, &QAction::triggered, this, [] { TOptionsForm::Open(); });
            } else if (command > 0) {
                connect(action, &QAction::triggered, this, [command] {
                    if (LobbyModule)
                        LobbyModule->ExecuteCommand(command);
                });
            }
        }
        FMenus.push_back(menu);
    }
}

QAction *TLobbyForm::MenuItem(const QString &Name) const
{
    // The search is linear through each menu's QAction children, which by default includes actions
    // inside its submenus. It returns the first action with that object name, or null.
    for (QMenu *menu : FMenus)
        for (QAction *action : menu->findChildren<QAction *>())
            if (action->objectName() == Name)
                return action;
    return nullptr;
}

void TLobbyForm::MenuPopupTimerTimer()
{
    // Stopping here means a timer start from aboutToShow leads to exactly one more run.
    FMenuPopupTimer.stop();
    // Logged in means the user hook exists and returns a non-zero user ID.
    const bool loggedIn = LobbyModule && LobbyModule->Hooks().UserID && LobbyModule->Hooks().UserID() != 0;
    // MenuItem's result is used directly, so these names must exist in the Menus() table.
    MenuItem(QStringLiteral("CreateNewAccountItem"))->setEnabled(!loggedIn);
    MenuItem(QStringLiteral("LoginItem"))->setEnabled(!loggedIn);
    // Play chips are topped up on the logged-in player's balance.
    MenuItem(QStringLiteral("GetMorePlayChipsItem"))->setEnabled(loggedIn);
    // Without the session module the option checks and the log item keep their previous states.
    if (!SessionModule)
        return;
    const TDataList &settings = SessionModule->Settings();
    for (const auto &[item, setting] : CheckedItems())
        MenuItem(QLatin1String(item))->setChecked(settings.GetBoolean(QLatin1String(setting)));
    const QString code = settings.GetString(QLatin1String(TSettingsStore::LoggingCode));
    // The log item shows only when the logging code is non-empty and equals the diagnostics code,
    // and the Logging setting is "1". A mismatch or an empty logging code keeps it hidden.
    const bool logUpload = !code.isEmpty() &&
                           code == settings.GetString(QLatin1String(TSettingsStore::DiagnosticsCode)) &&
                           settings.GetString(QStringLiteral("Logging")) == QLatin1String("1");
    MenuItem(QStringLiteral("SendLogFileItem"))->setVisible(logUpload);
}
