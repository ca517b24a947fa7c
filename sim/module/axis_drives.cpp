/*
 * Turns command frames into motion of simulated axes and shows the outcome in the object
 * dictionary. receive stores the latest command of an axis; advance then reads the tuning from the
 * dictionary, steps the dynamics in fixed periods up to the current time and lets show write back
 * what changed. The enabled flag ties them together: a frame sets it, while an error, an overload,
 * disableAll or reset clears it, and after that only a new frame can set it again.
 */
#include "sim/module/axis_drives.h"

#include <algorithm>
#include <cmath>

namespace korvane::sim::vok {
namespace {

constexpr uint32_t kCobInvalid = 0x80000000u;
constexpr uint8_t kEnableBit = 0x80;
constexpr double kFullLimit = 127.0;
constexpr double kFullTorqueCommand = 32767.0;

int64_t number(const ObjectDictionary& od, uint16_t index, uint8_t sub, int64_t otherwise = 0)
{
    const Entry* e = od.find(index, sub);
    return e ? e->number() : otherwise;
}

// Each axis has its own block of 0x10 indices: the set parameters of axis 1 are at 0x2020.
uint16_t setParameters(int axis) { return uint16_t(0x2010 + 0x10 * axis); }
uint16_t motionParameters(int axis) { return uint16_t(0x2011 + 0x10 * axis); }
uint16_t profiles(int axis) { return uint16_t(0x2012 + 0x10 * axis); }
constexpr uint8_t kPositionReached = 0x08;
constexpr uint8_t kNoProfile = 0x10;
constexpr size_t kPointSize = 12;

// Profile p of an axis as the set point runs it: its points (record 0 is the
// header) in time order, counted from the first. None unless the module
// holds the profile with at least two points.
std::optional<ProfileTrack> storedProfile(const ObjectDictionary& od, int axis, int p)
{
    // Each profile has 0x10 subindices: for p = 2 the two entries read here are 0x22 and 0x2F.
    if (number(od, profiles(axis), uint8_t(0x02 + 0x10 * p)) <= 0)
        return std::nullopt;
    const Entry* file = od.find(profiles(axis), uint8_t(0x0F + 0x10 * p));
    // Three records are the header and two points, 36 bytes in all.
    if (!file || file->value.size() < 3 * kPointSize)
        return std::nullopt;
    ProfileTrack track;
    // Skips the header; an incomplete record at the end is ignored.
    for (size_t at = kPointSize; at + kPointSize <= file->value.size(); at += kPointSize) {
        const uint8_t* r = file->value.data() + at;
        const auto position = int32_t(uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24);
        // A signed little-endian number of milliseconds: 1500 becomes 1.5 s.
        const auto time = int16_t(uint16_t(r[10] | r[11] << 8));
        track.points.push_back({double(time) / 1000.0, double(position)});
    }
    // Stable, so points with the same time keep their order in the file.
    std::stable_sort(track.points.begin(), track.points.end(),
                     [](const ProfileTrack::Point& a, const ProfileTrack::Point& b) { return a.time < b.time; });
    // A copy, because the loop below overwrites the front point first; a reference would read
    // zeros from the second point on.
    const ProfileTrack::Point first = track.points.front();
    for (ProfileTrack::Point& point : track.points)
        point = {point.time - first.time, point.position - first.position};
    return track;
}
uint16_t status(int axis) { return uint16_t(0x2110 + 0x10 * axis); }

// A command ramp in rpm/s: a positive value counts rpm per 111 µs (the DSP's
// cycle), a negative one rpm per 0.1 s; 0 lets the set value through at once.
double rampOf(int64_t value)
{
    // A value of 1 gives about 9009 rpm/s, a value of -50 gives 500 rpm/s.
    if (value > 0)
        return double(value) / 111e-6;
    return double(-value) * 10.0;
}

void setIfChanged(ObjectDictionary& od, uint16_t index, uint8_t sub, int32_t value, int32_t& shown)
{
    // Compares with the value last shown, not with the entry, so a value written there by someone
    // else stays until the axis value changes.
    if (value == shown)
        return;
    shown = value;
    if (Entry* e = od.find(index, sub))
        e->setNumber(value);
}

} // namespace

AxisDrives::AxisDrives(const AxisMechanics& mechanics, int axes)
    : axisCount_(axes)
    , axes_{Axis(mechanics), Axis(mechanics), Axis(mechanics)}
{
}

bool AxisDrives::receive(ObjectDictionary& od, const Frame& frame)
{
    if (frame.remote || frame.extended)
        return false;
    bool taken = false;
    for (int a = 0; a < axisCount_; ++a) {
        // An axis without this entry counts as invalid and is skipped. The loop does not stop at a
        // match, so axes that share an identifier all take the frame.
        const auto cob = uint32_t(number(od, uint16_t(0x1400 + a), 1, kCobInvalid));
        if ((cob & kCobInvalid) || (cob & 0x7FF) != frame.id)
            continue;
        // Set before the length check: a short frame is claimed as well, though it changes
        // nothing.
        taken = true;
        // A command shorter than its mapping is not processed.
        if (frame.length < 8)
            continue;
        Axis& axis = axes_[size_t(a)];
        // A first byte of 0x92 means enable, mode 2 and profile 1.
        axis.received.enable = frame.data[0] & kEnableBit;
        axis.received.mode = frame.data[0] & 0x03;
        axis.received.torqueLimit = frame.data[1];
        axis.received.setValue = int16_t(frame.data[2] | frame.data[3] << 8);
        axis.received.profile = (frame.data[0] >> 4) & 0x03;
        axis.received.position = int32_t(uint32_t(frame.data[4]) | uint32_t(frame.data[5]) << 8
                                         | uint32_t(frame.data[6]) << 16 | uint32_t(frame.data[7]) << 24);
        // The enable bit has no effect while the status entry is not 0. Since the flag is set only
        // here, clearing the error does not restart the axis; that takes another frame.
        axis.enabled = axis.received.enable && number(od, status(a), 1) == 0;
        showMapped(od, a, axis.received, frame);
    }
    return taken;
}

void AxisDrives::showMapped(ObjectDictionary& od, int index, const Received& command, const Frame& frame)
{
    const uint16_t motion = motionParameters(index);
    const auto set = [&](uint8_t sub, int32_t value) {
        if (Entry* e = od.find(motion, sub))
            e->setNumber(value);
    };
    set(0x05, command.torqueLimit);
    if (command.mode == 0)
        set(0x04, command.setValue);
    if (command.mode == 1 || command.mode == 2)
        set(0x02, command.position);
    // Mode 2 reads these two bytes as separate values; setUpPositioning takes the first as its
    // scale, from the low half of setValue.
    if (command.mode == 2) {
        set(0x0B, frame.data[2]);
        set(0x0C, frame.data[3]);
    }
}

AxisCommand AxisDrives::commandOf(const Axis& axis, const ObjectDictionary& od, int index) const
{
    AxisCommand command;
    command.enable = axis.enabled;
    const double motorLimit = double(number(od, setParameters(index), 0x08, 100)) / 100.0;
    // The lower limit wins: a byte of 64 gives about 0.50 and a motor limit of 40 gives 0.40, so
    // 0.40 holds.
    command.torqueLimit = std::min(double(axis.received.torqueLimit) / kFullLimit, motorLimit);
    switch (axis.received.mode) {
    case 0:
        if (number(od, setParameters(index), 0x15) == 1) {
            command.control = AxisControl::Torque;
            command.setValue = double(axis.received.setValue) / kFullTorqueCommand;
        } else {
            command.control = AxisControl::Velocity;
            command.setValue = axis.received.setValue;
        }
        break;
    case 1:
    case 2:
        // The position loop sets the velocity period by period.
        command.control = AxisControl::Velocity;
        break;
    default:
        command.control = AxisControl::Hold;
        break;
    }
    return command;
}

// Runs once per advance, before the stepping, and returns the values that stay fixed during it.
// Changes of mode, profile or scale are noticed by comparing the command with what positioning
// remembers.
AxisDrives::PositionLoop AxisDrives::setUpPositioning(Axis& axis, const ObjectDictionary& od, int index)
{
    const Received& r = axis.received;
    Positioning& p = axis.positioning;
    PositionLoop loop;
    const uint16_t motion = motionParameters(index);
    loop.gain = double(number(od, motion, 0x08));
    loop.tolerance = double(number(od, motion, 0x03));
    if (r.mode != 1 && r.mode != 2) {
        p = {};
        return loop;
    }
    if (!axis.enabled) {
        // Enabling starts from where the axis stands.
        axis.control.hold(axis.dynamics.counts());
        p = {};
        // Worked out for a disabled axis too, so statusFlags can report a missing profile before
        // the axis is enabled.
        p.noProfile = r.mode == 2 && !storedProfile(od, index, r.profile);
        return loop;
    }
    const auto scale = uint8_t(r.setValue & 0xFF);
    // A new mode starts from the actual position, so the set point does not jump to one left over
    // from the previous mode.
    if (p.mode != r.mode) {
        axis.control.hold(axis.dynamics.counts());
        p = {};
        p.mode = r.mode;
    }
    if (r.mode == 1) {
        loop.move.target = double(r.position);
        loop.move.velocity = double(r.setValue);
        loop.move.acceleration = double(number(od, motion, 0x06)) * 1000.0;
        loop.move.deceleration = double(number(od, motion, 0x07)) * 1000.0;
    } else if (p.profile != r.profile || p.scale != scale) {
        // Reached only when the profile or scale has changed, so repeating the same command lets a
        // running profile go on instead of restarting it.
        const auto track = storedProfile(od, index, r.profile);
        p.profile = r.profile;
        p.scale = scale;
        p.noProfile = !track;
        if (track)
            axis.control.startProfile(*track);
        else
            axis.control.hold(axis.control.setPoint());
    }
    return loop;
}

double AxisDrives::positionStep(Axis& axis, const PositionLoop& loop, double dt)
{
    const double actual = axis.dynamics.counts();
    double velocity = 0.0;
    if (axis.received.mode == 1)
        velocity = axis.control.moveStep(loop.move, actual, loop.gain, dt);
    else
        velocity = axis.control.profileStep(double(axis.positioning.scale) / 100.0, actual, loop.gain, dt);
    // Standing without its profile is no position reached.
    axis.positioning.reached =
        !axis.positioning.noProfile && axis.control.reached(axis.dynamics.counts(), loop.tolerance);
    return velocity;
}

uint8_t AxisDrives::statusFlags(int index) const
{
    const Axis& axis = axes_.at(size_t(index));
    const Positioning& p = axis.positioning;
    uint8_t flags = 0;
    if (axis.enabled && (axis.received.mode == 1 || axis.received.mode == 2) && p.reached)
        flags |= kPositionReached;
    if (axis.received.mode == 2 && p.noProfile)
        flags |= kNoProfile;
    return flags;
}

void AxisDrives::advance(int index, ObjectDictionary& od, Nanoseconds now, const RaiseError& raise)
{
    Axis& axis = axes_.at(size_t(index));
    const Nanoseconds period = AxisDynamics::kPeriod;
    // Rounds down to a whole period, so steps fall on multiples of it whatever the time of the
    // first call.
    if (!axis.steppedTo)
        axis.steppedTo = now / period * period;
    if (number(od, status(index), 1) != 0)
        axis.enabled = false;
    // Comes before the early return below, since a disabled axis at rest also needs its set point
    // and profile flag kept up to date.
    const PositionLoop loop = setUpPositioning(axis, od, index);
    // An axis at rest skips the elapsed time, so enabling it later does not replay the pause step
    // by step. One that is disabled but still moving goes on to the loop and is stepped until it
    // rests.
    if (!axis.enabled && axis.dynamics.atRest()) {
        axis.steppedTo = std::max(*axis.steppedTo, now / period * period);
        show(index, od);
        return;
    }

    AxisTuning tuning;
    const uint16_t set = setParameters(index);
    tuning.fullTorque = double(number(od, status(index), 9)) / 10.0;
    tuning.pGain = int(number(od, set, 0x0C));
    tuning.iGain = int(number(od, set, 0x0D));
    tuning.rampUp = rampOf(number(od, set, 0x06));
    tuning.rampDown = rampOf(number(od, set, 0x07));
    tuning.driveScale = double(number(od, set, 0x16, 1000)) / 1000.0;
    tuning.motorScale = double(number(od, set, 0x17, 1000)) / 1000.0;
    AxisCommand command = commandOf(axis, od, index);
    const bool positioning = axis.enabled && axis.positioning.mode >= 0;
    const double dt = std::chrono::duration<double>(period).count();

    // Catches up in whole periods; a remainder shorter than one waits for the next call.
    while (*axis.steppedTo + period <= now) {
        if (positioning && command.enable)
            command.setValue = positionStep(axis, loop, dt);
        axis.dynamics.step(command, tuning);
        *axis.steppedTo += period;
        const auto overload = axis.dynamics.overload();
        // Testing enabled as well makes the error go out once, even if the overload lasts for
        // further steps.
        if (overload != AxisDynamics::Overload::None && axis.enabled) {
            axis.enabled = false;
            // command is a copy made before the loop, so it has to be cleared too, or the
            // remaining steps would still drive the axis.
            command.enable = false;
            axis.positioning.reached = false;
            raise(index, overload == AxisDynamics::Overload::Motor ? kMotorLoadStop : kDriveLoadStop);
        }
    }
    show(index, od);
}

void AxisDrives::show(int index, ObjectDictionary& od)
{
    Axis& axis = axes_[size_t(index)];
    const AxisDynamics& d = axis.dynamics;
    const uint16_t s = status(index);
    setIfChanged(od, s, 3, d.position(), axis.shown.position);
    setIfChanged(od, s, 4, int32_t(std::lround(d.velocity())), axis.shown.velocity);
    setIfChanged(od, s, 5, int32_t(std::lround(d.torque() * 10.0)), axis.shown.torque);
    setIfChanged(od, s, 6, int32_t(std::lround(d.motorLoad())), axis.shown.motorLoad);
    setIfChanged(od, s, 7, int32_t(std::lround(d.driveLoad())), axis.shown.driveLoad);
    if (axis.enabled != axis.shown.enabled) {
        axis.shown.enabled = axis.enabled;
        // The enable line is active low.
        if (Entry* outputs = od.find(0x2100, 4)) {
            // Enabling axis 1 clears bit 1 and leaves the other axes' lines alone.
            const int64_t line = int64_t(1) << index;
            outputs->setNumber(axis.enabled ? outputs->number() & ~line : outputs->number() | line);
        }
    }
}

// Clears only the flags; the next advance lets the axes run down and updates the outputs.
void AxisDrives::disableAll()
{
    for (Axis& axis : axes_)
        axis.enabled = false;
}

void AxisDrives::reset()
{
    for (Axis& axis : axes_) {
        axis.dynamics.reset();
        axis.received = {};
        axis.enabled = false;
        axis.steppedTo.reset();
        axis.shown = {};
    }
}

// Gives the next multiple of the watch period strictly after now, even when now is itself a
// multiple, so a caller cannot be sent back to the same instant. Without an enabled axis there is
// nothing to watch.
std::optional<Nanoseconds> AxisDrives::nextEvent(Nanoseconds now) const
{
    for (int a = 0; a < axisCount_; ++a)
        if (axes_[size_t(a)].enabled)
            return (now / kWatchPeriod + 1) * kWatchPeriod;
    return std::nullopt;
}

} // namespace korvane::sim::vok
