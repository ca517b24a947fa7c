// The device communication through the whole chain: libTavlink32.so ->
// kernel -> driver module -> port routing -> simulated adapter -> bus ->
// simulated module, on the platform's real clock with the bus in fast timing.

#include "comm/can_adapter.h"
#include "comm/comm_host.h"
#include "comm/node_probe.h"
#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "comm/tavlink_api.h"
#include "platform/kernel/machine.h"
#include "platform/ports/hardware_description.h"
#include "platform/ports/port_io.h"
#include "platform/user/message_box.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "sim/world.h"
#include "support/fresh_comm_state.h"
#include "support/test_environment.h"

#include <filesystem>

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

// Whoever polls the device through the monitor services gets Online refreshed from a real
// CheckDevice(); the forced flag makes no difference here.
class PresencePoll final : public shell::MonitorServices {
public:
    void PollDevice(bool) override { shell::shared().Online = comm::CheckDevice(); }
};

TEST(ChainTest, DetectProbeUploadAndDownloadOnTheSimulatedBus)
{
    TestEnvironment env;
    env.setVariable("KORVANE_PLATFORM", "nt");
    env.writeHardwareDescription("[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=fast\n"
                                 "[Module1]\nModel=Nerx\nNode=6\nBitRate=125\nAxes=2\nBootMs=0\n");
    // What the installer check leaves in the system directory.
    fs::create_directories(env.systemDir() / "drivers");
    fs::copy_file(fs::path(KORVANE_SHIPPED_DIR) / "libTavlink32.so", env.systemDir() / "libTavlink32.so");
    fs::copy_file(fs::path(KORVANE_SHIPPED_DIR) / "TAVDR32.SYS", env.systemDir() / "drivers" / "TAVDR32.SYS");
    // The description has only just been written, so it is read again before the routing and the
    // ports are set up from it.
    ports::reloadHardwareDescription();
    ports::resetRouting();
    kernel::useDescribedParallelPorts();
    sim::resetSimulation();
    korvane_set_message_box_handler([](const char*, const char*, unsigned, void*) { return 1; }, nullptr);

    resetCommState();
    PresencePoll poll;
    shell::installMonitorServices(&poll);

    // tavlink() loads the library on first use, so the copied files and the port setup have to be
    // in place before this call.
    ASSERT_NE(comm::tavlink(), nullptr) << comm::lastLoadError().toStdString();

    // Detection from the top of the table: 1000, 800, 500, 250, then 125.
    shell::model().WorkspaceComm.NodeID = 6;
    EXPECT_EQ(comm::DetectBaudrate(), 125);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 4);

    const QString name = comm::ProbeNode(6);
    EXPECT_TRUE(name.startsWith("VOK Nerx")) << name.toStdString();
    EXPECT_EQ(comm::ProbeNode(9), QString());
    // The name of a node that answers comes back 255 characters long, which is why the check above
    // compares only its start.
    ASSERT_TRUE(comm::ProbeNode(6).size() == 255);

    shell::shared().Online = true;
    comm::UploadAllParameters();
    const shell::ModelData& m = shell::model();
    EXPECT_EQ(m.DeviceComm.NodeID, 6);
    EXPECT_EQ(shell::shared().DeviceProfile, 100);
    EXPECT_EQ(m.DeviceModul.AxesNum, 2);
    EXPECT_EQ(m.DeviceAxes[1].Desc, "Axis 2");
    // The identifier is 0x600 plus the node number, so node 6 gives 0x606.
    EXPECT_EQ(m.DeviceComm.ServerSdoPar[0].COBIDClientToServer, 0x606);
    EXPECT_TRUE(shell::shared().Online);

    // Starting from a copy of the device's values leaves the two edits below as the only
    // differences the test itself makes before the download.
    comm::CopyDeviceToWorkspace();
    shell::model().WorkspaceComm.GuardTime = 150;
    shell::model().WorkspaceAxes[1].Acceleration = 4321;
    comm::DownloadAllParameters();
    std::int32_t value = 0;
    // Reading back over SDO shows that the values reached the module, not just the model. The
    // number packs the object index above an eight-bit subindex: 0x100C00 is object 0x100C,
    // subindex 0, and 0x202106 is object 0x2021, subindex 6.
    EXPECT_EQ(comm::ReadSdoValue(0x100C00, value, 0.5), 0);
    EXPECT_EQ(value, 150);
    EXPECT_EQ(comm::ReadSdoValue(0x202106, value, 0.5), 0);
    EXPECT_EQ(value, 4321);
    EXPECT_EQ(comm::commState().SdoErrors.SdoErrorCount, 0);

    comm::CloseCan();
    comm::unloadTavlink();
    // The services were given the address of the local poll, so they are reset before it goes out
    // of scope.
    shell::resetNeighbourServices();
    sim::resetSimulation();
}

} // namespace
} // namespace korvane::test
