#pragma once
// The module's DSP version and text lines, which the upload of all parameters
// reads, kept with the module's other actual values.

#include "monitor/device_actual.h"

namespace korvane::monitor {

// From then on each upload stores them into `actual`.
void keepModuleIdentity(ActualData& actual);

} // namespace korvane::monitor
