#pragma once
// The device commands of the device communication that the shell calls:
// Send and Actualize of the Update menu, and closing the CAN connection at
// the end. Until it installs its own, a stand-in does nothing.

namespace korvane::shell {

class DeviceCommands {
public:
    virtual ~DeviceCommands() = default;
    virtual void SendWorkspaceToDevice() = 0;
    virtual void ActualizeWorkspace() = 0;
    // At the end: pays what the program still owes the module at the
    // connection when that module answers (an unload a run-time error broke off).
    virtual void PayOwedAtTheEnd() = 0;
    // At the end: lists what the program still owes modules it can no
    // longer reach, then closes SDO channel 1 and CAN node 1 when the adapter is open.
    virtual void CloseCan() = 0;
};

// Installing nullptr puts the stand-in back.
void installDeviceCommands(DeviceCommands* commands);
DeviceCommands& deviceCommands();

} // namespace korvane::shell
