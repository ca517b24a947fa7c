// The tuning window as the program runs it: the main window (offscreen)
// creates the real window of an axis from its tuning command, the display
// refresh reaches it, and every device access goes over the simulated chain
// to one module with three axes.

#include "tuning_chain_fixture.h"

#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "startup_tuning/windows/tuning_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

using startup_tuning::TuningFrm;

// An axis's objects lie 0x10 apart in index from the next axis's, with the same subindexes. Axis 1
// therefore answers at 0x2020, 0x2021, 0x2022 and 0x2120; the expected writes further down spell
// some of these out as literals.
constexpr std::uint16_t setIndex(int axis) { return std::uint16_t(0x2010 + 0x10 * axis); }
constexpr std::uint16_t motionIndex(int axis) { return std::uint16_t(0x2011 + 0x10 * axis); }
constexpr std::uint16_t profileIndex(int axis) { return std::uint16_t(0x2012 + 0x10 * axis); }
constexpr std::uint16_t statusIndex(int axis) { return std::uint16_t(0x2110 + 0x10 * axis); }

// An object of the first axis and the value the module of these tests holds
// in it for axis a: value + a.
struct ModuleValue {
    bool set;   // in 0x2010, else 0x2011
    int sub;
    std::int64_t value;
};
// Adding the axis number gives the same field a different value on each axis, so a read that goes
// to a neighbour's object shows up as a value off by one. Gain factor and shape start at 1 and
// thus also serve as list positions 1 to 3.
const ModuleValue kModuleValues[] = {
    {true, 0x0A, 11},    {true, 0x0B, 12},    {true, 0x0C, 13},    {true, 0x0D, 14},   {true, 0x1B, 15},
    {true, 0x1C, 16},    {true, 0x0E, 1},     {false, 0x02, 1000}, {false, 0x03, 200}, {false, 0x04, 300},
    {false, 0x05, 100},  {false, 0x06, 400},  {false, 0x07, 500},  {false, 0x08, 60},  {false, 0x0A, 1},
    {false, 0x0B, 70},   {false, 0x0C, 80},   {false, 0x0D, 900},  {false, 0x0E, 3},   {false, 0x0F, 1},
    {false, 0x10, 700},
};

// The fields of the window in field order with the object each reads (none for 6 and 8).
const std::vector<ObjectRef> kFieldObjects{
    {0x2010, 0x0A}, {0x2010, 0x0B}, {0x2010, 0x0C}, {0x2010, 0x0D}, {0x2011, 0x04}, {0x2011, 0x05},
    {0x2011, 0x02}, {0x2011, 0x06}, {0x2011, 0x07}, {0x2011, 0x08}, {0x2011, 0x05}, {0x2011, 0x0E},
    {0x2011, 0x03}, {0x2011, 0x02}, {0x2011, 0x0B}, {0x2011, 0x0C}, {0x2011, 0x05}, {0x2011, 0x03},
    {0x2011, 0x0D}, {0x2011, 0x0E}, {0x2010, 0x1B}, {0x2010, 0x1C}, {0x2011, 0x10},
};

// Shifts only the index and keeps the subindex: {0x2011, 0x06} becomes {0x2021, 0x06} for axis 1.
// The tables can so be written once, for the first axis.
ObjectRef ofAxis(ObjectRef object, int axis) { return {object.first + 0x10 * axis, object.second}; }

// Sets up the module and plays the user for the tests. A test that needs a device calls
// connectModule first, then openAndActivate, and after that acts through choose and enter and
// looks at the settings, the widgets, the wire and the module's dictionary.
class TuningWindowTest : public TuningChainTest {
protected:
    // Connected to a module of three axes whose tuning objects hold the
    // values above (axis a: + a), mode a, the torque command on axis 1,
    // profiles 0 and 2 held; its parameters in the workspace.
    void connectModule()
    {
        attach();
        chain->node().withModule([](ServoModule& m) {
            for (int a = 0; a < 3; ++a) {
                for (const ModuleValue& v : kModuleValues)
                    m.dictionary().find(v.set ? setIndex(a) : motionIndex(a), std::uint8_t(v.sub))->setNumber(v.value + a);
                // With the torque command on axis 1 alone, a loop over the axes covers both
                // meanings of the object at sub 0x04 of the motion index.
                m.dictionary().find(setIndex(a), 0x15)->setNumber(a == 1 ? 1 : 0);
                m.dictionary().find(motionIndex(a), 0x01)->setNumber(a);
                m.dictionary().find(motionIndex(a), 0x09)->setNumber(1);
                m.dictionary().find(statusIndex(a), 0x09)->setNumber(4000 + a);
                // Each profile takes 0x10 subindexes: for p = 2 the name is at 0x21 and the held
                // flag at 0x22. Profiles 1 and 3 get a name too, but their flag is 0, so a list
                // that ignored the flag would show four entries.
                for (int p = 0; p < 4; ++p) {
                    m.dictionary().find(profileIndex(a), std::uint8_t(0x01 + 0x10 * p))
                        ->setText("Cam " + std::to_string(a) + std::to_string(p));
                    m.dictionary().find(profileIndex(a), std::uint8_t(0x02 + 0x10 * p))->setNumber(p % 2 == 0 ? 1 : 0);
                }
            }
        });
        // The upload has to come first, because the copy fills the workspace from what the upload
        // brought in.
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        ASSERT_NE(shell::shared().DeviceProfile, 0);
        window->RefreshMonitor();   // the tuning windows learn that a device is connected
    }

    TuningFrm& tuning(int axis)
    {
        auto* form = dynamic_cast<TuningFrm*>(window->tuningWindow(axis));
        EXPECT_NE(form, nullptr) << "the tuning window is the real one";
        return *form;
    }
    // Opened from the main window's tuning command, then activated once
    // more with the wire cleared, so that the wire holds one activation.
    TuningFrm& openAndActivate(int axis)
    {
        // Opening already activates the window and causes traffic of its own. Clearing the wire
        // after the events have run, and before the explicit activation, is what lets tests
        // compare complete read and write lists.
        window->OpenTuning(axis);
        QApplication::processEvents();
        TuningFrm& w = tuning(axis);
        w.PLCTimer()->stop();   // its process data are not under test here
        chain->clearWire();
        w.Form_Activate();
        return w;
    }

    // A user's choice of an entry.
    static void choose(QComboBox* box, int entry)
    {
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // raised by hand. It also goes out when the entry is already the current one.
        box->setCurrentIndex(entry);
        emit box->activated(entry);
    }
    // A user's entry into a field, then leaving it.
    static void enter(TuningFrm& w, int field, const QString& text)
    {
        // Setting the text moves no focus, so the handler that takes the entry is called directly.
        w.Txt(field)->setText(text);
        w.Txt_LostFocus(field);
    }

    std::int64_t od(std::uint16_t index, int sub) { return odNumber(index, std::uint8_t(sub)); }
};

// Checks the path from the device to the settings, from there to the widgets, and finally the
// exact traffic behind it. It runs on the three axes in turn, which also are in modes 0, 1 and 2.
TEST_F(TuningWindowTest, ActivationReadsEveryFieldOfEachAxis)
{
    connectModule();
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        TuningFrm& w = openAndActivate(axis);
        EXPECT_TRUE(w.Active());
        const startup_tuning::TuningSettings& s = w.settings();

        EXPECT_EQ(s.allmodeKF1, 11 + axis);
        EXPECT_EQ(s.allmodeKF2, 12 + axis);
        EXPECT_EQ(s.allmodePgain, 13 + axis);
        EXPECT_EQ(s.allmodeIgain, 14 + axis);
        EXPECT_EQ(s.allmodePgainOff, 15 + axis);
        EXPECT_EQ(s.allmodeIgainOff, 16 + axis);
        EXPECT_EQ(s.allmodegainfactor, 1 + axis);
        EXPECT_EQ(s.SelectedMode, axis);
        EXPECT_EQ(s.mode0veltrqmode, axis == 1 ? 1 : 0);
        // The same object fills one of two members, depending on the command choice: 301 lands in
        // mode0trq on axis 1, while axes 0 and 2 put 300 and 302 into mode0vel.
        EXPECT_EQ(axis == 1 ? s.mode0trq : s.mode0vel, 300 + axis);
        // The device has one torque limit at sub 0x05, and the window keeps a copy for each mode.
        // Filter time, position and tolerance are shared between modes in the same way.
        EXPECT_EQ(s.mode0TrqLim, 100 + axis);
        EXPECT_EQ(s.mode1TrqLim, 100 + axis);
        EXPECT_EQ(s.mode2TrqLim, 100 + axis);
        EXPECT_EQ(s.mode0filtm, 3 + axis);
        EXPECT_EQ(s.mode1filtm, 3 + axis);
        EXPECT_EQ(s.mode1pos, 1000 + axis);
        EXPECT_EQ(s.mode2pos, 1000 + axis);
        EXPECT_EQ(s.mode1postol, 200 + axis);
        EXPECT_EQ(s.mode2postol, 200 + axis);
        EXPECT_EQ(s.mode1Acc, 400 + axis);
        EXPECT_EQ(s.mode1dec, 500 + axis);
        EXPECT_EQ(s.mode1Pgain, 60 + axis);
        EXPECT_EQ(s.mode1SwitchTime, 700 + axis);
        EXPECT_EQ(s.mode2velscale, 70 + axis);
        EXPECT_EQ(s.mode2vel, 80 + axis);
        EXPECT_EQ(s.mode2dyntm, 900 + axis);
        EXPECT_EQ(s.mode1shape, 1 + axis);
        EXPECT_EQ(s.TorqueRes, 4000 + axis);
        EXPECT_EQ(s.mode2Prof, 1 + axis);
        EXPECT_EQ(s.mode2posvalid, 1);

        // The fields show what was read, the lists and boxes select it.
        EXPECT_EQ(w.Txt(0)->text(), QString::number(11 + axis));
        EXPECT_EQ(w.Txt(23)->text(), QString::number(16 + axis));
        // A raw 127 is shown as 100.0, so the value 100 of axis 0 appears as 78.7.
        EXPECT_EQ(w.Txt(5)->text(), QString::number((100 + axis) / 1.27, 'f', 1));
        // The torque command is scaled so that 32767 shows as 100.00; 301 gives 0.92. A velocity
        // is shown unscaled, and the unit label has to change along with it.
        EXPECT_EQ(w.Txt(4)->text(), axis == 1 ? QString::number(301 / 327.67, 'f', 2) : QString::number(300 + axis));
        EXPECT_EQ(w.Lbl4()->text(), axis == 1 ? "[0..100%]" : "[rpm]");
        EXPECT_EQ(w.Txt(24)->text(), QString::number(700 + axis));
        EXPECT_EQ(w.ParamGainFCbo()->currentIndex(), 1 + axis);
        EXPECT_EQ(w.ShapeCbo()->currentIndex(), 1 + axis);
        EXPECT_EQ(w.ModeCbo()->currentIndex(), axis);
        EXPECT_EQ(w.Mode0VelTrqCbo()->currentIndex(), axis == 1 ? 1 : 0);
        EXPECT_TRUE(w.Mode2PosValidChk()->isChecked());
        // Profiles 0 and 2 are held; the profile number selects its entry or none.
        ASSERT_EQ(w.Mode2ProfCbo()->count(), 2);
        // The text is the profile number, then the name from the module, which ends in axis and
        // profile digits: axis 1 shows "0: Cam 10" and "2: Cam 12".
        EXPECT_EQ(w.Mode2ProfCbo()->itemText(0), QStringLiteral("0: Cam %1").arg(axis) + "0");
        EXPECT_EQ(w.Mode2ProfCbo()->itemText(1), QStringLiteral("2: Cam %1").arg(axis) + "2");
        // Entry and profile number differ because profiles that are not held are left out, so the
        // number has to travel as item data.
        EXPECT_EQ(w.Mode2ProfCbo()->itemData(1).toInt(), 2);
        // The device asks for profile 1, 2 and 3 on axes 0, 1 and 2. Only profile 2 is held, and
        // it is entry 1; the other two axes must select nothing.
        EXPECT_EQ(w.Mode2ProfCbo()->currentIndex(), axis == 1 ? 1 : -1);

        // The reads in order, each from this axis's objects (read-backs of the lists' writes between).
        std::vector<ObjectRef> expected;
        // Objects that serve several fields are expected once per field, so sub 0x05 of the motion
        // index appears three times.
        for (const ObjectRef& o : kFieldObjects)
            expected.push_back(ofAxis(o, axis));
        // Each list first reads its object; setting the list then writes the value back and reads
        // it again, which makes two reads and one write per list.
        for (ObjectRef o : {ObjectRef{0x2010, 0x0E}, ObjectRef{0x2011, 0x0F}, ObjectRef{0x2011, 0x01}}) {
            expected.push_back(ofAxis(o, axis));
            expected.push_back(ofAxis(o, axis));   // written back and read back
        }
        expected.push_back(ofAxis({0x2110, 0x09}, axis));
        // The command choice is read after the fields, although it decides which member sub 0x04
        // belongs to. That is why sub 0x04 has to be read a second time once the choice is known.
        expected.push_back(ofAxis({0x2010, 0x15}, axis));
        expected.push_back(ofAxis({0x2011, 0x04}, axis));   // the command field for the choice read
        // Each axis is in the mode of its own number, so axis 0 is the one in mode 0. It ends with
        // 43 reads, the others with 42.
        if (axis == 0)
            expected.push_back(ofAxis({0x2010, 0x15}, axis));   // mode 0: the choice written back
        // The four names are read first and the four held flags afterwards, not in pairs.
        for (int p = 0; p < 4; ++p)
            expected.push_back(ofAxis({0x2012, 0x01 + 0x10 * p}, axis));
        for (int p = 0; p < 4; ++p)
            expected.push_back(ofAxis({0x2012, 0x02 + 0x10 * p}, axis));
        expected.push_back(ofAxis({0x2011, 0x0A}, axis));
        expected.push_back(ofAxis({0x2011, 0x09}, axis));
        // Comparing whole vectors checks order and count too, so one extra or missing transfer
        // fails the test.
        EXPECT_EQ(sdoReads(), expected);
        std::vector<ObjectRef> writes{ofAxis({0x2010, 0x0E}, axis), ofAxis({0x2011, 0x0F}, axis),
                                      ofAxis({0x2011, 0x01}, axis)};
        if (axis == 0)
            writes.push_back(ofAxis({0x2010, 0x15}, axis));
        EXPECT_EQ(sdoWrites(), writes);
        EXPECT_TRUE(errors().empty()) << "the window's transfers are not listed";
    }
}

// Starts from a window that has read good values, then lets reads fail. The window must keep what
// it held, and must not push those old values over the newer ones in the device.
TEST_F(TuningWindowTest, AFailedReadLeavesTheFieldAndTheDeviceUntouched)
{
    connectModule();
    TuningFrm& w = openAndActivate(1);
    ASSERT_EQ(w.settings().mode1Acc, 401);

    // The device changes its values, but the reads fail.
    const sim::vok::SdoFault refused{sim::vok::SdoFault::Kind::Abort, {}, 0x08000000u};
    // Every new value differs from what the window holds (401, 2, 2 and 1), so a value that
    // slipped through, or an old one written back, would be noticed.
    chain->node().withModule([](ServoModule& m) {
        m.dictionary().find(motionIndex(1), 0x06)->setNumber(999);
        m.dictionary().find(setIndex(1), 0x0E)->setNumber(3);
        m.dictionary().find(motionIndex(1), 0x0F)->setNumber(3);
        m.dictionary().find(motionIndex(1), 0x01)->setNumber(7);
    });
    for (auto [index, sub] : {ObjectRef{motionIndex(1), 0x06}, ObjectRef{setIndex(1), 0x0E},
                              ObjectRef{motionIndex(1), 0x0F}, ObjectRef{motionIndex(1), 0x01}})
        setFault(std::uint16_t(index), std::uint8_t(sub), refused);
    // The first activation wrote its lists back; without clearing, those writes would count
    // against this one.
    chain->clearWire();
    w.Form_Activate();

    EXPECT_EQ(w.settings().mode1Acc, 401);
    EXPECT_EQ(w.Txt(9)->text(), "401");
    EXPECT_EQ(w.settings().allmodegainfactor, 2);
    EXPECT_EQ(w.settings().mode1shape, 2);
    EXPECT_EQ(w.settings().SelectedMode, 1);
    // Nothing the window could not read is written back.
    EXPECT_EQ(sdoWrites(), std::vector<ObjectRef>{});
    // The module still has its own new value. Had the window written back what it held, this would
    // be 401.
    EXPECT_EQ(od(motionIndex(1), 0x06), 999);
    EXPECT_EQ(od(setIndex(1), 0x0E), 3);
    EXPECT_EQ(od(motionIndex(1), 0x01), 7);
}

// Here the faults are in place before the window exists, so there is no earlier value to fall back
// on. The command choice is refused as well, since an axis in mode 0 would otherwise write it
// back.
TEST_F(TuningWindowTest, ANewWindowWritesNoValueItCouldNotRead)
{
    connectModule();
    const sim::vok::SdoFault refused{sim::vok::SdoFault::Kind::Abort, {}, 0x08000000u};
    for (auto [index, sub] : {ObjectRef{setIndex(0), 0x0E}, ObjectRef{motionIndex(0), 0x0F},
                              ObjectRef{motionIndex(0), 0x01}, ObjectRef{setIndex(0), 0x15}})
        setFault(std::uint16_t(index), std::uint8_t(sub), refused);
    // Cleared before opening, unlike in openAndActivate, so that writes made by the opening itself
    // are caught too.
    chain->clearWire();
    window->OpenTuning(0);
    QApplication::processEvents();
    TuningFrm& w = tuning(0);
    w.Form_Activate();
    EXPECT_EQ(sdoWrites(), std::vector<ObjectRef>{});
    // The module holds 1 for gain factor and shape; the 0 here is the window's own starting value,
    // and it must stay in the window.
    EXPECT_EQ(w.settings().allmodegainfactor, 0);
    EXPECT_EQ(w.ParamGainFCbo()->currentIndex(), 0);
    EXPECT_EQ(w.settings().mode1shape, 0);
    EXPECT_EQ(w.settings().SelectedMode, 0);
}

// Each choice must write exactly its own object on axis 1, with the entry number as the value.
TEST_F(TuningWindowTest, ModeGainShapeAndCommandChoicesWriteTheirObjects)
{
    connectModule();
    TuningFrm& w = openAndActivate(1);   // mode 1
    struct Case {
        const char* name;
        QComboBox* box;
        int entry;
        std::vector<ObjectRef> writes;
        std::uint16_t index;
        int sub;
    };
    // The order matters, since each case starts in the mode the one before left. The command
    // choice is tried in mode 2, where nothing may go out, and again after the change to mode 0,
    // where the same entry is written.
    const Case cases[] = {
        {"mode 2", w.ModeCbo(), 2, {{0x2021, 0x01}}, motionIndex(1), 0x01},
        {"gain factor", w.ParamGainFCbo(), 3, {{0x2020, 0x0E}}, setIndex(1), 0x0E},
        {"shape", w.ShapeCbo(), 0, {{0x2021, 0x0F}}, motionIndex(1), 0x0F},
        // The command choice is written only in mode 0.
        {"velocity command in mode 2", w.Mode0VelTrqCbo(), 0, {}, setIndex(1), 0x15},
        {"mode 0", w.ModeCbo(), 0, {{0x2021, 0x01}}, motionIndex(1), 0x01},
        {"velocity command in mode 0", w.Mode0VelTrqCbo(), 0, {{0x2020, 0x15}}, setIndex(1), 0x15},
        {"mode 5", w.ModeCbo(), 5, {{0x2021, 0x01}}, motionIndex(1), 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chain->clearWire();
        choose(c.box, c.entry);
        EXPECT_EQ(sdoWrites(), c.writes);
        // A case without writes leaves the device as it was, so there the object does not match
        // the entry: sub 0x15 still holds 1 while entry 0 was chosen.
        if (!c.writes.empty()) {
            EXPECT_EQ(od(c.index, c.sub), c.entry);
        }
    }
    // The 0 comes from the choice made in mode 0; the later change to mode 5 must not touch it.
    EXPECT_EQ(od(setIndex(1), 0x15), 0);
    EXPECT_EQ(w.settings().SelectedMode, 5);
    // Mode 5 keeps the page and lamps of mode 0 and shows every tab picture off.
    EXPECT_EQ(w.ModeSSTab()->currentIndex(), 0);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(w.tabPicture(page), "off");
}

// Each case first starts the cycle of its own mode and then chooses that mode, so the choice has
// something to end.
TEST_F(TuningWindowTest, AModeShowsItsPageAndLampsAndEndsTheCycles)
{
    connectModule();
    TuningFrm& w = openAndActivate(0);
    struct Case {
        int mode;
        std::vector<bool> lamps;   // 3 to 6
    };
    const Case cases[] = {{0, {false, true, true, false}}, {1, {true, true, false, false}}, {2, {true, false, false, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        w.CycleOnChk(c.mode)->click();
        // Picks the row that belongs to the mode. The check proves that the click really started a
        // cycle; without it the zero check below could pass for nothing.
        EXPECT_NE(c.mode == 0 ? w.settings().Mode0CycleRow : c.mode == 1 ? w.settings().Mode1CycleRow
                                                                          : w.settings().Mode2CycleRow,
                  0);
        // For mode 0 the list already stands on this entry, yet the choice must still stop the
        // cycle.
        choose(w.ModeCbo(), c.mode);
        EXPECT_EQ(w.ModeSSTab()->currentIndex(), c.mode);
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(w.tabPicture(page), page == c.mode ? "on" : "off");
        // The lamps table starts at lamp 3, so lamp 5 is looked up at position 2.
        for (int lamp = 3; lamp < 7; ++lamp) {
            // isVisibleTo asks whether the lamp would show if the window did, so the result does
            // not depend on the window itself being on screen.
            EXPECT_EQ(w.LED(lamp)->isVisibleTo(&w), c.lamps[std::size_t(lamp - 3)]) << lamp;
            EXPECT_EQ(w.LEDLbl(lamp)->isVisibleTo(&w), c.lamps[std::size_t(lamp - 3)]) << lamp;
        }
        EXPECT_EQ(w.settings().Mode0CycleRow + w.settings().Mode1CycleRow + w.settings().Mode2CycleRow, 0);
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_FALSE(w.CycleOnChk(mode)->isChecked());
    }
}

// Uses axis 2, whose settings start with mode2posvalid 1 and mode2Prof 3, so that both have to
// change under the clicks below.
TEST_F(TuningWindowTest, OptionsAndLampsChangeOnlyTheWindow)
{
    connectModule();
    TuningFrm& w = openAndActivate(2);
    // This click does cause reads, so it comes before the wire is cleared; the options after it
    // must leave the wire empty.
    w.OnChk()->click();   // reads the axis's receive PDO: where its commands would go
    chain->clearWire();
    w.Mode0InterEnbChk()->click();
    w.Mode1InterEnbChk()->click();
    w.Mode2PosValidChk()->click();   // was set from the device
    choose(w.Mode0RefCbo(), 3);
    choose(w.Mode1RefCbo(), 2);
    choose(w.Mode2ProfCbo(), 1);
    w.CycleOnChk(1)->click();
    const startup_tuning::TuningSettings& s = w.settings();
    EXPECT_EQ(s.OnState, 1);
    EXPECT_EQ(s.mode0filenb, 1);
    EXPECT_EQ(s.mode1filenb, 1);
    EXPECT_EQ(s.mode2posvalid, 0);
    EXPECT_EQ(s.mode0ref, 3);
    EXPECT_EQ(s.mode1ref, 2);
    // The setting takes the profile number carried by the entry: entry 1 is profile 2, because
    // profile 1 is not held and not listed.
    EXPECT_EQ(s.mode2Prof, 2);
    EXPECT_EQ(s.Mode1CycleRow, 1);
    EXPECT_TRUE(chain->wire().empty()) << "options travel in the process data only";

    // Lamps 0 and 1 ask the display refresh for the axis window; the others do nothing.
    for (int lamp = 2; lamp < 7; ++lamp)
        w.LED_Click(lamp);
    // Checked before lamps 0 and 1 are clicked, as the flags stay set until a refresh takes them.
    EXPECT_FALSE(w.AxisOnLEDpressed || w.ErrorLEDpressed);
    w.LED_Click(0);
    EXPECT_TRUE(w.AxisOnLEDpressed);
    w.LED_Click(1);
    EXPECT_TRUE(w.ErrorLEDpressed);
    // The refresh takes both requests, clears the flags, and leaves the axis window on the axis
    // whose lamps were clicked.
    window->RefreshMonitor();
    EXPECT_FALSE(w.AxisOnLEDpressed || w.ErrorLEDpressed);
    auto* axes = dynamic_cast<shell::AxesForm*>(window->form(shell::FormId::NerxAxesFrm));
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->SelectedAxis, 2);
}

// A field writes when its value belongs to the device and its mode fits the current one. In the
// other cases the entry still reaches the settings, but the wire stays empty.
TEST_F(TuningWindowTest, FieldEntriesAreWrittenWhereAndWhenTheFieldWrites)
{
    connectModule();
    TuningFrm& w = openAndActivate(1);   // mode 1, process data active
    struct Case {
        int field;
        const char* text;
        std::vector<ObjectRef> writes;
    };
    // Fields 0 and 2 send a pair of objects each. For field 0 the second is the partner value,
    // which goes out again unchanged.
    const Case cases[] = {
        {0, "20", {{0x2020, 0x0A}, {0x2020, 0x0B}}},
        {2, "21", {{0x2020, 0x0C}, {0x2020, 0x1B}}},
        {23, "9", {{0x2020, 0x1C}}},
        {9, "450", {{0x2021, 0x06}}},
        {24, "750", {{0x2021, 0x10}}},
        {21, "2", {}},     // mode 0 only
        {19, "50", {}},    // mode 2 only
        {12, "50", {}},    // torque limits travel in the process data
        {7, "5000", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        chain->clearWire();
        enter(w, c.field, QString::fromUtf8(c.text));
        EXPECT_EQ(sdoWrites(), c.writes);
        // The field's state has to be back at 0 after leaving, also where nothing was written.
        EXPECT_EQ(w.TxtState(c.field), 0);
    }
    EXPECT_EQ(od(setIndex(1), 0x0A), 20);
    EXPECT_EQ(od(setIndex(1), 0x0B), 13);   // KF2 as the window held it
    EXPECT_EQ(od(motionIndex(1), 0x06), 450);
    // An entry of 50 percent is stored as 50 × 1.27 = 63.5, rounded to 64.
    EXPECT_EQ(w.settings().mode1TrqLim, 64);
}

// The cases build on each other: the values held after one are the start of the next, so inserting
// or reordering cases changes the numbers expected after them.
TEST_F(TuningWindowTest, KeysStepNegateTakeAndRestoreAField)
{
    connectModule();
    TuningFrm& w = openAndActivate(1);   // mode 1, torque command
    struct Case {
        const char* name;
        int field;
        const char* typed;   // nullptr: nothing typed first
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int32_t value;
        const char* shown;
        std::vector<ObjectRef> writes;
    };
    // Field 9 starts at 401 and steps by 5, to 406 and then 411, ignoring the typed 999. Field 14
    // steps by 50, from 201 to 151. The torque step is 1638, so 301 becomes -1337, shown as -4.08.
    // Space negates the position in field 7 but only resends field 9.
    const Case cases[] = {
        {"step up", 9, nullptr, Qt::Key_PageUp, Qt::ControlModifier, 406, "406", {{0x2021, 0x06}}},
        // The typed text is replaced: the step starts from the value held.
        {"step after typing", 9, "999", Qt::Key_PageUp, Qt::ControlModifier, 411, "411", {{0x2021, 0x06}}},
        {"step down", 14, nullptr, Qt::Key_PageDown, Qt::ControlModifier, 151, "151", {{0x2021, 0x03}}},
        {"space sends again", 9, nullptr, Qt::Key_Space, Qt::NoModifier, 411, "411", {{0x2021, 0x06}}},
        {"space negates", 7, nullptr, Qt::Key_Space, Qt::NoModifier, -1001, "-1001", {}},
        {"enter takes", 10, "550", Qt::Key_Return, Qt::NoModifier, 550, "550", {{0x2021, 0x07}}},
        {"torque step", 4, nullptr, Qt::Key_PageDown, Qt::ControlModifier, -1337, "-4.08", {}},
        {"page up without ctrl", 11, nullptr, Qt::Key_PageUp, Qt::NoModifier, 61, "61", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chain->clearWire();
        if (c.typed)
            w.Txt(c.field)->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(w.Txt(c.field), c.key, c.modifiers);
        // The lookup needs the command choice because field 4 stands for either the velocity or
        // the torque. The entry it returns points to the member of the settings to compare.
        const startup_tuning::TuningField& f = startup_tuning::tuningField(c.field, w.settings().mode0veltrqmode);
        EXPECT_EQ(w.settings().*f.value, c.value);
        EXPECT_EQ(w.Txt(c.field)->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(sdoWrites(), c.writes);
        EXPECT_EQ(w.TxtState(c.field), 0);
    }
    EXPECT_EQ(od(motionIndex(1), 0x06), 411);
    EXPECT_EQ(od(motionIndex(1), 0x07), 550);

    // Escape in a field restores its text and leaves the window open; in a list it closes the window.
    ASSERT_TRUE(w.isVisible());
    // The field is entered while it shows 550; Escape must bring that text back in place of the 77
    // typed afterwards.
    w.Txt_GotFocus(10);
    w.Txt(10)->setText(QStringLiteral("77"));
    QTest::keyClick(w.Txt(10), Qt::Key_Escape);
    EXPECT_EQ(w.Txt(10)->text(), "550");
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(w.ModeCbo(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Active());
}

// The device reports mode 9, which the list does not offer. The settings follow the device, while
// list and page stay on mode 2.
TEST_F(TuningWindowTest, ADeviceModeWithoutAnEntryKeepsTheSelection)
{
    connectModule();
    TuningFrm& w = openAndActivate(2);
    chain->node().withModule([](ServoModule& m) { m.dictionary().find(motionIndex(2), 0x01)->setNumber(9); });
    chain->clearWire();
    w.Form_Activate();
    EXPECT_EQ(w.settings().SelectedMode, 9);
    EXPECT_EQ(w.ModeCbo()->currentIndex(), 2);
    EXPECT_EQ(w.ModeSSTab()->currentIndex(), 2);
    EXPECT_TRUE(w.Active());
    // Gain factor and shape may still be written back here. A write of the mode object would
    // replace the device's 9 with the entry still selected.
    for (const ObjectRef& write : sdoWrites())
        EXPECT_NE(write, ObjectRef(0x2031, 0x01));
}

// Closing hides the window but keeps the object, so entries that exist nowhere in the device
// survive until it is opened again. The running cycles are the exception.
TEST_F(TuningWindowTest, AnInstanceKeepsItsValuesAcrossUnloadAndReload)
{
    connectModule();
    TuningFrm& w = openAndActivate(0);
    // Field 6 has no device object, so the activation after reopening cannot restore it from the
    // module.
    enter(w, 6, QStringLiteral("123456"));
    w.OnChk()->click();
    choose(w.Mode0RefCbo(), 2);
    w.CycleOnChk(0)->click();
    w.closeWindow();
    QApplication::processEvents();
    EXPECT_FALSE(w.Active());
    EXPECT_FALSE(w.isVisible());

    TuningFrm& again = openAndActivate(0);
    // The same address proves that the main window reused the instance instead of creating one
    // with fresh settings.
    EXPECT_EQ(&again, &w);
    EXPECT_EQ(again.Txt(6)->text(), "123456");
    EXPECT_EQ(again.settings().mode0refpos, 123456);
    EXPECT_TRUE(again.OnChk()->isChecked());
    EXPECT_EQ(again.Mode0RefCbo()->currentIndex(), 2);
    EXPECT_EQ(again.settings().mode0ref, 2);
    // The cycles are off after reopening.
    EXPECT_EQ(again.settings().Mode0CycleRow, 0);
    EXPECT_FALSE(again.CycleOnChk(0)->isChecked());
}

TEST_F(TuningWindowTest, TheCaptionNamesTheAxisAndItsDescription)
{
    connectModule();
    // Set after connectModule, which fills the workspace, and before the window opens. Axes count
    // from 0 in the code and from 1 in the caption.
    shell::model().WorkspaceAxes[1].Desc = QStringLiteral("Feed roll");
    TuningFrm& w = openAndActivate(1);
    EXPECT_EQ(w.windowTitle(), "Tuning - Axis 2: Feed roll");
    EXPECT_EQ(w.Axis, 1);
}

// No module is attached, so the activation must finish without a read and still leave the window
// active.
TEST_F(TuningWindowTest, WithoutADeviceTheActivationOnlyShowsTheSettings)
{
    window->OpenTuning(2);
    QApplication::processEvents();
    TuningFrm& w = tuning(2);
    w.Form_Activate();
    EXPECT_FALSE(w.CommOK);
    EXPECT_TRUE(w.Active());
    // A field of a device object shows no number before anything gave it a
    // value; the window's own fields show theirs.
    for (int field : {0, 1, 2, 3, 5, 7, 9, 22, 23, 24})
        EXPECT_EQ(w.Txt(field)->text(), "") << field;
    // These two are the fields without an entry in kFieldObjects.
    for (int field : {6, 8})
        EXPECT_EQ(w.Txt(field)->text(), "0") << field;
    EXPECT_EQ(w.windowTitle(), "Tuning - Axis 3: ");
}

// The copy runs from the window into the device image. Each target is first set to -5, a value the
// window does not hold, so an untouched member can be told from a copied one.
TEST_F(TuningWindowTest, TheDisplayRefreshCopiesTheWindowsValuesIntoTheDeviceImage)
{
    connectModule();
    TuningFrm& w = openAndActivate(1);   // mode 1, torque command
    choose(w.ModeCbo(), 0);
    enter(w, 5, QStringLiteral("50"));   // mode-0 torque limit, held by the window only
    shell::AxisData& device = shell::model().DeviceAxes[1];
    device.VelocityFilterKF1 = -5;
    device.TorqueLimit = -5;
    device.Position = -5;
    device.VelocityTorqueCom = -5;
    device.MotionControlMode = -5;
    device.Shape = -5;
    window->RefreshMonitor();
    EXPECT_TRUE(w.CommOK);
    EXPECT_EQ(w.OPMODE, shell::shared().NodeState);
    EXPECT_EQ(device.VelocityFilterKF1, 12);
    // The 50 percent entered above, in raw form; 63.5 rounds up.
    EXPECT_EQ(device.TorqueLimit, 64);
    EXPECT_EQ(device.Position, -5) << "mode 0 holds no position";
    // With the torque command chosen, the shared member takes mode0trq and not mode0vel.
    EXPECT_EQ(device.VelocityTorqueCom, w.settings().mode0trq);
    EXPECT_EQ(device.MotionControlMode, 0);
    EXPECT_EQ(device.Shape, 2);
    // A window that is not open gives nothing.
    shell::model().DeviceAxes[2].VelocityFilterKF1 = -5;
    // Axis 2 was never opened in this test, so its marker must outlast the refresh.
    window->RefreshMonitor();
    EXPECT_EQ(shell::model().DeviceAxes[2].VelocityFilterKF1, -5);
}

} // namespace
} // namespace korvane::test
