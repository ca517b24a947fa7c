// The display refresh: its steps in order into the main window and the open
// windows, the comparison of the workspace with the device image behind the
// panel "DataStatus", the axis window's selection kept in range and the
// tuning windows' hand-over.
#include "main_window_chain_fixture.h"
#include "shell_fixture.h"

#include "comm/device_commands.h"
#include "comm/parameter_transfer.h"
#include "monitor/data_comparison.h"
#include "monitor/display_refresh.h"
#include "shell/core/object_key.h"
#include "shell/core/parameter_map.h"
#include "shell/forms/device_commands.h"
#include "shell/windows/status_panel.h"

#include <QAction>

#include <algorithm>
#include <functional>

namespace korvane::test {
namespace {

using shell::FormId;
using shell::MainFrm;
using shell::shared;

// Each test sets the shared flags and the model, lets one or more refresh ticks run, and reads the
// effect from the call log of the counting forms, from the status panels or from the tuning
// windows. The log is common to the whole test and keeps growing, so a test clears it right before
// the tick it wants to judge. What a tick does depends mainly on Online and DeviceProfile, and
// partly on what the previous tick left behind, so the order of ticks inside a test matters.
class DisplayRefreshTest : public ShellTest {
protected:
    MainFrm& window()
    {
        MainFrm& w = mainWindow();
        return w;
    }
    // Form has to match the window behind id: a cast to the wrong type gives null, and the result
    // is dereferenced without a test.
    template <class Form>
    Form& open(MainFrm& w, FormId id)
    {
        w.ShowForm(id, false);
        return *dynamic_cast<Form*>(w.form(id));
    }
    // Gives the position of the first entry only, or -1 when the call is not logged. A check that
    // one call comes before another therefore needs a second check that the earlier one is there
    // at all, since -1 is smaller than any position.
    static int indexOf(const QString& call)
    {
        const auto& calls = formCalls();
        const auto found = std::find(calls.begin(), calls.end(), call);
        return found == calls.end() ? -1 : static_cast<int>(found - calls.begin());
    }
};

TEST_F(DisplayRefreshTest, StepsReachTheOpenWindowsInTheirOrder)
{
    MainFrm& w = window();
    // All six windows have to be open, because a closed one is passed over by the tick and would
    // leave no entry in the log.
    for (FormId id : {FormId::VOKComFrm, FormId::NerxModuleFrm, FormId::NerxAxesFrm, FormId::UserValueFrm,
                      FormId::DOFrm, FormId::DIFrm})
        w.ShowForm(id, false);
    shell::model().WorkspaceModul.AxesNum = 3;
    shared().DeviceProfile = 100;
    shared().Online = true;
    // Opening the windows may log calls too; they must not count towards the tick.
    formCalls().clear();
    w.RefreshMonitor();

    // Fourteen calls: six re-reads, four colourings, four status steps. The per-tick reading of
    // DOFrm and DIFrm is left out because indexOf would only find their first entry, the one from
    // the re-read.
    const std::vector<QString> order = {
        // Online changed: every open window re-reads its controls first.
        "VOKComFrm.Refresh_Form", "NerxModuleFrm.Refresh_Form", "NerxAxesFrm.Refresh_Form",
        "UserValueFrm.Refresh_Form", "DOFrm.Refresh_Form", "DIFrm.Refresh_Form",
        // Comparison colours.
        "VOKComFrm.PaintCompareColors", "NerxModuleFrm.PaintCompareColors",
        "NerxAxesFrm.PaintCompareColors", "UserValueFrm.PaintCompareColors",
        // Error histories, then the status of module, I/O and axis.
        "VOKComFrm.RefreshErrorHistories", "NerxModuleFrm.RefreshStatus",
        "NerxAxesFrm.RefreshStatus", "UserValueFrm.ShowActualValues"};
    // 14 listed calls and the second reading of the two I/O windows make 16. The exact size also
    // catches a call that nobody listed.
    EXPECT_EQ(formCalls().size(), order.size() + 2) << "DOFrm and DIFrm are refreshed twice";
    int last = -1;
    for (const QString& call : order) {
        const int at = indexOf(call);
        EXPECT_GT(at, last) << call.toStdString();
        // The maximum keeps the bar in place when a call is missing: its -1 fails once and does
        // not make the checks after it easier.
        last = std::max(last, at);
    }
    // The digital I/O windows are re-read on every tick, between module and axis status.
    const auto& calls = formCalls();
    const auto module = std::find(calls.begin(), calls.end(), QString("NerxModuleFrm.RefreshStatus"));
    // Has to stop the test, as the next lines step on from this iterator.
    ASSERT_NE(module, calls.end());
    EXPECT_EQ(*(module + 1), "DOFrm.Refresh_Form");
    EXPECT_EQ(*(module + 2), "DIFrm.Refresh_Form");
    EXPECT_EQ(*(module + 3), "NerxAxesFrm.RefreshStatus");

    // Next tick without a change of Online: no RefreshOpenForms.
    formCalls().clear();
    w.RefreshMonitor();
    EXPECT_EQ(indexOf("VOKComFrm.Refresh_Form"), -1);
    EXPECT_EQ(indexOf("NerxAxesFrm.Refresh_Form"), -1);
    // Without the six re-reads, 14 - 6 + 2 = 10 calls remain: four colourings, four status steps
    // and the two I/O windows.
    EXPECT_EQ(formCalls().size(), order.size() - 6 + 2);

    // A device of another type: status lists cleared, I/O windows left alone.
    shared().DeviceProfile = 0;
    formCalls().clear();
    // Online is unchanged here, so a DOFrm or DIFrm re-read in the log could only come from the
    // status step, which is what the check for -1 below relies on.
    w.RefreshMonitor();
    // Position 0 is a valid find, hence GE. Together with the next line it proves both that the
    // module is cleared and that it is cleared before the axis.
    EXPECT_GE(indexOf("NerxModuleFrm.ClearStatus"), 0);
    EXPECT_GT(indexOf("NerxAxesFrm.ClearStatus"), indexOf("NerxModuleFrm.ClearStatus"));
    EXPECT_EQ(indexOf("DOFrm.Refresh_Form"), -1);
    EXPECT_EQ(indexOf("NerxModuleFrm.RefreshStatus"), -1);

    // Offline: the actual values are not shown; going offline re-reads the windows once.
    shared().Online = false;
    formCalls().clear();
    w.RefreshMonitor();
    EXPECT_EQ(indexOf("UserValueFrm.ShowActualValues"), -1);
    // calls is a reference to the live log, so it shows this tick although it was bound several
    // clears earlier. The count must be exactly 1, since indexOf would not notice a second
    // re-read.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QString("VOKComFrm.Refresh_Form")), 1);
}

// Runs a refresh object of its own with a clock the test controls, so that midnight and the turn
// of the year can be reached without waiting.
TEST_F(DisplayRefreshTest, DateAndTimePanelsChangeWithTheDayAndTheMinute)
{
    MainFrm& w = window();
    QDateTime now(QDate(2026, 12, 31), QTime(23, 58, 30));
    // The clock captures now by reference; assigning to now is all it takes to move the time for
    // the next tick.
    monitor::DisplayRefresh refresh(shared(), shell::model(), monitorState.DeviceActual, [&] { return now; });
    const auto date = [&] { return w.panel(QStringLiteral("Date"))->text(); };
    const auto time = [&] { return w.panel(QStringLiteral("Time"))->text(); };
    // Marks both panels before the tick. Comparing with the last text would not tell a panel left
    // alone from one rewritten with the same text.
    const auto tickAt = [&](const QDateTime& at) {
        // A panel that is not rewritten keeps the mark.
        w.panel(QStringLiteral("Date"))->setText(QStringLiteral("kept"));
        w.panel(QStringLiteral("Time"))->setText(QStringLiteral("kept"));
        now = at;
        refresh.RefreshMonitor(w);
    };
    // One tick and the texts expected after it; "kept" means that the refresh must not write that
    // panel.
    struct Tick {
        QDateTime at;
        const char* date;
        const char* time;
    };
    // The rows build on each other, as each is judged against the time of the row before. From
    // 23:58:30 to 23:58:59 only the seconds move and nothing is written; 23:59:00 rewrites the
    // time alone; midnight rewrites both. In the last row the clock still reads 00:00, so the time
    // stays as well.
    const Tick ticks[] = {
        {now, "31.12.2026", "23:58"},                                    // the first tick writes both
        {QDateTime(QDate(2026, 12, 31), QTime(23, 58, 59)), "kept", "kept"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0)), "kept", "23:59"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)), "01.01.2027", "00:00"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0, 40)), "kept", "kept"},
        // The same day of the next month is no change of the day.
        {QDateTime(QDate(2027, 2, 1), QTime(0, 0, 50)), "kept", "kept"},
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.at.toString().toStdString());
        tickAt(t.at);
        EXPECT_EQ(date(), QLatin1String(t.date));
        EXPECT_EQ(time(), QLatin1String(t.time));
    }
}

// Online and a known profile are set so that the tick would have status to show, which makes the
// empty log meaningful. It covers a window that was opened and closed as well as windows that were
// never opened.
TEST_F(DisplayRefreshTest, ClosedWindowsAreNeitherTouchedNorCreated)
{
    MainFrm& w = window();
    shared().Online = true;
    shared().DeviceProfile = 100;
    auto& module = open<CountingModuleForm>(w, FormId::NerxModuleFrm);
    module.close();
    formCalls().clear();
    w.RefreshMonitor();
    // The message is evaluated only when the check fails, that is when the log has an entry, so
    // front() is not called on an empty list.
    EXPECT_TRUE(formCalls().empty()) << formCalls().front().toStdString();
    // NerxModuleFrm is missing from this list because the test itself created it; the others must
    // still have no form object.
    for (FormId id : {FormId::VOKComFrm, FormId::NerxAxesFrm, FormId::UserValueFrm, FormId::DOFrm, FormId::DIFrm})
        EXPECT_EQ(w.form(id), nullptr) << shell::formName(id).toStdString();
}

// With profile 0 the tick zeroes the error and warning words of one axis, the shown one, and
// leaves the other axes as they are. The test moves the selection to see that the right axis is
// hit.
TEST_F(DisplayRefreshTest, ADeviceOfAnotherTypeHasNoStatusWordsOfTheShownAxis)
{
    MainFrm& w = window();
    shell::model().WorkspaceModul.AxesNum = 3;
    shared().Online = true;
    shared().DeviceProfile = 0;
    auto& axes = monitorState.DeviceActual.Axis;
    // Fills the words of all axes again before each tick. Otherwise a zero left by an earlier tick
    // would pass for one written by the current tick.
    const auto setWords = [&] {
        for (auto& a : axes)
            a.ErrorRegister = a.WarningRegister = 0x11;
    };
    // Without an axis window, axis 0 is the one shown.
    setWords();
    w.RefreshMonitor();
    EXPECT_EQ(axes[0].ErrorRegister, 0);
    EXPECT_EQ(axes[0].WarningRegister, 0);
    EXPECT_EQ(axes[1].ErrorRegister, 0x11);
    // The axis the window shows, also after the window was closed.
    auto& window = open<shell::AxesForm>(w, FormId::NerxAxesFrm);
    // Axis 2 is inside the axes number of 3 set above, so the selection is a valid one.
    window.SelectedAxis = 2;
    // Closing hides the window but its selection still decides which axis is cleared: the next
    // tick zeroes axis 2 and no longer axis 0.
    window.widget()->close();
    setWords();
    w.RefreshMonitor();
    EXPECT_EQ(axes[2].ErrorRegister, 0);
    EXPECT_EQ(axes[2].WarningRegister, 0);
    EXPECT_EQ(axes[0].ErrorRegister, 0x11);
    // A module of a known type keeps its words.
    shared().DeviceProfile = 100;
    setWords();
    w.RefreshMonitor();
    EXPECT_EQ(axes[2].ErrorRegister, 0x11);
}

// The refresh goes by the last result of the comparison and not by the picture on the panel. A
// foreign picture therefore survives as long as the result stays the same, and is replaced at the
// next change.
TEST_F(DisplayRefreshTest, DataStatusPictureIsWrittenOnlyWhenItChanges)
{
    MainFrm& w = window();
    shell::StatusPanel* panel = w.panel("DataStatus");
    EXPECT_EQ(panel->picture(), "GreenPoint");
    shared().Online = true;
    w.RefreshMonitor();
    EXPECT_EQ(panel->picture(), "GreenPoint") << "workspace and device image are equal";

    // Changes the workspace only; the device image keeps its old value, so the two sides differ
    // from here on.
    shell::model().WorkspaceComm.GuardTime = 100;
    w.RefreshMonitor();
    EXPECT_EQ(panel->picture(), "RedPoint");
    // A picture put there by someone else stays: the red one is not written again.
    panel->setPicture("Warning");
    w.RefreshMonitor();
    EXPECT_EQ(panel->picture(), "Warning");

    // Brings the device image to the same 100, which ends the difference without touching the
    // workspace.
    shell::model().DeviceComm.GuardTime = 100;
    w.RefreshMonitor();
    EXPECT_EQ(panel->picture(), "GreenPoint");
    panel->setPicture("Warning");
    w.RefreshMonitor();
    EXPECT_EQ(panel->picture(), "Warning") << "green is not written again";

    // Losing the connection turns a red panel green at the next tick.
    shell::model().WorkspaceComm.GuardTime = 7;
    // 7 against 100 is a new difference, so red replaces the foreign "Warning".
    w.RefreshMonitor();
    EXPECT_EQ(panel->picture(), "RedPoint");
    // The data still differ, 7 against 100; the panel turns green only because offline nothing
    // counts as different.
    shared().Online = false;
    w.RefreshMonitor();
    EXPECT_EQ(panel->picture(), "GreenPoint");
}

// A selection outside its range goes back to 0, not to the nearest valid index. Axis and profile
// are checked independently of each other.
TEST_F(DisplayRefreshTest, AxisWindowSelectionIsKeptInsideTheAxesAndProfiles)
{
    MainFrm& w = window();
    auto& axes = open<CountingAxesForm>(w, FormId::NerxAxesFrm);
    struct Case {
        int axesNum;
        int selectedAxis;
        int selectedProf;
        int axisAfter;
        int profAfter;
    };
    // With 2 axes the valid indexes are 0 and 1, so selection 2 becomes 0. In the row with 9 axes,
    // selection 5 would pass a check against the axes number alone; that it becomes 0 shows the
    // limit of four records. Profile 3 is kept and 4 is not, so profiles run from 0 to 3.
    const Case cases[] = {
        {3, 2, 3, 2, 3},
        {2, 2, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {9, 5, 4, 0, 0},    // an axes number beyond the four records
        {3, -1, -2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axesNum << " " << c.selectedAxis << " " << c.selectedProf);
        shell::model().WorkspaceModul.AxesNum = static_cast<std::uint8_t>(c.axesNum);
        axes.SelectedAxis = c.selectedAxis;
        axes.SelectedProf = c.selectedProf;
        w.RefreshMonitor();
        EXPECT_EQ(axes.SelectedAxis, c.axisAfter);
        EXPECT_EQ(axes.SelectedProf, c.profAfter);
    }
}

// Follows the three tuning windows through one session: created hidden, supplied with the device
// state, opened, read, and finally used to bring up the axis window. The steps share one window
// and one model, so their order cannot be changed freely.
TEST_F(DisplayRefreshTest, TuningWindowsFollowTheDeviceAndHandTheirValuesOver)
{
    MainFrm& w = window();
    shell::model().WorkspaceModul.AxesNum = 2;
    shared().Online = true;
    shared().DeviceProfile = 0;
    shared().NodeState = 5;
    w.RefreshMonitor();
    // There is a window for each of three axes although the axes number is 2; the number limits
    // the LED jump further down, not the creation.
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_NE(w.tuningWindow(axis), nullptr) << "created from the first tick on";
        EXPECT_FALSE(w.tuningWindow(axis)->widget()->isVisible());
        // Online alone is not enough for CommOK; profile 0 keeps it false.
        EXPECT_FALSE(w.tuningWindow(axis)->CommOK);
    }
    EXPECT_EQ(w.tuningWindow(3), nullptr);

    // Only an activated window hands its values over, and only with a known module.
    w.OpenTuning(1);
    auto* tuning = dynamic_cast<CountingTuningForm*>(w.tuningWindow(1));
    ASSERT_NE(tuning, nullptr);
    // The offset shifts the values the counting form returns, so that they can be told from data
    // already in the model.
    tuning->offset = 1000;
    w.RefreshMonitor();
    // The window is open, but with profile 0 nothing is read from it, and its OPMODE does not
    // follow the node state of 5 either.
    EXPECT_EQ(tuning->valueCount, 0);
    EXPECT_EQ(tuning->OPMODE, 0);

    shared().DeviceProfile = 101;
    w.RefreshMonitor();
    // Window 0 was never opened and gets CommOK all the same: the device state goes to closed
    // windows too, while values are taken from opened ones only.
    EXPECT_TRUE(w.tuningWindow(0)->CommOK);
    EXPECT_EQ(tuning->valueCount, 24);
    // OPMODE takes over the NodeState set at the start of the test.
    EXPECT_EQ(tuning->OPMODE, 5);
    const shell::AxisData& device = shell::model().DeviceAxes[1];
    // Each table entry pairs a key with a member pointer into the axis record. The expected value
    // is computed from the entry's own key, the low 16 bits of the axis key plus the offset of
    // 1000, so a value stored in the wrong field shows up when the keys differ.
    for (const monitor::TuningValue& value : monitor::kTuningValues)
        EXPECT_EQ(device.*value.field, (shell::axisKey(value.key, 1) & 0xFFFF) + 1000)
            << std::hex << value.key;
    EXPECT_EQ(shell::model().DeviceAxes[0].VelocityFilterKF1, 0) << "the closed windows hand nothing over";

    // A status LED brings up the axis window on that axis, within the axes number.
    auto* third = w.tuningWindow(2);
    third->ErrorLEDpressed = true;
    w.RefreshMonitor();
    // The flag is taken back even though the press leads nowhere; otherwise it would act again at
    // every later tick.
    EXPECT_FALSE(third->ErrorLEDpressed);
    EXPECT_EQ(w.form(FormId::NerxAxesFrm), nullptr) << "axis 2 is beyond an axes number of 2";

    tuning->AxisOnLEDpressed = true;
    formCalls().clear();
    w.RefreshMonitor();
    EXPECT_FALSE(tuning->AxisOnLEDpressed);
    // The form was still null after the previous tick, so it is this press that created it.
    auto* axes = dynamic_cast<CountingAxesForm*>(w.form(FormId::NerxAxesFrm));
    ASSERT_NE(axes, nullptr);
    EXPECT_TRUE(axes->widget()->isVisible());
    EXPECT_EQ(axes->SelectedAxis, 1);
    EXPECT_TRUE(axes->HasFocus);
    // The page is chosen before the controls are re-read. The next line is needed with this one,
    // because a missing page call would give -1 and pass here.
    EXPECT_LT(indexOf("NerxAxesFrm.ShowActualValuesPage"), indexOf("NerxAxesFrm.Refresh_Form"));
    EXPECT_GE(indexOf("NerxAxesFrm.ShowActualValuesPage"), 0);
}

// A failure while showing the actual values must neither leave RefreshMonitor nor keep the tick
// from reaching the tuning windows, which come later.
TEST_F(DisplayRefreshTest, AFailingStepAfterTheStatusIsPassedOver)
{
    MainFrm& w = window();
    shared().Online = true;
    shared().DeviceProfile = 100;
    auto& values = open<CountingUserValueForm>(w, FormId::UserValueFrm);
    values.failActualValues = true;
    // The tuning windows exist from the first tick on, so one tick runs before window 0 is opened.
    w.RefreshMonitor();
    w.OpenTuning(0);
    formCalls().clear();
    EXPECT_NO_THROW(w.RefreshMonitor());
    // Proves that the failing step was really reached; without it the test would also pass if the
    // step had been skipped.
    EXPECT_GE(indexOf("UserValueFrm.ShowActualValues"), 0);
    EXPECT_EQ(dynamic_cast<CountingTuningForm*>(w.tuningWindow(0))->valueCount, 24)
        << "the tuning windows are still served";
}

// The comparison behind "DataStatus", field by field.
TEST(DataComparisonTest, ComparedFieldsAndTheirConditions)
{
    // One change to otherwise equal data and whether the comparison has to notice it.
    struct Case {
        const char* what;
        std::function<void(shell::ModelData&)> change;
        bool differs;
    };
    // Rows with false are as important as those with true: they pin down what must not turn the
    // panel red. Most limits come in pairs, one row just below and one just at the limit. Rows
    // about axis fields set the axes number on both sides, since a one-sided number would itself
    // be a difference and hide the field under test.
    const Case cases[] = {
        {"guard time", [](auto& d) { d.WorkspaceComm.GuardTime = 1; }, true},
        {"life time factor", [](auto& d) { d.DeviceComm.LifeTimeFactor = 3; }, true},
        {"PDO 4 transmission type", [](auto& d) { d.WorkspaceComm.ReceivePdo[3].TransmissionType = 1; }, true},
        {"PDO 1 inhibit time", [](auto& d) { d.WorkspaceComm.TransmitPdo[0].InhibitTime = 1; }, true},
        {"the fifth PDO set", [](auto& d) { d.WorkspaceComm.TransmitPdo[4].TransmissionType = 1; }, false},
        {"a receive PDO's inhibit time", [](auto& d) { d.WorkspaceComm.ReceivePdo[0].InhibitTime = 1; }, false},
        {"a COB-ID", [](auto& d) { d.WorkspaceComm.COBIDEmergencyMes = 0x81; }, false},
        {"the device name", [](auto& d) { d.DeviceComm.DeviceName = "Nerx"; }, false},
        {"model text case", [](auto& d) { d.WorkspaceModul.ModelDesc = "nerx"; d.DeviceModul.ModelDesc = "Nerx"; }, true},
        {"axes number", [](auto& d) { d.DeviceModul.AxesNum = 2; }, true},
        {"analog output 6 gain", [](auto& d) { d.WorkspaceModul.AnalogOut[5].Gain = 1; }, true},
        {"the seventh analog output", [](auto& d) { d.WorkspaceModul.AnalogOut[6].Gain = 1; }, false},
        {"axis 3 description", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 3;
                                             // Index 2 is the last of three axes and is compared.
                                             d.WorkspaceAxes[2].Desc = "X"; }, true},
        {"an axis beyond the axes number", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 2;
                                                         // The same change with two axes lies beyond the
                                                         // number and is ignored.
                                                         d.WorkspaceAxes[2].Desc = "X"; }, false},
        {"no axes", [](auto& d) { d.WorkspaceAxes[0].MaxMotorVelocity = 5; }, false},
        {"an axes number beyond the records", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 200;
                                                            // 200 is cut down to the existing records, so index
                                                            // 3, the last one, is still compared and nothing is
                                                            // read behind it.
                                                            d.WorkspaceAxes[3].Shape = 1;
                                                            // Shape counts only from 15 entries on, so the
                                                            // device axis needs enough of them for this row to
                                                            // see the change.
                                                            d.DeviceAxes[3].NumOfMotionCtrlEntries = 16; }, true},
        {"brake time of axis 1", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                               // No entry count is set here: the brake time is
                                               // compared without such a condition.
                                               d.WorkspaceAxes[0].BrakeMaximalActivationTime = 9; }, true},
        {"P gain off with 26 set entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                         // The count is read from the device's axis. It is
                                                         // set on that side only, and both 26 here and 27 in
                                                         // a later row give no difference, so the count
                                                         // itself is not compared.
                                                         d.DeviceAxes[0].NumOfSetEntries = 26;
                                                         d.WorkspaceAxes[0].VelocityControlPGainOff = 1; }, false},
        {"P gain off with 27 set entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                         d.DeviceAxes[0].NumOfSetEntries = 27;
                                                         d.WorkspaceAxes[0].VelocityControlPGainOff = 1; }, true},
        {"I gain off with 27 set entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                         d.DeviceAxes[0].NumOfSetEntries = 27;
                                                         d.WorkspaceAxes[0].VelocityControlIGainOff = 1; }, false},
        {"I gain off with 28 set entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                         d.DeviceAxes[0].NumOfSetEntries = 28;
                                                         d.WorkspaceAxes[0].VelocityControlIGainOff = 1; }, true},
        {"filter shift with 13 entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                       // The motion control fields come in one by one:
                                                       // filter shift from 14 entries, shape from 15,
                                                       // switch time from 16.
                                                       d.DeviceAxes[0].NumOfMotionCtrlEntries = 13;
                                                       d.WorkspaceAxes[0].FltShiftFact = 1; }, false},
        {"filter shift with 14 entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                       d.DeviceAxes[0].NumOfMotionCtrlEntries = 14;
                                                       d.WorkspaceAxes[0].FltShiftFact = 1; }, true},
        {"shape with 14 entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                d.DeviceAxes[0].NumOfMotionCtrlEntries = 14;
                                                d.WorkspaceAxes[0].Shape = 1; }, false},
        {"shape with 15 entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                d.DeviceAxes[0].NumOfMotionCtrlEntries = 15;
                                                d.WorkspaceAxes[0].Shape = 1; }, true},
        {"switch time with 15 entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                      d.DeviceAxes[0].NumOfMotionCtrlEntries = 15;
                                                      d.WorkspaceAxes[0].SwitchTime = 1; }, false},
        {"switch time with 16 entries", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                      d.DeviceAxes[0].NumOfMotionCtrlEntries = 16;
                                                      d.WorkspaceAxes[0].SwitchTime = 1; }, true},
        {"profile 4 name", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                         d.DeviceAxes[0].Profile[3].Name = "P"; }, true},
        {"the fifth profile slot", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                                 // Index 4 lies behind the four compared profiles.
                                                 d.DeviceAxes[0].Profile[4].Name = "P"; }, false},
        {"profile points", [](auto& d) { d.WorkspaceModul.AxesNum = d.DeviceModul.AxesNum = 1;
                                         // A different number of points in a compared profile goes
                                         // unnoticed.
                                         d.DeviceAxes[0].Profile[0].Points.resize(3); }, false},
        {"a user value", [](auto& d) { d.UserParReWrite.resize(2); d.UserParReWriteDevice.resize(2);
                                       // Both lists have the same length, so the difference comes
                                       // from the value alone.
                                       d.UserParReWrite[1].Value = 4.0; }, true},
        {"a user value 0 against nothing", [](auto& d) { d.UserParReWrite.resize(1); d.UserParReWriteDevice.resize(1);
                                                         // An entry that was never set counts as equal to the
                                                         // number 0.
                                                         d.UserParReWrite[0].Value = 0.0; }, false},
        {"a user value text against its number", [](auto& d) { d.UserParReWrite.resize(1); d.UserParReWriteDevice.resize(1);
                                                                // The text "4" and the number 4.0 differ: values are
                                                                // not converted to a common type first.
                                                                d.UserParReWrite[0].Value = QString("4");
                                                                d.UserParReWriteDevice[0].Value = 4.0; }, true},
        {"the spare of the user list", [](auto& d) { d.UserParReWrite[0].Value = 4.0; }, false},
        {"a user value the device list lacks", [](auto& d) { d.UserParReWrite.resize(2);
                                                             // The lists have different lengths here; the
                                                             // additional entry must be noticed, not passed over
                                                             // because it has no partner.
                                                             d.UserParReWrite[1].Value = 4.0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell::ModelData data;
        // Untouched data must be equal first, so that a difference found below can only come from
        // the row's change. Each row gets fresh data for the same reason.
        EXPECT_FALSE(monitor::WorkspaceDiffersFromDevice(data, true));
        c.change(data);
        EXPECT_EQ(monitor::WorkspaceDiffersFromDevice(data, true), c.differs);
        // Checked after the change, so that offline also hides a difference that is really there.
        EXPECT_FALSE(monitor::WorkspaceDiffersFromDevice(data, false)) << "offline nothing differs";
    }
}

// Through the simulated module: what the upload read matches, an edit differs
// until it is sent.
using DisplayRefreshChainTest = MainWindowChainTest;

// Runs the whole way from upload to download, so here the device image is filled by the transfer
// code and not by the test.
TEST_F(DisplayRefreshChainTest, UploadedDataMatchesAndAnEditDiffersUntilSent)
{
    connect();
    comm::UploadAllParameters();
    // Comes after the upload, as it copies what the upload has read; from here on both sides are
    // equal.
    shell::CopyDeviceToWorkspace();
    // Both conditions stop the test when unmet. With no axes the comparison would skip the axis
    // records, and the edit below would go unseen.
    ASSERT_NE(shell::shared().DeviceProfile, 0);
    ASSERT_GT(shell::model().WorkspaceModul.AxesNum, 0);
    window->RefreshMonitor();
    EXPECT_EQ(window->panel("DataStatus")->picture(), "GreenPoint");
    EXPECT_TRUE(window->toolButton("Axis")->isEnabled());
    // Offline the panel would be green in any case, so the green above means something only while
    // the connection stands.
    ASSERT_TRUE(shell::shared().Online);

    // Adds to the uploaded value instead of setting a fixed one, which might happen to equal what
    // the module holds.
    shell::model().WorkspaceAxes[0].Acceleration += 10;
    window->RefreshMonitor();
    EXPECT_EQ(window->panel("DataStatus")->picture(), "RedPoint");

    shell::shared().WorkspaceChanged = false;
    window->toolButton("Send")->trigger();
    window->RefreshMonitor();
    // The workspace was not set back, so green requires that the device image now holds the edited
    // value.
    EXPECT_EQ(window->panel("DataStatus")->picture(), "GreenPoint") << "the download read the value back";
}

} // namespace
} // namespace korvane::test
