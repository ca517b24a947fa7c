/*
 * Composes the printed page of a recording on a PlotSurface. PrintRecordGraphPage opens the job
 * and prints the header; PrintRecordGraph then fixes the plot's range, draws grid and axes and, if
 * the data file exists, adds the takes, the trace table, the record information, the cursors and
 * the coupling line. The helpers share the surface's position, font, colours and line style, so
 * what one prints depends on what was set just before. The takes are drawn ahead of the record
 * information because that prints what was found while reading them.
 */
#include "recorder/windows/record_graph_printout.h"

#include <QDateTime>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "recorder/graph_print.h"
#include "recorder/record_file.h"
#include "recorder/record_stamp.h"
#include "recorder/recording_files.h"
#include "recorder/take_plotter.h"
#include "shell/core/file_paths.h"
#include "shell/core/shared_procedures.h"

namespace korvane::recorder {

namespace {

constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr int kLineDashed = 1;
constexpr double kTableX = 1000;
constexpr double kInfoX = 6500;

// Builds a black axis over min to max, which are narrowed to float. A zoomed page gets one decimal
// in its labels, since a narrow range would otherwise repeat whole numbers.
PlotAxis printAxis(double min, double max, std::int16_t subdivisions, bool zoomed)
{
    PlotAxis axis;
    axis.Format = zoomed ? QStringLiteral("0.0") : QStringLiteral("0");
    axis.Color = kBlack;
    axis.TickLength = -50;
    axis.Min = static_cast<float>(min);
    axis.Max = static_cast<float>(max);
    axis.Subdivisions = subdivisions;
    axis.FontName = QStringLiteral("Arial");
    axis.FontSize = 9;
    axis.FontStyle = FontBold | FontTransparent;
    return axis;
}

// Measures an empty text in the font set at the moment, so setFont has to come before the call.
double lineHeight(const PlotSurface& printer)
{
    return printer.textHeight(QString());
}

void printAt(PlotSurface& printer, double x, double y, const QString& text)
{
    printer.CurrentX = x;
    printer.CurrentY = y;
    printer.print(text, false);
}

void printRightAligned(PlotSurface& printer, double right, double y, const QString& text)
{
    printAt(printer, right - printer.textWidth(text), y, text);
}

// Supplies the closing bracket for the one that unitCaption opens: a table row reads "[" and the
// unit, then "100%]". A mode other than the two named ones counts as off.
QString modeText(std::int32_t mode)
{
    switch (mode) {
    case TraceFull:
        return QStringLiteral("100%]");
    case TracePlusMinus:
        return QStringLiteral("\u00B1100%]");
    default:
        return QStringLiteral("off]");
    }
}

// The last take drawn (or left off for want of a couple point) and the run's summary.
struct RecordInfo {
    TakeHeader lastTake;
    RecordSummary summary;
};

// Draws the chosen takes in the order of their numbers and collects what the record information
// needs. If the file can't be opened, the result keeps its default values and nothing is drawn.
RecordInfo printTakes(PlotSurface& printer, const PrintPlotArea& area, const RecordGraphPage& page,
                      const QString& dataFile)
{
    RecordInfo info;
    RecordFileReader reader(dataFile);
    if (!reader.isOpen())
        return info;
    const RecordSetup& setup = page.state.Setup;
    TakePlotSetup plot;
    plot.definition = currentDefinition(page.state.definitions);
    for (std::size_t k = 0; k < 4; ++k)
        plot.traces[k] = {page.traces[k].mode, shell::SafeCDbl(page.traces[k].valueText)};
    // The fields are filled by position, so this order has to match the members of the plot's
    // coupling.
    plot.coupling = {setup.CoupleOn, setup.CoupleSel, setup.CouplePos, setup.CoupleDelay};
    plot.timeMin = area.XMin;
    plot.timeMax = area.XMax;
    // The plotter numbers traces from 1, while the page's array starts at 0: trace 1 takes the
    // colour of traces[0].
    const TakePlotter::SegmentSink draw = [&](int trace, double x1, double y1, double x2, double y2) {
        PrintPlotCurve(printer, area, x1, y1, x2, y2, page.traces[static_cast<std::size_t>(trace - 1)].colour);
    };
    // Takes are numbered without gaps from 1, so the first number without a header ends the run. A
    // take that is merely not selected is skipped, and the search goes on.
    for (std::int32_t n = 1; n <= kMaxTakes; ++n) {
        const std::optional<TakeHeader> take = reader.takeHeader(n);
        if (!take)
            break;
        if (!page.showAll && !page.takes.contains(n))
            continue;
        // Each selected take overwrites the one before: with takes 2 and 5 chosen, the header of
        // take 5 remains.
        info.lastTake = *take;
        printer.DrawWidth = 2;
        printer.DrawStyle = LineSolid;
        TakePlotter plotter(plot, *take);
        // The largest 64-bit number serves as no limit, because step is called just once for a
        // take here.
        plotter.step(reader, std::numeric_limits<std::int64_t>::max(), draw);
    }
    // The summary describes the whole run, whichever takes were drawn.
    info.summary = reader.summary();
    return info;
}

// Prints the headings at lineY and trace k on the k-th line below, in that trace's colour. Offset
// and scale factor are right-aligned to 200 units before the next column, so their digits line up.
// The text colour is restored at the end because the rows change it.
void printTraceTable(PlotSurface& printer, double lineY, const RecordGraphPage& page)
{
    const std::int32_t saved = printer.ForeColor;
    printer.setFont(QStringLiteral("ARIAL"), 9, FontTransparent);
    const double line = lineHeight(printer);
    printAt(printer, kTableX, lineY, QStringLiteral("Variable"));
    printAt(printer, kTableX + 1400, lineY, QStringLiteral("Offset"));
    printAt(printer, kTableX + 2600, lineY, QStringLiteral("Scale factor"));
    printAt(printer, kTableX + 3800, lineY, QStringLiteral("Unit"));
    for (int k = 1; k <= 4; ++k) {
        const RecordPageTrace& trace = page.traces[static_cast<std::size_t>(k - 1)];
        const double y = lineY + k * line;
        printer.ForeColor = trace.colour;
        printAt(printer, kTableX, y, trace.variableText);
        printRightAligned(printer, kTableX + 2400, y, trace.offsetText);
        printRightAligned(printer, kTableX + 3600, y, trace.valueText);
        printAt(printer, kTableX + 3800, y, trace.unitCaption);
        printRightAligned(printer, kTableX + 5200, y, modeText(trace.mode));
    }
    printer.ForeColor = saved;
}

void printRecordInfo(PlotSurface& printer, double lineY, const RecordGraphPage& page, const RecordInfo& info,
                     const QString& dataFile)
{
    const std::int32_t saved = printer.ForeColor;
    printer.setFont(QStringLiteral("ARIAL"), 9, FontTransparent);
    // Starts level with the table's first trace row, to the right of the table; both use the same
    // font size, so their lines match.
    printer.CurrentY = lineY + lineHeight(printer);
    printer.CurrentX = kInfoX;
    // A value too long for its column moves right rather than over its label.
    const auto row = [&printer](const QString& label, const QString& value) {
        // The column is at least 4000 wide: label and value needing 3200 together keep 4000, while
        // 4600 widens it to 4600.
        const double needed = printer.textWidth(label + u' ') + printer.textWidth(value);
        PrintPlotText(printer, label, value, QString(), std::max(4000.0, needed), 0, 1);
    };
    if (page.showAll) {
        row(QStringLiteral("Record File Date"), recordStampText(info.summary.date, info.summary.time));
        row(QStringLiteral("Number of Records"), QString::number(info.summary.takes));
        row(QStringLiteral("Cycle Interval"), QString::number(info.summary.cycle));
    } else {
        // With single takes chosen, date and number are those of the last one drawn, while the
        // number of records still comes from the whole run.
        row(QStringLiteral("Record Sample Date"), recordStampText(info.lastTake.date, info.lastTake.time));
        row(QStringLiteral("Number of Records"), QString::number(info.summary.takes));
        row(QStringLiteral("Sample #"), QString::number(info.lastTake.take));
    }
    printer.print(QString());
    printer.CurrentX = kTableX;
    PrintPlotText(printer, QStringLiteral("Record File Name"), dataFile, QString(), 9500, 0, 1);
    printer.ForeColor = saved;
}

void printCursors(PlotSurface& printer, const PrintPlotArea& area, const RecordPageCursors& cursors)
{
    const std::int32_t saved = printer.ForeColor;
    printer.DrawWidth = 1;
    for (std::size_t c = 0; c < 2; ++c) {
        printer.DrawStyle = c == 0 ? LineSolid : kLineDashed;
        // The same time at both ends, from the bottom to the top of the range, gives a vertical
        // line.
        PrintPlotCurve(printer, area, cursors.time[c], area.YMin, cursors.time[c], area.YMax, cursors.lineColour);
    }
    printer.setFont(QStringLiteral("ARIAL"), 8, FontTransparent);
    printer.DrawStyle = LineSolid;
    const double line = lineHeight(printer);
    const QRectF box(area.Left, area.Top, 2800, 6 * line);
    // The white fill has to come after the curves and before the frame and the texts, as it covers
    // whatever was printed in the box's area.
    printer.fill(box, kWhite);
    printer.ForeColor = kBlack;
    printer.frame(box);
    // The traces on the box's first four lines, the time on the fifth.
    for (std::size_t i = 0; i < 5; ++i) {
        // A hidden row leaves its line empty; the others keep their places, since the height is
        // worked out from the row number.
        if (!cursors.rowShown[i])
            continue;
        // Row 1 starts at 0.5 lines, row 4 at 3.5 and the time at 4.5, so the texts end at 5.5 and
        // half a line stays free at the bottom of the box.
        printer.CurrentY = area.Top + (i == 0 ? 4.5 : double(i) - 0.5) * line;
        printer.CurrentX = area.Left;
        printer.ForeColor = cursors.colour[i];
        // CurrentX is not set again between the two calls, so the difference starts where the
        // value leaves the position.
        PrintPlotText(printer, QString(), cursors.value[i], QString(), 1000, 0, 0);
        PrintPlotText(printer, QString(), cursors.difference[i], cursors.unit[i], 1000, 50, 1);
    }
    printer.ForeColor = saved;
}

// Prints the coupling setting below the time axis and its title, which stands 300 units under the
// plot. An unknown CoupleOn prints no text.
void printCoupleLine(PlotSurface& printer, const PrintPlotArea& area, const RecordGraphPage& page)
{
    const RecordSetup& setup = page.state.Setup;
    printer.CurrentY = area.Top + area.Height + 700;
    printer.setFont(QStringLiteral("ARIAL"), 9, FontTransparent);
    printer.CurrentX = kTableX;
    // CoupleSel counts from 0 and is checked before it indexes the four traces. The bracket closes
    // the one in unitCaption.
    const QString unit = (setup.CoupleSel >= 0 && setup.CoupleSel < 4
                              ? page.traces[static_cast<std::size_t>(setup.CoupleSel)].unitCaption
                              : QString())
                         + u']';
    switch (setup.CoupleOn) {
    case CoupleOff:
        PrintPlotText(printer, QStringLiteral("Couple Position off"), QString(), unit, 4000, 50, 1);
        break;
    case CoupleRise:
        PrintPlotText(printer, QStringLiteral("Couple Position rise"), shell::FormatNumber(setup.CouplePos), unit,
                      4000, 50, 1);
        break;
    case CoupleFall:
        PrintPlotText(printer, QStringLiteral("Couple Position fall"), shell::FormatNumber(setup.CouplePos), unit,
                      4000, 50, 1);
        break;
    default:
        break;
    }
}

} // namespace

QString RecordGraphTitle(const QString& messageText)
{
    return QStringLiteral("VOK-Record: ") + messageText;
}

void PrintRecordGraph(PlotSurface& printer, const RecordGraphPage& page)
{
    const double lineY = PrintTableStart(printer).PrintLineY;
    PrintPlotArea area;
    // The 1500 units between lineY and the plot hold the trace table and the record information,
    // which are printed later.
    area.Top = static_cast<float>(lineY + 1500);
    area.Left = 1500;
    area.Height = 7500;
    area.Width = 8500;
    const GraphScale& s = page.scale;
    // The screen's time range with its right end rounded to whole ms (halves
    // to even). A 16-bit limit would cut views beyond 32767 ms, so none applies.
    const PlotAxis time = printAxis(s.left, std::nearbyint(s.left + s.width), page.state.Setup.TimeVsubdiv, page.zoomed);
    // The scale's height is negative, so top + height is the lower limit: top 100 and height -100
    // give 0 to 100.
    const PlotAxis percent = printAxis(s.top + s.height, s.top, 10, page.zoomed);
    // Relabels the percent range for traces shown as plus-minus: 0 to 100 becomes -100 to 100, and
    // a zoomed 25 to 75 becomes -50 to 50. Both axes thus describe the same heights on the page.
    const PlotAxis plusMinus = printAxis(2.0 * percent.Min - 100, 2.0 * percent.Max - 100, 10, page.zoomed);

    printer.DrawWidth = 1;
    printer.DrawStyle = LineSolid;
    // The range is set from the time and percent axes before anything is drawn in the plot;
    // printTakes later reads its time limits from area.
    SetPrintPlotRange(printer, area, time, percent, true);
    PrintPlotGrid(printer, area, time, SideBottom, kBlack, LineDotted, 1);
    PrintPlotGrid(printer, area, percent, SideLeft, kBlack, LineDotted, 1);
    PrintPlotAxes(printer, area, time, SideBottom);
    const QString title = QStringLiteral("Record time [ms]");
    printer.ForeColor = kBlack;
    printer.CurrentY = area.Top + area.Height + 300;
    // Centres the title under the plot in whole units: a width of 1501 leaves 6999, half of which
    // is cut to 3499.
    printer.CurrentX = area.Left + std::trunc(std::round(area.Width - printer.textWidth(title)) / 2);
    printer.print(title);
    PrintPlotAxes(printer, area, plusMinus, SideRight);
    PrintPlotAxes(printer, area, percent, SideLeft);

    const QString fileTitle = shell::FileTitleOfPath(page.state.RecordFileName);
    const QString dataFile = recordingFile(shell::DirectoryOfPath(page.state.RecordDir), fileTitle, QStringLiteral("rec"));
    // Without a recording the page ends here, with grid and axes alone, and the job still goes on
    // to its normal end.
    if (fileTitle.isEmpty() || !shell::FileExists(dataFile))
        return;
    const RecordInfo info = printTakes(printer, area, page, dataFile);
    printTraceTable(printer, lineY, page);
    printRecordInfo(printer, lineY, page, info, dataFile);
    if (page.cursors.shown)
        printCursors(printer, area, page.cursors);
    printCoupleLine(printer, area, page);
    printer.print(QString());
    printer.print(QString());
}

// The header has to be printed first, because PrintRecordGraph starts from the position it leaves.
// If the painter can't begin there is no job to abort; later the printer's state decides between
// aborting and ending the job.
bool PrintRecordGraphPage(QPrinter& printer, const RecordGraphPage& page)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PlotSurface surface(painter);
    PrintGraphHeader(surface, RecordGraphTitle(page.messageText), page.workspaceFile, QString(), page.workDir,
                     QDateTime::currentDateTime());
    PrintRecordGraph(surface, page);
    if (printer.printerState() == QPrinter::Error) {
        printer.abort();
        painter.end();
        return false;
    }
    return painter.end();
}

} // namespace korvane::recorder
