/*
 * Shows the statistics of the global SessionStats in a fixed-size window of labels on four panels,
 * with a reset button and a popup menu. StatisticsRefresh asks SessionStats to fill the View
 * member, and ApplyView copies its strings into the labels; SessionStats's OnStatisticsShow and
 * OnStatisticsRefresh signals drive these refreshes. Menu toggles flip static SessionStatistics
 * settings and reshow the window, while a game picked in the menu reaches SelectStatisticsGame
 * through a short timer.
 */
#include "tables/forms/TProcessStatisticsForm.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

TProcessStatisticsForm *ProcessStatisticsForm = nullptr;

namespace {
constexpr int RowHeight = 13;
constexpr int ListRowHeight = 12;
} // namespace

TProcessStatisticsForm::TProcessStatisticsForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ProcessStatisticsForm"));
    setWindowTitle(QStringLiteral("CorvalenPoker - Statistics"));
    // The panels fill this height exactly: 34 for the top, 58 for the middle and 89 for the lists,
    // with one-pixel gaps at y 34 and y 93.
    resize(300, 183);
    TThemeEngineModule::SetWindowStyle(this);
    TThemeEngineModule::FixWindowSize(this);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    QFrame *top = AddPanel(0, 0, 300, 34);
    SessionStartNameLabel =
        AddLabel(top, QStringLiteral("SessionStartNameLabel"), QStringLiteral("Session start:"), 4, 3, 90);
    SessionStartLabel = AddLabel(top, QStringLiteral("SessionStartLabel"), QString(), 96, 3, 132);
    SessionGamesNameLabel =
        AddLabel(top, QStringLiteral("SessionGamesNameLabel"), QStringLiteral("Session hands:"), 4, 17, 90);
    SessionGamesLabel = AddLabel(top, QStringLiteral("SessionGamesLabel"), QStringLiteral("0"), 96, 17, 100);
    auto *reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("ResetButton"));
    TThemeEngineModule::SetThemeObject(reset, QStringLiteral("Button"));

    ResetButton = reset;
    auto *menu = new QPushButton(QStringLiteral("Menu"));
    menu->setObjectName(QStringLiteral("MenuButton"));
    TThemeEngineModule::SetThemeObject(menu, QStringLiteral("Button"));

    menu->setToolTip(QStringLiteral("Statistics menu: games, always on top, copy, reset, preserve, logging"));
    MenuButton = menu;

    QFrame *middle = AddPanel(0, 35, 300, 58);
    GamesWonNameLabel =
        AddLabel(middle, QStringLiteral("GamesWonNameLabel"), QStringLiteral("Hands won:"), 6, 2, 170);
    GamesWonLabel = AddLabel(middle, QStringLiteral("GamesWonLabel"), QString(), 176, 2, 42);
    ShowdownsWonNameLabel = AddLabel(middle, QStringLiteral("ShowdownsWonNameLabel"),
                                     QStringLiteral("Showdowns won:"), 6, 15, 170);
    ShowdownsWonLabel = AddLabel(middle, QStringLiteral("ShowdownsWonLabel"), QString(), 176, 15, 42);
    FlopsSeenNameLabel =
        AddLabel(middle, QStringLiteral("FlopsSeenNameLabel"), QStringLiteral("Flops seen:"), 6, 28, 170);
    FlopsSeenValueLabel = AddLabel(middle, QStringLiteral("FlopsSeenValueLabel"), QString(), 176, 28, 42);
    WinFlopsSeenNameLabel = AddLabel(middle, QStringLiteral("WinFlopsSeenNameLabel"),
                                     QStringLiteral("Win % if flop seen:"), 6, 41, 170);
    WinFlopsSeenValueLabel =
        AddLabel(middle, QStringLiteral("WinFlopsSeenValueLabel"), QString(), 176, 41, 42);

    // The buttons were made without a parent. Reparenting them after the labels puts each one last
    // among its panel's children, so it is drawn above the labels.
    reset->setParent(top);
    reset->setGeometry(230, 4, 66, 26);
    // The menu button stands beside the percentages, where the labels leave room.
    menu->setParent(middle);
    // At x 222 it starts just right of the value labels, which end at 176 + 42 = 218.
    menu->setGeometry(222, 16, 74, 26);

    QFrame *actions = AddPanel(0, 94, 149, 89);
    YourActionsLabel =
        AddLabel(actions, QStringLiteral("YourActionsLabel"), QStringLiteral("Your actions..."), 6, 1, 138);
    // Object names are built from these stems, giving FoldNameLabel and FoldLabel for the first
    // row; the visible captions come from cr::StatisticsView::ActionNames.
    static const char *const actionNames[6] = {"Fold", "Check", "Call", "Bet", "Raise", "ReRaise"};
    for (int i = 0; i < 6; ++i) {
        // Rows start below the heading. For example, i 0 sits at y 13 and i 5 at y 73, whose
        // 13-pixel label ends at 86 inside the 89-high panel.
        const int y = 1 + ListRowHeight * (i + 1);
        ActionNameLabels[size_t(i)] =
            AddLabel(actions, QLatin1String(actionNames[i]) + QStringLiteral("NameLabel"),
                     QLatin1String(cr::StatisticsView::ActionNames[size_t(i)]), 14, y, 70);
        ActionLabels[size_t(i)] =
            AddLabel(actions, QLatin1String(actionNames[i]) + QStringLiteral("Label"), QString(), 86, y, 58);
    }
    QFrame *stages = AddPanel(151, 94, 149, 89);
    WhereYouFoldLabel =
        AddLabel(stages, QStringLiteral("WhereYouFoldLabel"), QStringLiteral("Where you fold..."), 6, 1, 138);
    for (int i = 0; i < 6; ++i) {
        const int y = 1 + ListRowHeight * (i + 1);
        // Stage rows are named by number, StatsName1Label to StatsName6Label, and their captions
        // are replaced by View.StageNames on each refresh.
        StatsNameLabels[size_t(i)] =
            AddLabel(stages, QStringLiteral("StatsName%1Label").arg(i + 1),
                     QLatin1String(cr::StatisticsView::StageCaptions[size_t(i)]), 14, y, 80);
        StatsValueLabels[size_t(i)] =
            AddLabel(stages, QStringLiteral("StatsValue%1Label").arg(i + 1), QString(), 96, y, 48);
    }

    StatisticsPopupMenu = new QMenu(this);
    StatisticsPopupMenu->setObjectName(QStringLiteral("StatisticsPopupMenu"));
    AlwaysOnTopItem = StatisticsPopupMenu->addAction(QStringLiteral("Always on top"));
    AlwaysOnTopItem->setObjectName(QStringLiteral("AlwaysOnTopItem"));
    AlwaysOnTopItem->setCheckable(true);
    // These two adjacent separators bracket the per-game entries that BuildMenu inserts before the
    // second one.
    StatisticsPopupMenu->addSeparator();
    StatisticsPopupMenu->addSeparator();
    SaveToClipboardItem = StatisticsPopupMenu->addAction(QStringLiteral("Copy statistics to clipboard"));
    SaveToClipboardItem->setObjectName(QStringLiteral("SaveToClipboardItem"));
    ResetStatisticsItem = StatisticsPopupMenu->addAction(QStringLiteral("Reset statistics"));
    ResetStatisticsItem->setObjectName(QStringLiteral("ResetStatisticsItem"));
    StatisticsPopupMenu->addSeparator();
    PreserveStatisticsItem =
        StatisticsPopupMenu->addAction(QStringLiteral("Preserve statistics next session"));
    PreserveStatisticsItem->setObjectName(QStringLiteral("PreserveStatisticsItem"));
    PreserveStatisticsItem->setCheckable(true);
    StatisticsLoggingItem = StatisticsPopupMenu->addAction(QStringLiteral("Statistics logging"));
    StatisticsLoggingItem->setObjectName(QStringLiteral("StatisticsLoggingItem"));
    StatisticsLoggingItem->setCheckable(true);

    ChangeGameTimer.setObjectName(QStringLiteral("ChangeGameTimer"));
    // The timer repeats at 100 ms, but ChangeGameTimerTimer stops it on the first tick, so a
    // choice is applied once, at least 100 ms after the menu action. A second choice within that
    // wait restarts the timer, and only the last one is applied.
    ChangeGameTimer.setInterval(100);
    ChangeGameTimer.setSingleShot(false);
    connect(&ChangeGameTimer, &QTimer::timeout, this, &TProcessStatisticsForm::ChangeGameTimerTimer);

    // Each toggle flips a static SessionStatistics setting, then reshows the window, which
    // re-reads the checks and the on-top flag.
    const auto toggle = [this](const char *Setting) {
        cr::SessionStatistics::ToggleSetting(Setting);
        StatisticsShow();
    };
    connect(AlwaysOnTopItem, &QAction::triggered, this,
            [toggle] { toggle(cr::SessionStatistics::OnTopSetting); });
    connect(PreserveStatisticsItem, &QAction::triggered, this,
            [toggle] { toggle(cr::SessionStatistics::PreserveSetting); });
    connect(StatisticsLoggingItem, &QAction::triggered, this,
            [toggle] { toggle(cr::SessionStatistics::LoggingSetting); });
    connect(SaveToClipboardItem, &QAction::triggered, this,
            &TProcessStatisticsForm::SaveToClipboardItemClick);
    connect(ResetStatisticsItem, &QAction::triggered, this, &TProcessStatisticsForm::ResetButtonClick);
    connect(ResetButton, &QAbstractButton::clicked, this, &TProcessStatisticsForm::ResetButtonClick);
    connect(MenuButton, &QAbstractButton::clicked, this,
            [this] { PopupMenu(MenuButton->mapTo(this, QPoint(0, MenuButton->height()))); });

    // Bound only if SessionStats exists at construction. A refresh signal is ignored while the
    // window is hidden, since StatisticsShow refreshes before showing.
    if (SessionStats) {
        FSlots.Bind(SessionStats, SessionStats->OnStatisticsShow, [this] { StatisticsShow(); });
        FSlots.Bind(SessionStats, SessionStats->OnStatisticsRefresh, [this] {
            if (isVisible())
                StatisticsRefresh();
        });
    }
    // Fills the labels once at construction, from SessionStats when it exists, or otherwise from
    // the View as it stands.
    StatisticsRefresh();
}

TProcessStatisticsForm::~TProcessStatisticsForm() = default;

QFrame *TProcessStatisticsForm::AddPanel(int X, int Y, int W, int H)
{
    auto *panel = new QFrame(this);
    TThemeEngineModule::SetThemeObject(panel, QStringLiteral("HeaderPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(X, Y, W, H);
    return panel;
}

QLabel *TProcessStatisticsForm::AddLabel(QWidget *Panel, const QString &Name, const QString &Text, int X,
                                         int Y, int W)
{
    auto *label = new QLabel(Text, Panel);
    label->setObjectName(Name);
    TThemeEngineModule::SetThemeObject(label, QStringLiteral("Label"));
    label->setGeometry(X, Y, W, RowHeight);
    return label;
}

void TProcessStatisticsForm::StatisticsRefresh()
{
    // Without SessionStats the View is not refilled, and the labels show its earlier contents.
    if (SessionStats)
        SessionStats->Refresh(View);
    ApplyView();
}

void TProcessStatisticsForm::ApplyView()
{
    // The action name labels are not touched here. Only the values, the flop captions and the
    // stage names and values follow the View.
    setWindowTitle(QStringLiteral("CorvalenPoker - ") + View.Caption);
    SessionStartLabel->setText(View.SessionStart);
    SessionGamesLabel->setText(View.SessionGames);
    GamesWonLabel->setText(View.GamesWon);
    ShowdownsWonLabel->setText(View.ShowdownsWon);
    FlopsSeenNameLabel->setText(View.FlopsSeenName);
    FlopsSeenValueLabel->setText(View.FlopsSeen);
    WinFlopsSeenNameLabel->setText(View.WinFlopsSeenName);
    WinFlopsSeenValueLabel->setText(View.WinFlopsSeen);
    for (size_t i = 0; i < 6; ++i) {
        ActionLabels[i]->setText(View.Actions[i]);
        StatsNameLabels[i]->setText(View.StageNames[i]);
        StatsValueLabels[i]->setText(View.StageValues[i]);
    }
}

void TProcessStatisticsForm::SetChecks()
{
    AlwaysOnTopItem->setChecked(cr::SessionStatistics::Setting(cr::SessionStatistics::OnTopSetting));
    PreserveStatisticsItem->setChecked(
        cr::SessionStatistics::Setting(cr::SessionStatistics::PreserveSetting));
    StatisticsLoggingItem->setChecked(cr::SessionStatistics::Setting(cr::SessionStatistics::LoggingSetting));
}

void TProcessStatisticsForm::StatisticsShow()
{
    StatisticsRefresh();
    SetChecks();
    const bool onTop = cr::SessionStatistics::Setting(cr::SessionStatistics::OnTopSetting);
    // SetStayOnTop is called only when the window's flag differs from the setting, so an unchanged
    // setting leaves the flags alone.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) != onTop)
        TThemeEngineModule::SetStayOnTop(this, onTop);
    // A hidden window is moved to the top left corner before it shows; a visible one keeps its
    // place.
    if (!isVisible())
        move(0, 0);
    show();
    raise();
}

void TProcessStatisticsForm::BuildMenu()
{
    // Entries from an earlier build carry nonzero data and are removed. The fixed items have no
    // data, which toInt reads as 0.
    for (QAction *action : StatisticsPopupMenu->actions())
        if (action->data().toInt() != 0) {
            StatisticsPopupMenu->removeAction(action);
            action->deleteLater();
        }
    const QList<QAction *> actions = StatisticsPopupMenu->actions();
    // Index 2 is the second separator, so new entries land between the two separators; with fewer
    // than three actions, a null before makes them append.
    QAction *before = actions.size() > 2 ? actions.at(2) : nullptr;
    if (!SessionStats || SessionStats->Statistics().ChildCount() == 0) {
        auto *empty = new QAction(QStringLiteral("Statistics is empty"), StatisticsPopupMenu);
        // Data 1 marks the placeholder, so the next build removes it like a game entry.
        empty->setData(1);
        empty->setEnabled(false);
        StatisticsPopupMenu->insertAction(before, empty);
        return;
    }
    const TDataList &stats = SessionStats->Statistics();
    for (int i = 0; i < stats.ChildCount(); ++i) {
        const TDataList *game = stats.GetChild(i);
        if (!game)
            continue;
        auto *item = new QAction(game->GetString(QStringLiteral("gamename")), StatisticsPopupMenu);
        // The game's ID serves both as the data that marks the entry for removal and as the type
        // passed on when it is chosen. The entry is checked when the ID matches the current
        // StatisticsPokerType.
        item->setData(game->ID());
        item->setCheckable(true);
        item->setChecked(game->ID() == SessionStats->StatisticsPokerType());
        const int type = game->ID();
        connect(item, &QAction::triggered, this, [this, type] {
            FChosenGame = type;
            ChangeGameTimer.start();
        });
        StatisticsPopupMenu->insertAction(before, item);
    }
}

void TProcessStatisticsForm::PopupMenu(const QPoint &At)
{
    BuildMenu();
    SetChecks();
    StatisticsPopupMenu->popup(mapToGlobal(At));
}

void TProcessStatisticsForm::ChangeGameTimerTimer()
{
    // Stopped first, so the repeating timer acts only once per start.
    ChangeGameTimer.stop();
    if (SessionStats)
        SessionStats->SelectStatisticsGame(FChosenGame);
}

void TProcessStatisticsForm::SaveToClipboardItemClick()
{
    // Copies the text of the View from the last refresh, not freshly read statistics.
    QApplication::clipboard()->setText(View.ClipboardText());
    TThemeEngineModule::ShowInfo(QStringLiteral("Your statistics was copied to the clipboard"));
}

void TProcessStatisticsForm::ResetButtonClick()
{
    // Reached from both the Reset button and the menu item; without SessionStats it does nothing.
    if (SessionStats)
        SessionStats->ResetStatistics();
}
