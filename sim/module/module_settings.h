#pragma once
// A module's settings as the hardware description lists them (the key = value
// pairs of its [ModuleN] section, names without regard to case) turned into a
// module configuration.
//
//   Model=Nerx | Ners | Nerm     Node=1..127        BitRate=500 (kbit/s; 500k too)
//   Axes=0..3                    Memory=file of the non-volatile memory, relative to
//                                the description's folder; without it the memory
//                                lasts as long as the process
//   DeviceType, Name, HwVersion, SwVersion, Serial, Customer, DspVersion
//   History=0..254  SetEntries=26..28  MotionEntries=13..16  ProgramSlots=1..254
//   ResolverPoles=2 | 4 | 6 | 8
//   SoftwareInputs, ShortStringsExpedited, Clamp, GuardingPlc, Silent = 0 | 1
//   LatencyMs, GuardAnswerMs, BootMs (below 7000), StoreMs
//   PdoPeriodMs        how often the transmit PDOs go out in operational
//                      (0: only on request)
//   Inertia (kg cm^2, from 50), Friction (Coulomb, 0.1 Nm), Damping (viscous,
//   mNm per rpm), TorqueConstant (0.01 Nm/A), NominalTorque (0.1 Nm, the
//   motor's 100 % load), NominalCurrent (0.1 A, the drive's 100 % load):
//                      the mechanics of every axis
//
// GuardingPlc puts a PLC on the bus that guards the module at its guard time.
// Silent=1 builds the module off the bus, as with its cable pulled, until a
// test brings it in (ModuleNode::setSilent).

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
    bool silent = false;
};

// Unknown keys are an error too, so a mistyped option never goes unnoticed.
// badKey (when given) receives the key that was not understood.
std::optional<ModuleSettings> moduleSettingsFrom(const std::vector<std::pair<std::string, std::string>>& keys,
                                                 const std::filesystem::path& baseFolder, std::string* error,
                                                 std::string* badKey = nullptr);

// Bit-rate index 0..7 of a rate in kbit/s; nothing for a rate not in the table.
std::optional<uint8_t> bitRateIndexOf(int kbit);

} // namespace korvane::sim::vok
