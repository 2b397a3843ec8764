/*
 * This window picks a date range for tournament leader points and sends it as two texts through a
 * sender function, by default the user module's GetLeaderPoints. Each row has month, day and year
 * boxes. The years 2000 to 2010 are always listed, and SelectDates appends the year before and the
 * current year, then selects the last. Every box change runs FromMonthBoxChange, which enables OK
 * only for two valid dates in order and otherwise shows the reason in the error label. OK formats
 * the range, sends it and closes, and the user module's ShowTournLeaderPoints hook shows the
 * window.
 */
#include "tournaments/forms/TTournLeaderPointsForm.h"

#include "account/TUserModule.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

TTournLeaderPointsForm *TournLeaderPointsForm = nullptr;

namespace {

const QStringList MonthNames{
    QStringLiteral("January"), QStringLiteral("February"),  QStringLiteral("March"),
    QStringLiteral("April"),   QStringLiteral("May"),       QStringLiteral("June"),
    QStringLiteral("July"),    QStringLiteral("August"),    QStringLiteral("September"),
    QStringLiteral("October"), QStringLiteral("Novermber"), QStringLiteral("December")};

// The years the boxes are designed with.
constexpr int FirstDesignedYear = 2000;
constexpr int LastDesignedYear = 2010;

QComboBox *AddBox(QWidget *Parent, const char *Name, const QRect &Rect)
{
    auto *box = new QComboBox(Parent);
    box->setObjectName(QLatin1String(Name));
    box->setGeometry(Rect);
    return box;
}

void FillBoxes(QComboBox *Month, QComboBox *Day, QComboBox *Year)
{
    Month->addItems(MonthNames);
    for (int d = 1; d <= 31; ++d)
        Day->addItem(QString::number(d));
    for (int y = FirstDesignedYear; y <= LastDesignedYear; ++y)
        Year->addItem(QString::number(y));
}

} // namespace

TTournLeaderPointsForm::TTournLeaderPointsForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TournLeaderPointsForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("CorvalenPoker - Tournament Leader Points"));
    resize(300, 179);
    TThemeEngineModule::FixWindowSize(this);

    auto *from = new QLabel(QStringLiteral("From"), this);
    from->setGeometry(10, 16, 40, 24);
    auto *to = new QLabel(QStringLiteral("To"), this);
    to->setGeometry(10, 56, 40, 24);
    FromMonthBox = AddBox(this, "FromMonthBox", QRect(50, 16, 110, 24));
    FromDayBox = AddBox(this, "FromDayBox", QRect(166, 16, 50, 24));
    FromYearBox = AddBox(this, "FromYearBox", QRect(222, 16, 68, 24));
    ToMonthBox = AddBox(this, "ToMonthBox", QRect(50, 56, 110, 24));
    ToDayBox = AddBox(this, "ToDayBox", QRect(166, 56, 50, 24));
    ToYearBox = AddBox(this, "ToYearBox", QRect(222, 56, 68, 24));
    FillBoxes(FromMonthBox, FromDayBox, FromYearBox);
    FillBoxes(ToMonthBox, ToDayBox, ToYearBox);

    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->setGeometry(10, 92, 280, 22);
    ErrorLabel->setAlignment(Qt::AlignCenter);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #ff8a80; font-weight: bold;"));
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    TThemeEngineModule::SetThemeObject(OkButton, QStringLiteral("Button"));
    OkButton->setGeometry(50, 132, 90, 28);
    CanceButton = new QPushButton(QStringLiteral("Cancel"), this);
    CanceButton->setObjectName(QStringLiteral("CanceButton"));
    TThemeEngineModule::SetThemeObject(CanceButton, QStringLiteral("Button"));
    CanceButton->setGeometry(160, 132, 90, 28);

    // The defaults are set before PrepareBoxes so the window works without SetPointsSender or
    // SetClock. Tests replace them afterwards.
    FSender = [](const QString &From, const QString &To) {
        if (UserModule)
            UserModule->GetLeaderPoints(From, To);
    };
    FClock = [] { return QDateTime::currentDateTime(); };
    PrepareBoxes(QDate::currentDate());

    // Every box, not just the From month, reruns the same check, so a change in either row
    // re-judges the whole range.
    for (QComboBox *box : {FromMonthBox, FromDayBox, FromYearBox, ToMonthBox, ToDayBox, ToYearBox})
        connect(box, &QComboBox::currentIndexChanged, this, &TTournLeaderPointsForm::FromMonthBoxChange);
    connect(OkButton, &QPushButton::clicked, this, &TTournLeaderPointsForm::OkButtonClick);
    connect(CanceButton, &QPushButton::clicked, this, &QWidget::close);

    if (UserModule)
        FSlots.Bind(UserModule, UserModule->Hooks().ShowTournLeaderPoints, [this] { ShowLeaderPoints(); });
}

TTournLeaderPointsForm::~TTournLeaderPointsForm()
{
    if (TournLeaderPointsForm == this)
        TournLeaderPointsForm = nullptr;
}

void TTournLeaderPointsForm::PrepareBoxes(const QDate &Today)
{
    SelectDates(Today);
    FromMonthBoxChange();
}

void TTournLeaderPointsForm::SelectDates(const QDate &Today)
{
    // Blocking all six boxes keeps each setCurrentIndex below from running the check on a half-set
    // range. PrepareBoxes runs the check once afterwards.
    const QSignalBlocker blocks[] = {QSignalBlocker(FromMonthBox), QSignalBlocker(FromDayBox),
                                     QSignalBlocker(FromYearBox),  QSignalBlocker(ToMonthBox),
                                     QSignalBlocker(ToDayBox),     QSignalBlocker(ToYearBox)};
    // Trims any years appended by an earlier call back to the 11 designed ones, so repeated calls
    // do not pile up years.
    auto resetYears = [](QComboBox *Year) {
        while (Year->count() > LastDesignedYear - FirstDesignedYear + 1)
            Year->removeItem(Year->count() - 1);
    };
    resetYears(ToYearBox);
    resetYears(FromYearBox);

    ToMonthBox->setCurrentIndex(Today.month() - 1);
    ToDayBox->setCurrentIndex(Today.day() - 1);
    // To offers last year and this year after the designed years, and selects this year, which is
    // the box's last item.
    ToYearBox->addItem(QString::number(Today.year() - 1));
    ToYearBox->addItem(QString::number(Today.year()));
    ToYearBox->setCurrentIndex(ToYearBox->count() - 1);

    // The Sunday before this week; early in a month that is no day of this month, and
    // the day box is left without a choice.
    FromMonthBox->setCurrentIndex(Today.month() - 1);
    // The index is the day minus one, so the chosen day is the date minus dayOfWeek (Monday 1 to
    // Sunday 7). Wednesday the 15th gives 15 - 3 = 12, a Sunday. Sunday the 15th gives 8.
    // Wednesday the 2nd gives index -2, which is held at -1.
    FromDayBox->setCurrentIndex(std::max(-1, Today.day() - Today.dayOfWeek() - 1));
    int isoYear = Today.year();
    // weekNumber sets isoYear to the year its ISO week belongs to, which for a day early in
    // January can be the year before. The From year comes from it, not from Today.year().
    Today.weekNumber(&isoYear);
    FromYearBox->addItem(QString::number(isoYear - 1));
    FromYearBox->addItem(QString::number(isoYear));
    FromYearBox->setCurrentIndex(FromYearBox->count() - 1);
}

bool TTournLeaderPointsForm::ReadRow(const QComboBox *Month, const QComboBox *Day, const QComboBox *Year,
                                     int &Y, int &M, int &D)
{
    bool yearOk = false;
    // A month box without a choice gives month 0, which the return reports as unreadable.
    M = Month->currentIndex() + 1;
    // A day box without a choice reads as day 0, which no date has.
    D = Day->currentIndex() >= 0 ? Day->currentText().toInt() : 0;
    Y = Year->currentText().toInt(&yearOk);
    // The day is not checked here. A day 0, or a day past the month's end, is left for
    // QDate::isValid in the callers.
    return M >= 1 && yearOk;
}

void TTournLeaderPointsForm::FromMonthBoxChange()
{
    int fy = 0, fm = 0, fd = 0, ty = 0, tm = 0, td = 0;
    // When either row is unreadable, the check stops here, and OK and the error label keep the
    // state the last check left.
    if (!ReadRow(FromMonthBox, FromDayBox, FromYearBox, fy, fm, fd) ||
        !ReadRow(ToMonthBox, ToDayBox, ToYearBox, ty, tm, td))
        return;
    // OK is enabled first, and each failing test below turns it off again, so only a range that
    // passes every test leaves it on.
    OkButton->setEnabled(true);
    ErrorLabel->clear();
    auto refuse = [this](const char *Text) {
        OkButton->setEnabled(false);
        ErrorLabel->setText(QLatin1String(Text));
    };
    // February with day 30 fails here. So does a From row whose day box was left without a choice
    // early in the month, because it reads as day 0.
    if (!QDate::isValid(fy, fm, fd)) {
        refuse("Invalid From Date");
        return;
    }
    if (!QDate::isValid(ty, tm, td)) {
        refuse("Invalid To Date");
        return;
    }
    // Years are compared by their position in the box, not by their numbers, so the order of the
    // items decides which year counts as later.
    const int fromYear = FromYearBox->currentIndex();
    const int toYear = ToYearBox->currentIndex();
    const bool sameYear = fromYear == toYear;
    // Equal From and To dates pass, so a one-day range is accepted.
    if ((sameYear && (tm < fm || (tm == fm && td < fd))) || toYear < fromYear)
        refuse("Error: From is after To");
}

void TTournLeaderPointsForm::OkButtonClick()
{
    int fy = 0, fm = 0, fd = 0, ty = 0, tm = 0, td = 0;
    if (!ReadRow(FromMonthBox, FromDayBox, FromYearBox, fy, fm, fd) ||
        !ReadRow(ToMonthBox, ToDayBox, ToYearBox, ty, tm, td) || !QDate::isValid(fy, fm, fd) ||
        !QDate::isValid(ty, tm, td))
        return;
    // Both ends as year-month-day, which reads the same whatever the desktop's date format.
    const QString fromText = QDate(fy, fm, fd).toString(QStringLiteral("yyyy-MM-dd"));
    // The To text carries the clock's current time of day on the chosen To date. The From text
    // carries no time.
    const QDateTime now = FClock ? FClock() : QDateTime::currentDateTime();
    const QString toText =
        QDateTime(QDate(ty, tm, td), now.time()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // The window closes after sending. With no sender set, it closes without sending anything.
    if (FSender)
        FSender(fromText, toText);
    close();
}

void TTournLeaderPointsForm::ShowLeaderPoints()
{
    // The window is centred only when hidden, so a window the user has moved stays where it is.
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}
