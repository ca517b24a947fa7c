#pragma once
// What the start-up window's status display shows besides the numbers: the
// node's NMT state and the colour of a step box while a step response runs.

#include "shell/core/compare_value.h"

#include <QString>

#include <cstdint>

namespace korvane::startup_tuning {

// The state label's text; "Offline" without a module of a known type.
QString startupNodeStateText(bool knownModule, std::int32_t nodeState);

// Why a window refuses to switch on, or to switch the protection off of,
// an axis that is being auto-phased.
QString autoPhasingRefusal(int axis);

// Step box k (2..7) of an axis: light blue for the running step, white for
// the others in the step-response mode, button face in the other modes.
shell::ColorCode stepBoxColor(std::int32_t mode, int stepIndex, int k);

} // namespace korvane::startup_tuning
