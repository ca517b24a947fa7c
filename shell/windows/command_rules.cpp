/*
 * Turns menu entries, captions and tool-bar requests into zero-based axis indexes, and indexes
 * into the one-based texts on screen. An empty optional means that there is no axis to open.
 */
#include "shell/windows/command_rules.h"

namespace korvane::shell {

std::optional<int> menuAxisTarget(int n, int axesNum)
{
    if (axesNum <= 0)
        return std::nullopt;
    // With two axes, n = 5 gives 1, whereas toolbarAxisTarget refuses an index that high.
    return n >= axesNum ? axesNum - 1 : n;
}

std::optional<int> toolbarAxisTarget(int axis, int axesNum)
{
    if (axis >= axesNum)
        return std::nullopt;
    return axis;
}

std::optional<int> axisOfCaption(const QString& caption, const QString& prefix)
{
    // Compares with the output of dropDownCaption, so a change to the caption's form carries over
    // to this lookup.
    for (int axis = 0; axis < 3; ++axis)
        if (caption == dropDownCaption(prefix, axis))
            return axis;
    return std::nullopt;
}

QString dropDownCaption(const QString& prefix, int axis)
{
    return prefix + QString::number(axis + 1);
}

std::optional<int> axisOfMenuKey(const QString& key)
{
    for (int axis = 0; axis < 3; ++axis)
        if (key == QStringLiteral("Axis%1").arg(axis + 1))
            return axis;
    return std::nullopt;
}

QString tuningWindowTitle(int axis, const QString& description)
{
    return QStringLiteral("Axis %1: ").arg(axis + 1) + description;
}

QString baudratePanelText(std::int32_t baudrate, std::int32_t port)
{
    return QString::number(baudrate) + QStringLiteral(" kBaud on LPT") + QString::number(port + 1);
}

} // namespace korvane::shell
