#pragma once
// A push button that stays pressed in while what it switches is on. Pressed
// in it has a coloured face and a dark rim: the program's style draws a
// pressed-in button nearly like a released one, and the user must see at a
// glance whether an axis or its process data is on.

#include <QString>

class QPushButton;

namespace korvane::shell {

QPushButton* switchButton(const QString& caption, const QString& toolTip = {});

} // namespace korvane::shell
