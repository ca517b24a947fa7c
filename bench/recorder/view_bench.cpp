// The recorder graph drawing a take of 1,000,000 samples (10 s at 100
// samples per ms, every sample inside the time axis, two traces) the way the
// recorder window's timer drives it: one bounded chunk per tick. Reports the
// longest tick against the 50 ms target, the ticks a full drawing takes and
// their total time.

#include "recorder/record_file.h"
#include "recorder/record_view.h"
#include "recorder/recorder_state.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

namespace {

using namespace korvane;

constexpr std::int32_t kSamples = 1000000;

void writeTake(const QString& path)
{
    using namespace recorder;
    QByteArray bytes;
    bytes.reserve((kSummaryRecord + kSamples) * kRecordBytes);
    bytes += encodeRecord({{1, kFirstSampleRecord, kFirstSampleRecord + kSamples - 1, 46371, 0}, 21113});
    for (int n = 2; n < kSummaryRecord; ++n)
        bytes += encodeRecord(kEmptyRecord);
    bytes += encodeRecord({{1, 1, 0, 46371, 0}, 21113});
    for (std::int32_t i = 0; i < kSamples; ++i)
        bytes += encodeRecord({{i % 2000 - 1000, (i / 7) % 500, 0, 0, 0}, i / 100});
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

void BM_DrawMillionSampleTake(benchmark::State& bench)
{
    QTemporaryDir dir;
    writeTake(dir.filePath(QStringLiteral("RECORD.rec")));

    recorder::RecorderState state;
    state.RecordDir = dir.path() + u'/';
    state.RecordFileName = QStringLiteral("RECORD.rec");
    state.Setup.TimeVmax = 10000;
    recorder::RecMsgValue a{QStringLiteral("a"), 0, 15, 1, 1.0, 0, {}, 1000, 2, 1};
    recorder::RecMsgValue b{QStringLiteral("b"), 16, 31, 1, 1.0, 0, {}, 500, 1, 2};
    state.definitions.RecMsgDefs = {recorder::RecMsgDef{0x181, QStringLiteral("m"), {a, b}}};

    recorder::RecordView view(state);
    view.setCanvas(QSize(789, 423), QRect(40, 12, 696, 371), 0xF0F0F0);
    view.setTraces(recorder::tracesOfDefinition(&state.definitions.RecMsgDefs[0]));
    view.setSelection(true, {});

    double longestMs = 0;
    std::int64_t ticks = 0;
    for (auto _ : bench) {
        view.drawFrame(false);
        bool more = true;
        bool restart = true;
        while (more) {
            const auto start = std::chrono::steady_clock::now();
            more = view.update(restart, recorder::RecordView::kRecordsPerTick);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longestMs = std::max(longestMs, took.count());
            restart = false;
            ++ticks;
        }
        if (view.cursors().samples().size() != static_cast<std::size_t>(kSamples))
            bench.SkipWithError("the take was not drawn whole");
    }
    bench.counters["longest_tick_ms"] = longestMs;
    bench.counters["target_ms"] = 50;
    bench.counters["ticks_per_drawing"] = static_cast<double>(ticks) / static_cast<double>(bench.iterations());
}
BENCHMARK(BM_DrawMillionSampleTake)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);   // fonts for the axis values
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
