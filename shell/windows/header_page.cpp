/*
 * Draws text on a page canvas through a moving position, CurrentX and CurrentY, which each print
 * carries forward. PrintWorkspaceHeader lays out one page by setting that position and the font
 * and then calling the line procedures. Line heights are measured in the font set at that moment,
 * so the order of font changes and line advances shapes the layout.
 */
#include "shell/windows/header_page.h"

#include <QStringList>

namespace korvane::shell {

void PagePrinter::setFont(const QString& family, double points, bool bold)
{
    family_ = family;
    points_ = points;
    bold_ = bold;
    canvas_.setFont(family, points, bold);
}

void PagePrinter::print(const QString& text, bool endLine)
{
    canvas_.drawText(CurrentX, CurrentY, text);
    if (endLine) {
        CurrentX = 0;
        // An empty text is measured as a blank, so an empty line takes the height of a blank one.
        CurrentY += canvas_.textHeight(text.isEmpty() ? QStringLiteral(" ") : text);
    } else {
        CurrentX += canvas_.textWidth(text);
    }
}

void PagePrinter::PrintHeadline(const QString& text, int style)
{
    const bool oldBold = bold_;
    const double oldSize = points_;
    double size = points_;
    if (style == 0)
        size = 13.5;
    else if (style == 1)
        size = 12;
    else if (style == 2)
        size = 9.75;
    // A style other than 0, 1 or 2 keeps the current size and only turns bold on.
    setFont(family_, size, true);
    CurrentX = 1000;
    print(text);
    // Runs before the old font returns, so the gap has the headline's line height.
    AdvancePrinterLines(1);
    setFont(family_, oldSize, oldBold);
}

void PagePrinter::AdvancePrinterLines(double count)
{
    CurrentY += count * canvas_.textHeight(QStringLiteral(" "));
}

void PagePrinter::PrintTextLines(const QString& text)
{
    if (text.isEmpty())
        return;
    const double x = CurrentX;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        // print() puts CurrentX back to 0, so the starting column is restored for each line.
        CurrentX = x;
        print(line);
    }
}

namespace {

void printLabelLine(PagePrinter& printer, const QString& label, const QString& value)
{
    printer.setBold(true);
    printer.CurrentX = 1000;
    printer.print(label, false);
    printer.setBold(false);
    printer.CurrentX = 3000;
    printer.print(value);
}

} // namespace

void PrintWorkspaceHeader(PagePrinter& printer, const HeaderTexts& texts, const QString& logoFile,
                          const QString& date)
{
    printer.canvas().drawPicture(logoFile, 1000, 500, 9500, 1700);
    printer.CurrentY = 3500;
    printer.CurrentX = 1000;
    printer.setFont(QStringLiteral("ARIAL"), 12, false);
    printer.PrintHeadline(texts.title, 0);
    printer.AdvancePrinterLines(1);
    printLabelLine(printer, QStringLiteral("Producer:"), texts.producer);
    printer.AdvancePrinterLines(0.5);
    printLabelLine(printer, QStringLiteral("Firm:"), texts.firm);
    printer.AdvancePrinterLines(0.5);
    printLabelLine(printer, QStringLiteral("Date"), date);
    printer.AdvancePrinterLines(3.5);
    printLabelLine(printer, QStringLiteral("Description:"), QString());
    printer.AdvancePrinterLines(0.5);
    printer.CurrentX = 3000;
    printer.setFontName(QStringLiteral("COURIER"));
    printer.PrintTextLines(texts.description);
    printer.setFont(QStringLiteral("ARIAL"), 9.75, false);
    printer.CurrentY = 15500;
    const QString pageNumber = QStringLiteral("- 1 -");
    // Centres the number: a page 11000 wide and a text 400 wide give 5300.
    printer.CurrentX = (static_cast<long long>(printer.canvas().pageWidth()) - printer.canvas().textWidth(pageNumber)) / 2;
    printer.print(pageNumber);
}

void PrintPrepare()
{
}

} // namespace korvane::shell
