#include "axes/profile_graph_data.h"

#include <algorithm>
#include <cstdlib>

namespace korvane::axes {

namespace {

constexpr std::int16_t kTimeSubdivisions = 10;
constexpr double kCountsPerTurn = 65536;
constexpr double kTorqueValueOfScale = 32768;   // the torque value that stands for the header's scale

// The largest and smallest of one quantity, both starting at 0.
struct Extremes {
    double max = 0;
    double min = 0;

    void take(double value)
    {
        max = std::max(max, value);
        min = std::min(min, value);
    }
    bool bothSigns() const { return max > 0 && min < 0; }
    // The magnitude that the larger side reaches; with nothing above 0 the
    // smallest value itself, so 0 or negative.
    double raw() const
    {
        if (max == 0)
            return min;
        return std::abs(min) > max ? std::abs(min) : max;
    }
};

} // namespace

ProfileGraphs& profileGraphs()
{
    static ProfileGraphs graphs;
    return graphs;
}

ProfileGraphData& ProfileGraphs::record(int axis, int profile)
{
    return records_.at(static_cast<size_t>(axis)).at(static_cast<size_t>(profile));
}

const ProfileGraphData& ProfileGraphs::record(int axis, int profile) const
{
    return records_.at(static_cast<size_t>(axis)).at(static_cast<size_t>(profile));
}

bool ProfileGraphs::build(int axis, int profile, const ProfilePoints& points, bool backward)
{
    const int n = lastIndex(points);
    if (n < 1)
        return false;
    ProfileGraphData& r = record(axis, profile);
    r.TimeMin = 0;
    // Backward profiles run from the largest time down, so both take the largest.
    r.TimeMax = backward ? points[1].Time : points[n - 1].Time;
    r.Subdivisions = kTimeSubdivisions;

    Extremes angle, velocity, torque;
    for (int i = 1; i <= n - 1; ++i) {
        angle.take(points[i].Position);
        velocity.take(points[i].Velocity);
        torque.take(points[i].Torque);
    }
    const double torqueScale = points[0].Torque;   // tenths of Nm for a torque value of 32768
    const struct {
        ProfileTraceIndex trace;
        const Extremes& extremes;
        double thousandths;
    } traces[] = {
        {AngleTrace, angle, angle.raw() * 360 / kCountsPerTurn * 1000},
        {VelocityTrace, velocity, velocity.raw() * 1000},
        {TorqueTrace, torque, torqueScale * torque.raw() / 10 / kTorqueValueOfScale * 1000},
    };
    for (const auto& t : traces) {
        ProfileTrace& trace = r.Traces[t.trace];
        trace.Mode = t.extremes.bothSigns() ? TraceBipolar : TraceUnipolar;
        trace.FullScale = t.thousandths;
    }
    return true;
}

} // namespace korvane::axes
