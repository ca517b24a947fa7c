#pragma once
// Monitoring's own state: what the device reported, and the cycles the poll
// lets run between its reads. The composition root owns the one instance and
// hands it to monitoring's classes, and to another subsystem the parts of it
// that subsystem uses.

#include "monitor/device_actual.h"
#include "monitor/due_cycles.h"

namespace korvane::monitor {

struct MonitorState {
    ActualData DeviceActual;
    DueCycles Cycles;
};

} // namespace korvane::monitor
