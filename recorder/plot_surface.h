#pragma once
// The one drawing surface of the graphs: a painter on any paint device (a
// window being painted, a printer page, an image), measured in twips from
// the device's top left corner, with the drawing state the graph procedures
// work with: the current position that text output moves, the foreground
// colour, the line width and style, and the font.

#include <cstdint>

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace korvane::recorder {

// Line styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 solid.
enum PlotLineStyle { LineSolid = 0, LineDotted = 2 };

// Bits of a font's style.
enum PlotFontStyle : std::uint8_t {
    FontBold = 1,
    FontTransparent = 2,
    FontUnderline = 4,
    FontItalic = 8,
    FontStrikethrough = 16,
};

class PlotSurface {
public:
    // The painter must be active; the surface scales it to twips.
    explicit PlotSurface(QPainter& painter);

    double width() const { return width_; }
    double height() const { return height_; }
    // One device pixel, in twips.
    double pixelWidth() const { return pixelWidth_; }
    double pixelHeight() const { return pixelHeight_; }

    double CurrentX = 0;
    double CurrentY = 0;
    std::int32_t ForeColor = 0;           // 0x00BBGGRR
    std::int32_t BackColor = 0xFFFFFF;    // behind text that is not transparent
    int DrawWidth = 1;                    // device pixels
    int DrawStyle = LineSolid;

    // styleBits: PlotFontStyle bits (bold, transparent background, underline,
    // italic, strikethrough).
    void setFont(const QString& name, double points, int styleBits);
    const QFont& font() const { return font_; }
    double textWidth(const QString& text) const;
    double textHeight(const QString& text) const;

    // Writes the text with its top left corner at the current position in the
    // foreground colour. With endLine the position moves to the start of the
    // next line, otherwise behind the text.
    void print(const QString& text, bool endLine = true);

    // A line in the colour with the given width and style. With a clip
    // rectangle nothing is drawn outside it.
    void line(QPointF from, QPointF to, std::int32_t colour, int width, int style, const QRectF& clip = {});
    // A line from the current position to the point in the colour with the
    // surface's line width and style; the current position moves to its end.
    void lineTo(QPointF to, std::int32_t colour);
    // The outline of the rectangle in the foreground colour, line width and style.
    void frame(const QRectF& rect);
    void fill(const QRectF& rect, std::int32_t colour);

private:
    QPainter& painter_;
    double width_ = 0;
    double height_ = 0;
    double pixelWidth_ = 1;
    double pixelHeight_ = 1;
    QFont font_;
    bool transparentText_ = true;
};

} // namespace korvane::recorder
