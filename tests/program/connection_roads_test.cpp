// The commands that move the connection (another node, a bus search, another
// bit rate or port, Offline, a receive-PDO COB-ID that takes the commands
// away) while a window of the composed program drives axis 1 of the simulated
// module at node 1: the drive is switched off at the node it was switched on
// at before the connection moves, no other node's axis is switched on, and a
// Cancel leaves the node, the rate, the port, the Offline box and the drive as
// they were. Process data never leaves while the adapter is open elsewhere.
#include "driven_axis_fixture.h"

#include "axes/windows/axes_window.h"
#include "comm/can_adapter.h"
#include "comm/can_is_open.h"
#include "comm/com_setup.h"
#include "comm/held_objects.h"
#include "comm/node_list.h"
#include "databases/windows/hardware_definition_window.h"
#include "parameters/com_commands.h"
#include "shell/core/option_flags.h"
#include "shell/ui/choice_combo_box.h"
#include "shell/ui/color_code.h"
#include "startup_tuning/startup_pdo_cycle.h"
#include "support/drive_mode_log.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QFocusEvent>
#include <QTabWidget>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using shell::MsgResult;
using startup_tuning::VOKStartupFrm;

enum class Road { NodeBox, DeviceList, SearchDevices, BitRate, Port, NodeIdChange, ReceivePdoCobId, HardwareDefinitionSend, Offline };

std::string roadName(Road road)
{
    switch (road) {
    case Road::NodeBox: return "NodeBox";
    case Road::DeviceList: return "DeviceList";
    case Road::SearchDevices: return "SearchDevices";
    case Road::BitRate: return "BitRate";
    case Road::Port: return "Port";
    case Road::NodeIdChange: return "NodeIdChange";
    case Road::ReceivePdoCobId: return "ReceivePdoCobId";
    case Road::HardwareDefinitionSend: return "HardwareDefinitionSend";
    case Road::Offline: return "Offline";
    }
    return {};
}

struct Row {
    Road road;
    MsgResult answer;   // at "Close Startup window"; Offline asks nothing
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << roadName(row.road) << (row.answer == MsgResult::Ok ? "Ok" : "Cancel");
}

class ConnectionRoadsTest : public DrivenAxisTest {
protected:
    static constexpr int kOtherNode = 2;

    void SetUp() override
    {
        DrivenAxisTest::SetUp();
        otherModules = {ModuleDescription{.node = kOtherNode, .options = {"PdoPeriodMs=10"}}};
        shell::shared().Settings.MaxNumOfNodes = 3;   // node 2 may be typed, and a bus search is short
    }

    QWidget& communicationWindow()
    {
        window->ShowForm(shell::FormId::VOKComFrm, true);
        QApplication::processEvents();
        return *window->form(shell::FormId::VOKComFrm)->widget();
    }
    QWidget& communicationSetup() { return *window->ensureForm(shell::FormId::ComFrm).widget(); }
    template <typename T>
    static T& control(QWidget& parent, const QString& name)
    {
        T* found = parent.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return *found;
    }
    static void leave(QWidget& w)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&w, &out);
    }
    static void choose(shell::ChoiceComboBox& box, int index)
    {
        box.setCurrentIndex(index);
        emit box.choiceTaken(index);
    }

    // The command by `road`, through the control the user takes.
    void take(Road road)
    {
        QWidget& com = communicationWindow();
        switch (road) {
        case Road::NodeBox: {
            auto& id = control<QLineEdit>(com, QStringLiteral("IDTxt"));
            id.setText(QString::number(kOtherNode));
            leave(id);
            break;
        }
        case Road::DeviceList: {
            // Listed as a bus search lists them.
            for (int node : {1, kOtherNode}) {
                comm::nodeList().add(node, QStringLiteral("Nerx"));
                comm::nodeList().countOne();
            }
            window->form(shell::FormId::VOKComFrm)->Refresh_Form();
            auto& list = control<QComboBox>(com, QStringLiteral("AllDevicesCbo"));
            const int entry = list.findData(kOtherNode);
            ASSERT_GE(entry, 0);
            list.setCurrentIndex(entry);
            emit list.activated(entry);
            break;
        }
        case Road::SearchDevices:
            control<QPushButton>(com, QStringLiteral("SearchAllBtn")).click();
            break;
        case Road::BitRate:
            choose(control<shell::ChoiceComboBox>(communicationSetup(), QStringLiteral("CANBaudrateCbo")),
                   comm::BaudEntryOf(250));
            break;
        case Road::Port:
            choose(control<shell::ChoiceComboBox>(communicationSetup(), QStringLiteral("CANPortCbo")), 1);
            break;
        case Road::NodeIdChange: {
            // The change first refuses a node the poll shows operational (the
            // only state a window drives in); the row sets the state it checks
            // to pre-operational to reach what stands behind that check: its
            // search asks the driving windows to close. The dialog is left
            // without a change once the search has run, and the state is the
            // module's again. Only OK: a refresh of the start-up window that
            // sees the state first lets the axis go, so a Cancel row could not
            // count on a drive to keep.
            shell::shared().Settings.OptionMasks.OptionFlags |= shell::OptionIdChange;
            window->ShowForm(shell::FormId::ComFrm, true);
            QApplication::processEvents();
            ui.answerDialog([](QDialog& dialog) { ASSERT_EQ(dialog.objectName(), QStringLiteral("ChangeIDFrm")); });
            const std::int32_t state = std::exchange(shell::shared().NodeState, 127);
            control<QPushButton>(communicationSetup(), QStringLiteral("ChangeParamBtn")).click();
            shell::shared().NodeState = state;
            break;
        }
        case Road::ReceivePdoCobId:
            control<QTabWidget>(com, QStringLiteral("SSTab1")).setCurrentIndex(parameters::TabRxPdo);
            control<QCheckBox>(com, QStringLiteral("RxPDO11ValidChk(0)")).setChecked(false);
            control<QPushButton>(com, QStringLiteral("SendCOBIDBtn")).click();
            break;
        case Road::HardwareDefinitionSend: {
            // Its Send resets the node and may connect to another node or rate.
            auto* startup = dynamic_cast<VOKStartupFrm*>(window->form(shell::FormId::VOKStartupFrm));
            ASSERT_NE(startup, nullptr);
            ui.answerDialog([](QDialog& dialog) {
                auto* definition = dynamic_cast<databases::HWdefineFrm*>(&dialog);
                ASSERT_NE(definition, nullptr);
                definition->SendBtn()->click();
            });
            startup->HWdefineBtn()->click();
            break;
        }
        case Road::Offline:
            control<QCheckBox>(com, QStringLiteral("OfflineChk")).click();
            break;
        }
        QApplication::processEvents();
    }

    // The program's poll and display refresh, and the start-up window's timers while it is open.
    void runProgram(VOKStartupFrm& w, int passes)
    {
        for (int pass = 0; pass < passes; ++pass) {
            chain->step(100ms);
            monitor::devicePoll().PollDevice(true);
            window->RefreshMonitor();
            if (w.Active()) {
                if (w.cycleRunning())
                    w.PLCTimer_Timer();
                w.RefreshTimer_Timer();
            }
        }
    }

    // Commands that enable an axis, sent to any node but the driven one.
    // The start-up window opened from the menu, started, axis 1 switched on with process data.
    void axisOnFromTheMenu()
    {
        window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
        auto* w = dynamic_cast<VOKStartupFrm*>(window->form(shell::FormId::VOKStartupFrm));
        ASSERT_NE(w, nullptr);
        start(*w);
        w->PDOOnChk(kAxis)->click();
        w->OnChk(kBase)->click();
        runStartupTimers(*chain, *w, 5);
    }
    std::vector<std::uint32_t> enablingFramesToOtherNodes()
    {
        std::vector<std::uint32_t> ids;
        for (const WireEntry& e : chain->wire()) {
            const std::uint32_t id = e.frame.id;
            const bool command = id > 0x200 && id < 0x480 && (id & 0x7F) != 0 && (id & 0x7F) != 1;
            if (e.fromAdapter && !e.frame.remote && command && (e.frame.data[0] & kEnableBit))
                ids.push_back(id);
        }
        return ids;
    }
    static std::uint32_t receivePdoCobId(const shell::CommData& comm) { return comm.ReceivePdo[0].COBIDusedByPDO; }
};

class ConnectionRoadTest : public ConnectionRoadsTest, public testing::WithParamInterface<Row> {};

TEST_P(ConnectionRoadTest, TheDriveIsSwitchedOffAtItsNodeFirstOrNothingChanges)
{
    const Row row = GetParam();
    VOKStartupFrm& w = axisOnInStartupWindow();
    comm::ComSetup& setup = comm::commState().ComFrm;
    setup.Baudrate = 500;
    setup.Port = 0;
    QWidget& com = communicationWindow();
    shell::shared().WorkspaceChanged = false;
    const std::int16_t baudIndex = comm::adapter().CanBaudIndex;
    const std::uint32_t deviceCobId = receivePdoCobId(shell::model().DeviceComm);
    const std::int64_t moduleCobId = odNumber(0x1400, 1);
    chain->clearWire();
    ui.clear();
    const bool asks = row.road != Road::Offline;
    if (asks)
        ui.answerMessage(row.answer);

    take(row.road);
    runProgram(w, 3);

    if (asks) {
        ASSERT_FALSE(messageTitles().empty());
        EXPECT_EQ(messageTitles().front(), QStringLiteral("Close Startup window"));
    }
    EXPECT_EQ(enablingFramesToOtherNodes(), std::vector<std::uint32_t>{}) << "no other node's axis switched on";
    if (row.answer == MsgResult::Cancel) {
        EXPECT_TRUE(w.Active());
        EXPECT_EQ(w.cycle().axis(kAxis).AxisState, startup_tuning::AxisOn);
        EXPECT_TRUE(moduleEnabled()) << "the drive keeps the window's command";
        for (const Command& c : commands())
            EXPECT_EQ(c.control & kEnableBit, kEnableBit) << "no disable sent";
        EXPECT_EQ(w.cycle().commandFrame()[0] & kEnableBit, kEnableBit);
        EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 1);
        EXPECT_EQ(control<QLineEdit>(com, QStringLiteral("IDTxt")).text(), QStringLiteral("1"));
        if (row.road == Road::NodeBox || row.road == Road::DeviceList) {
            EXPECT_FALSE(shell::shared().WorkspaceChanged) << "put back as before the node was typed";
        }
        EXPECT_EQ(setup.Baudrate, 500);
        EXPECT_EQ(setup.Port, 0);
        EXPECT_EQ(comm::adapter().CanBaudIndex, baudIndex);
        EXPECT_EQ(comm::adapter().CanNodeId, 1);
        EXPECT_FALSE(control<QCheckBox>(com, QStringLiteral("OfflineChk")).isChecked());
        EXPECT_EQ(shell::shared().Settings.Offline, 0);
        EXPECT_EQ(receivePdoCobId(shell::model().DeviceComm), deviceCobId) << "no COB-ID sent";
        EXPECT_EQ(odNumber(0x1400, 1), moduleCobId);
        return;
    }
    EXPECT_TRUE(lastReplyShowsTheAxisOff()) << "switched off at node 1";
    EXPECT_EQ(lastCommand().control & kEnableBit, 0) << "the last command to node 1 is the disable";
    EXPECT_FALSE(moduleEnabled());
    if (row.road == Road::Offline) {
        // The start-up window lets go of process data as its button's release does, and stays open.
        EXPECT_TRUE(w.Active());
        EXPECT_FALSE(w.PDOOnChk(kAxis)->isChecked());
        EXPECT_EQ(shell::BackgroundCode(*w.LED(kBase)), 0x00004000u) << "the axis's lamp no longer lit";
    } else {
        EXPECT_FALSE(w.Active()) << "closed through its closing steps";
    }
    EXPECT_TRUE(ui.allAnswersUsed());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ConnectionRoadTest,
    testing::Values(Row{Road::NodeBox, MsgResult::Ok}, Row{Road::NodeBox, MsgResult::Cancel},
                    Row{Road::DeviceList, MsgResult::Ok}, Row{Road::DeviceList, MsgResult::Cancel},
                    Row{Road::SearchDevices, MsgResult::Ok}, Row{Road::SearchDevices, MsgResult::Cancel},
                    Row{Road::BitRate, MsgResult::Ok}, Row{Road::BitRate, MsgResult::Cancel},
                    Row{Road::Port, MsgResult::Ok}, Row{Road::Port, MsgResult::Cancel},
                    Row{Road::NodeIdChange, MsgResult::Ok},
                    Row{Road::ReceivePdoCobId, MsgResult::Ok}, Row{Road::ReceivePdoCobId, MsgResult::Cancel},
                    Row{Road::HardwareDefinitionSend, MsgResult::Ok},
                    Row{Road::HardwareDefinitionSend, MsgResult::Cancel},
                    Row{Road::Offline, MsgResult::Ok}),
    [](const testing::TestParamInfo<Row>& info) {
        return roadName(info.param.road) + (info.param.answer == MsgResult::Ok ? "Ok" : "Cancel");
    });

// What a road finds after a node box edit that was not left: 3 typed, then
// another window activated, or File > Save while the box kept the focus.
enum class EarlierEdit { OtherWindow, Saved };

struct CancelRow {
    Road road;
    EarlierEdit earlier;
};

std::string cancelRowName(const CancelRow& row)
{
    return roadName(row.road) + (row.earlier == EarlierEdit::OtherWindow ? "AfterOtherWindow" : "AfterSave");
}

void PrintTo(const CancelRow& row, std::ostream* os) { *os << cancelRowName(row); }

// A Cancel puts back the node and the changed flag the road found, not
// those before an earlier edit of the node box.
class CancelledRoadTest : public ConnectionRoadsTest, public testing::WithParamInterface<CancelRow> {};

TEST_P(CancelledRoadTest, PutsBackTheNodeAndTheChangedFlagTheRoadFound)
{
    const CancelRow row = GetParam();
    VOKStartupFrm& w = axisOnInStartupWindow();
    QWidget& com = communicationWindow();
    auto& id = control<QLineEdit>(com, QStringLiteral("IDTxt"));
    shell::shared().WorkspaceChanged = false;
    id.setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(id.hasFocus());
    id.setText(QStringLiteral("3"));
    ui.clear();
    if (row.earlier == EarlierEdit::OtherWindow) {
        window->ShowForm(shell::FormId::VOKStartupFrm, true);
        QApplication::processEvents();
        ASSERT_FALSE(id.hasFocus());
    } else {
        ui.answerFile(QString::fromStdString((env.root() / "Node3.vok").string()));
        window->menuEntry(shell::MenuFileSave)->trigger();
        ASSERT_TRUE(window->SavePath.endsWith(QStringLiteral("Node3.vok")));
        ASSERT_TRUE(id.hasFocus());
    }
    ASSERT_TRUE(ui.interactions().size() <= 1) << "nothing but the file name asked";
    const bool changed = row.earlier == EarlierEdit::OtherWindow;
    ASSERT_EQ(shell::model().WorkspaceComm.NodeID, 3);
    ASSERT_EQ(shell::shared().WorkspaceChanged, changed);
    ui.clear();
    ui.answerMessage(MsgResult::Cancel);

    take(row.road);
    runProgram(w, 3);

    ASSERT_FALSE(messageTitles().empty());
    EXPECT_EQ(messageTitles().front(), QStringLiteral("Close Startup window"));
    EXPECT_TRUE(ui.allAnswersUsed());
    EXPECT_TRUE(w.Active());
    EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 3);
    EXPECT_EQ(id.text(), QStringLiteral("3"));
    EXPECT_EQ(shell::shared().WorkspaceChanged, changed);
    EXPECT_EQ(comm::adapter().CanNodeId, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CancelledRoadTest,
    testing::ValuesIn([] {
        std::vector<CancelRow> rows;
        for (Road road : {Road::NodeBox, Road::DeviceList, Road::SearchDevices, Road::BitRate, Road::Port,
                          Road::ReceivePdoCobId, Road::HardwareDefinitionSend})
            for (EarlierEdit earlier : {EarlierEdit::OtherWindow, EarlierEdit::Saved})
                rows.push_back({road, earlier});
        return rows;
    }()),
    [](const testing::TestParamInfo<CancelRow>& info) { return cancelRowName(info.param); });

// A protection the start-up window holds off with no axis on goes back on at
// its node before the connection moves: the window closes first, as it does
// under a drive, and nothing of it is left to write at another node or rate.
class ProtectionUnderMoveTest : public ConnectionRoadsTest, public testing::WithParamInterface<Road> {};

TEST_P(ProtectionUnderMoveTest, IsGivenBackAtItsNodeBeforeTheConnectionMoves)
{
    VOKStartupFrm& w = openStartupWindow();
    start(w);
    w.LoadLevelProtectionChk(kBase)->click();
    ASSERT_EQ(odNumber(kSetIndex, 0x16), -1000) << "protection off";
    comm::ComSetup& setup = comm::commState().ComFrm;
    setup.Baudrate = 500;
    setup.Port = 0;
    ui.clear();

    take(GetParam());
    runProgram(w, 3);

    EXPECT_FALSE(w.Active()) << "closed before the connection moved";
    EXPECT_TRUE(protectionOn()) << "written back at node 1";
    EXPECT_FALSE(comm::protectionHeldOff(kAxis));
}

INSTANTIATE_TEST_SUITE_P(Roads, ProtectionUnderMoveTest, testing::Values(Road::NodeBox, Road::BitRate, Road::Port),
                         [](const testing::TestParamInfo<Road>& info) { return roadName(info.param); });

// A tuning window asks nothing: the node box takes it through its disable first.
TEST_F(ConnectionRoadsTest, ANewNodeTakesTheTuningWindowsDisableFirst)
{
    startup_tuning::TuningFrm& w = axisOnInTuningWindow();
    ASSERT_TRUE(window->SendProcessData());
    chain->clearWire();
    ui.clear();
    take(Road::NodeBox);
    chain->step(100ms);
    EXPECT_EQ(messageTitles(), std::vector<QString>{QStringLiteral("New connection")})
        << "the tuning window asks nothing; the connection to node 2 asks its own question";
    EXPECT_FALSE(w.Active());
    EXPECT_TRUE(lastReplyShowsTheAxisOff());
    EXPECT_FALSE(moduleEnabled());
    EXPECT_EQ(enablingFramesToOtherNodes(), std::vector<std::uint32_t>{});
}

// A tuning window with nothing on stays open while the node box moves the
// program to node 2. The torque command it read at node 1 is not node 2's:
// its choice is written there before its first command, so that no enabling
// command runs node 2's axis in the velocity command it has.
TEST_F(ConnectionRoadsTest, ATuningWindowKeptAcrossANewNodeWritesItsCommandChoiceThereFirst)
{
    connectModule();
    chain->module(0).dictionary().find(kSetIndex, 0x15)->setNumber(1);   // node 1: torque command
    window->menuEntry(QStringLiteral("TuningAxis(%1)").arg(kAxis))->trigger();
    QApplication::processEvents();
    auto* w = dynamic_cast<startup_tuning::TuningFrm*>(window->tuningWindow(kAxis));
    ASSERT_NE(w, nullptr);
    w->PLCTimer()->stop();   // the test ticks on the virtual clock
    ASSERT_EQ(w->Mode0VelTrqCbo()->currentText(), QStringLiteral("Torque command")) << "read at node 1";

    take(Road::NodeBox);
    ASSERT_EQ(comm::adapter().CanNodeId, kOtherNode);
    ASSERT_TRUE(w->Active()) << "nothing drove: the window stays";
    comm::SendNmtCommand(comm::NmtModeStart);
    chain->clearWire();
    w->OPMODE = 5;
    w->Txt(4)->setText(QStringLiteral("10"));
    w->Txt_LostFocus(4);
    w->OnChk()->click();
    w->PLCTimer_Timer();
    w->TxPDOon()->click();
    tickTuning(*w);

    const std::vector<DrivenCommand> commands = commandsWithDriveMode(chain->wire(), kAxis, 0, kOtherNode);
    int enabling = 0;
    for (const DrivenCommand& c : commands)
        if (c.control & kEnableBit) {
            ++enabling;
            EXPECT_EQ(c.driveMode, 1) << "an enabling command to node 2 in the velocity command";
        }
    EXPECT_GT(enabling, 0) << "Motor ON drives node 2's axis";
    EXPECT_EQ(chain->module(1).dictionary().find(kSetIndex, 0x15)->number(), 1);
    w->OnChk()->click();
    w->PLCTimer_Timer();
}

// View > Tuning > Axis 1 at a rate where no module answers reads nothing: the
// fields show no number, where a 0 would pass for the module's value. F7 finds
// the rate again, and the window's next tick reads the fields still unread,
// once; one the user typed meanwhile keeps the entry, and nothing is written.
TEST_F(ConnectionRoadsTest, ATuningWindowOpenedWhereNothingAnswersReadsItsFieldsOnceConnected)
{
    using startup_tuning::TuningFrm;
    using startup_tuning::tuningField;
    connectModule();
    auto objectOf = [](std::int32_t key) { return std::pair{std::uint16_t(key >> 8), std::uint8_t(key & 0xFF)}; };
    chain->node().withModule([&](ServoModule& m) {
        for (int field = 0; field < startup_tuning::TuningFieldCount; ++field)
            if (const std::int32_t key = tuningField(field, 0).key) {
                const auto [index, sub] = objectOf(key);
                m.dictionary().find(index, sub)->setNumber(20 + sub);
            }
    });
    take(Road::BitRate);
    pollWhile([] { return shell::shared().DeviceProfile != 0; });
    ASSERT_EQ(shell::shared().DeviceProfile, 0) << "nothing answers at 250 k";

    window->menuEntry(QStringLiteral("TuningAxis(%1)").arg(kAxis))->trigger();
    QApplication::processEvents();
    auto* w = dynamic_cast<TuningFrm*>(window->tuningWindow(kAxis));
    ASSERT_NE(w, nullptr);
    w->PLCTimer()->stop();   // the test ticks on the virtual clock
    ASSERT_FALSE(w->CommOK);
    for (int field = 0; field < startup_tuning::TuningFieldCount; ++field)
        EXPECT_EQ(w->Txt(field)->text().isEmpty(), tuningField(field, 0).key != 0) << field;
    constexpr int kTyped = 9;   // mode-1 acceleration
    w->Txt(kTyped)->setText(QStringLiteral("123"));
    w->Txt_LostFocus(kTyped);
    w->PLCTimer_Timer();
    EXPECT_TRUE(w->Txt(0)->text().isEmpty()) << "nothing read while nothing answers";

    window->menuEntry(shell::MenuReceive)->trigger();   // F7
    ASSERT_NE(shell::shared().DeviceProfile, 0) << "found again at 500 k";
    window->RefreshMonitor();
    ASSERT_TRUE(w->CommOK);
    w->PLCTimer_Timer();
    const startup_tuning::TuningSettings& s = w->settings();
    for (int field = 0; field < startup_tuning::TuningFieldCount; ++field) {
        const startup_tuning::TuningField& f = tuningField(field, s.mode0veltrqmode);
        if (f.key == 0 || field == kTyped)
            continue;
        const auto [index, sub] = objectOf(f.key);
        EXPECT_EQ(s.*f.value, odNumber(index, sub)) << field;
        startup_tuning::TuningSettings shown = s;
        EXPECT_EQ(w->Txt(field)->text(), startup_tuning::showField(field, shown).text) << field;
    }
    EXPECT_EQ(w->Txt(kTyped)->text(), QStringLiteral("123")) << "the entry stays";
    EXPECT_EQ(odNumber(0x2011, 0x06), 20 + 0x06) << "and was not written";

    // Read once: the next tick leaves a field as it is.
    chain->module().dictionary().find(0x2010, 0x0A)->setNumber(7);
    w->PLCTimer_Timer();
    EXPECT_EQ(w->Txt(0)->text(), QString::number(20 + 0x0A));
}

// The start-up window with (O)n pressed in torque mode, process data off,
// stays open while the node box moves the program to node 2. The torque mode
// it wrote went to node 1: "TxPDO On" at node 2 writes it there before any
// command, so that no enabling command runs node 2's axis in the velocity
// command it has.
TEST_F(ConnectionRoadsTest, AStartupWindowKeptAcrossANewNodeWritesItsModeThereFirst)
{
    VOKStartupFrm& w = openStartupWindow();
    start(w);
    w.AxisOpt(kBase)->click();   // (T)orque
    w.OnChk(kBase)->click();
    ASSERT_EQ(chain->module(0).dictionary().find(kSetIndex, 0x15)->number(), 1) << "written at node 1";

    take(Road::NodeBox);
    ASSERT_EQ(comm::adapter().CanNodeId, kOtherNode);
    ASSERT_TRUE(w.Active()) << "nothing drove: the window stays";
    ASSERT_TRUE(w.OnChk(kBase)->isChecked());
    start(w);
    chain->clearWire();
    w.PDOOnChk(kAxis)->click();
    runStartupTimers(*chain, w, 5);

    EXPECT_EQ(chain->module(1).dictionary().find(kSetIndex, 0x15)->number(), 1) << "written at node 2";
    for (const DrivenCommand& c : commandsWithDriveMode(chain->wire(), kAxis, 0, kOtherNode))
        EXPECT_FALSE((c.control & kEnableBit) && c.driveMode != 1) << "an enabling command to node 2 in the velocity command";
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 2);
}

// The same, with "TxPDO On" pressed while another station holds the bus and
// no module is known at node 2: the mode cannot be written there, so (O)n is
// released rather than shown on with nothing going out, and pressed again it
// writes the mode once the module answers.
TEST_F(ConnectionRoadsTest, AStartupWindowKeptAcrossANewNodeReleasesOnWhileNoModuleIsKnown)
{
    VOKStartupFrm& w = openStartupWindow();
    start(w);
    w.AxisOpt(kBase)->click();   // (T)orque
    w.OnChk(kBase)->click();
    take(Road::NodeBox);
    ASSERT_EQ(comm::adapter().CanNodeId, kOtherNode);
    start(w);
    chain->bus().hold(true);
    pollWhile([] { return shell::shared().DeviceProfile != 0; });
    ASSERT_EQ(shell::shared().DeviceProfile, 0) << "no module known";
    ui.clear();

    w.PDOOnChk(kAxis)->click();
    EXPECT_FALSE(w.OnChk(kBase)->isChecked()) << "(O)n released";
    EXPECT_TRUE(ui.messages().empty()) << "nothing to tell: nothing was tried";

    chain->bus().hold(false);
    pollWhile([] { return shell::shared().DeviceProfile == 0; });
    ASSERT_NE(shell::shared().DeviceProfile, 0) << "the module answers again";
    chain->clearWire();
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 3);
    EXPECT_EQ(chain->module(1).dictionary().find(kSetIndex, 0x15)->number(), 1) << "written at node 2";
    for (const DrivenCommand& c : commandsWithDriveMode(chain->wire(), kAxis, 0, kOtherNode))
        EXPECT_FALSE((c.control & kEnableBit) && c.driveMode != 1) << "an enabling command to node 2 in the velocity command";
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 2);
}

// Node 2 has one axis; connected to it with "New connection" answered No,
// the workspace keeps node 1's three. The start-up window offers (O)n,
// (D)isabled and TxPDO On only for the axis node 2 has: pressed for another,
// it would show an axis on that nothing runs. Axis 2's (O)n, pressed at
// node 1 with process data off, stays unreachable by process data there.
TEST_F(ConnectionRoadsTest, AtAModuleWithFewerAxesThanTheWorkspaceTheStartupWindowDrivesOnlyItsAxes)
{
    otherModules[0].axes = 1;
    VOKStartupFrm& w = openStartupWindow();
    w.OnChk(kBase + 10)->click();
    ASSERT_TRUE(w.OnChk(kBase + 10)->isChecked()) << "node 1 has axis 2";
    ui.answerMessage(MsgResult::No);
    take(Road::NodeBox);
    ASSERT_EQ(comm::adapter().CanNodeId, kOtherNode);
    ASSERT_TRUE(w.Active()) << "nothing drove: the window stays";
    ASSERT_EQ(shell::model().WorkspaceModul.AxesNum, 3) << "node 1's workspace kept";
    ASSERT_EQ(shell::model().DeviceModul.AxesNum, 1);
    start(w);
    chain->clearWire();

    for (int a = 1; a < startup_tuning::StartupPdoCycle::AxisCount; ++a) {
        SCOPED_TRACE(a + 1);
        const int b = 10 * (a + 1);
        EXPECT_FALSE(w.OnChk(b)->isEnabled());
        EXPECT_FALSE(w.LoadLevelProtectionChk(b)->isEnabled());
        EXPECT_FALSE(w.PDOOnChk(a)->isEnabled());
        w.PDOOnChk(a)->click();
        w.OnChk(b)->click();
        EXPECT_FALSE(w.PDOOnChk(a)->isChecked() && w.OnChk(b)->isChecked()) << "shown on";
    }
    w.PDOOnChk(kAxis)->click();
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 5);
    EXPECT_TRUE(chain->module(1).axisView(kAxis).enabled) << "node 2's own axis is driven from here";
    for (const WireEntry& e : chain->wire())
        EXPECT_FALSE(e.fromAdapter && (e.frame.id == 0x302 || e.frame.id == 0x402)) << std::hex << e.frame.id;
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 2);
    EXPECT_FALSE(chain->module(1).axisView(kAxis).enabled);
}

// Node 2 has one axis, the workspace node 1's three. The axis window's
// auto-phasing is offered only for the axis node 2 has: started for another,
// its commands and status would miss the module, and the measurement could
// then neither end nor be aborted, nor the program end. The window, open on
// axis 2 before the connection moved, follows the module it now reaches.
TEST_F(ConnectionRoadsTest, AtAModuleWithFewerAxesThanTheWorkspaceAutoPhasingIsOfferedOnlyForItsAxes)
{
    otherModules[0].axes = 1;
    connectModule();
    window->OpenAxisFromMenu(1);
    auto* axes = dynamic_cast<axes::NerxAxesFrm*>(window->form(shell::FormId::NerxAxesFrm));
    ASSERT_NE(axes, nullptr) << "the axis window is the real one";
    axes->SSTab1()->setCurrentIndex(axes::NerxAxesFrm::AutoPhasingPage);
    ASSERT_TRUE(axes->AutoPhaseBtn(0)->isEnabled()) << "node 1 has axis 2";
    ui.answerMessage(MsgResult::No);
    take(Road::NodeBox);
    ASSERT_EQ(comm::adapter().CanNodeId, kOtherNode);
    ASSERT_EQ(shell::model().WorkspaceModul.AxesNum, 3) << "node 1's workspace kept";
    ASSERT_EQ(shell::model().DeviceModul.AxesNum, 1);
    pollWhile([] { return shell::shared().DeviceProfile == 0; });
    ASSERT_NE(shell::shared().DeviceProfile, 0);
    chain->clearWire();
    ui.clear();

    const auto phasingCommands = [this] {
        std::vector<int> axesCommanded;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == 0x600u + kOtherNode && (e.frame.data[0] & 0xE0) == 0x20
                && e.frame.data[3] == 1)
                for (int a = 0; a < 3; ++a)
                    if ((e.frame.data[1] | e.frame.data[2] << 8) == 0x2111 + 0x10 * a)
                        axesCommanded.push_back(a);
        return axesCommanded;
    };
    for (int a : {1, 2}) {
        SCOPED_TRACE(a + 1);
        if (a != 1)
            window->OpenAxisFromMenu(a);
        axes->SSTab1()->setCurrentIndex(axes::NerxAxesFrm::AutoPhasingPage);
        EXPECT_FALSE(axes->AutoPhaseBtn(0)->isEnabled());
        axes->AutoPhaseBtn(0)->click();
        EXPECT_EQ(shell::shared().AutoPhaseAxis, 0) << "no measurement";
    }
    EXPECT_EQ(phasingCommands(), std::vector<int>{});

    // Node 2's own axis is phased, and its Abort ends the measurement.
    window->OpenAxisFromMenu(0);
    axes->SSTab1()->setCurrentIndex(axes::NerxAxesFrm::AutoPhasingPage);
    ASSERT_TRUE(axes->AutoPhaseBtn(0)->isEnabled());
    axes->AutoPhaseBtn(0)->click();
    ASSERT_EQ(shell::shared().AutoPhaseAxis, 1);
    for (int pass = 0; pass < 20 && !axes->AutoPhaseBtn(1)->isEnabled(); ++pass) {
        chain->step(200ms);
        monitor::devicePoll().PollDevice(false);
        window->RefreshMonitor();
    }
    ASSERT_TRUE(axes->AutoPhaseBtn(1)->isEnabled());
    axes->AutoPhaseBtn(1)->click();
    EXPECT_EQ(shell::shared().AutoPhaseAxis, 0);
    EXPECT_EQ(phasingCommands(), (std::vector<int>{0, 0}));
    EXPECT_EQ(chain->module(1).autoPhasing(0).step(), 7) << "the abort reached node 2";
    EXPECT_TRUE(ui.messages().empty());

    shell::shared().WorkspaceChanged = false;
    EXPECT_TRUE(window->close()) << "the program ends";
}

// The connection's commands are refused while an axis auto-phases, as New and Load are.
TEST_F(ConnectionRoadsTest, TheNodeBoxAndTheSearchAreRefusedWhileAnAxisAutoPhases)
{
    VOKStartupFrm& w = axisOnInStartupWindow();
    shell::shared().AutoPhaseAxis = kAxis + 1;   // as the axis window's start sets it
    chain->clearWire();
    ui.clear();
    for (Road road : {Road::NodeBox, Road::SearchDevices, Road::BitRate}) {
        SCOPED_TRACE(roadName(road));
        take(road);
        EXPECT_TRUE(ui.interactions().empty()) << "nothing asked";
        EXPECT_TRUE(w.Active());
        EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 1);
        EXPECT_EQ(comm::adapter().CanNodeId, 1);
    }
    for (double rate : chain->adapterRates())
        EXPECT_EQ(rate, 500000.0) << "the adapter did not move";
    shell::shared().AutoPhaseAxis = 0;
}

// A bit rate at which nothing answers, then Search devices: the search finds
// the module at its rate again, and the adapter it leaves is the connection
// to the workspace node, so the start-up window's process data drives it.
TEST_F(ConnectionRoadsTest, AfterASearchFoundTheModuleAgainProcessDataDrivesIt)
{
    connectModule();
    comm::ComSetup& setup = comm::commState().ComFrm;
    setup.Baudrate = 500;
    choose(control<shell::ChoiceComboBox>(communicationSetup(), QStringLiteral("CANBaudrateCbo")),
           comm::BaudEntryOf(1000));
    QApplication::processEvents();
    ASSERT_EQ(setup.Baudrate, 1000);
    QWidget& com = communicationWindow();
    control<QPushButton>(com, QStringLiteral("SearchAllBtn")).click();
    QApplication::processEvents();
    for (int pass = 0; pass < 5; ++pass) {
        chain->step(110ms);
        monitor::devicePoll().PollDevice(false);
    }

    axisOnFromTheMenu();
    EXPECT_TRUE(moduleEnabled()) << "the command reached the module";
    EXPECT_EQ(lastCommand().control & kEnableBit, kEnableBit);
}

// The node box to node 2 while node 2 does not answer: the probe leaves the
// adapter there. Node 2 answers again, and the node box goes back
// to node 1, whose parameters the device image holds: the program connects
// node 1 again instead of counting node 2's answer as node 1's, so the
// start-up window's process data drives node 1's axis.
TEST_F(ConnectionRoadsTest, BackToTheImagesNodeAfterAProbeThatFoundNothingConnectsThatNode)
{
    connectModule();
    chain->node(1).setSilent(true);
    ui.answerMessage(MsgResult::Ok);   // "No answer from Node-ID 2"
    take(Road::NodeBox);
    ASSERT_EQ(comm::adapter().CanNodeId, kOtherNode) << "the probe left the adapter at node 2";
    ASSERT_FALSE(shell::shared().Online);
    chain->node(1).setSilent(false);

    auto& id = control<QLineEdit>(communicationWindow(), QStringLiteral("IDTxt"));
    id.setText(QStringLiteral("1"));
    leave(id);
    QApplication::processEvents();
    monitor::devicePoll().PollDevice(true);

    EXPECT_EQ(comm::adapter().CanNodeId, 1) << "the program talks to the node it shows";
    EXPECT_TRUE(comm::AdapterAtConnection());
    axisOnFromTheMenu();
    EXPECT_TRUE(moduleEnabled()) << "the command reached node 1";
    EXPECT_EQ(odNumber(0x2100, 4, 1) & 1, 1) << "node 2's axis stays off";
}

// A field keeps the focus while another window takes the activation, or
// while the menu activates its own window again: neither leaves the field,
// so its leave rule runs not. (Left, the node box would reconnect a node
// that does not answer on a held bus, and the start-up window's set value
// box would mark the workspace changed.)
TEST_F(ConnectionRoadsTest, ActivatingAWindowLeavesNoField)
{
    VOKStartupFrm& w = axisOnInStartupWindow();
    QWidget& com = communicationWindow();
    auto& id = control<QLineEdit>(com, QStringLiteral("IDTxt"));
    chain->bus().hold(true);
    shell::shared().WorkspaceChanged = false;
    chain->clearWire();
    ui.clear();

    // The node box focused, then View > Communication again.
    id.setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(id.hasFocus());
    window->menuEntry(shell::MenuCommunication)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(ui.messages().empty()) << "no connection, so no question";
    EXPECT_TRUE(comm::CanIsOpen());
    for (double rate : chain->adapterRates())
        EXPECT_EQ(rate, 500000.0) << "no rate searched";

    // A set value box of the start-up window focused, then the communication window activated.
    window->ShowForm(shell::FormId::VOKStartupFrm, true);
    QApplication::processEvents();
    w.AxisTxt(kBase + 1)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(w.AxisTxt(kBase + 1)->hasFocus());
    shell::shared().WorkspaceChanged = false;
    window->menuEntry(shell::MenuCommunication)->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(shell::shared().WorkspaceChanged) << "the set value box was not left";
    EXPECT_TRUE(ui.messages().empty());
    chain->bus().hold(false);
}

// The communication window minimised and restored by View > Communication
// while the node box has the focus: the frame's restoring moves the focus,
// and that leaves no field: the box neither marks the workspace changed nor
// connects.
TEST_F(ConnectionRoadsTest, RestoringAMinimisedWindowLeavesNoField)
{
    connectModule();
    QWidget& com = communicationWindow();
    auto& id = control<QLineEdit>(com, QStringLiteral("IDTxt"));
    auto& search = control<QPushButton>(com, QStringLiteral("SearchAllBtn"));
    auto* frame = qobject_cast<QMdiSubWindow*>(com.parentWidget());
    ASSERT_NE(frame, nullptr);
    shell::shared().WorkspaceChanged = false;
    ui.clear();
    for (QWidget* focused : {static_cast<QWidget*>(&search), static_cast<QWidget*>(&id)}) {
        focused->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        for (int toggle = 0; toggle < 2; ++toggle) {
            window->menuEntry(shell::MenuCommunication)->trigger();
            QApplication::processEvents();
        }
        ASSERT_FALSE(frame->isMinimized());
    }
    EXPECT_FALSE(shell::shared().WorkspaceChanged) << "the node box was not left";
    EXPECT_TRUE(ui.interactions().empty());
}

// F7 Receive while the driven module is silent: the bit-rate detection would
// walk the rates, and the second module answers at 250 kbit/s. Before it
// leaves 500 kbit/s it takes the start-up window through its closing steps;
// the window's cycle, run with every pass of the events, sends nothing at
// another rate. A Cancel keeps the window, the drive and the rate.
class ReceiveWithTheModuleSilentTest : public ConnectionRoadsTest, public testing::WithParamInterface<MsgResult> {};

TEST_P(ReceiveWithTheModuleSilentTest, TheSearchLeavesTheRateOnlyOnceTheWindowsClosed)
{
    otherModules = {ModuleDescription{.node = kOtherNode, .bitRate = 250}};
    VOKStartupFrm& w = axisOnInStartupWindow();
    chain->module().powerOff();
    chain->clearWire();
    ui.clear();
    std::vector<double> ratesWhenAsked;
    ui.answerMessage([&](const shell::MessageRequest&) {
        ratesWhenAsked = chain->adapterRates();
        return GetParam();
    });
    // Powered off, the module takes neither the protection back nor the
    // switch-off: the window says so and names the axis.
    if (GetParam() == MsgResult::Ok) {
        ui.answerMessage(MsgResult::Ok);
        ui.answerMessage(MsgResult::Ignore);
    }
    int setValue = 300;
    host.onEvents = [&] {
        if (!w.cycleRunning())
            return;
        shell::model().StartupSettings.at(kAxis).Values[startup_tuning::VelocitySetValue] = ++setValue;
        w.PLCTimer_Timer();
    };
    window->menuEntry(shell::MenuReceive)->trigger();
    host.onEvents = nullptr;

    ASSERT_FALSE(messageTitles().empty());
    EXPECT_EQ(messageTitles().front(), QStringLiteral("Close Startup window"));
    EXPECT_TRUE(ui.allAnswersUsed());
    const std::vector<double> rates = chain->adapterRates();
    if (GetParam() == MsgResult::Cancel) {
        EXPECT_TRUE(w.Active());
        EXPECT_EQ(w.cycle().axis(kAxis).AxisState, startup_tuning::AxisOn);
        EXPECT_TRUE(w.PDOOnChk(kAxis)->isChecked());
        for (double rate : rates)
            EXPECT_EQ(rate, 500000.0) << "the adapter stayed at the rate the window drives at";
        EXPECT_TRUE(comm::CanIsOpen());
        EXPECT_EQ(comm::adapter().CanNodeId, 1);
        return;
    }
    EXPECT_FALSE(w.Active()) << "closed through its closing steps";
    EXPECT_FALSE(ratesWhenAsked.empty());
    for (double rate : ratesWhenAsked)
        EXPECT_EQ(rate, 500000.0) << "asked before the adapter left the window's rate";
    ASSERT_NE(std::find(rates.begin(), rates.end(), 250000.0), rates.end()) << "the detection reached 250 k";
    // Node 1 is silent, so what the wire holds was acknowledged by node 2 at 250 kbit/s.
    std::vector<std::uint32_t> processData;
    for (const WireEntry& e : chain->wire())
        if (e.fromAdapter && !e.frame.remote && e.frame.id >= 0x200 && e.frame.id < 0x480 && (e.frame.id & 0x7F) != 0)
            processData.push_back(e.frame.id);
    EXPECT_EQ(processData, std::vector<std::uint32_t>{}) << "no process data at another rate";
}

INSTANTIATE_TEST_SUITE_P(Answers, ReceiveWithTheModuleSilentTest, testing::Values(MsgResult::Ok, MsgResult::Cancel),
                         [](const testing::TestParamInfo<MsgResult>& info) {
                             return info.param == MsgResult::Ok ? "Ok" : "Cancel";
                         });

} // namespace
} // namespace korvane::test
