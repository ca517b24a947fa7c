#pragma once
// Bringing a window back to its normal size.

class QWidget;

namespace korvane::shell {

// A minimised or maximised window returns to its normal size; one already at
// normal size is left as it is. (A child window's frame told to become normal
// when it already is restores a size it never saved: its bare title bar.)
void RestoreNormalSize(QWidget& window);

} // namespace korvane::shell
