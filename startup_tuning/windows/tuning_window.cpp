#include "startup_tuning/windows/tuning_window.h"

#include "comm/can_is_open.h"
#include "comm/comm_host.h"
#include "comm/command_route.h"
#include "comm/module_outputs.h"
#include "comm/owed_to_modules.h"
#include "shell/core/file_paths.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/window_services.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/switch_button.h"
#include "shell/ui/text_width.h"
#include "startup_tuning/axis_off_reply.h"
#include "startup_tuning/startup_display.h"
#include "startup_tuning/tuning_activation.h"
#include "startup_tuning/tuning_site_file.h"
#include "startup_tuning/tuning_values.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace korvane::startup_tuning {

namespace {

const char* const kLedCaptions[] = {"Axis on", "Error", "Ref. ok", "Pos. ok", "Ref. limit switch", "Autophase sel.",
                                    "No profile exist"};
const char* const kLedTips[] = {"Axis on/off",       "Error exist/no error",           "Reference cycle done",
                                "Position tolerance window reached", "Reference limit switch", "Autophase selected",
                                "Profile tab does not exist"};
// The lamps' colours while off and on: axis on, error, the others.
const char* const kLedOff[] = {"rgb(0,64,0)", "rgb(64,0,0)", "rgb(64,64,0)"};
const char* const kLedOn[] = {"rgb(0,255,0)", "rgb(255,0,0)", "rgb(223,223,0)"};
// The "Axis on" lamp of an axis commanded off without a reply showing it off.
const char* const kLedOffUnconfirmed = "rgb(255,160,0)";
constexpr int kTickMs = 200;
const char* const kSiteFilter = "Directory (*.tun)|*.tun|All files (*.*)|*.*";
// The node state in which the axis takes process data.
constexpr std::int32_t kOperational = 5;

const QStringList kRefModes{"0 disable", "1 enable", "2 manual", "3 limit switch"};

// Which of the lamps 3 to 6 a process-data mode shows.
constexpr bool kModeLamps[3][4] = {
    {false, true, true, false},   // mode 0: limit switch, autophase
    {true, true, false, false},   // mode 1: position ok, limit switch
    {true, false, false, true},   // mode 2: position ok, no profile
};

QComboBox* comboBox(const QStringList& entries, const QString& tip)
{
    auto* box = new QComboBox;
    box->addItems(entries);
    box->setToolTip(tip);
    return box;
}

QCheckBox* checkBox(const QString& text, const QString& tip)
{
    auto* box = new QCheckBox(text);
    box->setToolTip(tip);
    return box;
}

// The selected index of a list, 0 when none is selected.
std::int32_t selectedOrZero(const QComboBox* box) { return std::max(box->currentIndex(), 0); }

} // namespace

TuningFrm::TuningFrm(monitor::DueCycles& cycles, const shell::SharedState& shared)
    : dueCycles_(cycles), dueKey_(cycles.add([this] {
          PLCTimer_Timer();
          plcTimer_->start();   // the next tick a period after this run
      })),
      shared_(shared)
{
    setWindowTitle(QStringLiteral("Tuning"));

    mode_ = comboBox({"Mode 0 Torque / Velocity control", "Mode 1 Position control", "Mode 2 Profile control",
                      "Mode 3", "Mode 4", "Mode 5", "Mode 6", "Mode 7 User control"},
                     QStringLiteral("Current control mode"));
    on_ = shell::switchButton(QStringLiteral("Motor &ON"), QStringLiteral("ON/OFF axis"));
    txPdoOn_ = shell::switchButton(QStringLiteral("&TxPDO on"), QStringLiteral("Press in for activating TxPDO"));
    txPdoOn_->setEnabled(false);
    gainFactor_ = comboBox({"0 low", "1 medium low", "2 medium high", "3 high"},
                           QStringLiteral("Current control factor"));

    auto* top = new QGridLayout;
    top->addWidget(mode_, 0, 0, 1, 3);
    top->addWidget(on_, 0, 3);
    top->addWidget(txPdoOn_, 0, 4);
    top->addWidget(new QLabel(QStringLiteral("Current control gain factor")), 1, 0);
    top->addWidget(gainFactor_, 1, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("0..3")), 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Velocity filter KF1/KF2")), 2, 0);
    top->addWidget(addField(0, QStringLiteral("KF1 filter")), 2, 1);
    top->addWidget(addField(1, QStringLiteral("KF2 filter")), 2, 2);
    top->addWidget(new QLabel(QStringLiteral("0..30")), 2, 3);
    top->addWidget(new QLabel(QStringLiteral("Velocity control P-gain/off,I-gain/off")), 3, 0);
    top->addWidget(addField(2, QStringLiteral("Velocity control P-gain")), 3, 1);
    top->addWidget(addField(22, QStringLiteral("Velocity control P-gain")), 3, 2);
    top->addWidget(addField(3, QStringLiteral("Velocity control I-gain")), 3, 3);
    top->addWidget(addField(23, QStringLiteral("Velocity control I-gain")), 3, 4);
    top->addWidget(new QLabel(QStringLiteral("0..30")), 3, 5);
    fileButtons_[0] = new QPushButton(QStringLiteral("&Load..."));
    fileButtons_[0]->setToolTip(QStringLiteral("Load parameter from file"));
    fileButtons_[1] = new QPushButton(QStringLiteral("&Save..."));
    fileButtons_[1]->setToolTip(QStringLiteral("Save parameter to file"));
    for (int i = 0; i < 2; ++i) {
        top->addWidget(fileButtons_[static_cast<std::size_t>(i)], 1 + i, 5);
        connect(fileButtons_[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { Btn_Click(i); });
    }

    pages_ = new QTabWidget;
    for (int mode = 0; mode < ModePageCount; ++mode)
        pages_->addTab(buildPage(mode), QStringLiteral("Mode &%1").arg(mode));

    auto* status = new QWidget;
    buildLamps(status);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages_);
    layout->addWidget(status);

    connect(mode_, &QComboBox::activated, this, &TuningFrm::ModeCbo_Click);
    connect(gainFactor_, &QComboBox::activated, this, &TuningFrm::ParamGainFCbo_Click);
    connect(on_, &QPushButton::clicked, this, &TuningFrm::OnChk_Click);
    connect(txPdoOn_, &QPushButton::toggled, this, &TuningFrm::TxPDOon_Click);
    plcTimer_ = new QTimer(this);
    plcTimer_->setObjectName(QStringLiteral("PLCTimer"));
    plcTimer_->setInterval(kTickMs);
    connect(plcTimer_, &QTimer::timeout, this, &TuningFrm::PLCTimer_Timer);
    for (int mode = 0; mode < ModePageCount; ++mode)
        pages_->tabBar()->setTabData(mode, QStringLiteral("off"));
    shell::ArrowKeyNavigator::install(this);
    // After the navigator, so that the fields' and lists' own keys come first.
    for (QWidget* control : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control))
            control->installEventFilter(this);
    for (QLabel* lamp : leds_)
        lamp->installEventFilter(this);
    for (QTableWidget* cycles : grids_) {
        cycles->installEventFilter(this);
        cycles->viewport()->installEventFilter(this);
        setHint(cycles->viewport(), [] { return QStringLiteral("Cycle grid"); });
    }
}

QLineEdit* TuningFrm::addField(int index, const QString& tip)
{
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("Txt(%1)").arg(index));
    field->setToolTip(tip);
    field->setMaximumWidth(90);
    fields_[static_cast<std::size_t>(index)] = field;
    connect(field, &QLineEdit::textChanged, this, [this, index] { fieldChanged(index); });
    setLeaveRule(field, [this, index] { Txt_LostFocus(index); }, FieldKeys::Plain);
    return field;
}

QWidget* TuningFrm::buildPage(int mode)
{
    // The fields on the left, the cycle grid beside them.
    auto* page = new QWidget;
    auto* sides = new QHBoxLayout(page);
    auto* grid = new QGridLayout;
    sides->addLayout(grid);
    int row = 0;
    auto addRow = [&](const QString& caption, std::initializer_list<QWidget*> controls, const QString& unit) {
        grid->addWidget(new QLabel(caption), row, 0);
        int column = 1;
        for (QWidget* control : controls)
            grid->addWidget(control, row, column++);
        auto* unitLabel = new QLabel(unit);
        grid->addWidget(unitLabel, row, 4);
        ++row;
        return unitLabel;
    };
    cycleOn_[static_cast<std::size_t>(mode)] = checkBox(QStringLiteral("ON"), QStringLiteral("ON/OFF cycle"));
    connect(cycleOn_[static_cast<std::size_t>(mode)], &QCheckBox::clicked, this, [this, mode] { CycleOnChk_Click(mode); });
    switch (mode) {
    case 0:
        velTrq_ = comboBox({"Velocity command", "Torque command"},
                           QStringLiteral("Change between velocity- and torque control"));
        connect(velTrq_, &QComboBox::activated, this, &TuningFrm::Mode0VelTrqCbo_Click);
        commandUnit_ = addRow(QString(), {velTrq_, addField(4, QStringLiteral("Velocity or torque"))}, "[rpm]");
        addRow(QStringLiteral("Torque limit"), {addField(5, QStringLiteral("Torque limit"))}, "[0..100%]");
        interpolation_[0] = checkBox(QStringLiteral("enabled"), QStringLiteral("Enable position interpolation time"));
        connect(interpolation_[0], &QCheckBox::clicked, this, &TuningFrm::Mode0InterEnbChk_Click);
        addRow(QStringLiteral("Set val. filter"),
               {interpolation_[0], addField(21, QStringLiteral("Position interpolation time"))}, " [2*ms]");
        addRow(QStringLiteral("Reference position"), {addField(6, QStringLiteral("Reference position"))}, "[counts]");
        refModes_[0] = comboBox(kRefModes, QStringLiteral("Reference mode"));
        connect(refModes_[0], &QComboBox::activated, this, &TuningFrm::Mode0RefCbo_Click);
        addRow(QStringLiteral("Reference mode"), {refModes_[0]}, QString());
        break;
    case 1:
        addRow(QStringLiteral("Position"), {addField(7, QStringLiteral("Position"))}, "[counts]");
        addRow(QStringLiteral("Velocity"), {addField(8, QStringLiteral("Velocity"))}, "[rpm]");
        addRow(QStringLiteral("Acceleration / Deceleration"),
               {addField(9, QStringLiteral("Acceleration")), addField(10, QStringLiteral("Deceleration"))},
               "[rpm/ms]");
        addRow(QStringLiteral("Switch time"), {addField(24, QStringLiteral("Position"))}, "[ms]");
        addRow(QStringLiteral("Position gain"), {addField(11, QStringLiteral("Position gain"))}, "[1/s]");
        addRow(QStringLiteral("Torque limit"), {addField(12, QStringLiteral("Torque limit"))}, "[0..100%]");
        interpolation_[1] = checkBox(QStringLiteral("enabled"), QStringLiteral("Enable position interpolation time"));
        connect(interpolation_[1], &QCheckBox::clicked, this, &TuningFrm::Mode1InterEnbChk_Click);
        addRow(QStringLiteral("Set val. filter"),
               {interpolation_[1], addField(13, QStringLiteral("Position interpolation time"))}, " [2*ms]");
        addRow(QStringLiteral("Position tolerance"), {addField(14, QStringLiteral("Positioon tolerance"))}, "[counts]");
        shape_ = comboBox({"0 Standard", "1 S-Shape", "2 Bell-Shape", QStringLiteral("3 Sin²-Shape")}, QString());
        connect(shape_, &QComboBox::activated, this, &TuningFrm::ShapeCbo_Click);
        addRow(QStringLiteral("Shape"), {shape_}, QString());
        refModes_[1] = comboBox(kRefModes, QStringLiteral("Reference mode"));
        connect(refModes_[1], &QComboBox::activated, this, &TuningFrm::Mode1RefCbo_Click);
        addRow(QStringLiteral("Reference mode"), {refModes_[1]}, QString());
        break;
    default:
        positionValid_ = checkBox(QStringLiteral("&variable set valid"), QStringLiteral("Variable set position valid"));
        connect(positionValid_, &QCheckBox::clicked, this, &TuningFrm::Mode2PosValidChk_Click);
        addRow(QStringLiteral("Position"), {positionValid_, addField(15, QStringLiteral("Position"))}, "[counts]");
        addRow(QStringLiteral("Velocity scale, min. vel"),
               {addField(16, QStringLiteral("Velosity scale")), addField(17, QStringLiteral("Min. velocity"))},
               "[%, rpm]");
        addRow(QStringLiteral("Torque limit"), {addField(18, QStringLiteral("Torque limit"))}, "[0..100%]");
        addRow(QStringLiteral("Position tolerance"), {addField(19, QStringLiteral("Position tolerance"))}, "[counts]");
        addRow(QStringLiteral("Dynamic compensation time"), {addField(20, QStringLiteral("Dynamic time"))}, "[us]");
        profiles_ = comboBox({}, QStringLiteral("Profile to follow"));
        connect(profiles_, &QComboBox::activated, this, &TuningFrm::Mode2ProfCbo_Click);
        addRow(QStringLiteral("Profile"), {profiles_}, QString());
        break;
    }
    auto* cycles = new QTableWidget(CycleRows + 1, cycleLastColumn(mode) + 1);
    cycles->setObjectName(QStringLiteral("Mode%1CycleGrid").arg(mode));
    cycles->setToolTip(QStringLiteral("Cycle grid"));
    cycles->horizontalHeader()->hide();
    cycles->verticalHeader()->hide();
    // Cells are edited only through the window's own editor.
    cycles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cycles->setSelectionMode(QAbstractItemView::ContiguousSelection);
    cycles->setTabKeyNavigation(false);
    cycles->setWordWrap(false);
    // Rows as high as their text, so that the ten rows and the header show without scrolling.
    cycles->verticalHeader()->setMinimumSectionSize(1);
    cycles->verticalHeader()->setDefaultSectionSize(cycles->fontMetrics().height() + 4);
    cycles->setMinimumHeight((CycleRows + 1) * cycles->verticalHeader()->defaultSectionSize()
                             + 2 * cycles->frameWidth() + 1);
    grids_[static_cast<std::size_t>(mode)] = cycles;
    grid->setRowStretch(row, 1);
    sides->addWidget(cycles, 1);
    // The box lies over the grid's corner cell and scrolls with it.
    QCheckBox* on = cycleOn_[static_cast<std::size_t>(mode)];
    on->setParent(cycles->viewport());
    on->setAutoFillBackground(true);
    on->setBackgroundRole(QPalette::Button);

    auto* editor = new QLineEdit(page);
    editor->setObjectName(QStringLiteral("Mode%1CycleGridtxt").arg(mode));
    editor->setFrame(false);
    editor->hide();
    cellEditors_[static_cast<std::size_t>(mode)] = editor;
    connect(editor, &QLineEdit::textChanged, this,
            [this, mode](const QString& text) { edits_[static_cast<std::size_t>(mode)].setText(text); });
    setLeaveRule(editor, [this, mode] { commitCellEdit(mode); }, FieldKeys::Plain);

    connect(cycles, &QTableWidget::cellDoubleClicked, this,
            [this, mode] { openCellEditor(mode, CycleGridEdit::Opening::AsShown); });
    connect(cycles, &QTableWidget::currentCellChanged, this, [this, mode] {
        commitCellEdit(mode);
        followGrid(mode);
    });
    connect(cycles, &QTableWidget::itemSelectionChanged, this, [this, mode] { followGrid(mode); });
    for (QScrollBar* bar : {cycles->verticalScrollBar(), cycles->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, cycles, [cycles] { cycles->setFocus(); });
    return page;
}

void TuningFrm::buildLamps(QWidget* area)
{
    auto* grid = new QGridLayout(area);
    const QStringList captions{"Position[counts]", "Torque[Nm] / Velocity[rpm]", "Drive[%] / Motor Load Level[%]"};
    for (int row = 0; row < 3; ++row)
        grid->addWidget(new QLabel(captions[row]), row, 0);
    // Position; torque and velocity; drive and motor load level.
    const int places[ActualLabelCount][2] = {{0, 1}, {1, 1}, {1, 2}, {2, 1}, {2, 2}};
    // Each holds the widest value it can show: the position whole, the
    // torque and the load levels in tenths, the reply's 16-bit velocity whole.
    const QString widest[ActualLabelCount] = {shell::kWidestWhole32, shell::kWidestTenths32,
                                              QString::number(std::numeric_limits<std::int16_t>::min()),
                                              shell::kWidestTenths32, shell::kWidestTenths32};
    for (int i = 0; i < ActualLabelCount; ++i) {
        auto* label = new QLabel;
        label->setFrameShape(QFrame::Panel);
        shell::holdWidthFor(*label, widest[i]);
        actuals_[static_cast<std::size_t>(i)] = label;
        grid->addWidget(label, places[i][0], places[i][1]);
    }
    for (int i = 0; i < LedCount; ++i) {
        auto* lamp = new QLabel;
        lamp->setFixedSize(14, 14);
        lamp->setToolTip(QString::fromUtf8(kLedTips[i]));
        lamp->setStyleSheet(QStringLiteral("background-color: %1").arg(kLedOff[std::min(i, 2)]));
        leds_[static_cast<std::size_t>(i)] = lamp;
        ledCaptions_[static_cast<std::size_t>(i)] = new QLabel(QString::fromUtf8(kLedCaptions[i]));
        // Two columns of lamps: the three always shown, then the mode's own;
        // "Autophase sel." and "No profile exist" never show together and share a place.
        const int row = i < 3 ? i : std::min(i - 3, 2);
        const int column = i < 3 ? 3 : 5;
        grid->addWidget(lamp, row, column);
        grid->addWidget(ledCaptions_[static_cast<std::size_t>(i)], row, column + 1);
    }
}

void TuningFrm::GetValue(std::int32_t key, std::int32_t& value) { tuningValue(settings_, key, value); }

bool TuningFrm::holdsValue(std::int32_t key) const { return active_ && holdsTuningValue(settings_, key); }

QString TuningFrm::tabPicture(int page) const { return pages_->tabBar()->tabData(page).toString(); }

// ---------------------------------------------------------------------------
// Life cycle

TuningFrm::~TuningFrm() { dueCycles_.remove(dueKey_); }

void TuningFrm::loading()
{
    txtState_.fill(RestAction);
    settings_.Mode0CycleRow = 0;
    settings_.Mode1CycleRow = 0;
    settings_.Mode2CycleRow = 0;
    plcTimer_->start();
    dueCycles_.start(dueKey_, kTickMs / 1000.0, comm::host().now());
}

void TuningFrm::unloading()
{
    plcTimer_->stop();
    dueCycles_.stop(dueKey_);
    // After the closing question this finds the axis already off; an unload
    // that asked nothing, or whose question a run-time error broke off,
    // switches it off here. It asks nothing: the unload goes on whatever the
    // answer, so an axis not seen off is named and owed its disable.
    switchOff(false);
    setOffUnconfirmed(false);
    // Closed, the window no longer knows the drive's command: the start-up window may write it meanwhile.
    processData_.commandInDrive(std::nullopt);
    active_ = false;
}

void TuningFrm::unloadingBrokenOff()
{
    if (!offUnconfirmed_)
        return;
    listAxisMayStillBeEnabled(Axis);
    comm::oweDisable(Axis, processData_.LastTxPdo());
    setOffUnconfirmed(false);
}

bool TuningFrm::switchOff(bool ask)
{
    // The axis keeps its last command: one left on would run undriven. The
    // disable goes out while the adapter is open, also when the module no
    // longer counts as connected (a node dropped, a workspace replaced); with
    // the adapter closed no reply can show the axis off, so it is named.
    if (!withdrawEnable()) {
        if (!offUnconfirmed_)
            return true;
        processData_.repeatDisable(static_cast<std::int16_t>(TxPDO));
    }
    const SwitchOffBrokenByError broken([this] { setOffUnconfirmed(true); });
    for (;;) {
        if (comm::CanIsOpen() && awaitAxisOffReply(static_cast<std::int16_t>(RxPDO), AxisOffReplySeconds,
                              [this] { processData_.retryDisable(static_cast<std::int16_t>(TxPDO)); })) {
            setOffUnconfirmed(false);
            return true;
        }
        // Let go unseen, the axis is owed its disable at its module.
        if (!ask) {
            listAxisMayStillBeEnabled(Axis);
            comm::oweDisable(Axis, processData_.LastTxPdo());
            return true;
        }
        switch (shell::ui().messageBox({axisMayStillBeEnabled(Axis), windowTitle(), shell::MsgButtons::RetryIgnoreCancel,
                                        shell::MsgIcon::Exclamation})) {
        case shell::MsgResult::Retry: processData_.repeatDisable(static_cast<std::int16_t>(TxPDO)); continue;
        case shell::MsgResult::Ignore:
            setOffUnconfirmed(false);
            comm::oweDisable(Axis, processData_.LastTxPdo());
            return true;
        default: setOffUnconfirmed(true); return false;
        }
    }
}

void TuningFrm::setOffUnconfirmed(bool unconfirmed)
{
    const bool was = std::exchange(offUnconfirmed_, unconfirmed);
    if (unconfirmed)
        shell::SetStatusText(switchOffNotConfirmed(Axis));
    else if (was)
        shell::SetStatusText(QString());
    showReply();
}

bool TuningFrm::keepsEscape(const QWidget* control) const
{
    for (const QLineEdit* field : fields_)
        if (field == control)
            return true;
    for (const QLineEdit* editor : cellEditors_)
        if (editor == control)
            return true;
    return ChildWindow::keepsEscape(control);
}

void TuningFrm::Form_Activate()
{
    const TuningLink device = link();
    auto fresh = [&](std::int32_t key, std::int32_t& target) { return CommOK && device.read(key, target); };

    // The cell editors go; an edit left open when the user went to another
    // window is kept, as leaving the editor would have kept it.
    for (int mode = 0; mode < ModePageCount; ++mode)
        commitCellEdit(mode);
    for (int i = 0; i < TuningFieldCount; ++i) {
        txtState_[static_cast<std::size_t>(i)] = ReadAction;
        Txt_LostFocus(i);
    }
    // A value the device did not give is shown but not written back.
    const bool gainRead = fresh(CurrentControlGainKey, settings_.allmodegainfactor);
    select(gainFactor_, settings_.allmodegainfactor, [&] { chooseGainFactor(gainRead); });
    const bool shapeRead = fresh(ShapeKey, settings_.mode1shape);
    select(shape_, settings_.mode1shape, [&] { chooseShape(shapeRead); });
    // A cycle runs on when the user comes back to the window; a mode the
    // device changed meanwhile ends it, as any change of mode does.
    const std::int32_t shownMode = settings_.SelectedMode;
    const bool modeRead = fresh(MotionControlModeKey, settings_.SelectedMode);
    select(mode_, settings_.SelectedMode, [&] { chooseMode(modeRead, settings_.SelectedMode == shownMode); });
    setBox(on_, settings_.OnState != 0, [this] { OnChk_Click(); });
    setWindowTitle(tuningCaption(AxisTitle));
    fresh(TorqueResKey, settings_.TorqueRes);

    const bool commandRead = fresh(VelocityTorqueModeKey, settings_.mode0veltrqmode);
    if (commandRead)
        processData_.commandInDrive(settings_.mode0veltrqmode);
    select(velTrq_, settings_.mode0veltrqmode, [&] { chooseCommand(commandRead); });
    select(refModes_[0], settings_.mode0ref, [this] { Mode0RefCbo_Click(); });
    setBox(interpolation_[0], settings_.mode0filenb != 0, [this] { Mode0InterEnbChk_Click(); });
    setBox(cycleOn_[0], settings_.Mode0CycleRow > 0, [this] { CycleOnChk_Click(0); });

    select(refModes_[1], settings_.mode1ref, [this] { Mode1RefCbo_Click(); });
    setBox(interpolation_[1], settings_.mode1filenb != 0, [this] { Mode1InterEnbChk_Click(); });
    setBox(cycleOn_[1], settings_.Mode1CycleRow > 0, [this] { CycleOnChk_Click(1); });

    if (CommOK) {
        const std::vector<ProfileEntry> held = readDeviceProfiles(settings_, device);
        profiles_->clear();
        for (const ProfileEntry& entry : held)
            profiles_->addItem(entry.text, entry.profile);
        device.read(ProfNumKey, settings_.mode2Prof);
    }
    {
        const QSignalBlocker quiet(profiles_);
        profiles_->setCurrentIndex(shell::FindItemData(*profiles_, settings_.mode2Prof));
    }
    Mode2ProfCbo_Click();
    fresh(VariableProfSetPosKey, settings_.mode2posvalid);
    setBox(positionValid_, settings_.mode2posvalid != 0, [this] { Mode2PosValidChk_Click(); });
    setBox(cycleOn_[2], settings_.Mode2CycleRow > 0, [this] { CycleOnChk_Click(2); });
    for (int mode = 0; mode < ModePageCount; ++mode) {
        edits_[static_cast<std::size_t>(mode)].resetRows();   // a pasted spare row goes
        showCycleGrid(mode);
    }

    unread_.activated(CommOK);
    active_ = true;
}

bool TuningFrm::select(QComboBox* box, std::int32_t entry, const std::function<void()>& handler)
{
    if (entry < 0 || entry >= box->count())
        return false;
    {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(entry);
    }
    handler();
    return true;
}

void TuningFrm::setBox(QAbstractButton* box, bool checked, const std::function<void()>& handler)
{
    {
        const QSignalBlocker quiet(box);
        box->setChecked(checked);
    }
    handler();
}

// ---------------------------------------------------------------------------
// Process data

void TuningFrm::PLCTimer_Timer()
{
    if (!loaded())
        return;
    dueCycles_.ran(dueKey_, comm::host().now());
    readFieldsStillUnread();
    const bool replied = GetRxPDO();
    if (offUnconfirmed_ && replied && settings_.RxPdoReply.AxisOn == 0 && offSeenAtModule())
        setOffUnconfirmed(false);
    showReply();
    showLoadLevels();
    // A file operation holds the device flag back from its own steps only:
    // the process-data switch follows the connection.
    const bool connected = CommOK || heldCommOk_;
    const bool operational = connected && OPMODE == kOperational && !nodeLeaving_;
    txPdoOn_->setEnabled(operational);
    bool withdrawn = false;
    if (!operational && txPdoOn_->isChecked()) {
        // Taken off with no reply to come (the module out of reach or out of
        // operational): the axis counts off only once a reply shows it, so
        // until then the window says so and the disable goes out each cycle.
        setBox(txPdoOn_, false, [&withdrawn, this] { withdrawn = withdrawEnable(); });
        if (withdrawn)
            setOffUnconfirmed(true);
    }
    const int mode = settings_.SelectedMode;
    if (mode >= 0 && mode < ModePageCount) {
        const int loaded = stepCycle(settings_, mode, cycles_[static_cast<std::size_t>(mode)], comm::host().now(),
                                     settings_.RxPdoReply.PosOk != 0);
        if (loaded > 0)
            SelectGridRow(grids_[static_cast<std::size_t>(mode)], loaded);
    }
    PutTxPDO();
    if (offUnconfirmed_ && !withdrawn)   // the withdrawal of this tick went out above
        processData_.repeatDisable(static_cast<std::int16_t>(TxPDO));
    else
        processData_.retryDisable(static_cast<std::int16_t>(TxPDO));   // one the adapter refused
}

bool TuningFrm::offSeenAtModule()
{
    // A reply on the axis's identifier may be another node's. It counts after
    // a disable the module at the node took while it answered; with Offline
    // ticked no poll tells whether it answers, so its outputs are asked.
    if (processData_.disableAnswered())
        return true;
    return shared_.Settings.Offline != 0 && comm::OutputsShowAxisOff(Axis) == true;
}

bool TuningFrm::GetRxPDO()
{
    // A switch-off not yet confirmed reads the axis's replies also with the
    // module no longer counted as connected (Offline ticked): the reply that
    // shows the axis off ends the disable sent again each cycle.
    return (CommOK || offUnconfirmed_) && processData_.GetRxPDO(static_cast<std::int16_t>(RxPDO), settings_);
}

void TuningFrm::PutTxPDO()
{
    if (!IsPdoActive() || !txPdoOn_->isChecked()) {
        routeRead_ = false;
        return;
    }
    // The first enabling command since none went out, whichever button came
    // last and whenever the device came: the route is read before it.
    if (settings_.OnState != 0 && !routeRead_ && !routeTakesCommands())
        return;
    // A velocity or torque command the drive does not have is written before
    // the next command in it, once Motor ON asks for one; until the drive
    // has it the axis stays off.
    if (!processData_.drivesCommand(settings_)) {
        std::int32_t command = settings_.mode0veltrqmode;
        if (settings_.OnState == 0 || !writeCommand(command) || !processData_.drivesCommand(settings_)) {
            switchOffForCommand();
            return;
        }
    }
    processData_.PutTxPDO(static_cast<std::int16_t>(TxPDO), settings_);
}

void TuningFrm::showReply()
{
    const RxPdoReplyData& reply = settings_.RxPdoReply;
    const std::uint8_t flags[LedCount] = {reply.AxisOn, reply.Error, reply.RefOk, reply.PosOk,
                                          reply.RefLimitSwitch, reply.AutophaseSelected, reply.NoProfile};
    for (int i = 0; i < LedCount; ++i) {
        const int kind = std::min(i, 2);
        const char* colour = i == 0 && offUnconfirmed_ ? kLedOffUnconfirmed
                             : CommOK && flags[i] != 0 ? kLedOn[kind]
                                                       : kLedOff[kind];
        // Setting a style sheet polishes the lamp anew even when it is the same;
        // on every tick of every window that is most of the tick's work.
        const QString sheet = QStringLiteral("background-color: %1").arg(colour);
        QLabel* lamp = leds_[static_cast<std::size_t>(i)];
        if (lamp->styleSheet() != sheet)
            lamp->setStyleSheet(sheet);
    }
    const QString tip = offUnconfirmed_ ? switchOffNotConfirmed(Axis) : QString::fromUtf8(kLedTips[0]);
    if (leds_[0]->toolTip() != tip)
        leds_[0]->setToolTip(tip);
    if (!CommOK) {
        for (int i = 0; i < 3; ++i)
            actuals_[static_cast<std::size_t>(i)]->clear();
        return;
    }
    actuals_[0]->setText(QString::number(reply.ReplyPosition));
    actuals_[1]->setText(QString::number(reply.ReplyTorque / 10.0, 'f', 1));
    actuals_[2]->setText(QString::number(reply.ReplyVelocity));
}

void TuningFrm::showLoadLevels()
{
    if (!CommOK)
        return;
    const TuningLink device = link();
    // Motor into label 4, then drive into label 3. While a transfer further
    // down the call stack holds the channel, both keep what they show.
    const std::pair<std::int32_t, int> reads[] = {{MotorLoadLevelKey, 4}, {DriveLoadLevelKey, 3}};
    for (const auto& [key, label] : reads) {
        const LoadLevel level = readLoadLevel(device, key);
        if (level.skipped)
            return;
        QLabel* shown = actuals_[static_cast<std::size_t>(label)];
        if (level.value)
            shown->setText(QString::number(*level.value / 10.0, 'f', 1));
        else
            shown->clear();
    }
}

// ---------------------------------------------------------------------------
// Cycle grids

void TuningFrm::showCycleGrid(int mode)
{
    QTableWidget* cycles = grids_[static_cast<std::size_t>(mode)];
    const CycleGridEdit& edit = edits_[static_cast<std::size_t>(mode)];
    const QSignalBlocker quiet(cycles);
    cycles->setRowCount(edit.rowCount());
    const int last = cycleLastColumn(mode);
    auto fixed = [this](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setBackground(palette().button());
        return item;
    };
    cycles->setItem(0, 0, fixed(QString()));
    for (int column = 1; column <= last; ++column)
        cycles->setItem(0, column, fixed(cycleHeader(settings_, mode, column)));
    for (int row = 1; row < cycles->rowCount(); ++row) {
        cycles->setItem(row, 0, fixed(QString::number(row)));
        for (int column = 1; column <= last; ++column) {
            auto* item = new QTableWidgetItem(cycleCellText(settings_, mode, row, column));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            cycles->setItem(row, column, item);
        }
    }
    placeGridCursor(mode);
    layoutCycleGrid(mode);
}

void TuningFrm::layoutCycleGrid(int mode)
{
    QTableWidget* cycles = grids_[static_cast<std::size_t>(mode)];
    QCheckBox* on = cycleOn_[static_cast<std::size_t>(mode)];
    // 410 twips, or what the box needs to show its caption whole; a cell
    // gives up one pixel to the grid line.
    const int line = cycles->showGrid() ? 1 : 0;
    const int numbers = std::max(410 * logicalDpiX() / 1440, on->sizeHint().width() + line);
    cycles->setColumnWidth(0, numbers);
    const int shared = cycles->columnCount() - 1;
    const int each = std::max((cycles->viewport()->width() - numbers) / shared, 1);
    for (int column = 1; column <= shared; ++column)
        cycles->setColumnWidth(column, each);
    cycles->setRowHeight(0, std::max(cycles->rowHeight(0), on->sizeHint().height() + line));
    if (const QTableWidgetItem* corner = cycles->item(0, 0)) {
        on->setGeometry(cycles->visualItemRect(corner));
        on->raise();
    }
}

void TuningFrm::SelectGridRow(QTableWidget* grid, int row)
{
    const auto mode = static_cast<int>(std::find(grids_.begin(), grids_.end(), grid) - grids_.begin());
    edits_[static_cast<std::size_t>(mode)].selectRow(row);
    placeGridCursor(mode);   // the current cell moving away commits an open edit
}

void TuningFrm::followGrid(int mode)
{
    if (placingCursor_)
        return;
    QTableWidget* cycles = grids_[static_cast<std::size_t>(mode)];
    const int row = cycles->currentRow();
    const int column = cycles->currentColumn();
    if (row < 0 || column < 0)
        return;
    QTableWidgetSelectionRange block(row, column, row, column);
    for (const QTableWidgetSelectionRange& range : cycles->selectedRanges())
        if (row >= range.topRow() && row <= range.bottomRow() && column >= range.leftColumn()
            && column <= range.rightColumn())
            block = range;
    edits_[static_cast<std::size_t>(mode)].follow(row, column, block.topRow(), block.leftColumn(), block.bottomRow(),
                                                   block.rightColumn());
}

void TuningFrm::placeGridCursor(int mode)
{
    QTableWidget* cycles = grids_[static_cast<std::size_t>(mode)];
    const CycleGridEdit& edit = edits_[static_cast<std::size_t>(mode)];
    placingCursor_ = true;
    cycles->setCurrentCell(edit.row(), edit.column());
    cycles->setRangeSelected(QTableWidgetSelectionRange(std::min(edit.row(), edit.rowSel()),
                                                        std::min(edit.column(), edit.columnSel()),
                                                        std::max(edit.row(), edit.rowSel()),
                                                        std::max(edit.column(), edit.columnSel())),
                             true);
    placingCursor_ = false;
}

void TuningFrm::openCellEditor(int mode, CycleGridEdit::Opening opening, QChar typed)
{
    CycleGridEdit& edit = edits_[static_cast<std::size_t>(mode)];
    QTableWidget* cycles = grids_[static_cast<std::size_t>(mode)];
    followGrid(mode);
    if (!edit.open(settings_, opening, typed))
        return;
    QLineEdit* editor = cellEditors_[static_cast<std::size_t>(mode)];
    cycles->scrollToItem(cycles->item(edit.editRow(), edit.editColumn()));
    QRect cell = cycles->visualItemRect(cycles->item(edit.editRow(), edit.editColumn()));
    cell.moveTopLeft(cycles->viewport()->mapTo(editor->parentWidget(), cell.topLeft()));
    editor->setGeometry(cell);
    editor->setText(edit.text());
    editor->show();
    editor->raise();
    editor->setFocus();
    if (edit.selectsAll())
        editor->selectAll();
    else
        editor->end(false);
}

void TuningFrm::commitCellEdit(int mode)
{
    if (edits_[static_cast<std::size_t>(mode)].commit(settings_))
        showCellEdit(mode);
}

void TuningFrm::showCellEdit(int mode)
{
    const CycleGridEdit& edit = edits_[static_cast<std::size_t>(mode)];
    QTableWidget* cycles = grids_[static_cast<std::size_t>(mode)];
    QLineEdit* editor = cellEditors_[static_cast<std::size_t>(mode)];
    if (QTableWidgetItem* cell = cycles->item(edit.editRow(), edit.editColumn()); cell && edit.editColumn() > 0)
        cell->setText(cycleCellText(settings_, mode, edit.editRow(), edit.editColumn()));
    if (edit.editing() || editor->isHidden())
        return;
    // Hidden with the focus, the editor would hand it on to the next control.
    if (editor->hasFocus())
        cycles->setFocus();
    editor->hide();
}

bool TuningFrm::gridKey(int mode, const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    CycleGridEdit& edit = edits_[static_cast<std::size_t>(mode)];
    QTableWidget* cycles = grids_[static_cast<std::size_t>(mode)];
    followGrid(mode);
    switch (edit.gridKey(key.key(), ctrl, alt)) {
    case CycleGridEdit::GridAction::Copy:
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(edit.copy(settings_));
        return true;
    case CycleGridEdit::GridAction::Paste:
        edit.paste(settings_, QGuiApplication::clipboard()->text());
        showCycleGrid(mode);
        cycles->setFocus();
        return true;
    case CycleGridEdit::GridAction::MoveFocus: return false;   // the window's navigation takes it
    case CycleGridEdit::GridAction::OpenAsShown: openCellEditor(mode, CycleGridEdit::Opening::AsShown); return true;
    case CycleGridEdit::GridAction::OpenEmpty: openCellEditor(mode, CycleGridEdit::Opening::Empty); return true;
    case CycleGridEdit::GridAction::None: break;
    }
    if (ctrl || alt || key.text().size() != 1)
        return false;
    const QChar typed = key.text().at(0);
    if (CycleGridEdit::editsWith(typed)) {
        openCellEditor(mode, CycleGridEdit::Opening::Typed, typed);
        return true;
    }
    return typed.isPrint();   // other characters neither edit nor search the grid
}

bool TuningFrm::cellEditorKey(int mode, const QKeyEvent& key)
{
    CycleGridEdit& edit = edits_[static_cast<std::size_t>(mode)];
    std::optional<CycleGridEdit::EditorKey> move;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: move = CycleGridEdit::EditorKey::Enter; break;
    case Qt::Key_Escape: move = CycleGridEdit::EditorKey::Escape; break;
    case Qt::Key_Up: move = CycleGridEdit::EditorKey::Up; break;
    case Qt::Key_Down: move = CycleGridEdit::EditorKey::Down; break;
    default: {
        const QString text = key.text();
        return text.size() == 1 && text.at(0).isPrint() && !CycleGridEdit::editsWith(text.at(0));
    }
    }
    edit.editorKey(settings_, *move);
    showCellEdit(mode);
    placeGridCursor(mode);
    return true;
}

// ---------------------------------------------------------------------------
// Tuning site files

void TuningFrm::Btn_Click(int index)
{
    if (index == 0)
        Load();
    else
        Save();
}

namespace {

// Clears the device flag for a file operation and gives it back on every way
// out; `held` tells the window's tick the flag kept meanwhile.
class CommOkHeld {
public:
    CommOkHeld(bool& flag, bool& held) : flag_(flag), held_(held), kept_(flag)
    {
        held_ = kept_;
        flag_ = false;
    }
    ~CommOkHeld()
    {
        flag_ = kept_;
        held_ = false;
    }
    CommOkHeld(const CommOkHeld&) = delete;
    CommOkHeld& operator=(const CommOkHeld&) = delete;
    bool kept() const { return kept_; }
    void restore() { flag_ = kept_; }
    void clear() { flag_ = false; }

private:
    bool& flag_;
    bool& held_;
    bool kept_;
};

std::optional<QString> askSiteFile(shell::FileDialogRequest::Mode mode, const QString& last)
{
    shell::FileDialogRequest request;
    request.mode = mode;
    const bool open = mode == shell::FileDialogRequest::Mode::Open;
    request.title = open ? QStringLiteral("Load Tuning Site") : QStringLiteral("Save Tuning Site");
    request.filter = QString::fromLatin1(kSiteFilter);
    request.fileName = shell::FileNameOfPath(last);
    request.initialDir = shell::DirectoryOfPath(last);
    request.fileMustExist = open;
    request.pathMustExist = true;
    return shell::ui().fileDialog(request);
}

void fileError(const QString& text)
{
    shell::ui().messageBox({text, QStringLiteral("File error"), shell::MsgButtons::Ok, shell::MsgIcon::Exclamation});
}

} // namespace

void TuningFrm::Save(QString file, const QString& section)
{
    const CommOkHeld held(CommOK, heldCommOk_);
    if (file.isEmpty()) {
        const std::optional<QString> chosen = askSiteFile(shell::FileDialogRequest::Mode::Save, LastFilename);
        if (!chosen)
            return;
        file = *chosen;
    }
    if (file.isEmpty())
        return;
    LastFilename = file;
    const QString failed = TuningSiteFile(file, section).save(settings_);
    if (!failed.isEmpty())
        fileError(QStringLiteral("The tuning site could not be saved to %1:\r\r%2").arg(file, failed));
}

void TuningFrm::Load(QString file, const QString& section)
{
    CommOkHeld held(CommOK, heldCommOk_);
    if (file.isEmpty()) {
        const std::optional<QString> chosen = askSiteFile(shell::FileDialogRequest::Mode::Open, LastFilename);
        if (!chosen)
            return;
        file = *chosen;
    }
    if (!shell::FileExists(file)) {
        fileError(QStringLiteral("The selected file does not exist: \r\r") + file);
        return;
    }
    LastFilename = file;
    TuningSettings loaded = settings_;
    const QString refused = TuningSiteFile(file, section).load(loaded);
    if (!refused.isEmpty()) {
        fileError(QStringLiteral("The tuning site %1 was not loaded:\r\r%2").arg(file, refused));
        return;
    }
    // With a device the loaded values reach the window, and so the process
    // data, only when the user agrees to send them: "No" keeps what the
    // window and the axis have.
    if (held.kept()) {
        held.restore();
        const shell::MsgResult answer = shell::ui().messageBox(
            {QStringLiteral("Would you download the parameter for the selected Motion Control Mode?\r"
                            "For PDO-Parameter download the device must be in the Operational-Mode\r"
                            "and TxPDO must be activated!"),
             QStringLiteral("Download Parameter"), shell::MsgButtons::YesNo, shell::MsgIcon::Question});
        if (answer != shell::MsgResult::Yes)
            return;
        writeLoadedCommand(loaded);
        held.clear();   // the display refresh may have set it while the question was open
    }
    settings_ = loaded;
    unread_.allLoaded();
    Form_Activate();   // shows the loaded values; without the device flag it touches no device
    held.restore();
    if (held.kept()) {
        download();
        Form_Activate();
    }
}

void TuningFrm::download()
{
    for (int i = 0; i < TuningFieldCount; ++i) {
        txtState_[static_cast<std::size_t>(i)] = TakeAction;
        Txt_LostFocus(i);
    }
    PutTxPDO();
    ShapeCbo_Click();
    ParamGainFCbo_Click();
    chooseCommand(false);   // the choice went to the drive before the loaded values were taken
}

void TuningFrm::writeLoadedCommand(TuningSettings& loaded)
{
    // Only mode 0 runs the choice; in another mode it is written before mode 0's first command.
    if (loaded.SelectedMode != 0 || processData_.drivesCommand(loaded))
        return;
    if (writeCommand(loaded.mode0veltrqmode))
        return;
    loaded.mode0veltrqmode = settings_.mode0veltrqmode;
    loaded.mode0vel = settings_.mode0vel;
    loaded.mode0trq = settings_.mode0trq;
}

// ---------------------------------------------------------------------------
// Parameter fields

void TuningFrm::fieldChanged(int index)
{
    std::int32_t& action = txtState_[static_cast<std::size_t>(index)];
    if (action == RestAction)
        action = TakeAction;
}

void TuningFrm::Txt_GotFocus(int index)
{
    savedText_ = Txt(index)->text();
    Txt(index)->selectAll();
}

void TuningFrm::Txt_LostFocus(int index)
{
    std::int32_t& action = txtState_[static_cast<std::size_t>(index)];
    const std::int32_t pending = action;
    const TuningLink device = link();
    unread_.note(index, applyFieldAction(index, pending, Txt(index)->text(), settings_, connectedLink(device)));
    showFieldTexts(index);
    if (pending == ReadAction || pending == TakeAction) {
        action = RestAction;
    } else if (pending != RestAction) {
        // The shown value is taken and written as an entry would be.
        action = TakeAction;
        Txt_LostFocus(index);
        Txt_GotFocus(index);
    }
}

void TuningFrm::showFieldTexts(int index)
{
    const FieldTexts shown = unread_.shown(index, showField(index, settings_));
    Txt(index)->setText(shown.text);
    if (shown.partner >= 0)
        Txt(shown.partner)->setText(shown.partnerText);
    if (!shown.unit.isEmpty())
        commandUnit_->setText(shown.unit);
}

void TuningFrm::readFieldsStillUnread()
{
    for (int index : unread_.dueReads(CommOK)) {
        std::int32_t& action = txtState_[static_cast<std::size_t>(index)];
        if (action != RestAction)
            continue;
        action = ReadAction;
        Txt_LostFocus(index);
    }
}

bool TuningFrm::fieldKey(int index, const QKeyEvent& key)
{
    std::int32_t& action = txtState_[static_cast<std::size_t>(index)];
    const bool ctrlAlone = (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Txt_LostFocus(index);
        Txt_GotFocus(index);
        return true;
    case Qt::Key_Space:
        action = SignAction;
        Txt_LostFocus(index);
        return true;
    case Qt::Key_Escape:
        // Taken here: passed on, it would reach the window and close it.
        Txt(index)->setText(savedText_);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!ctrlAlone)
            return false;
        action = key.key() == Qt::Key_PageUp ? StepUpAction : StepDownAction;
        Txt_LostFocus(index);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Fields whose nearest control in that direction is not the one meant.
        QWidget* target = nullptr;
        if (key.key() == Qt::Key_Up)
            target = index == 18 ? static_cast<QWidget*>(profiles_) : index == 24 ? Txt(10) : nullptr;
        else
            target = index == 8 ? static_cast<QWidget*>(Txt(10)) : index == 17 ? profiles_ : nullptr;
        if (!ctrlAlone || target == nullptr)
            return false;
        int shift = shell::kCtrlMask;
        int code = key.key() == Qt::Key_Up ? shell::kKeyUp : shell::kKeyDown;
        shell::ArrowKeyNavigate(this, shift, code, shell::kCtrlMask, nullptr, nullptr, target, target);
        return true;
    }
    default: return false;
    }
}

bool TuningFrm::listKey(const QKeyEvent& key)
{
    const bool ctrlAlone = (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (!ctrlAlone || (key.key() != Qt::Key_PageUp && key.key() != Qt::Key_PageDown))
        return false;
    // Ctrl+Page Up and Down move the focus from a list as Ctrl+Up and Down do.
    int shift = shell::kCtrlMask;
    int code = key.key() == Qt::Key_PageUp ? shell::kKeyUp : shell::kKeyDown;
    shell::ArrowKeyNavigate(this, shift, code, shell::kCtrlMask);
    return true;
}

bool TuningFrm::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < TuningFieldCount; ++i) {
        if (watched != fields_[static_cast<std::size_t>(i)])
            continue;
        if (event->type() == QEvent::KeyPress)
            return fieldKey(i, *static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusIn)
            Txt_GotFocus(i);
        return false;
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(watched) != nullptr)
        return listKey(*static_cast<QKeyEvent*>(event));
    for (int mode = 0; mode < ModePageCount; ++mode) {
        const auto at = static_cast<std::size_t>(mode);
        if (watched == grids_[at] && event->type() == QEvent::KeyPress
            && gridKey(mode, *static_cast<QKeyEvent*>(event)))
            return true;
        if (watched == grids_[at] && event->type() == QEvent::FocusIn)
            commitCellEdit(mode);
        if (watched == grids_[at]->viewport() && event->type() == QEvent::Resize)
            layoutCycleGrid(mode);
        if (watched == cellEditors_[at] && event->type() == QEvent::KeyPress)
            return cellEditorKey(mode, *static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < LedCount; ++i)
            if (watched == leds_[static_cast<std::size_t>(i)])
                LED_Click(i);
    return ChildWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Lamps, switches and options

void TuningFrm::LED_Click(int index)
{
    if (index == 0)
        AxisOnLEDpressed = true;
    else if (index == 1)
        ErrorLEDpressed = true;
}

void TuningFrm::OnChk_Click()
{
    if (on_->isChecked() && shared_.AutoPhaseAxis == Axis + 1) {
        const QSignalBlocker quiet(on_);
        on_->setChecked(false);
        warn(autoPhasingRefusal(Axis));
    } else if (on_->isChecked() && CommOK) {
        if (const std::optional<QString> refusal = commandRouteRefusal()) {
            const QSignalBlocker quiet(on_);
            on_->setChecked(false);
            warn(*refusal);
        } else {
            routeRead_ = true;
        }
    }
    settings_.OnState = on_->isChecked() ? 1 : 0;
    if (settings_.OnState == 0)
        routeRead_ = false;
    takeOverFromUnconfirmedOff();
}

void TuningFrm::warn(const QString& text)
{
    shell::ui().messageBox({text, windowTitle(), shell::MsgButtons::Ok, shell::MsgIcon::Exclamation});
}

std::optional<QString> TuningFrm::commandRouteRefusal()
{
    std::optional<QString> refusal = comm::CommandRouteRefusal(Axis, static_cast<std::int16_t>(TxPDO),
                                                                static_cast<std::int16_t>(RxPDO));
    // The velocity or torque command is the drive's own, read at each
    // switch-on: another module at the node, or a reset, may hold another one
    // than the one written before. Where it differs from the choice, the
    // choice is written before the first enabling command; a read that fails
    // leaves what the window knew.
    std::int32_t command = 0;
    if (!refusal && link().read(VelocityTorqueModeKey, command))
        processData_.commandInDrive(command);
    return refusal;
}

void TuningFrm::takeOverFromUnconfirmedOff()
{
    // Switched on again with process data on, the axis runs as the user asks;
    // without process data no command of the user's goes out, so the disable
    // not yet seen goes on.
    if (settings_.OnState != 0 && txPdoOn_->isChecked()) {
        comm::takeOverDisable(Axis);
        if (offUnconfirmed_)
            setOffUnconfirmed(false);
    }
}

void TuningFrm::NodeLeavingOperational()
{
    nodeLeaving_ = true;
    const bool driving = txPdoOn_->isChecked() && switchedOn();
    setBox(txPdoOn_, false, [this] { TxPDOon_Click(); });
    setBox(on_, false, [this] { OnChk_Click(); });
    // The command reaches the drive after it was seen off; one not seen off
    // stays shown as not confirmed and is named in the SDO error list.
    if (!driving)
        return;
    if (comm::CanIsOpen()
        && awaitAxisOffReply(static_cast<std::int16_t>(RxPDO), AxisOffReplySeconds,
                             [this] { processData_.retryDisable(static_cast<std::int16_t>(TxPDO)); })) {
        // That reply was the last: a node out of operational sends none.
        settings_.RxPdoReply.AxisOn = 0;
        showReply();
        return;
    }
    setOffUnconfirmed(true);
    listAxisMayStillBeEnabled(Axis);
}

void TuningFrm::NodeReset() { processData_.commandInDrive(std::nullopt); }

void TuningFrm::TxPDOon_Click()
{
    // The drive keeps the last command it took: an axis left on would run on with nothing to stop it.
    if (!txPdoOn_->isChecked()) {
        routeRead_ = false;
        withdrawEnable();
        return;
    }
    // With Motor ON pressed the first command goes out: only where the drive takes it.
    if (settings_.OnState != 0 && CommOK && !routeTakesCommands())
        return;
    takeOverFromUnconfirmedOff();
}

bool TuningFrm::routeTakesCommands()
{
    if (const std::optional<QString> refusal = commandRouteRefusal()) {
        setBox(on_, false, [this] { OnChk_Click(); });
        warn(*refusal);
        return false;
    }
    routeRead_ = true;
    return true;
}

bool TuningFrm::SendsProcessData() const { return txPdoOn_->isChecked() || offUnconfirmed_; }

bool TuningFrm::withdrawEnable()
{
    if (!processData_.sendDisable(static_cast<std::int16_t>(TxPDO)))
        return false;
    setBox(on_, false, [this] { OnChk_Click(); });
    return true;
}

void TuningFrm::switchOffForCommand()
{
    withdrawEnable();
    setBox(on_, false, [this] { OnChk_Click(); });
}

void TuningFrm::Mode0InterEnbChk_Click() { settings_.mode0filenb = interpolation_[0]->isChecked() ? 1 : 0; }
void TuningFrm::Mode1InterEnbChk_Click() { settings_.mode1filenb = interpolation_[1]->isChecked() ? 1 : 0; }
void TuningFrm::Mode2PosValidChk_Click() { settings_.mode2posvalid = positionValid_->isChecked() ? 1 : 0; }
void TuningFrm::Mode0RefCbo_Click() { settings_.mode0ref = selectedOrZero(refModes_[0]); }
void TuningFrm::Mode1RefCbo_Click() { settings_.mode1ref = selectedOrZero(refModes_[1]); }

void TuningFrm::Mode2ProfCbo_Click()
{
    if (profiles_->currentIndex() >= 0)
        settings_.mode2Prof = profiles_->currentData().toInt();
}

void TuningFrm::CycleOnChk_Click(int mode)
{
    std::int32_t* rows[ModePageCount] = {&settings_.Mode0CycleRow, &settings_.Mode1CycleRow, &settings_.Mode2CycleRow};
    std::int32_t& row = *rows[mode];
    if (!cycleOn_[static_cast<std::size_t>(mode)]->isChecked())
        row = 0;
    else if (row == 0)
        row = 1;   // a running cycle keeps its row
}

// ---------------------------------------------------------------------------
// The choices written to the device

void TuningFrm::chooseMode(bool writeBack, bool keepCycles)
{
    if (modeBusy_)
        return;
    settings_.SelectedMode = selectedOrZero(mode_);
    modeBusy_ = true;
    if (CommOK && writeBack) {
        link().writeRead(MotionControlModeKey, settings_.SelectedMode);
        select(mode_, settings_.SelectedMode, [this] { chooseMode(true); });
    }
    modeBusy_ = false;
    showModePage();
    if (keepCycles)
        return;
    for (int mode = 0; mode < ModePageCount; ++mode)
        setBox(cycleOn_[static_cast<std::size_t>(mode)], false, [this, mode] { CycleOnChk_Click(mode); });
}

void TuningFrm::showModePage()
{
    QTabBar* tabs = pages_->tabBar();
    for (int page = 0; page < ModePageCount; ++page) {
        tabs->setTabData(page, QStringLiteral("off"));
        tabs->setTabIcon(page, QIcon());
    }
    const int mode = settings_.SelectedMode;
    if (mode < 0 || mode >= ModePageCount)
        return;
    pages_->setCurrentIndex(mode);
    tabs->setTabData(mode, QStringLiteral("on"));
    tabs->setTabIcon(mode, style()->standardIcon(QStyle::SP_MediaPlay));
    for (int lamp = 3; lamp < LedCount; ++lamp) {
        leds_[static_cast<std::size_t>(lamp)]->setVisible(kModeLamps[mode][lamp - 3]);
        ledCaptions_[static_cast<std::size_t>(lamp)]->setVisible(kModeLamps[mode][lamp - 3]);
    }
}

void TuningFrm::chooseGainFactor(bool writeBack)
{
    if (gainFactorBusy_)
        return;
    settings_.allmodegainfactor = selectedOrZero(gainFactor_);
    gainFactorBusy_ = true;
    if (CommOK && writeBack) {
        link().writeRead(CurrentControlGainKey, settings_.allmodegainfactor);
        select(gainFactor_, settings_.allmodegainfactor, [this] { chooseGainFactor(true); });
    }
    gainFactorBusy_ = false;
}

void TuningFrm::chooseShape(bool writeBack)
{
    if (shapeBusy_)
        return;
    settings_.mode1shape = selectedOrZero(shape_);
    shapeBusy_ = true;
    if (CommOK && writeBack) {
        link().writeRead(ShapeKey, settings_.mode1shape);
        select(shape_, settings_.mode1shape, [this] { chooseShape(true); });
    }
    shapeBusy_ = false;
}

void TuningFrm::chooseCommand(bool writeBack)
{
    if (commandBusy_)
        return;
    settings_.mode0veltrqmode = selectedOrZero(velTrq_);
    showCycleGrid(0);
    txtState_[4] = ReadAction;
    Txt_LostFocus(4);
    commandBusy_ = true;
    if (IsPdoActive() && settings_.SelectedMode == 0 && writeBack) {
        writeCommand(settings_.mode0veltrqmode);
        select(velTrq_, settings_.mode0veltrqmode, [this] { chooseCommand(true); });
    }
    commandBusy_ = false;
    // Chosen without a connection or refused: neither the old command nor one in the new choice may run.
    if (writeBack && !processData_.drivesCommand(settings_))
        switchOffForCommand();
}

bool TuningFrm::writeCommand(std::int32_t& command)
{
    if (!link().writeRead(VelocityTorqueModeKey, command))
        return false;
    processData_.commandInDrive(command);
    return true;
}

} // namespace korvane::startup_tuning
