/*
 * Paints the lobby's process list from a ProcessListContent and reports the user's input through
 * signals. The selected row comes only from the content: presses, double clicks, Enter, F5 and
 * navigation keys are emitted rather than acted on. The view's own state is the top row FTopRow,
 * kept in step with a child vertical scroll bar. FBusy stops the bar's valueChanged from feeding
 * back while UpdateScrollBar sets its range and value.
 */
#include "lobby/forms/ProcessListView.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <map>

namespace cr {

namespace {

constexpr int ScrollBarWidth = 14;
const QColor Parchment(0xF7, 0xF1, 0xDC);
const QColor ParchmentStripe(0xEC, 0xE3, 0xC4);
const QColor Silver(0xC0, 0xC0, 0xC0);

} // namespace

ProcessListView::ProcessListView(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("ProcessListImage"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(TThemeEngineModule::ListFont());
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->setObjectName(QStringLiteral("ProcessListScrollBar"));
    FScrollBar->setFocusPolicy(Qt::NoFocus);
    FScrollBar->hide();
    connect(FScrollBar, &QScrollBar::valueChanged, this, &ProcessListView::ScrollBarChange);
}

void ProcessListView::SetContent(ProcessListContent Content)
{
    FContent = std::move(Content);
    // The top row resets when rows are not being shown or all of them fit. Otherwise it is kept,
    // clamped to the new row count.
    if (FContent.State != ProcessListContent::Kind::Rows || RowCount() <= RowsPerPage())
        FTopRow = 0;
    FTopRow = std::clamp(FTopRow, 0, std::max(0, RowCount() - 1));
    UpdateScrollBar();
    update();
}

void ProcessListView::SetTopRow(int Row)
{
    FTopRow = std::clamp(Row, 0, std::max(0, RowCount() - 1));
    UpdateScrollBar();
    update();
}

void ProcessListView::ScrollBarChange(int Position)
{
    if (FBusy)
        return;
    // A position past the last full page is refused, and the bar is set back to match FTopRow.
    if (Position > std::max(0, RowCount() - RowsPerPage())) {
        UpdateScrollBar();
        return;
    }
    FTopRow = Position;
    update();
}

void ProcessListView::UpdateScrollBar()
{
    FBusy = true;
    // The bar appears only when rows exceed a page. Example: 30 rows at 20 per page give range
    // 0–10 and page step 20.
    const bool needed = FContent.State == ProcessListContent::Kind::Rows && RowCount() > RowsPerPage();
    if (needed) {
        FScrollBar->setRange(0, RowCount() - RowsPerPage());
        FScrollBar->setPageStep(RowsPerPage());
        FScrollBar->setSingleStep(1);
        FScrollBar->setValue(FTopRow);
    }
    FScrollBar->setVisible(needed);
    FBusy = false;
}

void ProcessListView::resizeEvent(QResizeEvent *)
{
    // The bar lies over the right 14 pixels of the list itself.
    FScrollBar->setGeometry(width() - ScrollBarWidth, 0, ScrollBarWidth, height());
    UpdateScrollBar();
}

void ProcessListView::PaintBackground(QPainter &Painter)
{
    Painter.fillRect(rect(), Parchment);
    // Every other row a shade darker, counted from the first row of the list so the
    // stripes move with the rows.
    for (int y = 0, row = FTopRow; y < height(); y += LobbyColumnLayout::RowHeight, ++row)
        if (row % 2 == 1)
            Painter.fillRect(0, y, width(), LobbyColumnLayout::RowHeight, ParchmentStripe);
}

void ProcessListView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintBackground(painter);
    painter.setFont(font());
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font());
    const int h = LobbyColumnLayout::RowHeight;
    // This offset centres the font's height within the 15-pixel row.
    const int textTop = (h - metrics.height()) / 2;

    if (FContent.State == ProcessListContent::Kind::Retrieving) {
        painter.drawText(QRect(3, textTop, width() - 6, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Retrieving Info..."));
        return;
    }
    if (FContent.State == ProcessListContent::Kind::Empty)
        return;

    const int columns = static_cast<int>(FContent.Widths.size());
    // Painting goes up to two rows past a full page, so a partly visible bottom row is still
    // drawn; it never passes the last row.
    const int last = std::min(RowCount() - 1, FTopRow + RowsPerPage() + 1);
    for (int r = FTopRow; r <= last; ++r) {
        const int y = (r - FTopRow) * h;
        // The selected row gets a silver band with a dotted black outline.
        if (r == FContent.Selected) {
            const QRect band(0, y, width(), h);
            painter.fillRect(band, Silver);
            painter.save();
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter.drawRect(band.adjusted(0, 0, -1, -1));
            painter.restore();
        }
        const QStringList &cells = FContent.Rows[static_cast<std::size_t>(r)];
        int x = 3;
        for (int c = 0; c < columns; ++c) {
            // Cell text spans from 3 pixels after a column's start to its end. With widths {38,
            // 90}, the text runs over 3–38 and 41–128.
            const int cellEnd = x + FContent.Widths[static_cast<std::size_t>(c)] - 3;
            // A row with fewer cells than columns leaves the rest blank.
            QString text = c < cells.size() ? cells[c] : QString();
            TThemeEngineModule::FitText(text, metrics, cellEnd - x);
            // The first and last columns are left-aligned; the ones between are centred.
            const bool leftAligned = c == 0 || c == columns - 1;
            painter.drawText(QRect(x, y + textTop, std::max(0, cellEnd - x), metrics.height()),
                             (leftAligned ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, text);
            x = cellEnd + 3;
        }
    }
}

void ProcessListView::mousePressEvent(QMouseEvent *Event)
{
    // Any press takes focus, so keys come here. Only a left press reports the row under the
    // cursor.
    setFocus(Qt::MouseFocusReason);
    if (Event->button() == Qt::LeftButton)
        emit RowPressed(RowAt(static_cast<int>(Event->position().y())));
}

void ProcessListView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        emit RowDoubleClicked();
}

void ProcessListView::keyPressEvent(QKeyEvent *Event)
{
    using Move = LobbyColumnLayout::Move;
    static const std::map<int, Move> Keys{
        {Qt::Key_Up, Move::Up},         {Qt::Key_Down, Move::Down},
        {Qt::Key_PageUp, Move::PageUp}, {Qt::Key_PageDown, Move::PageDown},
        {Qt::Key_Home, Move::Home},     {Qt::Key_End, Move::End},
    };
    // F5 and Return/Enter are handled before the navigation map; Enter is reported as a double
    // click.
    if (Event->key() == Qt::Key_F5) {
        emit RefreshKey();
        return;
    }
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        emit RowDoubleClicked();
        return;
    }
    const auto found = Keys.find(Event->key());
    if (found == Keys.end()) {
        // Keys outside the map go on to QWidget's default handling.
        QWidget::keyPressEvent(Event);
        return;
    }
    emit MoveKey(found->second);
}

void ProcessListView::wheelEvent(QWheelEvent *Event)
{
    if (!FScrollBar->isVisible())
        return;
    // angleDelta counts eighths of a degree, so a standard 120 notch moves 3 rows. Scrolling up
    // lowers the value, and the bar's valueChanged then moves FTopRow. The wheel is ignored while
    // the bar is hidden.
    const int steps = Event->angleDelta().y() / 40;
    FScrollBar->setValue(FScrollBar->value() - steps);
}

} // namespace cr
