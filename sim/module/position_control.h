#pragma once
// The set point of an axis in position control (mode 1) and profile control
// (mode 2), and the position loop that turns it into a velocity command for
// the axis's velocity loop: the set point's own velocity plus the position
// gain (1/s) times the following error.
//
// Mode 1 moves the set point to the commanded position on a trapezoid: it
// speeds up with the acceleration until the commanded velocity, and slows
// down with the deceleration so that it stops on the target. A new target
// is taken on from where the set point stands, at its speed.
//
// Mode 2 runs a stored profile: its points (position in counts, time in ms)
// are interpolated in time, the time running at the velocity scale (100 % is
// the profile's own pace). The positions count from where the axis stood
// when the run started; after the last point the set point stays there.
//
// In both modes the position is reached (PosOk) once the set point has
// arrived and the axis stands within the position tolerance of it.

#include <cstdint>
#include <vector>

namespace korvane::sim::vok {

struct ProfileTrack {
    struct Point {
        double time;       // s from the first point
        double position;   // counts from the first point
    };
    std::vector<Point> points;   // at least two
};

class PositionControl {
public:
    // Mode 1: where to go and how; velocity in rpm, ramps in rpm/s.
    struct Move {
        double target = 0.0;   // counts
        double velocity = 0.0;
        double acceleration = 0.0;
        double deceleration = 0.0;
    };

    // The set point stands where the axis stands, at rest (enabling, a new mode).
    void hold(double actual);
    // Starts a profile from where the set point stands.
    void startProfile(const ProfileTrack& track);

    // One control period of `dt` s; the velocity command in rpm.
    double moveStep(const Move& move, double actual, double gain, double dt);
    // `rate`: the velocity scale as a fraction.
    double profileStep(double rate, double actual, double gain, double dt);

    bool reached(double actual, double tolerance) const;
    double setPoint() const { return setPoint_; }

private:
    double follow(double actual, double gain) const;

    double setPoint_ = 0.0;   // counts
    double speed_ = 0.0;      // counts/s, signed
    bool arrived_ = true;
    ProfileTrack track_;
    double origin_ = 0.0;     // counts where the profile started
    double profileTime_ = 0.0;
};

} // namespace korvane::sim::vok
