#pragma once
// The per-user settings: options, paths, communication defaults and two window
// layouts, read once at start and written once at an orderly exit.
//
// The store is an INI file per program version in the user's configuration
// folder ($XDG_CONFIG_HOME/korvane/<AppName>.ini), with the sections
// "Startup", "Startup/ErrorFrm", "Startup/UserValueFrm" and those of the
// installed file sections (file_sections.h) as they are named. (QSettings would turn "Startup/ErrorFrm" into keys of
// "Startup" and escape values on its own.) A new version has its own file
// and starts from the defaults.
//
// Numbers are stored in the C locale (a decimal comma is also accepted on
// reading); times are stored in milliseconds and held in seconds. A stored
// value that is no number or lies outside its range falls back to its default.

#include <QString>

namespace korvane::shell {

// "Korvane <major>.<minor, two digits>" of this build, e.g. "Korvane 1.04".
QString MakeAppName();
QString MakeAppName(int major, int minor);

// The file of the settings of AppName (MakeAppName() while AppName is empty).
QString settingsFile();

// Reads every key into the shared state, then sizes the SDO error list, sets
// LastListSize and CanPortWord and raises MaxNumOfNodes to the node number
// (start-up steps 14 to 19 and 21).
void ReadSettings();
// Writes every key back; false (with the reason in `error`) when the file
// could not be written, which leaves the old file whole.
bool WriteSettings(QString* error = nullptr);

// Single keys of the same store, for the windows that keep their own
// (the workspace folder WorkDir, the main window's LastSaved<n>, the print window's choices).
QString GetSetting(const QString& section, const QString& key, const QString& fallback = {});
bool SaveSetting(const QString& section, const QString& key, const QString& value);

} // namespace korvane::shell
