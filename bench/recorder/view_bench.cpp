// The recorder window drawing a take of 1,000,000 samples (10 s at 100
// samples per ms, every sample inside the time axis, two traces) as the
// program does it: the user presses "Refresh Graph", and the window draws the
// take chunk by chunk on its zero-delay timer through the application's event
// loop, its 250 ms refresh timer running beside it.
//
// Every event the loop hands out is timed (the application's notify): the
// longest of them is the longest time the main thread is busy without
// returning to the event loop, what a user's key or click may wait for.
// Target: nothing longer than 50 ms. On a loaded machine that time also holds
// the spells in which other processes had the processor, so the longest of
// the main thread's own processor times in one event is given beside it. And
// the user's wait: from the press until the graph is painted with the whole
// take.

#include "recorder/record_file.h"
#include "recorder/recorder_state.h"
#include "recorder/windows/rec_graphic_frm.h"
#include "shell/core/shared_state.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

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

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Times every event the event loop hands out (not those sent from inside
// one) and tells a watcher after each.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_ > 0 || !watcher) {
            ++depth_;
            const bool done = QApplication::notify(receiver, event);
            --depth_;
            return done;
        }
        ++depth_;
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        const bool done = QApplication::notify(receiver, event);
        const double cpuMs = threadCpuMs() - cpuStart;
        const auto end = Clock::now();
        --depth_;
        watcher(receiver, event->type(), start, end, cpuMs);
        return done;
    }

    // receiver, type, start, end, the thread's processor time in ms
    std::function<void(QObject*, QEvent::Type, Clock::time_point, Clock::time_point, double)> watcher;

private:
    int depth_ = 0;
};

TimedApplication* application = nullptr;

void BM_WindowDrawsMillionSampleTake(benchmark::State& bench)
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
    state.definitions.Selection = 0;
    shell::SharedState shared;
    recorder::RecGraphicMemory memory;
    memory.RecordSelection[0] = true; // "Show All"

    recorder::RecGraphicFrm window(state, shared, memory);
    window.show();
    auto* refresh = window.findChild<QPushButton*>(QStringLiteral("RefreshGraphCom"));

    double longestBusyMs = 0;
    double longestCpuMs = 0;
    double longestWaitMs = 0;
    double waitSumMs = 0;
    std::int64_t events = 0;
    std::int64_t overTarget = 0;
    for (auto _ : bench) {
        // The whole take is drawn when its samples are all in and no chunk is
        // due any more; the user sees it once the graph is painted after that.
        QEventLoop loop;
        QTimer* chunkTimer = nullptr;
        bool drawn = false;
        Clock::time_point paintedAt{};
        application->watcher = [&](QObject* receiver, QEvent::Type type, Clock::time_point start,
                                    Clock::time_point end, double cpuMs) {
            const double busyMs = std::chrono::duration<double, std::milli>(end - start).count();
            longestBusyMs = std::max(longestBusyMs, busyMs);
            longestCpuMs = std::max(longestCpuMs, cpuMs);
            overTarget += busyMs > 50 ? 1 : 0;
            ++events;
            if (auto* timer = qobject_cast<QTimer*>(receiver); timer && timer->interval() == 0)
                chunkTimer = timer;
            if (!drawn)
                drawn = window.view().cursors().samples().size() == static_cast<std::size_t>(kSamples)
                    && chunkTimer && !chunkTimer->isActive();
            else if (type == QEvent::UpdateRequest && paintedAt == Clock::time_point{}) {
                paintedAt = end;
                loop.quit();
            }
        };
        window.view().clearGraph(false);
        const auto pressed = Clock::now();
        QMetaObject::invokeMethod(refresh, &QPushButton::click, Qt::QueuedConnection);
        QTimer::singleShot(std::chrono::seconds(60), &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 0) {
            application->watcher = nullptr;
            bench.SkipWithError("the take was not drawn whole within a minute");
            break;
        }
        application->watcher = nullptr;
        const double waitMs = std::chrono::duration<double, std::milli>(paintedAt - pressed).count();
        longestWaitMs = std::max(longestWaitMs, waitMs);
        waitSumMs += waitMs;
    }
    const double drawings = static_cast<double>(bench.iterations());
    bench.counters["longest_busy_ms"] = longestBusyMs;
    bench.counters["longest_cpu_ms"] = longestCpuMs;
    bench.counters["target_ms"] = 50;
    bench.counters["busy_over_target"] = static_cast<double>(overTarget);
    bench.counters["events_per_drawing"] = static_cast<double>(events) / drawings;
    bench.counters["wait_ms"] = waitSumMs / drawings;
    bench.counters["longest_wait_ms"] = longestWaitMs;
}
BENCHMARK(BM_WindowDrawsMillionSampleTake)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    application = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
