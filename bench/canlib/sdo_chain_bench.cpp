// SDO transfers through the whole chain: libTavlink32.so -> kernel -> driver
// module -> port routing -> simulated adapter -> bus -> a peer station that
// answers at once. Expedited reads per second and segmented upload bytes per
// second, with the bus in `fast` timing and in `real` timing at 1 Mbit/s and
// 500 kbit/s, and the port accesses each transfer costs.
//
// In `real` timing every port access takes what it takes on a parallel port
// (1 us), and each transfer is given against the physical bound of the frames
// it put on the wire: their wire time plus the port accesses the driver needs
// to send and take each frame; the peer answers at once (see
// bench/support/physical_bound.h). Target: an expedited round trip at most
// 1.05 times its bound (median).

#include "bench/support/physical_bound.h"
#include "canlib/Tavlink32.h"
#include "platform/kernel/device_io.h"
#include "platform/kernel/machine.h"
#include "platform/ports/hardware_description.h"
#include "platform/ports/port_io.h"
#include "platform/user/library_loader.h"
#include "platform/user/message_box.h"
#include "sim/can_bus.h"
#include "sim/parallel_adapter.h"
#include "sim/world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvane::sim::CanFrame;

constexpr std::uint32_t kRequestId = 0x601;
constexpr std::uint32_t kAnswerId = 0x581;
constexpr std::uint32_t kUploadBytes = 7 * 1024;

CanFrame frameOf(std::uint32_t id, std::array<std::uint8_t, 8> data)
{
    CanFrame f;
    f.id = id;
    f.dlc = 8;
    f.data = data;
    return f;
}

// The remote SDO server: answers an upload of 0x1000 sub 0 expedited and any
// other upload segmented with kUploadBytes bytes, the moment a request arrives.
class Peer : public korvane::sim::CanNode {
public:
    Peer(korvane::sim::CanBus& bus, double bitRate) : bus_(bus), bitRate_(bitRate) { bus_.attach(this); }
    ~Peer() override { bus_.detach(this); }

    static CanFrame expeditedAnswer() { return frameOf(kAnswerId, {0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00}); }
    static CanFrame segmentAnswer() { return frameOf(kAnswerId, {0x00, 1, 2, 3, 4, 5, 6, 7}); }

    double bitRate() const override { return bitRate_; }
    std::optional<korvane::sim::OutgoingFrame> nextTransmission() override
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return std::nullopt;
        return korvane::sim::OutgoingFrame{queue_.front(), 0};
    }
    void transmitted(int, korvane::platform::Nanoseconds) override
    {
        std::lock_guard lock(mutex_);
        queue_.pop_front();
    }
    void received(const CanFrame& frame, korvane::platform::Nanoseconds) override
    {
        if (frame.id != kRequestId)
            return;
        CanFrame answer;
        const std::uint8_t command = frame.data[0] >> 5;
        if (command == 2 && frame.data[1] == 0x00 && frame.data[2] == 0x10 && frame.data[3] == 0) {
            answer = expeditedAnswer();
        } else if (command == 2) {
            remaining_ = kUploadBytes;
            answer = frameOf(kAnswerId, {0x41, frame.data[1], frame.data[2], frame.data[3],
                                         std::uint8_t(kUploadBytes), std::uint8_t(kUploadBytes >> 8), 0, 0});
        } else if (command == 3) {
            const std::uint32_t n = remaining_ < 7 ? remaining_ : 7;
            remaining_ -= n;
            answer = segmentAnswer();
            answer.data[0] = std::uint8_t((frame.data[0] & 0x10) | ((7 - n) << 1) | (remaining_ == 0 ? 1 : 0));
        } else {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(answer);
        }
        bus_.notify(this);
    }

private:
    korvane::sim::CanBus& bus_;
    double bitRate_;
    std::mutex mutex_;
    std::deque<CanFrame> queue_;
    std::uint32_t remaining_ = 0;
};

// One machine: a fresh system directory and hardware description, the
// library loaded on it, node 1 open with an SDO channel to the peer.
class Chain {
public:
    Chain(const char* timing, int kbit)
    {
        char pattern[] = "/tmp/korvane-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        root_ = pattern;
        fs::create_directories(root_ / "system" / "drivers");
        fs::copy_file(fs::path(KORVANE_SHIPPED_DIR) / "TAVDR32.SYS", root_ / "system" / "drivers" / "TAVDR32.SYS");
        std::ofstream(root_ / "hardware.ini") << "[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=" << timing
                                              << "\n";
        ::setenv("KORVANE_SYSTEM_DIR", (root_ / "system").c_str(), 1);
        ::setenv("KORVANE_HARDWARE", (root_ / "hardware.ini").c_str(), 1);
        ::setenv("KORVANE_PLATFORM", "nt", 1);
        korvane::ports::reloadHardwareDescription();
        korvane::ports::resetRouting();
        korvane::kernel::useDescribedParallelPorts();
        korvane::sim::resetSimulation();

        // The first load on a fresh system directory reports the installed driver.
        korvane_set_message_box_handler([](const char*, const char*, unsigned, void*) { return 1; }, nullptr);
        library_ = korvane_load_library((fs::path(KORVANE_SHIPPED_DIR) / "libTavlink32.so").c_str());
        if (!library_)
            throw std::runtime_error(korvane_load_error());
        resolve(openNode_, "OpenCANnode");
        resolve(openObj_, "OpenCANobj");
        resolve(openChannel_, "OpenSDOchannel");
        resolve(client, "SDOclientHandler");
        resolve(status, "StatusSDOchannel");

        bitRate = kbit * 1000.0;
        peer_ = std::make_unique<Peer>(korvane::sim::world().bus(), bitRate);
        const bool fast1M = kbit == 1000;
        tCANnode node{0, 1, 0, 0, std::int16_t(fast1M ? 4 : 12), 1, 0, 2};
        tCANobj tx{kRequestId, 8, 0, 1, 1, 1, 16, 0};
        tCANobj rx{kAnswerId, 8, 0, 0, 1, 0, 16, 0};
        tSDOchannel channel{2, 1, kAnswerId, kRequestId};
        if (openNode_(1, &node) != 0 || openObj_(1, &tx) != 0 || openObj_(2, &rx) != 0
            || openChannel_(1, &channel) != 0)
            throw std::runtime_error("the chain did not open");
    }
    ~Chain()
    {
        peer_.reset();
        korvane_free_library(library_);
        korvane::kernel::shutdownKernel();
        korvane::sim::resetSimulation();
        fs::remove_all(root_);
    }

    // A meter of transfers against their bound: the peer answers at once.
    std::unique_ptr<korvane::bench::BoundMeter> meter()
    {
        const auto* port = korvane::ports::hardwareDescription().port(0);
        return std::make_unique<korvane::bench::BoundMeter>(korvane::sim::world().bus(),
                                                            korvane::sim::world().adapter(0)->chip(), 0x378,
                                                            korvane::bench::AnswerLatency{}, port->portAccessNs * 1e-9);
    }

    // One whole transfer; false on any error.
    bool transfer(std::int32_t mux, std::int16_t type, std::int32_t* size, void* buffer)
    {
        std::int32_t result = client(1, mux, type, size, buffer, nullptr);
        while (result == 0 && status(1, nullptr) != SDO_STATE_IDLE)
            result = client(1, mux, type, size, buffer, nullptr);
        return result == 0;
    }

    double bitRate = 0;
    decltype(&SDOclientHandler) client = nullptr;
    decltype(&StatusSDOchannel) status = nullptr;

private:
    template <typename F>
    void resolve(F& function, const char* name)
    {
        function = reinterpret_cast<F>(::dlsym(library_, name));
        if (!function)
            throw std::runtime_error(name);
    }

    fs::path root_;
    void* library_ = nullptr;
    std::unique_ptr<Peer> peer_;
    decltype(&OpenCANnode) openNode_ = nullptr;
    decltype(&OpenCANobj) openObj_ = nullptr;
    decltype(&OpenSDOchannel) openChannel_ = nullptr;
};

// Runs `transfer` as often as the benchmark asks. In `fast` timing the wire
// keeps no bit time: only the rate is given. In `real` timing each transfer
// against its bound: on a shared machine the mean carries every
// time another process took the processor, the median shows the chain itself.
template <typename Transfer>
void measure(benchmark::State& state, Chain& chain, bool real, Transfer transfer)
{
    if (!real) {
        for (auto _ : state)
            if (!transfer()) {
                state.SkipWithError("transfer failed");
                break;
            }
        return;
    }
    const auto meter = chain.meter();
    for (auto _ : state) {
        bool done = false;
        if (!meter->run([&] { done = transfer(); })) {
            state.SkipWithError(meter->fault().c_str());
            break;
        }
        if (!done) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    meter->report(state, "us");
}

void ExpeditedRead(benchmark::State& state, const char* timing, int kbit)
{
    Chain chain(timing, kbit);
    std::int32_t value = 0;
    measure(state, chain, std::string(timing) == "real",
            [&] { return chain.transfer(0x100000, SDO_UPLOAD_VALUE, &value, nullptr); });
    state.SetItemsProcessed(state.iterations());
}

void SegmentedUpload(benchmark::State& state, const char* timing, int kbit)
{
    Chain chain(timing, kbit);
    std::vector<std::uint8_t> buffer(kUploadBytes);
    measure(state, chain, std::string(timing) == "real", [&] {
        std::int32_t size = kUploadBytes;
        return chain.transfer(0x200005, SDO_UPLOAD_BUFFER, &size, buffer.data());
    });
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kUploadBytes);
}

BENCHMARK_CAPTURE(ExpeditedRead, fast, "fast", 1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExpeditedRead, real_1M, "real", 1000)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_CAPTURE(ExpeditedRead, real_500k, "real", 500)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_CAPTURE(SegmentedUpload, fast, "fast", 1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SegmentedUpload, real_1M, "real", 1000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(SegmentedUpload, real_500k, "real", 500)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
