#include "shell/ui/client_area_placement.h"

#include "shell/ui/twips.h"
#include "shell/ui/window_services.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace korvane::shell {

void PlaceInClientArea(QWidget& window, int leftTwips, int topTwips)
{
    QPoint at(twipsToPixels(leftTwips), twipsToPixels(topTwips));
    // A child window of the main window counts from the client area's corner
    // already; its frame is what moves.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
        frame->move(at);
        return;
    }
    if (WindowServices* main = windowServices())
        at = main->mdiArea()->viewport()->mapToGlobal(at);
    if (!window.isWindow() && window.parentWidget())
        at = window.parentWidget()->mapFromGlobal(at);
    window.move(at);
}

} // namespace korvane::shell
