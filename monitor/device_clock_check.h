#pragma once
// The device clock check: after a poll, reads the module's clock, converts it
// to local time and compares its date with the PC's; offers the clock dialog
// when they differ.

#include <QDate>
#include <QString>

#include <cstdint>

namespace korvane::monitor {

// A date as the check shows it: "dd. mmm., yyyy" in the system's locale.
QString ClockCheckDateText(const QDate& date);

// The check against the PC date `today`; the clock read goes into
// `deviceClock`, the value the clock dialog shows. A clock that cannot be
// read is recorded in the SDO error list and compared with nothing.
void CheckDeviceClock(std::int32_t& deviceClock, const QDate& today);
// The check against the PC's present date.
void CheckDeviceClock(std::int32_t& deviceClock);

} // namespace korvane::monitor
