#pragma once

#include "core/DateTime.h"
#include "core/SlotBindings.h"

#include <QDate>
#include <QTimer>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

// The transaction history window: the real-money and bonus transactions of the last
// history replies, with a filter for the last n transactions or a date range chosen on
// a small calendar that hides itself 10 seconds after its last use.
class TTransactionHistoryForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int CalendarInterval = 10000;

    explicit TTransactionHistoryForm(QWidget *parent = nullptr);
    ~TTransactionHistoryForm() override;

    // Sets the filter from the cashier module and fills (or empties) the lists.
    void PrepareHistory();
    void FillLists();
    // Which = 0: "date from", 1: "date to".
    void DateButtonClick(int Which);
    // A click or key in the calendar: takes the date when it keeps from <= to.
    void CalendarClick(const QDate &Date);
    // A double click: hides the calendar and takes the date, warning when refused.
    void CalendarDblClick(const QDate &Date);
    void CalendarTimerTimer();
    void UpdateButtonClick();
    void TopLastEditTouched(bool KeyReleased);

    QDate DateFrom() const;
    QDate DateTo() const;
    QTimer &CalendarTimer() { return FCalendarTimer; }

    QTabWidget *PageControl;
    QTreeWidget *AccountList;
    QTreeWidget *BonusList;
    QRadioButton *ShowLastRadio;
    QSpinBox *TopLastEdit;
    QRadioButton *DateRangeRadio;
    QLabel *DateFromLabel;
    QLabel *DateToLabel;
    QPushButton *DateFromButton;
    QPushButton *DateToButton;
    QFrame *CalendarPanel;
    QLabel *CalendarCaption;
    QCalendarWidget *Calendar;
    QPushButton *UpdateButton;
    QPushButton *CloseButton;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowHistory();
    // Takes Date for the side being chosen when the range stays in order.
    bool TakeDate(const QDate &Date);
    void ShowDates();

    TDateTime FDateFrom = 0;
    TDateTime FDateTo = 0;
    int FChoosing = 0;
    QTimer FCalendarTimer;

private:
    // The slots this window set in modules, cleared when it goes (declared last, so first).
    cr::SlotBindings FSlots{this};
};

// The transaction history window (null outside its lifetime).
extern TTransactionHistoryForm *TransactionHistoryForm;
