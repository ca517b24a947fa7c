// Every wait and time-out reads the clock in a loop: its cost bounds how
// tightly those loops can poll.
#include "platform/user/clock.h"

#include <benchmark/benchmark.h>

static void ClockNow(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(korvane::platform::clockNow());
}
BENCHMARK(ClockNow);
