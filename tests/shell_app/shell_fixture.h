/*
 * Gives each test its own start from the program's process-wide state, since the shared settings,
 * the comm state and the window instances outlive a single test. SetUp resets that state, fills in
 * known settings and only then installs the comm parts on it. TearDown goes the other way: windows
 * first, while the state they use still stands, then the services, then the state itself.
 */
#pragma once
// A fresh program state, a private settings store and a scripted UI for each
// test of the program's windows.

#include "comm/comm_parts.h"
#include "comm/comm_state.h"
#include "comm/sdo_error_list.h"
#include "monitor/display_refresh.h"
#include "monitor/monitor_state.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "shell/ui/scripted_ui.h"
#include "shell/windows/main_window.h"
#include "shell/windows/print_window.h"
#include "support/counting_stand_ins.h"
#include "support/test_environment.h"

#include <QString>

#include <ostream>

// Readable QStrings in failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& text)
{
    return os << text.toStdString();
}
// GoogleTest finds PrintTo through the argument's namespace, so it has to stay in the global one,
// where QString lives. The quotes make empty texts and trailing blanks visible.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace korvane::test {

class ShellTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        shell::resetProgramState();
        shell::resetNeighbourServices();
        installCountingStandIns();
        monitor::installDisplayRefresh(monitorState.DeviceActual, shell::model(), shell::shared());
        auto& s = shell::shared();
        s.AppName = QStringLiteral("Korvane 1.04");
        s.Settings.OptionMasks = {-1, -1, -1};
        s.Settings.RefreshTime = 0.1;
        s.Settings.SDOSTimeOut = 2.0;
        s.Settings.SDOVTimeOut = 0.5;
        s.Settings.NMTTimeOut = 1.0;
        s.Settings.NMTTimeOutReset = 7.0;
        s.Settings.MaxNumOfNodes = 64;
        s.Settings.SDOchannel = 1;
        comm::commState() = comm::CommState{};
        comm::installCommParts(comm::commState(), shell::model(), shell::shared());
        comm::CreateSdoErrorList(100);
        comm::installSdoErrorList();
        // Kept equal to the size passed to CreateSdoErrorList.
        s.LastListSize = 100;
        // Has to follow the CommState reset above, which would wipe it.
        comm::commState().ComFrm = {500, 0};
    }

    void TearDown() override
    {
        shell::PrintFrm::destroyInstance();
        shell::MainFrm::destroyInstance();
        removeCountingStandIns();
        // monitorState ends with the fixture, so the refresh set up with it is taken out first.
        shell::installDisplayRefresh(nullptr);
        shell::resetNeighbourServices();
        shell::resetProgramState();
    }

    // The main window, loaded and shown.
    shell::MainFrm& mainWindow()
    {
        shell::MainFrm& window = shell::MainFrm::instance();
        window.Form_Load();
        window.show();
        return window;
    }

    shell::ScriptedUi script;
    monitor::MonitorState monitorState;
};

} // namespace korvane::test
