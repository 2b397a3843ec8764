// The tournament lobby's texts and lists: the description and prize lines, the tables,
// the players of the selected table, and all players with the user's own row kept in view.
#include "tournaments/forms/TTournamentLobbyForm.h"

#include "core/TConversions.h"
#include "core/TDataList.h"
#include "tournaments/TTournamentModule.h"
#include "tournaments/forms/TournamentListView.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

// Separator both for splitting the incoming prize text and for building the prize label's text.
const QString CRLF = QStringLiteral("\r\n");

QString Attribute(const TDataList &Row, const char *Name)
{
    return Row.GetString(QLatin1String(Name));
}

// Runs Body with the form's busy flag set, so the lists' own events are ignored.
template <typename Body> void WhileBusy(bool &Busy, Body &&Run)
{
    // The previous value is restored rather than cleared, so a nested WhileBusy does not end the
    // outer busy period early.
    const bool was = Busy;
    Busy = true;
    Run();
    Busy = was;
}

} // namespace

// The prize-rules argument is unnamed and ignored. Tabs in the advanced text become spaces before
// trimming.
void TTournamentLobbyForm::SetInfo(const QString &Base, const QString &Advanced, int WinnersCount,
                                   TCurrency PrizePool, const QString &PageAddress, const QString &,
                                   const QString &PrizeLines)
{
    MainInfoLabel->setText(Base.trimmed());
    QString advanced = Advanced;
    advanced.replace(QLatin1Char('\t'), QLatin1Char(' '));
    AdvancedInfoLabel->setText(advanced.trimmed());
    PrizePoolInfoLabel->setText(QStringLiteral("The Prize Pool structure has been modified.\r\n"
                                               "Click the 'Tournament Info' button \r\n"
                                               "to view detailed info.\r\n"
                                               "Good Luck!"));
    FPageAddress = PageAddress;
    FPrizePool = PrizePool;
    FPlacesPaid = WinnersCount;
    // For example, "1st 50%\r\n2nd 30%\r\n" splits into three entries whose last is empty. After
    // the removal below two lines remain, and an empty text leaves no lines at all.
    FPrizeLines = PrizeLines.split(CRLF);
    // The text ends with a line break; it gives no line of its own.
    if (!FPrizeLines.isEmpty() && FPrizeLines.last().isEmpty())
        FPrizeLines.removeLast();
    ShowPrizes();
}

void TTournamentLobbyForm::ShowPrizes()
{
    QString header;
    // The two-line header appears only when the pool is above zero and at least one place is paid.
    if (FPrizePool > TCurrency() && FPlacesPaid > 0)
        header = QStringLiteral("Total prize pool: ") + Conversions.Cur2Str(1, 2, FPrizePool) + CRLF +
                 QString::number(FPlacesPaid) + QStringLiteral(" places paid.") + CRLF;
    const int count = static_cast<int>(FPrizeLines.size());
    const bool scrolling = count > PrizeLinesAtOnce;
    if (!scrolling) {
        FFirstPrizeLine = 0;
        PrizesInfoLabel->setText(header + FPrizeLines.join(CRLF));
    } else {
        FFirstPrizeLine = std::clamp(FFirstPrizeLine, 0, count - PrizeLinesScrolled);
        QString text = header;
        for (int i = FFirstPrizeLine; i < count; ++i)
            text += FPrizeLines[i] + CRLF;
        PrizesInfoLabel->setText(text);
    }
    for (QPushButton *button : {PrizeUpButton, PrizeDownButton, PrizeTopButton})
        button->setVisible(scrolling);
}

void TTournamentLobbyForm::PrizeUpButtonClick()
{
    // The index may go below zero here; ShowPrizes clamps it back.
    --FFirstPrizeLine;
    ShowPrizes();
}

void TTournamentLobbyForm::PrizeDownButtonClick()
{
    ++FFirstPrizeLine;
    ShowPrizes();
}

void TTournamentLobbyForm::PrizeTopButtonClick()
{
    FFirstPrizeLine = 0;
    ShowPrizes();
}

void TTournamentLobbyForm::FillTables(const TDataList &Tables)
{
    WhileBusy(FBusy, [&] {
        const int count = Tables.ChildCount();
        // An empty table list also clears the table-players list, since there is no table left to
        // show.
        if (count == 0) {
            TableListView->clear();
            TablePlayerListView->clear();
            ObserveTableButton->setEnabled(false);
            return;
        }
        // The selection is remembered by id before the rows are rewritten, and Reselect restores
        // it afterwards.
        const int selected = TableListView->SelectedID();
        TableListView->KeepRows(count);
        for (int i = 0; i < count; ++i) {
            const TDataList *table = Tables.GetChild(i);
            QTreeWidgetItem *row = TableListView->topLevelItem(i);
            // Rows or children that are missing are skipped instead of dereferenced.
            if (!table || !row)
                continue;
            row->setText(0, table->Name());
            row->setData(0, cr::TournamentListView::IDRole, table->ID());
            row->setText(1, Attribute(*table, "playerscount"));
            row->setText(2, Attribute(*table, "minstack"));
            row->setText(3, Attribute(*table, "maxstack"));
        }
        TableListView->Reselect(selected);
        ObserveTableButton->setEnabled(true);
    });
    // The row shown as selected is the one whose players the list beside shows.
    const int table = TableListView->SelectedID();
    if (table != 0)
        FModule.SelectTable(FTournamentID, table);
}

void TTournamentLobbyForm::FillTablePlayers(int TableID, const TDataList &Players)
{
    // Only children whose processid equals TableID are kept as seated at that table.
    std::vector<const TDataList *> seated;
    for (int i = 0; i < Players.ChildCount(); ++i) {
        const TDataList *player = Players.GetChild(i);
        if (player && player->GetInteger(QStringLiteral("processid")) == TableID)
            seated.push_back(player);
    }
    // Replies for table 0, or for a table no longer selected, are dropped so the list always
    // matches the selected table.
    if (TableID == 0 || TableListView->SelectedID() != TableID)
        return;
    WhileBusy(FBusy, [&] {
        if (seated.empty()) {
            TablePlayerListView->clear();
            return;
        }
        const int selected = TablePlayerListView->SelectedID();
        TablePlayerListView->KeepRows(static_cast<int>(seated.size()));
        for (int i = 0; i < static_cast<int>(seated.size()); ++i) {
            QTreeWidgetItem *row = TablePlayerListView->topLevelItem(i);
            row->setText(0, Attribute(*seated[i], "name") + QLatin1Char('(') + Attribute(*seated[i], "city") +
                                QLatin1Char(')'));
            row->setData(0, cr::TournamentListView::IDRole, seated[i]->ID());
            row->setText(1, Attribute(*seated[i], "amount"));
        }
        TablePlayerListView->Reselect(selected);
        // The user's own row is marked with the same colour as the pinned panel.
        TablePlayerListView->SetMarkedID(FModule.UserID(), CurrentPlayerColour);
    });
}

void TTournamentLobbyForm::FillPlayers(const TDataList &Players)
{
    const int user = FModule.UserID();
    WhileBusy(FBusy, [&] {
        // Reset before the rows are scanned, so a user missing from the new list leaves the index
        // at -1 and the panel hidden.
        FCurrentPlayerIndex = -1;
        const int count = Players.ChildCount();
        if (count == 0) {
            PlayerListView->clear();
            ViewPlayerDetailsButton->setEnabled(false);
            return;
        }
        const int selected = PlayerListView->SelectedID();
        PlayerListView->KeepRows(count);
        for (int i = 0; i < count; ++i) {
            const TDataList *player = Players.GetChild(i);
            QTreeWidgetItem *row = PlayerListView->topLevelItem(i);
            if (!player || !row)
                continue;
            const QString place = Attribute(*player, "place");
            const QString name = Attribute(*player, "name") + QStringLiteral(" (") +
                                 Attribute(*player, "city") + QLatin1Char(')');
            const QString amount = Attribute(*player, "amount");
            row->setText(0, place);
            row->setText(1, name);
            row->setText(2, amount);
            row->setData(0, cr::TournamentListView::IDRole, player->ID());
            // Only a positive user id can match, so 0 never marks a row. The matching row's texts
            // are copied into the pinned panel's labels.
            if (user > 0 && player->ID() == user) {
                CurrentPlayerNoLabel->setText(place);
                CurrentPlayerNameLabel->setText(name);
                CurrentPlayerAmountLabel->setText(amount);
                FCurrentPlayerIndex = i;
            }
        }
        PlayerListView->Reselect(selected);
        ViewPlayerDetailsButton->setEnabled(true);
    });
    PlayerListView->SetMarkedID(user, CurrentPlayerColour);
    TablePlayerListView->SetMarkedID(user, CurrentPlayerColour);
    // Marking and placement run after the busy block, once the rows exist.
    PlaceCurrentPlayer();
}

void TTournamentLobbyForm::PlaceCurrentPlayer()
{
    const int panelHeight = CurrentPlayerPanel->height();
    const QRect designed(0, FPlayerListTop, PlayerListView->width(), FPlayerListHeight);
    QTreeWidgetItem *row =
        FCurrentPlayerIndex >= 0 ? PlayerListView->topLevelItem(FCurrentPlayerIndex) : nullptr;
    QRect rowRect;
    // Without a login or a found row, rowRect stays invalid and the last branch hides the panel.
    if (FModule.Logged() && row)
        rowRect = PlayerListView->visualItemRect(row);
    const int visibleHeight = PlayerListView->viewport()->height();
    // visualItemRect is in viewport coordinates. A bottom edge above 0 means the row is scrolled
    // off the top, so the panel is pinned there and the list starts one panel height lower.
    if (rowRect.isValid() && rowRect.bottom() < 0) {
        CurrentPlayerPanel->move(0, designed.top());
        CurrentPlayerPanel->show();
        PlayerListView->setGeometry(designed.adjusted(0, panelHeight, 0, 0));
    } else if (rowRect.isValid() && rowRect.top() >= visibleHeight) {
        // With a row height of 18, the designed bottom is 20 + 280 - 1 = 299 and the panel is
        // placed at y 282. The list is shortened by the same 18 pixels so nothing is hidden under
        // the panel.
        CurrentPlayerPanel->move(0, designed.bottom() + 1 - panelHeight);
        CurrentPlayerPanel->show();
        PlayerListView->setGeometry(designed.adjusted(0, 0, 0, -panelHeight));
    } else {
        CurrentPlayerPanel->hide();
        PlayerListView->setGeometry(designed);
    }
}
