#include "comm/module_outputs.h"

#include "comm/can_messages.h"
#include "comm/comm_state.h"
#include "comm/single_object.h"

#include <cstdint>

namespace korvane::comm {

namespace {
// The module's digital outputs, active low: bit n set while axis n + 1 is disabled.
constexpr std::int32_t DigitalOutputsKey = 0x210004;
} // namespace

bool ModuleAnswersAtConnection() { return commState().shared().DeviceProfile != 0 && AdapterAtConnection(); }

std::optional<bool> OutputsShowAxisOff(int axis)
{
    std::int32_t outputs = 0;
    if (ReadObject(DigitalOutputsKey, outputs) != 0)
        return std::nullopt;
    return (outputs >> axis & 1) != 0;
}

} // namespace korvane::comm
