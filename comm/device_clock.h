#pragma once
// The module's real-time clock (object 0x2000 sub 4): seconds since
// 1970-01-01 00:00 on a scale 8 hours ahead of local time, 7 hours during
// summer time. Local times are day values: days since 1899-12-30, the time of
// day as the fraction.
//
// DeviceClockDialog holds the clock dialog's rules without its widgets: which
// fields the clock display may still overwrite, the field check, and the value
// OK writes.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace korvane::comm {

inline constexpr std::int32_t DeviceClockKey = 0x200004;

double DeviceClockToLocal(std::int32_t deviceClock);
// nullopt when the value lies outside the 32-bit signed range of the object.
std::optional<std::int32_t> LocalToDeviceClock(double t);

class DeviceClockDialog {
public:
    static constexpr int FieldCount = 3;   // hours, minutes, seconds

    // What one clock tick changes on the screen.
    struct TickResult {
        std::array<std::optional<QString>, FieldCount> fieldTexts;
        std::optional<QDate> calendar;
    };

    // The display of device clock value `deviceClock`: fields neither focused
    // nor edited whose value changed, and the calendar when year, month and
    // day all changed.
    TickResult tick(std::int32_t deviceClock);

    void enterField(int field);
    struct LeaveResult {
        bool inRange = false;
        QString text;   // the two-digit value when in range, else the text as it was
    };
    // The leaving rule: the leading number must lie in 0..23 (hours) or
    // 0..59; the field counts as edited from now on either way.
    LeaveResult leaveField(int field, const QString& text);

    // The value OK writes: the texts as numbers (0 when none) added to the
    // date. nullopt when a number lies outside its field's range, as the
    // leaving rule has it, or the sum does not fit the object.
    static std::optional<std::int32_t> okValue(const std::array<QString, FieldCount>& texts, const QDate& date);
    // The picked day when the calendar turns to the page of `month` in `year`:
    // the same day of that month, its last day when it has fewer days.
    static QDate dayOnPage(const QDate& picked, int year, int month);
    // Writes the value with the SDOVTimeOut and records a failure in the SDO
    // error list; returns the SDO result.
    static std::int32_t write(std::int32_t seconds);

    bool FieldHasFocus(int field) const { return hasFocus_.at(static_cast<std::size_t>(field)); }
    bool FieldEdited(int field) const { return edited_.at(static_cast<std::size_t>(field)); }

private:
    std::array<bool, FieldCount> hasFocus_{};
    std::array<bool, FieldCount> edited_{};
    std::array<int, FieldCount> shownTime_{};   // ShownHour, ShownMinute, ShownSecond
    int shownYear_ = 0;
    int shownMonth_ = 0;
    int shownDay_ = 0;
};

// The clock dialog, modal, showing `deviceClock` (the module's clock as the
// device poll keeps it); its window is installed with the other windows of
// comm/windows (installComm). Nothing opens before that.
using ClockDialogOpener = std::function<void(const std::int32_t& deviceClock)>;
void installClockDialog(ClockDialogOpener open);
void OpenClockDialog(const std::int32_t& deviceClock);

} // namespace korvane::comm
