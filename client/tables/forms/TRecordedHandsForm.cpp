/*
 * Builds and drives the recorded-hands window: two tab pages of ten clickable rows, filled from
 * the module's previous-hands list and slot list. FillPages writes each row's captions and a
 * "rowtag" property, and eventFilter reads that tag to turn a left click on any part of a row into
 * a selection. The chosen hand and slot are kept in FSelectedHand and FSelectedSlot, which the
 * Play, Erase and Edit handlers pass to the module. Saving a slot disables the slot page until the
 * module answers with saved or failed.
 */
#include "tables/forms/TRecordedHandsForm.h"

#include "tables/RecordedHands.h"
#include "tables/forms/THandHistoryExportForm.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>

TRecordedHandsForm *RecordedHandsForm = nullptr;

namespace {
// Dynamic property holding a row's id: the hand ID on the previous-hands page, the slot number
// 1..10 on the slot page. It exists only after FillPages has run, which is what eventFilter tests
// before treating a click as a selection.
const char *const TagProperty = "rowtag";

// A control without the property yields 0, since an invalid QVariant converts to 0; callers treat
// 0 as no selection.
int TagOf(const QObject *Control)
{
    return Control->property(TagProperty).toInt();
}
} // namespace

TRecordedHandsForm::TRecordedHandsForm(QWidget *parent)
    : AccountForm(QStringLiteral("RecordedHandsForm"), QStringLiteral("CorvalenPoker - Recorded hands"),
                  QSize(675, 249), parent)
{
    TThemeEngineModule::SetStayOnTop(this, true);
    HandsPageControl = new QTabWidget(this);
    HandsPageControl->setObjectName(QStringLiteral("HandsPageControl"));
    HandsPageControl->setGeometry(6, 6, 663, 237);
    PreviousHandsTabSheet = new QWidget;
    PreviousHandsTabSheet->setObjectName(QStringLiteral("PreviousHandsTabSheet"));
    SelectedHandsTabSheet = new QWidget;
    SelectedHandsTabSheet->setObjectName(QStringLiteral("SelectedHandsTabSheet"));
    HandsPageControl->addTab(PreviousHandsTabSheet, QStringLiteral(" Previous Hands "));
    HandsPageControl->addTab(SelectedHandsTabSheet, QStringLiteral(" Selected Hands "));

    // FArea is switched to each page before its controls are added and set back to the form at the
    // end; the AddButton, AddLabel and AddEdit calls take no parent of their own.
    FArea = PreviousHandsTabSheet;
    // Two columns of five rows: n 1..5 at x 8, n 6..10 at x 332, each 28 pixels below the last in
    // its column; for n = 7, x is 332 and y is 8 + 28 * 1 = 36.
    for (int n = 1; n <= 10; ++n)
        PreviousRows[size_t(n - 1)] = MakeRow(PreviousHandsTabSheet, QStringLiteral("PH_Slot"), n,
                                              n <= 5 ? 8 : 332, 8 + 28 * ((n - 1) % 5));
    PH_PlayButton = AddButton(QStringLiteral("PH_PlayButton"), QStringLiteral("Play"), 8, 166, 90);
    PH_ExportButton = AddButton(QStringLiteral("PH_ExportButton"), QStringLiteral("Export..."), 106, 166, 90);
    PH_CancelButton = AddButton(QStringLiteral("PH_CancelButton"), QStringLiteral("Close"), 558, 166, 90);

    FArea = SelectedHandsTabSheet;
    for (int n = 1; n <= 10; ++n)
        SlotRows[size_t(n - 1)] = MakeRow(SelectedHandsTabSheet, QStringLiteral("Slot"), n, n <= 5 ? 8 : 332,
                                          8 + 28 * ((n - 1) % 5));
    PlayButton = AddButton(QStringLiteral("PlayButton"), QStringLiteral("Play"), 8, 166, 80);
    EraseButton = AddButton(QStringLiteral("EraseButton"), QStringLiteral("Erase"), 96, 166, 80);
    EditButton = AddButton(QStringLiteral("EditButton"), QStringLiteral("Edit"), 184, 166, 80);
    CloseButton = AddButton(QStringLiteral("CloseButton"), QStringLiteral("Close"), 558, 166, 90);

    SlotPanel = new QWidget(SelectedHandsTabSheet);
    SlotPanel->setObjectName(QStringLiteral("SlotPanel"));
    SlotPanel->setGeometry(272, 160, 280, 36);
    FArea = SlotPanel;
    AddLabel(QStringLiteral("Hand #"), 0, 9, 44);
    SlotHandEdit = new QComboBox(SlotPanel);
    SlotHandEdit->setObjectName(QStringLiteral("SlotHandEdit"));
    SlotHandEdit->setEditable(true);
    TThemeEngineModule::SetThemeObject(SlotHandEdit, QStringLiteral("ComboBox"));
    SlotHandEdit->setGeometry(44, 6, 84, 24);
    SlotCommentEdit = AddEdit(QStringLiteral("SlotCommentEdit"), 132, 7, 84, 100);
    SlotCommentEdit->setPlaceholderText(QStringLiteral("Comment"));
    SlotOkButton = AddButton(QStringLiteral("SlotOkButton"), QStringLiteral("OK"), 220, 6, 28);
    SlotCancelButton = AddButton(QStringLiteral("SlotCancelButton"), QStringLiteral("X"), 250, 6, 28);
    SlotPanel->hide();
    FArea = this;

    connect(PH_PlayButton, &QAbstractButton::clicked, this, &TRecordedHandsForm::PH_PlayButtonClick);
    // The export window is a separate global that may be null, in which case the click does
    // nothing.
    connect(PH_ExportButton, &QAbstractButton::clicked, this, [] {
        if (HandHistoryExportForm)
            HandHistoryExportForm->ShowExport();
    });
    connect(PH_CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    connect(PlayButton, &QAbstractButton::clicked, this, &TRecordedHandsForm::PlayButtonClick);
    connect(EraseButton, &QAbstractButton::clicked, this, &TRecordedHandsForm::EraseButtonClick);
    connect(EditButton, &QAbstractButton::clicked, this, &TRecordedHandsForm::EditButtonClick);
    connect(CloseButton, &QAbstractButton::clicked, this, &QWidget::close);
    connect(SlotOkButton, &QAbstractButton::clicked, this, &TRecordedHandsForm::SlotOkButtonClick);
    connect(SlotCancelButton, &QAbstractButton::clicked, this, &TRecordedHandsForm::SlotCancelButtonClick);

    if (RecordedHandsModule) {
        FSlots.Bind(RecordedHandsModule, RecordedHandsModule->OnRecordedHandsShow,
                    [this] { RecordedHandsShow(); });
        FSlots.Bind(RecordedHandsModule, RecordedHandsModule->OnRecordedHandsRefresh,
                    [this] { RecordedHandsRefresh(); });
        FSlots.Bind(RecordedHandsModule, RecordedHandsModule->OnRecordedHandsSaved,
                    [this] { RecordedHandsSaved(); });
        FSlots.Bind(RecordedHandsModule, RecordedHandsModule->OnRecordedHandsSaveFailed,
                    [this] { RecordedHandsSaveFailed(); });
    }
}

TRecordedHandsForm::~TRecordedHandsForm() = default;

// The labels take no page argument, so callers set FArea to Page first. Each control records
// whether it sits on the slot page, which needs SelectedHandsTabSheet created before the first
// call, and goes through this form's filter so that a click on a label also selects its row.
TRecordedHandsForm::Row TRecordedHandsForm::MakeRow(QWidget *Page, const QString &Prefix, int N, int X, int Y)
{
    Row row;
    row.Radio = AddRadio(QStringLiteral("%1%2RadioButton").arg(Prefix).arg(N), QString::number(N), X, Y + 2,
                         40, Page);
    row.First = AddLabel(QString(), X + 44, Y + 3, 96);
    row.First->setObjectName(QStringLiteral("%1%2FirstLabel").arg(Prefix).arg(N));
    row.Second = AddLabel(QString(), X + 142, Y + 3, 170);
    row.Second->setObjectName(QStringLiteral("%1%2SecondLabel").arg(Prefix).arg(N));
    const bool slot = Page == SelectedHandsTabSheet;
    for (QWidget *control : {static_cast<QWidget *>(row.Radio), static_cast<QWidget *>(row.First),
                             static_cast<QWidget *>(row.Second)}) {
        control->setProperty("slotrow", slot);
        control->installEventFilter(this);
    }
    return row;
}

// A left-button release on a tagged control selects by its tag; untagged controls are ignored. The
// event is then passed on to the base form's filter rather than consumed here.
bool TRecordedHandsForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton &&
        Watched->property(TagProperty).isValid()) {
        if (Watched->property("slotrow").toBool())
            SelectSlot(TagOf(Watched));
        else
            SelectPrevious(TagOf(Watched));
    }
    return AccountForm::eventFilter(Watched, Event);
}

// Clears both selections and the edit panel before refilling. The Previous Hands tab is forced
// only when the form was hidden, so a show while it is open keeps the user's tab.
void TRecordedHandsForm::RecordedHandsShow()
{
    FSelectedHand = 0;
    FSelectedSlot = 0;
    SlotPanel->hide();
    FillPages();
    if (!isVisible())
        HandsPageControl->setCurrentWidget(PreviousHandsTabSheet);
    ShowForm();
}

void TRecordedHandsForm::RecordedHandsRefresh()
{
    if (isVisible())
        FillPages();
}

// Previous hands are listed newest first: row n shows child count - 1 - n, so with three hands
// rows 0..2 show children 2, 1, 0 and rows 3..9 are hidden with tag 0. The hand-number combo is
// rebuilt from the same hands.
void TRecordedHandsForm::FillPages()
{
    if (!RecordedHandsModule)
        return;
    const TDataList &hands = RecordedHandsModule->PreviousHands();
    const int count = hands.ChildCount();
    SlotHandEdit->clear();
    for (int n = 0; n < 10; ++n) {
        Row &row = PreviousRows[size_t(n)];
        const TDataList *hand = n < count ? hands.GetChild(count - 1 - n) : nullptr;
        const int tag = hand ? hand->ID() : 0;
        for (QWidget *control : {static_cast<QWidget *>(row.Radio), static_cast<QWidget *>(row.First),
                                 static_cast<QWidget *>(row.Second)}) {
            control->setProperty(TagProperty, tag);
            control->setVisible(hand != nullptr);
        }
        // A checked auto-exclusive radio cannot be unchecked by setChecked(false), so exclusivity
        // is lifted for the reset and then restored.
        row.Radio->setAutoExclusive(false);
        row.Radio->setChecked(false);
        row.Radio->setAutoExclusive(true);
        if (!hand)
            continue;
        row.First->setText(QStringLiteral("Hand #") + QString::number(tag));
        row.Second->setText(hand->Value().ToString() + QLatin1Char(' ') + hand->Name());
        SlotHandEdit->addItem(QString::number(tag));
    }
    // The remembered hand is checked again only if it is still among the rows; the zero test keeps
    // hidden rows, tagged 0, from matching.
    for (Row &row : PreviousRows)
        if (FSelectedHand != 0 && TagOf(row.Radio) == FSelectedHand)
            row.Radio->setChecked(true);

    const TDataList &slotList = RecordedHandsModule->RecordedSlots();
    // Slot rows are tagged 1..10 whatever the list holds; a missing child or a handid of 0 or less
    // shows "(empty)" with no comment.
    for (int n = 0; n < 10; ++n) {
        Row &row = SlotRows[size_t(n)];
        const TDataList *slot = slotList.GetChild(n);
        const int handID = slot ? slot->GetInteger(QStringLiteral("handid")) : 0;
        for (QWidget *control : {static_cast<QWidget *>(row.Radio), static_cast<QWidget *>(row.First),
                                 static_cast<QWidget *>(row.Second)})
            control->setProperty(TagProperty, n + 1);
        row.Radio->setChecked(FSelectedSlot == n + 1);
        row.First->setText(handID > 0 ? QStringLiteral("Hand #") + QString::number(handID)
                                      : QStringLiteral("(empty)"));
        row.Second->setText(handID > 0 && slot ? slot->GetString(QStringLiteral("comment")) : QString());
    }
    // Until the module reports the slots loaded, both pages are disabled under a wait cursor; each
    // refill checks this again.
    const bool loaded = RecordedHandsModule->RecordedHandsLoaded();
    PreviousHandsTabSheet->setEnabled(loaded);
    SelectedHandsTabSheet->setEnabled(loaded);
    if (loaded)
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
}

// A tag of 0 comes from a row never filled or now hidden and is ignored. Checking the matching
// radio unchecks the rest of the page through auto-exclusivity.
void TRecordedHandsForm::SelectPrevious(int HandID)
{
    if (HandID == 0)
        return;
    FSelectedHand = HandID;
    for (Row &row : PreviousRows)
        if (TagOf(row.Radio) == HandID)
            row.Radio->setChecked(true);
}

// Slot numbers are 1-based like the tags, so slot k is SlotRows[k - 1].
void TRecordedHandsForm::SelectSlot(int SlotID)
{
    if (SlotID < 1 || SlotID > 10)
        return;
    FSelectedSlot = SlotID;
    SlotRows[size_t(SlotID - 1)].Radio->setChecked(true);
}

void TRecordedHandsForm::PH_PlayButtonClick()
{
    if (FSelectedHand != 0 && RecordedHandsModule)
        RecordedHandsModule->PlayPreviousHand(FSelectedHand);
}

void TRecordedHandsForm::PlayButtonClick()
{
    if (FSelectedSlot != 0 && RecordedHandsModule)
        RecordedHandsModule->PlaySlot(FSelectedSlot);
}

void TRecordedHandsForm::EraseButtonClick()
{
    if (FSelectedSlot != 0 && RecordedHandsModule)
        RecordedHandsModule->EraseSlot(FSelectedSlot);
}

// The hand number comes from the slot when it holds one, else from the hand chosen on the other
// page, else the combo keeps its text.
void TRecordedHandsForm::EditButtonClick()
{
    if (FSelectedSlot == 0)
        return;
    const TDataList *slot =
        RecordedHandsModule ? RecordedHandsModule->RecordedSlots().GetChild(FSelectedSlot - 1) : nullptr;
    const int handID = slot ? slot->GetInteger(QStringLiteral("handid")) : 0;
    if (handID > 0)
        SlotHandEdit->setEditText(QString::number(handID));
    else if (FSelectedHand != 0)
        SlotHandEdit->setEditText(QString::number(FSelectedHand));
    SlotCommentEdit->setText(slot ? slot->GetString(QStringLiteral("comment")) : QString());
    SlotPanel->show();
    SlotHandEdit->setFocus();
}

// Text that is not a positive integer is rejected and the panel stays open. Otherwise the request
// goes to the module, whose reply arrives as RecordedHandsSaved or RecordedHandsSaveFailed, and
// both of these call Enable().
void TRecordedHandsForm::SlotOkButtonClick()
{
    bool ok = false;
    const int handID = SlotHandEdit->currentText().trimmed().toInt(&ok);
    if (!ok || handID <= 0) {
        TThemeEngineModule::ShowInfo(QStringLiteral("Please enter a hand number."));
        return;
    }
    FArea = SelectedHandsTabSheet;
    Disable();
    if (RecordedHandsModule)
        RecordedHandsModule->CheckSlotHand(FSelectedSlot, handID, SlotCommentEdit->text());
}

void TRecordedHandsForm::SlotCancelButtonClick()
{
    SlotPanel->hide();
}

void TRecordedHandsForm::RecordedHandsSaved()
{
    Enable();
    SlotPanel->hide();
    FillPages();
}

// The panel stays open with the entered values so they can be corrected.
void TRecordedHandsForm::RecordedHandsSaveFailed()
{
    Enable();
}
