/*
 * Builds the tournament info window: a starting chips label, a list of blind levels and a list of
 * prizes. MakeList makes each list with a hidden first column. SetData fills the caption, the
 * label and both lists from the TDataList children it is given. It clears the lists first, so
 * calling it again replaces what was shown. The Close button only closes the window.
 */
#include "tournaments/forms/TTournamentInfoForm.h"

#include "core/TDataList.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Widths covers the visible columns only, so Widths[0] sizes column 1. The last column also
// stretches to the list's width.
QTreeWidget *MakeList(QWidget *Parent, const char *Name, const QStringList &Headers, const QList<int> &Widths,
                      const QRect &Rect)
{
    auto *list = new QTreeWidget(Parent);
    list->setObjectName(QLatin1String(Name));
    list->setGeometry(Rect);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFont(TThemeEngineModule::ListFont());
    // The first column is a hidden one, as the lists are designed.
    list->setHeaderLabels(QStringList{QString()} + Headers);
    list->setColumnHidden(0, true);
    for (int i = 0; i < Widths.size(); ++i)
        list->setColumnWidth(i + 1, Widths[i]);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(true);
    for (int i = 1; i <= Headers.size(); ++i)
        list->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    return list;
}

QTreeWidgetItem *AddRow(QTreeWidget *List, const QStringList &Cells)
{
    // Cells are the visible columns. An empty cell goes in front for the hidden column 0, and each
    // visible cell is centred.
    auto *row = new QTreeWidgetItem(List, QStringList{QString()} + Cells);
    for (int i = 1; i <= Cells.size(); ++i)
        row->setTextAlignment(i, Qt::AlignCenter);
    return row;
}

} // namespace

TTournamentInfoForm::TTournamentInfoForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TournamentInfoForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("CorvalenPoker - Tournament Info"));
    resize(440, 510);
    TThemeEngineModule::FixWindowSize(this);

    Label1 = new QLabel(QStringLiteral("Starting Chips:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 10, 120, 20);
    StartingChipsCountLabel = new QLabel(this);
    StartingChipsCountLabel->setObjectName(QStringLiteral("StartingChipsCountLabel"));
    StartingChipsCountLabel->setGeometry(132, 10, 100, 20);
    StartingChipsCountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = new QLabel(QStringLiteral("Betting Structure"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(12, 36, 200, 20);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label1->setFont(bold);

    // The four widths, 70 + 210 + 70 + 55 = 405, leave room within the 416-wide list for its
    // frame, and Minutes stretches into the rest.
    LevelsListView = MakeList(this, "LevelsListView",
                              {QStringLiteral("Level"), QStringLiteral("Blinds"), QStringLiteral("Ante"),
                               QStringLiteral("Minutes")},
                              {70, 210, 70, 55}, QRect(12, 58, 416, 250));
    PrizesListView = MakeList(this, "PrizesListView", {QStringLiteral("Place"), QStringLiteral("Award")},
                              {80, 323}, QRect(12, 318, 416, 146));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    TThemeEngineModule::SetThemeObject(CloseButton, QStringLiteral("Button"));
    CloseButton->setGeometry(170, 474, 100, 26);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

TTournamentInfoForm::~TTournamentInfoForm() = default;

void TTournamentInfoForm::SetData(int TournamentID, const QString &StartingChips, const TDataList *Prizes,
                                  const TDataList *Levels)
{
    setWindowTitle(QStringLiteral("Tournament #") + QString::number(TournamentID) + QStringLiteral(" Info"));
    StartingChipsCountLabel->setText(StartingChips);
    LevelsListView->clear();
    // A null Levels leaves the list empty. The level number is the child's position plus one, so a
    // null child skipped below still uses up its number.
    for (int j = 0; Levels && j < Levels->ChildCount(); ++j) {
        const TDataList *level = Levels->FindChild(j);
        if (!level)
            continue;
        QString ante = level->GetString(QStringLiteral("ante"));
        // Only an ante of exactly "0" shows as an empty cell; any other text is shown as it is.
        if (ante == QLatin1String("0"))
            ante.clear();
        AddRow(LevelsListView, {QString::number(j + 1), level->GetString(QStringLiteral("blinds")), ante,
                                level->GetString(QStringLiteral("time"))});
    }
    PrizesListView->clear();
    // Places are numbered the same way, from the child's position, so the first prize child is
    // place 1.
    for (int k = 0; Prizes && k < Prizes->ChildCount(); ++k) {
        const TDataList *prize = Prizes->FindChild(k);
        if (prize)
            AddRow(PrizesListView, {QString::number(k + 1), prize->GetString(QStringLiteral("value"))});
    }
}
