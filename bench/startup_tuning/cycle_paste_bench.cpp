// Pasting one clipboard line into a tuning window's cycle grid, as Ctrl+V in
// the grid does, for lines of 80,000 and 160,000 cells (a user pasting a
// long recording by mistake). The grid takes at most its three columns, so
// the time should grow with the text only in proportion to its length.
// Target: a line of 160,000 cells in under 50 ms, which the window then
// takes without a noticeable stop (ratio_to_target = time / 50 ms).

#include "startup_tuning/tuning_cycles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace korvane;

constexpr double TargetMs = 50.0;

void BM_PasteLongLine(benchmark::State& state)
{
    QString text = QStringLiteral("100\t200\t300");
    for (std::int64_t i = 3; i < state.range(0); ++i)
        text += QStringLiteral("\t12345");
    text += QStringLiteral("\r\n");
    double worstMs = 0;
    for (auto _ : state) {
        startup_tuning::TuningSettings settings;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(startup_tuning::pasteCycleCells(settings, 1, 1, 1, text));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        if (settings.Mode1Grid[0].T != 300)
            state.SkipWithError("the line's first cells were not pasted");
    }
    state.counters["cells"] = static_cast<double>(state.range(0));
    state.counters["worst_ms"] = worstMs;
    state.counters["ratio_to_target"] = worstMs / TargetMs;
}
BENCHMARK(BM_PasteLongLine)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
