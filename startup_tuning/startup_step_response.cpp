/*
 * Moves an axis through its used steps: start sets the first deadline, and advance, called
 * repeatedly, moves the index that current reads.
 */
#include "startup_tuning/startup_step_response.h"

namespace korvane::startup_tuning {

void StepResponse::start(double now)
{
    nextStepTime_ = now;
    index_ = 1;
}

std::optional<std::int32_t> StepResponse::advance(const Values& values, double now)
{
    if (now <= nextStepTime_)
        return std::nullopt;
    // Counted from this call, so a late one shifts the following steps.
    nextStepTime_ = now + values[TimePerStep] / 10.0;
    constexpr int stepCount = LastStep - FirstStep + 1;
    // Six tries reach the current step again, so a lone used step repeats and an all-unused set
    // ends the search.
    for (int tried = 0; tried < stepCount; ++tried) {
        index_ = index_ >= LastStep ? FirstStep : index_ + 1;
        if (values[static_cast<std::size_t>(index_)] != UnusedStep)
            return values[static_cast<std::size_t>(index_)];
    }
    return std::nullopt;
}

std::int32_t StepResponse::current(const Values& values) const
{
    return index_ >= FirstStep && index_ <= LastStep ? values[static_cast<std::size_t>(index_)] : 0;
}

} // namespace korvane::startup_tuning
