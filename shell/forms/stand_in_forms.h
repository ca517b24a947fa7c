#pragma once
// Empty windows standing in for the subsystems not built yet. They carry the
// public members the main window uses and do nothing with them.

#include "shell/forms/subsystem_forms.h"

#include <QDialog>
#include <QWidget>

namespace korvane::shell {

// Tracks load and unload like a real window: Active from the first show to
// the close.
template <typename Base, typename Interface>
class StandInWindow : public Base, public Interface {
public:
    explicit StandInWindow(FormId id)
    {
        Base::setObjectName(formName(id));
        Base::setWindowTitle(formName(id));
        // Closing only hides the window. The object belongs to the std::unique_ptr it was created
        // in, so Qt deleting it on close would free it twice.
        Base::setAttribute(Qt::WA_DeleteOnClose, false);
        Base::resize(400, 260);
    }
    // SubsystemForm is no QWidget, so callers reach the Qt side through this.
    QWidget* widget() override { return this; }
    bool Active() const override { return active_; }
    void Refresh_Form() override {}

protected:
    void showEvent(QShowEvent* event) override
    {
        // Set again on each show, so a window reopened after a close is Active once more.
        active_ = true;
        Base::showEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Only a close clears the flag; hide() alone leaves the window Active.
        active_ = false;
        Base::closeEvent(event);
    }

private:
    bool active_ = false;
};

using StandInForm = StandInWindow<QWidget, SubsystemForm>;
using StandInModalForm = StandInWindow<QDialog, SubsystemForm>;

class StandInAxesForm : public StandInWindow<QWidget, AxesForm> {
public:
    StandInAxesForm() : StandInWindow(FormId::NerxAxesFrm) {}
    void ShowFirstPage() override {}
    void ActualizeProfileGrid() override {}
    void PaintCompareColors() override {}
    void RefreshStatus() override {}
    void ClearStatus() override {}
    void ShowActualValuesPage() override {}
};

class StandInTuningForm : public StandInWindow<QWidget, TuningForm> {
public:
    StandInTuningForm() : StandInWindow(FormId::TuningFrm) {}
    // AxisTitle replaces the form name as title, so it must be set before the call.
    void ApplySettings() override { setWindowTitle(AxisTitle); }
    // Leaves the value as the caller set it, as for an unknown key.
    void GetValue(std::int32_t, std::int32_t&) override {}
};

class StandInComForm : public StandInWindow<QWidget, ComForm> {
public:
    StandInComForm() : StandInWindow(FormId::VOKComFrm) {}
    void SearchDevice(bool) override {}
    void PaintCompareColors() override {}
    void RefreshErrorHistories() override {}
};

class StandInModuleForm : public StandInWindow<QWidget, ModuleForm> {
public:
    StandInModuleForm() : StandInWindow(FormId::NerxModuleFrm) {}
    void PaintCompareColors() override {}
    void RefreshStatus() override {}
    void ClearStatus() override {}
};

class StandInUserValueForm : public StandInWindow<QWidget, UserValueForm> {
public:
    StandInUserValueForm() : StandInWindow(FormId::UserValueFrm) {}
    void PaintCompareColors() override {}
    void ShowActualValues() override {}
};

class StandInTransferForm : public StandInWindow<QWidget, TransferForm> {
public:
    StandInTransferForm() : StandInWindow(FormId::TransferFrm) {}
    void ProjectFileList_Click() override {}
};

class StandInComSetupForm : public StandInWindow<QWidget, ComSetupForm> {
public:
    StandInComSetupForm() : StandInWindow(FormId::ComFrm) {}
    void SetChangeParamEnabled(bool) override {}
};

class StandInEmergencyDecoderForm : public StandInWindow<QWidget, EmergencyDecoderForm> {
public:
    StandInEmergencyDecoderForm() : StandInWindow(FormId::CANErrorFrm) {}
    void SetEmergencyError(std::int32_t, std::uint8_t, const std::array<std::uint8_t, 6>&, std::int32_t) override {}
};

class StandInErrorListForm : public StandInWindow<QWidget, ErrorListForm> {
public:
    StandInErrorListForm() : StandInWindow(FormId::ErrorFrm) {}
    void AddErrorToErrGrd() override {}
};

// Ignores installed factories; the caller owns the result.
std::unique_ptr<SubsystemForm> createStandInForm(FormId id);
// The installed window of `id`, or its stand-in.
std::unique_ptr<SubsystemForm> createForm(FormId id);

} // namespace korvane::shell
