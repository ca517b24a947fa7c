#pragma once
// TuningFrm: the tuning window of one axis. It chooses the axis's
// motion-control mode, current-control gain factor, shape and velocity or
// torque command in the device, switches the axis on and off, and holds the
// gain, filter and set-value parameters of the three process-data modes in
// its 25 parameter fields. Each activation reads them from the device again.
// The main window keeps one instance per axis for the program's run, so the
// settings outlive the window's closing.

#include "monitor/due_cycles.h"
#include "shell/core/shared_state.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"
#include "startup_tuning/cycle_grid_edit.h"
#include "startup_tuning/tuning_cycles.h"
#include "startup_tuning/tuning_fields.h"
#include "startup_tuning/tuning_link.h"
#include "startup_tuning/tuning_process_data.h"
#include "startup_tuning/tuning_settings.h"
#include "startup_tuning/unread_fields.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace korvane::startup_tuning {

class TuningFrm : public shell::ChildWindow, public shell::TuningForm {
    Q_OBJECT
public:
    static constexpr int LedCount = 7;
    static constexpr int ActualLabelCount = 5;
    static constexpr int ModePageCount = 3;

    // The timer's tick also runs among `cycles`, so a long poll pass does not
    // hold it up; `shared` says which axis is being auto-phased.
    TuningFrm(monitor::DueCycles& cycles, const shell::SharedState& shared);
    ~TuningFrm() override;

    QWidget* widget() override { return this; }
    // From the end of the first activation to the unload.
    bool Active() const override { return active_; }
    // Its "TxPDO on" pressed, or its switch-off not confirmed.
    bool SendsProcessData() const override;
    void Refresh_Form() override {}
    // The members take effect at the window's next activation.
    void ApplySettings() override {}
    void GetValue(std::int32_t key, std::int32_t& value) override;
    // Whether the window holds the object `key` of its axis: while it is
    // active the display refresh copies the value into the device image each tick.
    bool holdsValue(std::int32_t key) const;

    // Whether Motor ON is pressed.
    bool switchedOn() const { return settings_.OnState != 0; }

    // An NMT command is about to take the node out of operational: the axis
    // is withdrawn as process data going off does and Motor ON released, and
    // the node counts as not operational until NodeStateShown.
    void NodeLeavingOperational();
    // The node took a reset node: the drive runs the velocity or torque
    // command of its memory, so the window's is written again before its
    // next command.
    void NodeReset();
    void NodeStateShown() { nodeLeaving_ = false; }

    // The tuning site file last loaded or saved.
    QString LastFilename;

    const TuningSettings& settings() const { return settings_; }
    std::int32_t TxtState(int i) const { return txtState_.at(static_cast<std::size_t>(i)); }
    QLineEdit* Txt(int i) const { return fields_.at(static_cast<std::size_t>(i)); }
    QLabel* Lbl4() const { return commandUnit_; }
    QComboBox* ModeCbo() const { return mode_; }
    QComboBox* ParamGainFCbo() const { return gainFactor_; }
    QComboBox* ShapeCbo() const { return shape_; }
    QComboBox* Mode0VelTrqCbo() const { return velTrq_; }
    QComboBox* Mode0RefCbo() const { return refModes_[0]; }
    QComboBox* Mode1RefCbo() const { return refModes_[1]; }
    QComboBox* Mode2ProfCbo() const { return profiles_; }
    QPushButton* OnChk() const { return on_; }
    QPushButton* TxPDOon() const { return txPdoOn_; }
    QCheckBox* Mode0InterEnbChk() const { return interpolation_[0]; }
    QCheckBox* Mode1InterEnbChk() const { return interpolation_[1]; }
    QCheckBox* Mode2PosValidChk() const { return positionValid_; }
    QCheckBox* CycleOnChk(int mode) const { return cycleOn_.at(static_cast<std::size_t>(mode)); }
    QTabWidget* ModeSSTab() const { return pages_; }
    QLabel* LED(int i) const { return leds_.at(static_cast<std::size_t>(i)); }
    QLabel* LEDLbl(int i) const { return ledCaptions_.at(static_cast<std::size_t>(i)); }
    QLabel* ActualLbl(int i) const { return actuals_.at(static_cast<std::size_t>(i)); }
    QTimer* PLCTimer() const { return plcTimer_; }
    // The last command the library took.
    const PdoFrame& LastTxPdo() const { return processData_.LastTxPdo(); }
    // The key of a page's tab picture: "on" or "off".
    QString tabPicture(int page) const;

    // The cycle grid of a mode: row 0 the header, column 0 the row number.
    QTableWidget* CycleGrid(int mode) const { return grids_.at(static_cast<std::size_t>(mode)); }
    // The cell editor of a mode's grid, shown over the cell being edited.
    QLineEdit* CycleGridtxt(int mode) const { return cellEditors_.at(static_cast<std::size_t>(mode)); }
    const CycleGridEdit& cycleGridEdit(int mode) const { return edits_.at(static_cast<std::size_t>(mode)); }
    QPushButton* Btn(int index) const { return fileButtons_.at(static_cast<std::size_t>(index)); }

    // The exchange with the axis: its reply, the command of the selected mode.
    // True when a new reply was taken.
    bool GetRxPDO();
    void PutTxPDO();
    // A tuning site file; an empty file asks for one, an empty section is
    // the default one.
    void Load(QString file = {}, const QString& section = {});
    void Save(QString file = {}, const QString& section = {});

public slots:
    void Form_Activate();
    // Every 200 ms while the window is loaded.
    void PLCTimer_Timer();
    void Txt_LostFocus(int index);
    void Txt_GotFocus(int index);
    void LED_Click(int index);
    void OnChk_Click();
    // Process data released: an axis the last command switched on is switched off.
    void TxPDOon_Click();
    void Mode0InterEnbChk_Click();
    void Mode1InterEnbChk_Click();
    void Mode2PosValidChk_Click();
    void Mode0RefCbo_Click();
    void Mode1RefCbo_Click();
    void Mode2ProfCbo_Click();
    void CycleOnChk_Click(int mode);
    // The choices write to the device as the user's would.
    void Btn_Click(int index);
    void ModeCbo_Click() { chooseMode(true); }
    void ParamGainFCbo_Click() { chooseGainFactor(true); }
    void ShapeCbo_Click() { chooseShape(true); }
    void Mode0VelTrqCbo_Click() { chooseCommand(true); }

protected:
    void loading() override;
    void activated() override { Form_Activate(); }
    void unloading() override;
    // An axis not seen off is named and owed its disable.
    void unloadingBrokenOff() override;
    // The axis switched off and seen off before the window goes.
    bool closingQuestion() override { return switchOff(true); }
    // The parameter fields use Escape themselves.
    bool keepsEscape(const QWidget* control) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sends the last command once more without its enable when it had the
    // axis on, and releases Motor ON then: true.
    bool withdrawEnable();
    // Withdraws the enabling command (or repeats the disable of an axis not
    // yet seen off) and waits for the reply showing the axis off. With `ask`,
    // an axis not seen off is asked about: false when the user keeps the
    // window; without, it is listed in the SDO error list.
    bool switchOff(bool ask);
    // The axis commanded off without a reply showing it: lamp and status line.
    void setOffUnconfirmed(bool unconfirmed);
    // Whether the reply just taken that shows the axis off is the module's at the node.
    bool offSeenAtModule();
    // Motor ON and process data on again end that state, and take over a
    // disable owed to the axis: the user's command is in charge.
    void takeOverFromUnconfirmedOff();
    // The drive does not have the velocity or torque command chosen: the
    // enabling command is withdrawn as above and Motor ON released.
    void switchOffForCommand();
    // Writes a velocity or torque command choice, reading the drive's value
    // back into it; true when the drive took it.
    bool writeCommand(std::int32_t& command);
    QWidget* buildPage(int mode);
    void buildLamps(QWidget* area);
    QLineEdit* addField(int index, const QString& tip);
    void fieldChanged(int index);
    // A key at a parameter field; true when the field used it.
    bool fieldKey(int index, const QKeyEvent& key);
    // A key at a list; true when the window used it.
    bool listKey(const QKeyEvent& key);
    // Sets a field's text as the window writes it.
    void showFieldTexts(int index);
    // The fields still unread, once the device counts as connected; not
    // one the user is typing into.
    void readFieldsStillUnread();

    // The handlers of the lists that write to the device. `writeBack` false
    // chooses without writing: for a value the activation could not read.
    // Ends every cycle unless `keepCycles` (the mode shown was chosen again).
    void chooseMode(bool writeBack, bool keepCycles = false);
    void chooseGainFactor(bool writeBack);
    void chooseShape(bool writeBack);
    void chooseCommand(bool writeBack);
    // Sets a list's selection or a box's value from code and runs its
    // handler, as a user's choice would; false (nothing run) for an entry
    // the list does not have.
    bool select(QComboBox* box, std::int32_t entry, const std::function<void()>& handler);
    void setBox(QAbstractButton* box, bool checked, const std::function<void()>& handler);
    void showModePage();
    void showReply();
    // Fills a cycle grid from its table.
    void showCycleGrid(int mode);
    void SelectGridRow(QTableWidget* grid, int row);
    // The row-number column at its width, the others sharing the rest, and
    // the "ON" box over the header cell of the row-number column.
    void layoutCycleGrid(int mode);
    // A key on a grid; true when the grid used it.
    bool gridKey(int mode, const QKeyEvent& key);
    // A key in a grid's cell editor; true when the editor used it.
    bool cellEditorKey(int mode, const QKeyEvent& key);
    void openCellEditor(int mode, CycleGridEdit::Opening opening, QChar typed = {});
    // Stores an open edit (the grid's current cell moving, the grid or the
    // editor's focus changing) and hides the editor.
    void commitCellEdit(int mode);
    // The editor, the edited cell and the grid's cursor as the edit state has them.
    void showCellEdit(int mode);
    // The grid's current cell and selection, as the user left them, into the edit state.
    void followGrid(int mode);
    // The edit state's current cell and selection onto the grid.
    void placeGridCursor(int mode);
    // Writes the fields, the command and the choices of loaded settings to the axis.
    void download();
    // With process data in mode 0, a loaded velocity or torque command that
    // the drive does not have is written before the loaded values are taken;
    // refused, `loaded` keeps the window's choice and set values, on which
    // the axis runs on.
    void writeLoadedCommand(TuningSettings& loaded);
    void showLoadLevels();
    // Why the axis's receive PDO does not take the commands sent on TxPDO,
    // if it does not: the axis is then not switched on.
    std::optional<QString> commandRouteRefusal();
    // The route read from the module: refused, Motor ON is released with the
    // reason; taken, the commands go out on it until one cannot.
    bool routeTakesCommands();
    // A message under the window's title with an OK button.
    void warn(const QString& text);
    bool IsPdoActive() const { return settings_.SelectedMode < 3 && CommOK; }
    TuningLink link() const { return {Axis, Commtmout}; }
    // The link while a device is connected, else null.
    const TuningLink* connectedLink(const TuningLink& link) const { return CommOK ? &link : nullptr; }

    monitor::DueCycles& dueCycles_;
    monitor::DueCycles::Key dueKey_;
    const shell::SharedState& shared_;
    TuningSettings settings_;
    TuningProcessData processData_;
    std::array<std::int32_t, TuningFieldCount + 1> txtState_{};
    UnreadFields unread_;
    QString savedText_;
    bool active_ = false;
    // Kept by the user with its switch-off not seen: the disable goes out
    // again each tick until a reply shows the axis off.
    bool offUnconfirmed_ = false;
    // The axis's route was read since the last tick that sent no enabling
    // command: the next one may go out without reading it again.
    bool routeRead_ = false;
    // Set from an NMT command that takes the node out of operational until the poll shows its state again.
    bool nodeLeaving_ = false;
    bool modeBusy_ = false;
    bool gainFactorBusy_ = false;
    bool shapeBusy_ = false;
    bool commandBusy_ = false;

    QComboBox* mode_ = nullptr;
    QPushButton* on_ = nullptr;
    QPushButton* txPdoOn_ = nullptr;
    QComboBox* gainFactor_ = nullptr;
    std::array<QLineEdit*, TuningFieldCount> fields_{};
    QLabel* commandUnit_ = nullptr;
    std::array<QLabel*, ActualLabelCount> actuals_{};
    std::array<QLabel*, LedCount> leds_{};
    std::array<QLabel*, LedCount> ledCaptions_{};
    QTabWidget* pages_ = nullptr;
    QComboBox* velTrq_ = nullptr;
    std::array<QComboBox*, 2> refModes_{};
    std::array<QCheckBox*, 2> interpolation_{};
    QCheckBox* positionValid_ = nullptr;
    std::array<QCheckBox*, ModePageCount> cycleOn_{};
    QComboBox* shape_ = nullptr;
    QComboBox* profiles_ = nullptr;
    QTimer* plcTimer_ = nullptr;
    std::array<QPushButton*, 2> fileButtons_{};
    std::array<QTableWidget*, ModePageCount> grids_{};
    std::array<QLineEdit*, ModePageCount> cellEditors_{};
    std::array<CycleGridEdit, ModePageCount> edits_{CycleGridEdit(0), CycleGridEdit(1), CycleGridEdit(2)};
    // The window moves a grid's cursor: the grid's signals are not the user's moves.
    bool placingCursor_ = false;
    // While Load or Save holds CommOK cleared: the value it keeps (else false).
    bool heldCommOk_ = false;
    std::array<CycleProgress, ModePageCount> cycles_{};
};

} // namespace korvane::startup_tuning
