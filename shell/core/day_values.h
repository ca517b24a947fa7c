#pragma once
// Day values: dates and times as days since 1899-12-30, the time of day as
// the fraction, as the workspace, the error list and the device clock keep them.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace korvane::shell {

double DayValue(const QDate& date);
double DayValue(const QDateTime& local);
// The day value's date and time, to the nearest second; invalid for a value
// that is no number or lies more than about 2.7 million years from 1899.
QDateTime DayValueToDateTime(double t);

// A date as the windows show it in full: "5. Mar., 2004".
QString LongDateText(const QDate& date);

// True strictly after the first Sunday of April 02:00 and strictly before
// the last Sunday of October 01:00 of t's year. Any value is answered at
// once: one beyond the dated years counts as its day within the calendar's
// 400-year cycle, one that is no number is not summer time.
bool IsSummerTime(double t);

} // namespace korvane::shell
