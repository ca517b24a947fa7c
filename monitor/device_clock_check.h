#pragma once
// The device clock check: after a poll, compares the date of the module's
// clock with the PC's and offers the clock dialog when they differ.

#include "shell/core/neighbour_services.h"

#include <QDate>
#include <QString>

namespace korvane::monitor {

// Monitor services that answer the clock check and hand polls on to `polls`.
class ClockCheckingMonitor final : public shell::MonitorServices {
public:
    explicit ClockCheckingMonitor(shell::MonitorServices& polls) : polls_(polls) {}
    void PollDevice(bool forced) override { polls_.PollDevice(forced); }
    void CheckDeviceClock() override;

private:
    shell::MonitorServices& polls_;
};

// A date as the check shows it: "dd. mmm., yyyy" in the system's locale.
QString ClockCheckDateText(const QDate& date);

// The check against the PC date `today`.
void CheckDeviceClock(const QDate& today);
// The check against the PC's present date.
void CheckDeviceClock();

// Installs a ClockCheckingMonitor over the services installed now (once, at start).
void installDeviceClockCheck();

} // namespace korvane::monitor
