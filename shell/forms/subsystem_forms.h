#pragma once
// The windows of the other subsystems as the main window sees them: what it
// opens from its menus, tool bar and status bar, and the public members it
// sets or calls. Each subsystem installs a factory for its real window
// (installFormFactory); until then a stand-in window answers.

#include "shell/core/neighbour_services.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace korvane::shell {

enum class FormId {
    VOKComFrm,       // communication window (child, toggled)
    NerxModuleFrm,   // module window (child, toggled)
    NerxAxesFrm,     // axis window (child)
    UserValueFrm,    // user-defined values (child, toggled)
    TransferFrm,     // project transfer (child, toggled)
    DIFrm,           // digital inputs
    DOFrm,           // digital outputs
    RecGraphicFrm,   // message recorder
    RecMsgDefFrm,    // record message definition (modal)
    VOKStartupFrm,   // axis start-up
    ErrorFrm,        // SDO error list
    ComFrm,          // communication setup
    OPModeFrm,       // NMT command
    TuningFrm,       // tuning window of one axis (one instance per axis)
};
inline constexpr int kFormIdCount = 14;

QString formName(FormId id);
// Child windows live in the main window's MDI area; the others are windows
// of their own.
bool isChildForm(FormId id);
// Shown modally.
bool isModalForm(FormId id);

// Active() is true from the window's load to its unload; Refresh_Form()
// re-reads every control from the shared data.
class SubsystemForm : public RefreshableForm {
public:
    // The window itself (a QDialog for the modal ones).
    virtual QWidget* widget() = 0;
    // Set while the window is the active child window.
    bool HasFocus = false;
};

class AxesForm : public SubsystemForm {
public:
    int SelectedAxis = 0;
    // Shows the first page of the window's tab control.
    virtual void ShowFirstPage() = 0;
    virtual void ActualizeProfileGrid() = 0;
};

class TuningForm : public SubsystemForm {
public:
    QString AxisTitle;
    double Commtmout = 0.0;   // seconds
    int Axis = 0;
    int TxPDO = 0;
    int RxPDO = 0;
    // Applies the members above to the window.
    virtual void ApplySettings() = 0;
};

class ComForm : public SubsystemForm {
public:
    virtual void SearchDevice(bool silent) = 0;
};

class TransferForm : public SubsystemForm {
public:
    // Recounts the selected project files.
    virtual void ProjectFileList_Click() = 0;
};

class ComSetupForm : public SubsystemForm {
public:
    // The node-ID and bit-rate change button.
    virtual void SetChangeParamEnabled(bool enabled) = 0;
};

using FormFactory = std::function<std::unique_ptr<SubsystemForm>()>;

// Installs the real window of a subsystem; an empty factory puts the
// stand-in back. Windows already created are not replaced.
void installFormFactory(FormId id, FormFactory factory);
std::unique_ptr<SubsystemForm> createForm(FormId id);

} // namespace korvane::shell
