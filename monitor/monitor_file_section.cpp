/*
 * Passes monitoring's configuration words through the workspace file's section walker, and resets
 * reported status when the workspace changes. Both work directly on the shared actual values.
 */
#include "monitor/monitor_file_section.h"

#include <algorithm>

namespace korvane::monitor {

namespace {

// Elements 0 to count - 1 of a group as "Value0", "Value1", ...
template <std::size_t N>
void walkGroup(shell::SectionIo& io, const QString& section, std::array<std::int32_t, N>& words, int count)
{
    // The words are indexed without a check, so count must not exceed N. A count of 5 covers
    // "Value0" to "Value4".
    for (int i = 0; i < count; ++i)
        io.integer(section, QStringLiteral("Value%1").arg(i), words[static_cast<std::size_t>(i)], 0);
}

} // namespace

void MonitorFileSection::walkModuleSections(shell::SectionIo& io)
{
    walkGroup(io, QStringLiteral("DigitalOut"), actual_.DigitalOut, 5);
    walkGroup(io, QStringLiteral("DigitalInp"), actual_.DigitalInp, 7);
    walkGroup(io, QStringLiteral("SoftwareInp"), actual_.SoftwareInp, 2);
}

void MonitorFileSection::workspaceReplaced(int axes)
{
    actual_.ModulStatus1 = 0;
    actual_.ModulStatus2 = 0;
    // Limits the count to the array: a negative number clears no axis.
    const int cleared = std::clamp(axes, 0, static_cast<int>(actual_.Axis.size()));
    std::fill_n(actual_.Axis.begin(), cleared, AxisActual{});
}

} // namespace korvane::monitor
