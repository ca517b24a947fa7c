#pragma once
// The display refresh as the main window sees it: the main window's timer
// runs the refresh that the monitoring installs, and hands it the few parts
// of itself the refresh paints (the data-status picture, the command states,
// the date and time panels) and the windows it reaches.

#include "shell/forms/subsystem_forms.h"

#include <QString>

namespace korvane::shell {

class MonitorDisplay {
public:
    virtual ~MonitorDisplay() = default;
    // The picture of the status panel "DataStatus" ("RedPoint", "GreenPoint").
    virtual void SetDataStatusPicture(const QString& image) = 0;
    // A tool-bar button by its key (with its drop-down, if it has one).
    virtual void SetToolButtonEnabled(const QString& key, bool enabled) = 0;
    // A menu entry by its name ("Update(0)", "VOKStartup").
    virtual void SetMenuEntryEnabled(const QString& name, bool enabled) = 0;
    virtual void EnableOnlineCommands() = 0;
    // A status-bar panel's text by its key ("Date", "Time").
    virtual void SetPanelText(const QString& key, const QString& text) = 0;
    // A window created before, loaded or not; nullptr when it never was.
    virtual SubsystemForm* form(FormId id) const = 0;
    // The tuning window of an axis (0 to 3), created hidden when missing.
    virtual TuningForm& ensureTuningWindow(int axis) = 0;
    // The axis window, created hidden when missing.
    virtual AxesForm& axesWindow() = 0;
    // A window at normal size, which opens it when it is not open.
    virtual void ShowNormalSize(FormId id) = 0;
    // Gives a window the input focus when it is visible.
    virtual void focusWindow(FormId id) = 0;
};

class DisplayRefreshService {
public:
    virtual ~DisplayRefreshService() = default;
    // One tick of the main window's display timer.
    virtual void RefreshMonitor(MonitorDisplay& display) = 0;
};

// Installs the refresh (not owned); nullptr puts back the stand-in, which
// refreshes nothing.
void installDisplayRefresh(DisplayRefreshService* refresh);
DisplayRefreshService& displayRefresh();

} // namespace korvane::shell
