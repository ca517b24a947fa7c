// The tuning window's process data over the simulated chain: its tick takes
// the axis's reply and shows it, reads the load levels and sends the
// command of the selected mode, which the simulated axis follows. The tick
// is run by the test on the chain's virtual clock, not by the window's timer.

#include "tuning_chain_fixture.h"

#include "comm/can_adapter.h"
#include "comm/can_messages.h"
#include "comm/nmt_send.h"
#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "comm/sdo_procedures.h"
#include "comm/tavlink_api.h"
#include "shell/windows/status_panel.h"
#include "startup_tuning/tuning_site_file.h"
#include "startup_tuning/windows/tuning_window.h"
#include "support/drive_mode_log.h"
#include "support/event_count.h"
#include "support/ui_meanwhile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using startup_tuning::TuningFrm;

// Each axis has its objects 0x10 indices after the axis before it. Axis 1, for example, has its
// settings at 0x2020, its motion values at 0x2021, its status at 0x2120 and its command frame
// under identifier 0x301.
constexpr std::uint16_t setIndex(int axis) { return std::uint16_t(0x2010 + 0x10 * axis); }
constexpr std::uint16_t motionIndex(int axis) { return std::uint16_t(0x2011 + 0x10 * axis); }
constexpr std::uint16_t statusIndex(int axis) { return std::uint16_t(0x2110 + 0x10 * axis); }
constexpr std::uint32_t commandId(int axis) { return std::uint32_t(0x201 + 0x100 * axis); }

// Fixture for the tuning window over a simulated module. The usual order is connectOperational,
// open, enter, switchOn and run: the module's values have to be uploaded before a window shows
// them, and process data can be switched on only in an operational node after a tick. The window's
// own timer is stopped, so run moves the chain's clock and calls the tick itself.
class TuningProcessDataTest : public TuningChainTest {
protected:
    // A module of three axes in mode `mode`, operational, sending its
    // replies every 20 ms, with a torque scale of 100 Nm and velocity gains that hold a set value.
    void connectOperational(int mode = 0)
    {
        ModuleDescription module;
        module.options = {"PdoPeriodMs=20"};
        attach(module);
        // The dictionary is filled before the parameters are uploaded, so the host's copy, and
        // with it the window opened later, starts from these values.
        chain->node().withModule([mode](ServoModule& m) {
            for (int a = 0; a < 3; ++a) {
                m.dictionary().find(motionIndex(a), 0x01)->setNumber(mode);
                m.dictionary().find(statusIndex(a), 0x09)->setNumber(1000);
                m.dictionary().find(setIndex(a), 0x0C)->setNumber(10);
                m.dictionary().find(setIndex(a), 0x0D)->setNumber(5);
                m.dictionary().find(setIndex(a), 0x15)->setNumber(0);
            }
        });
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        // An ASSERT leaves just this helper and not the test that called it, so a failure here is
        // recorded while the test body still runs on.
        ASSERT_NE(shell::shared().DeviceProfile, 0);
        window->RefreshMonitor();   // the tuning windows learn that a device is connected
        comm::SendNmtCommand(comm::NmtModeStart);
        chain->step(10ms);
    }

    // The window of an axis, shown, in a node the refresh reports operational.
    TuningFrm& open(int axis)
    {
        window->OpenTuning(axis);
        QApplication::processEvents();
        auto* w = dynamic_cast<TuningFrm*>(window->tuningWindow(axis));
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w->PLCTimer()->isActive()) << "the tick runs while the window is loaded";
        w->PLCTimer()->stop();   // the test ticks on the virtual clock
        // 5 is the CANopen state number for operational; in another state the window's tick would
        // release the process-data switch.
        w->OPMODE = 5;
        return *w;
    }
    // Calls the lost-focus handler directly, so the entry is taken even though no real change of
    // focus takes place.
    static void enter(TuningFrm& w, int field, const QString& text)
    {
        w.Txt(field)->setText(text);
        w.Txt_LostFocus(field);
    }
    // Motor on and process data on, as the user switches them.
    void switchOn(TuningFrm& w)
    {
        w.OnChk()->click();
        // One tick runs between the two clicks, after which the process-data box has to be
        // enabled; a click on a disabled box would do nothing. Process data is still off during
        // this tick, so no command goes out yet.
        w.PLCTimer_Timer();
        ASSERT_TRUE(w.TxPDOon()->isEnabled());
        w.TxPDOon()->click();
        ASSERT_TRUE(w.TxPDOon()->isChecked());
    }
    // Ticks for `time` on the virtual clock.
    void run(TuningFrm& w, std::chrono::milliseconds time)
    {
        // Works in whole ticks of 200 ms: 400 ms are two ticks and 1000 ms are five. The clock
        // moves first, so the replies the module sends in that time are in before the tick takes
        // them.
        for (auto t = 0ms; t < time; t += 200ms) {
            chain->step(200ms);
            w.PLCTimer_Timer();
            chain->settle();   // a command handed over goes out before the clock moves on
        }
    }
    // Axis 1's window on an operational module: 300 and 100 in the first two
    // set-value fields, motor and process data on, two ticks run.
    TuningFrm& axisRunning()
    {
        connectOperational();
        TuningFrm& w = open(0);
        enter(w, 4, QStringLiteral("300"));
        enter(w, 5, QStringLiteral("100"));
        switchOn(w);
        run(w, 400ms);
        return w;
    }
    // The commands the adapter sent for an axis since the wire was cleared.
    std::vector<sim::CanFrame> commands(int axis)
    {
        std::vector<sim::CanFrame> sent;
        // Remote frames are left out because they may share the identifier but carry no command.
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && !e.frame.remote && e.frame.id == commandId(axis))
                sent.push_back(e.frame);
        return sent;
    }
    std::int64_t od(std::uint16_t index, int sub) { return odNumber(index, std::uint8_t(sub)); }
    // A set bit in object 0x2100, subindex 4, means that the axis is disabled: bit 0 belongs to
    // axis 0 and bit 2 to axis 2. The answer comes from the module, so it shows what the drive did
    // and not what the window believes.
    bool axisEnabled(int axis) { return (odNumber(0x2100, 4) & (1 << axis)) == 0; }
    static QString lampColour(const TuningFrm& w, int lamp) { return w.LED(lamp)->styleSheet(); }
};

// The poll holds the event loop, so a due tick has to be run from inside it. The set value -700 is
// entered but not sent before the poll, and the wire then shows whether its command lies between
// the poll's read requests.
TEST_F(TuningProcessDataTest, ATickFallingDueDuringAPollPassRunsBetweenThePollsReads)
{
    TuningFrm& w = axisRunning();
    enter(w, 4, QStringLiteral("-700"));
    chain->clearWire();
    // The tick is due; the loop is held by the poll, so the window's timer cannot run it.
    chain->step(250ms);
    poll.PollDevice(false);
    chain->settle();

    std::vector<std::size_t> pollReads;
    std::optional<std::size_t> command;
    // One copy of the wire, read through (wire() hands out a new copy each call).
    const std::vector<WireEntry> wire = chain->wire();
    for (std::size_t i = 0; i < wire.size(); ++i) {
        const WireEntry& e = wire[i];
        // An SDO request carries the object index in bytes 1 and 2, low byte first, and the
        // subindex in byte 3. Identifier 0x601 is the request channel of node 1, and 0x40 in byte
        // 0 asks for an upload.
        const int index = e.frame.data[1] | e.frame.data[2] << 8;
        const int sub = e.frame.data[3];
        if (e.fromAdapter && e.frame.id == 0x601u && e.frame.data[0] == 0x40
            && (index == 0x1000 || ((index == 0x2110 || index == 0x2120 || index == 0x2130) && sub >= 3 && sub <= 5)))
            pollReads.push_back(i);   // the node's presence and the axes' actual values
        else if (e.fromAdapter && e.frame.id == commandId(0) && !command)
            command = i;
    }
    ASSERT_TRUE(command) << "the pass sent the axis's command";
    ASSERT_GE(pollReads.size(), 2u);
    EXPECT_GT(*command, pollReads.front());
    EXPECT_LT(*command, pollReads.back()) << "sent between the pass's reads, not after them";
    const sim::CanFrame& frame = wire[*command].frame;
    // The set value is a signed 16-bit number with the low byte first: -700 travels as 0x44, 0xFD,
    // and without the cast it would read as 64836.
    EXPECT_EQ(std::int16_t(frame.data[2] | frame.data[3] << 8), -700);
}

// Follows one set value from the field to the frame, from the frame to the simulated drive and
// back through the reply to the labels. The wire is not cleared after the start, so the command
// counts add up: one for 1000, then two after -500.
TEST_F(TuningProcessDataTest, AVelocityCommandRunsTheAxisAndTheReplyIsShown)
{
    connectOperational();
    TuningFrm& w = open(1);
    ASSERT_EQ(w.settings().SelectedMode, 0);
    enter(w, 4, QStringLiteral("1000"));
    enter(w, 5, QStringLiteral("100"));
    chain->clearWire();
    switchOn(w);
    w.PLCTimer_Timer();
    const auto sent = commands(1);
    ASSERT_EQ(sent.size(), 1u);
    // 0x80 is the enable with no other bit set. The 127 in the next byte is the torque limit of
    // 100 % from field 5, and the set value follows in two bytes.
    EXPECT_EQ(sent[0].data[0], 0x80);
    EXPECT_EQ(sent[0].data[1], 127);
    EXPECT_EQ(sent[0].data[2] | sent[0].data[3] << 8, 1000);

    run(w, 2000ms);
    const auto& reply = w.settings().RxPdoReply;
    EXPECT_EQ(reply.AxisOn, 255);
    EXPECT_EQ(reply.ReplyMode, 0);
    EXPECT_NEAR(reply.ReplyVelocity, 1000, 20);
    EXPECT_NE(reply.ReplyPosition, 0);
    EXPECT_EQ(w.ActualLbl(0)->text(), QString::number(reply.ReplyPosition));
    EXPECT_EQ(w.ActualLbl(1)->text(), QString::number(reply.ReplyTorque / 10.0, 'f', 1));
    EXPECT_EQ(w.ActualLbl(2)->text(), QString::number(reply.ReplyVelocity));
    EXPECT_TRUE(lampColour(w, 0).contains("rgb(0,255,0)"));
    EXPECT_TRUE(lampColour(w, 1).contains("rgb(64,0,0)"));
    // The load levels come by SDO from the axis's status object.
    EXPECT_EQ(w.ActualLbl(4)->text(), QString::number(odNumber(statusIndex(1), 6) / 10.0, 'f', 1));
    // Labels and subindices run crosswise: subindex 6 fills label 4 and subindex 7 fills label 3.
    EXPECT_EQ(w.ActualLbl(3)->text(), QString::number(odNumber(statusIndex(1), 7) / 10.0, 'f', 1));
    EXPECT_EQ(commands(1).size(), 1u) << "an unchanged command is not sent again";

    // A new set value goes out once and the axis follows it.
    enter(w, 4, QStringLiteral("-500"));
    run(w, 2000ms);
    EXPECT_EQ(commands(1).size(), 2u);
    EXPECT_NEAR(w.settings().RxPdoReply.ReplyVelocity, -500, 20);
    EXPECT_TRUE(commands(0).empty() && commands(2).empty()) << "only the window's own axis";
}

// The largest torque scale makes the torque text as long as it can get. The geometry is noted
// before the values grow, because a box that widens when more digits arrive would pass the width
// check while the layout around it moves.
TEST_F(TuningProcessDataTest, EveryActualValueHasRoomForItsWidestValue)
{
    connectOperational();
    chain->node().withModule([](ServoModule& m) { m.dictionary().find(statusIndex(0), 0x09)->setNumber(INT32_MAX); });
    TuningFrm& w = open(0);
    run(w, 400ms);
    QApplication::processEvents();
    std::vector<QRect> places;
    for (int i = 0; i < TuningFrm::ActualLabelCount; ++i)
        places.push_back(w.ActualLbl(i)->geometry());
    // Each value at the end of its range with the most digits: the torque at
    // full scale of the widest scale, the velocity of the reply 16-bit.
    chain->node().withModule([](ServoModule& m) {
        for (std::uint8_t sub : {3, 5, 6, 7})
            m.dictionary().find(statusIndex(0), sub)->setNumber(INT32_MIN);
        m.dictionary().find(statusIndex(0), 0x04)->setNumber(-32768);
    });
    run(w, 400ms);
    QApplication::processEvents();
    // The torque ends in .7 and the load levels end in .8: with the scale at 2147483647 the torque
    // stops at the negative of that number, while the load levels are set to INT32_MIN itself.
    const QString shown[] = {"-2147483648", "-214748364.7", "-32768", "-214748364.8", "-214748364.8"};
    for (int i = 0; i < TuningFrm::ActualLabelCount; ++i) {
        SCOPED_TRACE(i);
        const QLabel* label = w.ActualLbl(i);
        EXPECT_EQ(label->text(), shown[i]);
        EXPECT_GE(label->width(), label->sizeHint().width()) << "digits cut off";
        EXPECT_EQ(label->geometry(), places[static_cast<std::size_t>(i)]) << "the box had to grow";
    }
}

TEST_F(TuningProcessDataTest, ACommandTheAdapterRefusedGoesOutOnTheNextTick)
{
    connectOperational();
    TuningFrm& w = open(0);
    enter(w, 4, QStringLiteral("600"));
    enter(w, 5, QStringLiteral("100"));
    switchOn(w);
    run(w, 1000ms);
    ASSERT_TRUE(axisEnabled(0));
    // The adapter is closed and opened again: what the window hands it meanwhile is refused.
    comm::CloseCan();
    // The switch is turned while the adapter is closed, so the motor-off cannot leave at the first
    // attempt. The window must not count a refused command as sent.
    w.OnChk()->click();   // motor off
    run(w, 400ms);
    ASSERT_TRUE(comm::OpenCan());
    // Starts node 1 once more, for which 0x01 is the CANopen command. The adapter has to accept
    // this frame before the test looks at the window's commands.
    ASSERT_GE(comm::PutNmtFrame(0x01, 1), 0);
    chain->clearWire();
    run(w, 400ms);
    const auto sent = commands(0);
    ASSERT_EQ(sent.size(), 1u) << "the refused command goes out once the adapter takes it";
    EXPECT_EQ(sent[0].data[0] & 0x80, 0) << "the motor-off";
    run(w, 1000ms);
    EXPECT_FALSE(axisEnabled(0)) << "the drive got it";
    EXPECT_EQ(commands(0).size(), 1u) << "and it is not repeated";
}

// Texts that are no numbers typed into a field and taken with Enter: a gain
// field refuses them and writes nothing; any other field takes them as it
// takes other text that is no number.
TEST_F(TuningProcessDataTest, TextThatIsNoNumberWritesNothingToAGain)
{
    connectOperational();
    TuningFrm& w = open(0);
    const std::int64_t kf1 = od(setIndex(0), 0x0A);
    const QString kf1Shown = w.Txt(0)->text();
    ASSERT_EQ(kf1Shown, QString::number(kf1));
    // Learns what this field makes of plain text, then puts 9 back. The loop compares against the
    // number found here, so the test does not prescribe it.
    enter(w, 21, QStringLiteral("abc"));
    const std::int32_t noNumber = w.settings().mode0filtm;
    enter(w, 21, QStringLiteral("9"));
    for (const char* text : {"nan", "NaN", "inf", "-inf", "Infinity"}) {
        SCOPED_TRACE(text);
        chain->clearWire();
        w.Txt(0)->setText(QString::fromLatin1(text));
        // Return is pressed in the field itself, so the entry goes through the key handling and
        // not through the direct call that enter makes.
        QTest::keyClick(w.Txt(0), Qt::Key_Return);
        EXPECT_TRUE(sdoWrites().empty()) << "nothing written";
        EXPECT_EQ(od(setIndex(0), 0x0A), kf1);
        EXPECT_EQ(w.settings().allmodeKF1, kf1);
        EXPECT_EQ(w.Txt(0)->text(), kf1Shown) << "the value held is shown again";

        w.Txt(21)->setText(QString::fromLatin1(text));
        QTest::keyClick(w.Txt(21), Qt::Key_Return);
        EXPECT_EQ(w.settings().mode0filtm, noNumber) << "as text that is no number";
        EXPECT_EQ(od(motionIndex(0), 0x0E), noNumber);
        enter(w, 21, QStringLiteral("9"));
    }
}

// Runs in two parts: first the node leaves the operational state while the device stays connected,
// then the device is gone while the state reads operational. The first part still sends a disable,
// the second sends nothing.
TEST_F(TuningProcessDataTest, OutsideOperationalTheSwitchIsReleasedAndOnlyTheDisableIsSent)
{
    connectOperational();
    TuningFrm& w = open(0);
    enter(w, 4, QStringLiteral("300"));
    switchOn(w);
    w.PLCTimer_Timer();
    chain->clearWire();
    // 127 is the CANopen state pre-operational. The 400 entered after it must stay in the window.
    w.OPMODE = 127;
    enter(w, 4, QStringLiteral("400"));
    run(w, 400ms);
    EXPECT_FALSE(w.TxPDOon()->isEnabled());
    EXPECT_FALSE(w.TxPDOon()->isChecked());
    EXPECT_FALSE(w.OnChk()->isChecked());
    const std::vector<sim::CanFrame> sent = commands(0);
    ASSERT_EQ(sent.size(), 1u) << "the last command once more without its enable, not the new set value";
    EXPECT_EQ(sent[0].data[0] & 0x80, 0);
    EXPECT_EQ(sent[0].data[2] | sent[0].data[3] << 8, 300);
    EXPECT_EQ(w.settings().RxPdoReply.AxisOn, 0) << "replies are still taken: the drive reports itself off";
    chain->clearWire();

    // Without a device: lamps off, values empty, nothing sent.
    w.CommOK = false;
    // Operational again, so that the lost device alone explains the disabled box and the dark
    // lamps.
    w.OPMODE = 5;
    w.PLCTimer_Timer();
    EXPECT_FALSE(w.TxPDOon()->isEnabled());
    EXPECT_TRUE(w.ActualLbl(0)->text().isEmpty());
    EXPECT_TRUE(w.ActualLbl(2)->text().isEmpty());
    EXPECT_TRUE(lampColour(w, 0).contains("rgb(0,64,0)"));
    EXPECT_TRUE(commands(0).empty());
}

// Setting a style sheet makes Qt work out the widget's style anew and send it a StyleChange event,
// so the events counted for a lamp tell whether a tick touched it.
TEST_F(TuningProcessDataTest, ALampsStyleIsSetOnlyWhenItsColourChanges)
{
    connectOperational();
    TuningFrm& w = open(0);
    enter(w, 4, QStringLiteral("300"));
    enter(w, 5, QStringLiteral("100"));
    switchOn(w);
    run(w, 1000ms);
    ASSERT_EQ(w.settings().RxPdoReply.AxisOn, 255);
    ASSERT_EQ(w.settings().RxPdoReply.Error, 0);
    // Held by pointer, so a counter stays at its address while the vector grows.
    std::vector<std::unique_ptr<EventCount>> changes;
    for (int lamp = 0; lamp < TuningFrm::LedCount; ++lamp)
        changes.push_back(std::make_unique<EventCount>(w.LED(lamp), QEvent::StyleChange));

    run(w, 1000ms);   // five ticks with the same reply
    for (int lamp = 0; lamp < TuningFrm::LedCount; ++lamp)
        EXPECT_EQ(changes[std::size_t(lamp)]->count, 0) << "lamp " << lamp;
    EXPECT_TRUE(lampColour(w, 0).contains("rgb(0,255,0)"));

    // The device gone: the lit lamp changes once, to the switch-off no reply
    // can confirm (the axis was on), the dark ones are left.
    w.CommOK = false;
    w.PLCTimer_Timer();
    // A second tick after the loss must leave the lamp in the orange of the unconfirmed switch-off
    // and not turn it dark.
    w.PLCTimer_Timer();
    EXPECT_TRUE(lampColour(w, 0).contains("rgb(255,160,0)"));
    EXPECT_GE(changes[0]->count, 1);
    EXPECT_EQ(changes[1]->count, 0);
    EXPECT_TRUE(lampColour(w, 1).contains("rgb(64,0,0)"));
}

// Closing has to leave the axis off. The frame for that is the last command with its enable bit
// cleared, which is why the 200 is still in it. With the motor off there is nothing to take back.
TEST_F(TuningProcessDataTest, ClosingWithTheMotorOnSendsOneDisable)
{
    connectOperational();
    TuningFrm& w = open(2);
    enter(w, 4, QStringLiteral("200"));
    switchOn(w);
    run(w, 600ms);
    ASSERT_TRUE(axisEnabled(2));
    chain->clearWire();

    w.closeWindow();
    QApplication::processEvents();
    chain->step(50ms);
    const auto sent = commands(2);
    ASSERT_EQ(sent.size(), 1u) << "one disable frame";
    EXPECT_EQ(sent[0].data[0] & 0x80, 0);
    EXPECT_EQ(sent[0].data[2] | sent[0].data[3] << 8, 200) << "the last command without its enable";
    EXPECT_FALSE(axisEnabled(2));
    // The window object is still there after closing, so its switch and settings can be read, and
    // both must show the motor off.
    EXPECT_FALSE(w.OnChk()->isChecked());
    EXPECT_EQ(w.settings().OnState, 0);

    // Open again and closed with the motor off: nothing is sent.
    TuningFrm& again = open(2);
    chain->clearWire();
    again.closeWindow();
    QApplication::processEvents();
    EXPECT_TRUE(commands(2).empty());
}

TEST_F(TuningProcessDataTest, TheLoadLevelReadsAreSkippedWhileTheChannelIsHeld)
{
    connectOperational();
    chain->node().withModule([](ServoModule& m) {
        m.dictionary().find(statusIndex(0), 6)->setNumber(123);
        m.dictionary().find(statusIndex(0), 7)->setNumber(456);
    });
    TuningFrm& w = open(0);
    w.PLCTimer_Timer();
    ASSERT_EQ(w.ActualLbl(4)->text(), "12.3");
    ASSERT_EQ(w.ActualLbl(3)->text(), "45.6");

    // A transfer that lets window events run is under way on the channel,
    // as a file transfer is when the timer fires inside it.
    const comm::TavlinkApi& api = *comm::tavlink();
    // The module gives no answer for object 0x1008, so the upload started below stays unfinished
    // and keeps the channel busy.
    chain->node().withModule([](ServoModule& m) { m.setFault(0x1008, 0, {sim::vok::SdoFault::Kind::Silence}); });
    std::int32_t cap = 255;
    QByteArray buffer(255, ' ');
    ASSERT_EQ(api.SDOclientHandler(1, 0x100800, SDO_UPLOAD_BUFFER, &cap, buffer.data(), nullptr), 0);
    // A status above 0 means that the transfer is under way. Without this check the tick could
    // find a free channel and the test would prove nothing.
    ASSERT_GT(api.StatusSDOchannel(1, nullptr), 0);
    {
        // The hold ends with this block. While it lasts, the tick must leave the load labels as
        // they are and must not start a read into the other transfer.
        comm::SdoChannelHold hold(1);
        chain->clearWire();
        w.PLCTimer_Timer();
    }
    EXPECT_EQ(w.ActualLbl(4)->text(), "12.3") << "kept, not emptied";
    EXPECT_EQ(w.ActualLbl(3)->text(), "45.6");
    EXPECT_TRUE(sdoReads().empty());
    // Ends the stuck transfer with the CANopen abort code for a general error, so the channel is
    // free for the reads of the next tick.
    api.SDOabortHandler(1, 0x100800, 0x08000000);

    // A read that fails empties its label.
    chain->node().withModule([](ServoModule& m) {
        // 0x06020000 is the CANopen abort code for an object that does not exist. The fault is on
        // subindex 6 alone, so label 4 goes empty and label 3 keeps its 45.6.
        m.setFault(0x2110, 6, {sim::vok::SdoFault::Kind::Abort, 0ns, 0x06020000});
    });
    w.PLCTimer_Timer();
    EXPECT_TRUE(w.ActualLbl(4)->text().isEmpty());
    EXPECT_EQ(w.ActualLbl(3)->text(), "45.6");
}

// With 65536 counts to a turn, 300000 counts are about 4.6 turns. At 600 rpm, or 10 turns a
// second, with ramps of 300 ms at 2 rpm/ms, the move takes about 0.76 s: after 400 ms the axis is
// under way, and after 4.4 s it stands.
TEST_F(TuningProcessDataTest, PositionControlMovesTheAxisToThePositionAndLightsPosOk)
{
    connectOperational(1);
    TuningFrm& w = open(0);
    ASSERT_EQ(w.settings().SelectedMode, 1);
    enter(w, 9, QStringLiteral("2"));      // acceleration, rpm/ms
    enter(w, 10, QStringLiteral("2"));     // deceleration
    enter(w, 11, QStringLiteral("30"));    // position gain
    enter(w, 14, QStringLiteral("100"));   // tolerance
    enter(w, 12, QStringLiteral("100"));   // torque limit
    enter(w, 8, QStringLiteral("600"));    // velocity
    enter(w, 7, QStringLiteral("300000"));
    ASSERT_EQ(w.settings().mode1pos, 300000);
    ASSERT_EQ(w.settings().mode1vel, 600);
    EXPECT_EQ(od(motionIndex(0), 0x08), 30) << "the gain went to the axis";
    switchOn(w);
    run(w, 400ms);
    // A reference into the window's settings, so the later checks see the values that the
    // following ticks put there.
    const auto& reply = w.settings().RxPdoReply;
    EXPECT_EQ(reply.ReplyMode, 1);
    EXPECT_EQ(reply.PosOk, 0);
    EXPECT_GT(reply.ReplyVelocity, 100);
    EXPECT_TRUE(w.LED(3)->isVisible());
    EXPECT_TRUE(lampColour(w, 3).contains("rgb(64,64,0)"));
    run(w, 4000ms);
    EXPECT_EQ(reply.PosOk, 255);
    EXPECT_NEAR(reply.ReplyPosition, 300000, 100);
    EXPECT_EQ(reply.ReplyVelocity, 0);
    EXPECT_TRUE(lampColour(w, 3).contains("rgb(223,223,0)"));
    EXPECT_EQ(w.ActualLbl(0)->text(), QString::number(reply.ReplyPosition));
}

// No profile is stored in the module here, so the drive answers with NoProfile set and must not
// move, even though the motor is on and the scale is 100.
TEST_F(TuningProcessDataTest, ProfileControlReportsAMissingProfile)
{
    connectOperational(2);
    TuningFrm& w = open(0);
    ASSERT_EQ(w.settings().SelectedMode, 2);
    enter(w, 16, QStringLiteral("100"));
    switchOn(w);
    run(w, 600ms);
    const auto& reply = w.settings().RxPdoReply;
    EXPECT_EQ(reply.ReplyMode, 2);
    EXPECT_EQ(reply.NoProfile, 255);
    EXPECT_EQ(reply.PosOk, 0);
    EXPECT_TRUE(lampColour(w, 6).contains("rgb(223,223,0)"));
    EXPECT_EQ(reply.ReplyVelocity, 0);
}

// Tuning site files through the window's buttons and the file dialog.
class TuningSiteWindowTest : public TuningProcessDataTest {
protected:
    // Writes the bytes as given, without converting line ends, and to the same path each time, so
    // a second call replaces the first file. The file is closed when the function returns.
    QString site(const QByteArray& text)
    {
        const QString path = QString::fromStdString((env.root() / "site.tun").string());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    // The gains 12 and 6 and the velocity 700 differ from the module's 10 and 5 and from the 300
    // the tests enter, so a loaded value can be told from an old one. Numbered keys count from 1:
    // mode1cgridpos3 is Mode1Grid[2].Pos.
    static constexpr const char* kSite = "[Tuning_Site]\r\nmode0vel=700\r\nmode0TrqLim=127\r\nmode0refpos=-5\r\n"
                                         "allmodePgain=12\r\nallmodeIgain=6\r\nmode1pos=5000\r\nmode1cgridpos3=-9\r\n";
};

TEST_F(TuningSiteWindowTest, TheProcessDataSwitchStaysOnWhileAFileDialogIsOpen)
{
    connectOperational();
    TuningFrm& w = open(0);
    enter(w, 4, QStringLiteral("300"));
    switchOn(w);
    run(w, 400ms);
    // Button 1 saves and button 0 loads. In both passes a tick runs while the dialog is open and
    // the device flag is taken away, and that tick must not mistake this for a lost device and
    // release the switch.
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "save");
        // The window's tick comes before the display refresh gives the device flag back.
        const UiMeanwhile underway(script, UiMeanwhile::While::FileDialog, [&] { run(w, 200ms); });
        script.answerFile(site(kSite));
        script.answerMessage(shell::MsgResult::Yes);
        w.Btn(load ? 0 : 1)->click();
        EXPECT_TRUE(w.TxPDOon()->isChecked()) << "the node is still operational";
        EXPECT_TRUE(w.TxPDOon()->isEnabled());
    }
    chain->clearWire();
    enter(w, 4, QStringLiteral("-200"));
    run(w, 200ms);
    ASSERT_EQ(commands(0).size(), 1u) << "the set value reaches the axis";
    EXPECT_EQ(std::int16_t(commands(0)[0].data[2] | commands(0)[0].data[3] << 8), -200);
}

TEST_F(TuningSiteWindowTest, WithoutADeviceALoadShowsTheFileAndAsksNothing)
{
    connectOperational();
    TuningFrm& w = open(0);
    // Without a device the load has nothing to download and so no question to ask; the values go
    // straight into the settings and the fields.
    w.CommOK = false;
    script.answerFile(site(kSite));
    w.Btn(0)->click();
    EXPECT_EQ(w.settings().mode0vel, 700);
    EXPECT_EQ(w.settings().mode1pos, 5000);
    EXPECT_EQ(w.settings().Mode1Grid[2].Pos, -9);
    EXPECT_EQ(w.Txt(4)->text(), "700");
    EXPECT_EQ(w.Txt(7)->text(), "5000");
    EXPECT_TRUE(script.messages().empty());
    EXPECT_FALSE(w.CommOK) << "given back as it was";
    const auto dialogs = script.interactions(shell::Interaction::Kind::File);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].file.title, "Load Tuning Site");
    EXPECT_EQ(w.LastFilename, site(kSite));
}

// Load asks before it downloads. The answer No has to leave settings, fields and axis as they
// were; the answer Yes writes the gains by SDO and sends the set value in a command frame.
TEST_F(TuningSiteWindowTest, WhileProcessDataRunsNothingReachesTheAxisUntilYes)
{
    TuningFrm& w = axisRunning();
    // A copy and not a reference, since Load changes the settings it is compared with.
    const startup_tuning::TuningSettings before = w.settings();
    chain->clearWire();

    script.answerMessage(shell::MsgResult::No);
    w.Load(site(kSite));
    run(w, 400ms);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, "Download Parameter");
    EXPECT_EQ(w.settings().mode0vel, 300) << "No keeps the old values";
    EXPECT_EQ(w.settings().allmodePgain, before.allmodePgain);
    EXPECT_EQ(w.Txt(4)->text(), "300");
    EXPECT_TRUE(sdoWrites().empty());
    EXPECT_TRUE(commands(0).empty()) << "the axis gets nothing new";
    EXPECT_TRUE(w.CommOK);

    script.answerMessage(shell::MsgResult::Yes);
    w.Load(site(kSite));
    // The values that live only in the window stay as loaded; the second
    // refresh shows the device's in the fields it reads.
    EXPECT_EQ(w.settings().mode0refpos, -5);
    EXPECT_EQ(w.settings().Mode1Grid[2].Pos, -9);
    EXPECT_EQ(od(setIndex(0), 0x0C), 12) << "the gains were written";
    EXPECT_EQ(od(setIndex(0), 0x0D), 6);
    // No tick has run since the second Load, so the one frame found here was sent from inside
    // Load.
    const auto sent = commands(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data[2] | sent[0].data[3] << 8, 700);
    EXPECT_EQ(sent[0].data[0] & 0x80, 0x80) << "the motor stays on";
    // The drive shows the set value it was sent, so the second refresh read it back.
    EXPECT_EQ(od(motionIndex(0), 0x04), 700);
    EXPECT_EQ(w.Txt(4)->text(), "700");
    run(w, 400ms);
    // A frame with 300 among them would mean that a tick still worked with the former set value.
    for (const auto& command : commands(0))
        EXPECT_EQ(command.data[2] | command.data[3] << 8, 700) << "the loaded set value stays in force";
}

// A site whose velocity or torque command differs from the drive's, loaded
// with "Yes" while the axis runs in mode 0.
struct CommandSite {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and has to differ from row to row.
    const char* name;
    bool torqueBefore;     // the axis runs 10 % torque, else 300 rpm
    bool writeRefused;     // the module refuses the mode write
    const char* file;
    int newValue;          // the file's set value
};

// GoogleTest calls this to print a parameter in its messages; without it the struct would appear
// as raw bytes.
void PrintTo(const CommandSite& row, std::ostream* out) { *out << row.name; }

class SiteCommandTest : public TuningSiteWindowTest, public testing::WithParamInterface<CommandSite> {};

// A set value means rpm in one mode and torque in the other, so 3277 sent while the drive is in
// velocity mode would be taken as 3277 rpm. The test pairs each command with the mode the drive
// had at that moment and accepts no mismatch.
TEST_P(SiteCommandTest, TheLoadedSetValueGoesOutOnlyAfterTheDriveTookItsMode)
{
    const CommandSite& row = GetParam();
    // 10 % of 32767 is 3276.7, stored as 3277.
    constexpr int kTorque = 3277;
    constexpr int kVelocity = 300;
    connectOperational();
    TuningFrm& w = open(0);
    if (row.torqueBefore) {
        w.Mode0VelTrqCbo()->setCurrentIndex(1);
        // Changing the index in code does not emit activated, the signal Qt sends for a user's
        // choice, so the test emits it itself.
        emit w.Mode0VelTrqCbo()->activated(1);
    }
    enter(w, 4, QString::fromLatin1(row.torqueBefore ? "10" : "300"));
    enter(w, 5, QStringLiteral("100"));
    switchOn(w);
    run(w, 400ms);
    const int oldValue = row.torqueBefore ? kTorque : kVelocity;
    const std::int32_t modeBefore = row.torqueBefore ? 1 : 0;
    ASSERT_EQ(od(setIndex(0), 0x15), modeBefore);
    ASSERT_TRUE(axisEnabled(0));
    if (row.writeRefused)
        chain->node().withModule([](ServoModule& m) {
            // The write of the mode is answered with the CANopen abort code for writing a
            // read-only object, while writes to other objects go through.
            m.setFault(setIndex(0), 0x15, {sim::vok::SdoFault::Kind::Abort, 0ns, 0x06010002});
        });
    chain->clearWire();

    script.answerFile(site(row.file));
    script.answerMessage(shell::MsgResult::Yes);
    w.Btn(0)->click();
    run(w, 600ms);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, "Download Parameter");
    EXPECT_EQ(od(setIndex(0), 0x0C), 20) << "the P-gain was written in any case";

    const std::vector<DrivenCommand> sent = commandsWithDriveMode(chain->wire(), 0, modeBefore);
    int withNewValue = 0;
    for (const DrivenCommand& c : sent) {
        // 3277 must meet mode 1 and any other value mode 0. Commands that still carry the old
        // value are checked as well, not just those with the loaded one.
        EXPECT_EQ(c.driveMode, c.value == kTorque ? 1 : 0) << "a command with " << c.value << " in the other mode";
        withNewValue += c.value == row.newValue;
    }
    // Each site in the table asks for the mode the axis is not in, so an accepted write turns 0
    // into 1 and 1 into 0.
    const std::int32_t modeAfter = row.writeRefused ? modeBefore : 1 - modeBefore;
    EXPECT_EQ(od(setIndex(0), 0x15), modeAfter);
    EXPECT_EQ(w.settings().mode0veltrqmode, modeAfter);
    EXPECT_EQ(w.Mode0VelTrqCbo()->currentIndex(), modeAfter);
    EXPECT_TRUE(axisEnabled(0)) << "the axis stays on";
    EXPECT_TRUE(w.OnChk()->isChecked());
    if (row.writeRefused) {
        EXPECT_EQ(withNewValue, 0) << "the loaded set value never goes out";
        EXPECT_EQ(row.torqueBefore ? w.settings().mode0trq : w.settings().mode0vel, oldValue);
        EXPECT_EQ(w.Txt(4)->text(), QString::fromLatin1(row.torqueBefore ? "10.00" : "300"));
    } else {
        EXPECT_GT(withNewValue, 0);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().value, row.newValue);
        EXPECT_EQ(sent.back().control & 0x80, 0x80);
    }
}

// The first two rows change the mode in one direction and in the other. The third uses the first
// row's file with the mode write refused, so those two differ in the drive's answer alone.
INSTANTIATE_TEST_SUITE_P(
    Sites, SiteCommandTest,
    testing::Values(
        CommandSite{"VelocityToTorque", false, false,
                    "[Tuning_Site]\r\nallmodePgain=20\r\nmode0veltrqmode=1\r\nmode0trq=3277\r\nmode0TrqLim=127\r\n", 3277},
        CommandSite{"TorqueToVelocity", true, false,
                    "[Tuning_Site]\r\nallmodePgain=20\r\nmode0veltrqmode=0\r\nmode0vel=300\r\nmode0TrqLim=127\r\n", 300},
        CommandSite{"ModeWriteRefused", false, true,
                    "[Tuning_Site]\r\nallmodePgain=20\r\nmode0veltrqmode=1\r\nmode0trq=3277\r\nmode0TrqLim=127\r\n", 3277}),
    [](const testing::TestParamInfo<CommandSite>& info) { return std::string(info.param.name); });

// 99999999999 does not fit 32 bits. The valid gain stands before it in the file, so the check that
// the gain is not taken shows that a file is applied whole or not at all.
TEST_F(TuningSiteWindowTest, AHostileFileIsRefusedWithAMessageAndChangesNothing)
{
    connectOperational();
    TuningFrm& w = open(0);
    enter(w, 4, QStringLiteral("300"));
    chain->clearWire();
    w.Load(site("[Tuning_Site]\r\nallmodePgain=1\r\nmode0vel=99999999999\r\n"));
    ASSERT_EQ(script.messages().size(), 1u) << "no question, one message";
    EXPECT_EQ(script.messages()[0].title, "File error");
    EXPECT_TRUE(script.messages()[0].text.contains("mode0vel"));
    EXPECT_EQ(w.settings().mode0vel, 300);
    EXPECT_NE(w.settings().allmodePgain, 1);
    EXPECT_TRUE(sdoWrites().empty());

    script.clear();
    w.Load(QString::fromStdString((env.root() / "none.tun").string()));
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messages()[0].text.startsWith("The selected file does not exist: \r\r"));
}

TEST_F(TuningSiteWindowTest, AFileThatIsNoSiteIsRefusedAndNothingReachesTheAxis)
{
    TuningFrm& w = axisRunning();
    const startup_tuning::TuningSettings before = w.settings();
    const std::int64_t pGain = od(setIndex(0), 0x0C);
    // The bytes come from a formula, so each run has the same ones. 73 is odd, so the first 256
    // steps pass through every byte value, zero and the line-end characters among them.
    QByteArray randomBytes;
    for (int i = 0; i < 300; ++i)
        randomBytes.append(char((i * 73 + 41) % 256));
    // A heading alone, or followed by noise or by another program's keys,
    // is no site either: loaded as one it would write zeros to the gains.
    for (const QByteArray& text : {QByteArray("[Startup]\r\nRefreshTime=100\r\n"), randomBytes,
                                   QByteArray("[Tuning_Site]"), QByteArray("[Tuning_Site]\r\n"),
                                   "[Tuning_Site]\r\n" + randomBytes,
                                   QByteArray("[Tuning_Site]\r\nRefreshTime=100\r\nNodeID=5\r\ncyclerows=10\r\n")}) {
        SCOPED_TRACE(text.left(40).toStdString());
        chain->clearWire();
        script.clear();
        script.answerMessage(shell::MsgResult::Yes);   // were the download question asked
        const QString file = site(text);
        w.Load(file);
        run(w, 400ms);
        ASSERT_EQ(script.messages().size(), 1u) << "one message, no question";
        EXPECT_EQ(script.messages()[0].title, "File error");
        EXPECT_TRUE(script.messages()[0].text.contains(file));
        EXPECT_TRUE(script.messages()[0].text.contains("[Tuning_Site]"));
        EXPECT_TRUE(sdoWrites().empty());
        EXPECT_TRUE(commands(0).empty()) << "the axis gets nothing new";
        EXPECT_EQ(od(setIndex(0), 0x0C), pGain);
        EXPECT_EQ(w.settings().mode0vel, 300);
        EXPECT_EQ(w.settings().allmodePgain, before.allmodePgain);
        EXPECT_TRUE(axisEnabled(0));
    }
}

TEST_F(TuningSiteWindowTest, AMegabyteValueIsQuotedByItsStartOnly)
{
    connectOperational();
    TuningFrm& w = open(0);
    // The eleven nines alone are already too large; the 1048576 sevens behind them only make the
    // value long.
    const QByteArray megabyte(1 << 20, '7');
    chain->clearWire();
    w.Load(site("[Tuning_Site]\r\nmode0vel=99999999999" + megabyte + "\r\n"));
    ASSERT_EQ(script.messages().size(), 1u);
    const QString text = script.messages()[0].text;
    EXPECT_TRUE(text.contains("mode0vel"));
    // Eleven nines and 29 sevens are the first 40 characters of the value, followed by an
    // ellipsis.
    EXPECT_TRUE(text.contains(QStringLiteral("99999999999") + QString(29, u'7') + QChar(0x2026))) << text.left(300).toStdString();
    EXPECT_LT(text.size(), 400) << text.left(300).toStdString();
    EXPECT_TRUE(sdoWrites().empty());
}

TEST_F(TuningSiteWindowTest, ASaveWritesTheSiteAndAFailedOneIsReported)
{
    connectOperational();
    TuningFrm& w = open(1);
    enter(w, 6, QStringLiteral("4321"));
    const QString path = QString::fromStdString((env.root() / "saved").string());
    script.answerFile(path);
    w.Btn(1)->click();
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(QFile::exists(path)) << "saved under the name as typed";
    EXPECT_EQ(w.LastFilename, path);
    // The file is read back into fresh settings, so the 4321 can come from the file alone.
    startup_tuning::TuningSettings read;
    ASSERT_EQ(startup_tuning::TuningSiteFile(path, {}).load(read), "");
    EXPECT_EQ(read.mode0refpos, 4321);
    EXPECT_TRUE(w.CommOK);

    w.Save(QString::fromStdString((env.root() / "no/such/folder.tun").string()));
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, "File error");
}

// The cycle grids: edited like a user does, run by the tick.
class TuningCycleWindowTest : public TuningProcessDataTest {
protected:
    // Where a key goes: to the cell editor while it is open, else to the grid.
    static QWidget* keyTarget(TuningFrm& w, int mode)
    {
        // isHidden looks at the editor's own hidden state and not at whether its page is on
        // screen, so the answer also holds on a tab that is not in front.
        QLineEdit* editor = w.CycleGridtxt(mode);
        return editor->isHidden() ? static_cast<QWidget*>(w.CycleGrid(mode)) : editor;
    }
    // Keys as the user presses them. Letters stand for keys: E Enter, X Esc,
    // U Up, D Down, I Insert, L Delete, B backspace; anything else is typed.
    static void keys(TuningFrm& w, int mode, const QString& script)
    {
        for (const QChar k : script) {
            // The target is looked up again for every key, because a key can open or close the
            // editor. In 800E the 8 goes to the grid and opens the editor, which then receives 0,
            // 0 and Enter.
            QWidget* target = keyTarget(w, mode);
            switch (k.unicode()) {
            case 'E': QTest::keyClick(target, Qt::Key_Return); break;
            case 'X': QTest::keyClick(target, Qt::Key_Escape); break;
            case 'U': QTest::keyClick(target, Qt::Key_Up); break;
            case 'D': QTest::keyClick(target, Qt::Key_Down); break;
            case 'I': QTest::keyClick(target, Qt::Key_Insert); break;
            case 'L': QTest::keyClick(target, Qt::Key_Delete); break;
            case 'B': QTest::keyClick(target, Qt::Key_Backspace); break;
            default: QTest::keyClick(target, char(k.unicode())); break;
            }
        }
    }
    // A cell typed into through the cell editor and taken with Enter.
    static void type(TuningFrm& w, int mode, int row, int column, const QString& text)
    {
        // Rows and columns count as in the grid, where row 0 holds the headers and column 0 the
        // row numbers, so row 1, column 1 is the first value.
        w.CycleGrid(mode)->setCurrentCell(row, column);
        keys(w, mode, text + QLatin1Char('E'));
    }
    static void ctrl(TuningFrm& w, int mode, Qt::Key key)
    {
        // Sent straight to the grid, so Ctrl+C and Ctrl+V work without the grid having the focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(w.CycleGrid(mode), &press);
    }
    // The set values of the commands sent since the wire was cleared, without repeats.
    std::vector<int> setValues(int axis)
    {
        std::vector<int> values;
        for (const auto& f : commands(axis))
            values.push_back(std::int16_t(f.data[2] | f.data[3] << 8));
        return values;
    }
};

// Row 1 runs 800 rpm and row 2 -800 rpm, for 1000 ms each. The fixed 50 from field 4 must not
// appear while the cycle runs and has to come back when it is switched off.
TEST_F(TuningCycleWindowTest, AVelocityCycleStepsByTimeAndTheAxisFollows)
{
    connectOperational();
    TuningFrm& w = open(0);
    enter(w, 4, QStringLiteral("50"));
    enter(w, 5, QStringLiteral("100"));
    type(w, 0, 1, 1, QStringLiteral("800"));
    type(w, 0, 1, 2, QStringLiteral("1000"));
    type(w, 0, 2, 1, QStringLiteral("-800"));
    type(w, 0, 2, 2, QStringLiteral("1000"));
    ASSERT_EQ(w.settings().Mode0Grid[1].Vel, -800);
    ASSERT_EQ(w.CycleGrid(0)->item(0, 1)->text(), "v [rpm]");
    switchOn(w);
    // The cycle is switched on before the first tick with process data, so the first frame already
    // carries 800 and not 50.
    w.CycleOnChk(0)->click();
    ASSERT_EQ(w.settings().Mode0CycleRow, 1);
    chain->clearWire();

    run(w, 1000ms);
    EXPECT_EQ(setValues(0), std::vector<int>{800});
    EXPECT_NEAR(w.settings().RxPdoReply.ReplyVelocity, 800, 30);
    EXPECT_EQ(w.CycleGrid(0)->currentRow(), 1) << "the running row is selected";
    run(w, 1200ms);
    EXPECT_EQ(setValues(0), (std::vector<int>{800, -800}));
    EXPECT_NEAR(w.settings().RxPdoReply.ReplyVelocity, -800, 30);
    EXPECT_EQ(w.CycleGrid(0)->currentRow(), 2);
    // Row 3 has time 0: the cycle starts again at row 1.
    run(w, 1400ms);
    EXPECT_EQ(setValues(0), (std::vector<int>{800, -800, 800}));

    // Off: the fixed set value again.
    w.CycleOnChk(0)->click();
    run(w, 200ms);
    EXPECT_EQ(setValues(0).back(), 50);

    // On again, and the user comes back from another window: the cycle runs on at its row.
    w.CycleOnChk(0)->click();
    run(w, 200ms);
    ASSERT_EQ(setValues(0).back(), 800);
    const std::int32_t row = w.settings().Mode0CycleRow;
    w.Form_Activate();
    EXPECT_TRUE(w.CycleOnChk(0)->isChecked());
    EXPECT_EQ(w.settings().Mode0CycleRow, row);
    run(w, 1200ms);
    EXPECT_EQ(setValues(0).back(), -800);
    // A mode the device was given meanwhile is a change of mode: it ends the cycle.
    chain->node().withModule([](ServoModule& m) { m.dictionary().find(motionIndex(0), 0x01)->setNumber(1); });
    w.Form_Activate();
    EXPECT_FALSE(w.CycleOnChk(0)->isChecked());
    EXPECT_EQ(w.settings().Mode0CycleRow, 0);
}

TEST_F(TuningCycleWindowTest, APositionCycleStepsWhenThePositionIsReached)
{
    connectOperational(1);
    TuningFrm& w = open(0);
    enter(w, 9, QStringLiteral("2"));
    enter(w, 10, QStringLiteral("2"));
    enter(w, 11, QStringLiteral("30"));
    enter(w, 14, QStringLiteral("100"));
    enter(w, 12, QStringLiteral("100"));
    // To 100000 and back, each held 400 ms after the position is reached.
    for (const auto& [row, position] : {std::pair{1, "100000"}, std::pair{2, "0"}}) {
        type(w, 1, row, 1, QString::fromLatin1(position));
        type(w, 1, row, 2, QStringLiteral("600"));
        type(w, 1, row, 3, QStringLiteral("-400"));
    }
    switchOn(w);
    w.CycleOnChk(1)->click();
    std::vector<int> rows;
    std::vector<std::int32_t> positions;
    for (int tick = 0; tick < 40; ++tick) {
        run(w, 200ms);
        // A row is noted when it differs from the last one noted, together with the position at
        // that tick. So positions[1] is where the axis stood when row 1 ended, and positions[2]
        // where it stood when row 2 ended.
        if (rows.empty() || rows.back() != w.settings().Mode1CycleRow) {
            rows.push_back(w.settings().Mode1CycleRow);
            positions.push_back(w.settings().RxPdoReply.ReplyPosition);
        }
    }
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ((std::vector<int>(rows.begin(), rows.begin() + 4)), (std::vector<int>{1, 2, 3, 1}));
    // Each step came only after the axis stood at its position.
    EXPECT_NEAR(positions[1], 100000, 100);
    EXPECT_NEAR(positions[2], 0, 100);
}

TEST_F(TuningCycleWindowTest, AProfileCycleRunsTheStoredProfile)
{
    connectOperational(2);
    // Profile 1 of axis 0: one turn in 500 ms.
    chain->node().withModule([](ServoModule& m) {
        // Twelve zero bytes come first, then twelve bytes for each point: the position in four,
        // low byte first, then six zeros and the time in two. The second point is 65536 (00 00 01
        // 00) at 500 ms (F4 01).
        sim::vok::Bytes records(12, 0);
        for (const auto& [position, time] : {std::pair{0, 0}, std::pair{65536, 500}}) {
            for (int i = 0; i < 4; ++i)
                records.push_back(std::uint8_t(std::uint32_t(position) >> (8 * i)));
            records.insert(records.end(), {0, 0, 0, 0, 0, 0, std::uint8_t(time), std::uint8_t(time >> 8)});
        }
        m.dictionary().find(0x2012, 0x1F)->value = records;
        m.dictionary().find(0x2012, 0x12)->setNumber(1);
        m.dictionary().find(motionIndex(0), 0x08)->setNumber(40);
        m.dictionary().find(motionIndex(0), 0x03)->setNumber(100);
    });
    TuningFrm& w = open(0);
    enter(w, 18, QStringLiteral("100"));
    type(w, 2, 1, 1, QStringLiteral("1"));
    type(w, 2, 1, 2, QStringLiteral("100"));
    type(w, 2, 1, 3, QStringLiteral("-200"));
    switchOn(w);
    w.CycleOnChk(2)->click();
    chain->clearWire();
    run(w, 400ms);
    const auto& reply = w.settings().RxPdoReply;
    EXPECT_EQ(reply.NoProfile, 0);
    // 65536 counts in 500 ms are one turn in half a second, or 120 rpm; the limit of 30 leaves the
    // axis room to gain speed.
    EXPECT_GT(reply.ReplyVelocity, 30) << "under way towards the profile's 120 rpm";
    const auto sent = commands(0);
    ASSERT_FALSE(sent.empty());
    // Bits 4 and 5 of the first byte carry the profile number, so 0x10 is profile 1 and 0x30 would
    // be 3, the highest number a row can hold.
    EXPECT_EQ(sent.back().data[0] & 0x30, 0x10) << "profile 1 from the row";
    EXPECT_EQ(sent.back().data[2], 100);
    run(w, 1400ms);
    EXPECT_EQ(reply.PosOk, 255);
    EXPECT_NEAR(reply.ReplyPosition, 65536, 100);
    EXPECT_NE(w.settings().Mode2CycleRow, 0);
}

TEST_F(TuningCycleWindowTest, CopiedRowsPasteWithinTheRowStore)
{
    connectOperational();
    TuningFrm& w = open(0);
    w.ModeCbo()->setCurrentIndex(1);
    emit w.ModeCbo()->activated(1);
    type(w, 1, 2, 1, QStringLiteral("1000"));
    type(w, 1, 2, 2, QStringLiteral("500"));
    type(w, 1, 2, 3, QStringLiteral("2000"));
    type(w, 1, 3, 3, QStringLiteral("-500"));
    QTableWidget* grid = w.CycleGrid(1);
    grid->setCurrentCell(2, 1);
    // The current cell is where the copy starts and the selected range gives its end. The current
    // cell is set first, since setting it can change the selection.
    grid->setRangeSelected(QTableWidgetSelectionRange(2, 1, 3, 3), true);
    ctrl(w, 1, Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1000\t500\t2000\r\n0\t0\t-500\r\n");

    grid->setCurrentCell(10, 1);
    ctrl(w, 1, Qt::Key_V);
    EXPECT_EQ(w.settings().Mode1Grid[9].Pos, 1000);
    EXPECT_EQ(w.settings().Mode1Grid[10].T, -500) << "the spare row";
    EXPECT_EQ(grid->rowCount(), 12);
    EXPECT_EQ(grid->item(11, 3)->text(), "-500");

    // Fifty lines from there: nothing lands past the store.
    QString many;
    for (int i = 0; i < 50; ++i)
        many += QStringLiteral("%1\t1\t1\r\n").arg(i + 7);
    // The first line has 7 in column 1 and is the one line that finds a row when the text is
    // pasted at row 11.
    QGuiApplication::clipboard()->setText(many);
    grid->setCurrentCell(11, 1);
    ctrl(w, 1, Qt::Key_V);
    EXPECT_EQ(w.settings().Mode1Grid[10].Pos, 7);
    EXPECT_EQ(grid->rowCount(), 12);
    // The next activation shows rows 1 to 10 again.
    w.Form_Activate();
    EXPECT_EQ(grid->rowCount(), 11);
}

// Keys on each grid as the user presses them, through the cell editor.
TEST_F(TuningCycleWindowTest, KeySequencesOnEachGridEditThroughTheFloatingEditor)
{
    connectOperational();
    TuningFrm& w = open(0);
    // The keys start at row and column, and rowAfter and columnAfter say where the current cell
    // must be when they are done. The cell whose text is checked is named separately, because an
    // edit usually moves on from it.
    struct Case {
        const char* name;
        int mode;
        bool torque;
        int row, column;   // the grid's current cell before the keys
        const char* keys;
        int rowAfter, columnAfter;
        bool editorOpen;
        int shownRow, shownColumn;
        const char* shown;
        std::function<std::int32_t(const startup_tuning::TuningSettings&)> stored;
        std::int32_t value;
    };
    using S = startup_tuning::TuningSettings;
    // The cases share one window and run in order, and some build on earlier ones: Down stores the
    // 7 in row 4 that the Esc, Insert and Enter cases expect to find. In the first case, 800 and
    // Enter move from column 1 to column 2; 1000 and Enter then go on to row 2, since column 2 is
    // the last one in mode 0.
    const Case cases[] = {
        {"typed values go right, then to the next row", 0, false, 1, 1, "800E1000E", 2, 1, false, 1, 2, "1000",
         [](const S& s) { return s.Mode0Grid[0].Vel; }, 800},
        {"a torque is typed in percent", 0, true, 3, 1, "50E", 3, 2, false, 3, 1, "50.00",
         [](const S& s) { return s.Mode0Grid[2].Trq; }, 16384},
        {"a torque beyond 100 %", 0, true, 3, 1, "150E", 3, 2, false, 3, 1, "100.00",
         [](const S& s) { return s.Mode0Grid[2].Trq; }, 32767},
        {"Enter in the last cell of row 10 stays", 1, false, 10, 3, "5E", 10, 3, false, 10, 3, "5",
         [](const S& s) { return s.Mode1Grid[9].T; }, 5},
        {"Down commits and moves down", 1, false, 4, 1, "7D", 5, 1, false, 4, 1, "7",
         [](const S& s) { return s.Mode1Grid[3].Pos; }, 7},
        {"Esc keeps the cell", 1, false, 4, 1, "9X", 4, 1, false, 4, 1, "7",
         [](const S& s) { return s.Mode1Grid[3].Pos; }, 7},
        {"Insert opens the editor with the cell's text", 1, false, 4, 1, "IE", 4, 2, false, 4, 1, "7",
         [](const S& s) { return s.Mode1Grid[3].Pos; }, 7},
        {"Enter on the grid opens the editor and leaves it open", 1, false, 4, 1, "E", 4, 1, true, 4, 1, "7",
         [](const S& s) { return s.Mode1Grid[3].Pos; }, 7},
        {"Delete opens the editor empty", 1, false, 4, 1, "LE", 4, 2, false, 4, 1, "0",
         [](const S& s) { return s.Mode1Grid[3].Pos; }, 0},
        {"letters are not taken", 1, false, 6, 1, "a1a2E", 6, 2, false, 6, 1, "12",
         [](const S& s) { return s.Mode1Grid[5].Pos; }, 12},
        {"backspace opens the editor empty", 1, false, 6, 1, "BE", 6, 2, false, 6, 1, "0",
         [](const S& s) { return s.Mode1Grid[5].Pos; }, 0},
        {"a profile number 7 is stored as 3", 2, false, 3, 1, "7D", 4, 1, false, 3, 1, "3",
         [](const S& s) { return s.Mode2Grid[2].GridProfNum; }, 3},
        {"Up commits and moves up", 2, false, 3, 2, "40U", 2, 2, false, 3, 2, "40",
         [](const S& s) { return s.Mode2Grid[2].ProfScl; }, 40},
        {"Up stays in row 1; a negative scale is 0", 2, false, 1, 2, "-5U", 1, 2, false, 1, 2, "0",
         [](const S& s) { return s.Mode2Grid[0].ProfScl; }, 0},
        {"the header row does not edit", 2, false, 0, 1, "5E", 0, 1, false, 0, 1, "Prof num",
         [](const S& s) { return s.Mode2Grid[0].GridProfNum; }, 0},
        {"nor does the row-number column", 0, false, 2, 0, "5IL", 2, 0, false, 2, 0, "2",
         [](const S& s) { return s.Mode0Grid[1].Vel; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (w.settings().mode0veltrqmode != (c.torque ? 1 : 0)) {
            w.Mode0VelTrqCbo()->setCurrentIndex(c.torque ? 1 : 0);
            emit w.Mode0VelTrqCbo()->activated(c.torque ? 1 : 0);
        }
        w.ModeSSTab()->setCurrentIndex(c.mode);
        QTableWidget* grid = w.CycleGrid(c.mode);
        grid->setCurrentCell(c.row, c.column);
        keys(w, c.mode, QString::fromLatin1(c.keys));
        EXPECT_EQ(c.stored(w.settings()), c.value);
        EXPECT_EQ(grid->item(c.shownRow, c.shownColumn)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(grid->currentRow(), c.rowAfter);
        EXPECT_EQ(grid->currentColumn(), c.columnAfter);
        EXPECT_EQ(!w.CycleGridtxt(c.mode)->isHidden(), c.editorOpen);
        // An editor left open would commit its text when the next case moves the current cell; Esc
        // closes it without that.
        if (c.editorOpen)
            keys(w, c.mode, QStringLiteral("X"));
        EXPECT_TRUE(w.isVisible()) << "Esc in the editor does not close the window";
    }
}

TEST_F(TuningCycleWindowTest, TheEditorLiesOverItsCellAndTheOnBoxOverTheCornerCell)
{
    connectOperational();
    TuningFrm& w = open(0);
    w.resize(900, 900);
    for (int mode = 0; mode < TuningFrm::ModePageCount; ++mode) {
        SCOPED_TRACE(mode);
        w.ModeSSTab()->setCurrentIndex(mode);
        QApplication::processEvents();
        QTableWidget* grid = w.CycleGrid(mode);
        QLineEdit* editor = w.CycleGridtxt(mode);
        ASSERT_TRUE(editor->isHidden()) << "hidden while no cell is edited";
        grid->setCurrentCell(2, 2);
        QTest::keyClick(grid, '-');
        ASSERT_FALSE(editor->isHidden());
        const QRect cell = grid->visualItemRect(grid->item(2, 2));
        // The cell's rectangle is given in the coordinates of the grid's viewport, while the
        // editor is placed in those of its parent, so the corner is mapped before the two are
        // compared.
        EXPECT_EQ(editor->geometry(),
                  QRect(grid->viewport()->mapTo(editor->parentWidget(), cell.topLeft()), cell.size()));
        EXPECT_EQ(editor->text(), "-");
        // The cursor stands after the typed sign and nothing is selected, so the next digit is
        // added to the sign and does not replace it.
        EXPECT_EQ(editor->cursorPosition(), 1);
        EXPECT_FALSE(editor->hasSelectedText());
        QTest::keyClick(editor, Qt::Key_Escape);
        // Double-clicked, it opens with the cell's text selected.
        emit grid->cellDoubleClicked(2, 2);
        EXPECT_EQ(editor->text(), grid->item(2, 2)->text());
        // With the whole text selected, the first key typed replaces it, unlike when a typed
        // character opened the editor.
        EXPECT_EQ(editor->selectedText(), editor->text());
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(editor->isHidden());

        QCheckBox* on = w.CycleOnChk(mode);
        // As a child of the viewport, the box uses the same coordinates as the cells, so its
        // geometry can be compared with the corner cell's without mapping.
        EXPECT_EQ(on->parentWidget(), grid->viewport());
        EXPECT_EQ(on->geometry(), grid->visualItemRect(grid->item(0, 0)));
        EXPECT_GE(on->width(), on->sizeHint().width()) << "the caption is not clipped";
        EXPECT_GE(on->height(), on->sizeHint().height());
        EXPECT_TRUE(on->isVisible());
        // The data columns share the rest of the grid's width.
        const int rest = grid->viewport()->width() - grid->columnWidth(0);
        for (int column = 1; column < grid->columnCount(); ++column)
            EXPECT_NEAR(grid->columnWidth(column), rest / (grid->columnCount() - 1), 1);
    }
    w.ModeSSTab()->setCurrentIndex(0);
    QTest::mouseClick(w.CycleOnChk(0), Qt::LeftButton);
    EXPECT_EQ(w.settings().Mode0CycleRow, 1);

    // The mouse over a grid names it in the status panel.
    window->panel("Status")->setText(QString());
    QWidget* cells = w.CycleGrid(0)->viewport();
    // A point near the lower right corner of the viewport, away from the box that lies over the
    // corner cell at the upper left.
    const QPointF at(cells->width() - 5, cells->height() - 5);
    QMouseEvent move(QEvent::MouseMove, at, cells->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cells, &move);
    EXPECT_EQ(window->panel("Status")->text(), "Cycle grid");
}

// An open edit must not be lost when something else moves on. The test ends it without Enter in
// three ways: the current cell changes, the window is activated again, and a running cycle selects
// its own row.
TEST_F(TuningCycleWindowTest, MovingTheCurrentCellOrTheStepCommitsAnOpenEdit)
{
    connectOperational();
    TuningFrm& w = open(0);
    QTableWidget* grid = w.CycleGrid(0);
    // The user moves to another cell while editing.
    grid->setCurrentCell(1, 1);
    keys(w, 0, QStringLiteral("300"));
    // Moving to row 5 must store the 300 in the cell where the edit began, row 1, and not in the
    // new current cell.
    grid->setCurrentCell(5, 2);
    EXPECT_EQ(w.settings().Mode0Grid[0].Vel, 300);
    EXPECT_EQ(grid->item(1, 1)->text(), "300");
    EXPECT_TRUE(w.CycleGridtxt(0)->isHidden());
    type(w, 0, 1, 2, QStringLiteral("400"));
    // The window activated again: the editor goes and its edit is kept.
    grid->setCurrentCell(4, 2);
    keys(w, 0, QStringLiteral("35"));
    w.Form_Activate();
    EXPECT_TRUE(w.CycleGridtxt(0)->isHidden());
    EXPECT_EQ(w.settings().Mode0Grid[3].VelT, 35);
    EXPECT_EQ(grid->item(4, 2)->text(), "35");

    // A running cycle selects its row: the edit ends there.
    switchOn(w);
    grid->setCurrentCell(3, 1);
    keys(w, 0, QStringLiteral("-250"));
    w.CycleOnChk(0)->click();
    run(w, 200ms);
    EXPECT_EQ(w.settings().Mode0Grid[2].Vel, -250);
    EXPECT_TRUE(w.CycleGridtxt(0)->isHidden());
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    // The selected row copies whole, row number first; pasted from there the
    // first field of a line stays the row number.
    ctrl(w, 0, Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1\t300\t400\r\n");
    w.CycleOnChk(0)->click();
    QGuiApplication::clipboard()->setText(QStringLiteral("9\t111\t222\r\n"));
    ctrl(w, 0, Qt::Key_V);
    EXPECT_EQ(w.settings().Mode0Grid[0].Vel, 111);
    EXPECT_EQ(w.settings().Mode0Grid[0].VelT, 222);
    EXPECT_EQ(grid->item(1, 0)->text(), "1");
}

TEST_F(TuningCycleWindowTest, AltArrowsLeaveTheGridAndPlainArrowsMoveItsCell)
{
    connectOperational();
    TuningFrm& w = open(0);
    QTableWidget* grid = w.CycleGrid(0);
    grid->setFocus();
    grid->setCurrentCell(4, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 5);
    // focusWidget names the child that the window last gave the focus to, so this check works
    // without the window being active.
    EXPECT_EQ(w.focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w.focusWidget(), grid) << "Ctrl+arrow is not the grids' focus key";
    // Read after Ctrl+Up, which may have moved the current cell; it is Alt+Up that must leave the
    // cell where it is.
    const int row = grid->currentRow();
    QTest::keyClick(grid, Qt::Key_Up, Qt::AltModifier);
    EXPECT_NE(w.focusWidget(), grid);
    EXPECT_EQ(grid->currentRow(), row) << "the key left with the focus";
}

TEST_F(TuningCycleWindowTest, TheFocusLeavingTheEditorCommitsIt)
{
    connectOperational();
    TuningFrm& w = open(0);
    window->activateWindow();
    // hasFocus is true only in an active window, so the checks below would mean nothing without
    // the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTableWidget* grid = w.CycleGrid(0);
    grid->setFocus();
    grid->setCurrentCell(2, 1);
    keys(w, 0, QStringLiteral("77"));
    ASSERT_TRUE(w.CycleGridtxt(0)->hasFocus());
    w.Txt(5)->setFocus();
    EXPECT_EQ(w.settings().Mode0Grid[1].Vel, 77);
    EXPECT_TRUE(w.CycleGridtxt(0)->isHidden());
    EXPECT_TRUE(w.Txt(5)->hasFocus()) << "the control the user went to keeps the focus";
    EXPECT_EQ(grid->item(2, 1)->text(), "77");

    // Scrolling the grid gives it the focus, which ends an edit: a pasted
    // row 11 makes a grid with room for ten rows scroll.
    grid->setFixedHeight(grid->minimumHeight());
    QApplication::processEvents();
    QGuiApplication::clipboard()->setText(QStringLiteral("1\t1\r\n2\t2\r\n"));
    grid->setFocus();
    grid->setCurrentCell(10, 1);
    // Two lines from row 10 fill rows 10 and 11, one row more than the fixed height shows, so the
    // scroll bar gets a range.
    ctrl(w, 0, Qt::Key_V);
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 0);
    grid->verticalScrollBar()->setValue(0);
    grid->setCurrentCell(3, 2);
    keys(w, 0, QStringLiteral("44"));
    ASSERT_TRUE(w.CycleGridtxt(0)->hasFocus());
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(w.settings().Mode0Grid[2].VelT, 44);
    EXPECT_TRUE(w.CycleGridtxt(0)->isHidden());
}

TEST_F(TuningCycleWindowTest, TheWindowFitsTheMainWindowAndShowsTheWholeGrid)
{
    connectOperational();
    window->resize(1024, 720);   // the main window's first size
    TuningFrm& w = open(0);
    QApplication::processEvents();
    // The main window holds the tuning window in a QMdiSubWindow, whose frame includes the title
    // bar, and it is this frame that has to fit.
    auto* frame = qobject_cast<QMdiSubWindow*>(w.parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_LE(frame->frameGeometry().bottom(), window->mdiArea()->viewport()->height());
    EXPECT_LE(frame->frameGeometry().right(), window->mdiArea()->viewport()->width());
    for (int mode = 0; mode < TuningFrm::ModePageCount; ++mode) {
        SCOPED_TRACE(mode);
        w.ModeSSTab()->setCurrentIndex(mode);
        QApplication::processEvents();
        QTableWidget* grid = w.CycleGrid(mode);
        EXPECT_LE(grid->rowViewportPosition(10) + grid->rowHeight(10), grid->viewport()->height())
            << "row 10 shows without scrolling";
        EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0);
    }
    // The lamps of every mode and their captions show whole, apart from each other.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        w.ModeCbo()->setCurrentIndex(mode);
        emit w.ModeCbo()->activated(mode);
        QApplication::processEvents();
        std::vector<QRect> shown;
        for (int i = 0; i < TuningFrm::LedCount; ++i) {
            if (w.LEDLbl(i)->isHidden())
                continue;
            EXPECT_GE(w.LEDLbl(i)->width(), w.LEDLbl(i)->sizeHint().width()) << w.LEDLbl(i)->text().toStdString();
            // A lamp and its caption count as one place. Each place is compared with those noted
            // before it, so each pair is tested once.
            const QRect place = w.LEDLbl(i)->geometry().united(w.LED(i)->geometry());
            for (const QRect& other : shown)
                EXPECT_FALSE(place.intersects(other)) << w.LEDLbl(i)->text().toStdString();
            shown.push_back(place);
        }
        EXPECT_EQ(shown.size(), 5u);
    }
}

} // namespace
} // namespace korvane::test
