#pragma once
// VOKStartupFrm: the start-up window. For each of up to three axes a torque,
// a velocity and a step-response mode with their set values, a torque limit,
// the drive's load-level protection and an on switch; the set values reach
// the drives through the process-data cycle its cycle timer runs, while its
// refresh timer shows the actual values, two lamps per axis and the node's
// state. It also queues the NMT commands and opens the hardware definition.

#include "comm/comm_state.h"
#include "comm/held_objects.h"
#include "monitor/device_actual.h"
#include "monitor/due_cycles.h"
#include "shell/core/compare_value.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"
#include "startup_tuning/startup_pdo_cycle.h"

#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvane::startup_tuning {

// What the window reaches of the other windows.
struct StartupWindowLinks {
    // Whether the tuning window of an axis is open (from its first activation to its unload).
    std::function<bool(int axis)> tuningActive;
    // The axis window on the actual values of an axis.
    std::function<void(int axis)> showAxis;
    // The hardware definition, modal.
    std::function<void(QWidget* parent)> showHardwareDefinition;
};

class VOKStartupFrm : public shell::ChildWindow, public shell::SubsystemForm {
    Q_OBJECT
public:
    static constexpr int AxisCount = StartupPdoCycle::AxisCount;
    static constexpr int ModeButtonCount = 4;

    // The cycle timer's cycle also runs among `cycles`, so a long poll pass does not hold it up.
    VOKStartupFrm(shell::ModelData& model, shell::SharedState& shared, const monitor::ActualData& actual,
                  comm::NmtQueue& nmt, monitor::DueCycles& cycles, StartupWindowLinks links);
    ~VOKStartupFrm() override;

    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    // Any axis's process data on, or its switch-off not confirmed.
    bool SendsProcessData() const override;
    void Refresh_Form() override {}

    // Controls by their index: b + k with b = 10 (axis + 1).
    QLineEdit* AxisTxt(int index) const { return texts_.at(index); }
    QRadioButton* AxisOpt(int index) const { return options_.at(index); }
    QLabel* AxisLbl(int index) const { return labels_.at(index); }
    QLabel* LED(int index) const { return leds_.at(index); }
    QPushButton* OnChk(int index) const { return onBoxes_.at(index); }
    QCheckBox* LoadLevelProtectionChk(int index) const { return protectionBoxes_.at(index); }
    QGroupBox* Frame(int n) const { return frames_.at(static_cast<std::size_t>(n)); }
    // The colour code of an axis frame's caption (n = 1..3).
    shell::ColorCode FrameCaptionColor(int n) const { return captionColors_.at(static_cast<std::size_t>(n)); }
    QPushButton* ModeBtn(int i) const { return modeButtons_.at(static_cast<std::size_t>(i)); }
    QLabel* ModeLbl() const { return modeLabel_; }
    QPushButton* PDOOnChk(int axis) const { return pdoButtons_.at(static_cast<std::size_t>(axis)); }
    QLabel* Label1(int axis) const { return tuningLabels_.at(static_cast<std::size_t>(axis)); }
    QPushButton* HWdefineBtn() const { return hardwareButton_; }
    bool cycleRunning() const { return plcTimer_.isActive(); }
    const QTimer& cycleTimer() const { return plcTimer_; }
    const StartupPdoCycle& cycle() const { return cycle_; }
    int CurrentAxis() const { return currentAxis_; }
    // What the window holds of an axis while it drives it: the
    // VelocityTorqueMode of an axis it has on, and the load-level scales
    // while it holds the protection off.
    std::vector<comm::HeldObject> heldObjects(int axis) const;

    // Whether the axis's (O)n is pressed.
    bool switchedOn(int axis) const { return cycle_.axis(axis).AxisState != AxisOff; }

    // An NMT command is about to take the node out of operational: every axis
    // is withdrawn as process data going off does and its (O)n released, and
    // the node counts as not operational until NodeStateShown.
    void NodeLeavingOperational();
    // A reset node was sent to the node: the module may have reset and run
    // its protection from its memory, or not have heard it; a protection
    // this window holds off stays held until the module takes it back.
    void NodeReset();
    void NodeStateShown() { nodeLeaving_ = false; }

public slots:
    void Form_Activate();
    void AxisOpt_Click(int index);
    void AxisTxt_GotFocus(int index);
    void AxisTxt_LostFocus(int index);
    void OnChk_Click(int index);
    void LoadLevelProtectionChk_Click(int index);
    void PDOOnChk_Click(int axis);
    void ModeBtn_Click(int index);
    void LED_Click(int index);
    void HWdefineBtn_Click();
    void PLCTimer_Timer();
    void RefreshTimer_Timer();

signals:
    // After each process-data cycle, with the time it began (comm's host clock).
    void cycleRan(double began);

protected:
    void loading() override;
    // The layout follows the workspace's axes number at every activation.
    void activated() override { Form_Activate(); }
    bool closingQuestion() override { return Form_QueryUnload(); }
    void unloading() override;
    // An axis not seen off is named and owed its disable, a protection held
    // off is owed: the ending names what no module took back.
    void unloadingBrokenOff() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* buildAxisFrame(int n);
    QWidget* buildDeviceModeFrame();
    QWidget* buildModuleFrame();
    bool knownModule() const { return shared_.DeviceProfile != 0; }
    int deviceAxes() const;
    // Whether the axis's tuning window is open: it then takes the axis's process data and mode.
    bool tuningDrives(int axis) const;
    // Whether the cycle reads the axis's replies: not while its tuning window
    // does, unless this window's own switch-off of it waits for one.
    bool readsReply(int axis) const;
    // Whether the axis is being auto-phased; says so when it is.
    bool refusedWhilePhasing(int axis) const;
    // The closing question; false when the user keeps the window.
    bool Form_QueryUnload();
    // The axes that are on with their process data running.
    std::vector<int> activeAxes() const;
    // Those and the axes still switching off unconfirmed.
    std::vector<int> axesToSwitchOff() const;
    // Switches those axes off: each disabling command out first (one frame,
    // no answer needed), then the protection back on, process data off, and
    // the wait for each axis's reply showing it off. With `ask`, a failed
    // protection write shows its box and an axis not seen off is asked about;
    // false when the user keeps the window then. Without, both are listed in
    // the SDO error list.
    bool switchAxesOff(const std::vector<int>& axes, bool ask);
    // The wait for one axis's off reply; false when the user keeps the window.
    bool awaitOff(int axis, bool ask);
    // Gives up an axis without closing: its command withdrawn, the
    // protection back on without a box.
    void giveUpAxis(int axis);
    // Alt+F1..F3 and the single-letter keys; true when the window used the key.
    bool Form_KeyDown(const QKeyEvent& key);
    bool selectFrame(int n);
    // A box's key besides typing; true when the box used it.
    bool AxisTxt_KeyDown(int index, const QKeyEvent& key);
    // Writes the axis's VelocityTorqueMode for a start-up mode; true when the
    // drive took it, which the process-data cycle then knows.
    bool writeMode(int axis, std::int32_t mode);
    // The axis's mode is not in its drive: process data goes off for the
    // axis (withdrawing an enabling command) and "(O)n" is released.
    void switchOffForMode(int axis);
    // Sets a box from code without running its handler.
    static void setQuietly(QAbstractButton* box, bool checked);
    // Puts the load-level protection of an axis back on and unticks its
    // "(D)isabled" once the module took it; a failure (an error raised in
    // the middle of the write too) is in the SDO error list and, with
    // `showFailure`, in a box, and leaves the protection pending.
    void restoreProtection(int axis, bool showFailure);
    // A pending protection is tried again, at most every few seconds while
    // the module is known.
    void retryPendingProtection();
    // Closing, the window lets go of an axis's protection held off: the
    // module is owed it.
    void oweHeldProtection(int axis);
    // An axis on with its process data takes over a disable owed to it.
    void takeOverWhenDriven(int axis);
    // The status line while an axis's switch-off is not confirmed.
    void showUnconfirmed();
    void showCaptionColor(int n, shell::ColorCode code);
    void showLamps(int axis);
    void startCycle();
    void stopCycle();
    shell::StartupAxisSetting& setting(int axis) { return model_.StartupSettings.at(static_cast<std::size_t>(axis)); }

    shell::ModelData& model_;
    shell::SharedState& shared_;
    const monitor::ActualData& actual_;
    comm::NmtQueue& nmt_;
    monitor::DueCycles& dueCycles_;
    monitor::DueCycles::Key dueKey_;
    StartupWindowLinks links_;
    StartupPdoCycle cycle_;
    int currentAxis_ = -1;
    // Set from an NMT command that takes the node out of operational until the poll shows its state again.
    bool nodeLeaving_ = false;
    int lastAxesNum_ = 0;
    bool unconfirmedShown_ = false;
    // Per axis: the protection this window switched off, given back but not
    // yet taken by the module. It stays held (a Store refuses to keep it)
    // until a write of it succeeds.
    std::array<bool, AxisCount> protectionPending_{};
    double protectionTriedAt_ = 0;
    QTimer plcTimer_;
    QTimer refreshTimer_;

    std::map<int, QLineEdit*> texts_;
    std::map<int, QRadioButton*> options_;
    std::map<int, QLabel*> labels_;
    std::map<int, QLabel*> leds_;
    std::map<int, QPushButton*> onBoxes_;
    std::map<int, QCheckBox*> protectionBoxes_;
    std::array<QGroupBox*, AxisCount + 1> frames_{};
    std::array<QLabel*, AxisCount + 1> captions_{};
    std::array<shell::ColorCode, AxisCount + 1> captionColors_{};
    std::array<QPushButton*, ModeButtonCount> modeButtons_{};
    QLabel* modeLabel_ = nullptr;
    std::array<QPushButton*, AxisCount> pdoButtons_{};
    std::array<QLabel*, AxisCount> tuningLabels_{};
    QPushButton* hardwareButton_ = nullptr;
};

} // namespace korvane::startup_tuning
