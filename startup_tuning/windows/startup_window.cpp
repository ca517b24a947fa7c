#include "startup_tuning/windows/startup_window.h"

#include "comm/can_is_open.h"
#include "comm/held_objects.h"
#include "comm/comm_host.h"
#include "comm/command_route.h"
#include "comm/nmt_command.h"
#include "comm/owed_to_modules.h"
#include "shell/core/can_objects.h"
#include "shell/core/nmt_commands.h"
#include "shell/core/object_key.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/client_area_placement.h"
#include "shell/ui/color_code.h"
#include "shell/ui/switch_button.h"
#include "shell/ui/text_width.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/window_services.h"
#include "startup_tuning/axis_off_reply.h"
#include "startup_tuning/startup_axis_writes.h"
#include "startup_tuning/startup_display.h"
#include "startup_tuning/startup_step_response.h"
#include "startup_tuning/startup_values.h"
#include "startup_tuning/tuning_activation.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

namespace korvane::startup_tuning {

namespace {

constexpr int kTimerInterval = 100;   // ms
// Set-value boxes: wide enough for "-32767"; rows close together: the three
// axis frames then fit beside one another in the main window.
constexpr int kValueWidth = 56;
constexpr int kSpacing = 4;

// Lamp colours.
constexpr shell::ColorCode kEnabledOn = 0x0000FF00;
constexpr shell::ColorCode kEnabledOff = 0x00004000;
constexpr shell::ColorCode kErrorOn = 0x000000FF;
constexpr shell::ColorCode kErrorOff = 0x00000040;
// Switched off without a reply showing it off.
constexpr shell::ColorCode kOffUnconfirmed = 0x0000FFFF;
// Frame captions and the selected frame.
constexpr shell::ColorCode kCaptionPdoOn = 0x0000C000;
constexpr shell::ColorCode kCaptionPdoOff = 0x000000C0;
constexpr shell::ColorCode kCaptionPlain = shell::ButtonTextColor;
constexpr shell::ColorCode kFrameSelected = 0x00E0E0E0;

constexpr std::int32_t kOperational = 5;
// Shown as "Undefined": the node is leaving operational and its new state is not yet known.
constexpr std::int32_t kStateUnknown = -1;

// Roles of the labels within an axis (index mod 10).
constexpr int kTorqueLbl = 0;
constexpr int kVelocityLbl = 1;
constexpr int kDriveLoadLbl = 2;
constexpr int kMotorLoadLbl = 3;
constexpr int kPositionLbl = 4;
// Lamps.
constexpr int kEnabledLed = 0;
constexpr int kErrorLed = 1;

const char* const kStartupTitle = "VOK-Startup Error";

int axisOf(int index) { return index / 10 - 1; }
int roleOf(int index) { return index % 10; }
int base(int axis) { return 10 * (axis + 1); }

QString modeFailure(std::int32_t mode)
{
    return mode == TorqueMode ? QStringLiteral("Could not set Torque Mode!") : QStringLiteral("Could not set Velocity Mode!");
}

void showError(const QString& text)
{
    shell::ui().messageBox({text, QString::fromLatin1(kStartupTitle), shell::MsgButtons::Ok, shell::MsgIcon::Critical});
}

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

QString tenths(std::int32_t value) { return startupLocale().toString(value / 10.0, 'f', 1); }

} // namespace

VOKStartupFrm::VOKStartupFrm(shell::ModelData& model, shell::SharedState& shared, const monitor::ActualData& actual,
                             comm::NmtQueue& nmt, monitor::DueCycles& cycles, StartupWindowLinks links)
    : model_(model), shared_(shared), actual_(actual), nmt_(nmt), dueCycles_(cycles),
      dueKey_(cycles.add([this] {
          PLCTimer_Timer();
          plcTimer_.start();   // the next tick a period after this run
      })),
      links_(std::move(links))
{
    setObjectName(QStringLiteral("VOKStartupFrm"));
    setWindowTitle(QStringLiteral("VOK-Startup"));
    setFrame(Frame::FixedDialogWithMinimise);

    // The device mode and the module above the three axes, every row close
    // together: the window fits the main window's client area at its first size.
    auto* top = new QHBoxLayout;
    top->setSpacing(kSpacing);
    top->addWidget(buildDeviceModeFrame());
    top->addWidget(buildModuleFrame(), 0, Qt::AlignTop);
    top->addStretch();
    auto* axes = new QHBoxLayout;
    axes->setSpacing(kSpacing);
    for (int n = 1; n <= AxisCount; ++n)
        axes->addWidget(buildAxisFrame(n));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    layout->setSpacing(kSpacing);
    layout->addLayout(top);
    layout->addLayout(axes);

    plcTimer_.setInterval(kTimerInterval);
    // A coarse timer may fire a twentieth of its interval late: half of what
    // a cycle may be late by.
    plcTimer_.setTimerType(Qt::PreciseTimer);
    refreshTimer_.setInterval(kTimerInterval);
    connect(&plcTimer_, &QTimer::timeout, this, &VOKStartupFrm::PLCTimer_Timer);
    connect(&refreshTimer_, &QTimer::timeout, this, &VOKStartupFrm::RefreshTimer_Timer);
    setTabOrder(modeButtons_[0], modeButtons_[1]);
    shell::ArrowKeyNavigator::install(this);
}

VOKStartupFrm::~VOKStartupFrm() { dueCycles_.remove(dueKey_); }

QGroupBox* VOKStartupFrm::buildAxisFrame(int n)
{
    const int b = 10 * n;
    auto* frame = new QGroupBox;
    frames_[static_cast<std::size_t>(n)] = frame;
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(kSpacing + 2, kSpacing, kSpacing + 2, kSpacing);
    grid->setHorizontalSpacing(kSpacing);
    grid->setVerticalSpacing(1);
    auto* caption = new QLabel(QStringLiteral("Axis %1 (Alt+F%1)").arg(n));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    captions_[static_cast<std::size_t>(n)] = caption;
    captionColors_[static_cast<std::size_t>(n)] = kCaptionPlain;
    int row = 0;
    grid->addWidget(caption, row++, 0, 1, 4);

    // Columns: the row's caption, its key letter, the value, its unit (or a second value).
    auto addRow = [&](const QString& title, QWidget* key, QWidget* value, QWidget* unit = nullptr) {
        grid->addWidget(new QLabel(title), row, 0);
        if (key)
            grid->addWidget(key, row, 1);
        if (value)
            grid->addWidget(value, row, 2);
        if (unit)
            grid->addWidget(unit, row, 3);
        ++row;
    };

    auto* protection = new QCheckBox(QStringLiteral("(D)isabled"));
    protectionBoxes_[b] = protection;
    protection->installEventFilter(this);
    connect(protection, &QCheckBox::toggled, this, [this, b] { LoadLevelProtectionChk_Click(b); });
    grid->addWidget(new QLabel(QStringLiteral("Load Level\nProtection")), row, 0);
    grid->addWidget(protection, row++, 1, 1, 3);

    for (int k = 0; k < StartupValueCount; ++k) {
        auto* box = new QLineEdit;
        box->setObjectName(QStringLiteral("AxisTxt%1").arg(b + k));
        box->setFixedWidth(kValueWidth);
        texts_[b + k] = box;
        box->installEventFilter(this);
        setLeaveRule(box, [this, i = b + k] { AxisTxt_LostFocus(i); });
    }
    addRow(QStringLiteral("Torque Limit"), new QLabel(QStringLiteral("(L)")), texts_[b + 9], new QLabel(QStringLiteral("[%]")));

    const char* const modeRows[] = {"Torque Mode", "Velocity Mode", "Step Response"};
    const char* const modeKeys[] = {"(T)", "(V)", "(S)"};
    for (int k = 0; k < 3; ++k) {
        auto* option = new QRadioButton(QString::fromLatin1(modeKeys[k]));
        options_[b + k] = option;
        connect(option, &QRadioButton::clicked, this, [this, i = b + k] { AxisOpt_Click(i); });
        option->installEventFilter(this);
    }
    // "Set" heads the column of the torque and velocity set values.
    grid->addWidget(new QLabel(QStringLiteral("Set")), row++, 2);
    addRow(QString::fromLatin1(modeRows[0]), options_[b], texts_[b], new QLabel(QStringLiteral("[%]")));
    addRow(QString::fromLatin1(modeRows[1]), options_[b + 1], texts_[b + 1], new QLabel(QStringLiteral("[rpm]")));
    addRow(QString::fromLatin1(modeRows[2]), options_[b + 2], nullptr);
    for (int k = 2; k <= 7; ++k)
        addRow(QStringLiteral("Step %1").arg(k - 1), nullptr, texts_[b + k], new QLabel(QStringLiteral("[rpm]")));
    addRow(QStringLiteral("Time p. Step"), nullptr, texts_[b + 8], new QLabel(QStringLiteral("[s]")));

    // Each actual value holds the widest value of its object: position and
    // velocity whole, torque and the load levels in tenths.
    const QString widest[] = {shell::kWidestTenths32, shell::kWidestWhole32, shell::kWidestTenths32,
                              shell::kWidestTenths32, shell::kWidestWhole32};
    for (int k = 0; k < 5; ++k) {
        auto* label = new QLabel;
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        shell::holdWidthFor(*label, widest[k]);
        labels_[b + k] = label;
    }
    // An actual value spans the value and unit columns, one value a row: so
    // the widest values fit without widening the frame. A caption that names
    // two values heads both their rows.
    auto addValues = [&](const QString& title, std::initializer_list<QLabel*> values) {
        grid->addWidget(new QLabel(title), row, 0, static_cast<int>(values.size()), 1);
        for (QLabel* value : values)
            grid->addWidget(value, row++, 2, 1, 2);
    };
    addValues(QStringLiteral("Position[counts]"), {labels_[b + kPositionLbl]});
    addValues(QStringLiteral("Torque[Nm] /\nVelocity[rpm]"), {labels_[b + kTorqueLbl], labels_[b + kVelocityLbl]});
    addValues(QStringLiteral("Drive[%] / Motor\nLoad Level[%]"),
              {labels_[b + kDriveLoadLbl], labels_[b + kMotorLoadLbl]});

    for (int k = 0; k < 2; ++k) {
        auto* led = new QLabel(k == kErrorLed ? QStringLiteral("E") : QString());
        led->setFixedSize(16, 16);
        led->setAlignment(Qt::AlignCenter);
        led->setAutoFillBackground(true);
        shell::PaintBackground(*led, k == kErrorLed ? kErrorOff : kEnabledOff);
        led->installEventFilter(this);
        leds_[b + k] = led;
    }
    // Both lamps in one row.
    grid->addWidget(new QLabel(QStringLiteral("Axis enabled")), row, 0);
    grid->addWidget(leds_[b + kEnabledLed], row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Errors")), row, 2, Qt::AlignRight);
    grid->addWidget(leds_[b + kErrorLed], row++, 3);

    auto* on = shell::switchButton(QStringLiteral("(O)n"));
    on->setFont(bold);
    onBoxes_[b] = on;
    on->installEventFilter(this);
    connect(on, &QPushButton::toggled, this, [this, b] { OnChk_Click(b); });
    grid->addWidget(on, row++, 0, 1, 4);
    return frame;
}

QWidget* VOKStartupFrm::buildDeviceModeFrame()
{
    auto* modeFrame = new QGroupBox(QStringLiteral("VOK-Device-Mode"));
    frames_[0] = modeFrame;
    auto* rows = new QVBoxLayout(modeFrame);
    rows->setContentsMargins(kSpacing + 2, kSpacing, kSpacing + 2, kSpacing);
    rows->setSpacing(kSpacing);
    auto* row = new QHBoxLayout;
    row->setSpacing(kSpacing);
    rows->addLayout(row);
    const char* const captions[] = {"&Start", "Sto&p", "&Reset", "&Init"};
    const char* const tips[] = {"VOK-Device-Mode Operational", "VOK-Device-Mode Prepared", "Reset VOK-Device",
                                "VOK-Device-Mode Preparing"};
    for (int i = 0; i < ModeButtonCount; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]));
        button->setToolTip(QString::fromLatin1(tips[i]));
        modeButtons_[static_cast<std::size_t>(i)] = button;
        connect(button, &QPushButton::clicked, this, [this, i] { ModeBtn_Click(i); });
        button->installEventFilter(this);
        row->addWidget(button);
    }
    modeLabel_ = new QLabel;
    modeLabel_->setToolTip(QStringLiteral("Device Mode must be Operational for PDO-Communication"));
    // Without node guarding the state stays "Undefined"; only a master guards the node.
    setHint(modeLabel_, [] {
        return QStringLiteral("Device Mode needs \"Master\" ticked in the communication window");
    });
    // Wide enough for the longest state, so the row keeps its place.
    modeLabel_->setMinimumWidth(modeLabel_->fontMetrics().horizontalAdvance(QStringLiteral("Pre-Operational")) + 8);
    row->addWidget(modeLabel_);
    row = new QHBoxLayout;
    row->setSpacing(kSpacing);
    rows->addLayout(row);
    for (int a = 0; a < AxisCount; ++a) {
        auto* label = new QLabel(QStringLiteral("Axis %1: Tuning is active").arg(a + 1));
        label->setStyleSheet(QStringLiteral("color: #800000"));
        tuningLabels_[static_cast<std::size_t>(a)] = label;
        auto* button = shell::switchButton(QStringLiteral("Axis &%1 TxPDO On").arg(a + 1),
                               QStringLiteral("A pressed button activate PDO-Communication"));
        pdoButtons_[static_cast<std::size_t>(a)] = button;
        connect(button, &QPushButton::toggled, this, [this, a] { PDOOnChk_Click(a); });
        // The label lies under the button and shows while the button is hidden.
        auto* place = new QGridLayout;
        place->setContentsMargins(0, 0, 0, 0);
        place->addWidget(label, 0, 0);
        place->addWidget(button, 0, 0);
        row->addLayout(place);
    }
    return modeFrame;
}

QWidget* VOKStartupFrm::buildModuleFrame()
{
    auto* moduleFrame = new QGroupBox(QStringLiteral("Module"));
    auto* moduleLayout = new QVBoxLayout(moduleFrame);
    moduleLayout->setContentsMargins(kSpacing + 2, kSpacing, kSpacing + 2, kSpacing);
    hardwareButton_ = new QPushButton(QStringLiteral("&Hardware definition..."));
    connect(hardwareButton_, &QPushButton::clicked, this, &VOKStartupFrm::HWdefineBtn_Click);
    moduleLayout->addWidget(hardwareButton_);
    return moduleFrame;
}

bool VOKStartupFrm::tuningDrives(int axis) const { return links_.tuningActive && links_.tuningActive(axis); }

bool VOKStartupFrm::readsReply(int axis) const
{
    // The reply object keeps one frame, and a read takes it: read here too,
    // a reply would seldom reach the tuning window, which confirms its
    // switch-off by one.
    return !tuningDrives(axis) || cycle_.axis(axis).OffUnconfirmed;
}

bool VOKStartupFrm::refusedWhilePhasing(int axis) const
{
    if (shared_.AutoPhaseAxis != axis + 1)
        return false;
    showError(autoPhasingRefusal(axis));
    return true;
}

int VOKStartupFrm::deviceAxes() const { return std::clamp<int>(model_.DeviceModul.AxesNum, 0, AxisCount); }

std::vector<comm::HeldObject> VOKStartupFrm::heldObjects(int axis) const
{
    std::vector<comm::HeldObject> held;
    if (!loaded() || axis < 0 || axis >= AxisCount)
        return held;
    if (cycle_.axis(axis).AxisState != AxisOff) {
        held.push_back({shell::axisKey(VelocityTorqueModeKey, axis), comm::HeldBy::StartupMode});
        held.push_back({shell::axisKey(VelocityTorqueComKey, axis), comm::HeldBy::StartupCommand});
    }
    if (protectionBoxes_.at(base(axis))->isChecked() || protectionPending_.at(static_cast<std::size_t>(axis)))
        for (std::int32_t key : {DriveLoadScaleKey, MotorLoadScaleKey})
            held.push_back({shell::axisKey(key, axis), comm::HeldBy::StartupProtection});
    return held;
}

void VOKStartupFrm::setQuietly(QAbstractButton* box, bool checked)
{
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

void VOKStartupFrm::loading()
{
    shell::PlaceInClientArea(*this, 0, 0);
    for (int n = 1; n <= AxisCount; ++n) {
        setting(n - 1).Mode = VelocityMode;
        setQuietly(options_[10 * n + 1], true);
        AxisOpt_Click(10 * n + 1);
        for (int k = 0; k < StartupValueCount; ++k)
            AxisTxt_GotFocus(10 * n + k);
    }
    currentAxis_ = -1;
    for (int n = 1; n <= AxisCount; ++n)
        shell::PaintBackground(*frames_[static_cast<std::size_t>(n)], shell::ButtonFaceColor);
    refreshTimer_.start();
    modeButtons_[0]->setFocus();
}

void VOKStartupFrm::Form_Activate()
{
    const int axes = std::clamp<int>(model_.WorkspaceModul.AxesNum, 0, AxisCount);
    for (int a = 0; a < AxisCount; ++a) {
        const int b = base(a);
        if (a < axes) {
            frames_[static_cast<std::size_t>(a + 1)]->setEnabled(true);
            // (O)n and (D)isabled act on the connected module: an axis it does
            // not have (a workspace of another module kept) is not offered.
            const bool inModule = knownModule() && a < deviceAxes();
            onBoxes_[b]->setEnabled(inModule);
            protectionBoxes_[b]->setEnabled(inModule);
        } else {
            frames_[static_cast<std::size_t>(a + 1)]->setEnabled(false);
            onBoxes_[b]->setEnabled(false);
            protectionBoxes_[b]->setEnabled(false);
            shell::PaintBackground(*leds_[b + kEnabledLed], kEnabledOff);
            shell::PaintBackground(*leds_[b + kErrorLed], kErrorOff);
            onBoxes_[b]->setChecked(false);
        }
    }
}

void VOKStartupFrm::AxisOpt_Click(int index)
{
    const int a = axisOf(index);
    const int b = base(a);
    const int k = roleOf(index);
    // The boxes the mode uses are white, the others button face; the torque limit keeps its colour.
    texts_[b + std::min(k, 2)]->setFocus();
    for (int i = 0; i <= 8; ++i) {
        const bool used = k == TorqueMode ? i == 0 : k == VelocityMode ? i == 1 : i >= 2;
        shell::PaintBackground(*texts_[b + i], used ? shell::WindowBackgroundColor : shell::ButtonFaceColor);
    }
    // An axis whose tuning window is open runs in the mode that window chose.
    if (!tuningDrives(a)) {
        if (knownModule() && !writeMode(a, k))
            showError(modeFailure(k));
        // Chosen offline or refused: neither the old command nor one in the new mode may run.
        if (!cycle_.axis(a).driveHasMode(velocityTorqueMode(k)))
            switchOffForMode(a);
    }
    protectionBoxes_[b]->setChecked(false);
    setting(a).Mode = k;
}

bool VOKStartupFrm::writeMode(int axis, std::int32_t mode)
{
    if (writeStartupMode(axis, mode, deviceAxes()) != 0) {
        cycle_.axis(axis).ModeInDrive.reset();   // a write that timed out may have reached the drive
        return false;
    }
    cycle_.axis(axis).modeWritten(velocityTorqueMode(mode));
    return true;
}

void VOKStartupFrm::switchOffForMode(int axis)
{
    pdoButtons_[static_cast<std::size_t>(axis)]->setChecked(false);
    onBoxes_[base(axis)]->setChecked(false);
}

void VOKStartupFrm::AxisTxt_GotFocus(int index)
{
    const int a = axisOf(index);
    QLineEdit* box = texts_[index];
    currentAxis_ = a;
    box->setText(startupValueText(roleOf(index), setting(a).Values[static_cast<std::size_t>(roleOf(index))]));
    // As the box shows its selection only while it has the focus, the refill
    // at loading and after leaving selects nothing.
    if (box->hasFocus())
        box->setSelection(0, static_cast<int>(box->text().size()));
    selectFrame(a + 1);
}

void VOKStartupFrm::AxisTxt_LostFocus(int index)
{
    const int k = roleOf(index);
    setting(axisOf(index)).Values[static_cast<std::size_t>(k)] = storedStartupValue(k, texts_[index]->text());
    shared_.WorkspaceChanged = true;
    AxisTxt_GotFocus(index);
}

void VOKStartupFrm::OnChk_Click(int index)
{
    const int a = axisOf(index);
    StartupAxisExchange& axis = cycle_.axis(a);
    if (!onBoxes_[index]->isChecked()) {
        axis.AxisState = AxisOff;
        return;
    }
    // Switched on without its mode, the axis would run this window's set
    // value in the tuning window's mode once its process data came back
    // here; closed, the window would enable it at its next opening.
    // An axis the connected module does not have would show on with nothing running.
    if (!loaded() || a >= deviceAxes() || tuningDrives(a) || refusedWhilePhasing(a)) {
        onBoxes_[index]->setChecked(false);
        return;
    }
    // The drive takes the commands of its receive PDO's COB-ID: on another
    // one this window's commands would miss it and move whatever listens there.
    // Its replies, which show it on and off here, leave by its transmit PDO.
    if (const std::optional<QString> refusal = comm::CommandRouteRefusal(a, commandObject(a), replyObject(a))) {
        onBoxes_[index]->setChecked(false);
        showError(*refusal);
        return;
    }
    const std::int32_t mode = setting(a).Mode;
    if (!writeMode(a, mode)) {
        showError(modeFailure(mode));
        onBoxes_[index]->setChecked(false);
        return;
    }
    axis.AxisState = AxisOn;
    takeOverWhenDriven(a);
}

void VOKStartupFrm::takeOverWhenDriven(int axis)
{
    // Driven on purpose from here on: no disable owed from before goes out under it.
    if (cycle_.axis(axis).PdoOn && cycle_.axis(axis).AxisState != AxisOff)
        comm::takeOverDisable(axis);
}

void VOKStartupFrm::LoadLevelProtectionChk_Click(int index)
{
    const int a = axisOf(index);
    QCheckBox* box = protectionBoxes_[index];
    // Closed, the window could not put it back; the tuning window or the
    // auto-phasing drives the axis: its protection stays on.
    if (box->isChecked() && (!loaded() || tuningDrives(a) || refusedWhilePhasing(a))) {
        setQuietly(box, false);
        return;
    }
    // Without a module nothing is written: none is switched off, and one
    // held off (a mode chosen offline lets it go) stays held until the
    // module takes it back, by the retry or the closing's debt.
    if (!knownModule()) {
        if (box->isChecked())
            setQuietly(box, false);
        else
            protectionPending_[static_cast<std::size_t>(a)] = true;
        return;
    }
    // Put back, it stays held from before the write until the module took
    // it: a write a run-time error breaks off leaves it for the retry, the
    // Store's refusal and the ending, as the window's own close does.
    if (!box->isChecked())
        protectionPending_[static_cast<std::size_t>(a)] = true;
    switch (writeLoadLevelProtection(a, box->isChecked(), model_.DeviceAxes[static_cast<std::size_t>(a)])) {
    case ProtectionResult::Written:
        protectionPending_[static_cast<std::size_t>(a)] = false;
        break;
    case ProtectionResult::ScaleIsZero:
        setQuietly(box, false);
        showError(QStringLiteral("The load level protection cannot be disabled while a load level scale factor is 0!"));
        break;
    case ProtectionResult::WriteFailed:
        // Not taken back, the protection stays held off.
        protectionPending_[static_cast<std::size_t>(a)] = !box->isChecked();
        showError(QStringLiteral("Could not set the Load Level Protection!"));
        break;
    }
    // Held off by the window from here on: a protection owed from before is
    // not put back under its ticked box, the window puts it back itself.
    if (box->isChecked())
        comm::takeOverProtection(a);
}

void VOKStartupFrm::restoreProtection(int axis, bool showFailure)
{
    QCheckBox* box = protectionBoxes_[base(axis)];
    bool& pending = protectionPending_[static_cast<std::size_t>(axis)];
    if (!box->isChecked() && !pending)
        return;
    // Held from before the write until the module took it: a write an error
    // breaks off leaves the protection held, for the retry, the Store's
    // refusal and the ending.
    pending = true;
    if (writeLoadLevelProtection(axis, false, model_.DeviceAxes[static_cast<std::size_t>(axis)])
        != ProtectionResult::Written) {
        if (showFailure)
            showError(QStringLiteral("Could not set the Load Level Protection!"));
        return;
    }
    pending = false;
    setQuietly(box, false);
}

void VOKStartupFrm::retryPendingProtection()
{
    constexpr double kRetrySeconds = 2.0;
    const double now = comm::host().now();
    if (!knownModule() || now - protectionTriedAt_ < kRetrySeconds)
        return;
    for (int a = 0; a < AxisCount; ++a)
        if (protectionPending_[static_cast<std::size_t>(a)]) {
            protectionTriedAt_ = now;
            restoreProtection(a, false);
        }
}

void VOKStartupFrm::PDOOnChk_Click(int axis)
{
    if (pdoButtons_[static_cast<std::size_t>(axis)]->isChecked()) {
        // The cycle exchanges nothing with an axis the connected module does not have.
        if (axis >= deviceAxes()) {
            setQuietly(pdoButtons_[static_cast<std::size_t>(axis)], false);
            return;
        }
        cycle_.axis(axis).PdoOn = true;
        // (O)n pressed before may have seen another node or receive-PDO
        // COB-ID: the first command goes out only where the drive takes it,
        // and in the mode the drive there has.
        if (onBoxes_[base(axis)]->isChecked()) {
            // Without a module neither the route nor the mode can be read or
            // written: (O)n is released, to be pressed again once the module answers.
            if (!knownModule()) {
                onBoxes_[base(axis)]->setChecked(false);
                return;
            }
            if (const std::optional<QString> refusal
                = comm::CommandRouteRefusal(axis, commandObject(axis), replyObject(axis))) {
                onBoxes_[base(axis)]->setChecked(false);
                showError(*refusal);
                return;
            }
            // Written again, as (O)n writes it: the drive may have lost it
            // since (another module at the node, a reset).
            const std::int32_t mode = setting(axis).Mode;
            if (!writeMode(axis, mode)) {
                onBoxes_[base(axis)]->setChecked(false);
                showError(modeFailure(mode));
                return;
            }
        }
        takeOverWhenDriven(axis);
        return;
    }
    giveUpAxis(axis);
}

void VOKStartupFrm::giveUpAxis(int axis)
{
    // The drive keeps the last command it took: an axis left enabled would run on with nothing to stop it.
    if (cycle_.processDataOff(axis)) {
        onBoxes_[base(axis)]->setChecked(false);
        // With the cycle stopped (no module known) no reply can show the
        // axis off: it stays switching off, shown as not confirmed, until one does.
        if (!cycleRunning()) {
            cycle_.keepSwitchingOff(axis);
            showLamps(axis);
        }
    }
    // What takes the axis over next (a tuning window, the user after a Start)
    // must not find it unprotected without showing it.
    restoreProtection(axis, false);
}

void VOKStartupFrm::ModeBtn_Click(int index)
{
    static constexpr std::uint8_t commands[] = {shell::NmtStartNode, shell::NmtStopNode, shell::NmtResetNode,
                                                shell::NmtEnterPreOperational};
    comm::QueueNodeCommand(nmt_, commands[index]);
}

void VOKStartupFrm::NodeLeavingOperational()
{
    nodeLeaving_ = true;
    const std::vector<int> driven = activeAxes();
    for (int a = 0; a < AxisCount; ++a) {
        pdoButtons_[static_cast<std::size_t>(a)]->setChecked(false);
        onBoxes_[base(a)]->setChecked(false);
    }
    // The command reaches the drives after they were seen off. One not seen
    // off (a busy bus, a silent module) stays switching off, shown as not
    // confirmed and named in the SDO error list, as the roads that ask nothing do.
    for (int a : driven)
        if (!comm::CanIsOpen()
            || !awaitAxisOffReply(static_cast<std::int16_t>(shell::ObjTxPdo1 + a), AxisOffReplySeconds,
                                  [this, a] { cycle_.retryWithdrawal(a); })) {
            cycle_.keepSwitchingOff(a);
            listAxisMayStillBeEnabled(a);
            showLamps(a);
        }
    showUnconfirmed();
}

void VOKStartupFrm::NodeReset()
{
    // A reset frame the adapter took may have reached no module (another bit
    // rate, a silent node): the protection stays held and is written back
    // by the retry, at once, which after a real reset writes what the module
    // already runs.
    for (int a = 0; a < AxisCount; ++a) {
        bool& pending = protectionPending_[static_cast<std::size_t>(a)];
        if (protectionBoxes_[base(a)]->isChecked() || pending) {
            pending = true;
            setQuietly(protectionBoxes_[base(a)], true);
            protectionTriedAt_ = -std::numeric_limits<double>::infinity();
        }
    }
}

void VOKStartupFrm::LED_Click(int index)
{
    const int a = axisOf(index);
    const int axes = model_.WorkspaceModul.AxesNum;
    if (axes != 0 && a < axes && links_.showAxis)
        links_.showAxis(a);
}

void VOKStartupFrm::HWdefineBtn_Click()
{
    if (!links_.showHardwareDefinition)
        return;
    try {
        links_.showHardwareDefinition(this);
    } catch (...) {
        // The hardware definition reports its own failures; the start-up window goes on.
    }
}

void VOKStartupFrm::startCycle()
{
    plcTimer_.start();
    dueCycles_.start(dueKey_, kTimerInterval / 1000.0, comm::host().now());
}

void VOKStartupFrm::stopCycle()
{
    plcTimer_.stop();
    dueCycles_.stop(dueKey_);
}

void VOKStartupFrm::PLCTimer_Timer()
{
    if (!loaded())
        return;
    const double began = comm::host().now();
    dueCycles_.ran(dueKey_, began);
    for (int a = 0; a < deviceAxes(); ++a) {
        // A tuning window that took the axis over since the last refresh may
        // have sent its own command already: none of ours may follow it. The
        // refresh releases the buttons and gives the protection back.
        if (tuningDrives(a))
            cycle_.processDataOff(a);
        cycle_.exchange(a, setting(a), actual_.Axis[static_cast<std::size_t>(a)].TorqueRes, readsReply(a));
    }
    emit cycleRan(began);
}

void VOKStartupFrm::showCaptionColor(int n, shell::ColorCode code)
{
    auto& current = captionColors_[static_cast<std::size_t>(n)];
    if (current == code)
        return;
    current = code;
    QLabel* caption = captions_[static_cast<std::size_t>(n)];
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, shell::ColorOfCode(code, *caption));
    caption->setPalette(palette);
}

void VOKStartupFrm::showLamps(int axis)
{
    const StartupAxisExchange& state = cycle_.axis(axis);
    const int b = base(axis);
    shell::PaintBackground(*leds_[b + kErrorLed], state.ErrorFlag ? kErrorOn : kErrorOff);
    QLabel* enabled = leds_[b + kEnabledLed];
    shell::PaintBackground(*enabled, state.OffUnconfirmed ? kOffUnconfirmed
                                     : state.EnabledFlag  ? kEnabledOn
                                                          : kEnabledOff);
    const QString tip = state.OffUnconfirmed ? switchOffNotConfirmed(axis) : QString();
    if (enabled->toolTip() != tip)
        enabled->setToolTip(tip);
}

void VOKStartupFrm::showUnconfirmed()
{
    for (int a = 0; a < AxisCount; ++a)
        if (cycle_.axis(a).OffUnconfirmed) {
            shell::SetStatusText(switchOffNotConfirmed(a));
            unconfirmedShown_ = true;
            return;
        }
    if (std::exchange(unconfirmedShown_, false))
        shell::SetStatusText(QString());
}

void VOKStartupFrm::RefreshTimer_Timer()
{
    if (!loaded())
        return;
    const bool operational = shared_.NodeState == kOperational && !nodeLeaving_;
    if (knownModule()) {
        if (!plcTimer_.isActive())
            startCycle();
        retryPendingProtection();
        for (int a = 0; a < deviceAxes(); ++a) {
            const int b = base(a);
            const int n = a + 1;
            StartupAxisExchange& state = cycle_.axis(a);
            const monitor::AxisActual& polled = actual_.Axis[static_cast<std::size_t>(a)];
            QPushButton* pdo = pdoButtons_[static_cast<std::size_t>(a)];
            if (operational) {
                pdo->setEnabled(true);
                showCaptionColor(n, state.PdoOn ? kCaptionPdoOn : kCaptionPdoOff);
            }
            if (operational && readsReply(a)) {
                setText(labels_[b + kPositionLbl], QString::number(state.ActualPosition));
                setText(labels_[b + kTorqueLbl], tenths(state.ActualTorque));
                setText(labels_[b + kVelocityLbl], QString::number(state.ActualVelocity));
            } else if (nodeLeaving_) {
                // An NMT command settles (a reset takes seconds): the poll's
                // last values and lamps are from before it, when the axes ran.
                for (int k = 0; k < 5; ++k)
                    setText(labels_[b + k], QString());
                pdo->setEnabled(false);
                pdo->setChecked(false);
                showCaptionColor(n, kCaptionPlain);
                state.EnabledFlag = false;
                state.ErrorFlag = false;
            } else {
                // Also an operational axis whose replies its tuning window reads.
                setText(labels_[b + kPositionLbl], QString::number(polled.Position));
                setText(labels_[b + kTorqueLbl], tenths(polled.Torque));
                setText(labels_[b + kVelocityLbl], QString::number(polled.Velocity));
                if (!operational) {
                    pdo->setEnabled(false);
                    pdo->setChecked(false);
                    showCaptionColor(n, kCaptionPlain);
                }
                // The module's digital outputs are active low.
                state.EnabledFlag = (actual_.DigitalOutValue >> a & 1) == 0;
                state.ErrorFlag = (actual_.DigitalOutValue >> (a + 3) & 1) == 0;
            }
            showLamps(a);
            if (!nodeLeaving_) {
                setText(labels_[b + kDriveLoadLbl], tenths(polled.PWRSectionDriveLoadLevel));
                setText(labels_[b + kMotorLoadLbl], tenths(polled.MotorLoadLevel));
            }
            onBoxes_[b]->setEnabled(true);
            protectionBoxes_[b]->setEnabled(operational);
            for (int k = StepResponse::FirstStep; k <= StepResponse::LastStep; ++k)
                shell::PaintBackground(*texts_[b + k], stepBoxColor(setting(a).Mode, state.Step.index(), k));
        }
        for (int a = deviceAxes(); a < AxisCount; ++a)
            pdoButtons_[static_cast<std::size_t>(a)]->setEnabled(false);
    } else {
        // Offline ticked: process data goes off as its button's release takes
        // it, so that an axis left on does not run on with nothing to stop it.
        // A module merely silent keeps its axes as they were, as the drive does.
        if (shared_.Settings.Offline != 0) {
            const std::vector<int> driven = activeAxes();
            for (QPushButton* pdo : pdoButtons_) {
                pdo->setEnabled(false);
                pdo->setChecked(false);
            }
            // Offline asks nothing, and the stopped cycle reads no reply: an
            // axis not seen off now stays switching off, shown as not
            // confirmed, until a reply shows it off.
            for (int a : driven)
                if (!awaitAxisOffReply(static_cast<std::int16_t>(shell::ObjTxPdo1 + a), AxisOffReplySeconds,
                                       [this, a] { cycle_.retryWithdrawal(a); }))
                    cycle_.keepSwitchingOff(a);
            // Offline shows no actual value, and no lamp lit from the last
            // reply either: an axis it showed on has just been switched off, or
            // shows its switch-off not confirmed.
            for (int a = 0; a < AxisCount; ++a) {
                cycle_.axis(a).EnabledFlag = false;
                cycle_.axis(a).ErrorFlag = false;
            }
        }
        stopCycle();
        for (int a = 0; a < AxisCount; ++a) {
            const int b = base(a);
            for (int k = 0; k < 5; ++k)
                setText(labels_[b + k], QString());
            onBoxes_[b]->setEnabled(false);
            protectionBoxes_[b]->setEnabled(false);
            showLamps(a);
            showCaptionColor(a + 1, kCaptionPlain);
        }
    }
    setText(modeLabel_, startupNodeStateText(knownModule(), nodeLeaving_ ? kStateUnknown : shared_.NodeState));
    for (QPushButton* button : modeButtons_)
        button->setEnabled(knownModule());
    hardwareButton_->setEnabled(knownModule());

    if (model_.DeviceModul.AxesNum != lastAxesNum_) {
        lastAxesNum_ = model_.DeviceModul.AxesNum;
        Form_Activate();
    }
    for (int a = 0; a < AxisCount; ++a) {
        QPushButton* pdo = pdoButtons_[static_cast<std::size_t>(a)];
        const bool tuning = tuningDrives(a);
        if (tuning) {
            // The tuning window writes the drive's velocity or torque command
            // itself: (O)n, kept, would enable the axis in whatever command
            // the drive has once process data came back here.
            switchOffForMode(a);
            // A pending one is left to the retry.
            if (protectionBoxes_[base(a)]->isChecked() && !protectionPending_[static_cast<std::size_t>(a)])
                restoreProtection(a, false);
            cycle_.axis(a).ModeInDrive.reset();
        }
        pdo->setVisible(!tuning);
    }
    showUnconfirmed();
}

bool VOKStartupFrm::SendsProcessData() const
{
    // A protection held off is given back where it was switched off, before the connection moves.
    for (int a = 0; a < AxisCount; ++a)
        if (cycle_.axis(a).PdoOn || cycle_.axis(a).OffUnconfirmed || protectionBoxes_.at(base(a))->isChecked()
            || protectionPending_[static_cast<std::size_t>(a)])
            return true;
    return false;
}

std::vector<int> VOKStartupFrm::activeAxes() const
{
    std::vector<int> active;
    for (int a = 0; a < deviceAxes(); ++a)
        if (cycle_.axis(a).PdoOn && cycle_.axis(a).AxisState != AxisOff)
            active.push_back(a);
    return active;
}

std::vector<int> VOKStartupFrm::axesToSwitchOff() const
{
    std::vector<int> axes;
    for (int a = 0; a < deviceAxes(); ++a)
        if ((cycle_.axis(a).PdoOn && cycle_.axis(a).AxisState != AxisOff) || cycle_.axis(a).OffUnconfirmed)
            axes.push_back(a);
    return axes;
}

bool VOKStartupFrm::switchAxesOff(const std::vector<int>& axes, bool ask)
{
    // The disabling commands before anything that waits for an answer or may
    // show a box: a protection write the module does not answer must not
    // hold a drive up.
    for (int a : axes) {
        StartupAxisExchange& axis = cycle_.axis(a);
        onBoxes_[base(a)]->setChecked(false);
        axis.AxisState = AxisOff;
        if (axis.PdoOn)
            cycle_.exchange(a, setting(a), actual_.Axis[static_cast<std::size_t>(a)].TorqueRes, readsReply(a));
        else
            cycle_.repeatDisable(a);
        setQuietly(pdoButtons_[static_cast<std::size_t>(a)], false);
        cycle_.processDataOff(a);   // a disable the adapter refused stays pending
    }
    std::size_t seenOff = 0;
    const SwitchOffBrokenByError broken([&] {
        for (std::size_t j = seenOff; j < axes.size(); ++j)
            cycle_.keepSwitchingOff(axes[j]);
    });
    for (int a : axes)
        restoreProtection(a, ask);
    for (std::size_t i = 0; i < axes.size(); ++i, ++seenOff)
        if (!awaitOff(axes[i], ask)) {
            // Kept: the axes not yet seen off go on being switched off.
            for (std::size_t j = i; j < axes.size(); ++j)
                cycle_.keepSwitchingOff(axes[j]);
            showLamps(axes[i]);
            showUnconfirmed();
            return false;
        }
    return true;
}

bool VOKStartupFrm::awaitOff(int axis, bool ask)
{
    for (;;) {
        // With the adapter closed no reply can show the axis off: it is named.
        if (comm::CanIsOpen()
            && awaitAxisOffReply(static_cast<std::int16_t>(shell::ObjTxPdo1 + axis), AxisOffReplySeconds,
                                 [this, axis] { cycle_.retryWithdrawal(axis); })) {
            cycle_.axis(axis).OffUnconfirmed = false;
            return true;
        }
        // Let go unseen, the axis is owed its disable at its module.
        if (!ask) {
            listAxisMayStillBeEnabled(axis);
            comm::oweDisable(axis, cycle_.axis(axis).Disabling);
            return true;
        }
        switch (shell::ui().messageBox({axisMayStillBeEnabled(axis), windowTitle(), shell::MsgButtons::RetryIgnoreCancel,
                                        shell::MsgIcon::Exclamation})) {
        case shell::MsgResult::Retry: cycle_.repeatDisable(axis); continue;
        case shell::MsgResult::Ignore: comm::oweDisable(axis, cycle_.axis(axis).Disabling); return true;
        default: return false;
        }
    }
}

bool VOKStartupFrm::Form_QueryUnload()
{
    const std::vector<int> active = activeAxes();
    if (!active.empty()) {
        const shell::MsgResult answer = shell::ui().messageBox(
            {QStringLiteral("If you close the Startup window, all axes will be deactivated.\rAre you sure to close the window?"),
             QStringLiteral("Close Startup window"), shell::MsgButtons::OkCancel, shell::MsgIcon::Question});
        if (answer == shell::MsgResult::Cancel)
            return false;
    }
    return switchAxesOff(axesToSwitchOff(), true);
}

void VOKStartupFrm::unloading()
{
    const bool ask = unloadAsked();
    // An unload that asked nothing (the program's endings without a
    // question) switches the active axes off as the question's OK does.
    switchAxesOff(axesToSwitchOff(), false);
    stopCycle();
    refreshTimer_.stop();
    // Every axis, so that a protection switched off comes back on even
    // after the module has gone or changed its axes number.
    for (int a = 0; a < AxisCount; ++a) {
        const int b = base(a);
        cycle_.axis(a).OffUnconfirmed = false;
        restoreProtection(a, ask);
        oweHeldProtection(a);
        // Left ticked, the next opening's mode reset would clear it through
        // its handler and hold again, without a module, what is owed now.
        setQuietly(protectionBoxes_[b], false);
        pdoButtons_[static_cast<std::size_t>(a)]->setChecked(false);
        onBoxes_[b]->setChecked(false);
        cycle_.axis(a).AxisState = AxisOff;
        if (a < deviceAxes())
            cycle_.exchange(a, setting(a), actual_.Axis[static_cast<std::size_t>(a)].TorqueRes, readsReply(a));
    }
    showUnconfirmed();
}

void VOKStartupFrm::unloadingBrokenOff()
{
    for (int a = 0; a < AxisCount; ++a) {
        StartupAxisExchange& axis = cycle_.axis(a);
        if (std::exchange(axis.OffUnconfirmed, false)) {
            listAxisMayStillBeEnabled(a);
            comm::oweDisable(a, axis.Disabling);
        }
        oweHeldProtection(a);
    }
    showUnconfirmed();
}

void VOKStartupFrm::oweHeldProtection(int axis)
{
    // Closed, the window holds nothing: what the module did not take back is owed to it.
    QCheckBox* box = protectionBoxes_[base(axis)];
    if (!std::exchange(protectionPending_[static_cast<std::size_t>(axis)], false) && !box->isChecked())
        return;
    const shell::AxisData& device = model_.DeviceAxes[static_cast<std::size_t>(axis)];
    comm::oweProtection(axis, {{shell::axisKey(DriveLoadScaleKey, axis), std::abs(device.DriveLLScaleFactor)},
                               {shell::axisKey(MotorLoadScaleKey, axis), std::abs(device.MotorLLScaleFactor)}});
    setQuietly(box, false);
}

bool VOKStartupFrm::selectFrame(int n)
{
    if (n < 1 || n > AxisCount || model_.WorkspaceModul.AxesNum < n)
        return false;
    for (int m = 1; m <= AxisCount; ++m)
        shell::PaintBackground(*frames_[static_cast<std::size_t>(m)], m == n ? kFrameSelected : shell::ButtonFaceColor);
    if (currentAxis_ == -1)
        texts_[10 * n + 9]->setFocus();
    currentAxis_ = n - 1;
    return true;
}

bool VOKStartupFrm::Form_KeyDown(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::ShiftModifier || mods == Qt::ControlModifier)
        return false;
    if (mods == Qt::AltModifier) {
        if (key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F3) {
            selectFrame(key.key() - Qt::Key_F1 + 1);
            return true;
        }
        return false;
    }
    if (currentAxis_ < 0)
        return false;
    const int b = base(currentAxis_);
    auto chooseMode = [&](int k) {
        options_[b + k]->setChecked(true);
        AxisOpt_Click(b + k);
        texts_[b + k]->setFocus();
    };
    switch (key.key()) {
    case Qt::Key_O:
        if (onBoxes_[b]->isEnabled())
            onBoxes_[b]->setChecked(!onBoxes_[b]->isChecked());
        return true;
    case Qt::Key_L: texts_[b + 9]->setFocus(); return true;
    case Qt::Key_T: chooseMode(TorqueMode); return true;
    case Qt::Key_V: chooseMode(VelocityMode); return true;
    case Qt::Key_S: chooseMode(StepResponseMode); return true;
    case Qt::Key_D: protectionBoxes_[b]->setChecked(!protectionBoxes_[b]->isChecked()); return true;
    case Qt::Key_E: LED_Click(b + kErrorLed); return true;
    default: return false;
    }
}

bool VOKStartupFrm::AxisTxt_KeyDown(int index, const QKeyEvent& key)
{
    const int k = roleOf(index);
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QLineEdit* box = texts_[index];
    if (mods == Qt::ControlModifier && (key.key() == Qt::Key_PageUp || key.key() == Qt::Key_PageDown)) {
        // A box that shows no number (an unused step) starts from 0.
        const double shown = startupNumber(box->text()).value_or(0.0);
        const double step = (key.key() == Qt::Key_PageUp ? 1 : -1) * startupValueStep(k);
        box->setText(startupLocale().toString(shown + step));
        AxisTxt_LostFocus(index);
        return true;
    }
    if (mods == Qt::AltModifier && key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F3) {
        const int n = key.key() - Qt::Key_F1 + 1;
        if (model_.WorkspaceModul.AxesNum >= n)
            texts_[k + 10 * n]->setFocus();
        return true;
    }
    if (mods == Qt::NoModifier && key.key() == Qt::Key_Up) {
        texts_[k == 0 ? index + 9 : index - 1]->setFocus();
        return true;
    }
    if (mods == Qt::NoModifier && key.key() == Qt::Key_Down) {
        texts_[k == 9 ? index - 9 : index + 1]->setFocus();
        return true;
    }
    if (key.key() == Qt::Key_Space) {
        if (const std::optional<double> shown = startupNumber(box->text())) {
            box->setText(startupLocale().toString(-*shown));
            AxisTxt_LostFocus(index);
        }
        return true;
    }
    if (Form_KeyDown(key))
        return true;
    // Only digits, separators, the minus sign and editing keys reach the
    // box; so do the box's own Ctrl keys (Ctrl+A selects all, Ctrl+C, Ctrl+V, ...).
    const QString text = key.text();
    if (text.isEmpty() || !text.front().isPrint() || mods.testFlag(Qt::ControlModifier))
        return false;
    const QChar c = text.front();
    return !(c.isDigit() || c == u',' || c == u'.' || c == u'-');
}

bool VOKStartupFrm::eventFilter(QObject* watched, QEvent* event)
{
    for (const auto& [index, box] : texts_) {
        if (box != watched)
            continue;
        if (event->type() == QEvent::FocusIn)
            AxisTxt_GotFocus(index);
        else if (event->type() == QEvent::KeyPress)
            return AxisTxt_KeyDown(index, static_cast<const QKeyEvent&>(*event));
        return ChildWindow::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress)
        for (const auto& [index, led] : leds_)
            if (led == watched) {
                LED_Click(index);
                return true;
            }
    // The option buttons and the boxes of a frame: Alt+F1..F3 moves to the
    // same control of that frame when it is enabled; focusing one selects its frame.
    const auto frameControl = [&](auto& controls) -> int {
        for (const auto& [index, control] : controls)
            if (control == watched)
                return index;
        return 0;
    };
    int index = frameControl(options_);
    if (index == 0)
        index = frameControl(protectionBoxes_);
    if (index == 0)
        index = frameControl(onBoxes_);
    if (index != 0 && event->type() == QEvent::FocusIn) {
        currentAxis_ = axisOf(index);
        selectFrame(currentAxis_ + 1);
    }
    if (index != 0 && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if ((key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::AltModifier
            && key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F3) {
            const int n = key.key() - Qt::Key_F1 + 1;
            auto* target = static_cast<QWidget*>(watched);
            const int role = roleOf(index);
            if (options_.count(index))
                target = options_[10 * n + role];
            else if (protectionBoxes_.count(index))
                target = protectionBoxes_[10 * n];
            else
                target = onBoxes_[10 * n];
            if (frames_[static_cast<std::size_t>(n)]->isEnabled())
                target->setFocus();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        for (QPushButton* button : modeButtons_)
            if (button == watched) {
                for (int n = 1; n <= AxisCount; ++n)
                    shell::PaintBackground(*frames_[static_cast<std::size_t>(n)], shell::ButtonFaceColor);
                currentAxis_ = -1;
            }
    }
    return ChildWindow::eventFilter(watched, event);
}

void VOKStartupFrm::keyPressEvent(QKeyEvent* event)
{
    if (Form_KeyDown(*event))
        return;
    ChildWindow::keyPressEvent(event);
}

} // namespace korvane::startup_tuning
