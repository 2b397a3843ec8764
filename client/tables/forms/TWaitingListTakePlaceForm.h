#pragma once

#include "core/SlotBindings.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class QWidget;

// The server's seat offer with its countdown: take the seat, leave the list, or think
// about it (the window comes back after ten seconds while the offer runs).
class TWaitingListTakePlaceForm : public QDialog {
    Q_OBJECT
public:
    explicit TWaitingListTakePlaceForm(QWidget *parent = nullptr);
    ~TWaitingListTakePlaceForm() override;

    void TakePlaceShow(const QString &Text, int Seconds);
    void TakePlaceClosed();
    void TakePlaceAccepted();

    void YesButtonClick();
    void NoButtonClick();
    void HideButtonClick();
    // Named timer handlers.
    void UpdateTimeTimerTimer();
    void ShowAgainTimerTimer();

    QTimer &UpdateTimeTimer() { return FUpdateTimeTimer; }
    QTimer &ShowAgainTimer() { return FShowAgainTimer; }
    int Seconds() const { return FSeconds; }

    QLabel *TextLabel;
    QWidget *IconPanel;
    QPushButton *YesButton;
    QPushButton *NoButton;
    QPushButton *HideButton;

    static QString CountdownText(const QString &Text, int Seconds);

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void ShowCentred();
    int MeasureText(int Width, int Height) const;

    QString FText;
    int FSeconds = 0;
    bool FClosing = false;
    QTimer FUpdateTimeTimer;
    QTimer FShowAgainTimer;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The seat offer window (null outside its lifetime).
extern TWaitingListTakePlaceForm *WaitingListTakePlaceForm;
