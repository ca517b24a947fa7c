/*
 * Draws page content on a QPainter in twips, whatever the device's resolution. The constructor
 * scales the painter once, and fonts, measurements and positions then use that unit.
 */
#include "shell/windows/printer_canvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

namespace korvane::shell {

namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerPoint = 20.0;
} // namespace

PainterCanvas::PainterCanvas(QPainter& painter, QPagedPaintDevice& device)
    : painter_(painter)
{
    // One painter unit is one twip.
    painter_.scale(device.logicalDpiX() / kTwipsPerInch, device.logicalDpiY() / kTwipsPerInch);
    // Device pixels to twips: 4960 pixels at 600 dpi give 11904.
    pageWidthTwips_ = device.width() * kTwipsPerInch / device.logicalDpiX();
}

void PainterCanvas::setFont(const QString& family, double points, bool bold)
{
    QFont font(family);
    font.setStyleHint(family.compare(QLatin1String("COURIER"), Qt::CaseInsensitive) == 0 ? QFont::TypeWriter
                                                                                          : QFont::SansSerif);
    // The size is set in painter units because a point size would be converted with the device's
    // resolution and then scaled again. 12 points become 240; the minimum of 1 is there because
    // setPixelSize() takes no zero.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kTwipsPerPoint))));
    font.setBold(bold);
    painter_.setFont(font);
}

double PainterCanvas::textWidth(const QString& text) const
{
    return QFontMetricsF(painter_.font()).horizontalAdvance(text);
}

double PainterCanvas::textHeight(const QString&) const
{
    return QFontMetricsF(painter_.font()).height();
}

void PainterCanvas::drawText(double x, double y, const QString& text)
{
    // Callers give the top of the line while QPainter wants the baseline, hence the ascent.
    painter_.drawText(QPointF(x, y + QFontMetricsF(painter_.font()).ascent()), text);
}

bool PainterCanvas::drawPicture(const QString& file, double x, double y, double width, double height)
{
    QImage picture(file);
    if (picture.isNull())
        return false;
    painter_.drawImage(QRectF(x, y, width, height), picture);
    return true;
}

double PainterCanvas::pageWidth() const
{
    return pageWidthTwips_;
}

} // namespace korvane::shell
