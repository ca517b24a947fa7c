#pragma once
// The values a tuning window holds for the device image: the display refresh
// copies them into its axis record while the window is open.

#include "startup_tuning/tuning_settings.h"

#include <cstdint>

namespace korvane::startup_tuning {

// The value behind `key`, an object of any of the three axes; a key the
// window holds no value for (for the selected mode) leaves `value` as it is.
void tuningValue(const TuningSettings& settings, std::int32_t key, std::int32_t& value);
// Whether the window holds a value for `key` (for the selected mode).
bool holdsTuningValue(const TuningSettings& settings, std::int32_t key);

} // namespace korvane::startup_tuning
