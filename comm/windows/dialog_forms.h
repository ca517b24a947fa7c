#pragma once
// Makes the main window open the device communication dialogs of this folder
// in place of its stand-ins. Called once at program start.

namespace korvane::comm {

void installDialogForms();

} // namespace korvane::comm
