/*
 * Draws the profile graph on paper from the view the window shows. The page function opens a
 * painter on the printer and prints the header; the body then takes its start position from the
 * same surface, sets the plot range, and draws grid, title and axis values before curves, legend
 * and cursors. One surface serves all steps, so pen, text colour and font carry over from one to
 * the next until a step sets them.
 */
#include "axes/windows/profile_graph_printout.h"

#include <QDateTime>
#include <QPainter>
#include <QPrinter>

#include "recorder/graph_print.h"
#include "shell/core/file_paths.h"

namespace korvane::axes {

namespace {

using recorder::PlotAxis;
using recorder::PlotSurface;
using recorder::PrintPlotArea;

constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kCursorColour = 0x0000FF;
constexpr int kLineDashed = 1;

// Stands before the full-scale value in the legend. A trace that is off keeps its legend row and
// reads "off =".
QString modeText(std::int16_t mode)
{
    switch (mode) {
    case TraceUnipolar:
        return QStringLiteral("100% =");
    case TraceBipolar:
        return QStringLiteral("±100% =");
    default:
        return QStringLiteral("off =");
    }
}

// Axes of the printout: the window's view in the printer's font.
PlotAxis printAxis(const PlotAxis& shown)
{
    // Works on a copy, so the window keeps its own font and size.
    PlotAxis axis = shown;
    axis.FontName = QStringLiteral("Arial");
    axis.FontSize = 9;
    axis.FontStyle = recorder::FontBold | recorder::FontTransparent;
    return axis;
}

// Joins points 1 to n - 1 of each trace that is on; with a last index of 5 those are points 1 to
// 4. Points outside the printed time range are skipped, so a curve starts at its first point
// inside the range, not at the frame.
void printCurves(PlotSurface& printer, const PrintPlotArea& area, const ProfileGraphPage& page)
{
    const int n = lastIndex(page.points);
    printer.DrawWidth = 2;
    printer.DrawStyle = recorder::LineSolid;
    for (int t = 0; t < kGraphTraces; ++t) {
        const ProfileTrace& trace = page.record.Traces[static_cast<std::size_t>(t)];
        if (trace.Mode == TraceOff)
            continue;
        std::optional<QPointF> last;
        for (int j = 1; j <= n - 1; ++j) {
            const double x = page.points[j].Time;
            if (x < area.XMin || x > area.XMax)
                continue;
            // A trace without a scale has no curve.
            const std::optional<double> p = TracePercent(trace, TraceValue(t, page.points, j));
            if (!p)
                break;
            // The first point in range has no predecessor and just becomes the start of the next
            // line.
            if (last)
                recorder::PrintPlotCurve(printer, area, last->x(), last->y(), x, *p, trace.Colour);
            last = QPointF(x, *p);
        }
    }
}

void printLegend(PlotSurface& printer, const PrintPlotArea& area, double lineY, const ProfileGraphPage& page)
{
    const std::int32_t saved = printer.ForeColor;
    printer.setFont(QStringLiteral("ARIAL"), 9, recorder::FontTransparent);
    const double lineHeight = printer.textHeight(QString());
    // The cursor table is 2800 wide and takes the left side while shown. The legend then starts at
    // the middle, 1500 + 8500 / 2 = 5750, clear of the table's right edge at 4300.
    const double x0 = page.cursorsShown ? area.Left + area.Width / 2 : area.Left;
    for (int i = 0; i < kGraphTraces; ++i) {
        const ProfileTrace& trace = page.record.Traces[static_cast<std::size_t>(i)];
        const double top = lineY + i * lineHeight;
        printer.ForeColor = trace.Colour;
        printer.CurrentX = x0;
        printer.CurrentY = top;
        printer.print(trace.Caption, false);
        printer.ForeColor = saved;
        const QString mode = modeText(trace.Mode);
        // Right-aligned: the mode text ends 2600 right of the legend's start, whatever its length.
        printer.CurrentX = x0 + 2600 - printer.textWidth(mode);
        printer.CurrentY = top;
        printer.print(mode, false);
        printer.CurrentX = x0;
        printer.CurrentY = top;
        recorder::PrintPlotText(printer, QString(), FullScaleText(trace.FullScale), trace.Unit + QStringLiteral("]"),
                                3700, 50, 1);
    }
    printer.ForeColor = saved;
}

void printCursors(PlotSurface& printer, const PrintPlotArea& area, double lineY, const ProfileGraphPage& page)
{
    const std::int32_t saved = printer.ForeColor;
    printer.DrawWidth = 1;
    for (int c = 0; c < 2; ++c) {
        printer.DrawStyle = c == 0 ? recorder::LineSolid : kLineDashed;
        const double x = page.view.cursorTime(c);
        recorder::PrintPlotCurve(printer, area, x, area.YMin, x, area.YMax, kCursorColour);
    }
    printer.setFont(QStringLiteral("ARIAL"), 8, recorder::FontTransparent);
    printer.DrawStyle = recorder::LineSolid;
    const double lineHeight = printer.textHeight(QString());
    // Four rows with a quarter line of margin above and below make 4.5 lines. The white fill must
    // precede the texts, or it would cover them.
    const QRectF box(area.Left, lineY, 2800, 4.5 * lineHeight);
    printer.fill(box, kWhite);
    printer.ForeColor = kBlack;
    printer.frame(box);
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && page.record.Traces[static_cast<std::size_t>(i - 1)].Mode == TraceOff)
            continue;
        // The time is index 0 but stands in the last row, k = 3; the traces 1 to 3 take rows 0 to
        // 2. A trace that is off leaves its row empty and the others keep their places.
        const int k = i == 0 ? 3 : i - 1;
        printer.CurrentX = area.Left;
        printer.CurrentY = lineY + k * lineHeight + 0.25 * lineHeight;
        printer.ForeColor = i == 0 ? kBlack : page.record.Traces[static_cast<std::size_t>(i - 1)].Colour;
        const QString unit = i == 0 ? QStringLiteral("[sec]")
                                    : page.record.Traces[static_cast<std::size_t>(i - 1)].Unit + QStringLiteral("]");
        recorder::PrintPlotText(printer, QString(), page.view.cursorValue(i), QString(), 1000, 0, 0);
        recorder::PrintPlotText(printer, QString(), page.view.cursorDifference(i), unit, 1000, 50, 1);
    }
    printer.ForeColor = saved;
}

} // namespace

QString ProfileGraphTitle(int axis, int prof, const QString& name)
{
    // The name goes in last, so a "%1" inside it is printed as it stands.
    return QStringLiteral("Profile: AX%1_PROF.I_%2  %3").arg(axis + 1).arg(prof + 1).arg(name);
}

void PrintProfileGraph(PlotSurface& printer, const ProfileGraphPage& page)
{
    const double lineY = recorder::PrintTableStart(printer).PrintLineY;
    PrintPlotArea area;
    area.Top = static_cast<float>(lineY + 1200);
    area.Left = 1500;
    area.Height = 7500;
    area.Width = 8500;
    PlotAxis time = printAxis(page.view.TimeAxis);
    // Rounds the end of the printed time axis to a whole number. The axis is a copy, so the
    // window's scale stays as it is.
    time.Max = static_cast<float>(std::nearbyint(time.Max));
    const PlotAxis left = printAxis(page.view.LeftAxis);
    const PlotAxis right = printAxis(page.view.RightAxis);

    printer.DrawWidth = 1;
    printer.DrawStyle = recorder::LineSolid;
    printer.ForeColor = kBlack;
    // Must come before the grid, axes and curves: printCurves and printCursors read the range of
    // the area.
    recorder::SetPrintPlotRange(printer, area, time, left, true);
    recorder::PrintPlotGrid(printer, area, time, recorder::SideBottom, kBlack, recorder::LineDotted, 1);
    recorder::PrintPlotGrid(printer, area, left, recorder::SideLeft, kBlack, recorder::LineDotted, 1);
    recorder::PrintPlotAxes(printer, area, time, recorder::SideBottom);
    const QString title = QStringLiteral("Record time [ms]");
    printer.ForeColor = kBlack;
    printer.CurrentY = area.Top + area.Height + 300;
    printer.CurrentX = area.Left + std::trunc((area.Width - printer.textWidth(title)) / 2);
    printer.print(title);
    recorder::PrintPlotAxes(printer, area, right, recorder::SideRight);
    recorder::PrintPlotAxes(printer, area, left, recorder::SideLeft);

    // Without recorded points the page ends here, with frame, grid and axis values but no legend
    // or cursor table.
    if (lastIndex(page.points) < 1)
        return;
    printCurves(printer, area, page);
    printLegend(printer, area, lineY, page);
    if (page.cursorsShown)
        printCursors(printer, area, lineY, page);
}

bool PrintProfileGraphPage(QPrinter& printer, const ProfileGraphPage& page)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PlotSurface surface(painter);
    const QString& workDir = page.workDir;
    recorder::PrintGraphHeader(surface, ProfileGraphTitle(page.axis, page.prof, page.name),
                               shell::FileNameOfPath(workDir) + QStringLiteral(".VOK"), QStringLiteral("1"),
                               workDir, QDateTime::currentDateTime());
    PrintProfileGraph(surface, page);
    return painter.end();
}

} // namespace korvane::axes
