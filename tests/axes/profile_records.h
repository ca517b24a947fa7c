#pragma once
// Profiles as the tests use them: the bytes a point file or a transfer
// carries, the simulated module's copy of a profile, and the three-point
// profile several window tests show.

#include "axes/profile_points.h"
#include "sim/module/object_dictionary.h"

#include <QByteArray>

#include <cstdint>

namespace korvane::test {

// The records up to the last point, without the spare.
inline QByteArray recordsOf(const axes::ProfilePoints& points)
{
    QByteArray bytes;
    for (int k = 0; k < axes::lastIndex(points); ++k)
        bytes.append(reinterpret_cast<const char*>(&points[k]), sizeof(axes::ProfilePoint));
    return bytes;
}

// The records the module keeps for a profile of an axis.
inline QByteArray deviceRecordsIn(const sim::vok::ObjectDictionary& d, int axis, int profile)
{
    const auto* e = d.find(std::uint16_t(0x2012 + 0x10 * axis), std::uint8_t(0x0F + 0x10 * profile));
    return QByteArray(reinterpret_cast<const char*>(e->value.data()), static_cast<qsizetype>(e->value.size()));
}

// Puts a profile into the module as it keeps it: the records and their count.
inline void putIntoDevice(sim::vok::ObjectDictionary& d, int axis, int profile, const axes::ProfilePoints& points)
{
    const QByteArray bytes = recordsOf(points);
    d.find(std::uint16_t(0x2012 + 0x10 * axis), std::uint8_t(0x0F + 0x10 * profile))
        ->value.assign(bytes.begin(), bytes.end());
    d.find(std::uint16_t(0x2012 + 0x10 * axis), std::uint8_t(0x02 + 0x10 * profile))->setNumber(bytes.size() / 12);
}

// 0°, 90° and 180° at 0, 10 and 20 ms with 50, 60 and 70 RPM, each with a
// torque word of 2000 under a torque scale of 150 (15 Nm): shown as 0.916 Nm,
// which read back would be 2001, so a row re-read from its text shows at once.
inline axes::ProfilePoints threePoints()
{
    axes::ProfilePoints points;
    points.renew(4);
    points[0] = {65536, 100, 0, 150, 0};
    points[1] = {0, 50, 1, 2000, 0};
    points[2] = {16384, 60, 2, 2000, 10};
    points[3] = {32768, 70, 3, 2000, 20};
    points[4] = {77, 77, 77, 77, 77};   // spare
    return points;
}

} // namespace korvane::test
