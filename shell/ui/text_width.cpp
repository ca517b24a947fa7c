#include "shell/ui/text_width.h"

#include <QLabel>

namespace korvane::shell {

void holdWidthFor(QLabel& label, const QString& text)
{
    // The label's size hint measures a text as it will paint it.
    const QString shown = label.text();
    label.setText(text);
    const int width = label.sizeHint().width();
    label.setText(shown);
    if (width > label.minimumWidth())
        label.setMinimumWidth(width);
}

} // namespace korvane::shell
