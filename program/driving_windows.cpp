/*
 * Passes node events on to the start-up window and the tuning window of each axis, and finds which
 * of them has an axis on. The windows are looked up through the main frame at each call and no
 * pointer is kept, so one that does not exist is skipped.
 */
#include "program/driving_windows.h"

#include "comm/can_adapter.h"
#include "comm/held_objects.h"

#include "shell/windows/main_window.h"
#include "startup_tuning/windows/startup_window.h"
#include "startup_tuning/windows/tuning_window.h"

namespace korvane::program {

namespace {

constexpr int kAxes = startup_tuning::VOKStartupFrm::AxisCount;

// Null when the main window or the form is missing, and also when the form is of another type, so
// callers need a single check.
startup_tuning::VOKStartupFrm* startupWindow()
{
    const shell::MainFrm* main = shell::MainFrm::existing();
    return main ? dynamic_cast<startup_tuning::VOKStartupFrm*>(main->form(shell::FormId::VOKStartupFrm)) : nullptr;
}

startup_tuning::TuningFrm* tuningWindow(int axis)
{
    const shell::MainFrm* main = shell::MainFrm::existing();
    return main ? dynamic_cast<startup_tuning::TuningFrm*>(main->tuningWindow(axis)) : nullptr;
}

} // namespace

void DrivingWindows::NodeLeavingOperational()
{
    if (startup_tuning::VOKStartupFrm* startup = startupWindow())
        startup->NodeLeavingOperational();
    for (int a = 0; a < kAxes; ++a)
        if (startup_tuning::TuningFrm* tuning = tuningWindow(a))
            tuning->NodeLeavingOperational();
}

void DrivingWindows::NodeReset()
{
    // Done before the windows hear of the reset, and also when none exists.
    comm::forgetOwedProtection(comm::NodeTalkedTo());
    if (startup_tuning::VOKStartupFrm* startup = startupWindow())
        startup->NodeReset();
    for (int a = 0; a < kAxes; ++a)
        if (startup_tuning::TuningFrm* tuning = tuningWindow(a))
            tuning->NodeReset();
}

void DrivingWindows::NodeStateShown()
{
    if (startup_tuning::VOKStartupFrm* startup = startupWindow())
        startup->NodeStateShown();
    for (int a = 0; a < kAxes; ++a)
        if (startup_tuning::TuningFrm* tuning = tuningWindow(a))
            tuning->NodeStateShown();
}

QString windowWithAxisOn(int axis)
{
    // The start-up window is asked first, so its title wins if both report the axis on.
    if (const startup_tuning::VOKStartupFrm* startup = startupWindow(); startup && startup->switchedOn(axis))
        return startup->windowTitle();
    if (const startup_tuning::TuningFrm* tuning = tuningWindow(axis); tuning && tuning->switchedOn())
        return tuning->windowTitle();
    return {};
}

} // namespace korvane::program
