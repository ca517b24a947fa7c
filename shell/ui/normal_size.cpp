#include "shell/ui/normal_size.h"

#include <QWidget>

namespace korvane::shell {

void RestoreNormalSize(QWidget& window)
{
    constexpr Qt::WindowStates kSized = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    const Qt::WindowStates state = window.windowState();
    // The active flag stays: dropping it alone counts as a change of state.
    if (state & kSized)
        window.setWindowState(state & ~kSized);
}

} // namespace korvane::shell
