/*
 * Chooses the background colours of one axis's parameter fields. For each field, axisFieldColors()
 * compares its sub-index with the device's entry count, then uses either the button face or the
 * comparison colour of workspace against device.
 */
#include "axes/field_colors.h"

namespace korvane::axes {

namespace {

bool missing(std::uint8_t sub, std::int32_t fewest, std::int32_t entries)
{
    // Sub-indexes up to the smallest variant never count as missing, even with an entry count of
    // 0. With 26 set entries, sub-index 27 is missing; with 27 it is present.
    return sub > fewest && entries < sub;
}

} // namespace

bool setFieldMissing(int field, std::int32_t setEntries)
{
    return missing(setFieldSub(field), FewestSetEntries, setEntries);
}

bool motionFieldMissing(int field, std::int32_t motionEntries)
{
    return missing(motionFieldSub(field), FewestMotionEntries, motionEntries);
}

bool shapeMissing(std::int32_t motionEntries)
{
    return missing(ShapeSub, FewestMotionEntries, motionEntries);
}

AxisFieldColors axisFieldColors(bool online, const shell::AxisData& workspace, const shell::AxisData& device)
{
    const auto paint = [online](bool missing, const shell::CompareValue& ws, const shell::CompareValue& dev) {
        // Offline the entry count is ignored and GetCompareColor() decides alone.
        return online && missing ? shell::ButtonFaceColor : shell::GetCompareColor(online, ws, dev);
    };
    AxisFieldColors colors;
    for (int field = 0; field < SetFieldCount; ++field)
        colors.set[static_cast<std::size_t>(field)] =
            paint(setFieldMissing(field, device.NumOfSetEntries), setFieldCompareValue(field, workspace),
                  setFieldCompareValue(field, device));
    for (int field = 0; field < MotionFieldCount; ++field)
        colors.motion[static_cast<std::size_t>(field)] =
            paint(motionFieldMissing(field, device.NumOfMotionCtrlEntries), motionFieldCompareValue(field, workspace),
                  motionFieldCompareValue(field, device));
    colors.shape = paint(shapeMissing(device.NumOfMotionCtrlEntries), workspace.Shape, device.Shape);
    return colors;
}

} // namespace korvane::axes
