/*
 * Swaps the window flags of the QMdiSubWindow around a window for a fixed set and ties the frame's
 * size to its layout's contents.
 */
#include "shell/ui/fixed_dialog_border.h"

#include <QLayout>
#include <QMdiSubWindow>

namespace korvane::shell {

void GiveFixedDialogBorder(QWidget& window, bool minimiseButton)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget());
    // A window whose parent is something else, or that has no parent, is left untouched.
    if (frame == nullptr)
        return;
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint;
    if (minimiseButton)
        flags |= Qt::WindowMinimizeButtonHint;
    frame->setWindowFlags(flags);
    // The frame follows the window's fixed size; its borders resize nothing.
    if (QLayout* layout = frame->layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace korvane::shell
