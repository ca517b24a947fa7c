/*
 * Draws text, lines and rectangles through a painter scaled so that one unit is a twip. Fonts are
 * sized in the same unit, so text measurements and positions can be added directly. Printing and
 * lineTo move the shared current position, which makes the order of calls matter; line, frame and
 * fill leave it alone.
 */
#include "recorder/plot_surface.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace korvane::recorder {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerPoint = 20.0;

QColor colourOf(std::int32_t code)
{
    // Red is in the lowest byte, so 0x0000FF is pure red.
    return QColor(code & 0xFF, (code >> 8) & 0xFF, (code >> 16) & 0xFF);
}

Qt::PenStyle penStyleOf(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

} // namespace

PlotSurface::PlotSurface(QPainter& painter)
    : painter_(painter)
{
    const QPaintDevice& device = *painter_.device();
    // Reads the device's resolution, hence the need for an active painter. At 96 dpi a pixel is
    // 1440 / 96 = 15 twips, and the painter is scaled by 1/15. The scaling is added to the
    // painter's transform and is not undone by this class.
    pixelWidth_ = kTwipsPerInch / device.logicalDpiX();
    pixelHeight_ = kTwipsPerInch / device.logicalDpiY();
    width_ = device.width() * pixelWidth_;
    height_ = device.height() * pixelHeight_;
    painter_.scale(1.0 / pixelWidth_, 1.0 / pixelHeight_);
    setFont(QStringLiteral("ARIAL"), 8.25, FontTransparent);   // as windows and printers start
}

// The size is rounded to whole twips and kept at 1 or more, because Qt rejects a pixel size of 0:
// 8.25 points give 165.
void PlotSurface::setFont(const QString& name, double points, int styleBits)
{
    QFont font(name);
    font.setStyleHint(QFont::SansSerif);
    // The painter counts in twips, so a point is 20 of its pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kTwipsPerPoint))));
    font.setBold(styleBits & FontBold);
    font.setUnderline(styleBits & FontUnderline);
    font.setItalic(styleBits & FontItalic);
    font.setStrikeOut(styleBits & FontStrikethrough);
    font_ = font;
    // QFont has no such property, so print looks at this flag itself.
    transparentText_ = styleBits & FontTransparent;
    painter_.setFont(font_);
}

double PlotSurface::textWidth(const QString& text) const
{
    // The font's pixel size is in twips, so the metrics come out in twips too, without the
    // painter's scale.
    return QFontMetricsF(font_).horizontalAdvance(text);
}

double PlotSurface::textHeight(const QString&) const
{
    return QFontMetricsF(font_).height();
}

void PlotSurface::print(const QString& text, bool endLine)
{
    const double w = textWidth(text);
    const double h = textHeight(text);
    // The background has to be filled before the text, or it would cover it.
    if (!transparentText_)
        fill(QRectF(CurrentX, CurrentY, w, h), BackColor);
    painter_.setPen(colourOf(ForeColor));
    // drawText expects the baseline, so the ascent is added to turn the top left corner into it.
    painter_.drawText(QPointF(CurrentX, CurrentY + QFontMetricsF(font_).ascent()), text);
    if (endLine) {
        CurrentX = 0;
        CurrentY += h;
    } else {
        CurrentX += w;
    }
}

void PlotSurface::line(QPointF from, QPointF to, std::int32_t colour, int width, int style, const QRectF& clip)
{
    // Widths count device pixels, as on the screen and the printer alike.
    QPen pen(colourOf(colour), std::max(1, width), penStyleOf(style));
    // A cosmetic pen ignores the painter's scale. Without it a width of 1 would mean one twip, a
    // fifteenth of a pixel at 96 dpi.
    pen.setCosmetic(true);
    // Save and restore keep the clip and pen from reaching later drawing.
    painter_.save();
    if (!clip.isNull())
        painter_.setClipRect(clip);
    painter_.setPen(pen);
    painter_.drawLine(from, to);
    painter_.restore();
}

void PlotSurface::lineTo(QPointF to, std::int32_t colour)
{
    line(QPointF(CurrentX, CurrentY), to, colour, DrawWidth, DrawStyle);
    CurrentX = to.x();
    CurrentY = to.y();
}

void PlotSurface::frame(const QRectF& rect)
{
    QPen pen(colourOf(ForeColor), std::max(1, DrawWidth), penStyleOf(DrawStyle));
    pen.setCosmetic(true);
    painter_.save();
    painter_.setPen(pen);
    // Without this a brush set on the painter would fill the rectangle.
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(rect);
    painter_.restore();
}

void PlotSurface::fill(const QRectF& rect, std::int32_t colour)
{
    painter_.fillRect(rect, colourOf(colour));
}

} // namespace korvane::recorder
