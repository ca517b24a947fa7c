#pragma once
// The composed program connected to the simulated module with the real
// start-up and tuning windows, opened from the main window's menus, able to
// switch axis 1 on; what the bus and the module then show of the drive.

#include "composed_program_fixture.h"

#include "comm/nmt_send.h"
#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "monitor/device_poll.h"
#include "shell/windows/main_window.h"
#include "shell/core/neighbour_services.h"
#include "startup_tuning/windows/startup_window.h"
#include "startup_tuning/windows/tuning_window.h"
#include "support/startup_timers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <ostream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace korvane::test {

// The program's device poll, failing with a run-time error once armed.
class FailingPoll final : public shell::MonitorServices {
public:
    void PollDevice(bool forced) override
    {
        if (armed)
            throw std::runtime_error("The poll failed");
        monitor::devicePoll().PollDevice(forced);
    }
    double SecondsToNextPoll() const override { return monitor::devicePoll().SecondsToNextPoll(); }

    bool armed = false;
};

class DrivenAxisTest : public ComposedProgramTest {
protected:
    static constexpr int kAxis = 0;
    static constexpr int kBase = 10;   // the controls of the axis's start-up frame: kBase + k
    static constexpr std::uint16_t kSetIndex = 0x2010;
    static constexpr std::uint32_t kCommandId = 0x201;
    static constexpr std::uint32_t kReplyId = 0x181;
    static constexpr std::uint8_t kEnableBit = 0x80;
    static constexpr int kVelocityBox = kBase + 1;
    static constexpr int kTorqueLimitBox = kBase + 9;

    // Modules on the bus beside the driven one (node 1 at 500 kbit/s).
    std::vector<ModuleDescription> otherModules;

    // Connected with "Master" ticked and the module's parameters in the workspace.
    void connectModule()
    {
        shell::shared().Master = 1;
        ChainDescription bus{{ModuleDescription{.options = {"PdoPeriodMs=10"}}}};
        bus.modules.insert(bus.modules.end(), otherModules.begin(), otherModules.end());
        connect(bus);
        shell::model().DeviceComm.NodeID = 1;
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        ASSERT_NE(shell::shared().DeviceProfile, 0);
        monitor::devicePoll().PollDevice(true);
        window->RefreshMonitor();
    }
    // The start-up window opened from the Extras menu of a connected program.
    startup_tuning::VOKStartupFrm& openStartupWindow()
    {
        connectModule();
        return startupWindowFromMenu();
    }
    startup_tuning::VOKStartupFrm& startupWindowFromMenu()
    {
        window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
        auto* w = dynamic_cast<startup_tuning::VOKStartupFrm*>(window->form(shell::FormId::VOKStartupFrm));
        EXPECT_NE(w, nullptr) << "the start-up window is the real one";
        return *w;
    }
    // Start, then the program's polls until node guarding reports the node operational.
    void start(startup_tuning::VOKStartupFrm& w)
    {
        w.ModeBtn(0)->click();
        for (int pass = 0; pass < 100 && shell::shared().NodeState != 5; ++pass) {
            chain->step(std::chrono::milliseconds(110));
            monitor::devicePoll().PollDevice(false);
        }
        ASSERT_EQ(shell::shared().NodeState, 5);
        w.RefreshTimer_Timer();
    }
    // Axis 1 started in the start-up window at 300 rpm and a torque limit of
    // 20 %, its load-level protection off, process data and the axis on.
    startup_tuning::VOKStartupFrm& axisOnInStartupWindow() { return switchOnInStartupWindow(openStartupWindow()); }
    // The same in a start-up window open on the connected node.
    startup_tuning::VOKStartupFrm& switchOnInStartupWindow(startup_tuning::VOKStartupFrm& w)
    {
        start(w);
        w.AxisOpt(kBase + 1)->click();   // velocity mode
        w.LoadLevelProtectionChk(kBase)->click();
        EXPECT_EQ(odNumber(kSetIndex, 0x16), -1000) << "protection off";
        type(w, kVelocityBox, QStringLiteral("300"));
        type(w, kTorqueLimitBox, QStringLiteral("20"));
        w.PDOOnChk(kAxis)->click();
        w.OnChk(kBase)->click();
        runStartupTimers(*chain, w, 5);
        EXPECT_TRUE(moduleEnabled());
        EXPECT_EQ(lastCommand(), (Command{kEnableBit, 25, 300})) << "the window's values";
        return w;
    }
    static void type(startup_tuning::VOKStartupFrm& w, int box, const QString& text)
    {
        w.AxisTxt(box)->setText(text);
        w.AxisTxt_LostFocus(box);
    }

    // A key typed by the user to `target`; none: to the control that has the
    // focus, else to the main window.
    void typeKey(QObject* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 const QString& text = {})
    {
        if (target == nullptr)
            target = QApplication::focusWidget();
        if (target == nullptr)
            target = window;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    }

    // Axis 1's tuning window opened from the View menu on an operational
    // node, 200 rpm in its velocity command, the motor and process data on.
    startup_tuning::TuningFrm& axisOnInTuningWindow()
    {
        connectModule();
        comm::SendNmtCommand(comm::NmtModeStart);
        chain->step(std::chrono::milliseconds(10));
        return switchOnInTuningWindow();
    }
    // The same on the node the program is connected to.
    startup_tuning::TuningFrm& switchOnInTuningWindow()
    {
        window->menuEntry(QStringLiteral("TuningAxis(%1)").arg(kAxis))->trigger();
        QApplication::processEvents();
        auto* w = dynamic_cast<startup_tuning::TuningFrm*>(window->tuningWindow(kAxis));
        EXPECT_NE(w, nullptr) << "the tuning window is the real one";
        w->PLCTimer()->stop();   // the test ticks on the virtual clock
        w->OPMODE = 5;
        w->Txt(4)->setText(QStringLiteral("200"));
        w->Txt_LostFocus(4);
        // Opened again, the window shows its boxes as it left them.
        if (!w->OnChk()->isChecked())
            w->OnChk()->click();
        w->PLCTimer_Timer();
        if (!w->TxPDOon()->isChecked())
            w->TxPDOon()->click();
        tickTuning(*w);
        EXPECT_TRUE(moduleEnabled());
        return *w;
    }

    // Three ticks of a tuning window on the virtual clock, each answered by the modules.
    void tickTuning(startup_tuning::TuningFrm& w)
    {
        for (int tick = 0; tick < 3; ++tick) {
            chain->step(std::chrono::milliseconds(200));
            w.PLCTimer_Timer();
            chain->settle();
        }
    }

    // The head of a command to axis 1: control byte, torque limit, set value.
    struct Command {
        int control = 0;
        int limit = 0;
        int value = 0;
        bool operator==(const Command&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& os, const Command& c)
    {
        return os << "{" << c.control << ", " << c.limit << ", " << c.value << "}";
    }
    // What the adapter sent to axis 1 since the wire was cleared.
    std::vector<Command> commands()
    {
        std::vector<Command> sent;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && !e.frame.remote && e.frame.id == kCommandId)
                sent.push_back({e.frame.data[0], e.frame.data[1],
                                static_cast<std::int16_t>(e.frame.data[2] | e.frame.data[3] << 8)});
        return sent;
    }
    std::vector<int> commandBytes()
    {
        std::vector<int> bytes;
        for (const Command& c : commands())
            bytes.push_back(c.control);
        return bytes;
    }
    Command lastCommand()
    {
        const std::vector<Command> sent = commands();
        return sent.empty() ? Command{-1, -1, -1} : sent.back();
    }
    // Whether the module's last process-data reply for axis 1 on the wire
    // (since it was cleared) reports the axis off: the drive seen off.
    bool lastReplyShowsTheAxisOff()
    {
        std::optional<std::uint8_t> state;
        for (const WireEntry& e : chain->wire())
            if (!e.fromAdapter && !e.frame.remote && e.frame.id == kReplyId)
                state = e.frame.data[0];
        return state && (*state & kEnableBit) == 0;
    }
    // An NMT command to node 1 sent by another station, unseen by the program.
    void nmtFromElsewhere(std::uint8_t command, std::uint8_t node = 1)
    {
        sim::TrafficStream nmt;
        nmt.id = 0;
        nmt.dlc = 2;
        nmt.count = 1;
        nmt.bytes = {command, node};
        chain->addTraffic(nmt);
        chain->step(std::chrono::milliseconds(1));
    }
    // A stream of frames that win the bus over every command, back to back
    // (about 25 ms at 500 kbit/s).
    void holdTheBusAhead()
    {
        sim::TrafficStream ahead;
        ahead.id = 0x100;
        ahead.count = 100;
        chain->addTraffic(ahead);
    }
    // The module's digital outputs are active low.
    bool moduleEnabled() { return (odNumber(0x2100, 4) >> kAxis & 1) == 0; }
    // The communication window's "Offline" box, the window opened from its menu.
    QCheckBox& offlineBox()
    {
        window->menuEntry(shell::MenuCommunication)->trigger();
        QApplication::processEvents();
        auto* box = window->form(shell::FormId::VOKComFrm)->widget()->findChild<QCheckBox*>(QStringLiteral("OfflineChk"));
        EXPECT_NE(box, nullptr);
        return *box;
    }
    // The program's polls while `condition` holds, at most 20 of them.
    void pollWhile(const std::function<bool()>& condition)
    {
        for (int pass = 0; pass < 20 && condition(); ++pass) {
            chain->step(std::chrono::milliseconds(200));
            monitor::devicePoll().PollDevice(false);
        }
        window->RefreshMonitor();
    }
    bool protectionOn() { return odNumber(kSetIndex, 0x16) == 1000 && odNumber(kSetIndex, 0x17) == 1000; }

    // The module's non-volatile memory: what a reset or a restart takes.
    using Memory = std::map<std::uint32_t, sim::vok::Bytes>;
    Memory memory()
    {
        Memory held;
        chain->node().withModule([&](ServoModule& m) { held = m.memory().parameters; });
        return held;
    }
    static std::optional<std::int32_t> stored(const Memory& memory, std::uint16_t index, std::uint8_t sub)
    {
        const auto it = memory.find(sim::vok::objectKey(index, sub));
        if (it == memory.end() || it->second.empty())
            return std::nullopt;
        // Little-endian, signed at its own width.
        const sim::vok::Bytes& b = it->second;
        std::uint32_t raw = 0;
        for (std::size_t i = 0; i < b.size() && i < 4; ++i)
            raw |= std::uint32_t(b[i]) << (8 * i);
        if (b.size() == 2)
            return static_cast<std::int16_t>(raw);
        return static_cast<std::int32_t>(raw);
    }

    static bool refusesTheStoreOfAxis1(const QString& text)
    {
        return text.contains(QStringLiteral("Axis 1")) && text.contains(QStringLiteral("Switch it on first"));
    }
    // The communication window's Store of the "Select Parameter" entry `item`.
    void store(const QString& item)
    {
        window->menuEntry(shell::MenuCommunication)->trigger();
        QApplication::processEvents();   // its activation fills the list
        QWidget* com = window->form(shell::FormId::VOKComFrm)->widget();
        auto* list = com->findChild<QComboBox*>(QStringLiteral("StoreRestoreCbo"));
        ASSERT_NE(list, nullptr);
        const int entry = list->findText(item);
        ASSERT_GE(entry, 0) << item.toStdString();
        list->setCurrentIndex(entry);
        emit list->activated(entry);
        com->findChild<QPushButton*>(QStringLiteral("StoreBtn"))->click();
        chain->settle();
    }
    std::vector<QString> messageTitles() const
    {
        std::vector<QString> titles;
        for (const auto& m : ui.messages())
            titles.push_back(m.title);
        return titles;
    }
};

} // namespace korvane::test
