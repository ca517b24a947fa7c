#pragma once
// The device commands of the Update menu, which belong to the device
// communication: Send and Actualize. Until it installs its own, a stand-in
// counts the calls.

namespace korvane::shell {

class DeviceCommands {
public:
    virtual ~DeviceCommands() = default;
    virtual void SendWorkspaceToDevice() = 0;
    virtual void ActualizeWorkspace() = 0;
};

class StandInDeviceCommands final : public DeviceCommands {
public:
    void SendWorkspaceToDevice() override { ++sendCount; }
    void ActualizeWorkspace() override { ++actualizeCount; }
    int sendCount = 0;
    int actualizeCount = 0;
};

// Installing nullptr puts the stand-in back.
void installDeviceCommands(DeviceCommands* commands);
DeviceCommands& deviceCommands();

} // namespace korvane::shell
