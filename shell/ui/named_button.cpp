/*
 * Builds a push button in one call and settles how it answers Enter in a dialog.
 */
#include "shell/ui/named_button.h"

#include <QPushButton>

namespace korvane::shell {

QPushButton* namedButton(QWidget* parent, const QString& name, const QString& caption,
                         const QString& toolTip, ButtonKind kind)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    switch (kind) {
    // A push button inside a dialog is auto-default from the start, so nothing needs setting.
    case ButtonKind::AutoDefault: break;
    case ButtonKind::NotAutoDefault: button->setAutoDefault(false); break;
    case ButtonKind::Default: button->setDefault(true); break;
    }
    return button;
}

} // namespace korvane::shell
