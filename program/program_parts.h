#pragma once
// The program's composition root: every subsystem's install call in one place.

#include "shell/startup/start_procedure.h"

namespace korvane::program {

// The windows and services of the subsystems built so far, in place of their
// stand-ins; before the start procedure runs.
void installSubsystemParts();

// The device communication's host, device commands and SDO error list; the
// start procedure runs it once the CAN library is loaded.
void installDeviceCommunication();

// The start procedure's options for the real program: the CAN library's
// binding and the device communication above.
shell::StartOptions startOptions();

} // namespace korvane::program
