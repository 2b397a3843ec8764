#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;
class TDataList;

// The blind levels and base prizes of one tournament, opened from its lobby's
// "Tournament Info" button; each tournament lobby has at most one open.
class TTournamentInfoForm : public QWidget {
    Q_OBJECT
public:
    explicit TTournamentInfoForm(QWidget *parent = nullptr);
    ~TTournamentInfoForm() override;

    // Caption, starting chips and the two lists; Prizes and Levels may be null.
    void SetData(int TournamentID, const QString &StartingChips, const TDataList *Prizes,
                 const TDataList *Levels);

    QLabel *Label1;
    QLabel *StartingChipsCountLabel;
    QLabel *Label3;
    QTreeWidget *LevelsListView;
    QTreeWidget *PrizesListView;
    QPushButton *CloseButton;
};
