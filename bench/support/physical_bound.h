#pragma once
// The physical bound of a transfer through the simulated adapter: what
// hardware with the configured timing could at best do with the frames the
// transfer put on the wire. A transfer is a chain of exchanges, a frame of the
// host and the answer it waits for, and each exchange takes at least
//   - the port accesses the driver needs to send the request (its polled
//     transmit step) and to take the answer (its polled receive step), each
//     taking the configured time of one access;
//   - both frames' time on the wire at the bit rate, stuff bits counted as the
//     simulated bus counts them;
//   - the answering node's configured latency from the request's end to its
//     answer.
// These follow one another within an exchange, and the host sends the next
// request only once it has the answer, so no run can beat their sum; a
// benchmark gives its measured time as a ratio to it. The sum holds only for
// such a chain, so a record with any other traffic gives no bound.

#include "bench/support/access_stamps.h"
#include "sim/can_bus.h"
#include "sim/can_frame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::bench {

// The driver's port accesses (driver/core): a register read is 8 of them (address
// phase, two nibbles), a write 6.
namespace driver_cost {
constexpr int Read = 8;
constexpr int Write = 6;

inline int arbitrationBytes(const sim::CanFrame& frame) { return frame.extended ? 4 : 2; }

// The transmit step: clear the pending interrupt, look at the transmit
// request, begin the update, end it with the request to send; in between one
// write per register that differs from what the object held: configuration,
// arbitration and data bytes. A remote request needs at least the write that
// sets the request.
inline int send(const sim::CanFrame& frame, const sim::CanFrame* before)
{
    if (frame.remote)
        return Write;
    int changed = 0;
    if (before) {
        changed += before->dlc != frame.dlc ? 1 : 0;
        const std::size_t common = std::min(frame.dataBytes(), before->dataBytes());
        for (std::size_t i = 0; i < common; ++i)
            changed += frame.data[i] != before->data[i] ? 1 : 0;
    }
    return 3 * Write + Read + changed * Write;
}

// The receive step: clear the pending interrupt, look for new data, reset it,
// read configuration, arbitration and data bytes, look again for a frame that
// replaced this one meanwhile.
inline int receive(const sim::CanFrame& frame)
{
    return 2 * Write + 2 * Read + Read * (1 + arbitrationBytes(frame) + static_cast<int>(frame.dataBytes()));
}
} // namespace driver_cost

// The configured latency of the node the host talks to: SDO answers come
// `sdo` after the request's end, answers to remote requests (node guarding,
// requested PDOs) `remote` after it.
struct AnswerLatency {
    Nanoseconds sdo{0};
    Nanoseconds remote{0};
};

struct PhysicalBound {
    int exchanges = 0;
    double accesses = 0;          // the port accesses the driver needs
    double wireSeconds = 0;
    double latencySeconds = 0;
    double portAccessSeconds = 0; // one access
    double seconds() const { return wireSeconds + latencySeconds + accesses * portAccessSeconds; }
};

inline double frameSeconds(const sim::BusRecord& record)
{
    return sim::frameBitCount(record.frame) / record.bitRate;
}

// The bound of the frames in `records`, or why they are not a chain of exchanges.
inline std::pair<std::optional<PhysicalBound>, std::string> physicalBound(const std::vector<sim::BusRecord>& records,
                                                                         const sim::CanNode* host,
                                                                         AnswerLatency latency,
                                                                         double portAccessSeconds)
{
    PhysicalBound bound;
    bound.portAccessSeconds = portAccessSeconds;
    std::map<std::pair<std::uint32_t, bool>, sim::CanFrame> lastSent; // per transmit identifier
    for (std::size_t i = 0; i < records.size(); ++i) {
        const sim::BusRecord& request = records[i];
        if (!request.acknowledged || request.error != sim::BusError::None)
            return {std::nullopt, "a frame failed on the wire"};
        if (request.sender != host)
            return {std::nullopt, "a frame that answers no request"};
        if (i + 1 == records.size() || records[i + 1].sender == host)
            return {std::nullopt, "a request without its answer"};
        const sim::BusRecord& answer = records[++i];
        if (!answer.acknowledged || answer.error != sim::BusError::None)
            return {std::nullopt, "a frame failed on the wire"};
        const auto key = std::make_pair(request.frame.id, request.frame.extended);
        const auto before = lastSent.find(key);
        bound.accesses += driver_cost::send(request.frame, before == lastSent.end() ? nullptr : &before->second);
        lastSent[key] = request.frame;
        bound.accesses += driver_cost::receive(answer.frame);
        bound.wireSeconds += frameSeconds(request) + frameSeconds(answer);
        bound.latencySeconds +=
            std::chrono::duration<double>(request.frame.remote ? latency.remote : latency.sdo).count();
        ++bound.exchanges;
    }
    return {bound, {}};
}

// Times runs of a transfer with the bus recording, each against the bound of
// the frames it put on the wire.
class BoundMeter {
public:
    BoundMeter(sim::CanBus& bus, const sim::CanNode* host, std::uint16_t base, AnswerLatency latency,
               double portAccessSeconds)
        : bus_(bus)
        , host_(host)
        , latency_(latency)
        , portAccessSeconds_(portAccessSeconds)
        , stamps_(AccessStamps::install(base, AccessStamps::CountOnly))
    {
        bus_.setRecording(true);
    }
    ~BoundMeter()
    {
        bus_.setRecording(false);
        bus_.clearRecords();
        stamps_->uninstall();
    }
    BoundMeter(const BoundMeter&) = delete;
    BoundMeter& operator=(const BoundMeter&) = delete;

    // One timed run; false when its frames give no bound (fault() says why).
    template <typename Transfer>
    bool run(Transfer transfer)
    {
        bus_.clearRecords();
        stamps_->clear();
        const auto start = std::chrono::steady_clock::now();
        transfer();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto [bound, fault] = physicalBound(bus_.records(), host_, latency_, portAccessSeconds_);
        if (!bound) {
            fault_ = std::move(fault);
            return false;
        }
        seconds_.push_back(seconds);
        bounds_.push_back(*bound);
        portAccesses_.push_back(static_cast<double>(stamps_->count()));
        return true;
    }

    const std::string& fault() const { return fault_; }
    std::size_t runs() const { return seconds_.size(); }

    // The runs' means, each run's time over its bound (median, mean, least),
    // in `unit` (s, ms, us); an error when a run beat its bound.
    void report(benchmark::State& state, const std::string& unit) const
    {
        if (seconds_.empty())
            return;
        const double scale = unit == "us" ? 1e6 : unit == "ms" ? 1e3 : 1.0;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < seconds_.size(); ++i)
            ratios.push_back(seconds_[i] / bounds_[i].seconds());
        const auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); };
        const auto meanOf = [&](auto field) {
            std::vector<double> v;
            for (const PhysicalBound& b : bounds_)
                v.push_back(field(b));
            return mean(v);
        };
        state.counters["port_accesses"] = mean(portAccesses_);
        state.counters["driver_accesses"] = meanOf([](const PhysicalBound& b) { return b.accesses; });
        state.counters["exchanges"] = meanOf([](const PhysicalBound& b) { return double(b.exchanges); });
        state.counters["wire_" + unit] = scale * meanOf([](const PhysicalBound& b) { return b.wireSeconds; });
        state.counters["latency_" + unit] = scale * meanOf([](const PhysicalBound& b) { return b.latencySeconds; });
        state.counters["bound_" + unit] = scale * meanOf([](const PhysicalBound& b) { return b.seconds(); });
        state.counters["time_" + unit] = scale * mean(seconds_);
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        state.counters["ratio_median"] = sorted[sorted.size() / 2];
        state.counters["ratio_mean"] = mean(ratios);
        state.counters["ratio_least"] = sorted.front();
        if (sorted.front() < 1.0)
            state.SkipWithError("a run beat its physical bound");
    }

private:
    sim::CanBus& bus_;
    const sim::CanNode* host_;
    AnswerLatency latency_;
    double portAccessSeconds_;
    std::shared_ptr<AccessStamps> stamps_;
    std::vector<double> seconds_;
    std::vector<PhysicalBound> bounds_;
    std::vector<double> portAccesses_;
    std::string fault_;
};

} // namespace korvane::bench
