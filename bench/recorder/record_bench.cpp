// The recorder on a fully loaded bus through the whole chain: a stream sends
// 8-byte frames of the recorded identifier back to back for 10 s, bus in
// `real` timing with 1 us per port access; the driver takes them into the
// recorder's FIFO, the capture (one pass of the main loop after the other)
// writes them into the record file.
//
// The adapter allows what its interrupt routine can read: each received frame
// costs it a number of port accesses (measured first), and when that port
// time is longer than a frame on the wire, the controller overwrites the
// frames it had no time for. At 500 kbit/s it has the time: the target is no
// frame lost. At 1 Mbit/s it has not: every lost frame is counted, the
// capture must have reported the loss, and the captured share is shown beside
// the share the adapter allows.
//
// The main loop runs its passes back to back, as the program's does while a
// recording runs (pause_us 0), or with a pause after each pass, which shows
// what the reader's own calls into the driver cost the interrupt routine.
// routine_here_us is what the routine took on this machine (the median).
// host_late counts the frames the host handed to the adapter so late that the
// routine could not have read them before the next one: a frame keeps its
// time on the wire whatever the host does, so such a stall of the host shows
// as a lost frame, not a slower bus.

#include "bench/support/access_stamps.h"
#include "bench/support/simulated_machine.h"
#include "comm/can_messages.h"
#include "platform/ports/hardware_description.h"
#include "recorder/capture.h"
#include "recorder/message_definitions.h"
#include "recorder/record_file.h"
#include "recorder/recorder_state.h"
#include "sim/parallel_adapter.h"
#include "sim/traffic_generator.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace korvane;
using namespace std::chrono_literals;

constexpr std::uint32_t kId = 0x3A5;
constexpr auto kLoadTime = 10s;
// An 8-byte standard data frame without stuff bits, with its interframe space.
constexpr double kShortestFrameBits = 111;

sim::TrafficStream loadStream(int kbit)
{
    sim::TrafficStream s;
    s.id = kId;
    s.dlc = 8;
    s.data = sim::TrafficStream::Data::Counter;
    s.bitRate = kbit * 1e3;
    return s;
}

struct RoutineCost {
    double accesses = 0;     // port accesses per received frame
    double wallSeconds = 0;  // what the routine took here, median
};

// What the adapter's interrupt routine costs per received frame of the
// recorder's object, from frames far enough apart that each is read on its own.
RoutineCost routineCost(int kbit)
{
    const comm::TavlinkApi* api = comm::tavlink();
    api->SetCANobjID(comm::ObjRecorder, kId);
    api->ClearCANfifo(comm::ObjRecorder);
    sim::TrafficStream s = loadStream(kbit);
    s.period = 2ms;
    s.count = 200;
    const auto stamps = bench::AccessStamps::install(0x378);
    {
        sim::TrafficGenerator calibration(sim::world().bus(), s);
        while (!calibration.finished())
            std::this_thread::sleep_for(5ms);
        sim::world().bus().waitIdle();
        std::this_thread::sleep_for(5ms); // the last interrupt routine ends
    }
    stamps->uninstall();
    // The accesses of one routine lie close together; frames are 2 ms apart.
    const std::vector<platform::Nanoseconds> times = stamps->stamps();
    std::vector<double> routines;
    std::size_t first = 0;
    for (std::size_t i = 1; i <= times.size(); ++i)
        if (i == times.size() || times[i] - times[i - 1] > 500us) {
            routines.push_back(std::chrono::duration<double>(times[i - 1] - times[first]).count());
            first = i;
        }
    std::sort(routines.begin(), routines.end());
    api->ClearCANfifo(comm::ObjRecorder);
    api->SetCANobjID(comm::ObjRecorder, recorder::kUnarmedId);
    return {static_cast<double>(times.size()) / static_cast<double>(s.count), routines[routines.size() / 2]};
}

void recordFullBus(benchmark::State& state)
{
    const int kbit = static_cast<int>(state.range(0));
    const std::chrono::microseconds pause(state.range(1));
    bench::SimulatedMachine machine(kbit);
    const double portAccessSeconds = ports::hardwareDescription().port(0)->portAccessNs * 1e-9;
    const RoutineCost routine = routineCost(kbit);
    const double routineSeconds = routine.accesses * portAccessSeconds;
    const double slackSeconds = kShortestFrameBits / (kbit * 1e3) - routineSeconds;
    const bool routineFits = slackSeconds > 0;

    const QString folder = QDir::tempPath() + QStringLiteral("/korvane-bench-records-%1/").arg(::getpid());
    QDir().mkpath(folder);
    recorder::RecorderState recording;
    recorder::RecMsgValue counter;
    counter.Name = QStringLiteral("counter");
    counter.LastBit = 31;
    counter.Factor = 1;
    counter.TriggerEdge = recorder::TriggerOff;
    recording.definitions.RecMsgDefs = {recorder::RecMsgDef{kId, QStringLiteral("load"), {counter}}};
    recorder::RecordSetup& setup = recording.Setup;
    setup.Records = 1;
    setup.Cycle = 1;
    setup.TriggerSel = 0;
    setup.RecordTime = 1000000; // longer than the load: the run is stopped after it
    recording.RecordDir = folder;

    double sent = 0, captured = 0, reported = 0, frameSeconds = 0, lateDeliveries = 0;
    for (auto _ : state) {
        recorder::Capture& capture = recording.capture;
        capture.RecordRunning = true;
        capture.RecordMessages();
        if (capture.RecordState != recorder::StateWaitTrigger) {
            state.SkipWithError("the run did not start");
            break;
        }
        sim::CanBus& bus = sim::world().bus();
        // A frame handed to the adapter later than this leaves its routine
        // too little time before the next one arrives.
        if (routineFits)
            bus.countLateDeliveries(std::chrono::duration_cast<sim::Nanoseconds>(
                std::chrono::duration<double>(slackSeconds)));
        const auto busyBefore = bus.busyTime();
        const auto transfersBefore = bus.transferCount();
        {
            sim::TrafficGenerator load(bus, loadStream(kbit));
            const auto end = std::chrono::steady_clock::now() + kLoadTime;
            while (std::chrono::steady_clock::now() < end) {
                capture.RecordMessages();
                if (pause.count() > 0)
                    std::this_thread::sleep_for(pause);
            }
            load.stop();
            bus.waitIdle();
            sent = static_cast<double>(load.sentCount());
        }
        lateDeliveries = static_cast<double>(bus.lateDeliveries());
        std::this_thread::sleep_for(5ms); // the last interrupt routine ends
        frameSeconds = std::chrono::duration<double>(bus.busyTime() - busyBefore).count()
                     / static_cast<double>(bus.transferCount() - transfersBefore);
        capture.RecordMessages();
        capture.RecordRunning = false;
        capture.RecordMessages();
        recorder::RecordFileReader file(folder + recorder::runFileName());
        captured = static_cast<double>(file.recordCount() - recorder::kSummaryRecord);
        reported = capture.Data.Overflows;
    }
    const double lost = sent - captured;
    state.counters["frame_us"] = 1e6 * frameSeconds;
    state.counters["routine_us"] = 1e6 * routineSeconds;
    state.counters["routine_here_us"] = 1e6 * routine.wallSeconds;
    state.counters["sent"] = sent;
    state.counters["captured"] = captured;
    state.counters["lost"] = lost;
    state.counters["loss_reports"] = reported;
    if (routineFits)
        state.counters["host_late"] = lateDeliveries;
    state.counters["captured_share"] = captured / sent;
    state.counters["allowed_share"] = std::min(1.0, frameSeconds / routineSeconds);
    if (lost > 0 && reported == 0)
        state.SkipWithError("frames were lost without a report");
    std::filesystem::remove_all(folder.toStdString());
}

BENCHMARK(recordFullBus)
    ->Name("BM_RecordFullBus")
    ->ArgNames({"kbit", "pause_us"})
    ->Args({500, 0})
    ->Args({500, 1000})
    ->Args({1000, 0})
    ->Args({1000, 1000})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace
