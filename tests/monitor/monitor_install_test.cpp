// Monitoring's one install call brings the device poll, the display refresh
// and the monitoring windows into the program.
#include "comm/parameter_transfer.h"
#include "monitor/device_poll.h"
#include "monitor/display_refresh.h"
#include "monitor/windows/emergency_decoder_window.h"
#include "monitor/windows/error_window.h"
#include "monitor/windows/monitor_install.h"
#include "monitor/windows/user_value_window.h"
#include "shell/core/file_sections.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "shell/forms/stand_in_forms.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using shell::FormId;

TEST(MonitorInstall, BringsThePollTheRefreshAndTheWindows)
{
    // Declared ahead of the install call, so it is still alive while the cleanup at the end of the
    // test takes the services out again.
    monitor::MonitorState state;
    monitor::installMonitor(state, comm::errorHistories()[comm::EmergencyHistory], shell::model(), shell::shared(),
                            comm::commState());
    // Compared by address: the program has to reach the very poll that monitoring hands out, not a
    // second instance.
    EXPECT_EQ(&shell::monitorServices(), &monitor::devicePoll());
    EXPECT_NE(dynamic_cast<monitor::DisplayRefresh*>(&shell::displayRefresh()), nullptr);
    // The factories are judged by the type they build: a null cast means that createForm gave no
    // form or one of another class.
    EXPECT_NE(dynamic_cast<monitor::ErrorFrm*>(shell::createForm(FormId::ErrorFrm).get()), nullptr);
    EXPECT_NE(dynamic_cast<monitor::CANErrorFrm*>(shell::createForm(FormId::CANErrorFrm).get()), nullptr);
    EXPECT_NE(dynamic_cast<monitor::UserValueFrm*>(shell::createForm(FormId::UserValueFrm).get()), nullptr);

    // The installations are program-wide and outlast this test, so each is replaced by null or an
    // empty value before other tests in the same process run.
    shell::installMonitorServices(nullptr);
    shell::installDisplayRefresh(nullptr);
    shell::removeFileSections();
    comm::installModuleIdentitySink({});
    for (FormId id : {FormId::ErrorFrm, FormId::CANErrorFrm, FormId::UserValueFrm})
        shell::installFormFactory(id, {});
}

} // namespace
} // namespace korvane::test
