/*
 * Converts between TDateTime day numbers and Qt date-times, and reads and writes their text forms.
 * Split and Combine are inverse halves of the encoding: the whole part counts days from BaseDate,
 * and the fraction's magnitude is the time of day, subtracted when the day count is negative.
 * DateTimeToQt and DateTimeToText go through Split, which refuses non-finite values and values
 * beyond 3e6. ParseDateTime tries a plain number, then a US date, then a year-first date, then a
 * time alone.
 */
#include "core/DateTime.h"

#include <QRegularExpression>

#include <cmath>

namespace cr {

namespace {

constexpr qint64 MsecPerDay = 86400000;

QDate BaseDate()
{
    return QDate(1899, 12, 30);
}

// Days and milliseconds of a date-time: the whole part counts days (towards zero),
// the fraction's magnitude is the time of day, also for dates before the base day.
bool Split(TDateTime value, qint64 &days, qint64 &msec)
{
    if (!std::isfinite(value) || std::fabs(value) > 3e6)
        return false;
    const double whole = std::trunc(value);
    days = static_cast<qint64>(whole);
    // The fraction's sign is dropped: -1.25 gives days -1 and msec 0.25 × 86400000 = 21600000,
    // which is 06:00 on the day before the base day.
    msec = std::llround(std::fabs(value - whole) * MsecPerDay);
    // Rounding can reach a full day: 0.9999999999 rounds to 86400000 ms, which carries into days 1
    // and msec 0, keeping msec a valid time of day.
    if (msec >= MsecPerDay) {
        msec -= MsecPerDay;
        days += value < 0 ? -1 : 1;
    }
    return true;
}

TDateTime Combine(qint64 days, qint64 msec)
{
    const double time = static_cast<double>(msec) / MsecPerDay;
    // Combine(-1, 21600000) gives -1.25, undoing Split; day 0 and positive days add the time
    // instead.
    return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

int ExpandYear(const QString &text)
{
    const int year = text.toInt();
    if (text.size() > 2)
        return year;
    // Two-digit years pivot at 50: "07" becomes 2007 and "99" becomes 1999, while three or four
    // digits are taken as written.
    return year < 50 ? 2000 + year : 1900 + year;
}

// "hh:nn[:ss[.zzz]] [AM|PM]" into milliseconds since midnight.
bool ParseTime(const QString &text, qint64 &msec)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.,](\d{1,3}))?)?\s*([AaPp][Mm])?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // Fraction digits are padded on the right, so ".5" is 500 ms and ".05" is 50 ms.
    const int millis = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    const QString half = m.captured(5).toLower();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 AM maps to hour 0, 12 PM to 12, and 1 PM to 13.
        hour = (hour % 12) + (half == QLatin1String("pm") ? 12 : 0);
    }
    // Without AM/PM, hours up to 23 are accepted, so "24:00" is refused here.
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    msec = ((hour * 60 + minute) * 60 + second) * 1000LL + millis;
    return true;
}

} // namespace

TDateTime DateTimeFromQt(const QDateTime &value)
{
    // The date and time are taken as stored in value, with no time-zone conversion.
    return Combine(BaseDate().daysTo(value.date()), value.time().msecsSinceStartOfDay());
}

QDateTime DateTimeToQt(TDateTime value)
{
    qint64 days = 0;
    qint64 msec = 0;
    if (!Split(value, days, msec))
        return {};
    // Split keeps msec below 86400000, so the narrowing to int cannot overflow.
    return QDateTime(BaseDate().addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msec)));
}

TDateTime EncodeDate(int year, int month, int day)
{
    return static_cast<double>(BaseDate().daysTo(QDate(year, month, day)));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return Combine(BaseDate().daysTo(QDate(year, month, day)),
                   ((hour * 60 + minute) * 60 + second) * 1000LL + msec);
}

TDateTime Now()
{
    return DateTimeFromQt(QDateTime::currentDateTime());
}

QString DateTimeToText(TDateTime value)
{
    const QDateTime dt = DateTimeToQt(value);
    if (!dt.isValid())
        return {};
    const QString date = dt.date().toString(QStringLiteral("MM/dd/yyyy"));
    // Exactly midnight prints the date alone, and milliseconds are never written, so writing and
    // then reading back loses them.
    if (dt.time().msecsSinceStartOfDay() == 0)
        return date;
    return date + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
}

bool ParseDateTime(const QString &text, TDateTime &out)
{
    static const QRegularExpression usDate(
        QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})(?:[ T]+(.+))?$)"));
    static const QRegularExpression isoDate(
        QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T]+(.+?))?Z?$)"));
    static const QRegularExpression number(QStringLiteral(R"(^-?\d+(?:\.\d+)?$)"));

    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A plain number is tried first and kept exactly as typed, but only if Split accepts its
    // range.
    if (number.match(t).hasMatch()) {
        bool ok = false;
        const double value = t.toDouble(&ok);
        qint64 days = 0;
        qint64 msec = 0;
        if (!ok || !Split(value, days, msec))
            return false;
        out = value;
        return true;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    QString timeText;
    // US form first; the year-first pattern needs four leading digits, so the two forms cannot
    // both match.
    if (const auto m = usDate.match(t); m.hasMatch()) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = ExpandYear(m.captured(3));
        timeText = m.captured(4).trimmed();
    } else if (const auto m = isoDate.match(t); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        timeText = m.captured(4).trimmed();
    } else {
        qint64 msec = 0;
        if (!ParseTime(t, msec))
            return false;
        out = Combine(0, msec);
        return true;
    }
    const QDate date(year, month, day);
    // QDate rejects impossible dates, such as month 13 or day 31 in a 30-day month.
    if (!date.isValid())
        return false;
    qint64 msec = 0;
    // A time part that ParseTime rejects fails the whole parse rather than being ignored.
    if (!timeText.isEmpty() && !ParseTime(timeText, msec))
        return false;
    out = Combine(BaseDate().daysTo(date), msec);
    return true;
}

} // namespace cr
