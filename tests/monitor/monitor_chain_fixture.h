#pragma once
// The program's device poll against a simulated module through the whole
// chain, with the main window (offscreen) showing the panels and counting
// stand-ins for the communication window and the device commands.

#include "chain_fixture.h"

#include "comm/parameter_transfer.h"
#include "monitor/device_poll.h"
#include "monitor/module_identity.h"
#include "monitor/monitor_file_section.h"
#include "monitor/monitor_state.h"
#include "shell/core/program_state.h"
#include "shell/forms/device_commands.h"
#include "shell/ui/scripted_ui.h"
#include "shell/windows/main_window.h"
#include "support/counting_stand_ins.h"

#include <utility>
#include <vector>

namespace korvane::test {

// One object an SDO request asked for.
using ObjectRef = std::pair<int, int>;   // index, subindex

class MonitorChainTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        shell::setUiService(&script);
        installCountingStandIns();
        shell::installDeviceCommands(&commands);
        shell::installMonitorServices(&poll);
        // The values the upload reads and the workspace file carries, as the program keeps them.
        monitor::keepModuleIdentity(actual());
        shell::installFileSection(&monitorKeys);
        shell::Settings& s = shell::shared().Settings;
        s.RefreshTime = 0.1;
        s.NMTTimeOut = 1.0;
        s.NMTTimeOutReset = 7.0;
        s.OptionMasks = {0, -1, -1};
        window = &shell::MainFrm::instance();
        window->Form_Load();
        window->MainTimer().stop();   // the display refresh is not under test here
        shell::shared().PollEnabled = true;
    }
    void TearDown() override
    {
        shell::MainFrm::destroyInstance();
        removeCountingStandIns();
        comm::installModuleIdentitySink({});
        shell::removeFileSection(&monitorKeys);
        shell::installDeviceCommands(nullptr);
        shell::setUiService(nullptr);
        CommChainTest::TearDown();
    }

    // Connected as the communication window leaves it: workspace and device
    // image name the module's node, its device type and its axes.
    ServoModule& attach(ModuleDescription module = {})
    {
        ServoModule& m = connect(module);
        shell::model().DeviceComm.NodeID = module.node;
        shell::model().DeviceComm.DeviceType = static_cast<std::int32_t>(odNumber(m, 0x1000, 0));
        shell::model().DeviceModul.AxesNum = static_cast<std::uint8_t>(module.axes);
        chain->clearWire();
        return m;
    }

    // The objects the adapter asked the node for by SDO upload, in order.
    std::vector<ObjectRef> sdoReads(int node = 1)
    {
        std::vector<ObjectRef> reads;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && !e.frame.remote && e.frame.id == 0x600u + static_cast<unsigned>(node)
                && e.frame.data[0] == 0x40)
                reads.emplace_back(e.frame.data[1] | e.frame.data[2] << 8, e.frame.data[3]);
        return reads;
    }

    // The objects the adapter wrote by SDO download, in order.
    std::vector<ObjectRef> sdoWrites(int node = 1)
    {
        std::vector<ObjectRef> writes;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && !e.frame.remote && e.frame.id == 0x600u + static_cast<unsigned>(node)
                && (e.frame.data[0] & 0xE0) == 0x20)
                writes.emplace_back(e.frame.data[1] | e.frame.data[2] << 8, e.frame.data[3]);
        return writes;
    }

    // Lets more than the refresh interval pass, then polls once unforced.
    void pollAfterInterval()
    {
        chain->step(std::chrono::milliseconds(110));
        poll.PollDevice(false);
    }

    // The values the poll fills, as monitoring keeps them.
    monitor::ActualData& actual() { return monitorState.DeviceActual; }

    shell::ScriptedUi script;
    CountingDeviceCommands commands;
    monitor::MonitorState monitorState;
    monitor::MonitorFileSection monitorKeys{monitorState};
    monitor::DevicePoll poll{monitorState.DeviceActual, comm::errorHistories()[comm::EmergencyHistory],
                             shell::model(), shell::shared(), comm::commState().NmtQueue, &monitorState.Cycles};
    shell::MainFrm* window = nullptr;
};

} // namespace korvane::test
