/*
 * Brings the windows up to date on each tick: RefreshMonitor handles an online change first, then
 * the data status picture and the commands, then the windows one by one. LastOnline,
 * DataStatusRed, LastDay and LastMinute remember what was last shown, so that unchanged parts are
 * not set again. Compare colours, date, error histories and status come first and let an exception
 * out, whereas the user values and each tuning window are guarded on their own.
 */
#include "monitor/display_refresh.h"

#include "monitor/command_states.h"
#include "monitor/data_comparison.h"
#include "shell/core/object_key.h"
#include "shell/core/workspace_defaults.h"

#include <exception>
#include <memory>

namespace korvane::monitor {

using shell::AxisData;
using shell::FormId;

// Keys are those of the first axis; refreshTuningWindow shifts them with axisKey, so 0x20100A
// becomes 0x20300A for axis 2. Key and field must belong together, because this table alone
// decides which field goes with which object.
const std::array<TuningValue, 24> kTuningValues{{
    {0x20100A, &AxisData::VelocityFilterKF1},
    {0x20100B, &AxisData::VelocityFilterKF2},
    {0x20100C, &AxisData::VelocityControlPGain},
    {0x20100D, &AxisData::VelocityControlIGain},
    {0x20101B, &AxisData::VelocityControlPGainOff},
    {0x20101C, &AxisData::VelocityControlIGainOff},
    {0x20100E, &AxisData::CurrentControlGain},
    {0x201015, &AxisData::VelocityTorqueMode},
    {0x201101, &AxisData::MotionControlMode},
    {0x201102, &AxisData::Position},
    {0x201103, &AxisData::PositionToleranceWindow},
    {0x201104, &AxisData::VelocityTorqueCom},
    {0x201105, &AxisData::TorqueLimit},
    {0x201106, &AxisData::Acceleration},
    {0x201107, &AxisData::Deceleration},
    {0x201108, &AxisData::PositionGain},
    {0x201109, &AxisData::VariableProfSetPos},
    {0x20110A, &AxisData::ProfNum},
    {0x20110B, &AxisData::ProfVelocityScale},
    {0x20110C, &AxisData::ProfMinVelocityOutsideProf},
    {0x20110D, &AxisData::ProfDynCompTime},
    {0x20110E, &AxisData::FltShiftFact},
    {0x20110F, &AxisData::Shape},
    {0x201110, &AxisData::SwitchTime},
}};

namespace {

constexpr int kTunedAxes = 3;
constexpr int kAxisRecords = 4;
constexpr int kProfileSlots = 4;

// The window when it is loaded, as the interface the refresh calls.
template <class Form>
Form* loaded(shell::MonitorDisplay& display, FormId id)
{
    // The cast is unchecked, so Form has to be the interface of the window behind id. An absent
    // window and an inactive one both give null.
    shell::SubsystemForm* window = display.form(id);
    return window && window->Active() ? static_cast<Form*>(window) : nullptr;
}

// From the user values on, a step that fails is passed over and the tick goes on.
template <class Step>
void skipOnFailure(Step&& step)
{
    // Only exceptions derived from std::exception are swallowed; anything else still leaves the
    // tick.
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace

void DisplayRefresh::RefreshMonitor(shell::MonitorDisplay& display)
{
    reactToOnlineChange();
    showDataStatus(display);
    SetCommandStates(display, state_.Online, state_.DeviceProfile);
    display.EnableOnlineCommands();
    refreshWindows(display);
}

void DisplayRefresh::reactToOnlineChange()
{
    if (state_.Online == LastOnline)
        return;
    // Stored before the refresh, so that a refresh that throws is not started again on the next
    // tick.
    LastOnline = state_.Online;
    shell::RefreshOpenForms();
}

void DisplayRefresh::showDataStatus(shell::MonitorDisplay& display)
{
    // Offline nothing counts as different, so going offline turns a red point green.
    const bool differs = WorkspaceDiffersFromDevice(data_, state_.Online);
    if (differs == DataStatusRed)
        return;
    DataStatusRed = differs;
    display.SetDataStatusPicture(differs ? QStringLiteral("RedPoint") : QStringLiteral("GreenPoint"));
}

void DisplayRefresh::refreshWindows(shell::MonitorDisplay& display)
{
    if (auto* com = loaded<shell::ComForm>(display, FormId::VOKComFrm))
        com->PaintCompareColors();
    if (auto* module = loaded<shell::ModuleForm>(display, FormId::NerxModuleFrm))
        module->PaintCompareColors();
    if (auto* axes = loaded<shell::AxesForm>(display, FormId::NerxAxesFrm)) {
        // Both selections are brought into range before the window paints. With an axes number of
        // 2, a selected axis 2 falls back to 0.
        if (axes->SelectedAxis < 0 || axes->SelectedAxis >= data_.WorkspaceModul.AxesNum
            || axes->SelectedAxis >= kAxisRecords)
            axes->SelectedAxis = 0;
        if (axes->SelectedProf < 0 || axes->SelectedProf >= kProfileSlots)
            axes->SelectedProf = 0;
        axes->PaintCompareColors();
    }
    if (auto* values = loaded<shell::UserValueForm>(display, FormId::UserValueFrm))
        values->PaintCompareColors();

    showDateTime(display);
    if (auto* com = loaded<shell::ComForm>(display, FormId::VOKComFrm))
        com->RefreshErrorHistories();
    refreshStatus(display);

    skipOnFailure([&] {
        if (auto* values = loaded<shell::UserValueForm>(display, FormId::UserValueFrm); values && state_.Online)
            values->ShowActualValues();
    });
    // Guarded one axis at a time, so a failing tuning window does not keep the others from being
    // refreshed.
    for (int axis = 0; axis < kTunedAxes; ++axis)
        skipOnFailure([&] { refreshTuningWindow(display, axis); });
}

void DisplayRefresh::showDateTime(shell::MonitorDisplay& display)
{
    const QDateTime now = now_();
    // The panel texts are set only when the day or the minute changes, not on each tick.
    if (now.date().day() != LastDay) {
        display.SetPanelText(QStringLiteral("Date"), now.toString(QStringLiteral("dd.MM.yyyy")));
        LastDay = now.date().day();
    }
    if (now.time().minute() != LastMinute) {
        display.SetPanelText(QStringLiteral("Time"), now.toString(QStringLiteral("hh:mm")));
        LastMinute = now.time().minute();
    }
}

void DisplayRefresh::refreshStatus(shell::MonitorDisplay& display)
{
    auto* module = loaded<shell::ModuleForm>(display, FormId::NerxModuleFrm);
    auto* axes = loaded<shell::AxesForm>(display, FormId::NerxAxesFrm);
    if (state_.DeviceProfile != 0) {
        if (module)
            module->RefreshStatus();
        for (FormId io : {FormId::DOFrm, FormId::DIFrm})
            if (auto* window = loaded<shell::SubsystemForm>(display, io))
                window->Refresh_Form();
        if (axes)
            axes->RefreshStatus();
        return;
    }
    // A device of another type has no module status words.
    actual_.ModulStatus1 = 0;
    actual_.ModulStatus2 = 0;
    if (module)
        module->ClearStatus();
    if (axes)
        axes->ClearStatus();
    // Nor error and warning words of the axis the axis window shows, open or not.
    const auto* axisWindow = static_cast<const shell::AxesForm*>(display.form(FormId::NerxAxesFrm));
    const int shown = axisWindow ? axisWindow->SelectedAxis : 0;
    // The selection is corrected only while the window is active, so a closed one may still hold
    // an index outside the records.
    if (shown >= 0 && shown < kAxisRecords) {
        AxisActual& words = actual_.Axis[static_cast<std::size_t>(shown)];
        words.ErrorRegister = 0;
        words.WarningRegister = 0;
    }
}

void DisplayRefresh::refreshTuningWindow(shell::MonitorDisplay& display, int axis)
{
    shell::TuningForm& tuning = display.ensureTuningWindow(axis);
    tuning.CommOK = state_.DeviceProfile != 0;
    // The presses are cleared before the axis window is opened, so each is acted on once; a press
    // for an axis beyond the workspace's number is dropped.
    if (tuning.ErrorLEDpressed || tuning.AxisOnLEDpressed) {
        tuning.ErrorLEDpressed = false;
        tuning.AxisOnLEDpressed = false;
        if (axis < data_.WorkspaceModul.AxesNum) {
            shell::AxesForm& axes = display.axesWindow();
            // Selected before Refresh_Form, so that the window is refreshed for this axis.
            axes.SelectedAxis = axis;
            display.ShowNormalSize(FormId::NerxAxesFrm);
            axes.HasFocus = true;
            axes.ShowActualValuesPage();
            axes.Refresh_Form();
            display.focusWindow(FormId::NerxAxesFrm);
        }
    }
    // The presses above are handled even when the window is inactive or CommOK is false; the
    // values need both.
    if (!tuning.Active() || !tuning.CommOK)
        return;
    AxisData& device = data_.DeviceAxes[static_cast<size_t>(axis)];
    // Each value is guarded alone, so one that fails does not stop the rest of the table.
    for (const TuningValue& value : kTuningValues)
        skipOnFailure([&] { tuning.GetValue(shell::axisKey(value.key, axis), device.*value.field); });
    tuning.OPMODE = state_.NodeState;
}

void installDisplayRefresh(ActualData& actual, shell::ModelData& data, shell::SharedState& state)
{
    static std::unique_ptr<DisplayRefresh> refresh;
    // The static pointer owns the refresh, because the shell is handed only a raw pointer to it.
    refresh = std::make_unique<DisplayRefresh>(state, data, actual);
    shell::installDisplayRefresh(refresh.get());
}

} // namespace korvane::monitor
