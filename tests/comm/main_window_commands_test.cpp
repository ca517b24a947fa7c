/*
 * Drives the main window's Send, Actualize and Update(0) actions against a simulated module and
 * checks the module's dictionary and both model images. An edit of the workspace has to reach the
 * module through Send or Update(0), while Actualize runs the other way, from device image to
 * workspace. The last step closes the adapter and asks the driver itself about the node.
 */
#include "main_window_chain_fixture.h"

#include "comm/parameter_map.h"
#include "comm/node_probe.h"
#include "comm/parameter_transfer.h"

#include <QAction>

namespace korvane::test {
namespace {

class MainWindowCommandsTest : public MainWindowChainTest {
protected:
    void SetUp() override
    {
        // The base SetUp creates the window that RefreshMonitor needs. Upload comes before the
        // copy, so that both images start equal.
        MainWindowChainTest::SetUp();
        module = &connect();
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        window->RefreshMonitor();
    }

    ServoModule* module = nullptr;
};

TEST_F(MainWindowCommandsTest, SendAndActualizeFromTheToolBarAndMenu)
{
    shell::ModelData& md = shell::model();
    ASSERT_TRUE(window->toolButton("Send")->isEnabled());
    md.WorkspaceAxes[0].MaxMotorVelocity = 2222;
    shell::shared().WorkspaceChanged = false;
    window->toolButton("Send")->trigger();
    EXPECT_EQ(odNumber(*module, 0x2010, 4), 2222);
    EXPECT_EQ(md.DeviceAxes[0].MaxMotorVelocity, 2222);
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
    EXPECT_TRUE(window->MainTimer().isActive());

    // Set in the device image alone: Actualize copies that image and does not read the module
    // again.
    md.DeviceComm.GuardTime = 321;
    window->toolButton("Actualize")->trigger();
    EXPECT_EQ(md.WorkspaceComm.GuardTime, 321);

    md.WorkspaceAxes[1].Acceleration = 1234;
    ASSERT_NE(window->menuEntry("Update(0)"), nullptr);
    window->menuEntry("Update(0)")->trigger();
    EXPECT_EQ(odNumber(*module, 0x2021, 6), 1234);

    // The end of the program closes the connection.
    shell::deviceCommands().CloseCan();
    EXPECT_FALSE(comm::adapter().CanAdapterOpen);
    tCANnodeStat status{};
    EXPECT_EQ(comm::tavlink()->StatusCANnode(1, &status), CAN_ERR_NODE_NOT_OPEN) << "the driver's node is closed";
}

} // namespace
} // namespace korvane::test
