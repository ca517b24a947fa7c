/*
 * Joins a day number and a time of day into one label, with day and month names from the locale.
 */
#include "recorder/record_stamp.h"

#include "recorder/record_file.h"

namespace korvane::recorder {

QString recordStampText(std::int32_t date, std::int32_t time, const QLocale& locale)
{
    return locale.toString(dateOfDayNumber(date), QStringLiteral("ddd, dd.MMM.yyyy")) + QStringLiteral(", ")
           + locale.toString(timeOfUnits(time), QStringLiteral("HH:mm:ss"));
}

} // namespace korvane::recorder
