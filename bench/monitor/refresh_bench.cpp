// One tick of the display refresh with every window it paints open — the
// communication, module, user value, digital output and input and error
// windows — connected to a simulated module whose parameters were uploaded,
// so that every comparison, status list and actual-value cell is worked out,
// and the repaint of what it changed.
// The refresh runs every 100 ms by default; target: under 5 ms per tick, so
// that the program stays responsive.

#include "bench/support/simulated_machine.h"
#include "comm/parameter_transfer.h"
#include "monitor/device_poll.h"
#include "monitor/display_refresh.h"
#include "monitor/module_identity.h"
#include "monitor/monitor_state.h"
#include "monitor/windows/monitor_install.h"
#include "parameters/windows/parameters_install.h"
#include "shell/ui/scripted_ui.h"
#include "shell/windows/main_window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace korvane;
using shell::FormId;

void BM_DisplayRefresh(benchmark::State& state)
{
    // The application lives for the run only: one kept in a static would be
    // torn down at exit after the Qt state it still refers to.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char name[] = "bench_monitor";
    char* argv[] = {name, nullptr};
    int argc = 1;
    QApplication app(argc, argv);
    char home[] = "/tmp/korvane-bench-home-XXXXXX";
    if (!::mkdtemp(home)) {
        state.SkipWithError("no temporary home");
        return;
    }
    ::setenv("HOME", home, 1);
    bench::SimulatedMachine machine;
    shell::ScriptedUi ui;
    shell::setUiService(&ui);
    monitor::MonitorState monitorState;
    monitor::ActualData& actual = monitorState.DeviceActual;
    parameters::installParameterWindows(actual, comm::nodeList(), comm::errorHistories(),
                                        shell::model(), shell::shared(), comm::commState().ComFrm,
                                        monitor::configurationWordReads());
    monitor::installMonitorWindows(shell::model(), shell::shared(), comm::commState().SdoErrors);
    monitor::DevicePoll poll(actual, comm::errorHistories()[comm::EmergencyHistory], shell::model(),
                             shell::shared(), comm::commState().NmtQueue);
    shell::installMonitorServices(&poll);
    monitor::installDisplayRefresh(actual, shell::model(), shell::shared());
    monitor::keepModuleIdentity(actual);

    shell::shared().Online = true;
    comm::UploadAllParameters();
    comm::ActualizeWorkspace();
    // A few user values in both lists, so that their cells are written too.
    for (shell::UserParList* list : {&shell::model().UserParReWrite, &shell::model().UserParReWriteDevice,
                                     &shell::model().UserParActual}) {
        list->resize(4);
        for (int i = 0; i < 4; ++i) {
            (*list)[i].Index = 0x201004 + 0x1000 * (i % 3);
            (*list)[i].Value = 1234.0 + i;
            (*list)[i].Factor = 0.1;
            (*list)[i].Format = QStringLiteral("0.0");
        }
    }
    shell::shared().Settings.OptionMasks = {0, -1, -1};
    shell::MainFrm& window = shell::MainFrm::instance();
    window.Form_Load();
    window.show();
    for (FormId id : {FormId::VOKComFrm, FormId::NerxModuleFrm, FormId::UserValueFrm, FormId::DOFrm,
                      FormId::DIFrm, FormId::ErrorFrm})
        window.ShowForm(id, false);
    window.MainTimer().stop();   // the benchmark runs the ticks itself
    QApplication::processEvents();
    window.RefreshMonitor();

    double elapsed = 0;
    for (auto _ : state) {
        // Something to show on every tick: the module's words and the clock move.
        state.PauseTiming();
        actual.ModulStatus1 ^= 0x11;
        ++actual.DeviceClock;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window.RefreshMonitor();
        QApplication::processEvents();   // and the repaint of what it changed
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!shell::shared().Online || shell::shared().DeviceProfile == 0)
        state.SkipWithError("not connected to a module of a known type");
    elapsed /= static_cast<double>(state.iterations());
    state.counters["refresh_ms"] = 1e3 * elapsed;
    state.counters["target_ms"] = 5.0;
    state.counters["ratio_to_target"] = elapsed / 5e-3;

    shell::MainFrm::destroyInstance();
    shell::installDisplayRefresh(nullptr);
    comm::installModuleIdentitySink({});
    shell::setUiService(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
BENCHMARK(BM_DisplayRefresh)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace
