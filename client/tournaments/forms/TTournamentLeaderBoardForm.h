#pragma once

#include "core/SlotBindings.h"
#include "core/TCurrency.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// The tournament leader board: the players of the lobby module's last leader board
// reply, ranked by points for the period it names.
class TTournamentLeaderBoardForm : public QWidget {
    Q_OBJECT
public:
    // One row of the board.
    struct TLeaderBoard {
        QString LoginName;
        TCurrency Points;
    };

    explicit TTournamentLeaderBoardForm(QWidget *parent = nullptr);
    ~TTournamentLeaderBoardForm() override;

    // Fills the board from the lobby module and shows it.
    void ShowForm();
    void AddItems();
    // Highest points first: a shell sort whose gap halves from count / 2 down to 1, each
    // gap's passes repeated until one swaps nothing. Rows with equal points keep the
    // order this sort leaves them in.
    static void ShellSort(std::vector<TLeaderBoard> &Rows);
    // "thisweek" -> "This Week" and the other periods; anything else unchanged.
    static QString PeriodName(const QString &Type);

    QLabel *PeriodLabel;
    QTreeWidget *DataListView;
    QPushButton *Button1;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The leader board window (null outside its lifetime).
extern TTournamentLeaderBoardForm *TournamentLeaderBoardForm;
