#pragma once
// Opening a project's application file in the viewer the settings name.

#include <QString>

namespace korvane::comm {

// Whether `viewer` leaves the file to the desktop's opener: no viewer, or
// "Notepad" in any case, the settings' and the options' default, a program
// this system does not have.
bool ViewsWithDesktopOpener(const QString& viewer);

// Opens `file` in `viewer`, or with the desktop's opener; one that could not
// be started says so in a message naming it and the file.
void ViewTransferFile(const QString& viewer, const QString& file);

} // namespace korvane::comm
