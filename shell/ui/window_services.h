#pragma once
// What a subsystem's window may ask of the main window: the status and
// bit-rate panels, a device search, and the client area it opens in. The main
// window installs itself while it exists, so windows never include it and run
// on their own in tests.

#include "shell/forms/subsystem_forms.h"

#include <QString>

class QMdiArea;

namespace korvane::shell {

class WindowServices {
public:
    virtual ~WindowServices() = default;
    // The status bar's first panel.
    virtual void SetStatusText(const QString& text) = 0;
    // The bit-rate panel from the communication setup in the shared state.
    virtual void ShowBaudrate() = 0;
    // The bit-rate panel with a text already worked out. An open
    // communication setup reselects its lists from the chosen rate and port.
    virtual void SetBaudrateText(const QString& text) = 0;
    // The node-state panel "OPMODE": its text, and whether it is enabled.
    virtual void SetNodeStateText(const QString& text, bool enabled) = 0;
    // VOKComFrm.SearchDevice.
    virtual void SearchDevice(bool silent) = 0;
    // The area the program's child windows live in.
    virtual QMdiArea* mdiArea() const = 0;
    // The one window of a kind, created hidden when it never was.
    virtual SubsystemForm& ensureForm(FormId id) = 0;
    // Shows a window (opening it when needed) and, with giveFocus, focuses it.
    virtual void ShowForm(FormId id, bool giveFocus) = 0;
    // Full path of the current workspace file, "NoName" for a new one.
    virtual QString savePath() const = 0;
};

// Installs the services (not owned); nullptr when the main window goes.
void installWindowServices(WindowServices* services);
// nullptr while no main window exists.
WindowServices* windowServices();

// Shorthands that do nothing without a main window.
void SetStatusText(const QString& text);
void ShowBaudrate();

} // namespace korvane::shell
