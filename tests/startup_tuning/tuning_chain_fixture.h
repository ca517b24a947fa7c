#pragma once
// The main window over the simulated chain with the real tuning windows and
// the display refresh that feeds them.

#include "monitor_chain_fixture.h"

#include "monitor/display_refresh.h"
#include "shell/core/program_state.h"
#include "shell/forms/subsystem_forms.h"
#include "startup_tuning/windows/tuning_install.h"

namespace korvane::test {

class TuningChainTest : public MonitorChainTest {
protected:
    void SetUp() override
    {
        MonitorChainTest::SetUp();
        startup_tuning::installTuningWindows(monitorState.Cycles, shell::shared());
        monitor::installDisplayRefresh(actual(), shell::model(), shell::shared());
        window->show();
    }
    void TearDown() override
    {
        shell::installDisplayRefresh(nullptr);
        shell::installFormFactory(shell::FormId::TuningFrm, {});
        MonitorChainTest::TearDown();
    }
};

} // namespace korvane::test
