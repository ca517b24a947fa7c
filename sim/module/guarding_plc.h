#pragma once
// A PLC on the bus that guards one module at the module's own guard time
// (object 0x100C), so the module's life guarding runs without the program
// being the guarding master. It is a separate node: its requests are frames
// on the bus like anyone's.

#include "sim/module/servo_module.h"

namespace korvane::sim::vok {

class GuardingPlc {
public:
    explicit GuardingPlc(const ServoModule& module) : module_(module) {}

    // The guard requests due by `now`.
    std::vector<Frame> collect(Nanoseconds now);
    std::optional<Nanoseconds> nextEvent() const;
    // Sees the module's answer among the bus traffic.
    void receive(const Frame& frame);
    // The last state byte the module answered with (toggle bit removed).
    std::optional<uint8_t> lastState() const { return lastState_; }

private:
    std::optional<Nanoseconds> interval() const;

    const ServoModule& module_;
    std::optional<Nanoseconds> next_;
    std::optional<uint8_t> lastState_;
};

} // namespace korvane::sim::vok
