#pragma once
// The main window over the simulated chain: the real device commands, a
// presence poll and the monitoring's display refresh behind its timer.

#include "chain_fixture.h"
#include "presence_poll.h"

#include "comm/device_commands.h"
#include "monitor/display_refresh.h"
#include "monitor/monitor_state.h"
#include "shell/core/program_state.h"
#include "shell/forms/device_commands.h"
#include "shell/ui/scripted_ui.h"
#include "shell/windows/main_window.h"

namespace korvane::test {

class MainWindowChainTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        shell::setUiService(&script);
        shell::installDeviceCommands(&comm::deviceCommands());
        shell::installMonitorServices(&poll);
        monitor::installDisplayRefresh(monitorState.DeviceActual, shell::model(), shell::shared());
        shell::shared().Settings.OptionMasks = {0, -1, -1};   // every button and panel shown
        window = &shell::MainFrm::instance();
        window->Form_Load();
        window->show();
    }
    void TearDown() override
    {
        shell::MainFrm::destroyInstance();
        shell::installDisplayRefresh(nullptr);
        shell::installDeviceCommands(nullptr);
        shell::setUiService(nullptr);
        CommChainTest::TearDown();
    }

    shell::ScriptedUi script;
    monitor::MonitorState monitorState;
    PresencePoll poll;
    shell::MainFrm* window = nullptr;
};

} // namespace korvane::test
