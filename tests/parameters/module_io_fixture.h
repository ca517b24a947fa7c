#pragma once
// The module window and the digital I/O windows as the program runs them:
// the main window (offscreen) with the real windows, the program's device
// poll and display refresh, over the simulated chain to one VOK module.

#include "monitor_chain_fixture.h"

#include "monitor/configuration_word_reads.h"
#include "monitor/device_poll.h"
#include "monitor/display_refresh.h"
#include "parameters/windows/digital_input_window.h"
#include "parameters/windows/digital_output_window.h"
#include "parameters/windows/module_window.h"
#include "parameters/windows/parameters_install.h"
#include "shell/core/program_state.h"
#include "sim/module/object_dictionary.h"

namespace korvane::test {

class ModuleIoTest : public MonitorChainTest {
protected:
    void SetUp() override
    {
        MonitorChainTest::SetUp();
        parameters::installParameterWindows(actual(), comm::nodeList(), comm::errorHistories(),
                                            shell::model(), shell::shared(), comm::commState().ComFrm,
                                            monitor::configurationWordReads());
        monitor::installDisplayRefresh(actual(), shell::model(), shell::shared());
        monitor::configurationWordReads().forget();
        window->show();
    }
    void TearDown() override
    {
        shell::installDisplayRefresh(nullptr);
        monitor::configurationWordReads().forget();
        MonitorChainTest::TearDown();
    }

    // Runs working passes up to and including the next slow pass, which
    // reads the status words, the clock and the digital I/O.
    void slowPass()
    {
        do
            poll.PollDevice(true);
        while (poll.PollCounter() != 0);
    }

    void setModuleNumber(std::uint16_t index, std::uint8_t sub, std::int64_t value)
    {
        chain->node().withModule([&](ServoModule& m) { m.dictionary().find(index, sub)->setNumber(value); });
    }
    // A 32-bit word as the module holds it (its objects are signed 32-bit).
    std::int32_t moduleWord(std::uint16_t index, std::uint8_t sub)
    {
        return static_cast<std::int32_t>(odNumber(index, sub));
    }

    template <class Form>
    Form& open(shell::FormId id)
    {
        window->ShowForm(id, false);
        auto* form = dynamic_cast<Form*>(window->form(id));
        EXPECT_NE(form, nullptr);
        return *form;
    }
};

} // namespace korvane::test
