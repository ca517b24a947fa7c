#pragma once
// Windows hands a menu's Ctrl+letter shortcut to the menu even while a text
// box has the focus; Qt on X11 lets a text box claim some of those keys for
// editing (Ctrl+U empties the box). Installed on the application, this filter
// leaves such a key to an enabled action of the focused window that has it,
// keeping the editing keys a Windows text box has itself (Ctrl+C, X, V, Z).

#include <QObject>

namespace korvane::shell {

class MenuKeysFirst : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace korvane::shell
