#pragma once

#include "core/SlotBindings.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Sends a message to the card room's support team through the lobby module and
// keeps the typed text when sending fails, so the player can try again.
class TCustomSupportForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxSubject = 150;
    static constexpr int MaxMessage = 8000;

    explicit TCustomSupportForm(QWidget *Parent = nullptr);
    ~TCustomSupportForm() override;

    // Opens the window empty.
    void ShowSupport();
    void SendButtonClick();
    void Sent();
    void Failed();

    QLineEdit *SubjectEdit() const { return FSubject; }
    QPlainTextEdit *MessageMemo() const { return FMessage; }
    QPushButton *SendButton() const { return FSend; }

private:
    void SetControlsEnabled(bool On);

    QLineEdit *FSubject = nullptr;
    QPlainTextEdit *FMessage = nullptr;
    QPushButton *FSend = nullptr;
    QPushButton *FCancel = nullptr;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

extern TCustomSupportForm *CustomSupportForm;
