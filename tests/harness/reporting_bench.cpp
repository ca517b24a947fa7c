// A benchmark program built as the benchmarks are: with KORVANE_REPORT_ERROR
// set it gives up with an error, after which Google Benchmark still exits 0.
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_MeasuresOrGivesUp(benchmark::State& state)
{
    const bool givesUp = std::getenv("KORVANE_REPORT_ERROR") != nullptr;
    for (auto _ : state) {
        if (givesUp) {
            state.SkipWithError("the measured program did not run");
            break;
        }
    }
}
BENCHMARK(BM_MeasuresOrGivesUp)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
