/*
 * Turns colour codes into Qt colours and paints widget backgrounds with them. The code last
 * painted is kept as a dynamic property on the widget itself, which lets it be read back exactly
 * and lets a repeated paint return early.
 */
#include "shell/ui/color_code.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace korvane::shell {

namespace {

constexpr ColorCode SystemColorFlag = 0x80000000;
constexpr const char* PaintedCode = "korvaneBackgroundCode";

} // namespace

QColor ColorOfCode(ColorCode code, const QWidget& widget)
{
    if (code & SystemColorFlag) {
        // The application's palette, not the widget's own: painting overwrites Base and Button
        // there, and a system colour would come back as the last painted one.
        const QPalette palette = QApplication::palette(&widget);
        switch (code) {
        case ButtonFaceColor: return palette.color(QPalette::Button);
        case ButtonTextColor: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Base);
        }
    }
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(static_cast<int>(code & 0xFF), static_cast<int>((code >> 8) & 0xFF),
                  static_cast<int>((code >> 16) & 0xFF));
}

ColorCode BackgroundCode(const QWidget& widget)
{
    const QVariant painted = widget.property(PaintedCode);
    return painted.isValid() ? painted.value<ColorCode>() : WindowBackgroundColor;
}

void PaintBackground(QWidget& widget, ColorCode code)
{
    // Called for every marked control on every display refresh: one look at
    // the property decides.
    if (const QVariant painted = widget.property(PaintedCode); painted.isValid() && painted.value<ColorCode>() == code)
        return;
    widget.setProperty(PaintedCode, QVariant::fromValue(code));
    QPalette palette = widget.palette();
    const QColor color = ColorOfCode(code, widget);
    // Widget kinds fill their background from different roles, so all three get the colour.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
        palette.setColor(role, color);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace korvane::shell
