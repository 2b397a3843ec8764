/*
 * Draws the details panel from a ProcessInfoContent. A felt title band holds the fitted title, and
 * below it comes either a waiting message, table player lines (name, city, value) or centred
 * tournament text lines. A child QLabel holds the satellite's link to its master tournament.
 * SetContent sets the label's text, and PlaceMasterLabel then positions it and records the line
 * index, left edge and fitted text of the satellite line, which PaintTournamentLines draws in
 * place of that line. Clicks on the label arrive through eventFilter and become
 * MasterTournamentClicked. The colour of the player-note dots comes from one static function
 * shared by every panel.
 */
#include "lobby/forms/ProcessInfoPanel.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace cr {

namespace {

// Lines are 15 pixels apart. The title text sits between y 4 and 21, the felt band runs to y 24,
// and the gold rule is drawn at y 24.
constexpr int LineHeight = 15;
constexpr int TitleTop = 4;
constexpr int TitleBottom = 21;
const QColor Parchment(0xF7, 0xF1, 0xDC);
const QColor Felt(0x14, 0x5C, 0x41);
const QColor Gold(0xD4, 0xAF, 0x37);

QFont PanelFont(bool Bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPointSize(8);
    font.setBold(Bold);
    return font;
}

void SetUnderline(QLabel *Label, bool On)
{
    QFont font = Label->font();
    font.setUnderline(On);
    Label->setFont(font);
}

// This is a function-local static, so one source serves all panels. While it is empty, no player
// line gets a dot.
std::function<QString(int)> &NoteLabelSource()
{
    static std::function<QString(int)> source;
    return source;
}

} // namespace

void ProcessInfoPanel::SetNoteLabelSource(std::function<QString(int UserID)> Source)
{
    // The new source is used from the next paint on; nothing is repainted here.
    NoteLabelSource() = std::move(Source);
}

ProcessInfoPanel::ProcessInfoPanel(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("ProcessInfoImage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    FMasterLabel = new QLabel(this);
    FMasterLabel->setObjectName(QStringLiteral("MasterTournamentIDLabel"));
    FMasterLabel->setFont(PanelFont(true));
    FMasterLabel->setStyleSheet(QStringLiteral("color: #800000; background: transparent;"));
    FMasterLabel->setCursor(Qt::PointingHandCursor);
    FMasterLabel->installEventFilter(this);
    FMasterLabel->hide();
}

void ProcessInfoPanel::SetContent(ProcessInfoContent Content)
{
    FContent = std::move(Content);
    // The label is cleared and hidden on every call, so a previous process's link never lingers.
    // It gets text only for a tournament list with processes and a positive master ID.
    FMasterLabel->clear();
    FMasterLabel->hide();
    if (FContent.HasProcesses && !FContent.TableLayout && FContent.MasterTournamentID > 0)
        FMasterLabel->setText(QStringLiteral("tournament #") + QString::number(FContent.MasterTournamentID));
    // This runs after the text is set, because PlaceMasterLabel does nothing while the label is
    // empty.
    PlaceMasterLabel();
    update();
}

bool ProcessInfoPanel::IsPlayerGroup(const QString &Name)
{
    // Group lines with these names are skipped both when placing the link and when painting.
    return Name == QLatin1String("Waiting list:") || Name == QLatin1String("Players:") ||
           Name == QLatin1String("Watchers:");
}

void ProcessInfoPanel::PlaceMasterLabel()
{
    // Resetting first means that, when no line qualifies, painting draws every line in the
    // ordinary centred way.
    FSatelliteText.clear();
    FSatelliteLine = -1;
    if (FMasterLabel->text().isEmpty() || !FContent.HasDetails)
        return;
    const QFontMetrics metrics(PanelFont(true));
    // Only the first satellite group line that is not a player group gets the link; any later ones
    // are painted as plain lines.
    for (std::size_t b = 0; b < FContent.Lines.size(); ++b) {
        const auto &line = FContent.Lines[b];
        if (!line.Group || !line.Satellite || IsPlayerGroup(line.Name))
            continue;
        // The text and the link form one centred pair on the satellite's line.
        FMasterLabel->adjustSize();
        FSatelliteText = line.Name;
        TThemeEngineModule::FitText(FSatelliteText, metrics, width() - 20 - FMasterLabel->width());
        const int textWidth = metrics.horizontalAdvance(FSatelliteText);
        // The pair is text, a 10-pixel gap and the label, centred with a left edge of at least 5.
        // Example: width 216, text 100 and label 80 give left 13, with the label at 123.
        FSatelliteLeft = std::max(5, (width() - (textWidth + 10 + FMasterLabel->width())) / 2);
        FSatelliteLine = static_cast<int>(b);
        // The index counts every line, as PaintTournamentLines does, so the label and the stored
        // text land on the same row.
        const int top = 26 + LineHeight * FSatelliteLine;
        FMasterLabel->move(FSatelliteLeft + textWidth + 10, top + (LineHeight - FMasterLabel->height()) / 2);
        FMasterLabel->show();
        return;
    }
}

bool ProcessInfoPanel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FMasterLabel) {
        switch (Event->type()) {
        case QEvent::Enter:
            SetUnderline(FMasterLabel, true);
            break;
        case QEvent::Leave:
            SetUnderline(FMasterLabel, false);
            break;
        // Every button press on the label is consumed, but only a left press with a positive ID
        // emits the signal.
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton &&
                FContent.MasterTournamentID > 0)
                emit MasterTournamentClicked(FContent.MasterTournamentID);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void ProcessInfoPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Opaque painting, so the whole rect is filled before anything else.
    painter.fillRect(rect(), Parchment);
    painter.fillRect(QRect(0, 0, width(), TitleBottom + 3), Felt);
    painter.fillRect(QRect(0, TitleBottom + 3, width(), 1), Gold);
    painter.setPen(QColor(0x8A, 0x6D, 0x1D));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Without processes, only the empty frame and band are drawn.
    if (!FContent.HasProcesses)
        return;

    painter.setFont(PanelFont(true));
    const QFontMetrics bold(painter.font());
    QString title = FContent.Title;
    TThemeEngineModule::FitText(title, bold, width() - 8);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, TitleTop, width(), TitleBottom - TitleTop), Qt::AlignCenter, title);

    painter.setPen(Qt::black);
    if (!FContent.HasDetails) {
        // Until details arrive, the message sits just below the band, with its baseline at 26 plus
        // the font's ascent.
        painter.drawText(QPoint(5, 26 + bold.ascent()), QStringLiteral("Retrieving Info..."));
        return;
    }
    if (FContent.TableLayout)
        PaintTableLines(painter);
    else
        PaintTournamentLines(painter);
}

void ProcessInfoPanel::PaintTableLines(QPainter &Painter)
{
    Painter.setFont(PanelFont(false));
    const QFontMetrics metrics(Painter.font());
    // The city column starts after the first section. Values are centred 31 pixels past the second
    // section's end, in an 80-pixel box. With 75 and 75, the city is at x 79 and the value box
    // spans 145–225.
    const int cityX = 4 + FContent.FirstSection;
    const int valueCentre = 4 + FContent.FirstSection + FContent.SecondSection + 31;
    int k = 0;
    for (const auto &line : FContent.Lines) {
        // Table layout skips group lines, and k counts only player lines. Rows start at y 41 and
        // stop once they would begin below the panel.
        if (line.Group)
            continue;
        const int top = 41 + LineHeight * k++;
        if (top >= height())
            break;
        QString name = line.Name;
        QString city = line.City;
        // A label is requested only for a positive user ID when a source is set. A non-empty
        // colour string costs the name 10 pixels for the dot.
        const QString label =
            line.UserID > 0 && NoteLabelSource() ? NoteLabelSource()(line.UserID) : QString();
        const int dot = label.isEmpty() ? 0 : 10;
        if (dot) {
            Painter.save();
            Painter.setRenderHint(QPainter::Antialiasing);
            Painter.setPen(QColor(0, 0, 0, 140));
            Painter.setBrush(QColor(label));
            // A 7-pixel circle, vertically centred: its top is 3.5 pixels below the line's top.
            Painter.drawEllipse(QRectF(4.5, top + (LineHeight - 8) / 2.0, 7, 7));
            Painter.restore();
        }
        TThemeEngineModule::FitText(name, metrics, FContent.FirstSection - 4 - dot);
        TThemeEngineModule::FitText(city, metrics, FContent.SecondSection - 4);
        Painter.drawText(QRect(4 + dot, top, FContent.FirstSection - dot, LineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        Painter.drawText(QRect(cityX, top, FContent.SecondSection, LineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, city);
        Painter.drawText(QRect(valueCentre - 40, top, 80, LineHeight), Qt::AlignCenter, line.Value);
    }
}

void ProcessInfoPanel::PaintTournamentLines(QPainter &Painter)
{
    // No font is set here, so the bold panel font left by paintEvent is the one measured and used.
    const QFontMetrics metrics(Painter.font());
    int b = 0;
    for (const auto &line : FContent.Lines) {
        // Lines that are skipped or fall below the panel still advance b, keeping each line's slot
        // fixed.
        const int top = 26 + LineHeight * b++;
        // Player groups belong to the tournament lobby; their place stays empty.
        if (!line.Group || IsPlayerGroup(line.Name) || top >= height())
            continue;
        // The satellite line is drawn left-aligned from the stored left edge, so its text sits
        // just before the link label.
        if (b - 1 == FSatelliteLine) {
            Painter.drawText(QRect(FSatelliteLeft, top, width() - FSatelliteLeft, LineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, FSatelliteText);
            continue;
        }
        QString text = line.Name;
        TThemeEngineModule::FitText(text, metrics, width() - 10);
        // Other group lines are centred and fitted into the width minus 10.
        Painter.drawText(QRect(5, top, width() - 10, LineHeight), Qt::AlignCenter, text);
    }
}

} // namespace cr
