// The parameter transfers of the composed program while a window drives an
// axis of the simulated module: what that window holds for the axis (the
// tuning window's values, the start-up window's mode of an axis it has on
// and its load-level scales while it holds the protection off) is neither
// overwritten by Update > Send, nor stored by a Store, nor taken from an
// upload with the window's temporary sign.
#include "driven_axis_fixture.h"

#include "comm/com_setup.h"
#include "comm/device_commands.h"
#include "comm/held_objects.h"
#include "comm/owed_to_modules.h"
#include "comm/sdo_error_list.h"
#include "comm/windows/nmt_command_window.h"
#include "shell/core/option_flags.h"
#include "shell/core/sdo_error_kinds.h"
#include "shell/core/workspace_file.h"
#include "shell/core/text_tables.h"
#include "shell/forms/device_commands.h"
#include "shell/ui/choice_combo_box.h"
#include "sim/module/abort_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QPushButton>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;
using shell::MsgResult;
using startup_tuning::TuningFrm;
using startup_tuning::VOKStartupFrm;

using ObjectRef = std::pair<int, int>;   // index, subindex

constexpr int kTorqueBox = 10;   // the torque set value of axis 1's start-up frame
constexpr int kModeSub = 0x15;
constexpr std::uint16_t kMotionIndex = 0x2011;
constexpr int kCommandSub = 0x04;
constexpr int kPGainSub = 0x0C;
constexpr int kDriveScaleSub = 0x16;
constexpr int kMotorScaleSub = 0x17;
constexpr int kBrakeOpenSub = 0x18;
constexpr std::uint16_t kNextAxisSetIndex = 0x2020;

ObjectRef objectOf(std::int32_t key) { return {(key >> 8) & 0xFFFF, key & 0xFF}; }

class HeldObjectsTest : public DrivenAxisTest {
protected:
    void SetUp() override
    {
        DrivenAxisTest::SetUp();
        shell::installDeviceCommands(&comm::deviceCommands());
    }
    void TearDown() override
    {
        shell::installDeviceCommands(nullptr);
        DrivenAxisTest::TearDown();
    }

    // Axis 1 on in the start-up window's torque mode at 1 %, its load-level
    // protection off ("(D)isabled" ticked), process data on.
    VOKStartupFrm& torqueUnprotectedInStartupWindow()
    {
        VOKStartupFrm& w = openStartupWindow();
        start(w);
        w.AxisOpt(kBase)->click();   // torque mode
        type(w, kTorqueBox, QStringLiteral("1"));
        w.LoadLevelProtectionChk(kBase)->click();
        w.PDOOnChk(kAxis)->click();
        w.OnChk(kBase)->click();
        runStartupTimers(*chain, w, 5);
        EXPECT_TRUE(moduleEnabled());
        EXPECT_EQ(odNumber(kSetIndex, kModeSub), 1) << "torque mode";
        EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "protection off";
        return w;
    }
    // Axis 1 driven by its tuning window in a torque command of 1 % with P-gain 20.
    TuningFrm& torqueInTuningWindow()
    {
        TuningFrm& w = axisOnInTuningWindow();
        w.Mode0VelTrqCbo()->setCurrentIndex(1);
        emit w.Mode0VelTrqCbo()->activated(1);
        w.Txt(4)->setText(QStringLiteral("1"));
        w.Txt_LostFocus(4);
        w.Txt(2)->setText(QStringLiteral("20"));
        w.Txt_LostFocus(2);
        for (int tick = 0; tick < 2; ++tick) {
            chain->step(200ms);
            w.PLCTimer_Timer();
        }
        chain->settle();
        EXPECT_TRUE(moduleEnabled());
        EXPECT_EQ(odNumber(kSetIndex, kModeSub), 1) << "torque command";
        EXPECT_EQ(odNumber(kSetIndex, kPGainSub), 20);
        return w;
    }

    // Update > Send (F5) and Update > Receive (F7).
    void send() { window->menuEntry(shell::MenuSend)->trigger(); }
    void receive() { window->menuEntry(shell::MenuReceive)->trigger(); }
    // A Send now writes no negative load scale and leaves the protection on.
    void sendWritesNoNegativeScale()
    {
        chain->clearWire();
        send();
        chain->settle();
        for (const auto& [object, value] : sdoWrites()) {
            if (object.second == kDriveScaleSub || object.second == kMotorScaleSub) {
                EXPECT_GE(value, 0) << std::hex << object.first << ":" << object.second;
            }
        }
        EXPECT_TRUE(protectionOn());
    }

    // The objects the adapter began to write since the wire was cleared, with the value of an expedited write.
    std::vector<std::pair<ObjectRef, std::int32_t>> sdoWrites()
    {
        std::vector<std::pair<ObjectRef, std::int32_t>> writes;
        for (const WireEntry& e : chain->wire()) {
            const auto& d = e.frame.data;
            if (e.fromAdapter && !e.frame.remote && e.frame.id == 0x601 && (d[0] & 0xE0) == 0x20)
                writes.push_back({{d[1] | d[2] << 8, d[3]},
                                  static_cast<std::int32_t>(d[4] | d[5] << 8 | d[6] << 16 | std::uint32_t(d[7]) << 24)});
        }
        return writes;
    }
    bool written(const ObjectRef& object)
    {
        for (const auto& [ref, value] : sdoWrites())
            if (ref == object)
                return true;
        return false;
    }
    // The communication window's Store All.
    void storeAll()
    {
        window->menuEntry(shell::MenuCommunication)->trigger();
        QApplication::processEvents();
        auto* button = window->form(shell::FormId::VOKComFrm)->widget()->findChild<QPushButton*>(QStringLiteral("StoreAllBtn"));
        ASSERT_NE(button, nullptr);
        button->click();
        chain->settle();
    }
    // The program's forced polls, `passes` of them.
    void polls(int passes)
    {
        for (int pass = 0; pass < passes; ++pass) {
            chain->step(110ms);
            monitor::devicePoll().PollDevice(true);
        }
        window->RefreshMonitor();
    }
    // The texts of the message boxes shown since the UI was cleared.
    std::vector<QString> messageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& m : ui.messages())
            texts.push_back(m.text);
        return texts;
    }
    // A bit rate taken in Communication Setup.
    void chooseBitRate(int kBaud)
    {
        auto* rates = window->ensureForm(shell::FormId::ComFrm).widget()->findChild<shell::ChoiceComboBox*>(
            QStringLiteral("CANBaudrateCbo"));
        ASSERT_NE(rates, nullptr);
        rates->setCurrentIndex(comm::BaudEntryOf(kBaud));
        emit rates->choiceTaken(comm::BaudEntryOf(kBaud));
    }
    // Every box shown from now on answered as a user who lets the program go on:
    // Ignore at "may still be enabled", OK or Yes at any other.
    void answerEveryBoxGoingOn(int boxes)
    {
        for (int box = 0; box < boxes; ++box)
            ui.answerMessage([](const shell::MessageRequest& r) {
                switch (r.buttons) {
                case shell::MsgButtons::RetryIgnoreCancel: return MsgResult::Ignore;
                case shell::MsgButtons::YesNo:
                case shell::MsgButtons::YesNoCancel: return MsgResult::Yes;
                default: return MsgResult::Ok;
                }
            });
    }
    // Axis 1's protection switched off in the start-up window of a started node.
    VOKStartupFrm& unprotectedInStartupWindow()
    {
        VOKStartupFrm& w = openStartupWindow();
        start(w);
        w.LoadLevelProtectionChk(kBase)->click();
        EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "protection off";
        return w;
    }
};

// --- Send under a driving window -----------------------------------------

enum class Driver { TuningWindow, StartupWindowTorqueUnprotected };
enum class Image { EqualToWorkspace, UploadedWithoutActualize };

struct SendCase {
    Driver driver;
    Image image;
};

std::string caseName(const SendCase& c)
{
    return std::string(c.driver == Driver::TuningWindow ? "TuningWindow" : "StartupWindowTorqueUnprotected")
        + (c.image == Image::EqualToWorkspace ? "_WorkspaceEqualToTheDeviceImage" : "_DeviceImageUploadedWithoutActualize");
}

void PrintTo(const SendCase& c, std::ostream* os) { *os << caseName(c); }

class SendUnderDriveTest : public HeldObjectsTest, public testing::WithParamInterface<SendCase> {};

TEST_P(SendUnderDriveTest, TheDrivenAxisKeepsWhatItsWindowHoldsAndEveryOtherRowIsWritten)
{
    const SendCase c = GetParam();
    TuningFrm* tuning = nullptr;
    VOKStartupFrm* startup = nullptr;
    if (c.driver == Driver::TuningWindow)
        tuning = &torqueInTuningWindow();
    else
        startup = &torqueUnprotectedInStartupWindow();
    ASSERT_FALSE(HasFailure());

    // Edits of the axis window: the driven axis's load scales, brake time and
    // command value, the next axis's P-gain.
    shell::AxisData& driven = shell::model().WorkspaceAxes[kAxis];
    driven.VelocityTorqueCom = 1500;
    driven.DriveLLScaleFactor = 1200;
    driven.MotorLLScaleFactor = 1200;
    driven.BrakeReleaseOpenTime = 50;
    shell::model().WorkspaceAxes[kAxis + 1].VelocityControlPGain = 7;
    // The user value rows written at the download's end: the driven axis's mode and the next axis's brake time.
    shell::ModelData& m = shell::model();
    m.UserParReWrite.renew(2);
    m.UserParReWriteDevice.renew(2);
    const std::pair<std::int32_t, double> userRows[] = {{0x201015, 0.0}, {0x202018, 30.0}};
    for (int i = 0; i < 2; ++i) {
        m.UserParReWrite[i].Index = userRows[i].first;
        m.UserParReWrite[i].Safety = 1;
        m.UserParReWrite[i].Value = userRows[i].second;
        m.UserParReWriteDevice[i].Value = static_cast<double>(odNumber(
            static_cast<std::uint16_t>(objectOf(userRows[i].first).first), static_cast<std::uint8_t>(userRows[i].first & 0xFF)));
    }
    if (c.image == Image::UploadedWithoutActualize) {
        receive();
        ASSERT_TRUE(shell::shared().Online);
        EXPECT_EQ(shell::model().DeviceAxes[kAxis].VelocityTorqueMode, 1) << "the module's mode in the device image";
    }
    window->RefreshMonitor();   // a display tick: the tuning window's values into the device image

    const std::vector<comm::HeldObject> held = comm::heldObjects().heldOf(kAxis);
    std::map<std::int32_t, std::int64_t> before;
    for (const comm::HeldObject& h : held)
        before[h.key] = odNumber(static_cast<std::uint16_t>(objectOf(h.key).first),
                                 static_cast<std::uint8_t>(objectOf(h.key).second));
    EXPECT_TRUE(before.count(kSetIndex << 8 | kModeSub)) << "the mode is the window's";
    EXPECT_TRUE(before.count(kMotionIndex << 8 | kCommandSub)) << "so is the command object";
    EXPECT_EQ(comm::heldObjects().heldOf(kAxis + 1), std::vector<comm::HeldObject>{}) << "nothing drives axis 2";
    comm::ClearSdoErrorList();
    ui.clear();
    chain->clearWire();

    send();
    chain->settle();

    for (const auto& [key, value] : before) {
        SCOPED_TRACE(key);
        const ObjectRef object = objectOf(key);
        EXPECT_EQ(odNumber(static_cast<std::uint16_t>(object.first), static_cast<std::uint8_t>(object.second)), value);
        EXPECT_FALSE(written(object)) << "not overwritten";
    }
    EXPECT_EQ(odNumber(kSetIndex, kModeSub), 1) << "the torque command runs on";
    if (tuning) {
        EXPECT_EQ(odNumber(kSetIndex, kPGainSub), 20);
        EXPECT_EQ(tuning->Mode0VelTrqCbo()->currentText(), QStringLiteral("Torque command"));
        EXPECT_EQ(tuning->Txt(2)->text(), QStringLiteral("20"));
        EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), 1200) << "the load scales are not the tuning window's";
    } else {
        EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "the protection stays off, as the window shows";
        EXPECT_EQ(odNumber(kSetIndex, kMotorScaleSub), -1000);
        EXPECT_TRUE(startup->LoadLevelProtectionChk(kBase)->isChecked());
        EXPECT_TRUE(startup->AxisOpt(kBase)->isChecked());
        EXPECT_TRUE(startup->OnChk(kBase)->isChecked());
    }
    EXPECT_EQ(odNumber(kSetIndex, kBrakeOpenSub), 50) << "the driven axis's other rows are written";
    EXPECT_EQ(odNumber(kNextAxisSetIndex, kPGainSub), 7) << "the other axes are written";
    EXPECT_EQ(odNumber(kNextAxisSetIndex, kBrakeOpenSub), 30) << "so are the other user value rows";
    EXPECT_TRUE(moduleEnabled());

    // The error list names each row kept, with the reason of its window.
    std::set<std::int32_t> kept;
    for (const comm::SdoErrorEntry& e : errors()) {
        if (e.Code < comm::KeptForTuningWindow || e.Code > comm::KeptForStartupCommand)
            continue;
        kept.insert(e.ObjectKey);
        const auto it = std::find_if(held.begin(), held.end(), [&](const auto& h) { return h.key == e.ObjectKey; });
        ASSERT_NE(it, held.end()) << std::hex << e.ObjectKey << " is listed but not held";
        EXPECT_EQ(e.Code, comm::keptCode(it->by)) << std::hex << e.ObjectKey;
        EXPECT_EQ(e.Kind, shell::SdoErrorWrite);
    }
    if (tuning) {
        // Among the rows differing from the window's values: its command choice and value, and P-gain.
        const std::set<std::int32_t> commandAndGain{0x201015, 0x20100C, 0x201104};
        EXPECT_TRUE(std::includes(kept.begin(), kept.end(), commandAndGain.begin(), commandAndGain.end()));
    } else {
        // The mode at least as the user value row; the scales and the command value as the axis window edited them.
        EXPECT_EQ(kept, (std::set<std::int32_t>{0x201015, 0x201016, 0x201017, 0x201104}));
    }
    EXPECT_EQ(messageTexts(), std::vector<QString>{});
}

INSTANTIATE_TEST_SUITE_P(
    DriversAndImages, SendUnderDriveTest,
    testing::Values(SendCase{Driver::TuningWindow, Image::EqualToWorkspace},
                    SendCase{Driver::TuningWindow, Image::UploadedWithoutActualize},
                    SendCase{Driver::StartupWindowTorqueUnprotected, Image::EqualToWorkspace},
                    SendCase{Driver::StartupWindowTorqueUnprotected, Image::UploadedWithoutActualize}),
    [](const testing::TestParamInfo<SendCase>& info) { return caseName(info.param); });

// --- Store with the protection held off ----------------------------------

enum class Button { Store, StoreAll, Restore };

struct StoreCase {
    const char* name;
    const char* item;   // the entry of "Select Parameter"; none for Store All
    Button button;
    bool protectionOff;
    bool refused;
    ObjectRef signature;   // written when not refused
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class StoreWithProtectionOffTest : public HeldObjectsTest, public testing::WithParamInterface<StoreCase> {};

TEST_P(StoreWithProtectionOffTest, WhatHoldsTheNegativeScalesIsRefusedAndWritesNothing)
{
    const StoreCase c = GetParam();
    VOKStartupFrm& startup = openStartupWindow();
    start(startup);
    if (c.protectionOff) {
        startup.LoadLevelProtectionChk(kBase)->click();
        ASSERT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000);
    }
    window->menuEntry(shell::MenuCommunication)->trigger();
    QApplication::processEvents();   // its activation fills the list
    QWidget* com = window->form(shell::FormId::VOKComFrm)->widget();
    if (c.item) {
        auto* list = com->findChild<QComboBox*>(QStringLiteral("StoreRestoreCbo"));
        ASSERT_NE(list, nullptr);
        const int entry = list->findText(QString::fromLatin1(c.item));
        QStringList offered;
        for (int i = 0; i < list->count(); ++i)
            offered << list->itemText(i);
        ASSERT_GE(entry, 0) << c.item << " among " << offered.join(u'|').toStdString();
        list->setCurrentIndex(entry);
        emit list->activated(entry);
    }
    const char* button = c.button == Button::Store ? "StoreBtn" : c.button == Button::StoreAll ? "StoreAllBtn" : "RestoreBtn";
    auto* pressed = com->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(pressed, nullptr);
    const Memory memoryBefore = memory();
    const std::int64_t dateBefore = odNumber(0x1020, 1);
    const std::int64_t timeBefore = odNumber(0x1020, 2);
    ui.clear();
    chain->clearWire();

    pressed->click();
    chain->settle();

    if (c.refused) {
        EXPECT_EQ(sdoWrites().size(), 0u) << "no date, no time, no signature";
        EXPECT_EQ(memory(), memoryBefore);
        EXPECT_EQ(odNumber(0x1020, 1), dateBefore);
        EXPECT_EQ(odNumber(0x1020, 2), timeBefore);
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_TRUE(refusesTheStoreOfAxis1(ui.messages()[0].text)) << ui.messages()[0].text.toStdString();
    } else {
        EXPECT_TRUE(written(c.signature));
        EXPECT_EQ(messageTexts(), std::vector<QString>{});
        if (c.button == Button::Store && c.item && std::string(c.item) == "all parameters") {
            EXPECT_EQ(stored(memory(), kSetIndex, kDriveScaleSub), 1000) << "the module keeps its protection";
        }
    }
    EXPECT_FALSE(stored(memory(), kSetIndex, kDriveScaleSub).value_or(0) < 0) << "no negative scale in the memory";
    EXPECT_EQ(startup.LoadLevelProtectionChk(kBase)->isChecked(), c.protectionOff);
}

INSTANTIATE_TEST_SUITE_P(
    Items, StoreWithProtectionOffTest,
    testing::Values(
        StoreCase{"StoreAll", nullptr, Button::StoreAll, true, true, {}},
        StoreCase{"AllParameters", "all parameters", Button::Store, true, true, {}},
        StoreCase{"ApplicationParameters", "application parameters", Button::Store, true, true, {}},
        StoreCase{"Axis1Parameters", "  Axis1 parameters", Button::Store, true, true, {}},
        StoreCase{"CommunicationParameters", "communication parameters", Button::Store, true, false, {0x1010, 2}},
        StoreCase{"ModulParameters", "  Modul parameters", Button::Store, true, false, {0x1010, 4}},
        StoreCase{"Axis2Parameters", "  Axis2 parameters", Button::Store, true, false, {0x1010, 6}},
        StoreCase{"RestoreAllParameters", "all parameters", Button::Restore, true, false, {0x1011, 1}},
        StoreCase{"AllParametersWithTheProtectionOn", "all parameters", Button::Store, false, false, {0x1010, 1}}),
    [](const testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// The start-up window closed while another station holds the bus cannot put
// a protection it switched off back, and says so. Once the bus is free, a
// store of that axis's parameters first gives the module its protection back,
// so its memory keeps no negative scale; while the module still cannot be
// reached, the store is refused.
class OwedProtectionTest : public HeldObjectsTest, public testing::WithParamInterface<bool> {};

TEST_P(OwedProtectionTest, AStoreAfterAClosedWindowLeftTheProtectionOffGivesItBackFirst)
{
    const bool moduleAnswers = GetParam();
    VOKStartupFrm& startup = unprotectedInStartupWindow();
    ASSERT_FALSE(HasFailure());
    chain->bus().hold(true);
    ui.answerMessage(MsgResult::Ok);   // "Could not set the Load Level Protection!"
    startup.closeWindow();
    QApplication::processEvents();
    ASSERT_FALSE(startup.Active());
    chain->bus().hold(false);
    ASSERT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "the module still has it off";
    if (!moduleAnswers) {
        setFault(kSetIndex, kDriveScaleSub, {sim::vok::SdoFault::Kind::Silence});
        setFault(kSetIndex, kMotorScaleSub, {sim::vok::SdoFault::Kind::Silence});
    }

    ui.clear();
    store(QStringLiteral("  Axis1 parameters"));

    EXPECT_FALSE(stored(memory(), kSetIndex, kDriveScaleSub).value_or(0) < 0) << "no negative scale in the memory";
    if (moduleAnswers) {
        EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), 1000) << "given back before the store";
        EXPECT_EQ(odNumber(kSetIndex, kMotorScaleSub), 1000);
        EXPECT_TRUE(written({0x1010, 5})) << "then stored";
    } else {
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_TRUE(refusesTheStoreOfAxis1(ui.messages()[0].text)) << ui.messages()[0].text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Module, OwedProtectionTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Answers" : "Silent"; });

TEST_F(HeldObjectsTest, SendSkipsTheStoreOfANewTypeOnAnAxisWhoseProtectionIsHeldOff)
{
    comm::installTypeFileDownloads({});   // the module takes no type file
    unprotectedInStartupWindow();
    ASSERT_FALSE(HasFailure());
    shell::model().WorkspaceAxes[kAxis].MotorType = QStringLiteral("Another motor");
    shell::model().WorkspaceAxes[kAxis + 1].MotorType = QStringLiteral("Another motor");
    const Memory memoryBefore = memory();
    ui.clear();
    chain->clearWire();

    send();
    chain->settle();

    EXPECT_FALSE(written({0x1010, 5})) << "axis 1 holds its protection off";
    EXPECT_TRUE(written({0x1010, 6})) << "axis 2's type is stored";
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_TRUE(refusesTheStoreOfAxis1(ui.messages()[0].text)) << ui.messages()[0].text.toStdString();
    const Memory memoryAfter = memory();
    for (std::uint8_t sub = 1; sub <= 0x1C; ++sub)
        EXPECT_EQ(stored(memoryAfter, kSetIndex, sub), stored(memoryBefore, kSetIndex, sub)) << "axis 1's sub " << int(sub);
    EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "the window still holds it off";
}

// --- A reset node under a protection held off -------------------------------

// Extras > Operational Mode, every node, "Reset Node", Yes, while the
// start-up window holds axis 1's protection off. The adapter taking the
// frame shows no reset: at the module's rate the module resets; with the
// driven module silent another node acknowledges it. (Another bit rate
// chosen first closes the window, which gives the protection back before the
// adapter moves: ProtectionUnderMoveTest.) Either way the window holds the protection
// until the module took it back, so that a Store afterwards keeps no
// negative scale in the module's memory.
enum class ResetRoad { AtTheModulesRate, DrivenModuleSilent };

class ResetUnderProtectionOffTest : public HeldObjectsTest, public testing::WithParamInterface<ResetRoad> {
protected:
    void SetUp() override
    {
        HeldObjectsTest::SetUp();
        otherModules = {ModuleDescription{.node = 2}};
    }
    void resetEveryNode()
    {
        window->menuEntry(QStringLiteral("OPMODE"))->trigger();
        QApplication::processEvents();
        auto* dialog = dynamic_cast<comm::OPModeFrm*>(window->form(shell::FormId::OPModeFrm));
        ASSERT_NE(dialog, nullptr);
        dialog->AllNodeChk()->setChecked(true);
        ui.answerMessage(MsgResult::Yes);
        dialog->OPBtn(3)->click();
        chain->step(110ms);
        monitor::devicePoll().PollDevice(false);   // sends it, waits, reconnects
    }
};

TEST_P(ResetUnderProtectionOffTest, TheWindowHoldsTheProtectionUntilTheModuleTookItBack)
{
    const ResetRoad road = GetParam();
    VOKStartupFrm& startup = unprotectedInStartupWindow();
    ASSERT_FALSE(HasFailure());
    if (road == ResetRoad::DrivenModuleSilent)
        chain->node().setSilent(true);
    chain->clearWire();

    resetEveryNode();

    const bool moduleReset = road == ResetRoad::AtTheModulesRate;
    EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), moduleReset ? 1000 : -1000) << "whether the module reset";
    EXPECT_TRUE(comm::protectionHeldOff(kAxis)) << "held until the module takes it back";
    EXPECT_TRUE(startup.LoadLevelProtectionChk(kBase)->isChecked());
    if (road == ResetRoad::DrivenModuleSilent) {
        chain->node().setSilent(false);
        receive();
    } else if (!shell::shared().Online) {
        receive();
    }
    ASSERT_TRUE(shell::shared().Online);
    runStartupTimers(*chain, startup, 3);
    EXPECT_TRUE(protectionOn()) << "written back by the window";
    EXPECT_FALSE(comm::protectionHeldOff(kAxis));
    EXPECT_FALSE(startup.LoadLevelProtectionChk(kBase)->isChecked());

    ui.clear();
    chain->clearWire();
    store(QStringLiteral("  Axis1 parameters"));
    EXPECT_TRUE(written({0x1010, 5}));
    EXPECT_EQ(stored(memory(), kSetIndex, kDriveScaleSub), 1000) << "the module's memory keeps its protection";
    EXPECT_EQ(stored(memory(), kSetIndex, kMotorScaleSub), 1000);
}

INSTANTIATE_TEST_SUITE_P(Roads, ResetUnderProtectionOffTest,
                         testing::Values(ResetRoad::AtTheModulesRate, ResetRoad::DrivenModuleSilent),
                         [](const testing::TestParamInfo<ResetRoad>& info) {
                             switch (info.param) {
                             case ResetRoad::AtTheModulesRate: return std::string("AtTheModulesRate");
                             case ResetRoad::DrivenModuleSilent: return std::string("DrivenModuleSilent");
                             }
                             return std::string();
                         });

// --- A store through a user value row ----------------------------------------

// Update > Send with read-writeable user value rows that write the store
// signature to 0x1010 while the start-up window holds axis 1's protection
// off: a row whose store takes axis 1 is kept and listed as kept, the Store's
// message shows once, and every other row is written.
struct UserStoreRow {
    int sub;
    QVariant value;
    std::int32_t type;   // 1: text
    bool refused;
};

struct UserStoreCase {
    const char* name;
    std::vector<UserStoreRow> rows;
};

void PrintTo(const UserStoreCase& c, std::ostream* os) { *os << c.name; }

class UserValueStoreTest : public HeldObjectsTest, public testing::WithParamInterface<UserStoreCase> {};

TEST_P(UserValueStoreTest, ARowThatWouldStoreTheProtectionOffIsKept)
{
    const UserStoreCase c = GetParam();
    unprotectedInStartupWindow();
    ASSERT_FALSE(HasFailure());
    shell::ModelData& m = shell::model();
    const int n = static_cast<int>(c.rows.size());
    m.UserParReWrite.renew(n);
    m.UserParReWriteDevice.renew(n);
    for (int i = 0; i < n; ++i) {
        const UserStoreRow& row = c.rows[static_cast<std::size_t>(i)];
        m.UserParReWrite[i].Index = 0x101000 + row.sub;
        m.UserParReWrite[i].Safety = 1;
        m.UserParReWrite[i].Type = row.type;
        m.UserParReWrite[i].Value = row.value;
        m.UserParReWriteDevice[i].Value = row.type == 1 ? QVariant(QString()) : QVariant(1.0);
    }
    comm::ClearSdoErrorList();
    ui.clear();
    chain->clearWire();

    send();
    chain->settle();

    bool anyRefused = false;
    for (const UserStoreRow& row : c.rows) {
        SCOPED_TRACE(row.sub);
        const std::vector<comm::SdoErrorEntry> listed = errors();
        const bool kept = std::any_of(listed.begin(), listed.end(), [&](const comm::SdoErrorEntry& e) {
            return e.ObjectKey == 0x101000 + row.sub && e.Code == comm::KeptStoreWithProtectionOff;
        });
        EXPECT_EQ(kept, row.refused) << "listed as kept";
        EXPECT_EQ(written({0x1010, row.sub}), !row.refused);
        anyRefused = anyRefused || row.refused;
    }
    EXPECT_FALSE(stored(memory(), kSetIndex, kDriveScaleSub).value_or(0) < 0) << "no negative scale in the memory";
    EXPECT_FALSE(stored(memory(), kSetIndex, kMotorScaleSub).value_or(0) < 0);
    if (anyRefused) {
        ASSERT_EQ(ui.messages().size(), 1u) << "the Store's message, once";
        EXPECT_TRUE(refusesTheStoreOfAxis1(ui.messages()[0].text)) << ui.messages()[0].text.toStdString();
    } else {
        EXPECT_EQ(messageTexts(), std::vector<QString>{});
    }
    EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "the window still holds it off";
}

const QVariant kSave(static_cast<double>(comm::StoreSignature));

INSTANTIATE_TEST_SUITE_P(
    Subs, UserValueStoreTest,
    testing::Values(UserStoreCase{"AllParameters", {{1, kSave, 0, true}}},
                    UserStoreCase{"CommunicationParameters", {{2, kSave, 0, false}}},
                    UserStoreCase{"ApplicationParameters", {{3, kSave, 0, true}}},
                    UserStoreCase{"ModulParameters", {{4, kSave, 0, false}}},
                    UserStoreCase{"Axis1Parameters", {{5, kSave, 0, true}}},
                    UserStoreCase{"Axis2Parameters", {{6, kSave, 0, false}}},
                    UserStoreCase{"Axis1ParametersAsText", {{5, QVariant(QStringLiteral("save")), 1, true}}},
                    UserStoreCase{"TwoStoresOneMessage", {{1, kSave, 0, true}, {5, kSave, 0, true}}}),
    [](const testing::TestParamInfo<UserStoreCase>& info) { return std::string(info.param.name); });

// --- Receive with the protection held off ----------------------------------

// The load scales of each axis ("AxesSet<n>") as a workspace file holds them.
std::map<QString, std::vector<int>> savedScales(const QString& path)
{
    std::map<QString, std::vector<int>> scales;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    QTextStream in(&file);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'['))
            section = line.mid(1, line.size() - 2);
        else if (line.startsWith(QStringLiteral("DriveLLScaleFactor=")) || line.startsWith(QStringLiteral("MotorLLScaleFactor=")))
            scales[section].push_back(line.section(u'=', 1).toInt());
    }
    return scales;
}

TEST_F(HeldObjectsTest, AReceiveWithTheProtectionOffTakesTheScalesThemselvesIntoTheWorkspaceAndTheFile)
{
    shell::shared().Settings.OptionMasks.OptionFlags |= shell::OptionAutoActualize;
    VOKStartupFrm& startup = axisOnInStartupWindow();
    ASSERT_FALSE(HasFailure());

    receive();
    ASSERT_TRUE(shell::shared().Online);
    EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "the window still holds the protection off";
    for (const shell::AxisData* axis : {&shell::model().DeviceAxes[kAxis], &shell::model().WorkspaceAxes[kAxis]}) {
        EXPECT_EQ(axis->DriveLLScaleFactor, 1000);
        EXPECT_EQ(axis->MotorLLScaleFactor, 1000);
    }

    // The window closed (the protection back on), then File > Save.
    ui.answerMessage(MsgResult::Ok);
    startup.closeWindow();
    QApplication::processEvents();
    ASSERT_FALSE(startup.Active());
    ASSERT_TRUE(protectionOn());
    ui.answerFile(QString::fromStdString((env.root() / "Received.vok").string()));
    window->menuEntry(shell::MenuFileSave)->trigger();
    const QString saved = window->SavePath;
    ASSERT_TRUE(saved.endsWith(QStringLiteral("Received.vok"))) << saved.toStdString();
    EXPECT_EQ(savedScales(saved)[QStringLiteral("AxesSet1")], (std::vector<int>{1000, 1000}));

    // Another receive, File > Load of the saved workspace and Send: no negative scale goes out.
    receive();
    ui.clear();
    ui.answerMessage(MsgResult::No);   // the workspace the receive actualized is not saved
    ui.answerFile(saved);
    window->menuEntry(shell::MenuFileLoad)->trigger();
    ASSERT_EQ(window->SavePath, saved);
    sendWritesNoNegativeScale();
}

// A user value row on a load scale: a Receive while the window holds the
// protection off reads the scale itself, so the Send after the window gave
// the protection back writes no negative scale with that row.
TEST_F(HeldObjectsTest, AReceiveWithTheProtectionOffTakesTheScaleItselfIntoAUserValueRow)
{
    shell::shared().Settings.OptionMasks.OptionFlags |= shell::OptionAutoActualize;
    shell::ModelData& m = shell::model();
    m.UserParReWrite.renew(1);
    m.UserParReWriteDevice.renew(1);
    m.UserParReWrite[0].Index = (kSetIndex + 0x10 * kAxis) << 8 | kDriveScaleSub;
    m.UserParReWrite[0].Safety = 1;
    m.UserParReWrite[0].Value = 73.0;
    m.UserParReWriteDevice[0].Value = 73.0;
    VOKStartupFrm& startup = axisOnInStartupWindow();
    ASSERT_FALSE(HasFailure());

    receive();
    ASSERT_TRUE(shell::shared().Online);
    ASSERT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "the window still holds the protection off";
    EXPECT_EQ(m.UserParReWriteDevice[0].Value.toDouble(), 1000.0);
    EXPECT_EQ(m.UserParReWrite[0].Value.toDouble(), 1000.0);

    ui.answerMessage(MsgResult::Ok);
    startup.closeWindow();
    QApplication::processEvents();
    ASSERT_FALSE(startup.Active());
    ASSERT_TRUE(protectionOn());
    sendWritesNoNegativeScale();
}

// --- A mode chosen with no module known ------------------------------------

// The start-up window holds axis 1's protection off; then no module counts
// as connected (Offline ticked, or another station holds the bus) and a
// mode is chosen, which gives the protection back. Nothing reaches the
// module then: the window holds the protection until the module took it
// back, or, closed before that, owes it to the module, which takes it at its
// first answer.
enum class NoModule { Offline, BusHeld };

struct NoModuleCase {
    const char* name;
    NoModule road;
    bool closedBeforeTheModuleAnswers;
};

class ModeWithoutModuleTest : public HeldObjectsTest, public testing::WithParamInterface<NoModuleCase> {};

TEST_P(ModeWithoutModuleTest, TheProtectionLetGoIsWrittenBackOnceTheModuleAnswers)
{
    const NoModuleCase& c = GetParam();
    VOKStartupFrm& startup = unprotectedInStartupWindow();
    ASSERT_FALSE(HasFailure());
    if (c.road == NoModule::Offline)
        offlineBox().click();
    else
        chain->bus().hold(true);
    pollWhile([] { return shell::shared().DeviceProfile != 0; });
    ASSERT_EQ(shell::shared().DeviceProfile, 0) << "no module known";
    runStartupTimers(*chain, startup, 1);

    startup.AxisOpt(kBase)->click();   // (T)orque
    chain->settle();
    EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "nothing reached the module";
    EXPECT_TRUE(comm::protectionHeldOff(kAxis)) << "held until the module takes it back";
    if (c.closedBeforeTheModuleAnswers) {
        answerEveryBoxGoingOn(4);
        startup.closeWindow();
        QApplication::processEvents();
        ASSERT_FALSE(startup.Active());
        EXPECT_FALSE(comm::protectionHeldOff(kAxis));
    }

    if (c.road == NoModule::Offline)
        offlineBox().click();
    else
        chain->bus().hold(false);
    pollWhile([] { return shell::shared().DeviceProfile == 0; });
    ASSERT_NE(shell::shared().DeviceProfile, 0) << "the module answers again";
    if (!c.closedBeforeTheModuleAnswers)
        runStartupTimers(*chain, startup, 3);
    EXPECT_TRUE(protectionOn()) << "written back once the module answers";
    EXPECT_FALSE(comm::protectionHeldOff(kAxis));
    EXPECT_FALSE(comm::protectionOwed(kAxis));
}

INSTANTIATE_TEST_SUITE_P(Roads, ModeWithoutModuleTest,
                         testing::Values(NoModuleCase{"OfflineWindowOpen", NoModule::Offline, false},
                                         NoModuleCase{"OfflineWindowClosed", NoModule::Offline, true},
                                         NoModuleCase{"BusHeldWindowOpen", NoModule::BusHeld, false},
                                         NoModuleCase{"BusHeldWindowClosed", NoModule::BusHeld, true}),
                         [](const testing::TestParamInfo<NoModuleCase>& info) { return std::string(info.param.name); });

// The start-up window closed while another station held the bus could not
// put the protection back and left it owed to the module. Opened again
// before the module answers, the window starts with "(D)isabled" clear and
// holds nothing: what is owed stays owed in one place, asks nothing before
// the connection moves, and is paid at the module's first answer.
TEST_F(HeldObjectsTest, AStartupWindowOpenedAgainWithoutAModuleHoldsNoProtectionItsClosingLeftOwed)
{
    VOKStartupFrm& startup = unprotectedInStartupWindow();
    ASSERT_FALSE(HasFailure());
    chain->bus().hold(true);
    answerEveryBoxGoingOn(4);
    startup.closeWindow();
    QApplication::processEvents();
    ASSERT_FALSE(startup.Active());
    ASSERT_TRUE(comm::protectionOwed(kAxis));
    pollWhile([] { return shell::shared().DeviceProfile != 0; });
    ASSERT_EQ(shell::shared().DeviceProfile, 0) << "no module known";

    window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
    QApplication::processEvents();
    ASSERT_EQ(window->form(shell::FormId::VOKStartupFrm), &startup);
    ASSERT_TRUE(startup.Active());
    EXPECT_FALSE(startup.LoadLevelProtectionChk(kBase)->isChecked());
    EXPECT_FALSE(comm::protectionHeldOff(kAxis)) << "owed, not held again";
    EXPECT_FALSE(window->SendProcessData()) << "nothing to give back before the connection moves";

    chain->bus().hold(false);
    pollWhile([] { return shell::shared().DeviceProfile == 0 || comm::protectionOwed(kAxis); });
    EXPECT_TRUE(protectionOn()) << "paid at the module's first answer";
    EXPECT_FALSE(comm::protectionOwed(kAxis));
    EXPECT_FALSE(comm::protectionHeldOff(kAxis));
}

// --- What is owed to a module ----------------------------------------------

// The driving window closed for another bit rate while another station held
// the bus: its disable and its protection writes never reached the module,
// and "Axis 1 may still be enabled" was answered Ignore. Once the program is
// back at the module's node and rate and the module answers over a free bus,
// what is owed goes out and the axis is seen off. Where the module answers
// the device check but not the read of its outputs, the disable goes out all
// the same and stays owed until a read shows the axis off.
class OwedDisableRoad : public HeldObjectsTest {
protected:
    // Axis 1 let go with Ignore at 250 kbit/s; the bus free again, the program still at 250.
    void letGoAtAnotherRate(bool startupWindow)
    {
        if (startupWindow)
            axisOnInStartupWindow();
        else
            axisOnInTuningWindow();
        ASSERT_FALSE(HasFailure());
        comm::commState().ComFrm.Baudrate = 500;
        chain->bus().hold(true);
        answerEveryBoxGoingOn(8);
        chooseBitRate(250);
        const std::vector<QString> asked = messageTexts();
        ASSERT_NE(std::find(asked.begin(), asked.end(),
                            QStringLiteral("Axis 1 may still be enabled: the switch-off did not reach the module.")),
                  asked.end())
            << "the axis was let go with Ignore";
        const auto* startupForm = window->form(shell::FormId::VOKStartupFrm);
        const auto* tuningForm = window->tuningWindow(kAxis);
        EXPECT_FALSE((startupForm && startupForm->Active()) || (tuningForm && tuningForm->Active())) << "the window closed";
        chain->bus().hold(false);
        chain->step(50ms);
        ASSERT_TRUE(moduleEnabled()) << "the disable did not reach the module";
        EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), startupWindow ? -1000 : 1000);
    }
    // The module answers, but aborts every read of its outputs.
    void abortTheOutputsRead()
    {
        setFault(0x2100, 4, {sim::vok::SdoFault::Kind::Abort, {}, sim::vok::abort::kHardware});
    }
    // Disabling commands to axis 1 on the wire since it was cleared.
    std::size_t disablesSent()
    {
        const std::vector<Command> sent = commands();
        return static_cast<std::size_t>(
            std::count_if(sent.begin(), sent.end(), [](const Command& c) { return (c.control & kEnableBit) == 0; }));
    }
};

enum class Outputs { Read, ReadAborted };

struct OwedDisableCase {
    const char* name;
    bool startupWindow;
    Outputs outputs;
};

class OwedDisableTest : public OwedDisableRoad, public testing::WithParamInterface<OwedDisableCase> {};

TEST_P(OwedDisableTest, AnAxisLetGoWithIgnoreIsSwitchedOffOnceItsModuleAnswers)
{
    const OwedDisableCase& c = GetParam();
    letGoAtAnotherRate(c.startupWindow);
    ASSERT_FALSE(HasFailure());
    if (c.outputs == Outputs::ReadAborted)
        abortTheOutputsRead();

    chooseBitRate(500);
    chain->clearWire();
    for (int pass = 0; pass < 10 && (moduleEnabled() || comm::disableOwed(kAxis)); ++pass)
        polls(1);
    EXPECT_FALSE(moduleEnabled()) << "switched off once its module answers";
    EXPECT_GE(disablesSent(), 1u);
    EXPECT_EQ(lastCommand().control & kEnableBit, 0) << "by a disabling command";
    EXPECT_TRUE(protectionOn()) << "the protection owed goes out with it";
    if (c.outputs == Outputs::ReadAborted) {
        EXPECT_TRUE(comm::disableOwed(kAxis)) << "owed on while no read shows the axis off";
        clearFaults();
        polls(1);
    }
    EXPECT_FALSE(comm::disableOwed(kAxis)) << "paid once the module shows it off";
}

INSTANTIATE_TEST_SUITE_P(Windows, OwedDisableTest,
                         testing::Values(OwedDisableCase{"StartupWindow", true, Outputs::Read},
                                         OwedDisableCase{"TuningWindow", false, Outputs::Read},
                                         OwedDisableCase{"StartupWindowOutputsReadAborted", true, Outputs::ReadAborted},
                                         OwedDisableCase{"TuningWindowOutputsReadAborted", false, Outputs::ReadAborted}),
                         [](const testing::TestParamInfo<OwedDisableCase>& info) { return std::string(info.param.name); });

// The same road with the outputs read aborted: the disable stays owed. A
// window that then switches the axis on drives it on purpose and takes the
// debt over: no disable goes out under it. true: the start-up window.
class OwedDisableTakenOverTest : public OwedDisableRoad, public testing::WithParamInterface<bool> {};

TEST_P(OwedDisableTakenOverTest, NoDisableGoesOutUnderTheWindowThatSwitchesTheAxisOn)
{
    const bool startupWindow = GetParam();
    letGoAtAnotherRate(startupWindow);
    ASSERT_FALSE(HasFailure());
    abortTheOutputsRead();
    chooseBitRate(500);
    polls(3);
    ASSERT_FALSE(moduleEnabled()) << "the owed disable went out";
    ASSERT_TRUE(comm::disableOwed(kAxis)) << "owed on: no read showed the axis off";

    if (startupWindow)
        switchOnInStartupWindow(startupWindowFromMenu());
    else
        switchOnInTuningWindow();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(moduleEnabled()) << "driven by the window";
    EXPECT_FALSE(comm::disableOwed(kAxis)) << "taken over by the window";

    chain->clearWire();
    polls(5);
    chain->step(50ms);
    EXPECT_EQ(disablesSent(), 0u) << "no disable under the driving window";
    EXPECT_TRUE(moduleEnabled());
}

INSTANTIATE_TEST_SUITE_P(Windows, OwedDisableTakenOverTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "StartupWindow" : "TuningWindow");
                         });

// A window closed by Esc while another station holds the bus, "Axis 1 may
// still be enabled" answered Ignore: the axis is let go, not the disable the
// adapter already holds. It leaves the moment the bus is free, before any
// poll could pay what is owed. true: the start-up window.
class IgnoreKeepsTheQueuedDisableTest : public HeldObjectsTest, public testing::WithParamInterface<bool> {};

TEST_P(IgnoreKeepsTheQueuedDisableTest, TheDisableLeavesOnceTheBusIsFree)
{
    const bool startupWindow = GetParam();
    VOKStartupFrm* startup = startupWindow ? &axisOnInStartupWindow() : nullptr;
    startup_tuning::TuningFrm* tuning = startupWindow ? nullptr : &axisOnInTuningWindow();
    ASSERT_FALSE(HasFailure());
    chain->bus().hold(true);
    answerEveryBoxGoingOn(8);
    if (startup)
        startup->closeWindow();
    else
        tuning->closeWindow();
    QApplication::processEvents();
    const std::vector<QString> asked = messageTexts();
    ASSERT_NE(std::find(asked.begin(), asked.end(),
                        QStringLiteral("Axis 1 may still be enabled: the switch-off did not reach the module.")),
              asked.end())
        << "the axis was let go with Ignore";
    ASSERT_FALSE(startup ? startup->Active() : tuning->Active()) << "the window closed";
    ASSERT_TRUE(moduleEnabled()) << "the disable did not reach the module";

    chain->bus().hold(false);
    chain->step(20ms);
    EXPECT_FALSE(moduleEnabled()) << "the disable the adapter held went out";
}

INSTANTIATE_TEST_SUITE_P(Windows, IgnoreKeepsTheQueuedDisableTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "StartupWindow" : "TuningWindow");
                         });

// The start-up window closed with axis 1 on and "(D)isabled" ticked while
// another station held the bus: "Could not set the Load Level Protection!",
// "Axis 1 may still be enabled" Ignore. Once the bus is free the module's
// first answer takes the protection back; while it cannot take it (the
// module answers, but not those writes), every upload keeps the axis's
// scales at their size, so Receive and File > Save keep no protection off.
class OwedProtectionPaidTest : public HeldObjectsTest, public testing::WithParamInterface<bool> {};

TEST_P(OwedProtectionPaidTest, TheModulesFirstAnswerTakesItAndNoFileKeepsItOff)
{
    const bool moduleTakesTheWrites = GetParam();
    VOKStartupFrm& startup = axisOnInStartupWindow();
    ASSERT_FALSE(HasFailure());
    chain->bus().hold(true);
    answerEveryBoxGoingOn(8);
    startup.closeWindow();
    QApplication::processEvents();
    ASSERT_FALSE(startup.Active());
    chain->bus().hold(false);
    ASSERT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "the module still has it off";
    if (!moduleTakesTheWrites) {
        const sim::vok::SdoFault refused{sim::vok::SdoFault::Kind::AbortDownload, {}, sim::vok::abort::kDeviceState};
        setFault(kSetIndex, kDriveScaleSub, refused);
        setFault(kSetIndex, kMotorScaleSub, refused);
    }

    chain->step(110ms);
    monitor::devicePoll().PollDevice(true);
    EXPECT_EQ(protectionOn(), moduleTakesTheWrites) << "written at the module's first answer";
    EXPECT_EQ(comm::protectionOwed(kAxis), !moduleTakesTheWrites);

    receive();
    ASSERT_TRUE(shell::shared().Online);
    for (const shell::AxisData* axis : {&shell::model().DeviceAxes[kAxis], &shell::model().WorkspaceAxes[kAxis]}) {
        EXPECT_EQ(axis->DriveLLScaleFactor, 1000);
        EXPECT_EQ(axis->MotorLLScaleFactor, 1000);
    }
    ui.answerFile(QString::fromStdString((env.root() / "Owed.vok").string()));
    window->menuEntry(shell::MenuFileSave)->trigger();
    EXPECT_EQ(savedScales(window->SavePath)[QStringLiteral("AxesSet1")], (std::vector<int>{1000, 1000}));
}

INSTANTIATE_TEST_SUITE_P(Module, OwedProtectionPaidTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "TakesTheWrites" : "AnswersButNotTheWrites");
});

// Receive while another station holds the bus and a tuning window drives
// axis 1: the bit-rate search finds no answer, the tuning window's closing
// is cancelled, and the search leaves the adapter open where it was. That is
// the connection still: the module's first answer there takes the
// protection of axis 2 that the closed start-up window owes it.
TEST_F(HeldObjectsTest, WhatIsOwedIsPaidWhereAKeptSearchLeftTheAdapter)
{
    startup_tuning::TuningFrm& tuning = axisOnInTuningWindow();
    ASSERT_FALSE(HasFailure());
    constexpr int kOther = kAxis + 1;
    constexpr std::uint16_t kOtherSet = kSetIndex + 0x10;
    window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
    auto* startup = dynamic_cast<VOKStartupFrm*>(window->form(shell::FormId::VOKStartupFrm));
    ASSERT_NE(startup, nullptr);
    startup->LoadLevelProtectionChk(kBase + 10)->click();
    ASSERT_EQ(odNumber(kOtherSet, kDriveScaleSub), -1000) << "axis 2's protection off";
    const comm::CanAdapter connection = comm::adapter();
    chain->bus().hold(true);
    ui.answerMessage(MsgResult::Ok);   // "Could not set the Load Level Protection!"
    startup->closeWindow();
    QApplication::processEvents();
    ASSERT_FALSE(startup->Active());
    ASSERT_TRUE(comm::protectionOwed(kOther));

    ui.answerMessage([](const shell::MessageRequest& r) {
        return r.buttons == shell::MsgButtons::RetryIgnoreCancel ? MsgResult::Cancel : MsgResult::Ok;
    });
    receive();
    ASSERT_TRUE(tuning.Active()) << "its closing cancelled";
    ASSERT_TRUE(comm::CanIsOpen());
    ASSERT_EQ(comm::adapter().CanNodeId, connection.CanNodeId);
    ASSERT_EQ(comm::adapter().CanBaudIndex, connection.CanBaudIndex) << "kept where the connection was";
    EXPECT_TRUE(comm::protectionOwed(kOther)) << "still owed there";

    chain->bus().hold(false);
    for (int pass = 0; pass < 10 && comm::protectionOwed(kOther); ++pass) {
        chain->step(110ms);
        monitor::devicePoll().PollDevice(true);
    }
    EXPECT_EQ(odNumber(kOtherSet, kDriveScaleSub), 1000) << "written at the module's first answer";
    EXPECT_EQ(odNumber(kOtherSet, kMotorScaleSub), 1000);
    EXPECT_FALSE(comm::protectionOwed(kOther));
}

// --- A protection owed at a node whose module may have changed ------------

// Module A at node 1 stops taking the scale writes; the start-up window is
// closed with an axis's protection off: "Could not set the Load Level
// Protection!" OK, the writes are owed at node 1. Then a module answers at
// node 1. Each owed scale is read first and written back, at its own size,
// only where that module still holds it negative: a module put at the node
// in A's place keeps its own scales, or gets its own size back where it
// holds them off, and a scale of an axis it does not have
// is let go, named once, and refuses no store. Store All is refused only for
// a scale the module there may still hold off.
enum class AtTheNode { AnotherOfTheSameKind, AnotherWithOneAxis, TheModuleThatOwesIt, TheModuleStillSilent };

struct OwedAtTheNodeCase {
    const char* name;
    AtTheNode module;
    int ownScale;              // another module's own scales (0: as built)
    int axis;                  // whose protection is owed, 0 the first
    bool written;              // the owed scales are written at the node
    bool stillOwed;            // and so Store All is refused
    bool letGo;                // named in the SDO error list as let go
    std::int64_t scaleAfter;   // of the module at the node, -1: no such object
};

class OwedAtTheNodeRoad : public HeldObjectsTest {
protected:
    static constexpr std::size_t kNewModule = 1;   // built at node 1 off the bus
    static std::uint16_t setIndexOf(int axis) { return static_cast<std::uint16_t>(kSetIndex + 0x10 * axis); }
    // Module A refuses the scale writes; the start-up window closed with the
    // protection of `axis` off owes them at node 1.
    void oweTheProtectionOf(int axis)
    {
        const std::uint16_t setIndex = setIndexOf(axis);
        VOKStartupFrm& startup = openStartupWindow();
        start(startup);
        startup.LoadLevelProtectionChk(kBase + 10 * axis)->click();
        ASSERT_EQ(odNumber(setIndex, kDriveScaleSub), -1000) << "protection off";
        const sim::vok::SdoFault refused{sim::vok::SdoFault::Kind::AbortDownload, {}, sim::vok::abort::kDeviceState};
        setFault(setIndex, kDriveScaleSub, refused);
        setFault(setIndex, kMotorScaleSub, refused);
        ui.answerMessage(MsgResult::Ok);   // "Could not set the Load Level Protection!"
        startup.closeWindow();
        QApplication::processEvents();
        ASSERT_FALSE(startup.Active());
        ASSERT_TRUE(comm::protectionOwed(axis));
    }
    // Module A taken off the bus, the new module at node 1 in its place.
    void replaceTheModule()
    {
        chain->node(0).setSilent(true);
        chain->node(kNewModule).setSilent(false);
    }
    Memory memoryOf(std::size_t m)
    {
        Memory held;
        chain->node(m).withModule([&](ServoModule& module) { held = module.memory().parameters; });
        return held;
    }
    std::vector<std::int32_t> letGoKeys()
    {
        std::vector<std::int32_t> keys;
        for (const comm::SdoErrorEntry& e : errors())
            if (e.Code == comm::ProtectionLetGo) {
                keys.push_back(e.ObjectKey);
                EXPECT_EQ(e.Kind, shell::SdoErrorWrite);
                EXPECT_EQ(shell::sdoErrorCodeText(e.Kind, e.Code, e.Value),
                          QStringLiteral("Not written: the module at node 1 has no such object"));
            }
        return keys;
    }
};

class ProtectionOwedAtTheNodeTest : public OwedAtTheNodeRoad, public testing::WithParamInterface<OwedAtTheNodeCase> {};

TEST_P(ProtectionOwedAtTheNodeTest, OnlyAScaleTheModuleThereHoldsOffIsWrittenBack)
{
    const OwedAtTheNodeCase& c = GetParam();
    if (c.module == AtTheNode::AnotherOfTheSameKind || c.module == AtTheNode::AnotherWithOneAxis)
        otherModules = {ModuleDescription{.axes = c.module == AtTheNode::AnotherWithOneAxis ? 1 : 3,
                                          .options = {"PdoPeriodMs=10", "Silent=1"}}};
    const std::uint16_t setIndex = setIndexOf(c.axis);
    oweTheProtectionOf(c.axis);
    ASSERT_FALSE(HasFailure());

    std::size_t atTheNode = 0;
    switch (c.module) {
    case AtTheNode::AnotherOfTheSameKind:
        chain->node(kNewModule).withModule([&](ServoModule& m) {
            m.dictionary().find(setIndex, kDriveScaleSub)->setNumber(c.ownScale);
            m.dictionary().find(setIndex, kMotorScaleSub)->setNumber(c.ownScale);
        });
        [[fallthrough]];
    case AtTheNode::AnotherWithOneAxis:
        replaceTheModule();
        atTheNode = kNewModule;
        break;
    case AtTheNode::TheModuleThatOwesIt: clearFaults(); break;
    case AtTheNode::TheModuleStillSilent:
        setFault(setIndex, kDriveScaleSub, {sim::vok::SdoFault::Kind::Silence});
        setFault(setIndex, kMotorScaleSub, {sim::vok::SdoFault::Kind::Silence});
        break;
    }
    chain->clearWire();
    polls(5);
    ASSERT_NE(shell::shared().DeviceProfile, 0) << "a module of a supported kind answers at node 1";

    EXPECT_EQ(written({setIndex, kDriveScaleSub}) || written({setIndex, kMotorScaleSub}), c.written);
    EXPECT_EQ(comm::protectionOwed(c.axis), c.stillOwed);
    EXPECT_EQ(odNumber(setIndex, kDriveScaleSub, atTheNode), c.scaleAfter);
    EXPECT_EQ(odNumber(setIndex, kMotorScaleSub, atTheNode), c.scaleAfter);
    const std::int32_t driveKey = 0x201016 + 0x1000 * c.axis;
    const std::vector<std::int32_t> named =
        c.letGo ? std::vector<std::int32_t>{driveKey, driveKey + 1} : std::vector<std::int32_t>{};
    EXPECT_EQ(letGoKeys(), named) << "each let go scale named once";

    ui.clear();
    chain->clearWire();
    storeAll();
    EXPECT_EQ(written({0x1010, 1}), !c.stillOwed);
    if (c.stillOwed) {
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("Axis %1").arg(c.axis + 1))
                    && ui.messages()[0].text.contains(QStringLiteral("Switch it on first")))
            << ui.messages()[0].text.toStdString();
    } else {
        EXPECT_EQ(messageTexts(), std::vector<QString>{});
    }
    if (!c.stillOwed && c.scaleAfter >= 0) {
        EXPECT_EQ(stored(memoryOf(atTheNode), setIndex, kDriveScaleSub), c.scaleAfter) << "kept for good";
    }
    EXPECT_EQ(letGoKeys(), named) << "not named again";
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ProtectionOwedAtTheNodeTest,
    testing::Values(
        OwedAtTheNodeCase{"AnotherOfTheSameKindKeepsItsOwnScales", AtTheNode::AnotherOfTheSameKind, 750, 0, false, false, false, 750},
        OwedAtTheNodeCase{"AnotherOfTheSameKindGetsItsOwnSizeBack", AtTheNode::AnotherOfTheSameKind, -750, 0, true, false, false, 750},
        OwedAtTheNodeCase{"AnotherWithOneAxisAxis3Owed", AtTheNode::AnotherWithOneAxis, 0, 2, false, false, true, -1},
        OwedAtTheNodeCase{"TheModuleThatOwesIt", AtTheNode::TheModuleThatOwesIt, 0, 0, true, false, false, 1000},
        OwedAtTheNodeCase{"TheModuleStillSilent", AtTheNode::TheModuleStillSilent, 0, 0, false, true, false, -1000}),
    [](const testing::TestParamInfo<OwedAtTheNodeCase>& info) { return std::string(info.param.name); });

// The one-axis module takes A's place with axis 3's protection owed, and
// Store All comes before a poll pass has paid anything there: the store's
// own payment finds no such scales, lets them go, names them and stores.
class OwedProtectionStoredAtOnceTest : public OwedAtTheNodeRoad {};

TEST_F(OwedProtectionStoredAtOnceTest, AScaleTheModuleDoesNotHaveRefusesNoStore)
{
    constexpr int kAxis3 = 2;
    otherModules = {ModuleDescription{.axes = 1, .options = {"PdoPeriodMs=10", "Silent=1"}}};
    oweTheProtectionOf(kAxis3);
    ASSERT_FALSE(HasFailure());
    replaceTheModule();

    ui.clear();
    chain->clearWire();
    storeAll();
    EXPECT_EQ(messageTexts(), std::vector<QString>{}) << "not refused";
    EXPECT_TRUE(written({0x1010, 1}));
    EXPECT_FALSE(comm::protectionOwed(kAxis3));
    const std::int32_t driveKey = 0x201016 + 0x1000 * kAxis3;
    EXPECT_EQ(letGoKeys(), (std::vector<std::int32_t>{driveKey, driveKey + 1}));
}

// --- The start-up window's own write-back at a node whose module changed --

// The window holds axis 1's protection off on module A; another module takes
// A's place at node 1 with its own scales. Every road by which the window
// puts the protection back reads each scale first: a scale the module holds
// on is left as it is, one it holds off gets its own size back, and nothing
// of A's size is written.
enum class WriteBack { CloseBox, Untick, BitRate, Node, Offline, New, Load };

struct WriteBackCase {
    const char* name;
    WriteBack road;
    int ownScale;   // the scales the module at the node holds, negative: off
};

class WindowWriteBackTest : public OwedAtTheNodeRoad, public testing::WithParamInterface<WriteBackCase> {
protected:
    // Axis `axis`'s protection off and its process data on in the start-up
    // window on module A, then a module with `axes` axes and the scales `ownScale` in its place.
    VOKStartupFrm& protectionOffThenAnotherModule(int axis, int axes, int ownScale)
    {
        otherModules = {ModuleDescription{.axes = axes, .options = {"PdoPeriodMs=10", "Silent=1"}}};
        VOKStartupFrm& startup = openStartupWindow();
        start(startup);
        startup.LoadLevelProtectionChk(kBase + 10 * axis)->click();
        startup.PDOOnChk(axis)->click();
        EXPECT_EQ(odNumber(setIndexOf(axis), kDriveScaleSub), -1000) << "A's protection off";
        if (axis < axes)
            chain->node(kNewModule).withModule([&](ServoModule& m) {
                m.dictionary().find(setIndexOf(axis), kDriveScaleSub)->setNumber(ownScale);
                m.dictionary().find(setIndexOf(axis), kMotorScaleSub)->setNumber(ownScale);
            });
        replaceTheModule();
        polls(3);
        EXPECT_NE(shell::shared().DeviceProfile, 0) << "a module of a supported kind answers at node 1";
        return startup;
    }
    // The road, every box answered as a user who goes on; a Load takes a saved workspace.
    void take(WriteBack road, VOKStartupFrm& startup)
    {
        shell::shared().WorkspaceChanged = false;   // nothing to save first
        answerEveryBoxGoingOn(4);
        switch (road) {
        case WriteBack::CloseBox: startup.closeWindow(); break;
        case WriteBack::Untick: startup.LoadLevelProtectionChk(kBase)->click(); break;
        case WriteBack::BitRate: chooseBitRate(250); break;
        case WriteBack::Node: {
            offlineBox();
            auto* id = window->form(shell::FormId::VOKComFrm)->widget()->findChild<QLineEdit*>(QStringLiteral("IDTxt"));
            ASSERT_NE(id, nullptr);
            id->setText(QStringLiteral("2"));
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(id, &out);
            break;
        }
        case WriteBack::Offline: offlineBox().click(); break;
        case WriteBack::New: window->menuEntry(shell::MenuFileNew)->trigger(); break;
        case WriteBack::Load: {
            const QString file = QString::fromStdString((env.root() / "Saved.vok").string());
            ASSERT_TRUE(shell::WriteWorkspaceFile(file).ok);
            ui.answerFile(file);
            window->menuEntry(shell::MenuFileLoad)->trigger();
            break;
        }
        }
        QApplication::processEvents();
        // The program's polls, and the window's refresh while it stays open (Offline, the untick).
        for (int pass = 0; pass < 3; ++pass) {
            polls(1);
            if (startup.Active())
                runStartupTimers(*chain, startup, 1);
        }
    }
    // The scale writes to `axis` since the wire was cleared.
    std::vector<std::pair<ObjectRef, std::int32_t>> scaleWrites(int axis)
    {
        std::vector<std::pair<ObjectRef, std::int32_t>> writes;
        for (const auto& write : sdoWrites())
            if (write.first.first == setIndexOf(axis)
                && (write.first.second == kDriveScaleSub || write.first.second == kMotorScaleSub))
                writes.push_back(write);
        return writes;
    }
};

TEST_P(WindowWriteBackTest, TheModuleAtTheNodeKeepsItsOwnScales)
{
    const WriteBackCase& c = GetParam();
    VOKStartupFrm& startup = protectionOffThenAnotherModule(kAxis, 3, c.ownScale);
    ASSERT_FALSE(HasFailure());
    chain->clearWire();

    take(c.road, startup);

    const int own = std::abs(c.ownScale);
    EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub, kNewModule), own);
    EXPECT_EQ(odNumber(kSetIndex, kMotorScaleSub, kNewModule), own);
    using Writes = std::vector<std::pair<ObjectRef, std::int32_t>>;
    const Writes expected = c.ownScale < 0 ? Writes{{{kSetIndex, kDriveScaleSub}, own}, {{kSetIndex, kMotorScaleSub}, own}}
                                           : Writes{};
    EXPECT_EQ(scaleWrites(kAxis), expected) << "the module's own size, where it held it off; nothing of A's";
    EXPECT_FALSE(startup.LoadLevelProtectionChk(kBase)->isChecked());
    EXPECT_FALSE(comm::protectionHeldOff(kAxis));
    EXPECT_EQ(letGoKeys(), std::vector<std::int32_t>{});
}

INSTANTIATE_TEST_SUITE_P(
    Roads, WindowWriteBackTest,
    testing::Values(WriteBackCase{"CloseBoxHeldOn", WriteBack::CloseBox, 1200},
                    WriteBackCase{"CloseBoxHeldOff", WriteBack::CloseBox, -1200},
                    WriteBackCase{"UntickHeldOn", WriteBack::Untick, 1200},
                    WriteBackCase{"UntickHeldOff", WriteBack::Untick, -1200},
                    WriteBackCase{"BitRateHeldOn", WriteBack::BitRate, 1200},
                    WriteBackCase{"BitRateHeldOff", WriteBack::BitRate, -1200},
                    WriteBackCase{"NodeHeldOn", WriteBack::Node, 1200},
                    WriteBackCase{"NodeHeldOff", WriteBack::Node, -1200},
                    WriteBackCase{"OfflineHeldOn", WriteBack::Offline, 1200},
                    WriteBackCase{"OfflineHeldOff", WriteBack::Offline, -1200},
                    WriteBackCase{"NewHeldOn", WriteBack::New, 1200},
                    WriteBackCase{"NewHeldOff", WriteBack::New, -1200},
                    WriteBackCase{"LoadHeldOn", WriteBack::Load, 1200},
                    WriteBackCase{"LoadHeldOff", WriteBack::Load, -1200}),
    [](const testing::TestParamInfo<WriteBackCase>& info) { return std::string(info.param.name); });

// A one-axis module in A's place while the window holds axis 3's protection
// off: its close box lets the scales go, named once, and refuses no store.
TEST_F(WindowWriteBackTest, AScaleTheModuleDoesNotHaveIsLetGoNamedOnce)
{
    constexpr int kAxis3 = 2;
    VOKStartupFrm& startup = protectionOffThenAnotherModule(kAxis3, 1, 0);
    ASSERT_FALSE(HasFailure());
    chain->clearWire();

    take(WriteBack::CloseBox, startup);
    polls(3);

    EXPECT_EQ(scaleWrites(kAxis3), (std::vector<std::pair<ObjectRef, std::int32_t>>{}));
    const std::int32_t driveKey = 0x201016 + 0x1000 * kAxis3;
    EXPECT_EQ(letGoKeys(), (std::vector<std::int32_t>{driveKey, driveKey + 1}));
    EXPECT_FALSE(comm::protectionHeldOff(kAxis3));
}

// The window closed with the protection off while another station holds the
// bus owes it; the bus freed, the payment's first read of the scale goes
// unanswered. The window opened again switches the protection off once more:
// it holds it from then on, and no payment puts it back under its ticked box.
TEST_F(HeldObjectsTest, AWindowThatSwitchesTheProtectionOffAgainTakesTheDebtOver)
{
    VOKStartupFrm& startup = unprotectedInStartupWindow();
    ASSERT_FALSE(HasFailure());
    chain->bus().hold(true);
    answerEveryBoxGoingOn(4);
    startup.closeWindow();
    QApplication::processEvents();
    ASSERT_FALSE(startup.Active());
    ASSERT_TRUE(comm::protectionOwed(kAxis));

    chain->bus().hold(false);
    setFault(kSetIndex, kDriveScaleSub, {sim::vok::SdoFault::Kind::Silence});
    polls(3);
    ASSERT_NE(shell::shared().DeviceProfile, 0) << "the module answers, the payment has read";
    ASSERT_TRUE(comm::protectionOwed(kAxis)) << "the read went unanswered";
    clearFaults();

    ASSERT_EQ(&startupWindowFromMenu(), &startup);
    startup.RefreshTimer_Timer();
    ASSERT_TRUE(startup.LoadLevelProtectionChk(kBase)->isEnabled());
    startup.LoadLevelProtectionChk(kBase)->click();
    ASSERT_TRUE(startup.LoadLevelProtectionChk(kBase)->isChecked());
    ASSERT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000);
    chain->clearWire();
    polls(2);

    EXPECT_EQ(written({kSetIndex, kDriveScaleSub}) || written({kSetIndex, kMotorScaleSub}), false);
    EXPECT_EQ(odNumber(kSetIndex, kDriveScaleSub), -1000) << "off, as the ticked box shows";
    EXPECT_EQ(odNumber(kSetIndex, kMotorScaleSub), -1000);
    EXPECT_FALSE(comm::protectionOwed(kAxis)) << "taken over";
    EXPECT_TRUE(comm::protectionHeldOff(kAxis)) << "held by the window";

    startup.closeWindow();
    QApplication::processEvents();
    EXPECT_TRUE(protectionOn()) << "put back by the window's close";
    EXPECT_FALSE(comm::protectionHeldOff(kAxis));
}

} // namespace
} // namespace korvane::test
