#pragma once
// Monitoring's own state: what the device reported. The composition root owns
// the one instance and hands it to monitoring's classes, and to another
// subsystem the parts of it that subsystem shows.

#include "monitor/device_actual.h"

namespace korvane::monitor {

struct MonitorState {
    ActualData DeviceActual;
};

} // namespace korvane::monitor
