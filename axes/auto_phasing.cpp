/*
 * Runs one resolver measurement at a time, with the shared AutoPhaseAxis saying whether one is
 * running. startOrFinish() sets that axis and writes the start command. check() is then called
 * repeatedly: it reads the four status words and either enables the finish button, waits, or
 * offers the measured offset and calls end(). abort() and deviceLost() are the other ways out, and
 * both use endWithoutDevice() when the device is silent. Captions and button states collect in
 * view_, which the window copies.
 */
#include "axes/auto_phasing.h"

#include "axes/set_parameter_fields.h"
#include "comm/comm_host.h"
#include "comm/sdo_procedures.h"
#include "comm/single_object.h"
#include "shell/core/object_key.h"
#include "shell/core/text_tables.h"
#include "shell/ui/ui_service.h"

#include <algorithm>

namespace korvane::axes {

namespace {

constexpr std::int32_t CommandKey = 0x211101;   // 0x2111 sub 1 of the first axis
constexpr std::int32_t WaitForFinishStep = 5;
// While the device runs, abort is offered in steps 0 to 4 and withdrawn from step 6 on; step 5
// leaves the button as it was.
constexpr std::int32_t FirstRampDownStep = 6;
constexpr std::int32_t RunningState = 0;
constexpr std::int32_t MeasuredState = 1;

enum Status { State = 0, Step = 1, Result = 2, Offset = 3 };

template <std::size_t N>
QString textOf(const std::array<QString, N>& table, std::int32_t index)
{
    // The index comes from a device status word, so one outside the table gives an empty text.
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[static_cast<std::size_t>(index)] : QString();
}

} // namespace

AutoPhaseAxisTexts autoPhaseAxisTexts(const shell::AxisData& device)
{
    // Widened to 64 bits before multiplying, so large values read from the device do not overflow
    // the product.
    return {QString::number(static_cast<std::int64_t>(device.ResolverPoles) * device.MotorPolesToResolverPoles),
            QString::number(device.ResolverPoles), QString::number(device.ResolverAngleOffset)};
}

bool AutoPhasing::running(const shell::SharedState& shared)
{
    return shared.AutoPhaseAxis != 0;
}

int AutoPhasing::axis() const
{
    // The shared value counts from 1 so that 0 can mean none; 3 is axis index 2.
    return shared_.AutoPhaseAxis - 1;
}

void AutoPhasing::startOrFinish(int shownAxis, int passesWithoutDevice)
{
    if (!running()) {
        if (const QString window = windowWithAxisOn ? windowWithAxisOn(shownAxis) : QString(); !window.isEmpty()) {
            shell::showMessage(QStringLiteral("Axis %1 is switched on in the window \"%2\".\rSwitch it off there "
                                              "before the auto phasing.")
                                   .arg(shownAxis + 1)
                                   .arg(window),
                               QStringLiteral("Auto Phasing"), shell::MsgIcon::Exclamation);
            return;
        }
        shared_.AutoPhaseAxis = shownAxis + 1;
        // Time and pass count are both taken here as the baseline from which deviceLost() measures
        // the silence.
        startedAt_ = comm::host().now();
        passesAtStart_ = passesWithoutDevice;
        command(shownAxis, AutoPhaseCommand::Start);
        view_.startCaption = QStringLiteral("&Finish");
        view_.otherPagesEnabled = false;
    } else {
        // The finish goes to the axis being phased, not to shownAxis, which may differ by now.
        command(axis(), AutoPhaseCommand::Finish);
        view_.startCaption = QStringLiteral("&Start");
    }
    // Enabled again when the device holds in the step that waits for the finish.
    view_.startEnabled = false;
}

bool AutoPhasing::abort()
{
    if (!running())
        return false;
    const std::int32_t result = command(axis(), AutoPhaseCommand::Abort);
    if (result == comm::SdoTimeout) {
        // The device may go on measuring and hold its torque; saying
        // "terminated" would claim it stopped.
        endWithoutDevice();
        return true;
    }
    // A device that refused the abort still answers: it measures on, and its
    // status ends the measurement, as after a refused start or finish.
    if (result != 0)
        return false;
    shared_.AutoPhaseAxis = 0;
    // State -1 is neither running nor measured and step 0 is not the waiting step, so check() goes
    // straight to end(). It must not reach the offset question: AutoPhaseAxis is already 0 and
    // axis() would give -1. Result 1 selects the error text that stays on the page.
    status(State) = -1;
    status(Step) = 0;
    status(Result) = 1;
    check();
    return false;
}

void AutoPhasing::check()
{
    // Asked from the timer while the offset question is open.
    if (asking_)
        return;
    const shell::ErrorTextTables& texts = shell::errorTexts();
    view_.measuredOffset = QString::number(status(Offset));
    view_.errorText = textOf(texts.AutoPhaseResultTexts, status(Result));
    view_.stepText = textOf(texts.AutoPhaseStepTexts, status(Step));

    // Tested before the state, so the waiting step enables the button whatever the state word
    // says.
    if (status(Step) == WaitForFinishStep) {
        view_.startEnabled = true;
        return;
    }
    if (status(State) == RunningState) {
        view_.startEnabled = false;
        view_.abortEnabled = status(Step) < FirstRampDownStep;
        return;
    }
    // The question needs axis(), so it comes before end() resets AutoPhaseAxis. A state other than
    // 0 or 1 ends the measurement without a question.
    if (status(State) == MeasuredState)
        offerOffset(axis(), status(Offset));
    end();
}

bool AutoPhasing::deviceLost(double answeredAt, int passesWithoutDevice)
{
    const double silentSince = std::max(startedAt_, answeredAt);
    // Without an answer since the start, the count still holds the passes before it.
    const int silentPasses = answeredAt > startedAt_ ? passesWithoutDevice : passesWithoutDevice - passesAtStart_;
    // Time and passes must both reach their limits. Started at 10.0 s with a count of 3 and no
    // answer since, the device is lost at 12.0 s if the count is 5 (5 - 3 = 2 passes), but not yet
    // if it is 4.
    if (!running() || comm::host().now() - silentSince < DeviceLossSeconds || silentPasses < DeviceLossPasses)
        return false;
    endWithoutDevice();
    return true;
}

void AutoPhasing::tellDeviceLost()
{
    shell::showMessage(QStringLiteral("The device does not answer any more.\rAuto phasing has been ended in the "
                                      "program; the device may still run its measurement."),
                       QStringLiteral("Auto Phasing"), shell::MsgIcon::Exclamation);
}

// The enum's number is the value written. startOrFinish() ignores the result and leaves the
// outcome to the status words; abort() decides by it.
std::int32_t AutoPhasing::command(int axis, AutoPhaseCommand command)
{
    // A failed command is listed in the SDO error list.
    return comm::WriteObject(shell::axisKey(CommandKey, axis), static_cast<double>(command));
}

// Keeps the step, offset and error texts, so the page still shows how the measurement ended.
void AutoPhasing::end()
{
    view_.startCaption = QStringLiteral("&Start");
    view_.startEnabled = true;
    view_.abortEnabled = false;
    view_.otherPagesEnabled = true;
    status(State) = 0;
    shared_.AutoPhaseAxis = 0;
}

void AutoPhasing::endWithoutDevice()
{
    status(State) = 0;
    status(Step) = 0;
    status(Result) = 0;
    view_.stepText.clear();
    view_.measuredOffset.clear();
    view_.errorText.clear();
    end();
}

void AutoPhasing::offerOffset(int axis, std::int32_t measured)
{
    shell::AxisData& device = model_.DeviceAxes.at(static_cast<std::size_t>(axis));
    asking_ = true;
    const shell::MsgResult answer = shell::ui().messageBox(
        {QStringLiteral("Would you take the new value for resolver offset angle ?\r\r     Old value: %1\r     New value: %2")
             .arg(device.ResolverAngleOffset)
             .arg(measured),
         QStringLiteral("New value for resolver angle offset?"), shell::MsgButtons::YesNo, shell::MsgIcon::Question});
    asking_ = false;
    if (answer != shell::MsgResult::Yes)
        return;
    const std::int32_t key = shell::axisKey(shell::AxisSetKey, axis) + setFieldSub(ResolverAngleOffsetField);
    comm::WriteObject(key, static_cast<double>(measured), &device.ResolverAngleOffset);
    // Copied from the device image after the write, not from `measured`, so workspace and image
    // agree on whatever the write left there.
    model_.WorkspaceAxes.at(static_cast<std::size_t>(axis)).ResolverAngleOffset = device.ResolverAngleOffset;
    if (offsetTaken)
        offsetTaken(axis);
}

} // namespace korvane::axes
