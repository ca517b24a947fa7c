#pragma once
// A child window of the main window with a fixed dialog border: a title,
// the system menu and the close button, a minimise button only where the
// window has one and never a maximise button. The frame keeps the window's
// fixed size.

class QWidget;

namespace korvane::shell {

// Gives the frame that holds `window` as a child window the fixed dialog
// border; a window that is no child window keeps its border.
void GiveFixedDialogBorder(QWidget& window, bool minimiseButton);

} // namespace korvane::shell
