#pragma once
// Paints a control's background from a colour code (0x00BBGGRR, or
// 0x800000nn for system colour nn), so that the logic keeps the codes and
// only the painting knows the palette.

#include "shell/core/compare_value.h"

#include <QColor>

class QWidget;

namespace korvane::shell {

// The colour a code stands for; system colours from the widget's style
// (window background: the base of an edit field; button face and button
// text: the button's colours).
QColor ColorOfCode(ColorCode code, const QWidget& widget);

// The code the control's background was last painted with (the window
// background when it was never painted).
ColorCode BackgroundCode(const QWidget& widget);

// Paints the background; a control that already shows the code is left alone.
void PaintBackground(QWidget& widget, ColorCode code);

} // namespace korvane::shell
