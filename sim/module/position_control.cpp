/*
 * Moves a set point step by step and turns it into a velocity command in rpm. The caller uses
 * moveStep or profileStep once per control period; both update setPoint_ and speed_ and end in
 * follow, which adds the gain times the lag to speed_. startProfile has to come before
 * profileStep: without a track, as after hold, the set point just stays.
 */
#include "sim/module/position_control.h"

#include <algorithm>
#include <cmath>

namespace korvane::sim::vok {
namespace {

constexpr double kCountsPerTurn = 65536.0;
constexpr double kCountsPerRpm = kCountsPerTurn / 60.0;   // counts/s of 1 rpm

} // namespace

void PositionControl::hold(double actual)
{
    setPoint_ = actual;
    speed_ = 0.0;
    arrived_ = true;
    track_.points.clear();
}

void PositionControl::startProfile(const ProfileTrack& track)
{
    track_ = track;
    origin_ = setPoint_;
    profileTime_ = 0.0;
    speed_ = 0.0;
    arrived_ = false;
}

double PositionControl::follow(double actual, double gain) const
{
    return (speed_ + gain * (setPoint_ - actual)) / kCountsPerRpm;
}

double PositionControl::moveStep(const Move& move, double actual, double gain, double dt)
{
    const double limit = std::abs(move.velocity) * kCountsPerRpm;
    const double up = std::max(move.acceleration, 0.0) * kCountsPerRpm;
    const double down = std::max(move.deceleration, 0.0) * kCountsPerRpm;
    const double distance = move.target - setPoint_;
    const double direction = distance > 0 ? 1.0 : -1.0;
    double speed = speed_ * direction;   // along the way to the target; negative when going away
    // Without a deceleration the set point stops at once; otherwise it brakes
    // when its stopping distance reaches what is left.
    const double stopping = down > 0 ? speed * speed / (2.0 * down) : 0.0;
    // Braking is tested first, or the set point would keep its speed up to the target. From 1000
    // rpm at 1000 rpm/s it needs 1000 * 1000 / 2000 = 500 rpm seconds, about 8.3 turns. While
    // going away, speed is negative and the last branch turns it round with the acceleration.
    if (speed > 0 && stopping >= std::abs(distance))
        speed = std::max(speed - down * dt, 0.0);
    else if (speed > limit)
        speed = std::max(speed - down * dt, limit);
    else
        speed = up > 0 ? std::min(speed + up * dt, limit) : limit;
    const double stepLength = speed * dt;
    // Lands on the target when the step would reach or pass it, so the set point does not swing
    // around it.
    if (std::abs(distance) <= std::max(stepLength, 0.0) || (distance == 0.0)) {
        setPoint_ = move.target;
        speed_ = 0.0;
        arrived_ = true;
    } else {
        setPoint_ += direction * stepLength;
        speed_ = direction * speed;
        arrived_ = false;
    }
    return follow(actual, gain);
}

double PositionControl::profileStep(double rate, double actual, double gain, double dt)
{
    const auto& points = track_.points;
    if (points.size() < 2) {
        speed_ = 0.0;
        return follow(actual, gain);
    }
    profileTime_ += std::max(rate, 0.0) * dt;
    // Finds the first point later than the profile time. In a track ordered by time, b.time is
    // therefore greater than a.time and the slope does not divide by 0.
    const auto next = std::upper_bound(points.begin(), points.end(), profileTime_,
                                       [](double t, const ProfileTrack::Point& p) { return t < p.time; });
    if (next == points.end()) {
        setPoint_ = origin_ + points.back().position;
        speed_ = 0.0;
        arrived_ = true;
    } else if (next == points.begin()) {
        setPoint_ = origin_ + points.front().position;
        speed_ = 0.0;
    } else {
        const auto& a = *(next - 1);
        const auto& b = *next;
        const double slope = (b.position - a.position) / (b.time - a.time);
        setPoint_ = origin_ + a.position + slope * (profileTime_ - a.time);
        speed_ = slope * std::max(rate, 0.0);
    }
    return follow(actual, gain);
}

bool PositionControl::reached(double actual, double tolerance) const
{
    return arrived_ && std::abs(setPoint_ - actual) <= std::max(tolerance, 0.0);
}

} // namespace korvane::sim::vok
