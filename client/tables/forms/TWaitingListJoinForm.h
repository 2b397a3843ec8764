#pragma once

#include "core/SlotBindings.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Joins the waiting list of the selected table, or of the first table of its group with
// at least a chosen number of players. Shown by the waiting lists' join notification.
class TWaitingListJoinForm : public QDialog {
    Q_OBJECT
public:
    explicit TWaitingListJoinForm(QWidget *parent = nullptr);
    ~TWaitingListJoinForm() override;

    // The join notification: keeps the ids, fills the texts, shows the window.
    void WaitingListJoinShow(int ProcessID, int GroupID, const QString &ProcessName, int WaitingPlayersCount);
    void JoinButtonClick();
    void CancelClick();

    int ProcessID() const { return FProcessID; }
    int GroupID() const { return FGroupID; }

    QGroupBox *JoinGroup;
    QRadioButton *TableRadioButton;
    QLabel *TablePlayersLabel;
    QRadioButton *GroupRadioButton;
    QLabel *PlayersLabel;
    QSpinBox *PlayersSpinEdit;
    QPushButton *JoinButton;
    QPushButton *Cancel;

private:
    void RadioChanged();

    int FProcessID = 0;
    int FGroupID = 0;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The waiting-list join window (null outside its lifetime).
extern TWaitingListJoinForm *WaitingListJoinForm;
