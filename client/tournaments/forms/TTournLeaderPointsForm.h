#pragma once

#include "core/SlotBindings.h"

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// Asks for the leader points of a date range: a "From" and a "To" row of month, day and
// year boxes, checked as they change; OK sends the range through the user module.
class TTournLeaderPointsForm : public QWidget {
    Q_OBJECT
public:
    // Where OK sends the range (default: the user module's GetLeaderPoints).
    using PointsSender = std::function<void(const QString &FromText, const QString &ToText)>;

    explicit TTournLeaderPointsForm(QWidget *parent = nullptr);
    ~TTournLeaderPointsForm() override;

    // Selects the boxes for Today (To on today, From on the Sunday before this week) and
    // checks them.
    void PrepareBoxes(const QDate &Today);
    // Any box changed: the range is checked, OK enabled only when it is sound.
    void FromMonthBoxChange();
    void OkButtonClick();
    void SetPointsSender(PointsSender Sender) { FSender = std::move(Sender); }
    // The clock OK reads for the time of day of the To text (tests fix it).
    void SetClock(std::function<QDateTime()> Clock) { FClock = std::move(Clock); }
    void ShowLeaderPoints();

    QComboBox *FromMonthBox;
    QComboBox *FromDayBox;
    QComboBox *FromYearBox;
    QComboBox *ToMonthBox;
    QComboBox *ToDayBox;
    QComboBox *ToYearBox;
    QLabel *ErrorLabel;
    QPushButton *OkButton;
    QPushButton *CanceButton;

private:
    void SelectDates(const QDate &Today);
    // The date of one row; false when a box has no readable choice.
    static bool ReadRow(const QComboBox *Month, const QComboBox *Day, const QComboBox *Year, int &Y, int &M,
                        int &D);

    PointsSender FSender;
    std::function<QDateTime()> FClock;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The leader points window (null outside its lifetime).
extern TTournLeaderPointsForm *TournLeaderPointsForm;
