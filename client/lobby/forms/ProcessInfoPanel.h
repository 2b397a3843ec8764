#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace cr {

// What the details panel shows for the selected process.
struct ProcessInfoContent {
    struct Line {
        QString Name;
        QString City;
        QString Value;
        bool Group = false;
        bool Satellite = false;
        int UserID = 0; // the player's id when the server names it
    };
    bool HasProcesses = false;
    QString Title;
    // Table lists show player lines in three columns; tournament lists show text lines.
    bool TableLayout = true;
    bool HasDetails = false;
    std::vector<Line> Lines;
    int MasterTournamentID = 0;
    // Widths of the first two sections of the players header above the lines.
    int FirstSection = 75;
    int SecondSection = 75;
};

// The details panel beside the list: the selected process's name in the title band,
// then its players (name, city, chips) or, for a tournament, its description with the
// link to the tournament a satellite leads to.
class ProcessInfoPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProcessInfoPanel(QWidget *Parent = nullptr);

    void SetContent(ProcessInfoContent Content);
    // The colour ("#rrggbb") of the player's note label about a player, empty for none;
    // player lines with a label show a dot before the name.
    static void SetNoteLabelSource(std::function<QString(int UserID)> Source);
    const ProcessInfoContent &Content() const { return FContent; }
    // The satellite's link label ("tournament #<id>"), empty when there is none.
    QLabel *MasterTournamentIDLabel() const { return FMasterLabel; }

signals:
    void MasterTournamentClicked(int TournamentID);

protected:
    void paintEvent(QPaintEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void PaintTableLines(QPainter &Painter);
    void PaintTournamentLines(QPainter &Painter);
    // Places the satellite link right after its line's text.
    void PlaceMasterLabel();
    static bool IsPlayerGroup(const QString &Name);

    ProcessInfoContent FContent;
    QLabel *FMasterLabel = nullptr;
    QString FSatelliteText;
    int FSatelliteLine = -1;
    int FSatelliteLeft = 5;
};

} // namespace cr
