#pragma once
// The physical bound of a transfer through the simulated adapter: the time
// its frames occupy the wire, the time a module thinks before it answers, and
// the port accesses that nothing else overlaps (made while the wire is idle
// and no module is thinking), each taking what one parallel-port access
// takes. Real hardware cannot be faster than this; a benchmark gives its
// measured time as a ratio to it.
//
// Which accesses lie on that critical path is measured, not assumed: a
// calibration run stamps every access of the adapter's port and compares the
// stamps with the bus's record of the same run.

#include "platform/ports/port_io.h"
#include "platform/user/clock.h"
#include "sim/can_bus.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace korvane::bench {

using platform::Nanoseconds;

// Stands in the port routing in front of an adapter while installed and
// stamps each access with the platform clock.
class AccessStamps : public ports::PortBackend {
public:
    explicit AccessStamps(std::uint16_t base)
        : base_(base)
        , inner_(ports::backendAt(base))
    {
    }
    ~AccessStamps() override = default;

    // Routes the port through this object until uninstall().
    static std::shared_ptr<AccessStamps> install(std::uint16_t base)
    {
        auto stamps = std::make_shared<AccessStamps>(base);
        ports::attachBackend(base, stamps);
        return stamps;
    }
    void uninstall() { ports::attachBackend(base_, inner_); }

    std::uint8_t read(Register reg) override
    {
        stamp();
        return inner_->read(reg);
    }
    void write(Register reg, std::uint8_t value) override
    {
        stamp();
        inner_->write(reg, value);
    }
    void setInterruptHandler(std::function<void()> onEdge) override { inner_->setInterruptHandler(std::move(onEdge)); }
    bool interruptAsserted() const override { return inner_->interruptAsserted(); }

    std::vector<Nanoseconds> stamps() const
    {
        std::lock_guard lock(mutex_);
        return stamps_;
    }

private:
    void stamp()
    {
        const Nanoseconds now = platform::clockNow();
        std::lock_guard lock(mutex_);
        stamps_.push_back(now);
    }

    const std::uint16_t base_;
    const std::shared_ptr<ports::PortBackend> inner_;
    mutable std::mutex mutex_;
    std::vector<Nanoseconds> stamps_;
};

struct Span {
    Nanoseconds from;
    Nanoseconds to;
};

// What a run's frames cover: each frame's time on the wire and, after a
// frame of `host`, the pause until the next frame of someone else (the
// module's thinking; 0 for a peer that answers at once).
struct WireCover {
    std::vector<Span> spans;
    Nanoseconds wire{0};
    Nanoseconds thinking{0};
};

inline WireCover wireCover(const std::vector<sim::BusRecord>& records, const sim::CanNode* host)
{
    WireCover cover;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const sim::BusRecord& r = records[i];
        cover.spans.push_back({r.start, r.end});
        cover.wire += r.end - r.start;
        if (r.sender != host)
            continue;
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            if (records[j].sender == host)
                break;
            if (records[j].start > r.end) {
                cover.spans.push_back({r.end, records[j].start});
                cover.thinking += records[j].start - r.end;
            }
            break;
        }
    }
    // Sorted and merged, so that a look-up is one binary search.
    std::sort(cover.spans.begin(), cover.spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    std::vector<Span> merged;
    for (const Span& s : cover.spans) {
        if (!merged.empty() && s.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, s.to);
        else
            merged.push_back(s);
    }
    cover.spans = std::move(merged);
    return cover;
}

// Accesses that begin outside every span of the cover: the host's own time.
inline std::size_t uncoveredAccesses(const std::vector<Nanoseconds>& stamps, const WireCover& cover)
{
    std::size_t count = 0;
    for (const Nanoseconds t : stamps) {
        const auto after = std::upper_bound(cover.spans.begin(), cover.spans.end(), t,
                                            [](Nanoseconds time, const Span& s) { return time < s.from; });
        const bool covered = after != cover.spans.begin() && t <= std::prev(after)->to;
        count += covered ? 0 : 1;
    }
    return count;
}

// The bound of one transfer, from a calibration run of `transfers` of them.
struct PhysicalBound {
    double accesses = 0;          // port accesses per transfer
    double criticalAccesses = 0;  // of them, those that nothing overlaps
    double wireSeconds = 0;
    double thinkingSeconds = 0;   // the module's
    double portAccessSeconds = 0; // one access
    double seconds() const { return wireSeconds + thinkingSeconds + criticalAccesses * portAccessSeconds; }
};

template <typename Transfer>
PhysicalBound measurePhysicalBound(sim::CanBus& bus, const sim::CanNode* host, std::uint16_t base,
                                   double portAccessSeconds, int transfers, Transfer transfer)
{
    bus.clearRecords();
    bus.setRecording(true);
    const auto stamps = AccessStamps::install(base);
    for (int i = 0; i < transfers; ++i)
        transfer();
    stamps->uninstall();
    bus.setRecording(false);
    const WireCover cover = wireCover(bus.records(), host);
    const std::vector<Nanoseconds> accessTimes = stamps->stamps();
    const double n = transfers;
    PhysicalBound bound;
    bound.accesses = static_cast<double>(accessTimes.size()) / n;
    bound.criticalAccesses = static_cast<double>(uncoveredAccesses(accessTimes, cover)) / n;
    bound.wireSeconds = std::chrono::duration<double>(cover.wire).count() / n;
    bound.thinkingSeconds = std::chrono::duration<double>(cover.thinking).count() / n;
    bound.portAccessSeconds = portAccessSeconds;
    return bound;
}

} // namespace korvane::bench
