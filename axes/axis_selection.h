#pragma once
// Which axis the axis window shows and how its axis list reads: one entry per
// axis of the workspace module ("Axis", the number from 1, two blanks and the
// description), or the single entry "No Axis" for a module without axes.

#include "shell/core/model_data.h"

#include <QStringList>

namespace korvane::axes {

QStringList axisListEntries(const shell::ModelData& model);
// The axis shown: the one asked for while the module has it, else the first.
int shownAxis(int selectedAxis, const shell::ModulData& workspaceModul);

} // namespace korvane::axes
