#pragma once
// The step-response generator of one start-up axis: after the cycle that
// enables the axis with set value 0, each used step of the six in turn for
// the time per step, then the first again, as long as the axis runs. Times
// are seconds on the monotonic clock, so a run across midnight goes on.

#include <array>
#include <cstdint>
#include <optional>

namespace korvane::startup_tuning {

class StepResponse {
public:
    // Indices in the axis's start-up values.
    static constexpr int FirstStep = 2;
    static constexpr int LastStep = 7;
    static constexpr int TimePerStep = 8;   // 0.1 s
    static constexpr std::int32_t UnusedStep = -1;

    using Values = std::array<std::int32_t, 12>;

    // 0 stopped, 1 starting, else the index of the current step.
    int index() const { return index_; }

    void stop() { index_ = 0; }
    // The enabling cycle: the first step follows once `now` has passed.
    void start(double now);
    // Once the current step's time has run out: moves on to the next used
    // step, starts its time and gives its set value. Nothing while the step
    // lasts or when no step is used.
    std::optional<std::int32_t> advance(const Values& values, double now);
    // The set value of the current step: 0 while starting.
    std::int32_t current(const Values& values) const;

private:
    int index_ = 0;
    double nextStepTime_ = 0.0;
};

} // namespace korvane::startup_tuning
