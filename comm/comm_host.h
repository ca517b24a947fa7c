#pragma once
// What the device communication needs of the program around it: the one
// clock, the event pump, and the few places where it shows something (busy
// cursor, message boxes, the "Errors" panel, the error window) or calls into
// windows of other subsystems. The program installs its own; the defaults run
// without a window (tests).

#include "shell/core/program_state.h"

#include <QString>

#include <array>
#include <cstdint>

namespace korvane::comm {

class CommHost {
public:
    virtual ~CommHost() = default;

    // Seconds on the program's monotonic clock (never the time of day).
    virtual double now();
    // Lets pending window events run once.
    virtual void processEvents();
    // Gives up the processor for at most `seconds` while a wait has nothing to do.
    virtual void pause(double seconds);

    virtual void setBusy(bool /*busy*/) {}
    // An information box with an OK button.
    virtual void information(const QString& /*text*/, const QString& /*title*/) {}
    // The "Errors" panel turns red.
    virtual void errorListFlagged() {}
    // Direct error messages: the entry just added.
    virtual void showError(const shell::SdoErrorEntry& /*entry*/) {}

    // Drive and motor file routines of the database windows; true once the
    // download was attempted.
    virtual bool downloadDriveFile(const std::array<QString, 4>& /*types*/, std::uint8_t /*axes*/) { return false; }
    virtual bool downloadMotorFile(const std::array<QString, 4>& /*types*/, std::uint8_t /*axes*/) { return false; }
};

CommHost& host();
// nullptr puts the default back.
void installHost(CommHost* host);

// Waits `seconds` on the host's clock, letting window events run at least once.
void waitProcessingEvents(double seconds);

} // namespace korvane::comm
