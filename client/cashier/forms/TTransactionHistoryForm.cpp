/*
 * Shows the player's transactions in two tabs, real money and bonus money, each filled from the
 * cashier module's History() child for that currency. A filter selects either the last N
 * transactions, from a spin box, or a date range held in FDateFrom and FDateTo and picked on a
 * pop-up calendar panel. OnShowHistory runs PrepareHistory and shows the window, and
 * OnHistoryLoaded refills the lists. UpdateButtonClick requests new history, sending topLast 0 in
 * range mode. The calendar hides on its timer, its x button, a double click or an update.
 */
#include "cashier/forms/TTransactionHistoryForm.h"

#include "cashier/CashierRules.h"
#include "cashier/TCashierModule.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "ui/forms/TThemeEngineModule.h"

#include <algorithm>

#include <QCalendarWidget>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

// The destructor resets this only while it still points at the form being destroyed.
TTransactionHistoryForm *TransactionHistoryForm = nullptr;

namespace {

// Initial spin value before any module state is applied.
constexpr int DefaultTopLast = 10;
// Count placed in the spin box when the module reports range mode, meaning topLast is 0.
constexpr int RangeTopLast = 50;
// Without a range chosen yet, the calendar starts on the last 30 days.
constexpr int DefaultRangeDays = 30;

// Read-only single-select list with five columns: Date, Type, Comment, Amount and Balance. The two
// money columns are right-aligned in the header and in each row.
QTreeWidget *MakeList(QWidget *Parent, const char *Name)
{
    auto *list = new QTreeWidget(Parent);
    list->setObjectName(QLatin1String(Name));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Comment"),
                           QStringLiteral("Amount"), QStringLiteral("Balance")});
    const int widths[] = {130, 110, 220, 80, 80};
    for (int i = 0; i < 5; ++i)
        list->setColumnWidth(i, widths[i]);
    list->headerItem()->setTextAlignment(3, Qt::AlignRight);
    list->headerItem()->setTextAlignment(4, Qt::AlignRight);
    return list;
}

// Clears first, so a missing module or currency child leaves an empty list. Each child entry
// supplies string fields. Amount and balance are parsed with Str2Cur and formatted for the
// currency.
void Fill(QTreeWidget *List, int Currency)
{
    List->clear();
    const TDataList *history = CashierModule ? CashierModule->History().FindChild(Currency) : nullptr;
    if (!history)
        return;
    for (int i = 0; i < history->ChildCount(); ++i) {
        const TDataList *entry = history->GetChild(i);
        auto *row = new QTreeWidgetItem(List);
        row->setText(0, entry->GetString(QStringLiteral("date")));
        row->setText(1, entry->GetString(QStringLiteral("type")));
        row->setText(2, entry->GetString(QStringLiteral("comment")));
        row->setText(3, cr::CashierRules::FormatMoney(
                            Currency, TConversions::Str2Cur(entry->GetString(QStringLiteral("amount")))));
        row->setText(4, cr::CashierRules::FormatMoney(
                            Currency, TConversions::Str2Cur(entry->GetString(QStringLiteral("balance")))));
        row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    }
}

QPushButton *AddButton(QWidget *Parent, const QString &Text, const char *Name, const QRect &Rect)
{
    auto *button = new QPushButton(Text, Parent);
    button->setObjectName(QLatin1String(Name));
    TThemeEngineModule::SetThemeObject(button, QStringLiteral("Button"));
    button->setGeometry(Rect);
    return button;
}

} // namespace

TTransactionHistoryForm::TTransactionHistoryForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TransactionHistoryForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("CorvalenPoker - Transactions history"));
    resize(642, 349);
    TThemeEngineModule::FixWindowSize(this);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(8, 8, 626, 230);
    AccountList = MakeList(PageControl, "AccountList");
    BonusList = MakeList(PageControl, "BonusList");
    PageControl->addTab(AccountList, QStringLiteral("  Account  "));
    PageControl->addTab(BonusList, QStringLiteral(" Bonus "));

    auto *filter = new QGroupBox(QStringLiteral(" Filter "), this);
    filter->setGeometry(8, 244, 470, 96);
    ShowLastRadio = new QRadioButton(QStringLiteral("Show last"), filter);
    ShowLastRadio->setObjectName(QStringLiteral("ShowLastRadio"));
    ShowLastRadio->setGeometry(10, 22, 90, 22);
    TopLastEdit = new QSpinBox(filter);
    TopLastEdit->setObjectName(QStringLiteral("TopLastEdit"));
    // Minimum 5. TopLastEditTouched resets an empty or "0" entry to this minimum.
    TopLastEdit->setRange(5, 9999);
    TopLastEdit->setValue(DefaultTopLast);
    TopLastEdit->setGeometry(104, 22, 70, 22);
    auto *transactions = new QLabel(QStringLiteral("transactions"), filter);
    transactions->setGeometry(180, 22, 100, 22);
    DateRangeRadio = new QRadioButton(QStringLiteral("Show transactions from/to:"), filter);
    DateRangeRadio->setObjectName(QStringLiteral("DateRangeRadio"));
    DateRangeRadio->setGeometry(10, 56, 190, 22);
    DateFromLabel = new QLabel(filter);
    DateFromLabel->setObjectName(QStringLiteral("DateFromLabel"));
    DateFromLabel->setGeometry(204, 56, 76, 22);
    DateFromButton = AddButton(filter, QStringLiteral("..."), "DateFromButton", QRect(282, 56, 34, 22));
    DateToLabel = new QLabel(filter);
    DateToLabel->setObjectName(QStringLiteral("DateToLabel"));
    DateToLabel->setGeometry(322, 56, 76, 22);
    DateToButton = AddButton(filter, QStringLiteral("..."), "DateToButton", QRect(406, 56, 34, 22));

    UpdateButton =
        AddButton(this, QStringLiteral("Update history"), "UpdateButton", QRect(492, 262, 142, 28));
    CloseButton = AddButton(this, QStringLiteral("Close"), "CloseButton", QRect(492, 302, 142, 28));

    // Created after the other widgets and raised when shown, so it covers them. It starts hidden
    // at 0,0, and DateButtonClick gives it its real position.
    CalendarPanel = new QFrame(this);
    CalendarPanel->setObjectName(QStringLiteral("CalendarPanel"));
    CalendarPanel->setFrameShape(QFrame::Box);
    CalendarPanel->setAutoFillBackground(true);
    CalendarPanel->setGeometry(0, 0, 260, 200);
    CalendarCaption = new QLabel(CalendarPanel);
    CalendarCaption->setGeometry(6, 2, 200, 20);
    auto *calendarClose =
        AddButton(CalendarPanel, QStringLiteral("x"), "CalendarCloseButton", QRect(234, 2, 22, 20));
    Calendar = new QCalendarWidget(CalendarPanel);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setGeometry(2, 24, 256, 174);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    // Dates outside these limits cannot be picked.
    Calendar->setDateRange(QDate(2003, 10, 1), QDate(2030, 1, 1));
    CalendarPanel->hide();

    // The timer is repeating, but every handler path stops it, so it acts once. Each start()
    // restarts the full countdown.
    FCalendarTimer.setInterval(CalendarInterval);
    FCalendarTimer.setSingleShot(false);
    connect(&FCalendarTimer, &QTimer::timeout, this, &TTransactionHistoryForm::CalendarTimerTimer);
    connect(calendarClose, &QPushButton::clicked, this, &TTransactionHistoryForm::CalendarTimerTimer);
    connect(Calendar, &QCalendarWidget::clicked, this, &TTransactionHistoryForm::CalendarClick);
    // Keys move the selection; the moved-to date is taken like a click.
    connect(Calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (CalendarPanel->isVisible())
            CalendarClick(Calendar->selectedDate());
    });
    connect(Calendar, &QCalendarWidget::activated, this, &TTransactionHistoryForm::CalendarDblClick);
    connect(DateFromButton, &QPushButton::clicked, this, [this] { DateButtonClick(0); });
    connect(DateToButton, &QPushButton::clicked, this, [this] { DateButtonClick(1); });
    connect(UpdateButton, &QPushButton::clicked, this, &TTransactionHistoryForm::UpdateButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // The first child widget of the spin box is filtered as well, because clicks and keys arrive
    // on that inner editor.
    TopLastEdit->installEventFilter(this);
    if (QWidget *line = TopLastEdit->findChild<QWidget *>())
        line->installEventFilter(this);

    if (CashierModule) {
        FSlots.Bind(CashierModule, CashierModule->OnShowHistory, [this] { ShowHistory(); });
        FSlots.Bind(CashierModule, CashierModule->OnHistoryLoaded, [this] { FillLists(); });
    }
}

// Stops the timer so it cannot fire into a form being torn down.
TTransactionHistoryForm::~TTransactionHistoryForm()
{
    FCalendarTimer.stop();
    if (TransactionHistoryForm == this)
        TransactionHistoryForm = nullptr;
}

// FDateFrom is stored as a TDateTime; the conversion keeps only the date part.
QDate TTransactionHistoryForm::DateFrom() const
{
    return cr::DateTimeToQt(FDateFrom).date();
}

QDate TTransactionHistoryForm::DateTo() const
{
    return cr::DateTimeToQt(FDateTo).date();
}

void TTransactionHistoryForm::ShowDates()
{
    DateFromLabel->setText(TConversions::DateToDisplayText(FDateFrom));
    DateToLabel->setText(TConversions::DateToDisplayText(FDateTo));
}

// With no history yet, only the account list shows a placeholder row. The bonus list keeps
// whatever it had.
void TTransactionHistoryForm::PrepareHistory()
{
    if (CashierModule && CashierModule->History().ChildCount() > 0) {
        FillLists();
    } else {
        AccountList->clear();
        new QTreeWidgetItem(AccountList, {QStringLiteral("Retrieving Info...")});
    }
    // Dates come from the module. If either one is 0, the range falls back to today minus
    // DefaultRangeDays through today.
    FDateFrom = CashierModule ? CashierModule->DateStart() : 0;
    FDateTo = CashierModule ? CashierModule->DateEnd() : 0;
    if (FDateFrom == 0 || FDateTo == 0) {
        const QDate today = QDate::currentDate();
        FDateTo = cr::EncodeDate(today.year(), today.month(), today.day());
        const QDate start = today.addDays(-DefaultRangeDays);
        FDateFrom = cr::EncodeDate(start.year(), start.month(), start.day());
    }
    ShowDates();
    // A non-zero module count selects last-N mode with that count, which the spin box clamps to
    // 5..9999. Zero selects range mode with RangeTopLast preset.
    const int topLast = CashierModule ? CashierModule->TopLast() : 0;
    if (topLast != 0) {
        ShowLastRadio->setChecked(true);
        TopLastEdit->setValue(topLast);
    } else {
        TopLastEdit->setValue(RangeTopLast);
        DateRangeRadio->setChecked(true);
    }
    PageControl->setCurrentIndex(0);
}

void TTransactionHistoryForm::ShowHistory()
{
    PrepareHistory();
    if (isHidden())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}

void TTransactionHistoryForm::FillLists()
{
    Fill(AccountList, TCashierModule::RealMoney);
    Fill(BonusList, TCashierModule::BonusMoney);
}

// Choosing a date forces range mode. The panel goes 70 px left of and 25 px above the button. For
// DateFromButton, which maps to (290, 300), that gives left 220 and top 300 - 200 - 25 = 75. Both
// values are clamped so the panel stays inside the window.
void TTransactionHistoryForm::DateButtonClick(int Which)
{
    DateRangeRadio->setChecked(true);
    FChoosing = Which;
    CalendarCaption->setText(Which == 0 ? QStringLiteral("Choose date from")
                                        : QStringLiteral("Choose date to"));
    Calendar->setSelectedDate(Which == 0 ? DateFrom() : DateTo());
    QPushButton *button = Which == 0 ? DateFromButton : DateToButton;
    const QPoint at = button->mapTo(this, QPoint(0, 0));
    const int left = std::clamp(at.x() - 70, 0, width() - CalendarPanel->width());
    const int top = std::clamp(at.y() - CalendarPanel->height() - 25, 0, height() - CalendarPanel->height());
    CalendarPanel->move(left, top);
    CalendarPanel->show();
    CalendarPanel->raise();
    FCalendarTimer.start();
}

// Equal dates are accepted. A refused date leaves both fields and the labels unchanged, and false
// is returned.
bool TTransactionHistoryForm::TakeDate(const QDate &Date)
{
    const TDateTime value = cr::EncodeDate(Date.year(), Date.month(), Date.day());
    if (FChoosing == 0) {
        if (value > FDateTo)
            return false;
        FDateFrom = value;
    } else {
        if (value < FDateFrom)
            return false;
        FDateTo = value;
    }
    ShowDates();
    return true;
}

// A refused date is ignored silently here. The restart keeps the panel open another
// CalendarInterval.
void TTransactionHistoryForm::CalendarClick(const QDate &Date)
{
    TakeDate(Date);
    FCalendarTimer.start();
}

// activated fires on a double click or Enter. The panel hides before the warning, so it stays
// closed even when the date is refused.
void TTransactionHistoryForm::CalendarDblClick(const QDate &Date)
{
    CalendarPanel->hide();
    FCalendarTimer.stop();
    if (!TakeDate(Date))
        TThemeEngineModule::ShowWarning(
            QStringLiteral("Wrong date! Please check that \"Date from\" is early then \"Date to\"."));
}

// Also used as the handler for the x button and by UpdateButtonClick to dismiss the panel.
void TTransactionHistoryForm::CalendarTimerTimer()
{
    FCalendarTimer.stop();
    CalendarPanel->hide();
}

// Any press or key release in the count switches to last-N mode. On a key release, an empty or "0"
// text is replaced by the minimum, 5. cleanText drops any prefix and suffix first.
void TTransactionHistoryForm::TopLastEditTouched(bool KeyReleased)
{
    ShowLastRadio->setChecked(true);
    if (!KeyReleased)
        return;
    const QString text = TopLastEdit->cleanText();
    if (text.isEmpty() || text == QLatin1String("0"))
        TopLastEdit->setValue(TopLastEdit->minimum());
}

// Both dates are sent even in last-N mode. The lists are refilled later, when OnHistoryLoaded
// fires.
void TTransactionHistoryForm::UpdateButtonClick()
{
    CalendarTimerTimer();
    const int topLast = ShowLastRadio->isChecked() ? TopLastEdit->value() : 0;
    if (CashierModule)
        CashierModule->GetHistory(topLast, FDateFrom, FDateTo);
}

// Presses and key releases are forwarded to TopLastEditTouched and then passed on unchanged.
bool TTransactionHistoryForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only the count edit and its line edit are watched.
    const QEvent::Type type = Event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyRelease)
        TopLastEditTouched(type == QEvent::KeyRelease);
    return QWidget::eventFilter(Watched, Event);
}
