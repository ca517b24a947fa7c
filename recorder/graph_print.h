#pragma once
// The graph procedures on the printer: a plot rectangle on the page with the
// data ranges mapped onto it, its inner grid, the axis values around it,
// curve segments clipped to it, the page header of a graph printout and the
// rows of a three-column text table. Order: PrintGraphHeader, then the
// caller places the area, then SetPrintPlotRange, PrintPlotGrid,
// PrintPlotAxes, any number of PrintPlotCurve, and PrintPlotText for table rows.

#include <cstdint>

#include <QDateTime>
#include <QString>

#include "recorder/plot_axis.h"
#include "recorder/plot_surface.h"

namespace korvane::recorder {

// Copies the axis ranges into the area; with frame the rectangle is outlined
// in the printer's foreground colour and line width.
void SetPrintPlotRange(PlotSurface& printer, PrintPlotArea& area, const PlotAxis& x, const PlotAxis& y, bool frame);

// The inner grid lines i = 1 to Subdivisions - 1 (the frame gives the edges):
// vertical for an even side, horizontal for an odd one. The printer's line
// width and style are restored afterwards.
void PrintPlotGrid(PlotSurface& printer, const PrintPlotArea& area, const PlotAxis& axis, int side,
                   std::int32_t colour, int lineStyle, int lineWidth);

// Sets the printer's font and colour from the axis and writes the
// Subdivisions + 1 values, from Min to Max, beside that side of the area.
void PrintPlotAxes(PlotSurface& printer, const PrintPlotArea& area, const PlotAxis& axis, int side);

// One data segment mapped onto the area and cut at its edges; a segment on
// an edge is drawn. Nothing is drawn while the area has an empty data range.
void PrintPlotCurve(PlotSurface& printer, const PrintPlotArea& area, double x1, double y1, double x2, double y2,
                    std::int32_t colour);

// The page header: project (the workspace folder's name), version and time
// stamp, the file text, the page text at the foot of the page and the
// title. Leaves the printer below the title in the 13.5-point title font.
void PrintGraphHeader(PlotSurface& printer, const QString& title, const QString& fileText, const QString& pageText,
                      const QString& workDir, const QDateTime& now);

// Where a graph printout places its tables: PrintLineY, the printer's y
// right below the page header, where the tables start; PrintColumnX, the
// left edge of the first column, the header's left margin.
struct PrintTablePlace {
    double PrintLineY = 0;
    double PrintColumnX = 0;
};

// The place of the tables, taken right after PrintGraphHeader.
PrintTablePlace PrintTableStart(const PlotSurface& printer);

// One table row from the printer's current x (x0): text 1, text 2 ending at
// x0 + column2Width, text 3 at x0 + column2Width + column3Offset. With
// newLine above 0 the printer moves to the next line at x0, otherwise it
// stays behind text 3.
void PrintPlotText(PlotSurface& printer, const QString& text1, const QString& text2, const QString& text3,
                   double column2Width, double column3Offset, int newLine);

} // namespace korvane::recorder
