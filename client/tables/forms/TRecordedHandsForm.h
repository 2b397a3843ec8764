#pragma once

#include "account/forms/AccountForm.h"
#include "core/SlotBindings.h"

#include <array>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;

// The player's recorded hands: the ten previous hands of the table views ("Previous Hands")
// and the ten slots kept on the server ("Selected Hands"). A row is chosen by clicking its
// radio or either label; "Play" replays it in a table of its own. The slot page's "Edit"
// opens a panel for a hand number and a comment that the server checks before the slot
// takes it. "Export..." writes hand histories for tracking tools.
class TRecordedHandsForm : public cr::AccountForm {
    Q_OBJECT
public:
    struct Row {
        QRadioButton *Radio = nullptr;
        QLabel *First = nullptr;
        QLabel *Second = nullptr;
    };

    explicit TRecordedHandsForm(QWidget *parent = nullptr);
    ~TRecordedHandsForm() override;

    void RecordedHandsShow();
    void RecordedHandsRefresh();
    void FillPages();
    void SelectPrevious(int HandID);
    void SelectSlot(int SlotID);
    void PH_PlayButtonClick();
    void PlayButtonClick();
    void EraseButtonClick();
    void EditButtonClick();
    void SlotOkButtonClick();
    void SlotCancelButtonClick();
    void RecordedHandsSaved();
    void RecordedHandsSaveFailed();

    int SelectedHand() const { return FSelectedHand; }
    int SelectedSlot() const { return FSelectedSlot; }

    QTabWidget *HandsPageControl;
    QWidget *PreviousHandsTabSheet;
    QWidget *SelectedHandsTabSheet;
    std::array<Row, 10> PreviousRows;
    std::array<Row, 10> SlotRows;
    QAbstractButton *PH_PlayButton;
    QAbstractButton *PH_ExportButton;
    QAbstractButton *PH_CancelButton;
    QAbstractButton *PlayButton;
    QAbstractButton *EraseButton;
    QAbstractButton *EditButton;
    QAbstractButton *CloseButton;
    QWidget *SlotPanel;
    QComboBox *SlotHandEdit;
    QLineEdit *SlotCommentEdit;
    QAbstractButton *SlotOkButton;
    QAbstractButton *SlotCancelButton;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    Row MakeRow(QWidget *Page, const QString &Prefix, int N, int X, int Y);
    int FSelectedHand = 0;
    int FSelectedSlot = 0;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TRecordedHandsForm *RecordedHandsForm;
