#pragma once
// The workspace header page and the printer text procedures, drawn on a page
// canvas in twips from the top left corner of the printable area. The
// printer draws on a QPainter; tests record what is drawn.

#include <QString>

namespace korvane::shell {

class PageCanvas {
public:
    virtual ~PageCanvas() = default;
    virtual void setFont(const QString& family, double points, bool bold) = 0;
    virtual double textWidth(const QString& text) const = 0;
    virtual double textHeight(const QString& text) const = 0;
    // Draws text with its top left corner at (x, y).
    virtual void drawText(double x, double y, const QString& text) = 0;
    // Draws the picture file stretched into the box; false when it cannot be loaded.
    virtual bool drawPicture(const QString& file, double x, double y, double width, double height) = 0;
    virtual double pageWidth() const = 0;
};

// Printer state of the text procedures: the current position and font.
class PagePrinter {
public:
    explicit PagePrinter(PageCanvas& canvas) : canvas_(canvas) {}

    double CurrentX = 0;
    double CurrentY = 0;

    void setFont(const QString& family, double points, bool bold);
    void setFontSize(double points) { setFont(family_, points, bold_); }
    void setBold(bool bold) { setFont(family_, points_, bold); }
    void setFontName(const QString& family) { setFont(family, points_, bold_); }
    double fontSize() const { return points_; }

    // Prints at the current position; with endLine the position moves to the
    // start of the next line, otherwise behind the text.
    void print(const QString& text, bool endLine = true);

    void PrintHeadline(const QString& text, int style);
    void AdvancePrinterLines(double count);
    void PrintTextLines(const QString& text);

    PageCanvas& canvas() { return canvas_; }

private:
    PageCanvas& canvas_;
    QString family_;
    double points_ = 12;
    bool bold_ = false;
};

struct HeaderTexts {
    QString title;
    QString producer;
    QString firm;
    QString description;   // lines separated by CR LF
};

// Draws the header page: logo, title, producer, firm, date, description and
// page number. Missing pieces (no logo file) are left out.
void PrintWorkspaceHeader(PagePrinter& printer, const HeaderTexts& texts, const QString& logoFile,
                          const QString& date);

// The page hook run before printing; the data pages have no printing.
void PrintPrepare();

} // namespace korvane::shell
