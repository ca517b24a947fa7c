#pragma once
// What the device communication needs of the program around it: the one
// clock, the event pump, and the few places where it shows something (busy
// cursor, message boxes, the "Errors" panel, the error window) or calls into
// windows of other subsystems. The program installs its own; the defaults run
// without a window (tests).

#include "comm/sdo_error_ring.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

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
    // The program is to end (a termination signal came): a wait that lets
    // window events run gives up, so the program's loop can act on it.
    virtual bool ending() { return false; }

    virtual void setBusy(bool /*busy*/) {}
    // An information box with an OK button.
    virtual void information(const QString& /*text*/, const QString& /*title*/) {}
    // The "Errors" panel turns red.
    virtual void errorListFlagged() {}
    // The "Errors" panel turns green again.
    virtual void errorListSeen() {}
    // Direct error messages: the entry just added.
    virtual void showError(const comm::SdoErrorEntry& /*entry*/) {}

    // The drive and motor file downloads of the type databases
    // (installTypeFileDownloads); true only when the device took the file.
    // False while none is installed.
    virtual bool downloadDriveFile(const std::array<QString, 4>& types, std::uint8_t axes);
    virtual bool downloadMotorFile(const std::array<QString, 4>& types, std::uint8_t axes);
};

// A file download for the type names of the first `axes` entries.
using TypeFileDownload = std::function<bool(const std::array<QString, 4>& types, std::uint8_t axes)>;
struct TypeFileDownloads {
    TypeFileDownload drive;
    TypeFileDownload motor;
};
// Installed once at start by the type databases; empty ones make the
// downloads answer false again.
void installTypeFileDownloads(TypeFileDownloads downloads);

CommHost& host();
// nullptr puts the default back.
void installHost(CommHost* host);

// Waits `seconds` on the host's clock, letting window events run at least
// once; it ends early when the program is to end.
void waitProcessingEvents(double seconds);

} // namespace korvane::comm
