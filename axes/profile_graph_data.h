#pragma once
// The plot records of the motion-profile graph, one per axis and profile:
// the time axis and, for the motor angle, the velocity and the torque, how
// the trace is shown and which value stands for 100 %. The curves are not
// kept: the graph draws them from the profile's points each time.

#include <array>
#include <cstdint>

#include <QString>

#include "axes/profile_points.h"

namespace korvane::axes {

enum ProfileTraceIndex { AngleTrace = 0, VelocityTrace = 1, TorqueTrace = 2 };
inline constexpr int kProfileGraphTraces = 5;   // 3 and 4 are not used

enum ProfileTraceMode : std::int16_t {
    TraceOff = 0,
    TraceUnipolar = 1,   // 0 to 100 % of the full scale
    TraceBipolar = 2,    // -100 % to +100 % of the full scale
};

struct ProfileTrace {
    QString Caption;
    QString Unit;
    std::int32_t Colour = 0;   // 0x00BBGGRR
    std::int16_t Mode = TraceOff;
    // The value for 100 %, in thousandths of the display unit: of a degree,
    // of a revolution per minute, of a newton metre.
    double FullScale = 0;
};

struct ProfileGraphData {
    std::array<ProfileTrace, kProfileGraphTraces> Traces{};
    double TimeMin = 0;   // ms
    double TimeMax = 0;   // ms
    std::int16_t Subdivisions = 0;
    std::int16_t Zoomed = 0;   // the graph window's own
};

// The records of axes 0 to 3 and profiles 0 to 4, empty at first. A build
// overwrites the time axis and the modes and full scales of the three
// traces; captions, units, colours and the zoom stay as the graph left them.
class ProfileGraphs {
public:
    static constexpr int kAxes = 4;
    static constexpr int kProfiles = 5;

    ProfileGraphData& record(int axis, int profile);
    const ProfileGraphData& record(int axis, int profile) const;

    // Builds the record from the profile's point array (header, points, spare)
    // as the axis window shows it, backward or not. False, and the record
    // unchanged, when the array holds nothing beyond its header.
    bool build(int axis, int profile, const ProfilePoints& points, bool backward);

private:
    std::array<std::array<ProfileGraphData, kProfiles>, kAxes> records_{};
};

// The program's records, alive for the whole run.
ProfileGraphs& profileGraphs();

} // namespace korvane::axes
