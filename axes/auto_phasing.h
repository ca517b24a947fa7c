#pragma once
// Resolver auto-phasing as the program runs it: the device measures the angle
// between resolver and motor by itself; the program starts, finishes or
// aborts the measurement, shows the device's step and error from the status
// words the device poll reads, and offers to take the measured offset into
// the axis's ResolverAngleOffset. One axis at a time.
//
// The axis being phased is the shared AutoPhaseAxis (axis + 1, 0 for none):
// the device poll reads the status while it is set, and neither the axis
// window nor the main window closes meanwhile.
//
// The offset question is modal, and the display refresh keeps calling
// check() while it is open; a check meanwhile does nothing, so the question
// is asked and the offset written once per measurement.

#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"
#include "shell/core/workspace_data.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace korvane::axes {

// Commands written to object 0x2111 + 0x10 * axis, sub-index 1.
enum class AutoPhaseCommand : std::int32_t { Abort = 0, Start = 1, Finish = 2 };

// What the auto-phasing page and the axis window show; the window copies it
// into its controls.
struct AutoPhaseView {
    QString startCaption = QStringLiteral("&Start");
    bool startEnabled = true;
    bool abortEnabled = false;
    // The pages other than the auto-phasing page.
    bool otherPagesEnabled = true;
    QString stepText;         // "Auto phasing state"
    QString measuredOffset;   // "Measured resolver angle offset"
    QString errorText;        // "Auto phasing errors"
};

// The axis's labels on the auto-phasing page, from the device image.
struct AutoPhaseAxisTexts {
    QString motorPoles;      // resolver poles times the motor-to-resolver pole ratio
    QString resolverPoles;
    QString angleOffset;     // "Last resolver angle offset"
};
AutoPhaseAxisTexts autoPhaseAxisTexts(const shell::AxisData& device);

class AutoPhasing {
public:
    // status: the four auto-phasing words the device poll reads (state, step,
    // result, offset); the process also marks them when it starts or ends.
    // The axis being phased is kept in `shared`; a taken offset goes into
    // `model`'s device image and workspace.
    AutoPhasing(std::array<std::int32_t, 4>& status, shell::ModelData& model, shell::SharedState& shared)
        : status_(status), model_(model), shared_(shared)
    {
    }

    // Whether a measurement runs (the close refusal of the two windows).
    static bool running(const shell::SharedState& shared);
    bool running() const { return running(shared_); }
    // The axis being phased; -1 when none.
    int axis() const;

    // Button 0: starts a measurement of the shown axis (refused, with a
    // message, while another window has it on), or sends the finish command
    // to the one running. `passesWithoutDevice`: the device poll's count at
    // this moment; the silence of a measurement counts only the passes after
    // its start.
    void startOrFinish(int shownAxis, int passesWithoutDevice);
    // Whether button 0 is offered with `shownAxis` on the screen: idle, only
    // for an axis the connected module has (a workspace of another module
    // may list more). At an axis it lacks, neither the commands nor the
    // status would reach anything: the measurement could never end.
    bool startOffered(int shownAxis) const { return view_.startEnabled && (running() || inModule(shownAxis)); }
    // Button 1: aborts the measurement at once, without waiting for the
    // device. When the abort gets no answer, the measurement ends as with a
    // lost device and the result is true: the caller shows its page, then
    // tellDeviceLost(). A device that refuses the abort keeps the measurement
    // running until its status reports the end.
    bool abort();
    // Shows the status words and ends the measurement when the device reports its end.
    void check();
    // The display refresh found no device; it last answered the poll at
    // `answeredAt` (program clock) and `passesWithoutDevice` passes in a row
    // have not found it since. A missed answer does not end the measurement:
    // the device goes on measuring and may answer at the next pass, however
    // long one unanswered read took. Once it has been silent for
    // DeviceLossSeconds and DeviceLossPasses passes, both counted from the
    // measurement's start at the earliest, its end would never be read, so
    // the measurement ends here and the windows can close again.
    // True when it ended now; the caller shows its page, then tellDeviceLost().
    bool deviceLost(double answeredAt, int passesWithoutDevice);
    static constexpr double DeviceLossSeconds = 2.0;
    static constexpr int DeviceLossPasses = 2;
    static void tellDeviceLost();
    const AutoPhaseView& view() const { return view_; }
    // Called for the axis whose workspace offset changed after a Yes.
    std::function<void(int axis)> offsetTaken;
    // The caption of another window that has the axis on, empty when none
    // does: the measurement would run under that window's command, so the
    // start is refused then. Without it no other window drives.
    std::function<QString(int axis)> windowWithAxisOn;

private:
    bool inModule(int axis) const { return axis >= 0 && axis < model_.DeviceModul.AxesNum; }
    // The SDO result of the command's write.
    std::int32_t command(int axis, AutoPhaseCommand command);
    void end();
    // The end when the device can no longer be reached: no status to show.
    void endWithoutDevice();
    // The offset question and, on Yes, the offset into device and workspace.
    void offerOffset(int axis, std::int32_t measured);

    std::int32_t& status(int word) { return status_[static_cast<std::size_t>(word)]; }

    std::array<std::int32_t, 4>& status_;
    shell::ModelData& model_;
    shell::SharedState& shared_;
    AutoPhaseView view_;
    bool asking_ = false;
    // When the measurement started (program clock, seconds): the device's
    // silence counts from then at the earliest.
    double startedAt_ = 0.0;
    // The poll's count of passes without the device at the start.
    int passesAtStart_ = 0;
};

} // namespace korvane::axes
