/*
 * Collects a hand-history request, either a count of recent hands or one hand number plus an
 * order, and passes it to the recorded-hands module. HandHistoryShow resets the controls and fills
 * the hand list from the module's previous hands before showing the form. OkButtonClick disables
 * the form and sends the request; the module's sent or failed notification enables it again, and
 * the sent one also closes it. ChoiceChanged leaves only the checked radio's input enabled.
 */
#include "tables/forms/TRequestHandHistoryForm.h"

#include "tables/RecordedHands.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

TRequestHandHistoryForm *RequestHandHistoryForm = nullptr;

TRequestHandHistoryForm::TRequestHandHistoryForm(QWidget *parent)
    : AccountForm(QStringLiteral("RequestHandHistoryForm"),
                  QStringLiteral("CorvalenPoker - Request hand history..."), QSize(246, 196), parent)
{
    auto *request = new QGroupBox(QStringLiteral(" Hand history request "), this);
    request->setGeometry(8, 6, 230, 78);
    LastHandsRadioButton =
        AddRadio(QStringLiteral("LastHandsRadioButton"), QStringLiteral("My last"), 10, 22, 80, request);
    LastHandsSpinEdit = new QSpinBox(request);
    LastHandsSpinEdit->setObjectName(QStringLiteral("LastHandsSpinEdit"));
    TThemeEngineModule::SetThemeObject(LastHandsSpinEdit, QStringLiteral("Edit"));
    // Between 1 and 100 hands may be asked for; HandHistoryShow resets the count to 5 each time.
    LastHandsSpinEdit->setRange(1, 100);
    LastHandsSpinEdit->setGeometry(120, 20, 56, 22);
    auto *hands = new QLabel(QStringLiteral("hands"), request);
    TThemeEngineModule::SetThemeObject(hands, QStringLiteral("Label"));
    hands->setGeometry(182, 22, 44, 18);
    HandNumberRadioButton = AddRadio(QStringLiteral("HandNumberRadioButton"), QStringLiteral("Hand number:"),
                                     10, 50, 108, request);
    HandNumberComboBox = new QComboBox(request);
    HandNumberComboBox->setObjectName(QStringLiteral("HandNumberComboBox"));
    HandNumberComboBox->setEditable(true);
    TThemeEngineModule::SetThemeObject(HandNumberComboBox, QStringLiteral("ComboBox"));
    HandNumberComboBox->setGeometry(120, 48, 100, 24);

    auto *order = new QGroupBox(QStringLiteral(" Hand history order "), this);
    order->setGeometry(8, 90, 230, 64);
    OldestFirstRadioButton = AddRadio(QStringLiteral("OldestFirstRadioButton"),
                                      QStringLiteral("Oldest to newest"), 10, 20, 200, order);
    NewestFirstRadioButton = AddRadio(QStringLiteral("NewestFirstRadioButton"),
                                      QStringLiteral("Newest to oldest"), 10, 40, 200, order);
    OkButton = AddButton(QStringLiteral("OkButton"), QStringLiteral("Send"), 36, 164, 80);
    CancelButton = AddButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), 130, 164, 80);
    FKeepEnabled = CancelButton;

    connect(LastHandsRadioButton, &QRadioButton::toggled, this, &TRequestHandHistoryForm::ChoiceChanged);
    connect(HandNumberRadioButton, &QRadioButton::toggled, this, &TRequestHandHistoryForm::ChoiceChanged);
    connect(OkButton, &QAbstractButton::clicked, this, &TRequestHandHistoryForm::OkButtonClick);
    connect(CancelButton, &QAbstractButton::clicked, this, &QWidget::close);
    if (RecordedHandsModule) {
        FSlots.Bind(RecordedHandsModule, RecordedHandsModule->OnHandHistoryShow,
                    [this](int HandID) { HandHistoryShow(HandID); });
        FSlots.Bind(RecordedHandsModule, RecordedHandsModule->OnHandHistorySent,
                    [this] { HandHistorySent(); });
        FSlots.Bind(RecordedHandsModule, RecordedHandsModule->OnHandHistoryFailed,
                    [this] { HandHistoryFailed(); });
    }
}

TRequestHandHistoryForm::~TRequestHandHistoryForm() = default;

// Hands are added newest first, skipping null children. A positive HandID goes into the edit text;
// otherwise the newest hand does, or nothing when the list is empty.
void TRequestHandHistoryForm::HandHistoryShow(int HandID)
{
    Enable();
    LastHandsSpinEdit->setValue(5);
    HandNumberComboBox->clear();
    if (RecordedHandsModule) {
        const TDataList &hands = RecordedHandsModule->PreviousHands();
        for (int i = hands.ChildCount() - 1; i >= 0; --i)
            if (const TDataList *hand = hands.GetChild(i))
                HandNumberComboBox->addItem(QString::number(hand->ID()));
    }
    if (HandID > 0)
        HandNumberComboBox->setEditText(QString::number(HandID));
    else
        HandNumberComboBox->setEditText(HandNumberComboBox->count() > 0 ? HandNumberComboBox->itemText(0)
                                                                        : QString());
    // setChecked(true) emits toggled only when the state changes, so ChoiceChanged is called
    // directly for the case where "My last" was already checked.
    LastHandsRadioButton->setChecked(true);
    OldestFirstRadioButton->setChecked(true);
    ChoiceChanged();
    ShowForm();
}

void TRequestHandHistoryForm::ChoiceChanged()
{
    const bool last = LastHandsRadioButton->isChecked();
    LastHandsSpinEdit->setEnabled(last);
    HandNumberComboBox->setEnabled(!last);
}

// Only the checked choice is sent: a count with hand 0, or a hand with count 0. A hand number that
// does not parse is sent as 0. Direction is 0 for oldest first and 1 for newest first.
void TRequestHandHistoryForm::OkButtonClick()
{
    int lastHands = 0;
    int handID = 0;
    if (LastHandsRadioButton->isChecked())
        lastHands = LastHandsSpinEdit->value();
    else {
        bool ok = false;
        handID = HandNumberComboBox->currentText().trimmed().toInt(&ok);
        if (!ok)
            handID = 0;
    }
    const int direction = OldestFirstRadioButton->isChecked() ? 0 : 1;
    Disable();
    if (RecordedHandsModule)
        RecordedHandsModule->RequestHandHistory(handID, lastHands, direction);
}

void TRequestHandHistoryForm::HandHistorySent()
{
    Enable();
    // Run after Enable() so that the two inputs again follow the checked radio.
    ChoiceChanged();
    TThemeEngineModule::ShowInfo(QStringLiteral("Your request will send to your Email Address"));
    close();
}

// The form stays open with its values for another try.
void TRequestHandHistoryForm::HandHistoryFailed()
{
    Enable();
    ChoiceChanged();
}
