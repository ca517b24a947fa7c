#pragma once
// The module's axes under process data. Receive PDOs 1 to 3 (objects 0x1400
// to 0x1402: COB-ID in sub 1, bit 31 set = not valid; two given one COB-ID
// both take its frames) command axes 1 to 3 in
// the layout the start-up and tuning windows send: byte 0 the mode in bits
// 0-1 and the enable in bit 7, byte 1 the torque limit (127 = 100 %); in mode
// 0 bytes 2-3 the set value, a velocity in rpm or, with VelocityTorqueMode
// (0x2010 + 0x10 × axis sub 0x15) 1, a torque (±32767 = ±100 %). Mode 1
// (position control) moves to the position in bytes 4-7 at the velocity in
// bytes 2-3 with the acceleration and deceleration of 0x2011 + 0x10 × axis
// subs 6 and 7 (rpm/ms); mode 2 (profile control) runs the profile numbered
// in byte 0 bits 4-5 from the profile object 0x2012 + 0x10 × axis (presence
// in sub 2 + 0x10 × p, the 12-byte point records in sub 0x0F + 0x10 × p) at
// the velocity scale in byte 2 (%), and reports a missing profile. Both run
// a position loop with the position gain of sub 8 (1/s) over the velocity
// loop and report the position reached within the tolerance of sub 3 (see
// position_control.h); the reply carries both flags in bits 3 and 4.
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
#include "sim/module/position_control.h"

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
    // (taken whether or not it was whole). The receive PDO is mapped onto the
    // axis's motion-control objects (0x2011 + 0x10 × axis), so a whole
    // command shows in them: the torque limit in sub 5, in mode 0 the set
    // value in sub 4, in modes 1 and 2 the position in sub 2, in mode 2 the
    // velocity scale and minimum velocity in subs 0x0B and 0x0C.
    bool receive(ObjectDictionary& od, const Frame& frame);
    // Runs an axis up to `now` and shows it in `od`.
    void advance(int axis, ObjectDictionary& od, Nanoseconds now, const RaiseError& raise);
    // Every axis off (the node left operational).
    void disableAll();
    // Every axis at rest, off and cool, its values gone with the dictionary (a reset).
    void reset();
    // While an axis is enabled, when the module should look again to catch an overload.
    std::optional<Nanoseconds> nextEvent(Nanoseconds now) const;
    // Bits 3 and 4 of the axis's reply: in modes 1 and 2 the position
    // reached, in mode 2 a missing profile.
    uint8_t statusFlags(int axis) const;

private:
    // The last command frame of an axis, kept raw: its meaning in mode 0
    // follows VelocityTorqueMode as it is when the axis runs.
    struct Received {
        bool enable = false;
        int mode = 0;
        uint8_t torqueLimit = 0;
        int16_t setValue = 0;
        int profile = 0;         // mode 2: byte 0 bits 4-5
        int32_t position = 0;    // bytes 4-7
    };
    // What the position loop of an axis is set up for.
    struct Positioning {
        int mode = -1;           // -1: not set up, the set point follows the axis
        int profile = -1;
        uint8_t scale = 0;
        bool noProfile = false;
        bool reached = false;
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
        PositionControl control;
        Positioning positioning;
        std::optional<Nanoseconds> steppedTo;
        Shown shown;
    };

    AxisCommand commandOf(const Axis& axis, const ObjectDictionary& od, int index) const;
    static void showMapped(ObjectDictionary& od, int index, const Received& command, const Frame& frame);
    // The position loop's parameters as the axis's objects hold them.
    struct PositionLoop {
        double gain = 0.0;        // 1/s
        double tolerance = 0.0;   // counts
        PositionControl::Move move;
    };
    // Sets up the position loop for the command in force (a new mode,
    // profile or scale), and reads its parameters.
    PositionLoop setUpPositioning(Axis& axis, const ObjectDictionary& od, int index);
    // One control period: the velocity command in rpm.
    static double positionStep(Axis& axis, const PositionLoop& loop, double dt);
    void show(int index, ObjectDictionary& od);

    int axisCount_;
    std::array<Axis, 3> axes_;
};

} // namespace korvane::sim::vok
