/*
 * Builds a fixed-size dialog that joins either one table's waiting list or its group's, and sends
 * the choice to the waiting-lists module. The module's join notification calls
 * WaitingListJoinShow, which stores the process and group ids that JoinButtonClick later sends and
 * resets the choice to the table. The destructor clears the global pointer only while it still
 * names this dialog.
 */
#include "tables/forms/TWaitingListJoinForm.h"

#include "tables/WaitingLists.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

TWaitingListJoinForm *WaitingListJoinForm = nullptr;

TWaitingListJoinForm::TWaitingListJoinForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WaitingListJoinForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(346, 136);
    setWindowTitle(QStringLiteral("CorvalenPoker - Join the Hold'em waiting list..."));

    JoinGroup = new QGroupBox(QStringLiteral(" Join waiting list for ... "), this);
    JoinGroup->setObjectName(QStringLiteral("JoinGroup"));
    JoinGroup->setGeometry(8, 4, 330, 92);
    TableRadioButton = new QRadioButton(QStringLiteral("Selected table"), JoinGroup);
    TableRadioButton->setObjectName(QStringLiteral("TableRadioButton"));
    TableRadioButton->setGeometry(10, 18, 138, 20);
    TablePlayersLabel = new QLabel(JoinGroup);
    TablePlayersLabel->setObjectName(QStringLiteral("TablePlayersLabel"));
    TablePlayersLabel->setGeometry(150, 18, 176, 20);
    TablePlayersLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    GroupRadioButton = new QRadioButton(QStringLiteral("First available table in process group"), JoinGroup);
    GroupRadioButton->setObjectName(QStringLiteral("GroupRadioButton"));
    GroupRadioButton->setGeometry(10, 42, 310, 20);
    PlayersLabel = new QLabel(QStringLiteral("Minimum # of players:"), JoinGroup);
    PlayersLabel->setObjectName(QStringLiteral("PlayersLabel"));
    PlayersLabel->setGeometry(30, 66, 150, 20);
    PlayersSpinEdit = new QSpinBox(JoinGroup);
    PlayersSpinEdit->setObjectName(QStringLiteral("PlayersSpinEdit"));
    // A group join asks for a table with 2 to 9 players; the value is read only when the group
    // radio is chosen.
    PlayersSpinEdit->setRange(2, 9);
    PlayersSpinEdit->setValue(2);
    PlayersSpinEdit->setGeometry(185, 64, 50, 22);

    JoinButton = new QPushButton(QStringLiteral("Join"), this);
    JoinButton->setObjectName(QStringLiteral("JoinButton"));
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    for (QPushButton *b : {JoinButton, Cancel}) {
        TThemeEngineModule::SetThemeObject(b, QStringLiteral("Button"));
        b->setCursor(Qt::PointingHandCursor);
    }
    // The buttons are right-aligned on the 346x136 window: Join at x 346 - 160 - 14 = 172 and
    // Cancel at 346 - 80 - 8 = 258, both at y 136 - 32 = 104.
    JoinButton->setGeometry(width() - 2 * 80 - 14, height() - 32, 80, 25);
    Cancel->setGeometry(width() - 80 - 8, height() - 32, 80, 25);
    JoinButton->setDefault(true);

    connect(TableRadioButton, &QRadioButton::toggled, this, &TWaitingListJoinForm::RadioChanged);
    connect(GroupRadioButton, &QRadioButton::toggled, this, &TWaitingListJoinForm::RadioChanged);
    connect(JoinButton, &QPushButton::clicked, this, &TWaitingListJoinForm::JoinButtonClick);
    connect(Cancel, &QPushButton::clicked, this, &TWaitingListJoinForm::CancelClick);

    if (WaitingListsModule)
        FSlots.Bind(WaitingListsModule, WaitingListsModule->OnWaitingListJoinShow,
                    [this](int ProcessID, int GroupID, const QString &Name, int Count) {
                        WaitingListJoinShow(ProcessID, GroupID, Name, Count);
                    });
}

// A newer dialog's pointer in the global is left untouched.
TWaitingListJoinForm::~TWaitingListJoinForm()
{
    if (WaitingListJoinForm == this)
        WaitingListJoinForm = nullptr;
}

void TWaitingListJoinForm::RadioChanged()
{
    PlayersSpinEdit->setEnabled(GroupRadioButton->isChecked());
}

// Each notification starts from the table choice. The spin box is disabled directly because
// toggled is not emitted when the table radio was already checked.
void TWaitingListJoinForm::WaitingListJoinShow(int ProcessID, int GroupID, const QString &ProcessName,
                                               int WaitingPlayersCount)
{
    FProcessID = ProcessID;
    FGroupID = GroupID;
    TableRadioButton->setText(ProcessName + QStringLiteral(" table"));
    TablePlayersLabel->setText(QStringLiteral("There are ") + QString::number(WaitingPlayersCount) +
                               QStringLiteral(" users before you."));
    TableRadioButton->setChecked(true);
    GroupRadioButton->setChecked(false);
    PlayersSpinEdit->setEnabled(false);
    // A group of none cannot be joined.
    GroupRadioButton->setEnabled(GroupID > 0);
    // Centred only on first show; a repeated notification leaves an open dialog where the user
    // moved it.
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
    JoinButton->setFocus();
}

// The table choice sends the process id with group and count 0; the group choice sends process 0,
// the group id and the minimum player count. The dialog closes either way, even without a module.
void TWaitingListJoinForm::JoinButtonClick()
{
    if (WaitingListsModule) {
        if (TableRadioButton->isChecked())
            WaitingListsModule->RegisterWaitingList(FProcessID, 0, 0);
        else
            WaitingListsModule->RegisterWaitingList(0, FGroupID, PlayersSpinEdit->value());
    }
    close();
}

void TWaitingListJoinForm::CancelClick()
{
    close();
}
