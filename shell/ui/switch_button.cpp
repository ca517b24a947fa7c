/*
 * Builds a checkable push button whose own style rules apply only while it is checked. The button
 * is created without a parent, so the caller must place or delete it.
 */
#include "shell/ui/switch_button.h"

#include <QPushButton>

namespace korvane::shell {

namespace {

// Released, the button keeps the style's own look.
const QString kPressedIn = QStringLiteral(
    "QPushButton:checked { background-color: #8cbcea; border: 2px solid #1f4f80; border-radius: 3px; }"
    "QPushButton:checked:disabled { background-color: #a9bfd6; border-color: #8297ab; }");

} // namespace

QPushButton* switchButton(const QString& caption, const QString& toolTip)
{
    auto* button = new QPushButton(caption);
    button->setCheckable(true);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    // Both rules select :checked, a state the button can hold only because of setCheckable above.
    button->setStyleSheet(kPressedIn);
    return button;
}

} // namespace korvane::shell
