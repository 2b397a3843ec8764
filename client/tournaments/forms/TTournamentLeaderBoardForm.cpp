/*
 * The leader board window is refilled from the lobby module's last leader board data each time the
 * lobby module's ShowLeaderBoardForm hook fires. AddItems reads the period type and its dates for
 * the caption and label, and copies each row's login name and points. It sorts the rows highest
 * first with ShellSort and lists them with places from 1. PeriodName turns the known period codes
 * into words for the caption. The destructor clears the global TournamentLeaderBoardForm pointer
 * when that pointer names this window.
 */
#include "tournaments/forms/TTournamentLeaderBoardForm.h"

#include "core/TDataList.h"
#include "lobby/TLobbyModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <utility>

TTournamentLeaderBoardForm *TournamentLeaderBoardForm = nullptr;

TTournamentLeaderBoardForm::TTournamentLeaderBoardForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TournamentLeaderBoardForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("Tournament Leader Board"));
    resize(449, 368);
    TThemeEngineModule::FixWindowSize(this);

    PeriodLabel = new QLabel(this);
    PeriodLabel->setObjectName(QStringLiteral("PeriodLabel"));
    PeriodLabel->setGeometry(12, 8, 425, 22);
    PeriodLabel->setAlignment(Qt::AlignCenter);
    QFont bold = PeriodLabel->font();
    bold.setBold(true);
    PeriodLabel->setFont(bold);

    DataListView = new QTreeWidget(this);
    DataListView->setObjectName(QStringLiteral("DataListView"));
    DataListView->setGeometry(12, 34, 425, 286);
    DataListView->setRootIsDecorated(false);
    DataListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DataListView->setFont(TThemeEngineModule::ListFont());
    DataListView->setHeaderLabels(
        {QString(), QStringLiteral("Place"), QStringLiteral("Name"), QStringLiteral("Points")});
    DataListView->setColumnHidden(0, true);
    DataListView->setColumnWidth(1, 50);
    DataListView->setColumnWidth(2, 210);
    DataListView->setColumnWidth(3, 140);
    // Fixed sections keep the three widths set above, so the user cannot resize the columns.
    DataListView->header()->setSectionResizeMode(QHeaderView::Fixed);
    DataListView->header()->setSectionsMovable(false);
    for (int i = 1; i <= 3; ++i)
        DataListView->headerItem()->setTextAlignment(i, Qt::AlignCenter);

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    TThemeEngineModule::SetThemeObject(Button1, QStringLiteral("Button"));
    Button1->setGeometry(175, 330, 100, 26);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);

    if (LobbyModule)
        FSlots.Bind(LobbyModule, LobbyModule->Hooks().ShowLeaderBoardForm, [this] { ShowForm(); });
}

TTournamentLeaderBoardForm::~TTournamentLeaderBoardForm()
{
    if (TournamentLeaderBoardForm == this)
        TournamentLeaderBoardForm = nullptr;
}

QString TTournamentLeaderBoardForm::PeriodName(const QString &Type)
{
    static const std::pair<const char *, const char *> Names[] = {
        {"thisweek", "This Week"},           {"thismonth", "This Month"},
        {"thisyear", "This Year"},           {"previousweek", "Previous Week"},
        {"previousmonth", "Previous Month"}, {"previousyear", "Previous Year"},
    };
    // The lookup is exact and case-sensitive, so any other spelling falls through to the unchanged
    // type.
    for (const auto &[type, name] : Names) {
        if (Type == QLatin1String(type))
            return QLatin1String(name);
    }
    return Type;
}

void TTournamentLeaderBoardForm::ShellSort(std::vector<TLeaderBoard> &Rows)
{
    const int count = static_cast<int>(Rows.size());
    // A count of 0 or 1 gives a first gap of 0, so the rows stay as they are. With points 1, 3, 2
    // the only gap is 1: the first pass swaps them to 3, 1, 2, then to 3, 2, 1. A second pass
    // swaps nothing, and the sort ends.
    for (int gap = count / 2; gap >= 1; gap /= 2) {
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (int i = 0; i < count - gap; ++i) {
                // The test is strictly greater, so two rows with equal points are never swapped
                // with each other directly.
                if (Rows[i + gap].Points > Rows[i].Points) {
                    std::swap(Rows[i], Rows[i + gap]);
                    swapped = true;
                }
            }
        }
    }
}

void TTournamentLeaderBoardForm::AddItems()
{
    // The list is cleared before the module check, so without a lobby module the board shows empty
    // under its previous caption and period label.
    DataListView->clear();
    if (!LobbyModule)
        return;
    setWindowTitle(QStringLiteral("Tournament Leader Board - ") + PeriodName(LobbyModule->LeaderBoardType()));
    PeriodLabel->setText(QStringLiteral("From ") + LobbyModule->LeaderBoardFrom() + QStringLiteral(" to ") +
                         LobbyModule->LeaderBoardTo());
    const TDataList &board = LobbyModule->LeaderBoard();
    std::vector<TLeaderBoard> rows;
    // Null children are skipped, so the rows vector can hold fewer entries than ChildCount.
    for (int i = 0; i < board.ChildCount(); ++i) {
        if (const TDataList *row = board.GetChild(i))
            rows.push_back(
                {row->GetString(QStringLiteral("loginname")), row->GetCurrency(QStringLiteral("points"))});
    }
    ShellSort(rows);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // Whole points, the fraction cut off.
        const QString points = QString::number(rows[i].Points.Raw() / TCurrency::Scale);
        auto *item =
            new QTreeWidgetItem(DataListView, {QString(), QString::number(i + 1), rows[i].LoginName, points});
        for (int c = 1; c <= 3; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
    }
}

void TTournamentLeaderBoardForm::ShowForm()
{
    // The board is refilled on each showing, so it reflects the lobby module's data at that
    // moment.
    AddItems();
    // A minimised board is restored first, and the board is centred only when it is hidden.
    if (isMinimized())
        showNormal();
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}
