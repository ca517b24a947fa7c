/*
 * Paints the view's finished image on the widget, lays the cursor lines and the zoom rectangle
 * over it, and passes mouse positions on in the graph's own units. A resize gives the view a new
 * canvas; the mouse handlers change the zoom or the cursor flag and ask for an update, which leads
 * back to paintEvent. Times become pixels through pixelOfTime, and mouse positions become times
 * and percents through toScale.
 */
#include "recorder/windows/record_graph_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace korvane::recorder {

namespace {

// Margins around the plot, in pixels: room for the axis values and the caption.
constexpr int kLeftMargin = 40;
constexpr int kTopMargin = 12;
constexpr int kRightMargin = 53;
constexpr int kBottomMargin = 40;
constexpr std::int32_t kBackColour = 0xF0F0F0;

} // namespace

RecordGraphBox::RecordGraphBox(RecordView& view, QWidget* parent)
    : QWidget(parent)
    , view_(view)
{
    setObjectName(QStringLiteral("GraphicPbx"));
    // The margins take 93 by 52 pixels, so this minimum still leaves a plot of 107 by 68.
    setMinimumSize(200, 120);
}

void RecordGraphBox::setCursorsVisible(bool visible)
{
    cursorsVisible_ = visible;
    update();
}

void RecordGraphBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect graph(kLeftMargin, kTopMargin, width() - kLeftMargin - kRightMargin,
                      height() - kTopMargin - kBottomMargin);
    // The canvas needs its new size before the frame is drawn on it, and the signal comes last so
    // that its receivers find the new frame.
    view_.setCanvas(size(), graph, kBackColour);
    view_.drawFrame(false);
    emit frameDrawn();
}

void RecordGraphBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, view_.canvas());
    const QRect graph = view_.graphRect();
    if (cursorsVisible_) {
        for (int cursor = 1; cursor <= 2; ++cursor) {
            const double x = view_.pixelOfTime(view_.cursors().time(cursor));
            // Red sits in the low byte, so 0x0000FF becomes red 255, green 0, blue 0.
            const QColor colour(kCursorLineColour & 0xFF, (kCursorLineColour >> 8) & 0xFF, kCursorLineColour >> 16);
            painter.setPen(QPen(colour, 1, cursor == 1 ? Qt::SolidLine : Qt::DashLine));
            painter.drawLine(QPointF(x, graph.top()), QPointF(x, graph.bottom()));
        }
    }
    if (zoom_.visible()) {
        const ZoomRect& z = zoom_.rect();
        const double left = view_.pixelOfTime(z.left);
        const double right = view_.pixelOfTime(z.left + z.width);
        const GraphScale s = view_.scale();
        // Percent grows upwards and s.height is negative: with top 100 and height -100, the value
        // 75 lands a quarter of the way down. The zoom rectangle's own height counts downwards,
        // hence z.top - z.height below.
        auto pixelOfPercent = [&](double y) { return graph.top() + (y - s.top) * graph.height() / s.height; };
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(QPointF(left, pixelOfPercent(z.top)), QPointF(right, pixelOfPercent(z.top - z.height))));
    }
}

void RecordGraphBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPointF at = view_.toScale(event->position());
        zoom_.press(at.x(), at.y());
    } else if (event->button() == Qt::RightButton) {
        view_.zoom(false);
    }
    update();
}

void RecordGraphBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !zoom_.visible())
        return;
    const QPointF at = view_.toScale(event->position());
    zoom_.drag(at.x(), at.y(), view_.scale());
    update();
}

void RecordGraphBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<ZoomRect> rect = zoom_.release())
        view_.zoom(true, *rect);
    update();
}

// Qt sends press, release, double click, release: the second press arrives here instead of in
// mousePressEvent, but its release still goes to zoom_.
void RecordGraphBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setCursorsVisible(!cursorsVisible_);
    emit cursorsToggled(cursorsVisible_);
}

} // namespace korvane::recorder
