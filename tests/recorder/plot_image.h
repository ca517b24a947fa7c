#pragma once
// An image to draw graphs on in tests, with the pixel queries the graph
// tests check: where ink of one colour lies.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "recorder/plot_surface.h"

namespace korvane::test {

// Pixels of the colour (0x00BBGGRR) in the image, inside the region when one is given.
inline int countInk(const QImage& img, std::int32_t colour, QRect region = {})
{
    if (region.isNull())
        region = img.rect();
    region &= img.rect();
    const QRgb wanted = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF).rgb();
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (img.pixel(x, y) == wanted)
                ++count;
    return count;
}

class PlotImage {
public:
    PlotImage(int width = 400, int height = 300)
        : image_(width, height, QImage::Format_RGB32)
    {
        image_.fill(Qt::white);
        painter_ = std::make_unique<QPainter>(&image_);
        surface_ = std::make_unique<recorder::PlotSurface>(*painter_);
    }

    recorder::PlotSurface& surface() { return *surface_; }
    // Twips of a pixel position.
    double tx(double px) const { return px * surface_->pixelWidth(); }
    double ty(double py) const { return py * surface_->pixelHeight(); }
    QRectF twipsRect(int left, int top, int width, int height) const
    {
        return QRectF(tx(left), ty(top), tx(width), ty(height));
    }

    // Ends the painting; the queries below read the finished image.
    const QImage& image()
    {
        if (painter_->isActive())
            painter_->end();
        return image_;
    }

    // Pixels of the colour (0x00BBGGRR) inside the region.
    int inkCount(std::int32_t colour, QRect region = {}) { return countInk(image(), colour, region); }
    // Ink of the colour within `radius` pixels of (x, y).
    bool inkNear(std::int32_t colour, int x, int y, int radius = 1)
    {
        return inkCount(colour, QRect(x - radius, y - radius, 2 * radius + 1, 2 * radius + 1)) > 0;
    }
    // The bounding box of the colour's ink inside the region (null when none).
    QRect inkBounds(std::int32_t colour, QRect region = {})
    {
        const QImage& img = image();
        if (region.isNull())
            region = img.rect();
        region &= img.rect();
        const QRgb wanted = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF).rgb();
        QRect bounds;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (img.pixel(x, y) == wanted)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

    // The bounding box of everything drawn inside the region (null when none).
    QRect paintedBounds(QRect region)
    {
        const QImage& img = image();
        region &= img.rect();
        QRect bounds;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (img.pixel(x, y) != QColor(Qt::white).rgb())
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

private:
    QImage image_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<recorder::PlotSurface> surface_;
};

// The plot rectangle of the graph tests: pixels 50..350 x 20..220, far edges
// included; x 0..1000 over it, y 0..100 upwards: pixel x = 50 + 0.3 x, pixel y = 220 - 2 y.
inline const QRect kPlotPixels(50, 20, 301, 201);

// A segment in data units and the pixels it must and must not ink.
struct CurveCase {
    const char* name;
    double x1, y1, x2, y2;
    std::vector<QPoint> inked;
    std::vector<QPoint> blank = {};
};

// The segment's ink: at its pixels, not at its blank ones, none without
// pixels, and never outside the plot rectangle.
inline void ExpectCurveInk(PlotImage& image, const CurveCase& c, std::int32_t colour)
{
    for (const QPoint& p : c.inked)
        EXPECT_TRUE(image.inkNear(colour, p.x(), p.y())) << p.x() << "," << p.y();
    for (const QPoint& p : c.blank)
        EXPECT_FALSE(image.inkNear(colour, p.x(), p.y())) << p.x() << "," << p.y();
    if (c.inked.empty()) {
        EXPECT_EQ(image.inkCount(colour), 0);
    }
    EXPECT_EQ(image.inkCount(colour) - image.inkCount(colour, kPlotPixels), 0);
}

// Grid lines across the plot rectangle at pixel columns (vertical) or rows,
// and none at the others.
inline void ExpectGridLines(PlotImage& image, std::int32_t colour, bool vertical, const std::vector<int>& lines,
                            const std::vector<int>& noLines)
{
    const auto lineAt = [&](int at) { return vertical ? QRect(at - 1, 30, 3, 180) : QRect(60, at - 1, 280, 3); };
    for (int at : lines)
        EXPECT_GE(image.inkCount(colour, lineAt(at)), 170) << at;
    for (int at : noLines)
        EXPECT_EQ(image.inkCount(colour, lineAt(at)), 0) << at;
    if (lines.empty()) {
        EXPECT_EQ(image.inkCount(colour), 0);
    }
}

} // namespace korvane::test
