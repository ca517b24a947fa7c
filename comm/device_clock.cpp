/*
 * Converts between the module's clock counter and local day values, and keeps the marks that let a
 * running display share its fields with the user's typing. tick() fills a field only while it is
 * neither focused nor edited; enterField() and leaveField() set these marks, and since the edited
 * mark is not taken back, a field once left belongs to the user. okValue() turns texts and date
 * into a counter value for write(). Opening the dialog does nothing until an opener is installed.
 */
#include "comm/device_clock.h"

#include "comm/comm_state.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "shell/core/day_values.h"
#include "shell/core/shared_procedures.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace korvane::comm {

namespace {

constexpr double UnixEpochDay = 25569.0;
constexpr double DeviceOffsetDays = 1.0 / 3.0;
constexpr double SecondsPerDay = 86400.0;

// The largest hour, minute or second a time field takes.
double fieldHighest(int field) { return field == 0 ? 23 : 59; }

bool inFieldRange(int field, double v) { return v >= 0 && v <= fieldHighest(field); }

} // namespace

double DeviceClockToLocal(std::int32_t deviceClock)
{
    // 28800 gives 1/3 + 25569 - 1/3 = 25569, which is 1970-01-01 00:00, before the summer hour is
    // considered.
    double t = deviceClock / SecondsPerDay + UnixEpochDay - DeviceOffsetDays;
    if (shell::IsSummerTime(t))
        t += 1.0 / 24.0;
    return t;
}

std::optional<std::int32_t> LocalToDeviceClock(double t)
{
    // A NaN would pass the range check below, where both comparisons are false, and reach the
    // cast.
    if (!std::isfinite(t))
        return std::nullopt;
    // Round half to even, whatever rounding mode is set.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    double seconds = std::nearbyint((t - UnixEpochDay + DeviceOffsetDays) * SecondsPerDay);
    std::fesetround(mode);
    if (shell::IsSummerTime(t))
        seconds -= 3600.0;
    // Checked while still a double, because casting a value outside the 32-bit range is undefined.
    if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(seconds);
}

DeviceClockDialog::TickResult DeviceClockDialog::tick(std::int32_t deviceClock)
{
    const QDateTime t = shell::DayValueToDateTime(DeviceClockToLocal(deviceClock));
    const std::array<int, FieldCount> values{t.time().hour(), t.time().minute(), t.time().second()};
    TickResult result;
    for (int i = FieldCount - 1; i >= 0; --i) {
        const auto f = static_cast<std::size_t>(i);
        if (values[f] != shownTime_[f] && !hasFocus_[f] && !edited_[f]) {
            result.fieldTexts[f] = QStringLiteral("%1").arg(values[f], 2, 10, QLatin1Char('0'));
            shownTime_[f] = values[f];
        }
    }
    const QDate date = t.date();
    if (date.year() != shownYear_ && date.month() != shownMonth_ && date.day() != shownDay_) {
        result.calendar = date;
        shownYear_ = date.year();
        shownMonth_ = date.month();
        shownDay_ = date.day();
    }
    return result;
}

void DeviceClockDialog::enterField(int field)
{
    hasFocus_.at(static_cast<std::size_t>(field)) = true;
}

DeviceClockDialog::LeaveResult DeviceClockDialog::leaveField(int field, const QString& text)
{
    const auto f = static_cast<std::size_t>(field);
    const double v = shell::LeadingNumber(text);
    LeaveResult result;
    result.inRange = inFieldRange(field, v);
    // 7.5 becomes "08". The limits are whole numbers, so rounding cannot carry a value that passed
    // the check out of its range.
    result.text = result.inRange ? QStringLiteral("%1").arg(static_cast<int>(std::lround(v)), 2, 10, QLatin1Char('0')) : text;
    hasFocus_.at(f) = false;
    edited_.at(f) = true;
    return result;
}

std::optional<std::int32_t> DeviceClockDialog::okValue(const std::array<QString, FieldCount>& texts,
                                                        const QDate& date)
{
    std::array<double, FieldCount> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = shell::SafeCDbl(texts[i]);
        if (!inFieldRange(static_cast<int>(i), v[i]))
            return std::nullopt;
    }
    const auto [h, m, s] = v;
    // The parts are doubles, so nothing is cut off: 06:30:00 adds 6/24 = 0.25 and 30/24/60, about
    // 0.0208.
    double t = shell::DayValue(date) + h / 24;
    t = t + m / 24 / 60;
    t = t + s / 24 / 60 / 60;
    return LocalToDeviceClock(t);
}

QDate DeviceClockDialog::dayOnPage(const QDate& picked, int year, int month)
{
    // With the 31st picked, turning to February 2023 gives the 28th.
    return {year, month, std::min(picked.day(), QDate(year, month, 1).daysInMonth())};
}

std::int32_t DeviceClockDialog::write(std::int32_t seconds)
{
    const std::int32_t r = WriteSdoValue(DeviceClockKey, seconds, commState().shared().Settings.SDOVTimeOut);
    AddSdoError(DeviceClockKey, r, shell::SdoErrorWrite);
    return r;
}

namespace {
ClockDialogOpener& clockDialog()
{
    static ClockDialogOpener open;
    return open;
}
} // namespace

void installClockDialog(ClockDialogOpener open)
{
    clockDialog() = std::move(open);
}

void OpenClockDialog(const std::int32_t& deviceClock)
{
    if (clockDialog())
        clockDialog()(deviceClock);
}

} // namespace korvane::comm
