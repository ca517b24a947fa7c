#pragma once
// A module's settings as the hardware description lists them (key = value
// pairs of its section) turned into a module configuration.
//
//   model = Nerx | Ners | Nerm          node = 1..127        bitrate = kbit/s (500 or 500k)
//   axes = 0..3                         memory = file of the non-volatile memory (relative to the description)
//   device_type, name, hw_version, sw_version, serial, customer, dsp_version
//   history = 0..254                    set_entries = 26..28   motion_entries = 13..16   program_slots
//   software_inputs, short_strings_expedited, clamp = 0 | 1
//   latency_ms, guard_answer_ms, boot_ms, store_ms
//   guarding_plc = 0 | 1                (a PLC node that guards the module at its guard time)

#include "sim/module/module_config.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::sim::vok {

struct ModuleSettings {
    ModuleConfig config;
    bool guardingPlc = false;
};

// Unknown keys are an error too, so a mistyped option never goes unnoticed.
std::optional<ModuleSettings> moduleSettingsFrom(const std::vector<std::pair<std::string, std::string>>& keys,
                                                 const std::filesystem::path& baseFolder, std::string* error);

// Bit-rate index 0..7 of a rate in kbit/s; nothing for a rate not in the table.
std::optional<uint8_t> bitRateIndexOf(int kbit);

} // namespace korvane::sim::vok
