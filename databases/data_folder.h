#pragma once
// Where the type databases and the working copies of the device's files live:
// the user's data folder ($XDG_DATA_HOME/korvane, else ~/.local/share/korvane),
// which is writable wherever the program itself is installed.

#include <QString>

namespace korvane::databases {

// Without a trailing separator; not created here.
QString dataFolder();
// The folder "tmp" in the data folder that holds a file on its way to or from
// the device.
QString workingFolder(const QString& dataFolder);

// Creates the working folder and removes an old copy of `fileName` in it;
// returns the copy's path. Failures show up when the copy is written.
QString prepareWorkingCopy(const QString& folder, const QString& fileName);
// Deletes the copy and the folder when nothing else is left in it.
void removeWorkingCopy(const QString& path);

} // namespace korvane::databases
