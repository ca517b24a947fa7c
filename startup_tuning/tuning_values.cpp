/*
 * Answers what value a tuning window holds for an object key of any axis. heldValue brings the key
 * back to the first axis and valueOf maps it to a setting; both public functions rest on that
 * pair, so whether a value exists and what it is cannot disagree. An absent value is an empty
 * optional, which keeps a held 0 distinct from none.
 */
#include "startup_tuning/tuning_values.h"

#include "shell/core/object_key.h"

#include <optional>

namespace korvane::startup_tuning {

namespace {

constexpr int kAxes = 3;

// The value of an object of the first axis; nothing when the window holds none.
std::optional<std::int32_t> valueOf(const TuningSettings& s, std::int32_t key)
{
    const std::int32_t mode = s.SelectedMode;
    // The members of modes 0, 1 and 2 for the objects they share.
    auto byMode = [mode](std::optional<std::int32_t> m0, std::optional<std::int32_t> m1,
                         std::optional<std::int32_t> m2) -> std::optional<std::int32_t> {
        switch (mode) {
        case 0: return m0;
        case 1: return m1;
        case 2: return m2;
        default: return std::nullopt;
        }
    };
    switch (key) {
    case 0x20100A: return s.allmodeKF1;
    case 0x20100B: return s.allmodeKF2;
    case 0x20100C: return s.allmodePgain;
    case 0x20100D: return s.allmodeIgain;
    case 0x20100E: return s.allmodegainfactor;
    case 0x201015: return s.mode0veltrqmode;
    case 0x20101B: return s.allmodePgainOff;
    case 0x20101C: return s.allmodeIgainOff;
    case 0x201101: return s.SelectedMode;
    case 0x201102: return byMode(std::nullopt, s.mode1pos, s.mode2pos);
    case 0x201103: return byMode(std::nullopt, s.mode1postol, s.mode2postol);
    // The choice here follows the velocity or torque command, not the selected mode; a command
    // other than 0 or 1 gives nothing.
    case 0x201104:
        if (s.mode0veltrqmode == 0)
            return s.mode0vel;
        if (s.mode0veltrqmode == 1)
            return s.mode0trq;
        return std::nullopt;
    case 0x201105: return byMode(s.mode0TrqLim, s.mode1TrqLim, s.mode2TrqLim);
    case 0x201106: return s.mode1Acc;
    case 0x201107: return s.mode1dec;
    case 0x201108: return s.mode1Pgain;
    case 0x201109: return s.mode2posvalid;
    case 0x20110A: return s.mode2Prof;
    case 0x20110B: return s.mode2velscale;
    case 0x20110C: return s.mode2vel;
    case 0x20110D: return s.mode2dyntm;
    case 0x20110E: return byMode(s.mode0filtm, s.mode1filtm, s.mode1filtm);
    case 0x20110F: return s.mode1shape;
    case 0x201110: return s.mode1SwitchTime;
    default: return std::nullopt;
    }
}

} // namespace

namespace {

std::optional<std::int32_t> heldValue(const TuningSettings& settings, std::int32_t key)
{
    // An axis object of axis a is its first axis's object a steps further.
    for (int axis = 0; axis < kAxes; ++axis)
        if (const auto held = valueOf(settings, key - shell::AxisKeyStep * axis))
            return held;
    return std::nullopt;
}

} // namespace

void tuningValue(const TuningSettings& settings, std::int32_t key, std::int32_t& value)
{
    if (const auto held = heldValue(settings, key))
        value = *held;
}

bool holdsTuningValue(const TuningSettings& settings, std::int32_t key) { return heldValue(settings, key).has_value(); }

} // namespace korvane::startup_tuning
