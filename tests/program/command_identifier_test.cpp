// The identifier a window sends an axis's commands on and the COB-ID the
// axis's receive PDO takes, with a second module (node 2) on the bus: Send
// in the communication window asks before a receive PDO of node 1 takes the
// command identifier of another node's axis, or a transmit PDO its reply
// identifier, and the start-up and tuning windows do not switch on an axis
// whose receive PDO does not take their commands, naming both identifiers,
// as the module answers at the switch-on;
// a user value row that writes a PDO's COB-ID takes the same guards.
#include "driven_axis_fixture.h"

#include "comm/can_adapter.h"
#include "comm/command_route.h"
#include "comm/device_commands.h"
#include "comm/held_objects.h"
#include "comm/windows/nmt_command_window.h"
#include "parameters/com_commands.h"
#include "shell/core/text_tables.h"
#include "shell/forms/device_commands.h"

#include <QFocusEvent>
#include <QLabel>
#include <QTabWidget>

#include <optional>
#include <string>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using shell::MsgResult;

class CommandIdentifierTest : public DrivenAxisTest {
protected:
    static constexpr int kOtherNode = 2;
    static constexpr std::uint32_t kOtherNodesCobId = 0x302;   // what node 2's upload left in the image

    void SetUp() override
    {
        DrivenAxisTest::SetUp();
        otherModules = {ModuleDescription{.node = kOtherNode, .options = {"PdoPeriodMs=10"}}};
    }

    QWidget& communicationWindow()
    {
        window->ShowForm(shell::FormId::VOKComFrm, true);
        QApplication::processEvents();
        return *window->form(shell::FormId::VOKComFrm)->widget();
    }
    // The COB-ID box of `row` on the page of `route` typed and left, then "Send COB-ID values" on that page.
    void sendPdo(int row, const QString& typed, comm::Route route = comm::Route::Commands)
    {
        const bool commands = route == comm::Route::Commands;
        QWidget& com = communicationWindow();
        com.findChild<QTabWidget*>(QStringLiteral("SSTab1"))
            ->setCurrentIndex(commands ? parameters::TabRxPdo : parameters::TabTxPdo);
        auto* box = com.findChild<QLineEdit*>(QStringLiteral("%1PDOTxt(%2)").arg(commands ? "Rx" : "Tx").arg(row));
        ASSERT_NE(box, nullptr);
        box->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
        com.findChild<QPushButton*>(QStringLiteral("SendCOBIDBtn"))->click();
        QApplication::processEvents();
    }
    // The COB-ID of receive or transmit PDO `row` in the module (node 1 unless told) and in the device image.
    std::uint32_t moduleCobId(int row, comm::Route route = comm::Route::Commands, std::size_t module = 0)
    {
        const int index = (route == comm::Route::Commands ? 0x1400 : 0x1800) + row;
        return static_cast<std::uint32_t>(odNumber(static_cast<std::uint16_t>(index), 1, module));
    }
    static std::uint32_t imageCobId(int row, comm::Route route = comm::Route::Commands)
    {
        const shell::CommData& d = shell::model().DeviceComm;
        const auto& pdos = route == comm::Route::Commands ? d.ReceivePdo : d.TransmitPdo;
        return static_cast<std::uint32_t>(pdos[static_cast<std::size_t>(row)].COBIDusedByPDO);
    }
    // The node box set to node 2 ("New connection" answered No: node 1's
    // workspace kept) and node 2 started.
    void moveToOtherNode()
    {
        ui.answerMessage(MsgResult::No);
        QWidget& com = communicationWindow();
        auto* id = com.findChild<QLineEdit*>(QStringLiteral("IDTxt"));
        ASSERT_NE(id, nullptr);
        id->setText(QString::number(kOtherNode));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(id, &out);
        QApplication::processEvents();
        ASSERT_EQ(comm::adapter().CanNodeId, kOtherNode);
        comm::SendNmtCommand(comm::NmtModeStart);
        chain->step(10ms);
    }
    // The tuning window of `axis` (0 the first) from the menu, ticked by the test.
    startup_tuning::TuningFrm* openTuningWindow(int axis)
    {
        window->menuEntry(QStringLiteral("TuningAxis(%1)").arg(axis))->trigger();
        QApplication::processEvents();
        auto* w = dynamic_cast<startup_tuning::TuningFrm*>(window->tuningWindow(axis));
        if (!w)
            return nullptr;
        w->PLCTimer()->stop();   // the test ticks on the virtual clock
        w->OPMODE = 5;
        return w;
    }
    // The module's receive PDO 1 given `cobId`, and the device image as an
    // upload leaves it, or holding no upload of that PDO.
    void receivePdo1(std::uint32_t cobId, bool uploaded)
    {
        chain->node().withModule([cobId](ServoModule& m) { m.dictionary().find(0x1400, 1)->setNumber(cobId); });
        comm::UploadAllParameters();
        if (!uploaded)
            shell::model().DeviceComm.ReceivePdo[0] = {};
    }
    // Commands to axis 1 of node 1 that enable it, sent since the wire was cleared.
    std::size_t enablingCommands()
    {
        std::size_t count = 0;
        for (const Command& c : commands())
            count += (c.control & kEnableBit) != 0;
        return count;
    }
    // Receive PDO 1's COB-ID read from the module since the wire was cleared.
    bool cobIdRead()
    {
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == 0x601 && e.frame.data[0] == 0x40 && e.frame.data[1] == 0x00
                && e.frame.data[2] == 0x14 && e.frame.data[3] == 1)
                return true;
        return false;
    }
    // Start, velocity 300 rpm, TxPDO On and (O)n on axis 1; the wire is
    // cleared before (O)n.
    void switchOnAxis1At300(startup_tuning::VOKStartupFrm& w)
    {
        start(w);
        w.AxisOpt(kBase + 1)->click();
        type(w, kVelocityBox, QStringLiteral("300"));
        w.PDOOnChk(kAxis)->click();
        chain->clearWire();
        w.OnChk(kBase)->click();
        runStartupTimers(*chain, w, 5);
    }
    // Axis 1 switched on at 300 rpm, whose receive PDO the
    // module has at 201h again while the image kept 301h: the axis goes on
    // by what the module has, and the image takes the module's answer.
    void expectOnBy201hAsTheModuleHasIt(startup_tuning::VOKStartupFrm& w)
    {
        switchOnAxis1At300(w);

        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front().text.toStdString();
        EXPECT_TRUE(w.OnChk(kBase)->isChecked());
        EXPECT_GT(enablingCommands(), 0u);
        EXPECT_TRUE(moduleEnabled());
        EXPECT_EQ(static_cast<std::uint32_t>(shell::model().DeviceComm.ReceivePdo[0].COBIDusedByPDO), 0x201u)
            << "the image holds what the module answered";
    }
};

// ---- Send COB-ID values ----

struct SendRow {
    const char* what;
    comm::Route route;          // the RxPDO or the TxPDO page
    int row;                    // PDO 1 to 4 as 0 to 3
    const char* typed;
    const char* named;          // the question's line, none: not asked
    MsgResult answer;
    std::uint32_t module;       // the module's COB-ID afterwards
};

void PrintTo(const SendRow& row, std::ostream* os) { *os << row.what; }

class SendCobIdTest : public CommandIdentifierTest, public testing::WithParamInterface<SendRow> {};

TEST_P(SendCobIdTest, AsksBeforeAPdoTakesAnotherNodesIdentifier)
{
    const SendRow& row = GetParam();
    connectModule();
    ui.clear();
    if (row.named)
        ui.answerMessage(row.answer);

    sendPdo(row.row, QString::fromLatin1(row.typed), row.route);

    const std::vector<shell::MessageRequest> asked = ui.messages();
    if (row.named) {
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.front().title, QStringLiteral("Send COB-ID values"));
        EXPECT_EQ(asked.front().buttons, shell::MsgButtons::YesNo);
        EXPECT_TRUE(asked.front().text.startsWith(QString::fromLatin1(row.named))) << asked.front().text.toStdString();
    } else {
        EXPECT_TRUE(asked.empty()) << asked.front().text.toStdString();
    }
    EXPECT_EQ(moduleCobId(row.row, row.route), row.module);
    EXPECT_EQ(imageCobId(row.row, row.route), row.module) << "the image read the module back";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SendCobIdTest,
    testing::Values(
        SendRow{"Node2Axis1Refused", comm::Route::Commands, 0, "202",
                "Receive PDO 1: COB-ID 202h is the command identifier of axis 1 of node 2.", MsgResult::No, 0x201},
        SendRow{"Node2Axis1Sent", comm::Route::Commands, 0, "202",
                "Receive PDO 1: COB-ID 202h is the command identifier of axis 1 of node 2.", MsgResult::Yes, 0x202},
        SendRow{"Node127Axis3", comm::Route::Commands, 1, "47F",
                "Receive PDO 2: COB-ID 47Fh is the command identifier of axis 3 of node 127.", MsgResult::Yes, 0x47F},
        SendRow{"OwnAxis2", comm::Route::Commands, 0, "301", nullptr, MsgResult::Ok, 0x301},
        SendRow{"TheDefault", comm::Route::Commands, 1, "301", nullptr, MsgResult::Ok, 0x301},
        SendRow{"NoCommandIdentifier", comm::Route::Commands, 0, "282", nullptr, MsgResult::Ok, 0x282},
        SendRow{"NotValid", comm::Route::Commands, 3, "202", nullptr, MsgResult::Ok, 0x80000202u},
        SendRow{"RepliesOfNode2Axis1Refused", comm::Route::Replies, 0, "182",
                "Transmit PDO 1: COB-ID 182h is the reply identifier of axis 1 of node 2.", MsgResult::No, 0x181},
        SendRow{"RepliesOfNode2Axis1Sent", comm::Route::Replies, 0, "182",
                "Transmit PDO 1: COB-ID 182h is the reply identifier of axis 1 of node 2.", MsgResult::Yes, 0x182},
        SendRow{"RepliesOfNode5Axis3", comm::Route::Replies, 1, "385",
                "Transmit PDO 2: COB-ID 385h is the reply identifier of axis 3 of node 5.", MsgResult::Yes, 0x385},
        SendRow{"OwnRepliesOfAxis3", comm::Route::Replies, 1, "381", nullptr, MsgResult::Ok, 0x381},
        SendRow{"NoReplyIdentifier", comm::Route::Replies, 0, "180", nullptr, MsgResult::Ok, 0x180},
        SendRow{"RepliesNotValid", comm::Route::Replies, 3, "182", nullptr, MsgResult::Ok, 0x80000182u}),
    [](const testing::TestParamInfo<SendRow>& info) { return std::string(info.param.what); });

// ---- Switching an axis on ----

enum class Driver { StartupWindow, TuningWindow, TuningWindowOnBeforeTheDevice, TuningWindowBothBeforeTheDevice };

struct OnRow {
    const char* what;
    Driver driver;
    std::uint32_t cobId;   // the module's receive PDO 1
    bool uploaded;         // the device image holds an upload from before the module took it
    const char* refusal;   // none: switched on
    bool unreadable = false;   // the module aborts its read
    bool otherNodesImage = false;   // the device image holds node 2's upload
    // The module's transmit PDO 1 (the replies), changed since the upload.
    std::uint32_t replyCobId = 0x181;
    std::uint8_t replyType = 254;
};

void PrintTo(const OnRow& row, std::ostream* os) { *os << row.what; }

class SwitchOnTest : public CommandIdentifierTest, public testing::WithParamInterface<OnRow> {
protected:
    // Axis 1 switched on as the user does it in the window: true when the
    // window shows it on.
    bool switchOn(Driver driver)
    {
        if (driver == Driver::StartupWindow) {
            startup_tuning::VOKStartupFrm& w = *startup;
            switchOnAxis1At300(w);
            return w.OnChk(kBase)->isChecked() && w.cycle().axis(kAxis).AxisState != startup_tuning::AxisOff;
        }
        startup_tuning::TuningFrm& w = *tuning;
        w.Txt(4)->setText(QStringLiteral("200"));
        w.Txt_LostFocus(4);
        chain->clearWire();
        if (driver == Driver::TuningWindowOnBeforeTheDevice) {
            // Pressed while the window had no device: nothing to check then,
            // so "TxPDO on" checks it.
            w.CommOK = false;
            w.OnChk()->click();
            EXPECT_TRUE(w.OnChk()->isChecked());
            EXPECT_TRUE(ui.messages().empty());
            w.CommOK = true;
            w.PLCTimer_Timer();
            w.TxPDOon()->click();
        } else if (driver == Driver::TuningWindowBothBeforeTheDevice) {
            // Both pressed while no device counted as connected: the first
            // enabling command would go out once it does.
            w.PLCTimer_Timer();
            w.CommOK = false;
            w.TxPDOon()->click();
            w.OnChk()->click();
            EXPECT_TRUE(w.TxPDOon()->isChecked());
            EXPECT_TRUE(w.OnChk()->isChecked());
            EXPECT_TRUE(ui.messages().empty());
            w.CommOK = true;
        } else {
            w.TxPDOon()->click();
            w.PLCTimer_Timer();
            w.OnChk()->click();
        }
        for (int tick = 0; tick < 3; ++tick) {
            chain->step(200ms);
            w.PLCTimer_Timer();
            chain->settle();
        }
        return w.OnChk()->isChecked();
    }
    void open(Driver driver)
    {
        if (driver == Driver::StartupWindow) {
            startup = &openStartupWindow();
            return;
        }
        connectModule();
        comm::SendNmtCommand(comm::NmtModeStart);
        chain->step(10ms);
        window->menuEntry(QStringLiteral("TuningAxis(%1)").arg(kAxis))->trigger();
        QApplication::processEvents();
        tuning = dynamic_cast<startup_tuning::TuningFrm*>(window->tuningWindow(kAxis));
        ASSERT_NE(tuning, nullptr);
        tuning->PLCTimer()->stop();   // the test ticks on the virtual clock
        tuning->OPMODE = 5;
    }
    QPushButton* onButton(Driver driver) const
    {
        return driver == Driver::StartupWindow ? startup->OnChk(kBase) : tuning->OnChk();
    }
    QString windowTitle(Driver driver) const
    {
        return driver == Driver::StartupWindow ? QStringLiteral("VOK-Startup Error") : tuning->windowTitle();
    }

    startup_tuning::VOKStartupFrm* startup = nullptr;
    startup_tuning::TuningFrm* tuning = nullptr;
};

TEST_P(SwitchOnTest, OnlyAnAxisWhoseReceivePdoTakesTheCommands)
{
    const OnRow& row = GetParam();
    open(row.driver);
    // The upload holds the COB-ID that would turn the switch-on the other
    // way: only the read at the switch-on finds what the module takes.
    receivePdo1(row.refusal ? kCommandId : 0x202, row.uploaded);
    chain->node().withModule([&row](ServoModule& m) { m.dictionary().find(0x1400, 1)->setNumber(row.cobId); });
    if (row.otherNodesImage) {
        shell::model().DeviceComm.NodeID = kOtherNode;
        shell::model().DeviceComm.ReceivePdo[0].COBIDusedByPDO = kOtherNodesCobId;
    }
    if (row.unreadable)
        setFault(0x1400, 1, {sim::vok::SdoFault::Kind::Abort, {}, 0x06020000});
    chain->node().withModule([&row](ServoModule& m) {
        m.dictionary().find(0x1800, 1)->setNumber(row.replyCobId);
        m.dictionary().find(0x1800, 2)->setNumber(row.replyType);
    });
    ui.clear();
    bool releasedWhenShown = false;
    if (row.refusal)
        ui.answerMessage([&](const shell::MessageRequest&) {
            releasedWhenShown = !onButton(row.driver)->isChecked();
            return MsgResult::Ok;
        });

    const bool on = switchOn(row.driver);

    const std::vector<shell::MessageRequest> shown = ui.messages();
    if (!row.refusal) {
        EXPECT_TRUE(on);
        EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
        EXPECT_GT(enablingCommands(), 0u);
        EXPECT_TRUE(moduleEnabled());
    } else {
        EXPECT_FALSE(on);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front().title, windowTitle(row.driver));
        EXPECT_EQ(shown.front().text, QString::fromLatin1(row.refusal));
        EXPECT_TRUE(releasedWhenShown) << "the message explains a button already released";
        EXPECT_EQ(enablingCommands(), 0u) << "no command switched anything on";
        EXPECT_FALSE(moduleEnabled());
    }
    EXPECT_TRUE(cobIdRead()) << "read from the module at the switch-on";
    const std::uint32_t image = shell::model().DeviceComm.ReceivePdo[0].COBIDusedByPDO;
    if (row.otherNodesImage) {
        EXPECT_EQ(image, kOtherNodesCobId) << "node 2's upload keeps its own COB-ID";
    } else if (row.uploaded && !row.unreadable) {
        EXPECT_EQ(image, row.cobId) << "the image holds what the module answered";
        if (image == 0x201u) {
            const shell::PdoCommPar& reply = shell::model().DeviceComm.TransmitPdo[0];
            EXPECT_EQ(static_cast<std::uint32_t>(reply.COBIDusedByPDO), row.replyCobId) << "read at the switch-on";
            EXPECT_EQ(reply.TransmissionType, row.replyType);
        }
    }
}

constexpr const char* kOnOtherCobId = "Axis 1 is not switched on: its receive PDO has the COB-ID 202h,\r"
                                      "the commands are sent on 201h.";
constexpr const char* kOnInvalidCobId = "Axis 1 is not switched on: its receive PDO has the COB-ID 80000201h,\r"
                                        "the commands are sent on 201h.";
constexpr const char* kOnUnreadCobId = "Axis 1 is not switched on: the COB-ID of its receive PDO could not be read.\r"
                                      "The commands are sent on 201h.";
constexpr const char* kOnExtendedCobId = "Axis 1 is not switched on: its receive PDO has the COB-ID 20000201h,\r"
                                         "the commands are sent on 201h.";

constexpr const char* kOnReplyType253 = "Axis 1 is not switched on: its transmit PDO has the transmission type 253,\r"
                                       "only 254 and 255 send the replies by themselves.";
constexpr const char* kOnReplyType0 = "Axis 1 is not switched on: its transmit PDO has the transmission type 0,\r"
                                     "only 254 and 255 send the replies by themselves.";
constexpr const char* kOnReplyNotValid = "Axis 1 is not switched on: its transmit PDO has the COB-ID 80000181h,\r"
                                        "the replies are read on 181h.";
constexpr const char* kOnReplyOtherId = "Axis 1 is not switched on: its transmit PDO has the COB-ID 182h,\r"
                                       "the replies are read on 181h.";

// The reply route: the transmit PDO whose replies the window reads.
OnRow replyRow(const char* what, Driver driver, std::uint32_t replyCobId, std::uint8_t replyType, const char* refusal)
{
    return {what, driver, 0x201, true, refusal, false, false, replyCobId, replyType};
}

INSTANTIATE_TEST_SUITE_P(
    ReplyRoute, SwitchOnTest,
    testing::Values(replyRow("StartupType253", Driver::StartupWindow, 0x181, 253, kOnReplyType253),
                    replyRow("StartupType0", Driver::StartupWindow, 0x181, 0, kOnReplyType0),
                    replyRow("StartupNotValid", Driver::StartupWindow, 0x80000181u, 254, kOnReplyNotValid),
                    replyRow("StartupOtherIdentifier", Driver::StartupWindow, 0x182, 254, kOnReplyOtherId),
                    replyRow("StartupType255", Driver::StartupWindow, 0x181, 255, nullptr),
                    replyRow("TuningType253", Driver::TuningWindow, 0x181, 253, kOnReplyType253),
                    replyRow("TuningType0", Driver::TuningWindow, 0x181, 0, kOnReplyType0),
                    replyRow("TuningNotValid", Driver::TuningWindow, 0x80000181u, 254, kOnReplyNotValid),
                    replyRow("TuningOtherIdentifier", Driver::TuningWindow, 0x182, 254, kOnReplyOtherId),
                    replyRow("TuningBothBeforeTheDeviceType253", Driver::TuningWindowBothBeforeTheDevice, 0x181, 253,
                             kOnReplyType253),
                    replyRow("TuningType255", Driver::TuningWindow, 0x181, 255, nullptr)),
    [](const testing::TestParamInfo<OnRow>& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(
    Rows, SwitchOnTest,
    testing::Values(OnRow{"StartupDefault", Driver::StartupWindow, 0x201, true, nullptr},
                    OnRow{"StartupDefaultRead", Driver::StartupWindow, 0x201, false, nullptr},
                    OnRow{"StartupOtherNode", Driver::StartupWindow, 0x202, true, kOnOtherCobId},
                    OnRow{"StartupOtherNodeRead", Driver::StartupWindow, 0x202, false, kOnOtherCobId},
                    OnRow{"StartupNotValid", Driver::StartupWindow, 0x80000201u, true, kOnInvalidCobId},
                    OnRow{"StartupExtended", Driver::StartupWindow, 0x20000201u, true, kOnExtendedCobId},
                    OnRow{"StartupUnreadable", Driver::StartupWindow, 0x201, false, kOnUnreadCobId, true},
                    OnRow{"TuningDefault", Driver::TuningWindow, 0x201, true, nullptr},
                    OnRow{"TuningDefaultRead", Driver::TuningWindow, 0x201, false, nullptr},
                    OnRow{"TuningOtherNode", Driver::TuningWindow, 0x202, true, kOnOtherCobId},
                    OnRow{"TuningOtherNodeRead", Driver::TuningWindow, 0x202, false, kOnOtherCobId},
                    OnRow{"TuningNotValid", Driver::TuningWindow, 0x80000201u, true, kOnInvalidCobId},
                    OnRow{"TuningOnBeforeTheDevice", Driver::TuningWindowOnBeforeTheDevice, 0x202, true,
                          kOnOtherCobId},
                    OnRow{"TuningBothBeforeTheDevice", Driver::TuningWindowBothBeforeTheDevice, 0x202, true,
                          kOnOtherCobId},
                    OnRow{"TuningBothBeforeTheDeviceDefault", Driver::TuningWindowBothBeforeTheDevice, 0x201,
                          true, nullptr},
                    OnRow{"TuningOtherNodesImage", Driver::TuningWindow, 0x201, true, nullptr, false, true},
                    OnRow{"TuningOtherNodesImageRefused", Driver::TuningWindow, 0x202, true, kOnOtherCobId, false,
                          true}),
    [](const testing::TestParamInfo<OnRow>& info) { return std::string(info.param.what); });

// ---- The velocity or torque command at the switch-on ----

// Torque chosen and in the drive, the axis off again, then the drive's
// command put back to velocity behind the program (as another module put at
// the node, or a reset, has it): the next switch-on writes the choice again
// before its first enabling command, so the axis runs what the window shows.
class CommandAtSwitchOnTest : public SwitchOnTest {
protected:
    std::int64_t driveCommand() const { return chain->module().axisView(kAxis).velocityTorqueMode; }
    void driveBackToVelocity()
    {
        chain->node().withModule([](ServoModule& m) { m.dictionary().find(kSetIndex, 0x15)->setNumber(0); });
    }
    // Whether the command's write (0x2010 sub 0x15) went out before the first enabling command.
    bool writtenBeforeTheFirstEnable()
    {
        for (const WireEntry& e : chain->wire()) {
            if (!e.fromAdapter || e.frame.remote)
                continue;
            if (e.frame.id == 0x601 && (e.frame.data[0] & 0xE0) == 0x20 && e.frame.data[1] == 0x10
                && e.frame.data[2] == 0x20 && e.frame.data[3] == 0x15)
                return true;
            if (e.frame.id == kCommandId && (e.frame.data[0] & kEnableBit) != 0)
                return false;
        }
        return false;
    }
};

TEST_P(CommandAtSwitchOnTest, TheChoiceIsWrittenAgainBeforeTheFirstEnablingCommand)
{
    const OnRow& row = GetParam();
    open(row.driver);
    if (row.driver == Driver::StartupWindow) {
        startup_tuning::VOKStartupFrm& w = *startup;
        start(w);
        w.AxisOpt(kBase)->click();   // (T)orque
        w.OnChk(kBase)->click();     // writes the mode; no process data yet
        ASSERT_EQ(driveCommand(), 1);
        driveBackToVelocity();
        chain->clearWire();
        w.PDOOnChk(kAxis)->click();
        runStartupTimers(*chain, w, 5);
        EXPECT_TRUE(w.OnChk(kBase)->isChecked());
    } else {
        startup_tuning::TuningFrm& w = *tuning;
        w.PLCTimer_Timer();   // its first tick offers the buttons
        w.Mode0VelTrqCbo()->setCurrentIndex(1);
        emit w.Mode0VelTrqCbo()->activated(1);
        w.TxPDOon()->click();
        w.PLCTimer_Timer();
        w.OnChk()->click();
        tickTuning(w);
        ASSERT_TRUE(ui.messages().empty()) << ui.messages().front().text.toStdString();
        ASSERT_TRUE(moduleEnabled());
        ASSERT_EQ(driveCommand(), 1);
        w.OnChk()->click();
        tickTuning(w);
        ASSERT_FALSE(moduleEnabled());
        driveBackToVelocity();
        chain->clearWire();
        w.OnChk()->click();
        tickTuning(w);
        EXPECT_TRUE(w.OnChk()->isChecked());
    }
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front().text.toStdString();
    EXPECT_TRUE(moduleEnabled());
    EXPECT_EQ(driveCommand(), 1) << "the drive runs the torque command the window shows";
    EXPECT_TRUE(writtenBeforeTheFirstEnable());
}

INSTANTIATE_TEST_SUITE_P(Windows, CommandAtSwitchOnTest,
                         testing::Values(OnRow{"Startup", Driver::StartupWindow, 0x201, true, nullptr},
                                         OnRow{"Tuning", Driver::TuningWindow, 0x201, true, nullptr}),
                         [](const testing::TestParamInfo<OnRow>& info) { return std::string(info.param.what); });

// ---- An axis the module does not have ----

struct MissingAxisRow {
    const char* what;
    int mode;              // the tuning window's mode
    bool txPdoFirst;       // "TxPDO on" before "Motor ON"
    bool axesNumberSent = false;   // a Send of node 1's workspace gave the module's axes number 3
};

void PrintTo(const MissingAxisRow& row, std::ostream* os) { *os << row.what; }

class MissingAxisTest : public CommandIdentifierTest, public testing::WithParamInterface<MissingAxisRow> {};

// Connected at node 2, a one-axis module that still answers for receive PDO 2
// (302h), the tuning window of axis 2 is not switched on in any mode, in
// either order of its buttons, also once the module's axes number says 3.
TEST_P(MissingAxisTest, TheTuningWindowDoesNotSwitchOnAnAxisTheModuleLacks)
{
    const MissingAxisRow& row = GetParam();
    otherModules[0].axes = 1;
    shell::shared().Settings.MaxNumOfNodes = 3;   // node 2 may be typed
    connectModule();
    moveToOtherNode();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(chain->module(1).dictionary().find(0x1401, 1)->number(), 0x302);
    if (row.axesNumberSent)
        chain->node(1).withModule([](ServoModule& m) { m.dictionary().find(0x2000, 3)->setNumber(3); });
    startup_tuning::TuningFrm* w = openTuningWindow(1);
    ASSERT_NE(w, nullptr);
    w->ModeCbo()->setCurrentIndex(row.mode);
    emit w->ModeCbo()->activated(row.mode);
    ui.clear();
    ui.answerMessage(MsgResult::Ok);
    chain->clearWire();

    if (row.txPdoFirst) {
        w->TxPDOon()->click();
        w->PLCTimer_Timer();
        w->OnChk()->click();
    } else {
        w->OnChk()->click();
        w->PLCTimer_Timer();
        w->TxPDOon()->click();
    }
    tickTuning(*w);

    const std::vector<shell::MessageRequest> shown = ui.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().text, QStringLiteral("Axis 2 is not switched on: its set parameters could not be read from the module."));
    EXPECT_FALSE(w->OnChk()->isChecked());
    std::size_t enabling = 0;
    for (const WireEntry& e : chain->wire())
        enabling += e.fromAdapter && e.frame.id == 0x302 && (e.frame.data[0] & kEnableBit) != 0;
    EXPECT_EQ(enabling, 0u) << "no enabling command on an identifier no axis takes";
}

INSTANTIATE_TEST_SUITE_P(Rows, MissingAxisTest,
                         testing::Values(MissingAxisRow{"Mode0", 0, false}, MissingAxisRow{"Mode1", 1, false},
                                         MissingAxisRow{"Mode2", 2, false},
                                         MissingAxisRow{"Mode2TxPdoFirst", 2, true},
                                         MissingAxisRow{"Mode1AxesNumberSent", 1, false, true}),
                         [](const testing::TestParamInfo<MissingAxisRow>& info) {
                             return std::string(info.param.what);
                         });

// The road of the two modules: receive PDO 1 of node 1 given node 2's
// command identifier anyway, the start-up window at node 1 refuses its axis 1.
TEST_F(CommandIdentifierTest, AfterSendingNode2sIdentifierNode1sAxisIsNotSwitchedOn)
{
    startup_tuning::VOKStartupFrm& w = openStartupWindow();
    ui.answerMessage(MsgResult::Yes);
    sendPdo(0, QStringLiteral("202"));
    ASSERT_EQ(moduleCobId(0), 0x202u);
    ui.clear();

    start(w);
    w.PDOOnChk(kAxis)->click();
    chain->clearWire();
    w.OnChk(kBase)->click();
    runStartupTimers(*chain, w, 5);

    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages().front().text, QString::fromLatin1(kOnOtherCobId));
    EXPECT_FALSE(w.OnChk(kBase)->isChecked());
    EXPECT_EQ(enablingCommands(), 0u);
    EXPECT_FALSE(moduleEnabled());
}

// (O)n pressed while receive PDO 1 takes the commands, then the COB-ID sent
// anew: "TxPDO On" checks it again before the first command, and the start-up
// window releases (O)n instead of showing on an axis its commands miss.
TEST_F(CommandIdentifierTest, TxPdoOnAfterANewCobIdDoesNotSwitchTheAxisOn)
{
    startup_tuning::VOKStartupFrm& w = openStartupWindow();
    start(w);
    w.OnChk(kBase)->click();
    ASSERT_TRUE(w.OnChk(kBase)->isChecked()) << "receive PDO 1 takes 201h";
    ui.answerMessage(MsgResult::Yes);
    sendPdo(0, QStringLiteral("202"));
    ASSERT_EQ(moduleCobId(0), 0x202u);
    ui.clear();
    bool releasedWhenShown = false;
    ui.answerMessage([&](const shell::MessageRequest&) {
        releasedWhenShown = !w.OnChk(kBase)->isChecked();
        return MsgResult::Ok;
    });
    chain->clearWire();

    w.PDOOnChk(kAxis)->click();
    runStartupTimers(*chain, w, 5);

    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages().front().text, QString::fromLatin1(kOnOtherCobId));
    EXPECT_TRUE(releasedWhenShown);
    EXPECT_FALSE(w.OnChk(kBase)->isChecked());
    EXPECT_EQ(enablingCommands(), 0u);
    EXPECT_FALSE(moduleEnabled());
}


// (O)n pressed with TxPDO off while the module answered, then Offline
// ticked and TxPDO On: with no module neither the route nor the mode can be
// read, so (O)n is released with no box, to be pressed again once the
// module answers.
TEST_F(CommandIdentifierTest, TxPdoOnWithoutAModuleReleasesOn)
{
    startup_tuning::VOKStartupFrm& w = openStartupWindow();
    start(w);
    w.OnChk(kBase)->click();
    ASSERT_TRUE(w.OnChk(kBase)->isChecked());
    offlineBox().click();
    pollWhile([] { return shell::shared().DeviceProfile != 0; });
    ASSERT_EQ(shell::shared().DeviceProfile, 0) << "no module known";
    ui.clear();

    w.PDOOnChk(kAxis)->click();
    EXPECT_FALSE(w.OnChk(kBase)->isChecked());
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front().text.toStdString();
}

// Receive PDO 1 given 301h (node 1's axis 2: nothing asked), then "Reset
// Node" from another station without a Store: the module boots with its
// stored 201h, while the image keeps the 301h of before the reset (only a
// reset of the program's own is followed by a search that uploads again).
// The start-up window switches axis 1 on by what the module has.
TEST_F(CommandIdentifierTest, AfterAResetTheModulesOwnCobIdCounts)
{
    startup_tuning::VOKStartupFrm& w = openStartupWindow();
    sendPdo(0, QStringLiteral("301"));
    ASSERT_EQ(moduleCobId(0), 0x301u);
    nmtFromElsewhere(0x81);   // Reset Node
    for (int pass = 0; pass < 30 && moduleCobId(0) != 0x201u; ++pass) {
        chain->step(110ms);
        monitor::devicePoll().PollDevice(false);
    }
    ASSERT_EQ(moduleCobId(0), 0x201u) << "the module booted with its stored COB-ID";
    ASSERT_EQ(static_cast<std::uint32_t>(shell::model().DeviceComm.ReceivePdo[0].COBIDusedByPDO), 0x301u)
        << "the image kept what it held before the reset";
    ASSERT_TRUE(shell::shared().Online);
    ui.clear();

    expectOnBy201hAsTheModuleHasIt(w);
}

// The module's receive PDO 1 set back to 201h behind the program's back (a
// reset nobody waited for, another tool) after an upload read 301h: the
// start-up window switches axis 1 on by what the module has now.
TEST_F(CommandIdentifierTest, ACobIdChangedSinceTheUploadCountsAsTheModuleHasIt)
{
    startup_tuning::VOKStartupFrm& w = openStartupWindow();
    receivePdo1(0x301, true);
    ASSERT_EQ(static_cast<std::uint32_t>(shell::model().DeviceComm.ReceivePdo[0].COBIDusedByPDO), 0x301u);
    chain->node().withModule([](ServoModule& m) { m.dictionary().find(0x1400, 1)->setNumber(0x201); });
    ui.clear();

    expectOnBy201hAsTheModuleHasIt(w);
}

// ---- A user value row on a PDO's COB-ID ----

// View > "User defined values", a row for receive or transmit PDO 1's
// COB-ID, then Send: a row that would move a driven axis's commands is kept,
// one that gives node 1 node 2's command or reply identifier asks first, and
// what the module took goes into the device image.
enum class RowRoad { DrivenAxis, OtherNodeNo, OtherNodeYes, OwnAxis2 };

struct UserRow {
    const char* what;
    RowRoad road;
    comm::Route route;
    std::uint32_t value;
    const char* named;   // the question's line, none: not asked
    bool kept;
};

void PrintTo(const UserRow& row, std::ostream* os) { *os << row.what; }

class UserValueRowTest : public CommandIdentifierTest {
protected:
    void SetUp() override
    {
        CommandIdentifierTest::SetUp();
        shell::installDeviceCommands(&comm::deviceCommands());
    }
    void TearDown() override
    {
        shell::installDeviceCommands(nullptr);
        CommandIdentifierTest::TearDown();
    }
    static std::int32_t cobIdKey(comm::Route route)
    {
        return route == comm::Route::Commands ? comm::ReceivePdoCobIdKey : comm::TransmitPdoCobIdKey;
    }
    // One read-writeable user value row for PDO 1's COB-ID on `route`, its
    // device value what the module holds.
    void pdo1Row(std::uint32_t value, comm::Route route = comm::Route::Commands)
    {
        shell::ModelData& m = shell::model();
        m.UserParReWrite.renew(1);
        m.UserParReWriteDevice.renew(1);
        m.UserParReWrite[0].Index = cobIdKey(route);
        m.UserParReWrite[0].Safety = 1;
        m.UserParReWrite[0].Value = static_cast<double>(value);
        m.UserParReWriteDevice[0].Value = static_cast<double>(moduleCobId(0, route));
    }
    void send()
    {
        window->menuEntry(shell::MenuSend)->trigger();
        chain->settle();
    }
    // The row listed as kept, with its text for the error window.
    bool listedAsKept(comm::Route route = comm::Route::Commands)
    {
        const bool commands = route == comm::Route::Commands;
        for (const comm::SdoErrorEntry& e : errors())
            if (e.ObjectKey == cobIdKey(route) && e.Code == (commands ? comm::KeptCommandRoute : comm::KeptReplyRoute)
                && e.Kind == shell::SdoErrorWrite) {
                EXPECT_EQ(shell::sdoErrorCodeText(e.Kind, e.Code, e.Value),
                          commands ? QStringLiteral("Not sent: this COB-ID would move the commands of an axis")
                                   : QStringLiteral("Not sent: this would move or stop the replies of an axis"));
                return true;
            }
        return false;
    }
    // An SDO write of receive PDO 1's COB-ID sent to node 1 since the wire was cleared.
    bool cobIdWritten()
    {
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == 0x601 && (e.frame.data[0] & 0xE0) == 0x20 && e.frame.data[1] == 0x00
                && e.frame.data[2] == 0x14 && e.frame.data[3] == 1)
                return true;
        return false;
    }
};

class UserValueRouteTest : public UserValueRowTest, public testing::WithParamInterface<UserRow> {};

TEST_P(UserValueRouteTest, ARowThatWouldMoveAnAxissRouteTakesTheGuardsOfSend)
{
    const UserRow& row = GetParam();
    startup_tuning::VOKStartupFrm* w = nullptr;
    if (row.road == RowRoad::DrivenAxis) {
        w = &axisOnInStartupWindow();
        ASSERT_FALSE(HasFailure());
    } else {
        connectModule();
    }
    const std::uint32_t before = moduleCobId(0, row.route);
    pdo1Row(row.value, row.route);
    comm::ClearSdoErrorList();
    ui.clear();
    if (row.named)
        ui.answerMessage(row.road == RowRoad::OtherNodeYes ? MsgResult::Yes : MsgResult::No);

    send();

    const std::vector<shell::MessageRequest> shown = ui.messages();
    if (row.named) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front().title, QStringLiteral("Send COB-ID values"));
        EXPECT_EQ(shown.front().buttons, shell::MsgButtons::YesNo);
        EXPECT_TRUE(shown.front().text.startsWith(QString::fromLatin1(row.named))) << shown.front().text.toStdString();
    } else {
        EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    }
    EXPECT_EQ(listedAsKept(row.route), row.kept);
    const std::uint32_t module = row.kept ? before : row.value;
    EXPECT_EQ(moduleCobId(0, row.route), module);
    EXPECT_EQ(imageCobId(0, row.route), module) << "the image holds what the module took";
    if (row.road == RowRoad::OtherNodeYes) {
        EXPECT_EQ(moduleCobId(0, row.route, 1), row.value) << "two nodes use it";
    }

    if (w) {
        // The window's switch-off reaches the axis on the route it drives.
        w->OnChk(kBase)->click();
        runStartupTimers(*chain, *w, 5);
        EXPECT_FALSE(moduleEnabled());
        EXPECT_NE(w->LED(kBase)->toolTip(), QStringLiteral("Axis 1: switch-off not confirmed"));
    }
}

constexpr const char* kNode2Commands = "Receive PDO 1: COB-ID 202h is the command identifier of axis 1 of node 2.";
constexpr const char* kNode2Replies = "Transmit PDO 1: COB-ID 182h is the reply identifier of axis 1 of node 2.";

INSTANTIATE_TEST_SUITE_P(
    Rows, UserValueRouteTest,
    testing::Values(UserRow{"DrivenAxis", RowRoad::DrivenAxis, comm::Route::Commands, 0x281, nullptr, true},
                    UserRow{"OtherNodeNo", RowRoad::OtherNodeNo, comm::Route::Commands, 0x202, kNode2Commands, true},
                    UserRow{"OtherNodeYes", RowRoad::OtherNodeYes, comm::Route::Commands, 0x202, kNode2Commands, false},
                    UserRow{"OwnAxis2", RowRoad::OwnAxis2, comm::Route::Commands, 0x301, nullptr, false},
                    UserRow{"RepliesOtherNodeNo", RowRoad::OtherNodeNo, comm::Route::Replies, 0x182, kNode2Replies, true},
                    UserRow{"RepliesOtherNodeYes", RowRoad::OtherNodeYes, comm::Route::Replies, 0x182, kNode2Replies,
                            false},
                    UserRow{"RepliesOwnAxis2", RowRoad::OwnAxis2, comm::Route::Replies, 0x281, nullptr, false}),
    [](const testing::TestParamInfo<UserRow>& info) { return std::string(info.param.what); });

// Two modules, node 1 with three axes and node 2 with one, both operational.
// At node 1 a row would give receive PDO 1 node 2's command identifier; the
// question answered No, nothing is written. The program then moves to node 2
// by the node box, and node 2's tuning window drives its axis 1 at 200 rpm:
// node 1 takes none of those commands.
TEST_F(UserValueRowTest, RefusedAtNode1ItLeavesNode1OffWhileNode2IsDriven)
{
    otherModules[0].axes = 1;
    shell::shared().Settings.MaxNumOfNodes = 3;   // node 2 may be typed
    connectModule();
    comm::SendNmtCommand(comm::NmtModeStart);
    chain->step(10ms);
    pdo1Row(0x202);
    comm::ClearSdoErrorList();
    ui.clear();
    ui.answerMessage(MsgResult::No);
    chain->clearWire();

    send();

    const std::vector<QString> asked = messageTitles();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(!asked.empty() && asked.front() == QStringLiteral("Send COB-ID values"));
    EXPECT_TRUE(listedAsKept());
    EXPECT_FALSE(cobIdWritten()) << "nothing written to node 1's receive PDO 1";
    EXPECT_EQ(moduleCobId(0), 0x201u);
    EXPECT_EQ(imageCobId(0), 0x201u);

    ui.clear();
    moveToOtherNode();
    ASSERT_FALSE(HasFailure());
    chain->clearWire();

    startup_tuning::TuningFrm* w = openTuningWindow(kAxis);
    ASSERT_NE(w, nullptr);
    w->Txt(4)->setText(QStringLiteral("200"));
    w->Txt_LostFocus(4);
    w->OnChk()->click();
    w->PLCTimer_Timer();
    w->TxPDOon()->click();
    std::vector<int> node1AxesOn;
    for (int tick = 0; tick < 3; ++tick) {
        chain->step(200ms);
        w->PLCTimer_Timer();
        chain->settle();
        for (int axis = 0; axis < 3; ++axis)
            if (chain->module(0).axisView(axis).enabled)
                node1AxesOn.push_back(axis + 1);
    }

    const ServoModule::AxisView node2 = chain->module(1).axisView(kAxis);
    EXPECT_TRUE(node2.enabled) << "node 2's tuning window drives its axis 1";
    EXPECT_EQ(node2.setValue, 200);
    EXPECT_EQ(node1AxesOn, std::vector<int>{}) << "node 1's axes were switched on";
    EXPECT_EQ(chain->module(0).dictionary().find(0x1400, 1)->number(), 0x201);
    w->OnChk()->click();
    w->PLCTimer_Timer();
    chain->step(200ms);
    w->PLCTimer_Timer();
    chain->settle();
    EXPECT_FALSE(chain->module(1).axisView(kAxis).enabled);
}

} // namespace
} // namespace korvane::test
