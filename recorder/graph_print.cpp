/*
 * Draws a graph printout: page header, plot area with grid, axis values and curve segments, and
 * table rows. PrintPlotArea holds both the rectangle on the page and the data ranges, which
 * SetPrintPlotRange has to fill before a curve is mapped. The printer's current position, font,
 * line width and style carry over from call to call, so the order of the calls shapes the page.
 */
#include "recorder/graph_print.h"

#include <QLocale>

#include <algorithm>

#include "recorder/plot_axis_values.h"
#include "shell/program_info.h"

namespace korvane::recorder {

namespace {

// The page header's margins, in twips.
constexpr double kLeftMargin = 1000;
constexpr double kTopMargin = 500;
constexpr double kRightMargin = 500;

bool isHorizontal(int side)
{
    return (side & 1) == 0;
}

QRectF areaRect(const PrintPlotArea& area)
{
    return QRectF(area.Left, area.Top, area.Width, area.Height);
}

// The text after the last separator of the folder path, without a trailing one.
QString folderName(QString workDir)
{
    while (workDir.endsWith(u'/') || workDir.endsWith(u'\\'))
        workDir.chop(1);
    const qsizetype cut = std::max(workDir.lastIndexOf(u'/'), workDir.lastIndexOf(u'\\'));
    return workDir.mid(cut + 1);
}

} // namespace

// Takes the ranges as they are, without widening an empty one; PrintPlotCurve then draws nothing
// in that area.
void SetPrintPlotRange(PlotSurface& printer, PrintPlotArea& area, const PlotAxis& x, const PlotAxis& y, bool frame)
{
    area.XMin = x.Min;
    area.XMax = x.Max;
    area.YMin = y.Min;
    area.YMax = y.Max;
    if (frame)
        printer.frame(areaRect(area));
}

void PrintPlotGrid(PlotSurface& printer, const PrintPlotArea& area, const PlotAxis& axis, int side,
                   std::int32_t colour, int lineStyle, int lineWidth)
{
    const int oldWidth = printer.DrawWidth;
    const int oldStyle = printer.DrawStyle;
    printer.DrawWidth = lineWidth;
    printer.DrawStyle = lineStyle;
    const int n = axis.Subdivisions;
    // For an area with Left 1000 and Width 4000, four subdivisions give vertical lines at 2000,
    // 3000 and 4000. With one or none the loop does not run, so n is never zero in the division.
    for (int i = 1; i < n; ++i) {
        if (isHorizontal(side)) {
            const double x = area.Left + double(area.Width) * i / n;
            printer.line({x, area.Top}, {x, double(area.Top) + area.Height}, colour, lineWidth, lineStyle);
        } else {
            const double y = area.Top + double(area.Height) * i / n;
            printer.line({area.Left, y}, {double(area.Left) + area.Width, y}, colour, lineWidth, lineStyle);
        }
    }
    printer.DrawWidth = oldWidth;
    printer.DrawStyle = oldStyle;
}

// The values come from the axis, not from the ranges stored in the area, so it must be the same
// axis that SetPrintPlotRange got, or the texts will not match the curves.
void PrintPlotAxes(PlotSurface& printer, const PrintPlotArea& area, const PlotAxis& axis, int side)
{
    SetAxisFont(printer, axis);
    const int n = axis.Subdivisions;
    if (n == 0)
        return;
    const QRectF r = areaRect(area);
    for (int i = 0; i <= n; ++i) {
        double value = 0;
        QPointF start;
        if (isHorizontal(side)) {
            value = axis.Min + (double(axis.Max) - axis.Min) * i / n;
            start = {r.left() + r.width() * i / n, side == SideBottom ? r.bottom() : r.top()};
        } else {
            // Counts down from the maximum because page positions grow downwards from the area's
            // top.
            value = axis.Max + (double(axis.Min) - axis.Max) * i / n;
            start = {side == SideRight ? r.right() : r.left(), r.top() + r.height() * i / n};
        }
        WriteAxisValue(printer, axis, side, start, AxisValueText(axis, value));
    }
}

void PrintPlotCurve(PlotSurface& printer, const PrintPlotArea& area, double x1, double y1, double x2, double y2,
                    std::int32_t colour)
{
    // Either empty range would make the mapping below divide by zero.
    if (area.XMax == area.XMin || area.YMax == area.YMin)
        return;
    // Maps data to page units and turns y over. With a range of 0 to 100, Left 1000 and Width
    // 4000, x = 25 lands at 1000 + 1000 = 2000; with Top 500 and Height 2000, y = 25 lands at 500
    // + 2000 - 500 = 2000.
    const auto toPage = [&area](double x, double y) {
        return QPointF((x - area.XMin) * area.Width / (double(area.XMax) - area.XMin) + area.Left,
                       area.Top + area.Height - (y - area.YMin) * area.Height / (double(area.YMax) - area.YMin));
    };
    // The far edges belong to the area, so a trace on an edge stays visible.
    const QRectF clip = areaRect(area).adjusted(0, 0, printer.pixelWidth(), printer.pixelHeight());
    // Uses the printer's current line width and style, so the caller sets them before the curve;
    // PrintPlotGrid puts them back after its own lines.
    printer.line(toPage(x1, y1), toPage(x2, y2), colour, printer.DrawWidth, printer.DrawStyle, clip);
}

void PrintGraphHeader(PlotSurface& printer, const QString& title, const QString& fileText, const QString& pageText,
                      const QString& workDir, const QDateTime& now)
{
    // Measures the text in the current font, so the font must be set before. Each call ends its
    // line, which puts the file text below the version and time stamp.
    const auto printRightAligned = [&printer](const QString& text) {
        printer.CurrentX = printer.width() - kRightMargin - printer.textWidth(text);
        printer.print(text);
    };

    printer.setFont(QStringLiteral("ARIAL"), 9.75, FontTransparent);
    printer.ForeColor = 0;
    printer.DrawWidth = 2;
    printer.DrawStyle = LineSolid;
    printer.CurrentX = kLeftMargin;
    printer.CurrentY = kTopMargin;
    // Passing false keeps the printer on this line, so the version and time stamp follows at the
    // right margin of the same line.
    printer.print(QStringLiteral("Projekt : ") + folderName(workDir), false);

    const shell::ProgramVersion version = shell::programVersion();
    const QLocale locale;
    const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // Version parts are padded to two digits, 1.4.10 giving 01.04.10. The month name follows the
    // default locale, while the time has a fixed form.
    printRightAligned(twoDigits(version.major) + u'.' + twoDigits(version.minor) + u'.' + twoDigits(version.revision)
                      + QStringLiteral(", ") + locale.toString(now.date(), QStringLiteral("dd. MMM yy"))
                      + QStringLiteral(", ") + now.time().toString(QStringLiteral("hh:mm:ss")));
    printRightAligned(fileText);
    printer.print(QString());
    // Kept because the page text is printed at the foot next; the title continues from this
    // height.
    const double headerEnd = printer.CurrentY;

    const QString page = QStringLiteral("-") + pageText + QStringLiteral(" -");
    printer.CurrentX = (printer.width() - printer.textWidth(page)) / 2;
    // Leaves three text heights between the start of the page text and the lower end of the page.
    printer.CurrentY = printer.height() - 3 * printer.textHeight(page);
    printer.print(page);

    printer.CurrentY = headerEnd;
    printer.setFont(QStringLiteral("ARIAL"), 13.5, FontBold | FontTransparent);
    printer.CurrentX = kLeftMargin;
    printer.print(title);
    // Drops the bold face again before the blank line, so whatever is printed next does not
    // inherit it.
    printer.setFont(QStringLiteral("ARIAL"), 13.5, FontTransparent);
    printer.print(QString());
}

// Any print between the header and this call would move the tables down with CurrentY.
PrintTablePlace PrintTableStart(const PlotSurface& printer)
{
    return {printer.CurrentY, kLeftMargin};
}

void PrintPlotText(PlotSurface& printer, const QString& text1, const QString& text2, const QString& text3,
                   double column2Width, double column3Offset, int newLine)
{
    // Saved first because each print moves CurrentX. With x0 1000, column2Width 3000 and
    // column3Offset 200, a second text 500 wide starts at 3500 and ends at 4000, and the third
    // starts at 4200.
    const double x0 = printer.CurrentX;
    printer.print(text1, false);
    printer.CurrentX = x0 + column2Width - printer.textWidth(text2);
    printer.print(text2, false);
    printer.CurrentX = x0 + column2Width + column3Offset;
    printer.print(text3, false);
    if (newLine > 0) {
        printer.print(QString());
        // Set after the line break, since that print moves CurrentX as well.
        printer.CurrentX = x0;
    }
}

} // namespace korvane::recorder
