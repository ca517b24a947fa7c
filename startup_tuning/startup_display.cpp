/*
 * Maps axis and node states to the texts and colours the window shows, without keeping any state.
 */
#include "startup_tuning/startup_display.h"

#include "startup_tuning/startup_pdo_cycle.h"

namespace korvane::startup_tuning {

QString startupNodeStateText(bool knownModule, std::int32_t nodeState)
{
    // This comes first because the node state is ignored while no known module is there, even if
    // it still reads 5.
    if (!knownModule)
        return QStringLiteral("Offline");
    switch (nodeState) {
    case 0: return QStringLiteral("Restart");
    case 1: return QStringLiteral("Disconnected");
    case 2: return QStringLiteral("Connecting");
    case 3: return QStringLiteral("Preparing");
    case 4: return QStringLiteral("Prepared");
    case 5: return QStringLiteral("Operational");
    case 127: return QStringLiteral("Pre-Operational");
    default: return QStringLiteral("Undefined");
    }
}

QString autoPhasingRefusal(int axis)
{
    // Axes count from 0 in the code and from 1 for the user.
    return QStringLiteral("Axis %1 is being auto-phased: finish or abort the auto phasing in the axis window first!")
        .arg(axis + 1);
}

shell::ColorCode stepBoxColor(std::int32_t mode, int stepIndex, int k)
{
    if (mode != StepResponseMode)
        return shell::ButtonFaceColor;
    // The colour code holds blue in its higher byte, so 0x00FF8080 is light blue and not light
    // red.
    return stepIndex == k ? 0x00FF8080 : 0x00FFFFFF;
}

} // namespace korvane::startup_tuning
