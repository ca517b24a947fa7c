#include "shell/core/day_values.h"

#include <QLocale>

#include <cmath>

namespace korvane::shell {

namespace {

constexpr double SecondsPerDay = 86400.0;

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
    const int year = dayOrigin().addDays(static_cast<qint64>(std::floor(t))).year();
    QDate start(year, 4, 1);
    while (start.dayOfWeek() != Qt::Sunday)
        start = start.addDays(1);
    QDate end(year, 10, 31);
    while (end.dayOfWeek() != Qt::Sunday)
        end = end.addDays(-1);
    const double summerStart = DayValue(start) + 2.0 / 24.0;
    const double summerEnd = DayValue(end) + 1.0 / 24.0;
    return t > summerStart && t < summerEnd;
}

} // namespace korvane::shell
