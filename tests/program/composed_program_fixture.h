#pragma once
// The program as its composition root puts it together, over the simulated
// chain: every subsystem's part installed and the main window loaded and
// shown with the scripted UI. The test runs the display refresh itself.

#include "chain_fixture.h"

#include "comm/parameter_transfer.h"
#include "program/program_parts.h"
#include "shell/core/file_sections.h"
#include "shell/ui/scripted_ui.h"
#include "shell/windows/main_window.h"

namespace korvane::test {

class ComposedProgramTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        shell::setUiService(&ui);
        program::installSubsystemParts();
        shell::Settings& s = shell::shared().Settings;
        s.RefreshTime = 0.1;
        s.OptionMasks = {0, -1, -1};
        window = &shell::MainFrm::instance();
        window->Form_Load();
        window->MainTimer().stop();
        window->show();
        shell::shared().PollEnabled = true;
    }
    void TearDown() override
    {
        shell::MainFrm::destroyInstance();
        shell::removeFileSections();
        comm::installModuleIdentitySink({});
        shell::setUiService(nullptr);
        CommChainTest::TearDown();
    }

    shell::ScriptedUi ui;
    shell::MainFrm* window = nullptr;
};

} // namespace korvane::test
