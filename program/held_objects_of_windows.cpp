/*
 * Lists the objects of one axis that the driving windows hold, each tagged with its holder. heldOf
 * adds three groups in turn: values the tuning window holds, the start-up window's own list, and
 * the PDO settings while either window has the axis on.
 */
#include "program/held_objects_of_windows.h"

#include "comm/command_route.h"
#include "monitor/display_refresh.h"
#include "program/driving_windows.h"
#include "shell/core/object_key.h"
#include "shell/windows/main_window.h"
#include "startup_tuning/windows/startup_window.h"
#include "startup_tuning/windows/tuning_window.h"

namespace korvane::program {

std::vector<comm::HeldObject> HeldObjectsOfWindows::heldOf(int axis) const
{
    std::vector<comm::HeldObject> held;
    const shell::MainFrm* main = shell::MainFrm::existing();
    if (!main)
        return held;
    // The values the display refresh copies from the tuning window.
    if (const auto* tuning = dynamic_cast<const startup_tuning::TuningFrm*>(main->tuningWindow(axis)))
        for (const monitor::TuningValue& value : monitor::kTuningValues) {
            const std::int32_t key = shell::axisKey(value.key, axis);
            if (tuning->holdsValue(key))
                held.push_back({key, comm::HeldBy::TuningWindow});
        }
    if (const auto* startup =
            dynamic_cast<const startup_tuning::VOKStartupFrm*>(main->form(shell::FormId::VOKStartupFrm))) {
        const std::vector<comm::HeldObject> own = startup->heldObjects(axis);
        // Appended without a check for duplicates, so a key may appear under more than one holder.
        held.insert(held.end(), own.begin(), own.end());
    }
    if (axis < comm::AxisCommandPdos && !windowWithAxisOn(axis).isEmpty()) {
        // The keys of successive axes lie 0x100 apart: axis 2 adds 0x200 to each. Axes from
        // AxisCommandPdos up get no such entries.
        held.push_back({comm::ReceivePdoCobIdKey + 0x100 * axis, comm::HeldBy::CommandRoute});
        held.push_back({comm::TransmitPdoCobIdKey + 0x100 * axis, comm::HeldBy::ReplyRoute});
        held.push_back({comm::TransmitPdoTypeKey + 0x100 * axis, comm::HeldBy::ReplyRoute});
    }
    return held;
}

} // namespace korvane::program
