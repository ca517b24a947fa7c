#pragma once
// The module's axes under process data. Receive PDOs 1 to 3 (objects 0x1400
// to 0x1402: COB-ID in sub 1, bit 31 set = not valid) command axes 1 to 3 in
// the layout the start-up and tuning windows send: byte 0 the mode in bits
// 0-1 and the enable in bit 7, byte 1 the torque limit (127 = 100 %); in mode
// 0 bytes 2-3 the set value, a velocity in rpm or, with VelocityTorqueMode
// (0x2010 + 0x10 × axis sub 0x15) 1, a torque (±32767 = ±100 %). Modes 1 and
// 2 (position and profile control) hold the axis still for now.
//
// A command enables its axis only while the axis's error word is 0; an error
// disables it, and it stays off until a command enables it again. Each axis
// runs its dynamics on the module's clock with the gains, ramps, torque scale
// and load-level scales of its objects, and shows position, velocity, torque
// and load levels in 0x2110 + 0x10 × axis subs 3 to 7 and its enable on its
// active-low line (bit axis) of the digital outputs 0x2100 sub 4. A value is
// written only when the axis changes it, so values a test puts there stay
// until the axis moves.

#include "sim/module/axis_dynamics.h"
#include "sim/module/frame.h"
#include "sim/module/object_dictionary.h"

#include <array>
#include <functional>
#include <optional>

namespace korvane::sim::vok {

class AxisDrives {
public:
    // Sets error bits in an axis's error word (which reports them as the module does).
    using RaiseError = std::function<void(int axis, uint32_t bits)>;

    static constexpr uint32_t kMotorLoadStop = 1u << 3;
    static constexpr uint32_t kDriveLoadStop = 1u << 4;
    // How often a module with an enabled axis looks at it by itself.
    static constexpr Nanoseconds kWatchPeriod = std::chrono::milliseconds(10);

    AxisDrives(const AxisMechanics& mechanics, int axes);

    // A frame in operational: true when it was a command for one of the axes
    // (taken whether or not it was whole).
    bool receive(const ObjectDictionary& od, const Frame& frame);
    // Runs an axis up to `now` and shows it in `od`.
    void advance(int axis, ObjectDictionary& od, Nanoseconds now, const RaiseError& raise);
    // Every axis off (the node left operational).
    void disableAll();
    // Every axis at rest, off and cool, its values gone with the dictionary (a reset).
    void reset();
    // While an axis is enabled, when the module should look again to catch an overload.
    std::optional<Nanoseconds> nextEvent(Nanoseconds now) const;

private:
    // The last command frame of an axis, kept raw: its meaning in mode 0
    // follows VelocityTorqueMode as it is when the axis runs.
    struct Received {
        bool enable = false;
        int mode = 0;
        uint8_t torqueLimit = 0;
        int16_t setValue = 0;
    };
    // What the axis last wrote into the dictionary.
    struct Shown {
        int32_t position = 0;
        int32_t velocity = 0;
        int32_t torque = 0;
        int32_t motorLoad = 0;
        int32_t driveLoad = 0;
        bool enabled = false;
    };
    struct Axis {
        explicit Axis(const AxisMechanics& m) : dynamics(m) {}
        AxisDynamics dynamics;
        Received received;
        bool enabled = false;
        std::optional<Nanoseconds> steppedTo;
        Shown shown;
    };

    AxisCommand commandOf(const Axis& axis, const ObjectDictionary& od, int index) const;
    void show(int index, ObjectDictionary& od);

    int axisCount_;
    std::array<Axis, 3> axes_;
};

} // namespace korvane::sim::vok
