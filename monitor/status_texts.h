#pragma once
// What the display refresh writes into the status lists and labels of the
// module, axis and communication windows, worked out from the device's words
// and values. The windows only put these texts into their controls.

#include "monitor/device_actual.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace korvane::monitor {

// One line per set bit, in ascending order: the bit's number from 1 in two
// digits, ": " and the bit's text ("05: " and texts[4] for bit 4).
QStringList StatusLines(std::int32_t word, const std::array<QString, 33>& texts);

// The picture of a tab that holds error and warning lists: "ErrorWarning",
// "Error" or "Warning"; empty when the tab shows its first tab's picture.
QString StatusPicture(bool errors, bool warnings);

// The emergency tab's picture from the two error histories: entries in the
// pre-defined error field are warnings, an emergency whose newest code is not
// 0 (not an error reset) an error.
QString EmergencyTabPicture(std::int32_t errorFieldCount, std::int32_t emergencyCount,
                            std::int32_t newestEmergencyCode);

// The device clock as the module window shows it: "hh:mm:ss" and
// "d. MMM., yyyy" of its local time, summer time applied.
struct ClockTexts {
    QString time;
    QString date;
};
ClockTexts DeviceClockTexts(std::int32_t deviceClock);

// The seven actual-value labels of an axis: position and velocity whole,
// torque and the load levels in tenths with one decimal.
std::array<QString, 7> ActualValueTexts(const AxisActual& axis);

} // namespace korvane::monitor
