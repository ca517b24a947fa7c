// The drawing surface serves a window's paint event as it serves an image
// or a printer page: the same procedures give the same pixels.

#include "recorder/plot_surface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "recorder/graph_plot.h"

namespace korvane::recorder {
namespace {

// A small graph: grids, values on two sides and a trace over the edge.
void drawGraph(PlotSurface& window)
{
    PlotBox box(window, QRectF(750, 300, 4500, 3000));
    PlotAxis x{QStringLiteral("0"), 0x800000, -50, 0, 250, 5, QStringLiteral("ARIAL"), 8.25, FontTransparent};
    PlotAxis y{QStringLiteral("0"), 0x000080, 60, 0, 100, 4, QStringLiteral("ARIAL"), 8.25, FontTransparent};
    SetPlotScale(box, x, y, true);
    DrawPlotGrid(box, x, SideBottom, 0x808080, LineDotted, 1);
    DrawPlotGrid(box, y, SideLeft, 0x808080, LineDotted, 1);
    DrawPlotAxes(window, box, x, SideBottom);
    DrawPlotAxes(window, box, y, SideLeft);
    DrawPlotCurve(box, 0, 0, 100, 100, 0x0000FF);
    DrawPlotCurve(box, 100, 100, 300, 40, 0x0000FF);
}

class GraphWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        PlotSurface surface(painter);
        drawGraph(surface);
    }
};

TEST(PlotSurface, AWindowsPaintEventDrawsWhatAnImageShows)
{
    GraphWindow window;
    window.resize(400, 300);
    const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);

    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PlotSurface surface(painter);
        EXPECT_DOUBLE_EQ(surface.width(), 400 * surface.pixelWidth());
        drawGraph(surface);
    }
    ASSERT_EQ(painted.size(), image.size());
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            differing += painted.pixel(x, y) != image.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // And the graph is there: the trace's red.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 100);
}

} // namespace
} // namespace korvane::recorder
