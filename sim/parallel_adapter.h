#pragma once
// The CAN adapter on a parallel port, in nibble mode: it latches an 82527
// register address from the data lines, writes the data lines into that
// register, and hands a register's value back in two halves on the status
// lines, all driven by strobes on the control lines:
//
//   0x18 latch the address     0x14 write the data     0x10 idle
//   0x12 read the register (its side effects happen here), high half on status
//   0x13 low half on status    0x06 hold the chip in reset, 0x0C release it
//
// Each strobe acts once, when the control register changes to its value.
// In real bus timing every access holds the processor for the time a port
// access takes on the ISA bus (about a microsecond), as an `in` or `out` does.
// Status byte: nibble bit 0..2 on bits 3..5, bit 3 inverted on bit 7, bit 6
// the interrupt line, bits 0..2 read 1. Control bit 4 lets the interrupt line
// through to the port's IRQ.

#include "platform/ports/port_io.h"
#include "sim/i82527.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace korvane::sim {

class ParallelAdapter : public ports::PortBackend {
public:
    enum class Fault { None, StuckInReset, BadControlReadback };
    struct Options {
        bool chip = true; // false: nothing behind the port, the bus floats
        Fault fault = Fault::None;
        std::uint32_t seed = 0x82527;
        Nanoseconds portAccess{1000};
    };

    ParallelAdapter(CanBus& bus, const Options& options);
    ~ParallelAdapter() override;

    std::uint8_t read(Register reg) override;
    void write(Register reg, std::uint8_t value) override;
    void setInterruptHandler(std::function<void()> onEdge) override;
    bool interruptAsserted() const override;

    // The chip itself, for tests that look past the port; null without one.
    I82527* chip() { return chip_.get(); }
    // Reads and writes of the port's registers so far, for measurements.
    std::uint64_t portAccesses() const { return accesses_.load(std::memory_order_relaxed); }

private:
    static std::uint8_t statusFor(std::uint8_t nibble, bool interrupt);
    class PortTime;
    bool accessTakesTime() const;
    bool applyWrite(Register reg, std::uint8_t value);
    void lineChanged();

    CanBus& bus_;
    std::unique_ptr<I82527> chip_;
    const Fault fault_;
    const Nanoseconds portAccess_;
    void deliverEdge();
    std::uint8_t readLocked(Register reg);

    mutable std::mutex mutex_;            // port registers and strobe state
    std::uint8_t data_ = 0;
    std::atomic<std::uint8_t> control_{0x10};
    std::uint8_t address_ = 0;
    std::uint8_t readValue_ = 0xFF;
    bool inReset_ = false;
    std::atomic<bool> irqLevel_{false};   // interrupt line gated by control bit 4
    std::atomic<bool> edgeDeferred_{false};
    std::atomic<std::uint64_t> accesses_{0};
    // When the last timed access ended on the port's own schedule.
    std::atomic<std::chrono::steady_clock::rep> lastAccessEnd_{0};
    std::mutex handlerMutex_;
    std::shared_ptr<const std::function<void()>> onEdge_;
};

} // namespace korvane::sim
