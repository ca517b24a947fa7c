/*
 * Paints a circle in one of two colours and asks for a repaint only when the lit state really
 * changes.
 */
#include "parameters/windows/led_shape.h"

#include <QPainter>

namespace korvane::parameters {

LedShape::LedShape(QWidget* parent, const QString& name, QColor lit, QColor dark)
    : QWidget(parent), litColor_(lit), darkColor_(dark)
{
    setObjectName(name);
    // Clicks pass through the lamp to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LedShape::setLit(bool lit)
{
    if (lit == lit_)
        return;
    lit_ = lit;
    update();
}

void LedShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(color());
    // The pen is centred on the outline, so half a pixel of inset keeps it from being cut off at
    // the widget's edge.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace korvane::parameters
