/*
 * Warns the user when the module's calendar date is not the PC's and opens the clock dialog on a
 * Yes. The one-argument overload supplies the present date to the two-argument one, which polls,
 * reads the clock, converts it and compares, in that order.
 */
#include "monitor/device_clock_check.h"

#include "comm/device_clock.h"
#include "comm/single_object.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/day_values.h"
#include "shell/ui/ui_service.h"

#include <QLocale>

namespace korvane::monitor {

QString ClockCheckDateText(const QDate& date)
{
    return QLocale().toString(date, QStringLiteral("dd. MMM., yyyy"));
}

void CheckDeviceClock(std::int32_t& clock, const QDate& today)
{
    shell::monitorServices().PollDevice(false);
    // The poll reads the clock only on its slow passes: read it now, so that
    // the check never compares a value from before the connection.
    if (comm::ReadObject(comm::DeviceClockKey, clock) != 0)
        return;
    const double deviceLocal = comm::DeviceClockToLocal(clock);
    const QString deviceDate = ClockCheckDateText(shell::DayValueToDateTime(deviceLocal).date());
    const QString pcDate = ClockCheckDateText(today);
    // Only the formatted dates are compared, so the time of day plays no part: 00:05 and 23:55 of
    // one day match, while two minutes apart across midnight do not.
    if (deviceDate == pcDate)
        return;
    const QString text = QStringLiteral("The date of VOK-Device is different from your Computers date\r\r"
                                        "VOK-Device date: ")
        + deviceDate + QStringLiteral("\rThis Computer date: ") + pcDate
        + QStringLiteral("\r\rWould you change it?");
    if (shell::showMessage(text, QStringLiteral("RTC-Clock different"), shell::MsgIcon::Information,
                           shell::MsgButtons::YesNo)
        != shell::MsgResult::Yes)
        return;
    // The dialog gets the raw device reading, not the local time computed for the comparison.
    comm::OpenClockDialog(clock);
}

void CheckDeviceClock(std::int32_t& deviceClock)
{
    CheckDeviceClock(deviceClock, QDate::currentDate());
}

} // namespace korvane::monitor
