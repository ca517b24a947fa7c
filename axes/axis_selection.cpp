/*
 * Builds the axis list of the workspace module and replaces a selection the module lacks by the
 * first axis.
 */
#include "axes/axis_selection.h"

namespace korvane::axes {

QStringList axisListEntries(const shell::ModelData& model)
{
    // The smaller count wins: a module count of 6 with 4 stored axes lists 4.
    const int axes = std::min<int>(model.WorkspaceModul.AxesNum, static_cast<int>(model.WorkspaceAxes.size()));
    if (axes == 0)
        return {QStringLiteral("No Axis")};
    QStringList entries;
    for (int i = 1; i <= axes; ++i)
        entries << QStringLiteral("Axis %1  %2").arg(i).arg(model.WorkspaceAxes[static_cast<std::size_t>(i - 1)].Desc);
    return entries;
}

int shownAxis(int selectedAxis, const shell::ModulData& workspaceModul)
{
    return selectedAxis >= 0 && selectedAxis < workspaceModul.AxesNum ? selectedAxis : 0;
}

} // namespace korvane::axes
