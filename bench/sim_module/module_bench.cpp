// How fast the simulated module answers: it must never be the slow part of a
// bus running at full speed.

#include "sim/module/servo_module.h"

#include <benchmark/benchmark.h>

using namespace korvane::sim::vok;
using namespace std::chrono_literals;
using korvane::platform::Nanoseconds;

namespace {

// Runs the module on a time that stays at zero; with no boot time and no answer latency nothing
// has to wait for it to advance, so only the module's own computing is measured.
struct BootedModule {
    BootedModule()
    {
        ModuleConfig c;
        c.bootTime = 0ms;
        c.answerLatency = 0ms;
        module = std::make_unique<ServoModule>(c);
        module->powerOn(now);
        // Takes and drops whatever the start put out, so that ask finds the answer to its own
        // request in front.
        module->collect(now);
    }
    Frame ask(const Frame& request)
    {
        module->receive(request, now);
        auto answers = module->collect(now);
        return answers.empty() ? Frame{} : answers.front();
    }
    std::unique_ptr<ServoModule> module;
    Nanoseconds now{0};
};

// Index and data go low byte first: command 0x40, index 0x2010, sub 4 becomes 40 10 20 04 00 00 00
// 00.
Frame request(uint8_t command, uint16_t index, uint8_t sub, uint32_t data = 0)
{
    return Frame::make(0x601, {command, uint8_t(index), uint8_t(index >> 8), sub, uint8_t(data), uint8_t(data >> 8),
                               uint8_t(data >> 16), uint8_t(data >> 24)});
}

void ExpeditedRead(benchmark::State& state)
{
    BootedModule m;
    const Frame read = request(0x40, 0x2010, 0x04);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.ask(read));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ExpeditedRead);

void SegmentedFileUpload(benchmark::State& state)
{
    BootedModule m;
    const std::string file(size_t(state.range(0)), 'x');
    m.module->dictionary().find(0x1F50, 2)->setText(file);
    for (auto _ : state) {
        m.ask(request(0x40, 0x1F50, 2));
        // Segment requests alternate between 0x60 and 0x70, starting anew with 0x60 for each
        // upload, until an answer has bit 0 set for the last segment. At seven bytes a segment,
        // 4096 bytes take 586 requests.
        bool toggle = false;
        for (Frame answer; !(answer.data[0] & 0x01); toggle = !toggle)
            answer = m.ask(Frame::make(0x601, {uint8_t(0x60 | (toggle ? 0x10 : 0)), 0, 0, 0, 0, 0, 0, 0}));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(SegmentedFileUpload)->Arg(4096)->Arg(65536);

} // namespace
