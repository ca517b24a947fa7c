// The marks the display refresh paints on the parameter windows.

#include "monitor/compare_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace korvane::monitor {
namespace {

using shell::ButtonFaceColor;
using shell::CobIdDiffColor;
using shell::ColorCode;
using shell::DiffColor;
using shell::WindowBackgroundColor;

// Returns the colour of the first mark with this control name and index; -1 stands for a control
// that has no index. A missing mark fails the test but still returns 0, so the caller's own
// comparison runs as well and the failure message names the control that was looked for.
ColorCode colorOf(const ControlMarks& marks, const QString& control, int index = -1)
{
    for (const ControlMark& mark : marks)
        if (mark.control == control && mark.index == index)
            return mark.color;
    ADD_FAILURE() << "no mark for " << control.toStdString() << "(" << index << ")";
    return 0;
}

// Counts marks by colour over the whole window, which lets a test show that no control besides the
// expected one was marked.
int countOf(const ControlMarks& marks, ColorCode color)
{
    return static_cast<int>(std::count_if(marks.begin(), marks.end(), [&](const ControlMark& m) { return m.color == color; }));
}

// One difference between workspace and device, the control that has to show it, and the colour
// expected online and offline. The COB-ID rows expect the same colour both ways, while the guard
// time and PDO type rows fall back to the window background offline.
struct CommCase {
    const char* what;
    std::function<void(shell::CommData&)> change;   // applied to the workspace only
    const char* control;
    int index;
    ColorCode online;
    ColorCode offline;
};

TEST(CompareMarksTest, CommunicationWindowMarksEachKindOfDifference)
{
    const CommCase cases[] = {
        {"guard time", [](shell::CommData& c) { c.GuardTime = 900; }, "NodeGuardTxt", 0, DiffColor, WindowBackgroundColor},
        {"PDO type", [](shell::CommData& c) { c.TransmitPdo[3].TransmissionType = 1; }, "TxPDOTypeCbo", 3, DiffColor, WindowBackgroundColor},
        {"identifier", [](shell::CommData& c) { c.ReceivePdo[1].COBIDusedByPDO = 0x301; }, "RxPDOTxt", 1, CobIdDiffColor, CobIdDiffColor},
        {"format (bit 29)", [](shell::CommData& c) { c.ServerSdoPar[1].COBIDClientToServer |= 0x20000000; }, "COBID11BitPic", 0, CobIdDiffColor, CobIdDiffColor},
        {"bit 31", [](shell::CommData& c) { c.NodeGuardingID |= static_cast<std::int32_t>(0x80000000u); }, "NodeGuardValidPic", -1, CobIdDiffColor, CobIdDiffColor},
        {"bit 30 of the emergency", [](shell::CommData& c) { c.COBIDEmergencyMes |= 0x40000000; }, "COBIDEmergencyGenSyncPic", -1, CobIdDiffColor, CobIdDiffColor},
    };
    // These values are set so that each change alters one property alone. For example 0x201
    // against 0x301 changes the identifier and leaves bits 29 to 31 equal, while setting bit 29 on
    // 0x781 leaves the identifier equal.
    shell::CommData device;
    device.GuardTime = 100;
    device.NodeGuardingID = 0x701;
    device.COBIDEmergencyMes = 0x81;
    device.ServerSdoPar[1].COBIDClientToServer = 0x781;
    device.ReceivePdo[1].COBIDusedByPDO = 0x201;
    for (const CommCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy of the device for each case, so that a difference from the case before
        // cannot add a second mark.
        shell::CommData workspace = device;
        c.change(workspace);
        for (bool online : {true, false}) {
            const ControlMarks marks = CommunicationMarks(workspace, device, online);
            EXPECT_EQ(colorOf(marks, c.control, c.index), online ? c.online : c.offline);
            // The one difference marks one control and no other.
            const ColorCode expected = online ? c.online : c.offline;
            // The comparison in brackets counts as 1 or 0. Of the 50 controls, 49 must keep the
            // window background when the difference is marked, and all 50 when it is not, as with
            // the guard time offline.
            EXPECT_EQ(countOf(marks, WindowBackgroundColor), static_cast<int>(marks.size()) - (expected != WindowBackgroundColor));
        }
    }
    // Every control of the window once per tick: 14 fixed rows and nine per PDO set.
    EXPECT_EQ(CommunicationMarks(device, device, true).size(), 14u + 4 * 9);
}

TEST(CompareMarksTest, CobIdPartsFollowTheirOwnRules)
{
    shell::CommData workspace;
    shell::CommData device;
    // 0x7FF is the largest identifier that fits in 11 bits and 0x800 the first that does not. Bit
    // 29 is clear in both, yet the 11-bit picture is expected to be marked along with the text;
    // bit 31 is equal, so the valid picture is not.
    workspace.TransmitPdo[0].COBIDusedByPDO = 0x7FF;
    device.TransmitPdo[0].COBIDusedByPDO = 0x800;
    // Bit 30 of the node-guarding COB-ID is no part of any of its marks.
    workspace.NodeGuardingID = 0x701 | 0x40000000;
    device.NodeGuardingID = 0x701;
    const ControlMarks marks = CommunicationMarks(workspace, device, false);
    EXPECT_EQ(colorOf(marks, "TxPDOTxt", 0), CobIdDiffColor);
    EXPECT_EQ(colorOf(marks, "TxPDO11BitPic", 0), CobIdDiffColor);
    EXPECT_EQ(colorOf(marks, "TxPDO11ValidPic", 0), WindowBackgroundColor);
    for (const char* control : {"NodeGuard11BitPic", "NodeGuardValidPic"})
        EXPECT_EQ(colorOf(marks, control), WindowBackgroundColor) << control;
    // The identifier text stays unmarked too, since both sides are 0x701 once bit 30 is left out.
    EXPECT_EQ(colorOf(marks, "NodeGuardTxt", 2), WindowBackgroundColor);
}

TEST(CompareMarksTest, ModuleWindowPaintsTheChosenAnalogOutputOnly)
{
    shell::ModulData workspace;
    shell::ModulData device;
    workspace.AnalogOut[5].Gain = 3;
    EXPECT_EQ(ModuleMarks(workspace, device, true, 0).size(), 3u);   // "none": not repainted
    // The last argument counts the outputs from 1: 6 shows AnalogOut[5], which differs, and 5
    // shows AnalogOut[4], which is equal on both sides.
    EXPECT_EQ(colorOf(ModuleMarks(workspace, device, true, 6), "AnalogOutputTxt", 2), DiffColor);
    EXPECT_EQ(colorOf(ModuleMarks(workspace, device, true, 5), "AnalogOutputTxt", 2), WindowBackgroundColor);
    workspace.ModelDesc = QStringLiteral("Press 4");
    EXPECT_EQ(colorOf(ModuleMarks(workspace, device, true, 0), "ModulDescTxt"), DiffColor);
    EXPECT_EQ(colorOf(ModuleMarks(workspace, device, false, 0), "ModulDescTxt"), WindowBackgroundColor);
}

TEST(CompareMarksTest, OptionalAxisFieldsFollowTheDevicesEntryCounts)
{
    // The device's two entry counts decide which optional controls take part in the comparison.
    // ParamTxt 26 needs 27 set entries and ParamTxt 27 needs 28; ShapeCbo needs 15 motion entries
    // and MControlTxt 14 needs 16. A control whose field the device lacks is expected in
    // ButtonFaceColor while online.
    struct Case {
        int setEntries;
        int motionEntries;
        ColorCode param26, param27, mcontrol13, shape, mcontrol14;
    };
    const Case cases[] = {
        {26, 14, ButtonFaceColor, ButtonFaceColor, DiffColor, ButtonFaceColor, ButtonFaceColor},
        {27, 15, DiffColor, ButtonFaceColor, DiffColor, DiffColor, ButtonFaceColor},
        {28, 16, DiffColor, DiffColor, DiffColor, DiffColor, DiffColor},
    };
    shell::AxisData workspace;
    // All five optional fields differ from the device in every row, so a control that is not
    // DiffColor owes that to the entry counts and not to equal values.
    workspace.VelocityControlPGainOff = workspace.VelocityControlIGainOff = 1;
    workspace.FltShiftFact = workspace.Shape = workspace.SwitchTime = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setEntries);
        shell::AxisData device;
        device.NumOfSetEntries = c.setEntries;
        device.NumOfMotionCtrlEntries = c.motionEntries;
        const ControlMarks marks = AxisMarks(workspace, device, true, 0);
        EXPECT_EQ(colorOf(marks, "ParamTxt", 26), c.param26);
        EXPECT_EQ(colorOf(marks, "ParamTxt", 27), c.param27);
        EXPECT_EQ(colorOf(marks, "MControlTxt", 13), c.mcontrol13);
        EXPECT_EQ(colorOf(marks, "ShapeCbo"), c.shape);
        EXPECT_EQ(colorOf(marks, "MControlTxt", 14), c.mcontrol14);
        // Offline a missing field is painted as any other field: nothing differs.
        EXPECT_EQ(countOf(AxisMarks(workspace, device, false, 0), WindowBackgroundColor),
                  static_cast<int>(marks.size()));
    }
}

TEST(CompareMarksTest, AxisFieldsAndProfileNames)
{
    shell::AxisData workspace;
    shell::AxisData device;
    // With these counts the optional fields exist on the device, so they are compared as ordinary
    // fields and, being equal, add no marks.
    device.NumOfSetEntries = 28;
    device.NumOfMotionCtrlEntries = 16;
    workspace.BrakeMaximalActivationTime = 9;
    workspace.ProfDynCompTime = 4;
    workspace.Profile[1].Name = QStringLiteral("Lift");
    ControlMarks marks = AxisMarks(workspace, device, true, 0);
    EXPECT_EQ(colorOf(marks, "ParamTxt", 25), DiffColor);
    EXPECT_EQ(colorOf(marks, "MControlTxt", 12), DiffColor);
    EXPECT_EQ(colorOf(marks, "ProfTxt"), WindowBackgroundColor);   // follows the shown slot only
    EXPECT_EQ(colorOf(AxisMarks(workspace, device, true, 1), "ProfTxt"), DiffColor);
    // Just the two changed numbers are counted: the differing name sits in profile slot 1 while
    // slot 0 is shown.
    EXPECT_EQ(countOf(marks, DiffColor), 2);

    std::array<shell::AxisData, 4> workspaceAxes{};
    std::array<shell::AxisData, 4> deviceAxes{};
    EXPECT_EQ(ProfileListColor(workspaceAxes, deviceAxes, true), WindowBackgroundColor);
    // The list's colour takes no shown slot as an argument, so a differing name in the third
    // axis's fourth slot is enough to mark it.
    workspaceAxes[2].Profile[3].Name = QStringLiteral("Back");
    EXPECT_EQ(ProfileListColor(workspaceAxes, deviceAxes, true), DiffColor);
    EXPECT_EQ(ProfileListColor(workspaceAxes, deviceAxes, false), WindowBackgroundColor);
    // Clearing this name first leaves the fourth record as the sole difference, so the last
    // expectation depends on that record alone.
    workspaceAxes[2].Profile[3].Name.clear();
    workspaceAxes[3].Profile[0].Name = QStringLiteral("Fourth record");   // not one of the three axes
    EXPECT_EQ(ProfileListColor(workspaceAxes, deviceAxes, true), WindowBackgroundColor);
}

TEST(CompareMarksTest, UserValueGridLeavesOutEntriesWithoutObject)
{
    shell::UserParList workspace;
    shell::UserParList device;
    workspace.resize(2);
    device.resize(2);
    workspace[0].Value = 5.0;
    device[0].Value = 5.0;
    workspace[1].Value = 7.0;   // differs, but names no object
    device[1].Value = 8.0;
    EXPECT_EQ(UserValueGridColor(workspace, device, true), WindowBackgroundColor);
    // With an object key in the workspace entry, the same 7.0 against 8.0 now counts as a
    // difference. The device entry's own Index is still unset, so the workspace side decides
    // whether the row takes part.
    workspace[1].Index = 0x210101;
    EXPECT_EQ(UserValueGridColor(workspace, device, true), DiffColor);
    EXPECT_EQ(UserValueGridColor(workspace, device, false), WindowBackgroundColor);
    // A device list that lags behind compares its missing twin as nothing.
    device.resize(1);
    EXPECT_EQ(UserValueGridColor(workspace, device, true), DiffColor);
}

} // namespace
} // namespace korvane::monitor
