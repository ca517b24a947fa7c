#pragma once
// Which fields of the parameter windows the display refresh paints on each
// tick, and with which colour code: a value that differs from the device's
// (only while online), a COB-ID part that differs (online or not), and an
// optional field the connected device lacks. The windows map the codes to
// their palette when they paint; nothing here knows a widget.

#include "shell/core/compare_value.h"
#include "shell/core/workspace_data.h"

#include <QString>

#include <vector>

namespace korvane::monitor {

// One control (element `index` of a control array, -1 for a single control)
// and the background it gets.
struct ControlMark {
    QString control;
    int index = -1;
    shell::ColorCode color = shell::WindowBackgroundColor;
    bool operator==(const ControlMark&) const = default;
};
using ControlMarks = std::vector<ControlMark>;

// The communication window: node guarding, the second server SDO, the
// emergency COB-ID, then the nine fields of each PDO set 0 to 3.
ControlMarks CommunicationMarks(const shell::CommData& workspace, const shell::CommData& device, bool online);

// The module window: description, type and axes; with an analog output
// chosen (aoSelection 1 to 6 is AnalogOut(0) to AnalogOut(5); 0 is "none")
// its three fields too.
ControlMarks ModuleMarks(const shell::ModulData& workspace, const shell::ModulData& device, bool online,
                         int aoSelection);

// The axis window for one axis and the profile slot it shows. The profile
// list's summary is ProfileListColor.
ControlMarks AxisMarks(const shell::AxisData& workspace, const shell::AxisData& device, bool online,
                       int selectedProfile);
// DiffColor when any of the twelve profile names of axes 0 to 2 differs.
shell::ColorCode ProfileListColor(const std::array<shell::AxisData, 4>& workspace,
                                  const std::array<shell::AxisData, 4>& device, bool online);

// The read-writeable user value grid: DiffColor when an entry with an object
// key differs from its device twin.
shell::ColorCode UserValueGridColor(const shell::UserParList& workspace, const shell::UserParList& device,
                                    bool online);

} // namespace korvane::monitor
