#pragma once
// The 15 motion-control fields and the shape list of the axis window's
// motion-control page without their widgets: limits (the position's follow
// the resolver poles), display, hints and the shape entries.

#include "shell/core/workspace_data.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace korvane::axes {

inline constexpr int MotionFieldCount = 15;

// 2147483647 divided by the pole pairs of the resolver; a resolver with
// fewer than 2 poles (no pole pair) leaves the full range.
std::int32_t positionLimit(std::int32_t resolverPoles);

// The change handling: the text limited into the field's range.
void storeMotionField(int field, const QString& text, shell::AxisData& axis);
// The display routine's text: the plain integer.
QString motionFieldText(int field, const shell::AxisData& axis);
// "Device value: ", the device's value and the limit text; the position
// limits follow the workspace's resolver poles.
QString motionFieldHint(int field, const shell::AxisData& device, const shell::AxisData& workspace);

// "0 Standard" to "3 Sin²-Shape".
QStringList shapeEntries();
// The entry of a stored shape; nothing for a shape outside the list.
std::optional<int> shapeEntry(std::int32_t shape);

} // namespace korvane::axes
