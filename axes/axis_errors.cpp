#include "axes/axis_errors.h"

#include "comm/single_object.h"
#include "shell/core/object_key.h"

namespace korvane::axes {

namespace {

constexpr std::int32_t AxisErrorWordKey = 0x211001;   // 0x2110 sub 1 of the first axis

} // namespace

std::int32_t ClearAxisErrors(int axis)
{
    return comm::WriteObject(shell::axisKey(AxisErrorWordKey, axis), 0.0);
}

} // namespace korvane::axes
