#pragma once

#include <QColor>
#include <QList>
#include <QTreeWidget>

namespace cr {

// A read-only, whole-row list drawn row by row by the skin holder's list routine: the
// rows of the tournament lobby's table and player lists. Each row keeps its id (a table
// or user id) as data; rows whose id is the marked one (the logged-in user) are drawn
// in the marked colour.
class TournamentListView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int IDRole = Qt::UserRole;

    TournamentListView(const QList<int> &ColumnWidths, QWidget *Parent);

    void SetMarkedID(int ID, const QColor &Colour);
    int MarkedID() const { return FMarkedID; }
    // The id of a row; 0 for none.
    static int RowID(const QTreeWidgetItem *Item);
    int SelectedID() const;
    // Keeps Count rows: adds blank ones or deletes from the end.
    void KeepRows(int Count);
    // Selects the row with this id, else the first; nothing when empty.
    void Reselect(int ID);
    int RowHeight() const;

protected:
    void drawRow(QPainter *Painter, const QStyleOptionViewItem &Option,
                 const QModelIndex &Index) const override;

private:
    QList<int> FColumnWidths;
    int FMarkedID = 0;
    QColor FMarkedColour;
};

} // namespace cr
