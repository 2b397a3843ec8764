#pragma once

#include "lobby/forms/LobbyColumnLayout.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QScrollBar;

namespace cr {

// What the process list shows: nothing known yet, an empty list, or rows of cells.
struct ProcessListContent {
    enum class Kind { Retrieving, Empty, Rows };
    Kind State = Kind::Retrieving;
    // Column widths in pixels, from the header.
    std::vector<int> Widths;
    // One entry per process; each holds one text per column.
    std::vector<QStringList> Rows;
    int Selected = -1;
};

// The lobby's hand-drawn process list: 15-pixel rows of black text on the list's
// parchment, the selected row in silver with a focus frame, first and last columns
// left-aligned and the others centred, texts shortened with "..." to their cell. It
// owns the scroll position and the vertical scroll bar; it reports presses, double
// clicks and navigation keys and leaves selection to its window.
class ProcessListView : public QWidget {
    Q_OBJECT
public:
    explicit ProcessListView(QWidget *Parent = nullptr);

    void SetContent(ProcessListContent Content);
    const ProcessListContent &Content() const { return FContent; }

    // Index of the first visible row.
    int TopRow() const { return FTopRow; }
    void SetTopRow(int Row);
    // Rows that fit in the picture (16 for the designed 240 pixels).
    int RowsPerPage() const { return height() / LobbyColumnLayout::RowHeight; }
    int RowCount() const { return static_cast<int>(FContent.Rows.size()); }
    QScrollBar *ScrollBar() const { return FScrollBar; }

    // The row under a point of the list (not clamped).
    int RowAt(int Y) const { return Y / LobbyColumnLayout::RowHeight + FTopRow; }

    // The scroll bar's handler: positions past the last page are refused.
    void ScrollBarChange(int Position);

signals:
    void RowPressed(int Row);
    void RowDoubleClicked();
    void MoveKey(cr::LobbyColumnLayout::Move Key);
    void RefreshKey();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;

private:
    void UpdateScrollBar();
    void PaintBackground(QPainter &Painter);

    ProcessListContent FContent;
    QScrollBar *FScrollBar = nullptr;
    int FTopRow = 0;
    bool FBusy = false;
};

} // namespace cr
