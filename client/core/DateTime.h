#pragma once

#include <QDateTime>
#include <QString>

// A point in time as the client keeps it: days since 30 December 1899, the
// fraction being the time of day (local time).
using TDateTime = double;

namespace cr {

TDateTime DateTimeFromQt(const QDateTime &value);
QDateTime DateTimeToQt(TDateTime value);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
TDateTime Now();

// The text form of a date-time inside data trees and settings: "mm/dd/yyyy hh:nn:ss",
// the time left out at exactly midnight.
QString DateTimeToText(TDateTime value);

// Reads the date texts the client and the server write: "mm/dd/yyyy[ hh:nn[:ss[.zzz]]]",
// "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]" (also with "T"), "yyyy/mm/dd …", a time alone
// ("hh:nn[:ss]", on day 0) and a plain day number ("39146.5"). False when the text
// is none of these or names an impossible date.
bool ParseDateTime(const QString &text, TDateTime &out);

} // namespace cr
