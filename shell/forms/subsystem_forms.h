#pragma once
// The windows of the other subsystems as the main window sees them: what it
// opens from its menus, tool bar and status bar, and the public members it
// sets or calls. Each subsystem installs a factory for its real window
// (installFormFactory); until then a stand-in window answers (createForm,
// with the stand-ins in stand_in_forms.h).

#include "shell/core/form_id.h"
#include "shell/core/neighbour_services.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace korvane::shell {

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
    // Whether the window sends process data to the connected device now
    // (the windows that drive it), still has to see a switch-off confirmed
    // there, or holds a load-level protection off there: all need the node,
    // rate and port to stay.
    virtual bool SendsProcessData() const { return false; }
};

// The display refresh calls the members below once per tick while the window
// is loaded; each paints from the shared data and touches no device.

class AxesForm : public SubsystemForm {
public:
    int SelectedAxis = 0;   // 0 to 3; the display refresh keeps it below the axes number
    int SelectedProf = 0;   // profile slot shown, 0 to 3
    // Shows the first page of the window's tab control.
    virtual void ShowFirstPage() = 0;
    virtual void ActualizeProfileGrid() = 0;
    // Marks the fields of SelectedAxis whose workspace value differs from the device's.
    virtual void PaintCompareColors() = 0;
    // Error and warning lists, actual values and auto-phasing of SelectedAxis
    // while a module of a known type is connected.
    virtual void RefreshStatus() = 0;
    // Empties the status lists while no module of a known type is connected.
    virtual void ClearStatus() = 0;
    // Opens the window at normal size on its actual-value page.
    virtual void ShowActualValuesPage() = 0;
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

    // Set by the display refresh: process data only while a module of a
    // known type is connected; the node's NMT state.
    bool CommOK = false;
    std::int32_t OPMODE = 0;
    // Set by a click on the status LEDs, consumed by the display refresh.
    bool ErrorLEDpressed = false;
    bool AxisOnLEDpressed = false;
    // The window's current value of a tuning object of its axis; any other
    // key leaves value unchanged.
    virtual void GetValue(std::int32_t key, std::int32_t& value) = 0;
};

class ComForm : public SubsystemForm {
public:
    virtual void SearchDevice(bool silent) = 0;
    // Marks the communication-profile fields that differ from the device's.
    virtual void PaintCompareColors() = 0;
    // The two error-history grids and the emergency tab's picture.
    virtual void RefreshErrorHistories() = 0;
};

class ModuleForm : public SubsystemForm {
public:
    // Marks the module fields that differ from the device's.
    virtual void PaintCompareColors() = 0;
    // Status lists and device clock while a module of a known type is connected.
    virtual void RefreshStatus() = 0;
    // Empties the status lists while none is.
    virtual void ClearStatus() = 0;
};

class UserValueForm : public SubsystemForm {
public:
    // Marks the read-writeable list when a value differs from the device's.
    virtual void PaintCompareColors() = 0;
    // The values the poll read into the actual-value list.
    virtual void ShowActualValues() = 0;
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

// Explains one entry of an error history. The communication window opens it
// below itself and hands it the entries the user selects.
class EmergencyDecoderForm : public SubsystemForm {
public:
    std::int32_t LeftStartup = 0;   // twips, applied when the window loads
    std::int32_t TopStartup = 0;
    // Non-zero when the module's and axes' meanings of the additional bytes apply.
    std::int32_t IsVOKDevice = 0;
    // listIndex: 1 an emergency message, 0 an entry of the pre-defined error field.
    virtual void SetEmergencyError(std::int32_t errorCode, std::uint8_t errorRegister,
                                   const std::array<std::uint8_t, 6>& data, std::int32_t listIndex) = 0;
};

class ErrorListForm : public SubsystemForm {
public:
    // Appends the row of the newest entry of the SDO error list.
    virtual void AddErrorToErrGrd() = 0;
    // Whether the newest entry of the SDO error list opens the closed window.
    virtual bool OpensForNewestError() { return true; }
};

using FormFactory = std::function<std::unique_ptr<SubsystemForm>()>;

// Installs the real window of a subsystem; an empty factory puts the
// stand-in back. Windows already created are not replaced.
void installFormFactory(FormId id, FormFactory factory);
// The factory installed for `id`; empty while the stand-in answers.
const FormFactory& installedFormFactory(FormId id);

} // namespace korvane::shell
