#include "shell/core/day_values.h"

#include <QLocale>

#include <cmath>

namespace korvane::shell {

namespace {

constexpr double SecondsPerDay = 86400.0;

// Day values within some 2.7 million years of the origin have a date; beyond,
// the day count would not fit the calendar's year or a 64-bit second count.
constexpr double DatedDays = 1e9;

// Weekdays and leap years repeat every 400 years, 146097 days, a whole number
// of weeks: a day value beyond the dated range falls on the same day of its
// year as its like inside it.
constexpr double CalendarCycleDays = 146097.0;

const QDate& dayOrigin()
{
    static const QDate origin(1899, 12, 30);
    return origin;
}

} // namespace

double DayValue(const QDate& date)
{
    return static_cast<double>(dayOrigin().daysTo(date));
}

double DayValue(const QDateTime& local)
{
    const QTime time = local.time();
    return DayValue(local.date()) + (time.msecsSinceStartOfDay() / 1000.0) / SecondsPerDay;
}

QString LongDateText(const QDate& date)
{
    return QLocale().toString(date, QStringLiteral("d. MMM., yyyy"));
}

QDateTime DayValueToDateTime(double t)
{
    if (!(std::abs(t) <= DatedDays))
        return {};
    const auto totalSeconds = static_cast<qint64>(std::llround(t * SecondsPerDay));
    qint64 days = totalSeconds / 86400;
    qint64 rest = totalSeconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return QDateTime(dayOrigin().addDays(days), QTime(0, 0).addSecs(static_cast<int>(rest)));
}

bool IsSummerTime(double t)
{
    if (!std::isfinite(t))
        return false;
    if (std::abs(t) > DatedDays)
        t = std::fmod(t, CalendarCycleDays);   // exact
    const int year = dayOrigin().addDays(static_cast<qint64>(std::floor(t))).year();
    const QDate april(year, 4, 1);
    const QDate firstSunday = april.addDays((7 - april.dayOfWeek()) % 7);
    const QDate october(year, 10, 31);
    const QDate lastSunday = october.addDays(-(october.dayOfWeek() % 7));
    const double summerStart = DayValue(firstSunday) + 2.0 / 24.0;
    const double summerEnd = DayValue(lastSunday) + 1.0 / 24.0;
    return t > summerStart && t < summerEnd;
}

} // namespace korvane::shell
