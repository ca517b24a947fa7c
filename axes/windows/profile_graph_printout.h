#pragma once
// The printed page of the profile graph: the page header naming the axis and
// profile, the legend of the three traces, the cursor table and lines while
// the window shows its cursors, the plot frame with grid, axis values and
// title, and the curves of the points inside the printed time range. The
// page shows the window's current view.

#include <QString>

#include "axes/profile_graph_view.h"
#include "recorder/plot_surface.h"

class QPrinter;

namespace korvane::axes {

struct ProfileGraphPage {
    int axis = 0;
    int prof = 0;
    const ProfileGraphData& record;
    const ProfilePoints& points;
    QString name;
    // The window's scales, cursor rows and table of drawn points.
    const ProfileGraphView& view;
    bool cursorsShown = true;
    // Folder of the workspace: the page header's project and path.
    QString workDir;
};

// "Profile: AX2_PROF.I_1  name": axis and profile counted from 1.
QString ProfileGraphTitle(int axis, int prof, const QString& name);

// Everything below the page header, from the printer's current position.
void PrintProfileGraph(recorder::PlotSurface& printer, const ProfileGraphPage& page);

// The whole page as one job on the printer. False when the printer cannot
// start the job; nothing is printed then.
bool PrintProfileGraphPage(QPrinter& printer, const ProfileGraphPage& page);

} // namespace korvane::axes
