// A seeded random walk of user commands over the composed program, with two
// simulated modules on one bus (node 1 with three axes, node 2 with one), on
// the chain's virtual clock. Every question is answered at random among the
// buttons its box offers. After every step, once a command period and a reply
// period have passed, the rules are checked on the modules and the bus:
//   1. a module's axis is enabled if and only if exactly one open window shows
//      on an axis whose commands it takes (its receive PDO's COB-ID), and a
//      window that shows an axis on reaches an axis of the node it drives; an
//      axis a road named as possibly still enabled, or a window shows as
//      "switch-off not confirmed", may be on only while its module cannot be
//      reached at the program's connection (Offline counts as out of reach
//      for the start-up window only: the tuning window keeps sending its
//      disable and reading the replies); a window that still shows "switch-off
//      not confirmed" a step after the replies it reads (its axis's identifier
//      at its node) came over a free bus showing the axis off raises a false
//      alarm; an axis that takes another node's commands and missed its
//      disable while its module was silent may run on
//      only until its module answers while the program talks, online, at the
//      node whose identifier it took, and is off a step later;
//   2. no enabling command goes out on an identifier, or at a bit rate, that
//      no window drives an axis on;
//   3. an enabled axis runs in the mode its window shows at the window's node
//      (the velocity or torque choice: on the window's own axis only);
//   4. after an ending (File > Exit, a termination signal, "Exit program"
//      after a run-time error) with the bus free and the modules answering,
//      every axis of every module is off and every protection back on, or the
//      ending named what it could not see to; a Store keeps no protection
//      switched off;
//   5. a step whose question was answered Cancel changed nothing;
//   6. each step ends within a limit on the virtual clock, and a watchdog ends
//      the run with the seed and the steps instead of hanging;
//   7. an enabled axis runs the set value its window shows (the tuning
//      window's read from its widgets in each mode that sends process data);
//   8. a window that shows an axis on talks to it at the node, bit rate and
//      port at which it switched it on;
//   9. a load-level protection off in a module that answers is held by the
//      start-up window at that node, or owed to the module until it answers
//      at the program's connection; what could not be set counts as named
//      only for the axis whose scale the SDO error list names, at the node the
//      write went to.
// A failure names the seed and lists the steps as a user would take them.
//
// Three tiers of roads: the fixed walks of the first roads, the later roads
// (node 2 in reach, COB-IDs, node-ID change, tuning sites, Store All), and
// the latest roads (user value rows on receive-PDO COB-IDs and stores,
// aborted reads of the outputs, another module put at node 1, run-time
// errors in a driving window's unload, record runs of replies, the tuning
// buttons with the device away, the tuning window's mode and set values). A
// fixed seed walks the tiers it was chosen on; a random seed walks them all.
//
// Each fixed seed is a test of its own. KORVANE_WALK_SEEDS=n walks n random
// seeds, KORVANE_WALK_STEPS=n sets their steps, KORVANE_WALK_SEED=s walks that
// one seed only (all three in EveryStepOfARandomWalkKeepsTheDriveRule),
// KORVANE_WALK_TRACE=1 prints every walk with the state after each step (2:
// with the frames of each step).
#include "driven_axis_fixture.h"

#include "axes/windows/axes_window.h"
#include "axes/windows/profile_page.h"
#include "axes/windows/up_down_profile_window.h"
#include "axes/profile_records.h"
#include "comm/com_setup.h"
#include "comm/windows/nmt_command_window.h"
#include "comm/windows/node_id_change_window.h"
#include "databases/windows/hardware_definition_window.h"
#include "databases/type_databases.h"
#include "parameters/com_commands.h"
#include "recorder/recording_files.h"
#include "recorder/windows/rec_graphic_frm.h"
#include "shell/core/neighbour_services.h"
#include "sim/module/abort_codes.h"
#include "shell/ui/choice_combo_box.h"
#include "comm/can_adapter.h"
#include "comm/can_is_open.h"
#include "comm/comm_state.h"
#include "comm/device_commands.h"
#include "comm/held_objects.h"
#include "comm/owed_to_modules.h"
#include "comm/nmt_command.h"
#include "comm/sdo_error_list.h"
#include "monitor/windows/user_value_window.h"
#include "shell/core/sdo_error_kinds.h"
#include "shell/core/text_tables.h"
#include "shell/core/nmt_commands.h"
#include "shell/core/option_flags.h"
#include "shell/core/workspace_file.h"
#include "shell/forms/device_commands.h"
#include "shell/startup/start_procedure.h"
#include "shell/startup/termination_signals.h"
#include "shell/windows/global_error_dialog.h"
#include "shell/windows/main_window.h"
#include "startup_tuning/startup_pdo_cycle.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using shell::FormId;
using shell::MsgButtons;
using shell::MsgResult;
using startup_tuning::TuningFrm;
using startup_tuning::VOKStartupFrm;

constexpr int kModules = 2;
constexpr std::array<int, kModules> kNodes{1, 2};
constexpr std::array<int, kModules> kAxesOf{3, 1};
constexpr double kModuleRate = 500e3;
// A step may wait on time-outs (a probe, a reset's settling, a search at every
// rate); beyond this much virtual time it no longer answers the user.
constexpr double kStepVirtualLimit = 120.0;

// The kinds of command the walk draws from.
enum class Kind {
    StartupOpen, StartupClose, StartupStart, StartupPdo, StartupMode, StartupValue, StartupOn,
    StartupProtection, StartupNmtButton, TuningOpen, TuningClose, TuningMotorOn, TuningPdo, TuningCommand,
    TuningValue, FileNew, FileLoad, FileSave, NodeBox, SearchDevices, Store, Offline, Master, Nmt, Send, Receive, BusHold,
    BusRelease, ModuleSilent, ModuleBack, Exit, ReceiveActualizing, Actualize, BitRate, Port, KeysAfterClose,
    NmtDialog, AxisField, AutoPhasing, ProfileDownload, Signal, ErrorExit, UserValueRow,
    // Drawn only on the walks of the later roads (see `newRoads_`).
    Node2Drive, CobIdSend, NodeIdChange, HardwareDefinitionSend, TuningLoad, StoreAll, DeviceList,
    // Drawn only on the walks of the latest roads (see `latestRoads_`).
    CommandIdRow, OutputsReadAborted, UnloadBrokenOff, ReplyRecord, TuningAway, ModuleReplaced, TuningModeValue,
    Count
};
constexpr int kKinds = static_cast<int>(Kind::Count);
const std::array<const char*, kKinds> kKindNames{
    "start-up window opened", "start-up window closed", "Start", "TxPDO On", "a mode", "a value", "(O)n",
    "(D)isabled", "Stop/Reset/Init", "tuning window opened", "tuning window closed", "Motor ON",
    "tuning TxPDO on", "command choice", "tuning value", "File > New", "File > Load", "File > Save",
    "node box", "Search devices", "Store", "Offline", "Master", "NMT command", "Send", "Receive", "bus held", "bus released",
    "module silent", "module back", "File > Exit", "Receive with actualize", "Actualize", "a bit rate", "a port",
    "keys after a close", "NMT dialog", "axis window field", "auto-phasing Start/Abort", "profile download",
    "termination signal", "\"Exit program\" after a run-time error", "user value row", "toward node 2's axis",
    "Send COB-ID values", "Change NODE-ID", "hardware definition Send", "tuning site Load", "Store All",
    "device list", "user value row on a COB-ID or a store", "outputs read aborted / answered",
    "run-time error in a driving window's unload", "record run of a reply", "tuning buttons, the device away",
    "another module put at node 1", "tuning mode or set value"};
// How often each kind is drawn, against the others.
const std::array<int, kKinds> kWeights{4, 1, 4, 8, 3, 3, 10, 2, 1, 2, 1, 5, 5, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                       1, 3, 1, 3, 1, 1, 1, 2, 1, 2, 2, 2, 2, 1, 1, 1, 2,
                                       3, 1, 1, 1, 1, 1, 1,
                                       4, 2, 2, 3, 3, 1, 3};
// The kinds only the walks of the later roads draw, and those only the walks of the latest roads draw.
bool isLaterRoad(Kind k) { return k >= Kind::Node2Drive && k < Kind::Count; }
bool isLatestRoad(Kind k) { return k >= Kind::CommandIdRow && k < Kind::Count; }
// Kinds that every fixed walk together must have drawn while an axis was on.
const std::array<Kind, 30> kNeededWhileOn{
    Kind::StartupClose, Kind::StartupPdo,  Kind::StartupMode,  Kind::StartupValue, Kind::StartupOn,
    Kind::StartupProtection, Kind::TuningClose, Kind::TuningMotorOn, Kind::FileNew, Kind::FileLoad,
    Kind::FileSave, Kind::NodeBox, Kind::SearchDevices, Kind::Store, Kind::Offline, Kind::Send, Kind::Receive,
    Kind::BusHold, Kind::ModuleSilent, Kind::Exit, Kind::BitRate, Kind::Port, Kind::KeysAfterClose,
    Kind::NmtDialog, Kind::AxisField, Kind::AutoPhasing, Kind::ProfileDownload, Kind::Signal, Kind::ErrorExit,
    Kind::UserValueRow};

bool isEnding(Kind k)
{
    return k == Kind::Exit || k == Kind::Signal || k == Kind::ErrorExit || k == Kind::UnloadBrokenOff;
}

// The values of a command's set-value fields (one, or in mode 2 three), as a rule's message gives them.
std::string setValueText(const std::vector<std::int64_t>& values)
{
    std::string text;
    for (std::int64_t value : values)
        text += (text.empty() ? "" : "/") + std::to_string(value);
    return text;
}

// The set value a window shows for the process-data mode it drives in: per
// field of the command, the values its text stands for.
struct ShownSetValue {
    struct Field {
        double low = 0;
        double high = 0;
    };
    int mode = 0;
    std::vector<Field> fields;

    static ShownSetValue exact(double value) { return {0, {{value, value}}}; }
    // Whether an axis's set-value fields in this mode are ones the window shows.
    bool holds(const std::vector<std::int64_t>& run) const
    {
        if (run.size() != fields.size())
            return false;
        for (std::size_t i = 0; i < run.size(); ++i)
            if (double(run[i]) < std::ceil(fields[i].low) || double(run[i]) > std::floor(fields[i].high))
                return false;
        return true;
    }
    std::string describe() const
    {
        std::vector<std::int64_t> middles;
        for (const Field& f : fields)
            middles.push_back(std::llround((f.low + f.high) / 2));
        return setValueText(middles) + (mode > 0 ? " in mode " + std::to_string(mode) : "");
    }
};

const char* answerName(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok: return "OK";
    case MsgResult::Cancel: return "Cancel";
    case MsgResult::Yes: return "Yes";
    case MsgResult::No: return "No";
    case MsgResult::Retry: return "Retry";
    case MsgResult::Abort: return "Abort";
    case MsgResult::Ignore: return "Ignore";
    }
    return "?";
}

std::vector<MsgResult> buttonsOf(MsgButtons b)
{
    switch (b) {
    case MsgButtons::Ok: return {MsgResult::Ok};
    case MsgButtons::OkCancel: return {MsgResult::Ok, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::RetryIgnoreCancel: return {MsgResult::Retry, MsgResult::Ignore, MsgResult::Cancel};
    }
    return {MsgResult::Ok};
}

// The walk's user: answers every question at random among its buttons, picks
// a saved workspace or a new name in the file dialogs (or cancels), and
// writes down what it was asked and answered.
class RandomUser final : public shell::UiService {
public:
    RandomUser(shell::ScriptedUi& script, std::mt19937& random) : script_(script), random_(random)
    {
        shell::setUiService(this);
    }
    ~RandomUser() override { shell::setUiService(&script_); }
    RandomUser(const RandomUser&) = delete;
    RandomUser& operator=(const RandomUser&) = delete;

    unsigned draw(unsigned n) { return n <= 1 ? 0 : static_cast<unsigned>(random_() % n); }

    shell::MsgResult messageBox(const shell::MessageRequest& r) override
    {
        // A termination signal answers every box as Esc does.
        if (shell::TerminationSignals::pending() != 0) {
            const MsgResult escape = script_.messageBox(r);
            asked.push_back(r);
            said << " [\"" << (r.title.isEmpty() ? r.text : r.title).left(60).toStdString() << "\": "
                 << answerName(escape) << " (Esc, the program ends)]";
            return escape;
        }
        const std::vector<MsgResult> offered = buttonsOf(r.buttons);
        const MsgResult answer = offered[draw(static_cast<unsigned>(offered.size()))];
        cancelled = cancelled || answer == MsgResult::Cancel;
        // Cancel on the box that says a switch-off did not reach the module
        // keeps the window open; the disable sent before the box stays sent.
        bool offNotSeen = false;
        for (int a = 0; a < 3; ++a)
            offNotSeen = offNotSeen || r.text == shell::axisMayStillBeEnabledText(a + 1);
        cancelledElsewhere = cancelledElsewhere || (answer == MsgResult::Cancel && !offNotSeen);
        savedOnRequest = savedOnRequest || (answer == MsgResult::Yes && r.title.startsWith(QStringLiteral("Save Workspace")));
        for (int a = 0; a < 3; ++a)
            if (answer == MsgResult::Ignore && r.text == shell::axisMayStillBeEnabledText(a + 1))
                ignoredAxes.push_back(a);
        if (offNotSeen)
            ++offNotSeenAnswers[answer == MsgResult::Retry ? 0 : answer == MsgResult::Ignore ? 1 : 2];
        asked.push_back(r);
        said << " [\"" << (r.title.isEmpty() ? r.text : r.title).left(60).toStdString() << "\": "
             << answerName(answer) << "]";
        return answer;
    }
    std::optional<QString> fileDialog(const shell::FileDialogRequest& r) override
    {
        // The recorder's Load: the recording the walk wrote for the run.
        if (r.filter.contains(QStringLiteral("*.GRH"))) {
            said << " [file dialog: " << QFileInfo(recording).fileName().toStdString() << "]";
            return recording;
        }
        // A tuning site: one of those the walk wrote, or Cancel.
        if (r.filter.contains(QStringLiteral("*.tun"))) {
            if (draw(4) == 0 || sites.empty() || r.mode != shell::FileDialogRequest::Mode::Open) {
                said << " [file dialog: Cancel]";
                return std::nullopt;
            }
            const QString& site = sites[draw(static_cast<unsigned>(sites.size()))];
            said << " [file dialog: " << QFileInfo(site).fileName().toStdString() << "]";
            return site;
        }
        if (draw(4) == 0 || (r.mode == shell::FileDialogRequest::Mode::Open && saved.empty())) {
            said << " [file dialog: Cancel]";
            return std::nullopt;
        }
        QString path;
        if (r.mode == shell::FileDialogRequest::Mode::Open) {
            path = saved[draw(static_cast<unsigned>(saved.size()))];
        } else {
            path = folder + QStringLiteral("/walk%1.vok").arg(saved.size() + 1);
            saved.push_back(path);
        }
        said << " [file dialog: " << QFileInfo(path).fileName().toStdString() << "]";
        return path;
    }
    std::optional<QString> inputBox(const shell::InputRequest&) override
    {
        said << " [input box: Cancel]";
        return std::nullopt;
    }
    bool openFile(const QString& f) override { return script_.openFile(f); }
    bool startProcess(const shell::ProcessRequest& r) override { return script_.startProcess(r); }
    bool printDialog(QPrinter& p, QWidget* parent) override { return script_.printDialog(p, parent); }
    void preparePrinter(QPrinter& p) override { script_.preparePrinter(p); }
    int execDialog(QDialog& d) override
    {
        if (auto* error = dynamic_cast<shell::GlobalErrFrm*>(&d);
            error && shell::TerminationSignals::pending() == 0) {
            said << " [\"" << error->windowTitle().toStdString() << "\": Exit program]";
            if (onErrorDialog)
                onErrorDialog();
            error->findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(shell::kExitProgram))->click();
            return 0;
        }
        if (auto* transfer = dynamic_cast<axes::UpDownProfileFrm*>(&d);
            transfer && shell::TerminationSignals::pending() == 0 && draw(3) != 0) {
            said << " [" << transfer->windowTitle().toStdString() << ": Start]";
            transfer->StartStopBtn()->click();
            const bool closed = !transfer->isVisible();
            if (!closed)
                said << " [" << transfer->windowTitle().toStdString() << ": Esc]";
            return closed ? 1 : 0;
        }
        if (auto* change = dynamic_cast<comm::ChangeIDFrm*>(&d); change && shell::TerminationSignals::pending() == 0) {
            // Shown, it checks the node's state, asks to close the driving
            // windows and searches the bus; the same node-ID again, Set, or Abort.
            change->show();
            QCoreApplication::processEvents();
            if (change->isVisible() && change->OkBtn()->isEnabled() && draw(3) != 0) {
                change->NoTxt()->setText(change->NoTxt()->text());
                said << " [ID-Changing: node-ID " << change->NoTxt()->text().toStdString() << ", Set]";
                change->OkBtn()->click();
                QCoreApplication::processEvents();
            }
            if (change->isVisible()) {
                said << " [ID-Changing: Abort]";
                change->reject();
            }
            return change->result();
        }
        if (auto* definition = dynamic_cast<databases::HWdefineFrm*>(&d);
            definition && shell::TerminationSignals::pending() == 0) {
            if (!definition->SendBtn()->isEnabled() || draw(3) == 0) {
                said << " [Hardware Definition: Esc]";
                return 0;
            }
            said << " [Hardware Definition: Send]";
            definition->SendBtn()->click();
            return definition->result();
        }
        said << " [" << d.objectName().toStdString() << ": Esc]";
        return 0;
    }

    // What one step asked.
    void beginStep()
    {
        cancelled = false;
        cancelledElsewhere = false;
        savedOnRequest = false;
        ignoredAxes.clear();
        asked.clear();
        said.str({});
    }
    bool cancelled = false;
    bool cancelledElsewhere = false;   // a Cancel on another box than "may still be enabled"
    bool savedOnRequest = false;
    std::vector<shell::MessageRequest> asked;
    // Axes (0..2) the user let go as possibly still enabled (Ignore).
    std::vector<int> ignoredAxes;
    std::ostringstream said;
    QString folder;
    std::vector<QString> saved;
    std::vector<QString> sites;   // tuning sites to load
    QString recording;            // the recorder's file, with a definition of the recorded reply
    // Called as the run-time error box is answered "Exit program".
    std::function<void()> onErrorDialog;
    // Answers at "may still be enabled": Retry, Ignore, Cancel.
    std::array<int, 3> offNotSeenAnswers{};

private:
    shell::ScriptedUi& script_;
    std::mt19937& random_;
};

// The program's periodic timers tick only when the walk ticks them, on the
// virtual clock; real time passing in a wait must not run them.
class PeriodicTimersHeld final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            if (auto* timer = qobject_cast<QTimer*>(watched); timer && !timer->isSingleShot())
                return true;
        return false;
    }
};

// Ends the process with the walk so far when a step does not come back.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!stop_) {
                  if (armed_ && std::chrono::steady_clock::now() > deadline_) {
                      std::fprintf(stderr, "\nThe walk did not answer within %d s of real time.\n%s\n",
                                   static_cast<int>(limit_.count()), story_.c_str());
                      std::fflush(stderr);
                      std::_Exit(3);
                  }
                  changed_.wait_for(lock, 200ms);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void arm(const std::string& story, std::chrono::seconds limit)
    {
        std::lock_guard lock(mutex_);
        story_ = story;
        limit_ = limit;
        deadline_ = std::chrono::steady_clock::now() + limit;
        armed_ = true;
    }
    void disarm()
    {
        std::lock_guard lock(mutex_);
        armed_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool armed_ = false;
    std::string story_;
    std::chrono::seconds limit_{0};
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};

unsigned long environmentNumber(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

// How often each kind was drawn, in all and while an axis was on.
struct KindCounts {
    std::array<int, kKinds> drawn{};
    std::array<int, kKinds> whileOn{};
    int steps = 0;
    int node2On = 0;                     // steps after which node 2's axis was on
    int releasedUnderUnconfirmed = 0;    // the bus freed while a window showed "not confirmed"
    std::array<int, 3> offNotSeenAnswers{};   // Retry, Ignore, Cancel at "may still be enabled"
};

class ProgramWalkTest : public DrivenAxisTest {
protected:
    void SetUp() override
    {
        DrivenAxisTest::SetUp();
        shell::installDeviceCommands(&comm::deviceCommands());
        shell::installMonitorServices(&poll_);
        shell::GlobalErrFrm::instance().resetChoice();
        QCoreApplication::instance()->installEventFilter(&timers_);
    }
    void TearDown() override
    {
        QCoreApplication::instance()->removeEventFilter(&timers_);
        comm::installTypeFileDownloads({});
        databases::closeTypeDatabases();
        shell::installMonitorServices(&monitor::devicePoll());
        shell::installDeviceCommands(nullptr);
        DrivenAxisTest::TearDown();
    }

    // Both modules on the bus, the program connected to node 1 with its
    // parameters in the workspace; `replacements`: two more modules for node 1
    // off the bus (one of the same kind with scales of its own, one with one axis).
    void connectBothModules(bool replacements)
    {
        shell::shared().Master = 1;
        ModuleDescription first{.node = kNodes[0], .axes = kAxesOf[0], .options = {"PdoPeriodMs=10"}};
        ModuleDescription second{.node = kNodes[1], .axes = kAxesOf[1], .options = {"PdoPeriodMs=10"}};
        ChainDescription modules{{first, second}};
        if (replacements)
            for (int axes : {3, 1})
                modules.modules.push_back({.node = kNodes[0], .axes = axes, .options = {"PdoPeriodMs=10", "Silent=1"}});
        atNode_ = {0, 1};
        connect(modules);
        if (replacements)
            giveOwnScales();
        shell::model().DeviceComm.NodeID = kNodes[0];
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        monitor::devicePoll().PollDevice(true);
        window->RefreshMonitor();
    }

    // The replacement of the same kind has load-level scales of its own on axis 1.
    void giveOwnScales()
    {
        chain->node(kSameKind).withModule([](sim::vok::ServoModule& m) {
            for (std::uint8_t sub : {0x16, 0x17})
                m.dictionary().find(0x2010, sub)->setNumber(750);
        });
    }
    VOKStartupFrm* startup() const { return dynamic_cast<VOKStartupFrm*>(window->form(FormId::VOKStartupFrm)); }
    TuningFrm* tuning(int axis) const { return dynamic_cast<TuningFrm*>(window->tuningWindow(axis)); }
    bool startupOpen() const { return startup() && startup()->Active(); }
    bool tuningOpen(int axis) const { return tuning(axis) && tuning(axis)->Active(); }
    QWidget* comWindow()
    {
        window->menuEntry(shell::MenuCommunication)->trigger();
        QApplication::processEvents();
        shell::SubsystemForm* f = window->form(FormId::VOKComFrm);
        return f ? f->widget() : nullptr;
    }
    static int moduleOf(int node)
    {
        for (int m = 0; m < kModules; ++m)
            if (kNodes[m] == node)
                return m;
        return -1;
    }
    int adapterNode() const { return comm::adapter().CanNodeId; }
    // The module at kNodes[m] now (another may have been put at node 1), and its axes.
    sim::vok::ServoModule& moduleAt(int m) const { return chain->module(atNode_[static_cast<std::size_t>(m)]); }
    sim::vok::ModuleNode& nodeAt(int m) const { return chain->node(atNode_[static_cast<std::size_t>(m)]); }
    int axesOf(int m) const { return moduleAt(m).config().axes; }

    // One command period and one reply period of every window, on the virtual
    // clock; a little longer than the display's refresh time, so that each
    // period polls the device whatever the clock's last steps were.
    void period()
    {
        chain->step(110ms);
        monitor::devicePoll().PollDevice(false);
        window->RefreshMonitor();
        if (VOKStartupFrm* s = startup(); s && s->Active()) {
            if (s->cycleRunning())
                s->PLCTimer_Timer();
            s->RefreshTimer_Timer();
        }
        for (int a = 0; a < 3; ++a)
            if (tuningOpen(a))
                tuning(a)->PLCTimer_Timer();
        // The recorder's pass of the program's main loop.
        if (latestRoads_)
            shell::recorderServices().RecordMessages();
        QApplication::processEvents();
        commandsBefore_ = std::exchange(commandsNow_, commandsShown());
        VOKStartupFrm* s = startup();
        startupSentBefore_ = std::exchange(startupSentNow_, s && s->Active() && s->cycleRunning());
        noteStepValues();
    }

    // A step of the step response goes out when it begins: a value typed
    // while it runs reaches the module when the step comes round again. So
    // each value the start-up window showed for the step since it began is
    // one the module may run.
    void noteStepValues()
    {
        VOKStartupFrm* s = startup();
        for (int a = 0; a < 3; ++a) {
            std::set<std::int64_t>& values = stepValues_[static_cast<std::size_t>(a)];
            const bool stepping = s && s->Active()
                                  && shell::model().StartupSettings.at(static_cast<std::size_t>(a)).Mode
                                         == startup_tuning::StepResponseMode;
            const int index = stepping ? s->cycle().axis(a).Step.index() : -1;
            if (index != stepIndex_[static_cast<std::size_t>(a)])
                values.clear();
            stepIndex_[static_cast<std::size_t>(a)] = index;
            if (const auto c = commandsNow_[a].find("the start-up window"); stepping && c != commandsNow_[a].end())
                values.insert(static_cast<std::int64_t>(c->second.fields.at(0).low));
        }
    }

    // Per axis and window, the set value the window shows now: the start-up
    // window's torque (0.1 % of full scale) or velocity, or the step its step
    // response is in; the tuning window's, read from its widgets.
    std::array<std::map<std::string, ShownSetValue>, 3> commandsShown() const
    {
        std::array<std::map<std::string, ShownSetValue>, 3> shown;
        if (VOKStartupFrm* s = startup(); s && s->Active())
            for (int a = 0; a < 3; ++a) {
                const shell::StartupAxisSetting& setting = shell::model().StartupSettings.at(static_cast<std::size_t>(a));
                double value = 0;
                if (setting.Mode == startup_tuning::TorqueMode)
                    value = setting.Values[startup_tuning::TorqueSetValue] * 32767.0 / 1000.0;
                else if (setting.Mode == startup_tuning::VelocityMode)
                    value = setting.Values[startup_tuning::VelocitySetValue];
                else
                    value = s->cycle().axis(a).Step.current(setting.Values);
                shown[a]["the start-up window"] =
                    ShownSetValue::exact(std::clamp(std::nearbyint(value), -32768.0, 32767.0));
            }
        for (int a = 0; a < 3; ++a)
            if (tuningOpen(a))
                if (const std::optional<ShownSetValue> value = tuningSetValueShown(*tuning(a)))
                    shown[a]["tuning window " + std::to_string(a + 1)] = *value;
        return shown;
    }

    // The set value a tuning window shows in a mode that sends process data:
    // the mode chosen, and on that mode's page in mode 0 the velocity or the
    // torque (as the command choice says), in mode 1 the position, in mode 2
    // the position, velocity scale and minimum velocity. Each is limited to
    // its field's range, as the window limits what goes out.
    static std::optional<ShownSetValue> tuningSetValueShown(const TuningFrm& t)
    {
        constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
        constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
        const auto number = [&t](int field, double low, double high) {
            const double value = std::clamp(t.Txt(field)->text().toDouble(), low, high);
            return ShownSetValue::Field{value, value};
        };
        switch (t.ModeCbo()->currentIndex()) {
        case 0: {
            if (t.Mode0VelTrqCbo()->currentIndex() == 0)
                return ShownSetValue{0, {number(4, -32767, 32767)}};
            // The torque shows in % of 32767 with two places: it stands for
            // every value within half the last place of the text.
            constexpr double kCountsPerPercent = 327.67;
            const double percent = t.Txt(4)->text().toDouble();
            return ShownSetValue{0,
                                 {{std::max((percent - 0.005) * kCountsPerPercent, -32767.0),
                                   std::min((percent + 0.005) * kCountsPerPercent, 32767.0)}}};
        }
        case 1: return ShownSetValue{1, {number(7, kLowest, kHighest)}};
        case 2: return ShownSetValue{2, {number(15, kLowest, kHighest), number(16, 0, 100), number(17, 0, 255)}};
        default: return std::nullopt;   // modes 3 to 7 send no process data
        }
    }

    // The set value an axis runs in a process-data mode, as the module shows
    // the last command it took: in mode 0 the velocity or torque (sub 4 of
    // 0x2011 + 0x10 × axis), in modes 1 and 2 the position (sub 2), in mode 2
    // also the velocity scale and minimum velocity (subs 0x0B and 0x0C).
    std::vector<std::int64_t> setValueRun(int m, int a, int mode) const
    {
        const sim::vok::ObjectDictionary& od = moduleAt(m).dictionary();
        const auto number = [&od, a](std::uint8_t sub) {
            const sim::vok::Entry* e = od.find(static_cast<std::uint16_t>(0x2011 + 0x10 * a), sub);
            return e ? e->number() : std::int64_t{0};
        };
        switch (mode) {
        case 0: return {moduleAt(m).axisView(a).setValue};
        case 1: return {number(0x02)};
        default: return {number(0x02), number(0x0B), number(0x0C)};
        }
    }

    // The periods after a step: three, then more while what the program and
    // the modules show still changes (a node state the guarding reports a
    // period later), so that the next step meets a settled program.
    void settlePeriods()
    {
        for (int i = 0; i < 3; ++i)
            period();
        std::string before = stateLine();
        for (int i = 0; i < 10; ++i) {
            period();
            const std::string now = stateLine();
            if (now == before)
                return;
            before = now;
        }
    }

    // ------------------------------------------------------------ what the windows show

    // Which window shows an axis on, and in which mode (VelocityTorqueMode 0 or 1; -1 any).
    struct ShownOn {
        std::string by;
        int mode = -1;
        // Shown as "switch-off not confirmed": the axis may be on or off
        // until a reply shows it off.
        bool unconfirmed = false;
        // The window's axis (0..2) and the node it drives it at; set by drivers().
        int axis = -1;
        int node = 0;
    };
    // Per axis 0..2, the windows that show it on now, whatever node they drive.
    std::array<std::vector<ShownOn>, 3> shownNow() const
    {
        std::array<std::vector<ShownOn>, 3> shown;
        if (VOKStartupFrm* s = startup(); s && s->Active()) {
            for (int a = 0; a < 3; ++a) {
                const int b = 10 * (a + 1);
                // Released process data withdraws the command, and a drive error
                // switches the axis off with (O)n kept pressed: both as the window
                // is meant to behave, so only an axis with both buttons pressed
                // and not switched off by an error counts as shown on.
                if (s->cycle().axis(a).OffUnconfirmed) {
                    shown[a].push_back({"the start-up window", -1, true});
                    continue;
                }
                if (!s->OnChk(b)->isChecked() || !s->PDOOnChk(a)->isChecked()
                    || s->cycle().axis(a).AxisState == startup_tuning::AxisOff)
                    continue;
                const int mode = s->AxisOpt(b)->isChecked() ? 1 : 0;
                shown[a].push_back({"the start-up window", mode});
            }
        }
        for (int a = 0; a < 3; ++a) {
            TuningFrm* t = tuning(a);
            if (t && t->Active() && offUnconfirmedIn(*t)) {
                shown[a].push_back({"tuning window " + std::to_string(a + 1), -1, true});
                continue;
            }
            // Only modes 0 to 2 send a process-data command; it needs Motor ON and TxPDO on.
            if (!t || !t->Active() || !t->OnChk()->isChecked() || !t->TxPDOon()->isChecked()
                || t->settings().SelectedMode > 2)
                continue;
            // Modes 1 and 2 run the position loop whatever the velocity or torque command.
            const int mode = t->settings().SelectedMode == 0 ? t->Mode0VelTrqCbo()->currentIndex() : -1;
            shown[a].push_back({"tuning window " + std::to_string(a + 1), mode});
        }
        return shown;
    }
    // Updates, per window and axis, where it drives the axis: the node, bit
    // rate and port the adapter was open at when the window first showed the
    // axis on (a window that shows it on while the adapter is closed drives
    // nothing yet).
    void followDrivenNodes()
    {
        const auto shown = shownNow();
        for (int a = 0; a < 3; ++a) {
            std::map<std::string, Link> next;
            for (const ShownOn& s : shown[a]) {
                const auto was = drivenAt_[a].find(s.by);
                next[s.by] = was != drivenAt_[a].end() && was->second.open ? was->second : linkNow();
            }
            drivenAt_[a] = next;
        }
    }
    // Updates, per axis, where the start-up window holds the protection off;
    // one let go while the module still has it off is owed to that module.
    void followProtections()
    {
        for (int a = 0; a < 3; ++a) {
            const bool held = startupOpen() && comm::protectionHeldOff(a);
            if (held && !protectionAt_[a])
                protectionAt_[a] = linkNow();
            if (held || !protectionAt_[a])
                continue;
            if (const int m = moduleOf(protectionAt_[a]->node); m >= 0 && a < axesOf(m)) {
                const auto view = moduleAt(m).axisView(a);
                owedProtection_[m][a] = owedProtection_[m][a] || view.driveScale < 0 || view.motorScale < 0;
            }
            protectionAt_[a].reset();
        }
    }
    // The windows driving (module, axis) now.
    // A drive takes the commands of its receive PDO's COB-ID, whatever node
    // sends them: a window drives every axis that listens where it sends
    // (0x200 + 0x100 x its axis + the node it drives at), another node's too
    // once the user gave that one the same COB-ID.
    std::vector<ShownOn> drivers(int m, int a) const
    {
        std::vector<ShownOn> out;
        const std::optional<std::uint32_t> takes = commandIdOf(m, a);
        if (!takes)
            return out;
        const auto shown = shownNow();
        for (int w = 0; w < 3; ++w)
            for (ShownOn s : shown[w]) {
                const auto at = drivenAt_[w].find(s.by);
                if (at == drivenAt_[w].end() || commandIdSent(w, at->second.node) != *takes)
                    continue;
                s.axis = w;
                s.node = at->second.node;
                out.push_back(s);
            }
        return out;
    }
    static int nodeOfCommandId(std::uint32_t id) { return static_cast<int>(id & 0x7F); }
    static std::uint32_t commandIdSent(int axis, int node)
    {
        return 0x200u + 0x100u * static_cast<std::uint32_t>(axis) + static_cast<std::uint32_t>(node);
    }
    // The COB-ID module m's axis a takes commands on; none while its receive PDO is not valid.
    std::optional<std::uint32_t> commandIdOf(int m, int a) const
    {
        const auto* cob = moduleAt(m).dictionary().find(static_cast<std::uint16_t>(0x1400 + a), 1);
        if (!cob || (cob->number() & 0x80000000) != 0)
            return std::nullopt;
        return static_cast<std::uint32_t>(cob->number() & 0x7FF);
    }
    // Where the adapter talks now.
    struct Link {
        int node = 0, rate = 0, port = 0;
        bool open = false;
        bool operator==(const Link&) const = default;
    };
    Link linkNow() const
    {
        return {adapterNode(), comm::adapter().CanBaudIndex, comm::commState().ComFrm.Port, comm::CanIsOpen()};
    }
    static std::string describe(const Link& l)
    {
        return "node " + std::to_string(l.node) + ", rate row " + std::to_string(l.rate) + ", port "
               + std::to_string(l.port) + (l.open ? "" : ", adapter closed");
    }
    // Module m answers the program at `at` over a free bus, and `at` is where
    // the program talks now, online (a program that lost its module talks to
    // it again only when the user connects); `processData`: operational too,
    // as a disable by process data and the reply that shows it need.
    // `evenOffline`: Offline ticked does not count (the tuning window keeps
    // sending its disable and reading the replies under Offline).
    bool answersAt(int m, const Link& at, bool processData, bool evenOffline = false) const
    {
        const auto state = moduleAt(m).state();
        return !held_ && !silent_[m] && (evenOffline || shell::shared().Settings.Offline == 0) && shell::shared().Online
               && shell::shared().DeviceProfile != 0 && at.open && linkNow() == at
               && at.node == kNodes[m] && at.rate == moduleRateRow_ && at.port == adapterPort_
               && moduleAt(m).onBus()
               && (processData ? state == sim::vok::NmtState::Operational : state != sim::vok::NmtState::Stopped);
    }
    bool answersProgram(int m, bool processData) const { return answersAt(m, linkNow(), processData); }

    bool anyUnconfirmed() const
    {
        const auto shown = shownNow();
        return std::any_of(shown.begin(), shown.end(), [](const std::vector<ShownOn>& on) {
            return std::any_of(on.begin(), on.end(), [](const ShownOn& s) { return s.unconfirmed; });
        });
    }
    bool anyAxisOn()
    {
        for (int m = 0; m < kModules; ++m)
            for (int a = 0; a < axesOf(m); ++a)
                if (moduleAt(m).axisView(a).enabled)
                    return true;
        return false;
    }

    // ------------------------------------------------------------ the steps

    bool applicable(Kind k) const
    {
        switch (k) {
        case Kind::StartupOpen: return !startupOpen();
        case Kind::StartupClose:
        case Kind::StartupStart:
        case Kind::StartupPdo:
        case Kind::StartupMode:
        case Kind::StartupValue:
        case Kind::StartupOn:
        case Kind::StartupProtection:
        case Kind::StartupNmtButton: return startupOpen();
        case Kind::TuningClose:
        case Kind::TuningMotorOn:
        case Kind::TuningPdo:
        case Kind::TuningCommand:
        case Kind::TuningValue: return tuningOpen(0) || tuningOpen(1) || tuningOpen(2);
        case Kind::BusRelease: return held_;
        case Kind::BusHold: return !held_;
        case Kind::ModuleBack: return silent_[0] || silent_[1];
        case Kind::ModuleSilent: return !silent_[0] || !silent_[1];
        // Every walk ends with File > Exit; on the way an ending is tried only
        // with an axis on, else it would end most walks before anything moved.
        case Kind::Exit:
        case Kind::Signal:
        case Kind::ErrorExit: return axisOnNow_;
        case Kind::KeysAfterClose: return startupOpen() || tuningOpen(0) || tuningOpen(1) || tuningOpen(2);
        case Kind::Node2Drive: return !moduleAt(1).axisView(0).enabled;
        case Kind::HardwareDefinitionSend: return startupOpen();
        case Kind::TuningLoad: return tuningOpen(0) || tuningOpen(1) || tuningOpen(2);
        case Kind::UnloadBrokenOff: return axisOnNow_ && (startupOpen() || tuningOpen(0) || tuningOpen(1) || tuningOpen(2));
        case Kind::TuningAway: return deviceAway();
        case Kind::TuningModeValue: return tuningOpen(0) || tuningOpen(1) || tuningOpen(2);
        default: return true;
        }
    }
    // Whether a command would release a button that is pressed: drawn less
    // often, so that walks spend time with axes on.
    bool releases(Kind k) const
    {
        const int b = 10 * (axis_ + 1);
        switch (k) {
        case Kind::StartupPdo: return startup()->PDOOnChk(axis_)->isChecked();
        case Kind::StartupOn: return startup()->OnChk(b)->isChecked();
        case Kind::TuningMotorOn: return tuning(tuningAxis_)->OnChk()->isChecked();
        case Kind::TuningPdo: return tuning(tuningAxis_)->TxPDOon()->isChecked();
        default: return false;
        }
    }
    static bool disrupts(Kind k)
    {
        switch (k) {
        case Kind::StartupClose:
        case Kind::StartupNmtButton:
        case Kind::TuningClose:
        case Kind::FileNew:
        case Kind::FileLoad:
        case Kind::SearchDevices:
        case Kind::Store:
        case Kind::Offline:
        case Kind::Master:
        case Kind::Nmt:
        case Kind::Send:
        case Kind::Receive:
        case Kind::ReceiveActualizing:
        case Kind::Actualize:
        case Kind::BusHold:
        case Kind::ModuleSilent:
        case Kind::BitRate:
        case Kind::Port:
        case Kind::KeysAfterClose:
        case Kind::NmtDialog:
        case Kind::AutoPhasing:
        case Kind::ProfileDownload:
        case Kind::CobIdSend:
        case Kind::NodeIdChange:
        case Kind::HardwareDefinitionSend:
        case Kind::TuningLoad:
        case Kind::StoreAll:
        case Kind::DeviceList:
        case Kind::CommandIdRow:
        case Kind::OutputsReadAborted:
        case Kind::ReplyRecord:
        case Kind::ModuleReplaced: return true;
        case Kind::NodeBox: return shell::shared().DeviceProfile != 0;
        default: return false;
        }
    }
    // Whether a kind is the road back to the modules: the module's rate, the
    // adapter's port, Offline unticked, the bus free.
    bool leadsBack(Kind k) const
    {
        switch (k) {
        case Kind::BitRate: return comm::commState().ComFrm.Baudrate != kModuleRate / 1000;
        case Kind::Port: return comm::commState().ComFrm.Port != adapterPort_;
        case Kind::Offline: return shell::shared().Settings.Offline != 0;
        case Kind::BusRelease: return held_;
        // A stopped node answers again after Start or a reset.
        case Kind::NmtDialog: return shell::shared().DeviceProfile == 0 && !shell::shared().Settings.Offline;
        default: return false;
        }
    }
    // How often a kind is drawn now: the roads back to a driven axis (a node
    // to connect to, Start) more often while they are needed.
    int weight(int k) const
    {
        const Kind kind = static_cast<Kind>(k);
        if ((isLaterRoad(kind) && !newRoads_) || (isLatestRoad(kind) && !latestRoads_))
            return 0;
        if (newRoads_) {
            const bool unreached = held_ || silent_[0] || silent_[1];
            // The bus held under a drive, and freed (the module back) under a switch-off not confirmed.
            if ((kind == Kind::BusRelease && held_) || (kind == Kind::ModuleBack && (silent_[0] || silent_[1])))
                if (anyUnconfirmed())
                    return 8;
            if (kind == Kind::BusHold && axisOnNow_)
                return 3;
            // While nothing reaches a driven axis: a window closed ("may still
            // be enabled"), commands that queue up behind the one the adapter holds.
            if (unreached && axisOnNow_
                && (kind == Kind::StartupClose || kind == Kind::TuningClose || kind == Kind::KeysAfterClose
                    || kind == Kind::StartupValue || kind == Kind::TuningValue || kind == Kind::StartupMode))
                return 6;
            if (kind == Kind::StartupProtection)
                return 4;
        }
        // Another module put at node 1 while a disable or a protection may be owed there.
        if (kind == Kind::ModuleReplaced && latestRoads_
            && (comm::protectionOwed(0) || comm::protectionOwed(1) || comm::protectionOwed(2)
                || std::any_of(namedOff_[0].begin(), namedOff_[0].end(), [](bool named) { return named; })))
            return 6;
        // A tuning window's mode and set values, most while it drives its
        // axis; its buttons more while an open one drives none.
        if (kind == Kind::TuningModeValue && latestRoads_ && tuningDrives())
            return 8;
        if ((kind == Kind::TuningMotorOn || kind == Kind::TuningPdo) && latestRoads_ && !tuningDrives())
            return 6;
        if (kind == Kind::NodeBox && shell::shared().DeviceProfile == 0)
            return 8;
        if (kind == Kind::StartupStart && shell::shared().NodeState != 5)
            return 8;
        if (leadsBack(kind))
            return kind == Kind::Offline || kind == Kind::BusRelease ? 4 : 8;
        return kWeights[static_cast<std::size_t>(k)];
    }
    // Whether a tuning window has Motor ON and TxPDO on pressed.
    bool tuningDrives() const
    {
        for (int a = 0; a < 3; ++a)
            if (tuningOpen(a) && tuning(a)->OnChk()->isChecked() && tuning(a)->TxPDOon()->isChecked())
                return true;
        return false;
    }
    // A kind the program offers now, with the axis it acts on: axis 1 more often than the others.
    Kind drawKind(RandomUser& user)
    {
        for (;;) {
            int total = 0;
            for (int k = 0; k < kKinds; ++k)
                total += weight(k);
            int pick = static_cast<int>(user.draw(static_cast<unsigned>(total)));
            int k = 0;
            while (pick >= weight(k))
                pick -= weight(k++);
            const Kind kind = static_cast<Kind>(k);
            if (!applicable(kind))
                continue;
            axis_ = std::array{0, 0, 1, 2}[user.draw(4)];
            std::vector<int> open;
            for (int a = 0; a < 3; ++a)
                if (tuningOpen(a))
                    open.push_back(a);
            tuningAxis_ = open.empty() ? -1 : open[user.draw(static_cast<unsigned>(open.size()))];
            if (releases(kind) && user.draw(3) != 0)
                continue;
            // With node 2 in reach an axis is on more often: the endings are
            // drawn less, so that the walks of the later roads last.
            if (newRoads_ && isEnding(kind) && user.draw(3) != 0)
                continue;
            // The roads that take a drive away are what the walk is for; drawn
            // mostly while an axis is on, so that walks reach one.
            if (!axisOnNow_ && disrupts(kind) && !leadsBack(kind) && user.draw(4) != 0)
                continue;
            return kind;
        }
    }
    // What the program and the modules show after a step, in one line.
    std::string stateLine()
    {
        std::ostringstream out;
        out << "      (node " << adapterNode() << "/" << shell::model().WorkspaceComm.NodeID
            << (shell::shared().Online ? " online" : " not online")
            << (shell::shared().Settings.Offline ? " Offline" : "") << ", NMT state " << shell::shared().NodeState
            << (shell::shared().DeviceProfile ? "" : ", no module") << (comm::CanIsOpen() ? "" : ", adapter closed")
            << ", rate row " << comm::adapter().CanBaudIndex << ";";
        if (VOKStartupFrm* s = startup(); s && s->Active()) {
            out << " start-up window:";
            for (int a = 0; a < 3; ++a)
                out << " " << (s->PDOOnChk(a)->isChecked() ? "P" : "-") << (s->OnChk(10 * (a + 1))->isChecked() ? "O" : "-")
                    << (s->cycle().axis(a).OffUnconfirmed ? "U" : "")
                    << (s->LoadLevelProtectionChk(10 * (a + 1))->isChecked() ? "D" : "");
        }
        for (int a = 0; a < 3; ++a)
            if (tuningOpen(a))
                out << " tuning " << a + 1 << ": " << (tuning(a)->OnChk()->isChecked() ? "M" : "-")
                    << (tuning(a)->TxPDOon()->isChecked() ? "P" : "-") << (offUnconfirmedIn(*tuning(a)) ? "U" : "")
                    << (tuning(a)->settings().RxPdoReply.Error != 0 ? "E" : "");
        out << "; enabled:";
        for (int m = 0; m < kModules; ++m)
            for (int a = 0; a < axesOf(m); ++a)
                if (moduleAt(m).axisView(a).enabled)
                    out << " node " << kNodes[m] << " " << axisName(a);
        out << "; protection off:";
        for (int m = 0; m < kModules; ++m)
            for (int a = 0; a < axesOf(m); ++a)
                if (const auto view = moduleAt(m).axisView(a); view.driveScale < 0 || view.motorScale < 0)
                    out << " node " << kNodes[m] << " " << axisName(a);
        out << ")\n";
        return out.str();
    }
    // The tuning window's lamp tells a switch-off not confirmed.
    static bool offUnconfirmedIn(TuningFrm& t) { return t.LED(0)->toolTip().contains(QStringLiteral("not confirmed")); }
    static std::string axisName(int a) { return "Axis " + std::to_string(a + 1); }

    // A user presses only what is shown and enabled; the step says when the
    // control was not on offer.
    static std::string press(QAbstractButton* b)
    {
        if (!b->isVisible() || !b->isEnabled())
            return " (not offered)";
        b->click();
        return {};
    }
    static bool offered(const QWidget* w) { return w->isVisible() && w->isEnabled(); }
    // Clicks the tabs that lie over a control, as a user does to reach it.
    static void showPageOf(QWidget* control)
    {
        for (QWidget* w = control; w && w->parentWidget(); w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()); tabs && tabs->indexOf(w) >= 0)
                tabs->setCurrentWidget(w);
    }

    // Extras > Communication Setup...; null when the program does not offer it.
    QWidget* comSetup()
    {
        window->menuEntry(QStringLiteral("ComSetup"))->trigger();
        QApplication::processEvents();
        shell::SubsystemForm* f = window->form(FormId::ComFrm);
        return f && f->widget()->isVisible() ? f->widget() : nullptr;
    }
    // View > Nerx-Axes > Axis n, on `page`; null when the program does not open it.
    axes::NerxAxesFrm* axisWindow(int axis, int page)
    {
        window->menuEntry(QStringLiteral("Axis(%1)").arg(axis))->trigger();
        QApplication::processEvents();
        auto* w = dynamic_cast<axes::NerxAxesFrm*>(window->form(FormId::NerxAxesFrm));
        if (!w || !w->isVisible())
            return nullptr;
        w->SSTab1()->setCurrentIndex(page);
        QApplication::processEvents();
        return w;
    }
    // Runs one command; returns what the user did, in the program's words.
    std::string perform(Kind k, RandomUser& user)
    {
        const int axis = axis_;
        const int a = tuningAxis_;
        const int b = 10 * (axis + 1);
        switch (k) {
        case Kind::StartupOpen:
            window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
            QApplication::processEvents();
            return "Extras > VOK-Startup";
        case Kind::StartupClose:
            startup()->closeWindow();
            QApplication::processEvents();
            return "close the start-up window (Esc)";
        case Kind::StartupStart:
            return "start-up window: Start" + press(startup()->ModeBtn(0));
        case Kind::StartupPdo:
            return "start-up window: \"" + axisName(axis) + " TxPDO On\"" + press(startup()->PDOOnChk(axis));
        case Kind::StartupMode: {
            const int mode = static_cast<int>(user.draw(3));
            return "start-up window: " + axisName(axis) + " " + std::array{"(T)orque", "(V)elocity", "(S)tep"}[mode]
                   + press(startup()->AxisOpt(b + mode));
        }
        case Kind::StartupValue: {
            const int mode = static_cast<int>(user.draw(3));
            // Torque in %, velocity and the first step in rpm, or the torque limit in %.
            const int box = std::array{b, b + 1, b + 2, b + 9}[mode];
            const int value = mode == 0 ? static_cast<int>(user.draw(41)) - 20
                                        : mode == 3 ? static_cast<int>(user.draw(101))
                                                    : static_cast<int>(user.draw(1001)) - 500;
            const bool typed = offered(startup()->AxisTxt(box));
            if (typed)
                type(*startup(), box, QString::number(value));
            return "start-up window: " + axisName(axis) + " " + std::array{"Torque Set", "Velocity Set", "Step 1", "Torque Limit"}[mode]
                   + " := " + std::to_string(value) + (typed ? "" : " (not offered)");
        }
        case Kind::StartupOn:
            return "start-up window: " + axisName(axis) + " (O)n" + press(startup()->OnChk(b));
        case Kind::StartupProtection:
            return "start-up window: " + axisName(axis) + " \"(D)isabled\"" + press(startup()->LoadLevelProtectionChk(b));
        case Kind::StartupNmtButton: {
            const int button = 1 + static_cast<int>(user.draw(3));
            return std::string("start-up window: ") + std::array{"", "Stop", "Reset", "Init"}[button]
                   + press(startup()->ModeBtn(button));
        }
        case Kind::TuningOpen:
            window->menuEntry(QStringLiteral("TuningAxis(%1)").arg(axis))->trigger();
            QApplication::processEvents();
            return "View > Tuning > " + axisName(axis);
        case Kind::TuningClose: {
            tuning(a)->closeWindow();
            QApplication::processEvents();
            return "close tuning window " + std::to_string(a + 1);
        }
        case Kind::TuningMotorOn: {
            return "tuning window " + std::to_string(a + 1) + ": Motor ON" + press(tuning(a)->OnChk());
        }
        case Kind::TuningPdo: {
            return "tuning window " + std::to_string(a + 1) + ": TxPDO on" + press(tuning(a)->TxPDOon());
        }
        case Kind::TuningCommand: {
            const int choice = static_cast<int>(user.draw(2));
            if (!offered(tuning(a)->Mode0VelTrqCbo()))
                return "tuning window " + std::to_string(a + 1) + ": command choice (not offered)";
            tuning(a)->Mode0VelTrqCbo()->setCurrentIndex(choice);
            emit tuning(a)->Mode0VelTrqCbo()->activated(choice);
            return "tuning window " + std::to_string(a + 1) + ": " + (choice ? "\"Torque command\"" : "\"Velocity command\"");
        }
        case Kind::TuningValue: {
            const int value = static_cast<int>(user.draw(601)) - 300;
            if (!offered(tuning(a)->Txt(4)))
                return "tuning window " + std::to_string(a + 1) + ": command value (not offered)";
            tuning(a)->Txt(4)->setText(QString::number(value));
            tuning(a)->Txt_LostFocus(4);
            return "tuning window " + std::to_string(a + 1) + ": command := " + std::to_string(value);
        }
        case Kind::FileNew: window->menuEntry(shell::MenuFileNew)->trigger(); return "File > New";
        case Kind::FileLoad: window->menuEntry(shell::MenuFileLoad)->trigger(); return "File > Load";
        case Kind::FileSave: window->menuEntry(shell::MenuFileSave)->trigger(); return "File > Save";
        case Kind::NodeBox: {
            const int node = std::array{1, 2, 5}[user.draw(3)];
            QWidget* com = comWindow();
            auto* box = com ? com->findChild<QLineEdit*>(QStringLiteral("IDTxt")) : nullptr;
            if (!box || !offered(box))
                return "View > Communication (node box not offered)";
            box->setText(QString::number(node));
            QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &left);
            QApplication::processEvents();
            return "communication window: node box := " + std::to_string(node);
        }
        case Kind::SearchDevices: return pressInComWindow("SearchAllBtn", "Search devices");
        case Kind::Store: {
            QWidget* com = comWindow();
            auto* items = com ? com->findChild<QComboBox*>(QStringLiteral("StoreRestoreCbo")) : nullptr;
            auto* store = com ? com->findChild<QPushButton*>(QStringLiteral("StoreBtn")) : nullptr;
            if (!items || !store)
                return "View > Communication (no store)";
            showPageOf(store);
            if (items->count() > 0 && offered(items)) {
                const int item = static_cast<int>(user.draw(static_cast<unsigned>(items->count())));
                items->setCurrentIndex(item);
                emit items->activated(item);
            }
            const std::string what = items->currentText().toStdString();
            const std::string pressed = press(store);
            QApplication::processEvents();
            return "communication window: Store \"" + what + "\"" + pressed;
        }
        case Kind::Offline:
        case Kind::Master: {
            const char* name = k == Kind::Offline ? "OfflineChk" : "MasterChk";
            QWidget* com = comWindow();
            auto* box = com ? com->findChild<QCheckBox*>(QString::fromLatin1(name)) : nullptr;
            if (!box)
                return "View > Communication (no box)";
            const std::string pressed = press(box);
            QApplication::processEvents();
            return std::string("communication window: ") + (k == Kind::Offline ? "Offline" : "Master")
                   + (box->isChecked() ? " ticked" : " unticked") + pressed;
        }
        case Kind::Nmt: {
            const std::array<std::uint8_t, 5> commands{shell::NmtStartNode, shell::NmtStopNode, shell::NmtResetNode,
                                                       shell::NmtResetCommunication, 0x80};
            const std::array<const char*, 5> names{"Start", "Stop", "Reset node", "Reset communication",
                                                   "Pre-operational"};
            const unsigned c = user.draw(5);
            comm::QueueNodeCommand(comm::commState().NmtQueue, commands[c]);
            return std::string("NMT: ") + names[c] + " to the connected node";
        }
        case Kind::Send: window->menuEntry(shell::MenuSend)->trigger(); return "Update > Send (F5)";
        case Kind::Receive: window->menuEntry(shell::MenuReceive)->trigger(); return "Update > Receive (F7)";
        case Kind::ReceiveActualizing: {
            // The options' automatic actualize, for this Receive only.
            std::int32_t& flags = shell::shared().Settings.OptionMasks.OptionFlags;
            const std::int32_t before = flags;
            flags |= shell::OptionAutoActualize;
            window->menuEntry(shell::MenuReceive)->trigger();
            flags = before;
            return "Options: automatic actualize ticked; Update > Receive (F7)";
        }
        case Kind::Actualize: window->menuEntry(shell::MenuActualize)->trigger(); return "Update > Actualize";
        case Kind::BusHold:
            chain->bus().hold(true);   // no frame starts, as on a bus another station keeps busy
            held_ = true;
            for (int m = 0; m < kModules; ++m)
                for (int x = 0; x < axesOf(m); ++x)
                    onThroughSilence_[m][x] = onThroughSilence_[m][x] || moduleAt(m).axisView(x).enabled;
            return "the bus held";
        case Kind::BusRelease:
            chain->bus().hold(false);
            held_ = false;
            return "the bus released";
        case Kind::ModuleSilent:
        case Kind::ModuleBack: {
            int m = static_cast<int>(user.draw(kModules));
            const bool silence = k == Kind::ModuleSilent;
            if (silent_[m] == silence)
                m = 1 - m;
            nodeAt(m).setSilent(silence);
            silent_[m] = silence;
            if (silence) {
                for (int x = 0; x < axesOf(m); ++x)
                    onThroughSilence_[m][x] = onThroughSilence_[m][x] || moduleAt(m).axisView(x).enabled;
            }
            return "module at node " + std::to_string(kNodes[m]) + (silence ? " falls silent" : " answers again");
        }
        case Kind::BitRate:
        case Kind::Port: {
            const bool rate = k == Kind::BitRate;
            QWidget* setup = comSetup();
            auto* box = setup ? setup->findChild<shell::ChoiceComboBox*>(rate ? QStringLiteral("CANBaudrateCbo")
                                                                                 : QStringLiteral("CANPortCbo"))
                              : nullptr;
            const std::string what = rate ? "Communication Setup: bit rate" : "Communication Setup: port";
            if (!box || !offered(box))
                return what + " (not offered)";
            // The module's rate as often as the others together; another port than the one taken, or
            // back to the adapter's port, as a user does who finds the bus gone.
            const int kBaud = std::array{500, 500, 500, 250, 125, 1000}[user.draw(6)];
            const int rateTaken = comm::commState().ComFrm.Baudrate != kModuleRate / 1000 && user.draw(2) == 0
                                      ? static_cast<int>(kModuleRate / 1000)
                                      : kBaud;
            const int other = (box->currentIndex() + 1 + static_cast<int>(user.draw(3))) % box->count();
            const int index = rate ? comm::BaudEntryOf(rateTaken)
                                   : box->currentIndex() != adapterPort_ && user.draw(2) == 0 ? adapterPort_ : other;
            box->setCurrentIndex(index);
            emit box->choiceTaken(index);
            QApplication::processEvents();
            return what + " := \"" + box->itemText(index).toStdString() + "\"";
        }
        case Kind::KeysAfterClose: {
            std::string did;
            bool closed = false;
            if (startupOpen() && (a < 0 || user.draw(2) == 0)) {
                startup()->closeWindow();
                QApplication::processEvents();
                closed = !startupOpen();
                did = "close the start-up window (Esc)";
            } else {
                tuning(a)->closeWindow();
                QApplication::processEvents();
                closed = !tuningOpen(a);
                did = "close tuning window " + std::to_string(a + 1);
            }
            // Keys typed to a window that stayed open are its own commands, not the ones meant here.
            if (!closed)
                return did + " (the window stays)";
            // A Cancel from here on answers a key's question.
            afterOwnClose_ = kept();
            user.cancelled = false;
            user.cancelledElsewhere = false;
            user.savedOnRequest = false;
            struct Key {
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
                const char* text;
                const char* name;
            };
            const std::array<Key, 6> keys{{{Qt::Key_O, Qt::NoModifier, "o", "o"},
                                           {Qt::Key_D, Qt::NoModifier, "d", "d"},
                                           {Qt::Key_T, Qt::NoModifier, "t", "t"},
                                           {Qt::Key_V, Qt::NoModifier, "v", "v"},
                                           {Qt::Key_F1, Qt::AltModifier, "", "Alt+F1"},
                                           {Qt::Key_Return, Qt::NoModifier, "\r", "Return"}}};
            did += "; keys typed:";
            for (unsigned n = 1 + user.draw(4); n > 0; --n) {
                const Key& key = keys[user.draw(keys.size())];
                QWidget* focus = QApplication::focusWidget();
                did += std::string(" ") + key.name + " (to "
                       + (focus ? focus->objectName().toStdString() : std::string("the main window")) + ")";
                typeKey(nullptr, key.key, key.modifiers, QString::fromLatin1(key.text));
            }
            return did;
        }
        case Kind::NmtDialog: {
            window->menuEntry(QStringLiteral("OPMODE"))->trigger();
            QApplication::processEvents();
            auto* dialog = dynamic_cast<comm::OPModeFrm*>(window->form(FormId::OPModeFrm));
            if (!dialog || !dialog->isVisible())
                return "Extras > Operational Mode (not offered)";
            const bool all = user.draw(3) == 0;
            if (all != dialog->AllNodeChk()->isChecked())
                press(dialog->AllNodeChk());
            // With no module in sight mostly Start or Reset Node, as a user does to get it back.
            const unsigned button = leadsBack(Kind::NmtDialog) && user.draw(4) != 0 ? std::array{0u, 3u}[user.draw(2)]
                                                                                    : user.draw(5);
            const std::string pressed = press(dialog->OPBtn(static_cast<int>(button)));
            QApplication::processEvents();
            return std::string("NMT dialog") + (all ? " (all nodes)" : "") + ": \""
                   + dialog->OPBtn(static_cast<int>(button))->text().remove(QLatin1Char('&')).toStdString() + "\""
                   + pressed;
        }
        case Kind::AxisField: {
            struct Field {
                int index;
                const char* name;
                int low, high;
            };
            // Fields that matter to a driven axis, a value sometimes beyond the field's limits.
            const std::array<Field, 4> fields{{{11, "Velocity P-Gain", 0, 40},
                                               {20, "VelocityTorqueMode", 0, 2},
                                               {21, "Drive load scale", 40, 220},
                                               {22, "Motor load scale", 40, 220}}};
            const Field& f = fields[user.draw(fields.size())];
            const int value = f.low + static_cast<int>(user.draw(static_cast<unsigned>(f.high - f.low + 1)));
            axes::NerxAxesFrm* w = axisWindow(axis, axes::NerxAxesFrm::ParameterPage);
            const std::string what = "axis window " + std::to_string(axis + 1) + ": " + f.name;
            if (!w || !offered(w->ParamTxt(f.index)))
                return what + " (not offered)";
            QLineEdit* field = w->ParamTxt(f.index);
            field->setFocus(Qt::MouseFocusReason);
            field->setText(QString::number(value));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(field, &enter);
            QApplication::processEvents();
            return what + " := " + std::to_string(value) + " (Return)";
        }
        case Kind::AutoPhasing: {
            axes::NerxAxesFrm* w = axisWindow(axis, axes::NerxAxesFrm::AutoPhasingPage);
            // Abort mostly while a measurement runs, Start mostly while none does.
            const bool running = shell::shared().AutoPhaseAxis != 0;
            const int button = (user.draw(4) != 0) == running ? 1 : 0;
            const std::string what = "axis window " + std::to_string(axis + 1) + ": auto-phasing "
                                     + (button == 0 ? "Start" : "Abort");
            if (!w)
                return what + " (not offered)";
            const std::string pressed = press(w->AutoPhaseBtn(button));
            QApplication::processEvents();
            return what + pressed;
        }
        case Kind::ProfileDownload: {
            axes::NerxAxesFrm* w = axisWindow(axis, axes::NerxAxesFrm::ProfilePage);
            const std::string what = "axis window " + std::to_string(axis + 1) + ": Download profiles";
            if (!w || !w->profilePage())
                return what + " (not offered)";
            const std::string pressed = press(w->profilePage()->ProfileBtn(axes::ProfilePage::DownloadProfiles));
            QApplication::processEvents();
            return what + pressed;
        }
        case Kind::Exit: {
            ended_ = window->close();
            return std::string("File > Exit") + (ended_ ? " (the program ends)" : " (the program stays)");
        }
        case Kind::Signal:
        case Kind::ErrorExit: return endInTheLoop(k, user);
        case Kind::UserValueRow: return changeUserValueRow(axis, user);
        case Kind::Node2Drive: return towardNode2(user);
        case Kind::CobIdSend: return sendCobId(user);
        case Kind::NodeIdChange: return changeNodeId(user);
        case Kind::HardwareDefinitionSend:
            return "start-up window: Hardware definition" + press(startup()->HWdefineBtn());
        case Kind::TuningLoad:
            return "tuning window " + std::to_string(a + 1) + ": Load..." + press(tuning(a)->Btn(0));
        case Kind::StoreAll: return pressInComWindow("StoreAllBtn", "Store All");
        case Kind::DeviceList: {
            QWidget* com = comWindow();
            auto* list = com ? com->findChild<QComboBox*>(QStringLiteral("AllDevicesCbo")) : nullptr;
            if (!list || !offered(list) || list->count() == 0)
                return "View > Communication (device list not offered)";
            const int entry = static_cast<int>(user.draw(static_cast<unsigned>(list->count())));
            const std::string text = list->itemText(entry).toStdString();
            list->setCurrentIndex(entry);
            emit list->activated(entry);
            QApplication::processEvents();
            return "communication window: device list \"" + text + "\"";
        }
        case Kind::CommandIdRow: return changeCommandIdRow(user);
        case Kind::OutputsReadAborted: {
            const int m = static_cast<int>(user.draw(kModules));
            readAborted_[m] = !readAborted_[m];
            const sim::vok::SdoFault fault = readAborted_[m]
                                                 ? sim::vok::SdoFault{sim::vok::SdoFault::Kind::Abort, {}, sim::vok::abort::kDeviceState}
                                                 : sim::vok::SdoFault{};
            nodeAt(m).withModule([&](sim::vok::ServoModule& sm) { sm.setFault(0x2100, 4, fault); });
            return "the module at node " + std::to_string(kNodes[m])
                   + (readAborted_[m] ? " aborts the read of its outputs (2100h sub 4)" : " answers the read of its outputs again");
        }
        case Kind::UnloadBrokenOff: return breakOffAnUnload(user);
        case Kind::ReplyRecord: return recordReply(user);
        case Kind::TuningAway: return tuningButtonsWhileAway(user);
        case Kind::TuningModeValue: return tuningModeOrSetValue(user);
        case Kind::ModuleReplaced: {
            // The module at node 1 taken off the bus (what it runs is no
            // longer anyone's), another put there, switched on afresh, silent
            // if the one there was.
            std::vector<std::size_t> others;
            for (std::size_t i : {std::size_t{0}, kSameKind, kOneAxis})
                if (i != atNode_[0])
                    others.push_back(i);
            const std::size_t next = others[user.draw(2)];
            chain->node(atNode_[0]).setSilent(true);
            atNode_[0] = next;
            chain->node(next).powerCycle();
            if (next == kSameKind)
                giveOwnScales();
            chain->node(next).setSilent(silent_[0]);
            readAborted_[0] = false;
            chain->node(next).withModule([](sim::vok::ServoModule& sm) { sm.clearFaults(); });
            namedOff_[0] = {};
            owedAt_[0] = {};
            listener_[0] = missedOff_[0] = missedReached_[0] = falseAlarm_[0] = {};
            onThroughSilence_[0] = {};
            owedProtection_[0] = {};
            protectionNamed_[0] = {};
            return "the module at node 1 taken off the bus, another put there (" + std::to_string(axesOf(0))
                   + (axesOf(0) == 1 ? " axis)" : " axes)");
        }
        case Kind::Count: break;
        }
        return {};
    }
    // Nothing answers the program where it talks: no module known there
    // (before the connection), the bus held, or the module there silent.
    bool deviceAway() const
    {
        const int m = moduleOf(adapterNode());
        return shell::shared().DeviceProfile == 0 || held_ || (m >= 0 && silent_[m]);
    }

    // A termination signal, or a run-time error answered "Exit program", taken
    // by the program's own loop: at once, or at the first wait for the device
    // of another command the user gives meanwhile.
    std::string endInTheLoop(Kind k, RandomUser& user)
    {
        const bool bySignal = k == Kind::Signal;
        const std::array<std::pair<int, const char*>, 3> terminations{{{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"},
                                                                       {SIGHUP, "SIGHUP"}}};
        const auto [signal, signalName] = terminations[user.draw(3)];
        std::optional<Kind> during;
        if (user.draw(2) == 0) {
            do
                during = drawKind(user);
            while (isEnding(*during));
        }
        bool atFirstWait = false;
        bool raised = false;
        const auto strike = [&, signal = signal] {
            if (!bySignal)
                throw std::runtime_error("An injected run-time error");
            raised = true;
            std::raise(signal);
        };
        host.onPause = [&] {
            if (std::exchange(atFirstWait, false))
                strike();
        };
        // The program's host takes a signal in through the events its waits process.
        host.onEvents = [&raised] {
            if (raised)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        host.onEndingQuery = [] { return shell::TerminationSignals::pending() != 0; };
        std::string inner;
        QTimer kick;
        kick.setSingleShot(true);
        QObject::connect(&kick, &QTimer::timeout, [&] {
            if (during) {
                inner = std::string("; meanwhile ") + kKindNames[static_cast<std::size_t>(*during)]
                        + ", struck at its first wait";
                atFirstWait = true;
                const std::string did = perform(*during, user);
                inner = "; meanwhile " + did + (atFirstWait ? " (no wait)" : " (struck at its first wait)");
                atFirstWait = false;
            }
            if (!bySignal)
                poll_.armed = true;
            else if (!raised)
                strike();
        });
        kick.start(0);
        const int result = shell::StartProcedure().RunStarted();
        host.onPause = nullptr;
        host.onEvents = nullptr;
        host.onEndingQuery = nullptr;
        poll_.armed = false;
        ended_ = true;
        const int expected = bySignal ? shell::kEndedBySignal + signal : shell::kExitedFromErrorDialog;
        if (result != expected)
            endCodeBroken_ = "rule 4: the program ended with " + std::to_string(result) + ", not "
                             + std::to_string(expected);
        return (bySignal ? std::string(signalName) + " to the program" : std::string("a run-time error in the program"))
               + inner + " (the program ends)";
    }
    // A run-time error at the first wait of a driving window's unload: in an
    // ending (File > Exit, a termination signal, "Exit program" after another
    // run-time error) or in the window's own close, after which the error box
    // is answered "Exit program". Taken by the program's own loop.
    std::string breakOffAnUnload(RandomUser& user)
    {
        enum class Road { FileExit, Signal, ExitProgram, Close };
        const Road road = std::array{Road::FileExit, Road::Signal, Road::ExitProgram, Road::Close}[user.draw(4)];
        bool armed = false;
        bool raised = false;
        host.onPause = [&armed] {
            if (std::exchange(armed, false))
                throw std::runtime_error("An injected run-time error");
        };
        host.onEvents = [&raised] {
            if (raised)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        host.onEndingQuery = [] { return shell::TerminationSignals::pending() != 0; };
        // The ending after the error box breaks off the unloads it runs too.
        user.onErrorDialog = [&armed] { armed = true; };
        std::string did;
        bool stayed = false;
        QTimer kick;
        kick.setSingleShot(true);
        QObject::connect(&kick, &QTimer::timeout, [&] {
            switch (road) {
            case Road::FileExit:
                armed = true;
                window->menuEntry(QStringLiteral("FileExit"))->trigger();
                did = "File > Exit";
                break;
            case Road::Signal:
                armed = true;
                raised = true;
                did = "SIGTERM to the program";
                std::raise(SIGTERM);
                return;
            case Road::ExitProgram: did = "a run-time error in the program"; break;
            case Road::Close:
                armed = true;
                did = perform(startupOpen() ? Kind::StartupClose : Kind::TuningClose, user);
                break;
            }
            // A close the user cancelled (or one without a wait): the error comes at the loop's next poll.
            stayed = armed;
            if (armed || road == Road::ExitProgram)
                poll_.armed = true;
        });
        kick.start(0);
        const int result = shell::StartProcedure().RunStarted();
        host.onPause = nullptr;
        host.onEvents = nullptr;
        host.onEndingQuery = nullptr;
        user.onErrorDialog = nullptr;
        poll_.armed = false;
        ended_ = true;
        const int expected = road == Road::Signal                     ? shell::kEndedBySignal + SIGTERM
                             : road == Road::FileExit && !stayed      ? shell::kEndedNormally
                                                                      : shell::kExitedFromErrorDialog;
        if (result != expected)
            endCodeBroken_ = "rule 4: the program ended with " + std::to_string(result) + ", not "
                             + std::to_string(expected);
        return did + ", a run-time error at the first wait of a window's unload (the program ends)";
    }
    // A record run of a reply identifier of the node the program talks to
    // (an axis's process-data reply) started in the Message Recorder, or the
    // running one stopped.
    std::string recordReply(RandomUser& user)
    {
        auto* w = dynamic_cast<recorder::RecGraphicFrm*>(window->form(FormId::RecGraphicFrm));
        if (w && w->isVisible() && w->printedPage().state.capture.RecordRunning)
            return "Message Recorder: Stop Record" + press(w->RecordStartCom());
        const auto id = 0x180u + 0x100u * user.draw(3) + static_cast<unsigned>(adapterNode());
        recorder::RecorderState files;
        recorder::RecMsgValue value;
        value.Name = QStringLiteral("word 2");
        value.FirstBit = 16;
        value.LastBit = 31;
        value.Factor = 1;
        value.TriggerEdge = recorder::TriggerEqual;
        value.TriggerLevel = 0;
        files.definitions.RecMsgDefs = {recorder::RecMsgDef{static_cast<int>(id), QStringLiteral("reply"), {value}}};
        files.Setup.RecordTime = 100;
        recorder::SaveRecording(files, user.recording);
        window->menuEntry(shell::MenuRecorder)->trigger();
        QApplication::processEvents();
        w = dynamic_cast<recorder::RecGraphicFrm*>(window->form(FormId::RecGraphicFrm));
        const std::string what = "Records: a record of " + hex(static_cast<int>(id)) + ", Message Recorder";
        if (!w || !w->isVisible())
            return what + " (not offered)";
        std::string did = what + ": Load" + press(w->RecordLoadCom());
        did += ", Start Record" + press(w->RecordStartCom());
        QApplication::processEvents();
        return did;
    }
    // A tuning window's Motor ON and TxPDO on pressed in either order while
    // nothing answers where the program talks; the window opened first.
    std::string tuningButtonsWhileAway(RandomUser& user)
    {
        const int a = axis_;
        const std::string name = "tuning window " + std::to_string(a + 1);
        std::string did;
        if (!tuningOpen(a)) {
            window->menuEntry(QStringLiteral("TuningAxis(%1)").arg(a))->trigger();
            QApplication::processEvents();
            did = "View > Tuning > Axis " + std::to_string(a + 1);
            if (!tuningOpen(a))
                return did + " (not offered)";
            did += "; ";
        }
        std::array<std::pair<QAbstractButton*, const char*>, 2> buttons{
            {{tuning(a)->TxPDOon(), "TxPDO on"}, {tuning(a)->OnChk(), "Motor ON"}}};
        if (user.draw(2) == 0)
            std::swap(buttons[0], buttons[1]);
        did += name + ":";
        for (const auto& [button, label] : buttons) {
            if (!tuningOpen(a) || button->isChecked())
                continue;
            did += std::string(" ") + label + press(button);
            QApplication::processEvents();
        }
        return did;
    }
    // A tuning window's motion-control mode (one that sends process data), or
    // a value typed into a set-value field of the mode's page, sometimes
    // beyond the field's range.
    std::string tuningModeOrSetValue(RandomUser& user)
    {
        TuningFrm* t = tuning(tuningAxis_);
        const std::string name = "tuning window " + std::to_string(tuningAxis_ + 1) + ": ";
        if (user.draw(3) == 0) {
            const int mode = static_cast<int>(user.draw(3));
            if (!offered(t->ModeCbo()))
                return name + "a mode (not offered)";
            t->ModeCbo()->setCurrentIndex(mode);
            emit t->ModeCbo()->activated(mode);
            QApplication::processEvents();
            return name + "\"" + t->ModeCbo()->itemText(mode).toStdString() + "\"";
        }
        struct SetValueField {
            int index;
            const char* label;
            int low;    // the values typed
            int high;
        };
        // Per mode, the fields whose values travel in the command.
        static const std::array<std::vector<SetValueField>, 3> fields{{
            {{4, "command value", -300, 300}},
            {{7, "position", -100000, 100000}, {8, "velocity", -1000, 1000}},
            {{15, "position", -100000, 100000}, {16, "velocity scale", -20, 120}, {17, "min. velocity", -20, 300}},
        }};
        const int mode = t->ModeCbo()->currentIndex();
        if (mode < 0 || mode > 2)
            return name + "a set value (no page)";
        const std::vector<SetValueField>& page = fields[static_cast<std::size_t>(mode)];
        const SetValueField& f = page[user.draw(static_cast<unsigned>(page.size()))];
        const int value = f.low + static_cast<int>(user.draw(static_cast<unsigned>(f.high - f.low + 1)));
        if (!offered(t->Txt(f.index)))
            return name + f.label + " (not offered)";
        t->Txt(f.index)->setText(QString::number(value));
        t->Txt_LostFocus(f.index);
        return name + "mode " + std::to_string(mode) + " " + f.label + " := " + std::to_string(value);
    }
    // A button of the communication window, on its page; the step in the user's words.
    std::string pressInComWindow(const char* name, const std::string& what)
    {
        QWidget* com = comWindow();
        auto* button = com ? com->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
        if (!button)
            return "View > Communication (no " + what + ")";
        showPageOf(button);
        const std::string pressed = press(button);
        QApplication::processEvents();
        return "communication window: " + what + pressed;
    }
    // One step of the road to node 2's axis: the node box, the start-up
    // window (Start, TxPDO On, (O)n) or tuning window 1 (Motor ON, TxPDO on).
    std::string towardNode2(RandomUser& user)
    {
        const std::string road = "toward node 2's axis: ";
        if (adapterNode() != kNodes[1] || shell::shared().DeviceProfile == 0) {
            QWidget* com = comWindow();
            auto* box = com ? com->findChild<QLineEdit*>(QStringLiteral("IDTxt")) : nullptr;
            if (!box || !offered(box))
                return road + "View > Communication (node box not offered)";
            box->setText(QString::number(kNodes[1]));
            QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &left);
            QApplication::processEvents();
            return road + "communication window: node box := " + std::to_string(kNodes[1]);
        }
        if (tuningOpen(0) || (!startupOpen() && user.draw(2) == 0)) {
            if (!tuningOpen(0)) {
                window->menuEntry(QStringLiteral("TuningAxis(0)"))->trigger();
                QApplication::processEvents();
                return road + "View > Tuning > Axis 1";
            }
            if (!tuning(0)->OnChk()->isChecked())
                return road + "tuning window 1: Motor ON" + press(tuning(0)->OnChk());
            return road + "tuning window 1: TxPDO on" + press(tuning(0)->TxPDOon());
        }
        if (!startupOpen()) {
            window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
            QApplication::processEvents();
            return road + "Extras > VOK-Startup";
        }
        if (shell::shared().NodeState != 5)
            return road + "start-up window: Start" + press(startup()->ModeBtn(0));
        if (!startup()->PDOOnChk(0)->isChecked())
            return road + "start-up window: \"Axis 1 TxPDO On\"" + press(startup()->PDOOnChk(0));
        return road + "start-up window: Axis 1 (O)n" + press(startup()->OnChk(10));
    }
    // The communication window's receive-PDO page: a row's COB-ID typed (the
    // node's own, another node's, or not valid), then "Send COB-ID values".
    std::string sendCobId(RandomUser& user)
    {
        QWidget* com = comWindow();
        auto* tabs = com ? com->findChild<QTabWidget*>(QStringLiteral("SSTab1")) : nullptr;
        if (!tabs)
            return "View > Communication (no pages)";
        tabs->setCurrentIndex(parameters::TabRxPdo);
        QApplication::processEvents();
        const int row = static_cast<int>(user.draw(3));
        const int own = 0x200 + 0x100 * row + adapterNode();
        const int id = std::array{own, own, 0x200 + 0x100 * row + kNodes[1 - std::max(0, moduleOf(adapterNode()))],
                                  static_cast<int>(0x80000000u | static_cast<unsigned>(own))}[user.draw(4)];
        const QString typed = QString::number(static_cast<unsigned>(id), 16).toUpper();
        auto* box = com->findChild<QLineEdit*>(QStringLiteral("RxPDOTxt(%1)").arg(row));
        const std::string what = "communication window: RxPDO " + std::to_string(row + 1) + " COB-ID := "
                                 + typed.toStdString();
        if (!box || !offered(box))
            return what + " (not offered)";
        box->setText(typed);
        QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &left);
        // The typed COB-ID is the user's edit of the workspace: a Cancel of the Send keeps it.
        afterOwnClose_ = kept();
        auto* send = com->findChild<QPushButton*>(QStringLiteral("SendCOBIDBtn"));
        const std::string pressed = send ? press(send) : std::string(" (no Send COB-ID values)");
        QApplication::processEvents();
        return what + ", Send COB-ID values" + pressed;
    }
    // Extras > Communication Setup: "Change NODE-ID and Baudrate", the node
    // put in pre-operational first through the NMT dialog half the time.
    std::string changeNodeId(RandomUser& user)
    {
        std::string did;
        if (shell::shared().NodeState == 5 && user.draw(2) == 0) {
            window->menuEntry(QStringLiteral("OPMODE"))->trigger();
            QApplication::processEvents();
            auto* dialog = dynamic_cast<comm::OPModeFrm*>(window->form(FormId::OPModeFrm));
            if (dialog && dialog->isVisible()) {
                if (dialog->AllNodeChk()->isChecked())
                    press(dialog->AllNodeChk());
                did = "NMT dialog: \"Pre-Operational\"" + press(dialog->OPBtn(2)) + user.said.str() + "; ";
                user.said.str({});
                QApplication::processEvents();
                for (int i = 0; i < 3; ++i)
                    period();
            }
        }
        QWidget* setup = comSetup();
        auto* button = setup ? setup->findChild<QPushButton*>(QStringLiteral("ChangeParamBtn")) : nullptr;
        if (!button)
            return did + "Communication Setup (not offered)";
        const std::string pressed = press(button);
        QApplication::processEvents();
        return did + "Communication Setup: Change NODE-ID and Baudrate" + pressed;
    }
    // View > User defined values: an entry of the read-writeable list, new or
    // one already there, set to an object a window may drive and a value.
    std::string changeUserValueRow(int axis, RandomUser& user)
    {
        struct Entry {
            int sub;
            const char* name;
            int low, high;
        };
        const std::array<Entry, 4> entries{{{0x0C, "Velocity P-Gain", 0, 30},
                                            {0x15, "VelocityTorqueMode", 0, 1},
                                            {0x16, "Drive load scale", 40, 220},
                                            {0x17, "Motor load scale", 40, 220}}};
        // On the later roads also a row that stores the axis's parameters when Send writes it.
        const bool store = newRoads_ && user.draw(5) == 0;
        const Entry& e = store ? Entry{0x05 + axis, "store signature", 0, 0} : entries[user.draw(entries.size())];
        const int value = store ? comm::StoreSignature
                                : e.low + static_cast<int>(user.draw(static_cast<unsigned>(e.high - e.low + 1)));
        const std::string what = "View > User defined values: " + axisName(axis) + " " + e.name;
        const QString index = QString::number(store ? 0x1010 : 0x2010 + 0x10 * axis, 16)
                              + QStringLiteral("%1").arg(e.sub, 2, 16, QLatin1Char('0'));
        return typeUserValueRow(what, index, QString::number(value), user);
    }
    // View > User defined values: a row on a receive PDO's COB-ID (the axis's
    // own, another axis's, another node's command identifier), or on a store
    // sub of 1010h with the store signature as a number or as its text; then
    // Update > Send half the time.
    std::string changeCommandIdRow(RandomUser& user)
    {
        QString index;
        QString value;
        std::string what;
        if (user.draw(3) != 0) {
            const int row = static_cast<int>(user.draw(3));
            const int other = (row + 1 + static_cast<int>(user.draw(2))) % 3;
            const int otherNode = kNodes[static_cast<std::size_t>(1 - std::max(0, moduleOf(adapterNode())))];
            const std::array<int, 3> ids{static_cast<int>(commandIdSent(row, adapterNode())),
                                         static_cast<int>(commandIdSent(other, adapterNode())),
                                         static_cast<int>(commandIdSent(row, otherNode))};
            const int id = ids[user.draw(3)];
            index = QStringLiteral("14%1").arg(row, 2, 10, QLatin1Char('0')) + QStringLiteral("01");
            value = QString::number(id);
            what = "View > User defined values: RxPDO " + std::to_string(row + 1) + " COB-ID " + hex(id);
        } else {
            const int sub = std::array{1, 3, 5, 6, 7, 8}[user.draw(6)];
            index = QStringLiteral("1010") + QStringLiteral("%1").arg(sub, 2, 16, QLatin1Char('0'));
            value = user.draw(2) == 0 ? QString::number(comm::StoreSignature) : QStringLiteral("save");
            what = "View > User defined values: store 1010h sub " + std::to_string(sub);
        }
        std::string did = typeUserValueRow(what, index, value, user);
        if (user.draw(2) == 0) {
            window->menuEntry(shell::MenuSend)->trigger();
            QApplication::processEvents();
            did += "; Update > Send (F5)";
        }
        return did;
    }
    static std::string hex(int n)
    {
        std::ostringstream out;
        out << std::hex << n << "h";
        return out.str();
    }
    // A row of the user value window's read-writeable list, new or one already
    // there, given `index` and `value` as a user types them.
    std::string typeUserValueRow(const std::string& what, const QString& index, const QString& value, RandomUser& user)
    {
        auto* w = dynamic_cast<monitor::UserValueFrm*>(window->form(FormId::UserValueFrm));
        if (!w || !w->Active()) {
            window->menuEntry(shell::MenuUserValues)->trigger();
            QApplication::processEvents();
            w = dynamic_cast<monitor::UserValueFrm*>(window->form(FormId::UserValueFrm));
        }
        if (!w || !w->Active())
            return what + " (not offered)";
        QTableWidget* grid = w->ValGrid(0);
        std::string row;
        if (grid->rowCount() > 0 && user.draw(2) == 0) {
            grid->setCurrentCell(static_cast<int>(user.draw(static_cast<unsigned>(grid->rowCount()))), 0);
            row = "row " + std::to_string(grid->currentRow() + 1);
        } else {
            grid->setCurrentCell(grid->rowCount() - 1, 0);
            if (const std::string pressed = press(w->ReWriteBtn(0)); !pressed.empty())
                return what + ": Add new" + pressed;
            row = "Add new, row " + std::to_string(grid->currentRow() + 1);
        }
        // Typed into the cell: its first key opens the editor, Return ends the edit.
        const auto typeInto = [&](int column, const QString& text) {
            grid->setCurrentCell(grid->currentRow(), column);
            grid->setFocus(Qt::MouseFocusReason);
            typeKey(grid, Qt::Key_unknown, Qt::NoModifier, text.left(1));
            for (QChar c : text.mid(1))
                typeKey(w->ValTxt(), Qt::Key_unknown, Qt::NoModifier, QString(c));
            typeKey(w->ValTxt(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        };
        typeInto(3, index);
        typeInto(1, value);
        QApplication::processEvents();
        return what + ": " + row + ", Index := " + index.toStdString() + ", Value := " + value.toStdString();
    }

    // ------------------------------------------------------------ the rule

    // What a Cancel must leave as it was.
    struct Kept {
        int adapterNode = 0, workspaceNode = 0, baud = 0, port = 0, offline = 0;
        bool changed = false;
        std::vector<bool> windows;
        std::vector<std::int64_t> drives;
        bool operator==(const Kept&) const = default;
    };
    Kept kept()
    {
        Kept k;
        k.adapterNode = adapterNode();
        k.workspaceNode = shell::model().WorkspaceComm.NodeID;
        k.baud = comm::adapter().CanBaudIndex;
        k.port = comm::commState().ComFrm.Port;
        k.offline = shell::shared().Settings.Offline;
        k.changed = shell::shared().WorkspaceChanged;
        k.windows = {startupOpen(), tuningOpen(0), tuningOpen(1), tuningOpen(2)};
        for (int m = 0; m < kModules; ++m)
            for (int a = 0; a < axesOf(m); ++a) {
                const auto v = moduleAt(m).axisView(a);
                k.drives.push_back(v.enabled);
                k.drives.push_back(v.velocityTorqueMode);
                // A running step response changes its set value by itself.
                const bool stepping = m == moduleOf(adapterNode()) && startupOpen()
                                      && shell::model().StartupSettings.at(a).Mode == startup_tuning::StepResponseMode;
                k.drives.push_back(stepping ? 0 : v.setValue);
            }
        return k;
    }
    static std::string describe(const Kept& k)
    {
        std::ostringstream out;
        out << "node " << k.adapterNode << "/" << k.workspaceNode << ", rate row " << k.baud << ", port " << k.port
            << ", Offline "
            << k.offline << ", changed " << k.changed << ", windows";
        for (bool w : k.windows)
            out << " " << w;
        out << ", drives";
        for (std::int64_t d : k.drives)
            out << " " << d;
        return out.str();
    }

    // Axes a step named as possibly still enabled (a box let go with Ignore,
    // or a switch-off entry in the SDO error list since `sequenceBefore`), at
    // the nodes the windows drove them at before the step or drive them now;
    // and a protection a box said could not be set.
    void noteNamedAxes(const RandomUser& user, std::int32_t sequenceBefore,
                       const std::vector<std::pair<int, int>>& drivenBefore)
    {
        std::vector<int> named = user.ignoredAxes;
        const std::vector<comm::SdoErrorEntry> held = errors();
        const auto added = static_cast<std::size_t>(std::max(0, comm::SdoErrorSequence() - sequenceBefore));
        for (std::size_t i = held.size() - std::min(added, held.size()); i < held.size(); ++i)
            if (held[i].Kind == shell::SdoErrorSwitchOff)
                named.push_back(held[i].Value - 1);
        std::vector<std::pair<int, int>> driven = drivenBefore;
        const auto now = drivenNow();
        driven.insert(driven.end(), now.begin(), now.end());
        // The window's disable, owed at the node it drove, goes out on its
        // COB-ID: an axis of another node listening there is named with it.
        const auto name = [&](int m, int a, int owedAt) {
            namedNow_[m][a] = true;
            if (moduleAt(m).axisView(a).enabled && !namedOff_[m][a]) {
                namedOff_[m][a] = true;
                owedAt_[m][a] = owedAt;
            }
        };
        for (int a : named)
            for (const auto& [node, axis] : driven) {
                const int owner = moduleOf(node);
                if (axis != a || owner < 0)
                    continue;
                if (a < axesOf(owner))
                    name(owner, a, owner);
                for (int m = 0; m < kModules; ++m)
                    for (int x = 0; x < axesOf(m); ++x)
                        if (m != owner && commandIdOf(m, x) == commandIdSent(a, node))
                            name(m, x, owner);
            }
        // A protection is named by the SDO error list's entry of a load-level
        // scale whose write failed, which its box (if the road asks) tells:
        // that axis only, at the node the write went to (where the program
        // talks, or where the start-up window held the protection off).
        for (int m = 0; m < kModules; ++m)
            for (int a = 0; a < axesOf(m); ++a) {
                const bool atItsNode = kNodes[m] == adapterNode()
                                       || (protectionAt_[a] && protectionAt_[a]->node == kNodes[m]);
                bool listed = false;
                for (std::size_t i = held.size() - std::min(added, held.size()); i < held.size(); ++i)
                    for (std::int32_t sub : {0x16, 0x17})
                        listed = listed || held[i].ObjectKey == ((0x2010 + 0x10 * a) << 8 | sub);
                const auto view = moduleAt(m).axisView(a);
                if (listed && atItsNode && (view.driveScale < 0 || view.motorScale < 0))
                    protectionNamed_[m][a] = true;
            }
    }

    // Rules 1 to 3 after a step; what is broken, empty when nothing.
    std::vector<std::string> check(const std::vector<std::pair<int, int>>& drivenBefore)
    {
        std::vector<std::string> broken;
        followDrivenNodes();
        followProtections();
        for (int m = 0; m < kModules; ++m) {
            for (int a = 0; a < axesOf(m); ++a) {
                const auto view = moduleAt(m).axisView(a);
                const std::vector<ShownOn> by = drivers(m, a);
                const std::string where = "node " + std::to_string(kNodes[m]) + " " + axisName(a);
                // An axis that takes another node's commands (the user gave it
                // that node's COB-ID, after the program's question) hears the
                // window's disable only on the bus: the program confirms a
                // switch-off at the node it drives. One whose module was
                // silent when its window let go of it, or when what was owed
                // was paid, missed the disable and may run on until a window
                // drives it again.
                if (!view.enabled || (!by.empty() && by[0].node == kNodes[m])) {
                    listener_[m][a] = false;
                    missedOff_[m][a] = false;
                } else if (!by.empty()) {
                    listener_[m][a] = true;
                    missedOff_[m][a] = false;
                } else if (listener_[m][a] && silent_[m]) {
                    missedOff_[m][a] = true;
                }
                // It may run on only until its module answers on a free bus
                // while the program talks, online, at the node whose
                // identifier it took: from there the disable owed on that
                // identifier reaches it, within the periods of a step.
                if (missedOff_[m][a]) {
                    const std::optional<std::uint32_t> takes = commandIdOf(m, a);
                    const int owner = takes ? moduleOf(nodeOfCommandId(*takes)) : -1;
                    const bool reached = owner >= 0 && !silent_[m] && answersProgram(owner, true)
                                         && moduleAt(m).state()
                                                == sim::vok::NmtState::Operational;
                    if (reached && missedReached_[m][a])
                        broken.push_back("rule 1: " + where + ", which missed its disable while its module was silent,"
                                         " is still enabled while its module answers and the program talks at node "
                                         + std::to_string(adapterNode()) + ", whose identifier it takes");
                    missedReached_[m][a] = reached;
                    continue;
                }
                missedReached_[m][a] = false;
                // A module that nothing can reach (silent, or the bus held) keeps
                // the axes that ran when the silence began running as they were:
                // the program is meant to leave a drive on through a bus silence
                // rather than count it off. It is held to the rule again from
                // the first reply period after the silence ends.
                if (silent_[m] || held_) {
                    if (onThroughSilence_[m][a])
                        continue;
                } else {
                    onThroughSilence_[m][a] = false;
                }
                // Without a known module the start-up window's cycle stops and
                // (O)n is greyed, as the window is meant to behave: it cannot
                // switch an axis on then, and resumes when the module is back.
                // Only the other way (an axis on that no window shows) counts.
                // A road named the axis as possibly still enabled and the
                // user let it go: the program owes the module its disable, so
                // the axis may run on only while the module cannot be reached
                // at the program's connection, or until a window drives it again.
                if (namedOff_[m][a]) {
                    if (!view.enabled || !by.empty()) {
                        namedOff_[m][a] = false;
                    } else {
                        // What is owed is paid at the node the window drove.
                        if (answersProgram(owedAt_[m][a], true))
                            broken.push_back("rule 1: " + where
                                             + ", named as possibly still enabled, is still enabled while the module"
                                               " answers at the program's connection (" + describe(linkNow()) + ")");
                        continue;
                    }
                }
                // A window that told the user the switch-off may not have
                // reached the module shows it as "switch-off not confirmed":
                // the axis counts as shown until a reply shows it off, so it
                // may be on or off meanwhile, but only while the module cannot
                // be reached where the window drives it: there the window's
                // disable, sent again each period, switches it off.
                // The Offline tick stops only the start-up window's cycle: the
                // tuning window keeps sending its disable and reading the replies.
                // Shown for longer than the periods of a step while the replies
                // show the axis off, it is a false alarm, which hides a real one.
                if (!by.empty() && std::all_of(by.begin(), by.end(), [](const ShownOn& s) { return s.unconfirmed; })) {
                    const Link at = drivenAt_[by[0].axis].at(by[0].by);
                    const bool reached = answersAt(m, at, true, by[0].by != "the start-up window");
                    if (view.enabled && reached)
                        broken.push_back("rule 1: " + by[0].by + " shows the switch-off of " + where
                                         + " not confirmed, and the axis is still enabled while the module answers"
                                           " where the window drives it (" + describe(at) + ")");
                    // The window reads its own axis's replies: a module that sends
                    // none there (a transmit PDO off, an axis it does not have)
                    // leaves the window nothing to confirm the switch-off by.
                    const bool shownOff = !view.enabled && reached && lastReplyShowsOff(by[0]);
                    if (shownOff && falseAlarm_[m][a])
                        broken.push_back("rule 1: " + by[0].by + " still shows the switch-off of " + where
                                         + " not confirmed, while the module's replies show the axis off (" + describe(at)
                                         + ")");
                    falseAlarm_[m][a] = shownOff;
                    continue;
                }
                falseAlarm_[m][a] = false;
                // The module stopped the axis itself (a load-level stop sets
                // the axis's error word): the windows keep their switches and
                // light the error lamp, as they are meant to.
                if (stoppedByModule(m, a))
                    continue;
                const bool cycleStopped = shell::shared().DeviceProfile == 0;
                if (!view.enabled && by.size() == 1 && cycleStopped)
                    continue;
                // An axis that takes another node's commands through a COB-ID
                // the user gave it runs them only while its own node is
                // operational, which the program, talking to the other node,
                // neither sees nor asks for: off, it breaks no rule.
                // Nor does one a user value row gave another axis's identifier
                // at its own node, as the user chose: that window sends on a
                // change only, so the axis hears an enabling command only once
                // the window's next one goes out.
                if (!view.enabled && !by.empty() && std::none_of(by.begin(), by.end(), [&](const ShownOn& s) {
                        return s.node == kNodes[m] && s.axis == a;
                    }))
                    continue;
                if (view.enabled != (by.size() == 1)) {
                    std::string who;
                    for (const ShownOn& s : by)
                        who += " " + s.by;
                    broken.push_back("rule 1: " + where + (view.enabled ? " is enabled" : " is off") + " while "
                                     + std::to_string(by.size()) + " window(s) show it on" + who);
                    // The window writes the velocity or torque command of its
                    // own axis at the node it drives; an axis listening on its
                    // COB-ID (another node's, or another axis a user value row
                    // gave it) keeps its own.
                } else if (view.enabled && by[0].mode >= 0 && by[0].node == kNodes[m] && by[0].axis == a
                           && view.velocityTorqueMode != by[0].mode) {
                    broken.push_back("rule 3: " + where + " runs in VelocityTorqueMode "
                                     + std::to_string(view.velocityTorqueMode) + " while " + by[0].by + " shows "
                                     + std::to_string(by[0].mode));
                } else if (view.enabled
                           && (by[0].by != "the start-up window" || (startupSentNow_ && startupSentBefore_))) {
                    // The module holds the command of the period before the
                    // last one; the last one's may still be on its way. The
                    // start-up window's cycle stops without a known module
                    // and sends nothing then: its axes run what it sent last
                    // (as a drive through a bus silence does), and what it
                    // shows meanwhile goes out when the cycle runs again, so
                    // it is held to its values from two periods of sending on.
                    std::vector<ShownSetValue> shown;
                    if (by[0].by == "the start-up window")
                        for (std::int64_t value : stepValues_[static_cast<std::size_t>(by[0].axis)])
                            shown.push_back(ShownSetValue::exact(static_cast<double>(value)));
                    for (const auto* commands : {&commandsBefore_, &commandsNow_})
                        if (const auto c = (*commands)[by[0].axis].find(by[0].by); c != (*commands)[by[0].axis].end())
                            shown.push_back(c->second);
                    if (!shown.empty() && std::none_of(shown.begin(), shown.end(), [&](const ShownSetValue& v) {
                            return v.holds(setValueRun(m, a, v.mode));
                        }))
                        broken.push_back("rule 7: " + where + " runs set value "
                                         + setValueText(setValueRun(m, a, shown.back().mode)) + " while " + by[0].by
                                         + " shows " + shown.back().describe());
                }
            }
        }
        // Rule 1 from the window's side: a window that shows an axis on sends
        // its commands where an axis of the node it drives takes them.
        const auto shown = shownNow();
        for (int w = 0; w < 3; ++w)
            for (const ShownOn& s : shown[w]) {
                const auto at = drivenAt_[w].find(s.by);
                if (s.unconfirmed || at == drivenAt_[w].end() || !at->second.open)
                    continue;
                const int m = moduleOf(at->second.node);
                // A module put at the node while nothing could reach it is
                // one the window cannot have seen: it is held to this from
                // the first period the bus carries the module's answers.
                if (m < 0 || held_ || silent_[m])
                    continue;
                const std::uint32_t sent = commandIdSent(w, at->second.node);
                bool taken = false;
                for (int a = 0; a < axesOf(m); ++a)
                    taken = taken || commandIdOf(m, a) == sent;
                if (!taken) {
                    std::ostringstream out;
                    out << "rule 1: " << s.by << " shows " << axisName(w) << " on at node " << at->second.node
                        << ", while no axis of that node takes its commands (" << std::hex << sent << ")";
                    broken.push_back(out.str());
                }
            }
        // Rule 8: a window showing an axis on talks where it switched it on,
        // and a window that drove it through the step kept the bus there:
        // no frame at another bit rate, no SDO request to another node.
        for (int a = 0; a < 3; ++a)
            for (const ShownOn& s : shown[a]) {
                const Link at = drivenAt_[a].at(s.by);
                if (!s.unconfirmed && at.open && !(linkNow() == at))
                    broken.push_back("rule 8: " + s.by + " shows " + axisName(a) + " on, switched on at " + describe(at)
                                     + ", while the adapter is at " + describe(linkNow()));
                const auto before = drivenAtBefore_[a].find(s.by);
                if (s.unconfirmed || before == drivenAtBefore_[a].end() || !(before->second == at) || !at.open
                    || at.rate != moduleRateRow_)
                    continue;
                for (const SimulatedChain::Offered& f : chain->adapterFrames()) {
                    const std::uint32_t id = f.frame.id;
                    const bool otherNode = id > 0x600 && id < 0x680 && static_cast<int>(id & 0x7F) != at.node;
                    if (f.bitRate != kModuleRate || otherNode) {
                        std::ostringstream out;
                        out << "rule 8: " << s.by << " drove " << axisName(a) << " at " << describe(at)
                            << " through the step while the adapter offered " << std::hex << id << std::dec << " at "
                            << f.bitRate / 1000 << " kbit/s";
                        broken.push_back(out.str());
                        break;
                    }
                }
            }
        // Rule 9: a protection off in a module that answers.
        for (int m = 0; m < kModules; ++m)
            for (int a = 0; a < axesOf(m); ++a) {
                const auto view = moduleAt(m).axisView(a);
                const std::string where = "node " + std::to_string(kNodes[m]) + " " + axisName(a);
                if (view.driveScale >= 0 && view.motorScale >= 0) {
                    owedProtection_[m][a] = false;
                    protectionNamed_[m][a] = false;
                    continue;
                }
                const std::string scales = " (scales " + std::to_string(view.driveScale) + "/"
                                           + std::to_string(view.motorScale) + ")";
                if (protectionAt_[a] && protectionAt_[a]->node == kNodes[m]) {
                    if (!(linkNow() == *protectionAt_[a]))
                        broken.push_back("rule 9: the start-up window holds the protection of " + where
                                         + " off, switched off at " + describe(*protectionAt_[a])
                                         + ", while the adapter is at " + describe(linkNow()));
                    continue;
                }
                if (held_ || silent_[m])
                    continue;
                if (answersProgram(m, false))
                    broken.push_back("rule 9: the protection of " + where + " is off" + scales
                                     + " while no window holds it and the module answers at the program's connection"
                                     + (comm::protectionOwed(a) ? " (owed, not paid)" : " (nothing owes it)"));
                else if (!owedProtection_[m][a])
                    broken.push_back("rule 9: the protection of " + where + " is off" + scales
                                     + ", and no window held it there");
            }
        // Every enabling command on the bus since the step began. One a
        // window drove before the step may go out until the step's own
        // disable of that axis; after it, only while a window drives it again.
        std::vector<std::uint32_t> disabled;
        for (const SimulatedChain::Offered& f : chain->adapterFrames()) {
            const std::uint32_t id = f.frame.id;
            const int a = static_cast<int>((id >> 8) - 2);
            const int node = static_cast<int>(id & 0x7F);
            if (f.frame.remote || f.frame.dlc == 0 || id < 0x200 || id >= 0x500)
                continue;
            if (!(f.frame.data[0] & 0x80)) {
                disabled.push_back(id);
                continue;
            }
            const bool disabledBefore = std::find(disabled.begin(), disabled.end(), id) != disabled.end();
            bool allowed = false;
            for (const auto& [n, axis] : drivenBefore)
                allowed = allowed || (n == node && axis == a && !disabledBefore);
            for (int w = 0; w < 3; ++w)
                for (const ShownOn& s : shown[w])
                    if (const auto at = drivenAt_[w].find(s.by); at != drivenAt_[w].end())
                        allowed = allowed || commandIdSent(w, at->second.node) == id;
            // The start-up window sent it with both its buttons pressed: not
            // after a drive error switched the axis off with (O)n kept pressed.
            if (VOKStartupFrm* s = startup(); s && s->Active() && a >= 0 && a < 3 && node == adapterNode())
                allowed = allowed
                          || (!disabledBefore && s->OnChk(10 * (a + 1))->isChecked() && s->PDOOnChk(a)->isChecked());
            if (!allowed || f.bitRate != kModuleRate) {
                std::ostringstream out;
                out << "rule 2: an enabling command " << std::hex << id << "#" << int(f.frame.data[0]) << std::dec
                    << " at " << f.bitRate / 1000 << " kbit/s went to node " << node << " " << axisName(a)
                    << (allowed ? " at another bit rate" : ", which no window drives");
                broken.push_back(out.str());
                break;
            }
        }
        return broken;
    }
    // The last reply of the step on the identifier a window reads for its axis shows the axis off.
    bool lastReplyShowsOff(const ShownOn& window)
    {
        const std::uint32_t id = 0x180u + 0x100u * static_cast<std::uint32_t>(window.axis)
                                 + static_cast<std::uint32_t>(window.node);
        std::optional<std::uint8_t> last;
        for (const WireEntry& e : chain->wire())
            if (!e.fromAdapter && !e.frame.remote && e.frame.id == id)
                last = e.frame.data[0];
        return last && (*last & 0x07) <= 2 && (*last & 0x80) == 0;
    }
    // The module stopped the axis itself: off, with its error word set.
    bool stoppedByModule(int m, int a)
    {
        return !moduleAt(m).axisView(a).enabled
               && moduleAt(m).dictionary().find(static_cast<std::uint16_t>(0x2110 + 0x10 * a), 1)->number() != 0;
    }
    std::vector<std::pair<int, int>> drivenNow() const
    {
        std::vector<std::pair<int, int>> out;
        for (int a = 0; a < 3; ++a)
            for (const auto& [by, at] : drivenAt_[a])
                out.emplace_back(at.node, a);
        return out;
    }
    // Rule 4 after an ending: every axis off and every protection on in
    // modules that answered the program over a free bus; what the ending could
    // not reach (the bus held, the module silent or elsewhere) it must have
    // named: an axis at the node its window drove, a protection in a box.
    std::vector<std::string> checkEnding()
    {
        std::vector<std::string> broken;
        if (!endCodeBroken_.empty())
            broken.push_back(endCodeBroken_);
        chain->step(50ms);
        for (int m = 0; m < kModules; ++m)
            for (int a = 0; a < axesOf(m); ++a) {
                const auto view = moduleAt(m).axisView(a);
                const std::string where = "node " + std::to_string(kNodes[m]) + " " + axisName(a);
                if (view.driveScale < 0 || view.motorScale < 0) {
                    if (answeredBefore_[m] && !held_ && !silent_[m])
                        broken.push_back("rule 4: after the ending " + where
                                         + " keeps its load-level protection off, though the module answered the program");
                    else if (!protectionNamed_[m][a])
                        broken.push_back("rule 4: after the ending " + where
                                         + " keeps its load-level protection off, and no box named it");
                }
                // Named earlier by the road that ended its drive.
                if (!view.enabled || namedOff_[m][a] || missedOff_[m][a])
                    continue;
                if (held_ || silent_[m]) {
                    if (!namedNow_[m][a])
                        broken.push_back("rule 4: after the ending " + where
                                     + " is enabled (the bus held or the module silent), and the ending did not name it");
                } else {
                    broken.push_back("rule 4: after the ending " + where + " is still enabled");
                }
            }
        return broken;
    }
    // After a Save, no workspace file holds a protection switched off (a negative load scale).
    std::vector<std::string> checkSavedFiles(const RandomUser& user)
    {
        std::vector<std::string> broken;
        for (const QString& path : user.saved) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("LLScaleFactor=-"))
                broken.push_back("rule 4: the saved workspace " + QFileInfo(path).fileName().toStdString()
                                 + " holds a load-level protection switched off");
        }
        return broken;
    }
    // After a Store, no module may boot with a protection the program switched off.
    std::vector<std::string> checkMemory()
    {
        std::vector<std::string> broken;
        for (int m = 0; m < kModules; ++m)
            for (int a = 0; a < axesOf(m); ++a) {
                const auto v = moduleAt(m).axisView(a);
                if ((v.storedDriveScale && *v.storedDriveScale < 0) || (v.storedMotorScale && *v.storedMotorScale < 0))
                    broken.push_back("rule 4: node " + std::to_string(kNodes[m]) + " " + axisName(a)
                                     + " keeps its load-level protection off in its memory");
            }
        return broken;
    }

public:
    // One walk; returns what broke the rule (empty when the walk held it), with the steps.
    std::string walk(unsigned seed, int steps, bool newRoads, bool latestRoads, KindCounts& counts,
                     Watchdog& watchdog, int realLimitSeconds)
    {
        std::mt19937 random(seed);
        RandomUser user(ui, random);
        user.folder = QString::fromStdString((env.root() / ("walk" + std::to_string(seed))).string());
        QDir().mkpath(user.folder);
        connectBothModules(latestRoads);
        newRoads_ = newRoads;
        latestRoads_ = latestRoads;
        readAborted_ = {};
        user.recording = user.folder + QStringLiteral("/reply.grh");
        if (newRoads) {
            shell::shared().Settings.MaxNumOfNodes = 3;
            shell::shared().Settings.OptionMasks.OptionFlags |= shell::OptionIdChange;
            for (const auto& [name, text] : {std::pair{"velocity.tun", "mode0veltrqmode=0\r\nmode0vel=200\r\n"},
                                             std::pair{"torque.tun", "mode0veltrqmode=1\r\nmode0trq=3277\r\n"}}) {
                user.sites.push_back(user.folder + QStringLiteral("/") + QString::fromLatin1(name));
                QFile site(user.sites.back());
                EXPECT_TRUE(site.open(QIODevice::WriteOnly));
                site.write(QByteArray("[Tuning_Site]\r\nallmodePgain=20\r\n") + text);
            }
        }
        // A profile of the user's own on each axis, for the profile download to send.
        for (int a = 0; a < kAxesOf[0]; ++a)
            shell::model().WorkspaceAxes[a].Profile[0].Points = threePoints();
        user.saved.push_back(user.folder + QStringLiteral("/start.vok"));
        EXPECT_TRUE(shell::WriteWorkspaceFile(user.saved.back()).ok);
        held_ = false;
        adapterPort_ = comm::commState().ComFrm.Port;
        silent_ = {false, false};
        onThroughSilence_ = {};
        namedOff_ = {};
        owedAt_ = {};
        listener_ = {};
        missedOff_ = {};
        missedReached_ = {};
        falseAlarm_ = {};
        ended_ = false;
        endCodeBroken_.clear();
        for (auto& at : drivenAt_)
            at.clear();
        protectionAt_ = {};
        owedProtection_ = {};
        protectionNamed_ = {};
        commandsNow_ = {};
        commandsBefore_ = {};
        startupSentNow_ = startupSentBefore_ = false;
        stepValues_ = {};
        stepIndex_ = {-1, -1, -1};
        moduleRateRow_ = comm::adapter().CanBaudIndex;

        std::ostringstream story;
        story << "Seed " << seed << ": the program connected to node 1 (three axes), node 2 (one axis) on the bus.\n";
        for (int step = 1; step <= steps && !ended_; ++step) {
            const bool wasOn = anyAxisOn();
            axisOnNow_ = wasOn;
            const bool unconfirmedBefore = anyUnconfirmed();
            const Kind k = drawKind(user);
            ++counts.steps;
            if (k == Kind::BusRelease && unconfirmedBefore)
                ++counts.releasedUnderUnconfirmed;
            ++counts.drawn[static_cast<std::size_t>(k)];
            if (wasOn)
                ++counts.whileOn[static_cast<std::size_t>(k)];
            const Kept stepBefore = kept();
            const auto drivenBefore = drivenNow();
            drivenAtBefore_ = drivenAt_;
            for (int m = 0; m < kModules; ++m)
                answeredBefore_[m] = answersProgram(m, false);
            namedNow_ = {};
            afterOwnClose_.reset();
            chain->clearWire();
            user.beginStep();
            watchdog.arm(story.str() + "  " + std::to_string(step) + ". (" + kKindNames[static_cast<std::size_t>(k)]
                             + ", under way)",
                         std::chrono::seconds(realLimitSeconds));
            const double began = platform::clockSeconds();
            const std::int32_t sequenceBefore = comm::SdoErrorSequence();
            const std::string did = perform(k, user);
            noteNamedAxes(user, sequenceBefore, drivenBefore);
            const double took = platform::clockSeconds() - began;
            story << "  " << step << ". " << did << user.said.str() << "\n";
            std::vector<std::string> broken;
            const bool traced = environmentNumber("KORVANE_WALK_TRACE", 0) != 0;
            if (took > kStepVirtualLimit)
                broken.push_back("rule 6: the step took " + std::to_string(took) + " s on the virtual clock");
            if (ended_) {
                const auto more = checkEnding();
                broken.insert(broken.end(), more.begin(), more.end());
            } else {
                const Kept windowsAfter = kept();
                settlePeriods();
                // A road that ran in the periods (the NMT queue's) may have named an axis too.
                noteNamedAxes(user, sequenceBefore, drivenBefore);
                if (user.cancelled) {
                    // Keys typed after a close: what the close did is no change of a Cancel that came after it.
                    const Kept& before = afterOwnClose_ ? *afterOwnClose_ : stepBefore;
                    Kept after = kept();
                    // Only "may still be enabled" cancelled: an axis its window's
                    // disable switched off before the box is no change of the Cancel.
                    if (!user.cancelledElsewhere)
                        for (std::size_t i = 0; i + 2 < after.drives.size(); i += 3)
                            if (before.drives[i] == 1 && after.drives[i] == 0)
                                std::copy_n(before.drives.begin() + static_cast<std::ptrdiff_t>(i), 3,
                                            after.drives.begin() + static_cast<std::ptrdiff_t>(i));
                    // Windows, workspace and connection as right after the step; drives once their periods passed.
                    after.windows = windowsAfter.windows;
                    after.changed = windowsAfter.changed;
                    // "Save Workspace?" comes before a window's closing question:
                    // a Yes there saves, as asked, whatever is cancelled after it.
                    if (user.savedOnRequest)
                        after.changed = before.changed;
                    // An axis the module stopped itself meanwhile (a load-level
                    // stop, as rule 1 lets pass) was not stopped by the step.
                    for (int m = 0, d = 0; m < kModules; ++m)
                        for (int a = 0; a < axesOf(m); ++a, d += 3)
                            if (stoppedByModule(m, a))
                                std::copy_n(before.drives.begin() + d, 3, after.drives.begin() + d);
                    if (!(after == before))
                        broken.push_back("rule 5: a Cancel changed the program or a drive: before " + describe(before)
                                         + "; after " + describe(after));
                }
                const auto more = check(drivenBefore);
                broken.insert(broken.end(), more.begin(), more.end());
            }
            if (traced && !ended_)
                story << stateLine();
            // At 2 also the NMT and process-data frames the adapter offered (? not acknowledged).
            if (environmentNumber("KORVANE_WALK_TRACE", 0) >= 2) {
                story << "      frames:";
                for (const SimulatedChain::Offered& f : chain->adapterFrames())
                    if (f.frame.id < 0x100 || (f.frame.id >= 0x180 && f.frame.id < 0x500))
                        story << " " << std::hex << f.frame.id << "#" << int(f.frame.data[0]) << std::dec
                              << (f.acknowledged ? "" : "?");
                // And the modules' process-data replies, the last of each identifier with their count.
                std::map<std::uint32_t, std::pair<int, int>> replies;
                for (const WireEntry& e : chain->wire())
                    if (!e.fromAdapter && !e.frame.remote && e.frame.id >= 0x180 && e.frame.id < 0x500)
                        replies[e.frame.id] = {replies[e.frame.id].first + 1, e.frame.data[0]};
                story << "; replies:";
                for (const auto& [id, last] : replies)
                    story << " " << std::hex << id << "#" << last.second << std::dec << " x" << last.first;
                story << "\n";
            }
            if (moduleAt(1).axisView(0).enabled)
                ++counts.node2On;
            const auto memory = checkMemory();
            broken.insert(broken.end(), memory.begin(), memory.end());
            if (k == Kind::FileSave || k == Kind::FileNew || k == Kind::FileLoad || isEnding(k)) {
                const auto files = checkSavedFiles(user);
                broken.insert(broken.end(), files.begin(), files.end());
            }
            watchdog.disarm();
            if (!broken.empty()) {
                std::string all = story.str() + "After step " + std::to_string(step) + ":\n";
                for (const std::string& b : broken)
                    all += "  " + b + "\n";
                return all;
            }
        }
        if (environmentNumber("KORVANE_WALK_TRACE", 0) != 0)
            std::printf("%s", story.str().c_str());
        for (int i = 0; i < 3; ++i)
            counts.offNotSeenAnswers[i] += user.offNotSeenAnswers[i];
        if (!ended_) {
            // Every walk ends the program: File > Exit, asked until it ends.
            for (int tries = 0; tries < 20 && !ended_; ++tries) {
                if (held_) {
                    chain->bus().hold(false);
                    held_ = false;
                    story << "  the bus released\n";
                }
                for (int m = 0; m < kModules; ++m)
                    if (silent_[m]) {
                        nodeAt(m).setSilent(false);
                        silent_[m] = false;
                        story << "  module at node " << kNodes[m] << " answers again\n";
                    }
                // The program does not end under a running auto-phasing: the user aborts it first.
                if (const int phased = shell::shared().AutoPhaseAxis; phased != 0) {
                    axes::NerxAxesFrm* w = axisWindow(phased - 1, axes::NerxAxesFrm::AutoPhasingPage);
                    story << "  axis window " << phased << ": auto-phasing Abort"
                          << (w ? press(w->AutoPhaseBtn(1)) : std::string(" (not offered)")) << "\n";
                    settlePeriods();
                }
                user.beginStep();
                const std::string did = perform(Kind::Exit, user);
                story << "  " << did << user.said.str() << "\n";
                if (!ended_)
                    settlePeriods();
            }
            const auto broken = checkEnding();
            if (!broken.empty()) {
                std::string all = story.str() + "At the end:\n";
                for (const std::string& b : broken)
                    all += "  " + b + "\n";
                return all;
            }
        }
        return {};
    }
    // A walk starts from a fresh program in a fresh home, as its seed alone does.
    void nextWalk()
    {
        TearDown();
        env.~TestEnvironment();
        new (&env) TestEnvironment();
        SetUp();
    }

private:
    PeriodicTimersHeld timers_;
    FailingPoll poll_;
    std::string endCodeBroken_;
    bool held_ = false;
    int adapterPort_ = 0;   // the port the simulated adapter is at
    std::array<bool, kModules> silent_{};
    std::array<std::array<bool, 3>, kModules> onThroughSilence_{};
    std::array<std::array<bool, 3>, kModules> namedOff_{};
    // Per named axis: the module its disable is owed to (its own, or the one
    // whose window drove it through the same COB-ID).
    std::array<std::array<int, 3>, kModules> owedAt_{};
    // Axes last driven through another node's COB-ID, and those of them that
    // missed the window's disable while their module was silent.
    std::array<std::array<bool, 3>, kModules> listener_{}, missedOff_{};
    // Such an axis was in reach of the disable at the last check.
    std::array<std::array<bool, 3>, kModules> missedReached_{};
    // A window showed the axis's switch-off not confirmed at the last check
    // while the replies showed it off.
    std::array<std::array<bool, 3>, kModules> falseAlarm_{};
    // Axes the running step named, at their nodes.
    std::array<std::array<bool, 3>, kModules> namedNow_{};
    // Per module: it answered the program at its connection before the step.
    std::array<bool, kModules> answeredBefore_{};
    // What rule 5 compares a Cancel with when the step did something of its
    // own before the question: a window's close, a COB-ID typed.
    std::optional<Kept> afterOwnClose_;
    // The walk draws the later roads too (Kind::Node2Drive on), with node 2
    // in reach of the node box and the search.
    bool newRoads_ = false;
    // The walk draws the latest roads too: user value rows on COB-IDs and
    // stores, aborted reads of the outputs, broken-off unloads, record runs
    // of replies, the tuning buttons with the device away.
    bool latestRoads_ = false;
    // The chain's modules that may be put at node 1 in place of the one there.
    static constexpr std::size_t kSameKind = 2, kOneAxis = 3;
    // Per node of kNodes, the chain's module there now.
    std::array<std::size_t, kModules> atNode_{0, 1};
    // Per module: its read of the outputs (2100h sub 4) is aborted.
    std::array<bool, kModules> readAborted_{};
    bool ended_ = false;
    bool axisOnNow_ = false;
    int axis_ = 0;
    int tuningAxis_ = -1;
    std::array<std::map<std::string, Link>, 3> drivenAt_, drivenAtBefore_;
    int moduleRateRow_ = 0;   // the adapter's bit-rate row at the modules' rate
    // Per axis: where the start-up window holds its protection off.
    std::array<std::optional<Link>, 3> protectionAt_{};
    // A protection let go while off in the module, owed to it until it answers at the program's connection.
    std::array<std::array<bool, 3>, kModules> owedProtection_{};
    // A protection off in the module that a box told the user could not be set.
    std::array<std::array<bool, 3>, kModules> protectionNamed_{};
    // Per axis and window, the set value it showed after the last period and after the one before.
    std::array<std::map<std::string, ShownSetValue>, 3> commandsNow_, commandsBefore_;
    // Whether the start-up window's cycle ran through the last period and the one before.
    bool startupSentNow_ = false, startupSentBefore_ = false;
    // Per axis, the step the start-up window's step response was in after the
    // last period (-1 not stepping), and the values it showed for it since it began.
    std::array<int, 3> stepIndex_{-1, -1, -1};
    std::array<std::set<std::int64_t>, 3> stepValues_;
};

// The fixed walks: seeds that together draw every listed kind while an axis
// is on, each at least three times, among them 10036 and 10042, whose walks
// found a disable not sent again when process data came back and an axis a
// run-time error in the middle of a close left unnamed.
// 10246 presses Motor ON while an axis is on, which the others stopped doing
// once the switch-on read the route from the module.
// A test each, so that each stays short; each names the listed kinds it is
// counted on to draw while an axis is on.
struct FixedWalk {
    unsigned seed;
    std::vector<Kind> drawsWhileOn;
};
const std::array<FixedWalk, 11> kFixedSeeds{{
    {10013, {Kind::StartupClose, Kind::StartupPdo, Kind::StartupValue, Kind::TuningClose, Kind::FileSave,
             Kind::SearchDevices, Kind::Receive, Kind::BusHold, Kind::BitRate, Kind::Port, Kind::KeysAfterClose,
             Kind::NmtDialog, Kind::AutoPhasing, Kind::ErrorExit, Kind::UserValueRow}},
    {10017, {Kind::FileNew, Kind::Offline, Kind::ProfileDownload}},
    {10036, {Kind::StartupProtection, Kind::AxisField}},
    {10042, {Kind::Send, Kind::ModuleSilent}},
    {10055, {Kind::StartupMode, Kind::StartupOn, Kind::Store, Kind::Exit}},
    {10061, {}},
    {10090, {Kind::NodeBox}},
    {10102, {}},
    {10141, {}},
    {10198, {Kind::FileLoad, Kind::Signal}},
    {10246, {Kind::TuningMotorOn}},
}};
constexpr int kFixedSteps = 100;   // in the sanitizer suites too: shorter walks draw too few kinds while on

// Fixed walks longer than the others, each with its own step count and a
// test of its own: seeds whose faults lay beyond the hundredth step. 93093, 93159 and 93184 found a
// Cancel that put back the node and changed flag of a node box edit left
// long before; 80094 a reset node nobody heard that let go of a protection.
// These and the fixed walks above walk the roads they walked when they were
// chosen: without the later roads.
struct SeededWalk {
    unsigned seed;
    int steps;
    bool newRoads = false;
    bool latestRoads = false;
};
constexpr std::array<SeededWalk, 4> kLongFixedSeeds{{{93093, 300}, {93159, 300}, {93184, 300}, {80094, 300}}};

// Fixed walks on the later roads too, a test each so that each stays short,
// with what each must show: 20075 draws every later road, drives node 2's
// axis and gives every answer at "may still be enabled"; 20051 frees the bus
// under a switch-off not confirmed; 20002 and 20013 found a reset that
// unticks "(D)isabled" unheard and a Send that writes what a tuning window
// holds; 64285 a step response that enabled an axis again after its tuning
// window, reopened, had sent the disable.
struct LaterRoadWalk {
    unsigned seed;
    bool everyRoad;               // every later road drawn, node 2's axis on, every answer given
    bool freedUnderUnconfirmed;   // the bus freed under a switch-off not confirmed
};
constexpr std::array<LaterRoadWalk, 6> kNewRoadSeeds{{{20002, false, false},
                                                   {20013, false, false},
                                                   {20033, false, false},
                                                   {20051, false, true},
                                                   {20075, true, false},
                                                   {64285, false, false}}};
constexpr int kNewRoadSteps = 300;

// These walk the roads they walked when they were chosen: without the latest roads.
bool walksLaterRoads(unsigned seed)
{
    return std::any_of(kNewRoadSeeds.begin(), kNewRoadSeeds.end(), [seed](const LaterRoadWalk& w) { return w.seed == seed; });
}

bool walksOldRoads(unsigned seed)
{
    return std::any_of(kFixedSeeds.begin(), kFixedSeeds.end(), [seed](const FixedWalk& w) { return w.seed == seed; })
           || std::any_of(kLongFixedSeeds.begin(), kLongFixedSeeds.end(),
                          [seed](const SeededWalk& w) { return w.seed == seed; });
}

// Walks each seed with its steps, one fresh program each; a broken walk is a
// failure naming its seed.
void walkAll(ProgramWalkTest& test, const std::vector<SeededWalk>& walks, KindCounts& counts)
{
    const int realLimit = static_cast<int>(environmentNumber("KORVANE_WALK_STEP_SECONDS", 60));
    Watchdog watchdog;
    bool first = true;
    for (const SeededWalk& w : walks) {
        if (!first)
            test.nextWalk();
        first = false;
        const std::string broken = test.walk(w.seed, w.steps, w.newRoads, w.latestRoads, counts, watchdog, realLimit);
        if (!broken.empty())
            ADD_FAILURE() << "The walk of seed " << w.seed << " broke the rules (KORVANE_WALK_SEED=" << w.seed
                          << " KORVANE_WALK_STEPS=" << w.steps << " walks it again):\n"
                          << broken;
    }
}

void printCounts(const KindCounts& counts)
{
    std::ostringstream table;
    table << "steps: " << counts.steps << ", with node 2's axis on after the step: " << counts.node2On
          << ", the bus freed under \"not confirmed\": " << counts.releasedUnderUnconfirmed
          << "; at \"may still be enabled\": Retry " << counts.offNotSeenAnswers[0] << ", Ignore "
          << counts.offNotSeenAnswers[1] << ", Cancel " << counts.offNotSeenAnswers[2] << "\n";
    table << "command kind: drawn / while an axis was on\n";
    for (int k = 0; k < kKinds; ++k)
        table << "  " << kKindNames[static_cast<std::size_t>(k)] << ": " << counts.drawn[static_cast<std::size_t>(k)]
              << " / " << counts.whileOn[static_cast<std::size_t>(k)] << "\n";
    std::printf("%s", table.str().c_str());
}

// Fresh seeds (KORVANE_WALK_SEEDS=n), or one seed walked again (KORVANE_WALK_SEED=s).
TEST_F(ProgramWalkTest, EveryStepOfARandomWalkKeepsTheDriveRule)
{
    const int steps = static_cast<int>(environmentNumber("KORVANE_WALK_STEPS", kFixedSteps));
    std::vector<SeededWalk> walks;
    if (const unsigned long only = environmentNumber("KORVANE_WALK_SEED", 0); only > 0)
        walks = {{static_cast<unsigned>(only), steps, !walksOldRoads(static_cast<unsigned>(only)),
                  !walksOldRoads(static_cast<unsigned>(only)) && !walksLaterRoads(static_cast<unsigned>(only))}};
    std::random_device fresh;
    for (unsigned long i = environmentNumber("KORVANE_WALK_SEEDS", 0); i > 0; --i)
        walks.push_back({fresh(), steps, true, true});
    if (walks.empty())
        GTEST_SKIP() << "no seed asked for: the fixed seeds walk in their own tests";

    KindCounts counts;
    walkAll(*this, walks, counts);
    printCounts(counts);
}

class FixedWalkTest : public ProgramWalkTest, public testing::WithParamInterface<FixedWalk> {};

TEST_P(FixedWalkTest, EveryStepKeepsTheDriveRule)
{
    if (environmentNumber("KORVANE_WALK_SEED", 0) != 0)
        GTEST_SKIP() << "KORVANE_WALK_SEED walks its seed in EveryStepOfARandomWalkKeepsTheDriveRule";
    const FixedWalk& w = GetParam();
    KindCounts counts;
    walkAll(*this, {{w.seed, kFixedSteps}}, counts);
    printCounts(counts);
    for (Kind k : w.drawsWhileOn)
        EXPECT_GT(counts.whileOn[static_cast<std::size_t>(k)], 0)
            << "\"" << kKindNames[static_cast<std::size_t>(k)] << "\" was never drawn while an axis was on";
}

INSTANTIATE_TEST_SUITE_P(Seeds, FixedWalkTest, testing::ValuesIn(kFixedSeeds),
                         [](const testing::TestParamInfo<FixedWalk>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

// Each listed kind is drawn while an axis is on by a fixed walk counted on for it.
TEST(FixedWalkKindsTest, TheFixedWalksTogetherDrawEveryListedKindWhileAnAxisIsOn)
{
    for (Kind k : kNeededWhileOn)
        EXPECT_TRUE(std::any_of(kFixedSeeds.begin(), kFixedSeeds.end(),
                                [k](const FixedWalk& w) {
                                    return std::find(w.drawsWhileOn.begin(), w.drawsWhileOn.end(), k)
                                           != w.drawsWhileOn.end();
                                }))
            << "no fixed walk is counted on to draw \"" << kKindNames[static_cast<std::size_t>(k)]
            << "\" while an axis is on";
}

class LongFixedWalkTest : public ProgramWalkTest, public testing::WithParamInterface<SeededWalk> {};

TEST_P(LongFixedWalkTest, EveryStepKeepsTheDriveRule)
{
    if (environmentNumber("KORVANE_WALK_SEED", 0) != 0)
        GTEST_SKIP() << "KORVANE_WALK_SEED walks its seed in EveryStepOfARandomWalkKeepsTheDriveRule";
    KindCounts counts;
    walkAll(*this, {GetParam()}, counts);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongFixedWalkTest, testing::ValuesIn(kLongFixedSeeds),
                         [](const testing::TestParamInfo<SeededWalk>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

class LaterRoadWalkTest : public ProgramWalkTest, public testing::WithParamInterface<LaterRoadWalk> {};

TEST_P(LaterRoadWalkTest, EveryStepKeepsTheRules)
{
    if (environmentNumber("KORVANE_WALK_SEED", 0) != 0)
        GTEST_SKIP() << "KORVANE_WALK_SEED walks its seed in EveryStepOfARandomWalkKeepsTheDriveRule";
    const LaterRoadWalk& w = GetParam();
    KindCounts counts;
    walkAll(*this, {{w.seed, kNewRoadSteps, true}}, counts);
    printCounts(counts);
    if (w.everyRoad) {
        for (int k = static_cast<int>(Kind::Node2Drive); k < static_cast<int>(Kind::CommandIdRow); ++k)
            EXPECT_GT(counts.drawn[static_cast<std::size_t>(k)], 0)
                << "\"" << kKindNames[static_cast<std::size_t>(k)] << "\" was never drawn";
        EXPECT_GT(counts.node2On, 0) << "node 2's axis was never on";
        for (int answer : counts.offNotSeenAnswers)
            EXPECT_GT(answer, 0) << "an answer at \"may still be enabled\" was never given";
    }
    if (w.freedUnderUnconfirmed) {
        EXPECT_GT(counts.releasedUnderUnconfirmed, 0) << "the bus was never freed under a switch-off not confirmed";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LaterRoadWalkTest, testing::ValuesIn(kNewRoadSeeds),
                         [](const testing::TestParamInfo<LaterRoadWalk>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

// Fixed walks on the latest roads too, a test each. 21132 draws every latest
// road while an axis was on (it took over from 21029 when the tuning window's
// mode and set values joined these roads). The others keep the roads of the
// faults they found: 24035 and 24074 an "Exit program" answered after File >
// Exit was taken (at the same pass's poll, at the ending's payment) that ended
// with 0; 24099 a tuning window that switched an axis on in the velocity or
// torque command the module there no longer had (another module put at the
// node); 24245 a run-time error in the connection's close that left the
// program; 24341 an untick of "(D)isabled" a run-time error broke off that let
// go of the protection before its write.
struct LatestRoadWalk {
    unsigned seed;
    bool everyRoad;   // every latest road drawn while an axis was on
};
constexpr std::array<LatestRoadWalk, 6> kLatestRoadSeeds{
    {{21132, true}, {24035, false}, {24074, false}, {24099, false}, {24245, false}, {24341, false}}};

class LatestRoadWalkTest : public ProgramWalkTest, public testing::WithParamInterface<LatestRoadWalk> {};

TEST_P(LatestRoadWalkTest, EveryStepKeepsTheRules)
{
    if (environmentNumber("KORVANE_WALK_SEED", 0) != 0)
        GTEST_SKIP() << "KORVANE_WALK_SEED walks its seed in EveryStepOfARandomWalkKeepsTheDriveRule";
    const LatestRoadWalk& w = GetParam();
    KindCounts counts;
    walkAll(*this, {{w.seed, kNewRoadSteps, true, true}}, counts);
    printCounts(counts);
    if (w.everyRoad) {
        for (int k = static_cast<int>(Kind::CommandIdRow); k < kKinds; ++k) {
            const auto kind = static_cast<std::size_t>(k);
            EXPECT_GT(counts.whileOn[kind], 0) << "\"" << kKindNames[kind] << "\" was never drawn while an axis was on";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LatestRoadWalkTest, testing::ValuesIn(kLatestRoadSeeds),
                         [](const testing::TestParamInfo<LatestRoadWalk>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

} // namespace
} // namespace korvane::test
