#pragma once
// A push button with the name the program and the tests find it by.

#include <QString>

class QPushButton;
class QWidget;

namespace korvane::shell {

enum class ButtonKind {
    // Qt's own behaviour: in a dialog it becomes the default while it has the focus.
    AutoDefault,
    // Enter never presses it unless it has the focus.
    NotAutoDefault,
    // Enter presses it wherever the focus is.
    Default,
};

QPushButton* namedButton(QWidget* parent, const QString& name, const QString& caption,
                         const QString& toolTip = {}, ButtonKind kind = ButtonKind::NotAutoDefault);

} // namespace korvane::shell
