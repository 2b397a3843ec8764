/*
 * Shows a read-only list whose rows each carry an integer id under IDRole and are painted whole by
 * the theme engine's list routine instead of Qt's own row drawing. The constructor fixes the
 * columns from the width list and turns off the header, expansion, editing and horizontal
 * scrolling. KeepRows resizes the row set and Reselect restores the current row by id after the
 * rows change. SetMarkedID stores an id and colour that drawRow reads for every row.
 */
#include "tournaments/forms/TournamentListView.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QHeaderView>
#include <QPainter>

namespace cr {

TournamentListView::TournamentListView(const QList<int> &ColumnWidths, QWidget *Parent)
    : QTreeWidget(Parent), FColumnWidths(ColumnWidths)
{
    // The column count comes from the width list, so the columns and FColumnWidths, which drawRow
    // passes on, always have the same length.
    setColumnCount(static_cast<int>(ColumnWidths.size()));
    for (int i = 0; i < ColumnWidths.size(); ++i)
        setColumnWidth(i, ColumnWidths[i]);
    header()->hide();
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(TThemeEngineModule::ListFont());
    setFrameShape(QFrame::NoFrame);
}

void TournamentListView::SetMarkedID(int ID, const QColor &Colour)
{
    FMarkedID = ID;
    FMarkedColour = Colour;
    // A repaint is enough, because drawRow compares each row's id with FMarkedID every time it
    // paints.
    viewport()->update();
}

int TournamentListView::RowID(const QTreeWidgetItem *Item)
{
    // A null item gives 0, and so does an item with no id data, since toInt of an empty value is
    // 0.
    return Item ? Item->data(0, IDRole).toInt() : 0;
}

int TournamentListView::SelectedID() const
{
    return RowID(currentItem());
}

void TournamentListView::KeepRows(int Count)
{
    // Rows are removed from the end, so the rows that stay keep their items and ids; added rows
    // hold one empty string per column and no id.
    while (topLevelItemCount() > Count)
        delete takeTopLevelItem(topLevelItemCount() - 1);
    while (topLevelItemCount() < Count)
        addTopLevelItem(new QTreeWidgetItem(QStringList(columnCount(), QString())));
}

void TournamentListView::Reselect(int ID)
{
    if (topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *chosen = topLevelItem(0);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // An ID of 0 never matches, so Reselect(0), like an id that no row has, leaves the first
        // row chosen.
        if (ID != 0 && RowID(topLevelItem(i)) == ID) {
            chosen = topLevelItem(i);
            break;
        }
    }
    setCurrentItem(chosen);
}

int TournamentListView::RowHeight() const
{
    if (topLevelItemCount() > 0) {
        const int height = visualItemRect(topLevelItem(0)).height();
        if (height > 0)
            return height;
    }
    // This is the fallback when the list is empty or the first row has no height yet.
    return fontMetrics().height() + 2;
}

void TournamentListView::drawRow(QPainter *Painter, const QStyleOptionViewItem &Option,
                                 const QModelIndex &Index) const
{
    const QTreeWidgetItem *item = itemFromIndex(Index);
    if (!item)
        return;
    QStringList cells;
    for (int column = 0; column < columnCount(); ++column)
        cells << item->text(column);
    const int id = RowID(item);
    // An unmarked row gets an invalid QColor, and an FMarkedID of 0 marks no row.
    const QColor colour = FMarkedID != 0 && id == FMarkedID ? FMarkedColour : QColor();
    const bool selected = selectionModel() && selectionModel()->isSelected(Index);
    const bool focused = hasFocus() && currentIndex().row() == Index.row();
    QRect rect = Option.rect;
    // The row rectangle is stretched across the viewport's full width, so the painted row covers
    // the whole visible line.
    rect.setLeft(0);
    rect.setRight(viewport()->width() - 1);
    TThemeEngineModule::DrawListItem(*Painter, cells, FColumnWidths, Index.row(), colour, selected, focused,
                                     rect);
}

} // namespace cr
