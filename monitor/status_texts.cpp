/*
 * Converts status words, error counts, the device clock and axis values into display texts and
 * picture names. Each function works from its arguments alone, so they can be called in any order.
 */
#include "monitor/status_texts.h"

#include "comm/device_clock.h"
#include "shell/core/day_values.h"

namespace korvane::monitor {

QStringList StatusLines(std::int32_t word, const std::array<QString, 33>& texts)
{
    QStringList lines;
    const auto bits = static_cast<std::uint32_t>(word);
    for (int b = 0; b < 32; ++b)
        if (bits & (1u << b))
            lines << QStringLiteral("%1: %2").arg(b + 1, 2, 10, QLatin1Char('0')).arg(texts[static_cast<std::size_t>(b)]);
    return lines;
}

QString StatusPicture(bool errors, bool warnings)
{
    if (errors && warnings)
        return QStringLiteral("ErrorWarning");
    if (errors)
        return QStringLiteral("Error");
    if (warnings)
        return QStringLiteral("Warning");
    return {};
}

QString EmergencyTabPicture(std::int32_t errorFieldCount, std::int32_t emergencyCount,
                            std::int32_t newestEmergencyCode)
{
    // Only the newest code counts: three recorded emergencies, the last with code 0, show no
    // error.
    const bool activeEmergency = emergencyCount != 0 && newestEmergencyCode != 0;
    if (errorFieldCount != 0 && activeEmergency)
        return QStringLiteral("ErrorWarning");
    if (errorFieldCount != 0)
        return QStringLiteral("Warning");
    if (activeEmergency)
        return QStringLiteral("Error");
    return {};
}

ClockTexts DeviceClockTexts(std::int32_t deviceClock)
{
    // Time and date are taken from one converted value, so they agree even around midnight.
    const QDateTime local = shell::DayValueToDateTime(comm::DeviceClockToLocal(deviceClock));
    return {local.time().toString(QStringLiteral("hh:mm:ss")), shell::LongDateText(local.date())};
}

std::array<QString, 7> ActualValueTexts(const AxisActual& axis)
{
    // Dividing by 10.0 keeps the fraction: 123 becomes "12.3" and -5 becomes "-0.5".
    const auto tenths = [](std::int32_t value) { return QString::number(value / 10.0, 'f', 1); };
    return {QString::number(axis.Position),      QString::number(axis.Velocity),
            tenths(axis.Torque),                 tenths(axis.MotorLoadLevel),
            tenths(axis.PWRSectionDriveLoadLevel), tenths(axis.PWRWaterValveOutput),
            tenths(axis.TorqueRes)};
}

} // namespace korvane::monitor
