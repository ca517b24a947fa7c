// The axis window over the simulated module: parameter entry with its limits
// and hints, the fields a smaller module lacks, the motor and drive type
// choice with its Send flags down to the files the module receives, and the
// error and warning lists and actual values from the module's words.
#include "axes_window_fixture.h"

#include "databases/windows/type_window.h"
#include "monitor/status_texts.h"
#include "shell/ui/color_code.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <vector>

namespace korvane::test {
namespace {

using axes::NerxAxesFrm;

// Rows are collected from top to bottom, so comparing the result checks the order of the entries
// as well as their texts; a list without rows gives an empty QStringList.
QStringList linesOf(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Axis 1 is edited while axis 0 serves as the control. Each row types a text, checks the model
// before the field loses focus, then checks the field's text after it. The hints and the download
// at the end build on the values the table leaves behind, so reordering its rows changes what they
// must expect.
TEST_F(AxesWindowTest, TypedValuesAreLimitedAndTheStoredValueIsShownOnLeaving)
{
    // Four resolver poles are two pole pairs, which halves the position range: 2147483647 / 2 =
    // 1073741823, the bound that both rows for motion field 1 run into.
    connectModule({"ResolverPoles=4"});
    NerxAxesFrm& w = openAxis(1);
    ASSERT_EQ(w.SelectedAxis, 1);
    shell::AxisData& ws = shell::model().WorkspaceAxes[1];
    ASSERT_EQ(ws.ResolverPoles, 4);

    enum class Page { Set, Motion };
    struct Case {
        Page page;
        int field;
        const char* typed;
        // A pointer to member lets one loop check a different model field in each row. The value
        // is in stored units, which can differ from the shown text: the scale factors are kept in
        // tenths of a percent, so 755 is shown as "75.5".
        std::int32_t shell::AxisData::*stored;
        std::int32_t value;
        const char* shown;
    };
    using A = shell::AxisData;
    // The rows share one workspace and run in order. Field 3 is left at 3000 by the second row,
    // which makes 3000 the upper limit of field 4, so 3500 is cut to 3000. Text without a number
    // ends at 0, or at the lower limit where 0 is not allowed: "abc" in field 22 stores 600, shown
    // as "60.0".
    const Case cases[] = {
        {Page::Set, 3, "40000", &A::MaxMotorVelocity, 30000, "30000"},
        {Page::Set, 3, "3000", &A::MaxMotorVelocity, 3000, "3000"},
        {Page::Set, 4, "3500", &A::ErrorMotorVelocity, 3000, "3000"},   // up to the maximum velocity
        {Page::Set, 5, "-10", &A::DSPComRampUp, -10, "-10"},
        {Page::Set, 7, "", &A::MotorTorqueLimit, 0, "0"},
        {Page::Set, 8, "-150", &A::MotorTorquePeakLimit, -100, "-100"},
        {Page::Set, 12, "12.5", &A::VelocityControlIGain, 12, "12"},   // halves to even
        {Page::Set, 14, "-40000", &A::ResolverAngleOffset, -32768, "-32768"},
        {Page::Set, 21, "75.5", &A::DriveLLScaleFactor, 755, "75.5"},
        {Page::Set, 22, "abc", &A::MotorLLScaleFactor, 600, "60.0"},
        {Page::Set, 25, "1001", &A::BrakeMaximalActivationTime, 1000, "1000"},
        {Page::Set, 27, "31", &A::VelocityControlIGainOff, 30, "30"},
        {Page::Motion, 1, "2000000000", &A::Position, 1073741823, "1073741823"},
        {Page::Motion, 1, "-2000000000", &A::Position, -1073741823, "-1073741823"},
        {Page::Motion, 2, "-5", &A::PositionToleranceWindow, 0, "0"},
        {Page::Motion, 3, "-40000", &A::VelocityTorqueCom, -32767, "-32767"},
        {Page::Motion, 4, "500", &A::TorqueLimit, 500, "500"},
        {Page::Motion, 7, "3", &A::PositionGain, 5, "5"},
        {Page::Motion, 9, "2", &A::ProfNum, 2, "2"},
        {Page::Motion, 14, "x", &A::SwitchTime, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.page == Page::Set ? "ParamTxt " : "MControlTxt ") << c.field << " "
                                        << c.typed);
        QLineEdit* field = c.page == Page::Set ? w.ParamTxt(c.field) : w.MControlTxt(c.field);
        // Reset for each row; otherwise the flag raised by the first row would satisfy the check
        // at the end of all the later ones.
        shell::shared().WorkspaceChanged = false;
        typeInto(field, QString::fromLatin1(c.typed));
        // Checked before the field is left, because the limited value must already be in the model
        // while the user is still typing. Only the field's own text waits for the focus to go.
        EXPECT_EQ(ws.*c.stored, c.value) << "stored, limited, at the keystroke";
        leave(field);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown)) << "the field shows what is stored";
        EXPECT_EQ(ws.*c.stored, c.value);
        EXPECT_TRUE(shell::shared().WorkspaceChanged);
    }
    // The table left field 5 at -10 and did not type into field 6; the two ramps carry different
    // units here.
    EXPECT_EQ(w.RampUnitLbl(5)->text(), "[rpm/0.1s]");
    EXPECT_EQ(w.RampUnitLbl(6)->text(), "[rpm/111us]");
    // Axis 0 was not edited, so its workspace value must still equal the device image read on
    // connecting.
    EXPECT_EQ(shell::model().WorkspaceAxes[0].MaxMotorVelocity, shell::model().DeviceAxes[0].MaxMotorVelocity)
        << "only the shown axis changes";

    // The device's values and the limits as hints.
    const shell::AxisData& dev = shell::model().DeviceAxes[1];
    struct Hint {
        QLineEdit* field;
        QString text;
    };
    // Nothing has been sent yet, so the device values here are still those read from the module,
    // not the typed ones. The limit of field 4 is the 3000 now stored in field 3. The hint for
    // motion field 4 names 127 although the table stored 500 there: the hint's range is narrower
    // than the one applied to input.
    const Hint hints[] = {
        {w.ParamTxt(3), QStringLiteral("Device value: %1  Limit: 0 - 30000").arg(dev.MaxMotorVelocity)},
        {w.ParamTxt(4), QStringLiteral("Device value: %1  Limit: 0 - 3000").arg(dev.ErrorMotorVelocity)},
        {w.ParamTxt(16), QStringLiteral("Device value: %1  Limit: 1 - 4").arg(dev.MotorPolesToResolverPoles)},
        {w.ParamTxt(21), QStringLiteral("Device value: %1  Limit: 60 - 200 [%]").arg(dev.DriveLLScaleFactor / 10.0, 0, 'f', 1)},
        {w.MControlTxt(1), QStringLiteral("Device value: %1  Limit: -1073741823 - 1073741823").arg(dev.Position)},
        {w.MControlTxt(4), QStringLiteral("Device value: %1  Limit: 0 - 127").arg(dev.TorqueLimit)},
    };
    for (const Hint& h : hints)
        EXPECT_EQ(hintOver(h.field), h.text) << h.field->objectName().toStdString();

    // Send: the module keeps what the fields stored.
    comm::SendWorkspaceToDevice();
    // For these objects the subindex is the field number plus one: field 3 lies at 0x04, field 21
    // at 0x16 (22) and motion field 1 at 0x02. The position is negative because the table's last
    // row for that field typed the negative bound.
    EXPECT_EQ(odNumber(0x2020, 0x04), 3000);
    EXPECT_EQ(odNumber(0x2020, 0x05), 3000);
    EXPECT_EQ(odNumber(0x2020, 0x16), 755);
    EXPECT_EQ(odNumber(0x2021, 0x02), -1073741823);
    EXPECT_EQ(odNumber(0x2021, 0x08), 5);
    EXPECT_EQ(shell::model().DeviceAxes[1].TorqueLimit, 500) << "read back into the device image";
}

// The values are put straight into the model, past the fields' own input limits, so only the
// display can correct them. Opening the window covers the first set and Refresh_Form on the open
// window the second.
TEST_F(AxesWindowTest, ShowingAValueOutsideItsLimitsStoresAndShowsTheLimitedValue)
{
    // Eight resolver poles are four pole pairs, so the position limit is 2147483647 / 4 =
    // 536870911.
    connectModule({"ResolverPoles=8"});
    shell::AxisData& ws = shell::model().WorkspaceAxes[0];
    // Values as a workspace file may hold them.
    ws.Position = 600000000;
    ws.MotorPolesToResolverPoles = 5;
    ws.DriveLLScaleFactor = 0;
    // The limit of this field is another field's value, so the excess is given relative to it and
    // the result must equal MaxMotorVelocity.
    ws.ErrorMotorVelocity = ws.MaxMotorVelocity + 100;
    ws.Shape = 2;
    NerxAxesFrm& w = openAxis(0);
    EXPECT_EQ(ws.Position, 536870911);
    EXPECT_EQ(w.MControlTxt(1)->text(), "536870911");
    EXPECT_EQ(ws.MotorPolesToResolverPoles, 4);
    // The model holds the ratio but the field shows motor poles: the limited ratio 4 times 8
    // resolver poles gives 32. Further down, ratio 1 gives 8.
    EXPECT_EQ(w.ParamTxt(16)->text(), "32");
    EXPECT_EQ(ws.DriveLLScaleFactor, 600);
    EXPECT_EQ(w.ParamTxt(21)->text(), "60.0");
    EXPECT_EQ(ws.ErrorMotorVelocity, ws.MaxMotorVelocity);
    EXPECT_EQ(w.ShapeCbo()->currentIndex(), 2);

    // One display of the open window shows what it stored, not what the workspace held.
    ws.Position = -700000000;
    // The second set leaves the ranges on the opposite side from the first: the scale factor goes
    // above 2000 instead of below 600, the ratio below 1 instead of above 4, and the position
    // below its negative bound.
    ws.DriveLLScaleFactor = 2500;
    ws.MotorPolesToResolverPoles = 0;
    w.Refresh_Form();
    EXPECT_EQ(ws.Position, -536870911);
    EXPECT_EQ(w.MControlTxt(1)->text(), "-536870911");
    EXPECT_EQ(ws.DriveLLScaleFactor, 2000);
    EXPECT_EQ(w.ParamTxt(21)->text(), "200.0");
    EXPECT_EQ(ws.MotorPolesToResolverPoles, 1);
    EXPECT_EQ(w.ParamTxt(16)->text(), "8");

    // A shape outside the list leaves the list's choice; picking one stores it without marking a change.
    ws.Shape = 5;
    w.Refresh_Form();
    // Index 2 is left from the valid shape shown when the window opened; shape 5 has no entry, so
    // the refresh does not move the selection.
    EXPECT_EQ(w.ShapeCbo()->currentIndex(), 2);
    shell::shared().WorkspaceChanged = false;
    w.ShapeCbo()->setCurrentIndex(1);
    // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the test
    // emits it by hand to reach the code that stores the shape.
    emit w.ShapeCbo()->activated(1);
    EXPECT_EQ(ws.Shape, 1);
    EXPECT_FALSE(shell::shared().WorkspaceChanged);
}

TEST_F(AxesWindowTest, AModuleWithoutAxesTakesNothingAndSaysWhereToSetThem)
{
    connectModule();
    // Zeroed in the workspace after connecting, so the number of axes the window goes by is the
    // workspace's.
    shell::model().WorkspaceModul.AxesNum = 0;
    window->OpenAxisFromMenu(0);
    EXPECT_EQ(window->form(shell::FormId::NerxAxesFrm), nullptr) << "the menu opens it only for a module with axes";
    // Opened past the menu, which has just refused, to see how the window itself behaves without
    // axes.
    NerxAxesFrm& w = showAxisWindow();
    ASSERT_EQ(w.AxisCbo()->count(), 1);
    EXPECT_EQ(w.AxisCbo()->itemText(0), "No Axis");
    EXPECT_FALSE(w.AxisCbo()->isEnabled());
    EXPECT_FALSE(w.SSTab1()->isEnabled());
    // The model keeps a record for axis 0 even when the module has no axes, so a keystroke stored
    // by mistake would show up there.
    const std::int32_t before = shell::model().WorkspaceAxes[0].MaxMotorVelocity;
    typeInto(w.ParamTxt(3), QStringLiteral("1234"));
    EXPECT_EQ(shell::model().WorkspaceAxes[0].MaxMotorVelocity, before);
    EXPECT_TRUE(hintOver(w.ParamTxt(3)).isEmpty());
    // The explanation hangs on the window's body while the single field has no hint, so a limit
    // range is not offered for an axis that does not exist.
    EXPECT_EQ(hintOver(w.findChild<QWidget*>("AxesBody")),
              "Change the Axes Number in VOK-Modul dialog for preparing axes");
}

// A module reports how many set and motion entries it has, and a field is greyed when its entry
// lies beyond that number. The last row leaves a module with the full 28 and 16 entries, on which
// the second half checks the marking of differences.
TEST_F(AxesWindowTest, FieldsTheModuleLacksAreGreyedAndDifferingFieldsMarked)
{
    struct Case {
        int setEntries;
        int motionEntries;
        // Set field 26 needs 27 entries and field 27 needs 28. On the motion side field 13 needs
        // 14 entries, the shape 15 and field 14 needs 16, so the shape sits between the two
        // numbered fields.
        bool p26, p27, m13, shape, m14;   // greyed
    };
    const Case cases[] = {
        {26, 13, true, true, true, true, true},
        {27, 14, false, true, false, true, true},
        {28, 15, false, false, false, false, true},
        {28, 16, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setEntries << "/" << c.motionEntries);
        // Each row needs a module with its own entry counts, so the old chain is dropped and the
        // library unloaded before connecting again. The two assertions after it make sure the new
        // counts have reached the device image the colours are taken from.
        chain.reset();
        comm::unloadTavlink();
        connectModule({"SetEntries=" + std::to_string(c.setEntries), "MotionEntries=" + std::to_string(c.motionEntries)});
        ASSERT_EQ(shell::model().DeviceAxes[0].NumOfSetEntries, c.setEntries);
        ASSERT_EQ(shell::model().DeviceAxes[0].NumOfMotionCtrlEntries, c.motionEntries);
        NerxAxesFrm& w = openAxis(0);
        window->RefreshMonitor();
        const auto grey = [](bool lacking) { return lacking ? shell::ButtonFaceColor : shell::WindowBackgroundColor; };
        EXPECT_EQ(shell::BackgroundCode(*w.ParamTxt(26)), grey(c.p26));
        EXPECT_EQ(shell::BackgroundCode(*w.ParamTxt(27)), grey(c.p27));
        EXPECT_EQ(shell::BackgroundCode(*w.MControlTxt(13)), grey(c.m13));
        EXPECT_EQ(shell::BackgroundCode(*w.ShapeCbo()), grey(c.shape));
        EXPECT_EQ(shell::BackgroundCode(*w.MControlTxt(14)), grey(c.m14));
        // Motion field 12 is the thirteenth entry, which even the smallest module here has, so it
        // must keep the normal background in each row.
        EXPECT_EQ(shell::BackgroundCode(*w.MControlTxt(12)), shell::WindowBackgroundColor);
    }

    NerxAxesFrm& w = openAxis(0);
    // The typed value is picked to differ from the device's whatever that is: 60 if the device
    // holds 50, otherwise 50. An equal value would leave the field unmarked.
    typeInto(w.ParamTxt(7), QString::number(shell::model().DeviceAxes[0].MotorTorqueLimit == 50 ? 60 : 50));
    typeInto(w.MControlTxt(12), QString::number(shell::model().DeviceAxes[0].ProfDynCompTime + 1));
    window->RefreshMonitor();
    EXPECT_EQ(shell::BackgroundCode(*w.ParamTxt(7)), shell::DiffColor);
    EXPECT_EQ(shell::BackgroundCode(*w.MControlTxt(12)), shell::DiffColor);
    EXPECT_EQ(shell::BackgroundCode(*w.ParamTxt(8)), shell::WindowBackgroundColor);
    comm::SendWorkspaceToDevice();
    // The download updates the device image, and this refresh then compares the two sides again;
    // the marks are expected to go only after it.
    window->RefreshMonitor();
    EXPECT_EQ(shell::BackgroundCode(*w.ParamTxt(7)), shell::WindowBackgroundColor) << "the module took it";
    EXPECT_EQ(shell::BackgroundCode(*w.MControlTxt(12)), shell::WindowBackgroundColor);
}

// Button 0 opens the drive picker and button 1 the motor picker. A choice stores the name in the
// workspace and raises the Send flag, which the download later uses and clears. The test follows
// both types from the click to the order of the writes on the wire.
TEST_F(AxesWindowTest, ANewTypeSetsItsSendFlagAndTheDownloadSendsTheFileBeforeTheName)
{
    connectModule();
    NerxAxesFrm& w = openAxis(1);
    const QString motorBefore = shell::model().WorkspaceAxes[1].MotorType;
    const QString driveBefore = shell::model().WorkspaceAxes[1].PowerSectionDriveType;
    ASSERT_NE(motorBefore, "MT-4500");

    struct Case {
        int button;
        const char* chosen;   // nullptr: the picker is closed with Esc
        const char* name;
        std::int16_t flag;
    };
    // Case keeps bare char pointers, so these byte arrays must live as long as the table; the data
    // of a temporary toLatin1() result would be gone after the initializer.
    const QByteArray driveName = driveBefore.toLatin1();
    const QByteArray motorName = motorBefore.toLatin1();
    // The Esc rows come first, while both names are still the original ones and both flags 0;
    // after the picking rows their expectations would no longer hold.
    const Case cases[] = {
        {1, nullptr, motorName.constData(), 0},
        {0, nullptr, driveName.constData(), 0},
        {1, "MT-4500", "MT-4500", 1},
        {0, "NX-5", "NX-5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " " << (c.chosen ? c.chosen : "Esc"));
        // The answer must be queued before the click below, because that click opens the picker
        // and the checks right after it already expect its result.
        script.answerDialog([&](QDialog& dialog) {
            auto& picker = static_cast<databases::TypeFrm&>(dialog);
            EXPECT_EQ(picker.objectName(), c.button == 0 ? "DriveFrm" : "MotorFrm");
            if (!c.chosen) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&picker, &esc);
                return;
            }
            const int entry = picker.DBCbo()->findText(QString::fromLatin1(c.chosen));
            ASSERT_GE(entry, 0);
            picker.DBCbo()->setCurrentIndex(entry);
            // The choice refills the boxes; none but one being typed in shows a selection.
            const databases::TypeSchema& schema = picker.editor().schema();
            for (int b = 0; b < schema.boxCount; ++b) {
                if (b != schema.descriptionBox && !picker.Txt(b)->hasFocus()) {
                    EXPECT_FALSE(picker.Txt(b)->hasSelectedText()) << "box " << b;
                }
            }
            picker.Btn(3)->click();
        });
        shell::shared().WorkspaceChanged = false;
        w.ParamBtn(c.button)->click();
        EXPECT_EQ(w.ParamTxt(c.button + 1)->text(), QString::fromLatin1(c.name));
        const shell::AxisData& ws = shell::model().WorkspaceAxes[1];
        EXPECT_EQ(c.button == 0 ? ws.PowerSectionDriveType : ws.MotorType, QString::fromLatin1(c.name));
        EXPECT_EQ(c.button == 0 ? shell::shared().SendDriveFile : shell::shared().SendMotorFile, c.flag);
        EXPECT_EQ(w.SendChk(c.button)->isChecked(), c.flag != 0);
        // Neither a cancelled nor a completed choice marks the workspace as changed; a new type is
        // tracked by its Send flag instead.
        EXPECT_FALSE(shell::shared().WorkspaceChanged);
    }
    EXPECT_TRUE(script.allAnswersUsed());

    // Drops the traffic from connecting, so the recorded writes are those of this download alone
    // and the positions compared below belong to it.
    chain->clearWire();
    comm::SendWorkspaceToDevice();
    const std::vector<ObjectRef> writes = sdoWrites();
    // Gives the position of the first write to an object, or writes.size() if there was none. Each
    // name and file therefore needs its check against count: a name that was never written would
    // get the largest position and let the order check pass.
    const auto at = [&](int index, int sub) {
        return std::find(writes.begin(), writes.end(), ObjectRef{index, sub}) - writes.begin();
    };
    const auto count = static_cast<std::ptrdiff_t>(writes.size());
    ASSERT_LT(at(0x2000, 7), count) << "the motor file was sent";
    ASSERT_LT(at(0x2020, 3), count) << "the motor type name was written";
    EXPECT_LT(at(0x2000, 7), at(0x2020, 3)) << "the motor file goes before the name that needs it";
    ASSERT_LT(at(0x2000, 6), count);
    EXPECT_LT(at(0x2000, 6), at(0x2020, 2));
    EXPECT_TRUE(odText(0x2000, 7).contains("[MT-4500]"));
    EXPECT_EQ(odText(0x2020, 3), "MT-4500");
    EXPECT_EQ(odText(0x2020, 2), "NX-5");
    EXPECT_EQ(shell::shared().SendMotorFile, 0);
    EXPECT_EQ(shell::shared().SendDriveFile, 0);
    window->RefreshMonitor();
    EXPECT_FALSE(w.SendChk(0)->isChecked()) << "the boxes follow the flags the download cleared";
    EXPECT_FALSE(w.SendChk(1)->isChecked());

    // The box sets its flag by itself too.
    w.SendChk(1)->click();
    // Clicking a box changes the flag directly, without a type being chosen, and a second click
    // takes it back.
    EXPECT_EQ(shell::shared().SendMotorFile, 1);
    w.SendChk(1)->click();
    EXPECT_EQ(shell::shared().SendMotorFile, 0);
}

// The places of the labels are recorded with ordinary values, then the module is given the widest
// ones. The text must fit and the geometry must stay the same, so a label that grows to make room
// fails as well.
TEST_F(AxesWindowTest, EveryActualValueHasRoomForItsWidestValue)
{
    connectModule();
    NerxAxesFrm& w = openAxis(0);
    slowPassAndRefresh();
    // The layout of a tab page is settled once it is shown, so the page is brought to the front
    // and the pending events are run before any geometry is read.
    w.SSTab1()->setCurrentIndex(NerxAxesFrm::ActualValuesPage);
    QApplication::processEvents();
    std::vector<QRect> places;
    for (int i = 0; i < NerxAxesFrm::ActualValueCount; ++i)
        places.push_back(w.ActualValueLbl(i)->geometry());
    // Each object at its lowest value, the most digits with the sign;
    // position and velocity are shown whole, the others in tenths.
    const QString shown[NerxAxesFrm::ActualValueCount] = {
        "-2147483648", "-2147483648", "-214748364.8", "-214748364.8", "-214748364.8", "-214748364.8", "-214748364.8",
    };
    // Subindexes 3 to 9 are the seven actual values, label i taking subindex i + 3. INT32_MIN is
    // -2147483648, which a label in tenths shows as -214748364.8, one character longer.
    chain->node().withModule([](ServoModule& m) {
        for (std::uint8_t sub = 3; sub <= 9; ++sub)
            m.dictionary().find(0x2110, sub)->setNumber(INT32_MIN);
    });
    slowPassAndRefresh();
    QApplication::processEvents();
    for (int i = 0; i < NerxAxesFrm::ActualValueCount; ++i) {
        SCOPED_TRACE(i);
        const QLabel* label = w.ActualValueLbl(i);
        EXPECT_EQ(label->text(), shown[i]);
        EXPECT_GE(label->width(), label->sizeHint().width()) << "digits cut off";
        EXPECT_EQ(label->geometry(), places[static_cast<std::size_t>(i)]) << "the box had to grow";
    }
}

// The main window's axis commands open the window on their axis: its
// loading lists that axis's words, before any display tick.
TEST_F(AxesWindowTest, TheAxisCommandsOpenTheWindowOnTheirAxisFromItsFirstLook)
{
    connectModule();
    chain->node().withModule([](ServoModule& m) {
        // Each axis gets its own bits, so a list filled from the wrong axis cannot match: axis 2
        // has error 1 << 2 = 4 and warning 1 << 5 = 32.
        for (int a = 0; a < 3; ++a) {
            m.setAxisErrorWord(a, 1u << a);
            m.setAxisWarningWord(a, 1u << (a + 3));
        }
    });
    // The words are polled while the window is still closed. No pass follows the opening, so what
    // the lists show must come from loading the window.
    slowPassAndRefresh();
    window->activateWindow();
    // A keyboard shortcut is delivered only to an active window, so the F4 row depends on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    struct Case {
        const char* road;
        std::function<void()> open;
        int axis;
    };
    // The axis numbers count from 0 while the captions count from 1. The last row clicks the
    // button itself and expects axis index 1, the entry picked from its menu in the second row,
    // although the View menu opened axis index 0 in between.
    const Case cases[] = {
        {"F4", [&] { QTest::keyClick(window, Qt::Key_F4); }, 2},
        {"the Axis button's entry Axis 2", [&] { window->dropDownButton("Axis")->menu()->actions().at(1)->trigger(); }, 1},
        {"View > Nerx-Axes > Axis 1", [&] { window->menuEntry("Axis(0)")->trigger(); }, 0},
        {"the Axis button as Axis 2", [&] { window->dropDownButton("Axis")->click(); }, 1},
    };
    const shell::ErrorTextTables& texts = shell::errorTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        c.open();
        NerxAxesFrm& w = axisWindow();
        ASSERT_TRUE(w.Active());
        EXPECT_EQ(w.SelectedAxis, c.axis);
        EXPECT_EQ(linesOf(w.ErrorList()), monitor::StatusLines(1 << c.axis, texts.AxisErrorTexts));
        EXPECT_EQ(linesOf(w.WarningList()), monitor::StatusLines(1 << (c.axis + 3), texts.AxisWarningTexts));
        // Closing after each row makes the next command open and load the window afresh instead of
        // finding it open.
        w.closeWindow();
        ASSERT_FALSE(w.Active());
    }
}

TEST_F(AxesWindowTest, TheErrorAndWarningListsFollowTheModulesWords)
{
    connectModule();
    NerxAxesFrm& w = openAxis(2);
    const shell::ErrorTextTables& texts = shell::errorTexts();
    // Builds the expected lines from bit numbers independently of StatusLines. The printed number
    // is the bit plus one in two digits, so bit 0 gives "01: " and bit 31 gives "32: ", while the
    // text is taken from the table at the bit itself.
    const auto lines = [](std::initializer_list<int> bits, const std::array<QString, 33>& table) {
        QStringList out;
        for (int b : bits)
            out << QStringLiteral("%1: ").arg(b + 1, 2, 10, QLatin1Char('0')) + table[static_cast<std::size_t>(b)];
        return out;
    };
    struct Case {
        std::uint32_t error;
        std::uint32_t warning;
        QStringList errors;
        QStringList warnings;
        const char* picture;
    };
    // 0x80000001 sets the lowest and the highest bit, which covers the sign bit of a 32-bit word;
    // 0x14 is 16 + 4, bits 4 and 2. The last row clears both words, so entries and picture from
    // the rows before must vanish.
    const Case cases[] = {
        {0x80000001u, 0, lines({0, 31}, texts.AxisErrorTexts), {}, "Error"},
        {0x00000001u, 0x00000002u, lines({0}, texts.AxisErrorTexts), lines({1}, texts.AxisWarningTexts), "ErrorWarning"},
        {0, 0x00000014u, {}, lines({2, 4}, texts.AxisWarningTexts), "Warning"},
        {0, 0, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.error << "/" << c.warning);
        chain->node().withModule([&](ServoModule& m) {
            m.setAxisErrorWord(2, c.error);
            m.setAxisWarningWord(2, c.warning);
        });
        slowPassAndRefresh();
        EXPECT_EQ(linesOf(w.ErrorList()), c.errors);
        EXPECT_EQ(linesOf(w.WarningList()), c.warnings);
        EXPECT_EQ(w.actualValuesPicture(), QLatin1String(c.picture));
    }

    // Another axis's words are not the shown axis's.
    chain->node().withModule([](ServoModule& m) { m.setAxisErrorWord(0, 0x4); });
    // Axis 2 has been clear since the last row, so any entry appearing now would come from axis 0.
    slowPassAndRefresh();
    EXPECT_EQ(w.ErrorList()->count(), 0);

    // Clear Errors writes 0 into the shown axis's error word; the list follows the poll.
    chain->node().withModule([](ServoModule& m) { m.setAxisErrorWord(2, 0x8); });
    slowPassAndRefresh();
    ASSERT_EQ(w.ErrorList()->count(), 1);
    w.ErrorClearBtn()->click();
    // Read from the module before the next pass: the button writes at once, but the list changes
    // only when the poll brings the cleared word back.
    EXPECT_EQ(odNumber(0x2130, 1), 0);
    EXPECT_EQ(odNumber(0x2110, 1), 0x4) << "the other axis keeps its error";
    slowPassAndRefresh();
    EXPECT_EQ(w.ErrorList()->count(), 0);
    EXPECT_TRUE(w.actualValuesPicture().isEmpty());

    // The actual values are the module's.
    for (int i = 0; i < NerxAxesFrm::ActualValueCount; ++i)
        EXPECT_EQ(w.ActualValueLbl(i)->text(), monitor::ActualValueTexts(actual().Axis[2])[i]);
    // Label 6 is shown in tenths and label 0 whole. Both are compared with the module's objects
    // directly, which also checks the texts from ActualValueTexts used in the loop above.
    EXPECT_EQ(w.ActualValueLbl(6)->text(), QString::number(odNumber(0x2130, 9) / 10.0, 'f', 1));
    EXPECT_EQ(w.ActualValueLbl(0)->text(), QString::number(odNumber(0x2130, 3)));

    // A device of another type: the lists are emptied and the picture goes.
    chain->node().withModule([](ServoModule& m) { m.setAxisErrorWord(2, 0x1); });
    slowPassAndRefresh();
    // An entry must be present first, or the empty list expected below would prove nothing.
    ASSERT_EQ(w.ErrorList()->count(), 1);
    // Only the profile changes and no new pass is run, so the refresh alone has to drop entries
    // whose error word is still set.
    shell::shared().DeviceProfile = 0;
    window->RefreshMonitor();
    EXPECT_EQ(w.ErrorList()->count(), 0);
    EXPECT_TRUE(w.actualValuesPicture().isEmpty());
}

} // namespace
} // namespace korvane::test
