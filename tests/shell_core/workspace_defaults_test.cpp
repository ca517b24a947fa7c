/*
 * Checks what ResetWorkspaceData puts back and what it leaves alone. The first two tests fill the
 * state with odd values through scribble, run the reset in one of its two modes and compare field
 * by field; the last runs it with nothing installed. Given true, it restores defaults only;
 * without an argument it also copies the workspace to the device image, clears WorkspaceChanged
 * and refreshes the open windows. Installed windows and axis services write their calls into a
 * shared journal, which shows both whether and in which order they were called.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm_keys.h"
#include "subsystem_keys.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "shell/core/workspace_defaults.h"

namespace korvane::shell {
namespace {

// A window that logs its refreshes into a shared journal.
class JournalForm final : public RefreshableForm {
public:
    // Keeps a reference to the journal, so the vector must outlive the form; the tests declare it
    // first.
    JournalForm(std::string name, std::vector<std::string>& journal, bool active)
        : name_(std::move(name)), journal_(journal), active_(active) {}
    bool Active() const override { return active_; }
    void Refresh_Form() override { journal_.push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>& journal_;
    bool active_;
};

// Reports its window as closed, so an ActualizeProfileGrid entry in the journal proves that the
// rebuild does not depend on the window.
class JournalAxes final : public AxisServices {
public:
    explicit JournalAxes(std::vector<std::string>& journal) : journal_(journal) {}
    bool AxisWindowActive() override { return false; }
    void ActualizeProfileGrid() override { journal_.push_back("ActualizeProfileGrid"); }
    void ShowProfileSaveForm() override {}

private:
    std::vector<std::string>& journal_;
};

class WorkspaceDefaultsTest : public ::testing::Test {
protected:
    test::MonitorKeys monitorKeys;
    test::RecorderKeys recorderKeys;

    void SetUp() override
    {
        resetProgramState();
        resetNeighbourServices();
        test::installCommKeys();
        monitorKeys.install();
        recorderKeys.install();
    }
    void TearDown() override
    {
        // The installed forms and axis services are locals of the test and have already ended, so
        // their registrations must not outlast it.
        resetNeighbourServices();
        resetProgramState();
    }

    monitor::ActualData& actual() { return monitorKeys.state.DeviceActual; }
    recorder::RecorderState& recorderState() { return recorderKeys.state; }

    // Puts something other than the default into every field the reset owns.
    void scribble()
    {
        ModelData& m = model();
        SharedState& s = shared();
        // Baudrate first, then Port; both differ from the defaults 1000 and 0.
        comm::commState().ComFrm = {250, 2};
        m.PrnTitle = m.PrnProducer = m.PrnFirm = m.FileDescription = "x";
        m.WorkspaceComm.DeviceName = "Pump";
        m.WorkspaceComm.NodeID = 12;
        m.WorkspaceComm.COBIDEmergencyMes = -5;
        // Neighbouring elements on both sides of a limit are filled here and below, [1] and [2] of
        // the SDOs, [3] and [4] of the receive PDOs, [5] and [6] of the analog outputs, so a reset
        // that goes one too far is noticed.
        m.WorkspaceComm.ServerSdoPar[1].NodeIDOfSDOs = 3;
        m.WorkspaceComm.ServerSdoPar[2].NodeIDOfSDOs = 4;
        m.WorkspaceComm.ReceivePdo[3].InhibitTime = 8;
        m.WorkspaceComm.ReceivePdo[4].InhibitTime = 9;
        m.WorkspaceComm.NumOfRxPdos = 6;
        m.DeviceComm.PreDefErrorField = 3;
        m.DeviceComm.DeviceName = "Device";
        m.WorkspaceModul.AxesNum = 3;
        m.WorkspaceModul.AnalogOut[5].Value = 1;
        m.WorkspaceModul.AnalogOut[6].Value = 2;
        actual().ModulStatus1 = actual().ModulStatus2 = 1;
        actual().DigitalOut[0] = 77;
        // Four axes are filled although the reset covers three; axis 3 shows that it stops in
        // time.
        for (int a = 0; a < 4; ++a) {
            AxisData& axis = m.WorkspaceAxes[a];
            axis.Desc = "axis";
            axis.ResolverPoles = 8;
            axis.Shape = 4;
            axis.Profile[0].Name = "prof";
            // Three points with a mark in element 0, to tell emptying the list from wiping what it
            // holds.
            axis.Profile[0].Points.resize(3);
            axis.Profile[0].Points[0].Position = 11;
            axis.Profile[4].Name = "slot 4";
            actual().Axis[a] = {5, 6};
            m.StartupSettings[a].Mode = 2;
            m.StartupSettings[a].Values[9] = 5;
            m.StartupSettings[a].Values[10] = 6;
        }
        m.UserParReWrite.resize(2);
        m.UserParReWriteDevice.resize(2);
        m.UserParActual.resize(2);
        recorderState().RecordDir = "/rec/";
        s.Settings.ViewerPath = "viewer";
        comm::commState().TransferFrm.ProjectPath = "p.prj";
        s.WorkspaceChanged = true;
    }
};

TEST_F(WorkspaceDefaultsTest, DefaultsOnlyLeavesDeviceImageFlagsAndWindows)
{
    std::vector<std::string> journal;
    JournalForm com("VOKComFrm", journal, true);
    JournalAxes axes(journal);
    installForm(FormId::VOKComFrm, &com);
    installAxisServices(&axes);
    scribble();

    ResetWorkspaceData(true);

    const ModelData& m = model();
    const SharedState& s = shared();
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 1000);
    EXPECT_EQ(comm::commState().ComFrm.Port, 0);
    EXPECT_TRUE(m.PrnTitle.isEmpty());
    EXPECT_TRUE(m.FileDescription.isEmpty());
    EXPECT_TRUE(m.WorkspaceComm.DeviceName.isEmpty());
    EXPECT_EQ(m.WorkspaceComm.NodeID, 0);
    EXPECT_EQ(m.WorkspaceComm.COBIDEmergencyMes, 0);
    EXPECT_EQ(m.WorkspaceComm.ServerSdoPar[1].NodeIDOfSDOs, 0);
    EXPECT_EQ(m.WorkspaceComm.ServerSdoPar[2].NodeIDOfSDOs, 4);   // not touched
    EXPECT_EQ(m.WorkspaceComm.ReceivePdo[3].InhibitTime, 0);
    EXPECT_EQ(m.WorkspaceComm.ReceivePdo[4].InhibitTime, 9);
    EXPECT_EQ(m.WorkspaceComm.NumOfRxPdos, 6);
    // Cleared in this mode too, although it sits in the device's record; the name checked next
    // stays.
    EXPECT_EQ(m.DeviceComm.PreDefErrorField, 0);
    EXPECT_EQ(m.DeviceComm.DeviceName, "Device");   // the device image stays
    EXPECT_EQ(m.WorkspaceModul.AxesNum, 0);
    EXPECT_EQ(m.WorkspaceModul.AnalogOut[5].Value, 0);
    EXPECT_EQ(m.WorkspaceModul.AnalogOut[6].Value, 2);
    EXPECT_EQ(actual().ModulStatus1, 0);
    EXPECT_EQ(actual().ModulStatus2, 0);
    // Of the module's actual values the two status words are cleared, but this output keeps its
    // state.
    EXPECT_EQ(actual().DigitalOut[0], 77);
    for (int a = 0; a < 3; ++a) {
        const AxisData& axis = m.WorkspaceAxes[a];
        EXPECT_EQ(axis.NumOfSetEntries, 28);
        EXPECT_EQ(axis.NumOfMotionCtrlEntries, 16);
        EXPECT_TRUE(axis.Desc.isEmpty());
        EXPECT_EQ(axis.ResolverPoles, 2);
        EXPECT_EQ(axis.MotorPolesToResolverPoles, 2);
        EXPECT_EQ(axis.DriveLLScaleFactor, 1000);
        EXPECT_EQ(axis.MotorLLScaleFactor, 1000);
        EXPECT_EQ(axis.Shape, 0);
        EXPECT_TRUE(axis.Profile[0].Name.isEmpty());
        // An emptied list still has an element 0 that can be read: count() is 0, yet the 11 from
        // scribble is still there.
        EXPECT_EQ(axis.Profile[0].Points.count(), 0);
        EXPECT_EQ(axis.Profile[0].Points[0].Position, 11);   // element 0 keeps its content
        EXPECT_EQ(axis.Profile[4].Name, "slot 4");
        EXPECT_EQ(actual().Axis[a].ErrorRegister, 0);
        EXPECT_EQ(actual().Axis[a].WarningRegister, 0);
        EXPECT_EQ(m.StartupSettings[a].Mode, 1);
        // The defaults a startup axis gets for its first ten values; Values[10] lies beyond them
        // and keeps its 6.
        const std::array<std::int32_t, 10> values{0, 0, 1000, -1000, 1000, -1000, 1000, -1000, 30, 1000};
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(m.StartupSettings[a].Values[k], values[k]) << k;
        EXPECT_EQ(m.StartupSettings[a].Values[10], 6);
    }
    EXPECT_EQ(m.WorkspaceAxes[3].Desc, "axis");   // axis 3 is not touched
    EXPECT_EQ(actual().Axis[3].ErrorRegister, 5);
    EXPECT_EQ(m.StartupSettings[3].Mode, 2);
    EXPECT_EQ(m.UserParReWrite.count(), 0);
    EXPECT_EQ(m.UserParReWriteDevice.count(), 0);
    EXPECT_EQ(m.UserParActual.count(), 0);
    // These paths and the viewer are no part of what the reset owns, so they keep what scribble
    // put in.
    EXPECT_EQ(recorderState().RecordDir, "/rec/");
    EXPECT_EQ(s.Settings.ViewerPath, "viewer");
    EXPECT_EQ(comm::commState().TransferFrm.ProjectPath, "p.prj");
    EXPECT_TRUE(s.WorkspaceChanged);
    EXPECT_TRUE(journal.empty());
}

TEST_F(WorkspaceDefaultsTest, FullResetCopiesToDeviceAndRefreshes)
{
    std::vector<std::string> journal;
    JournalForm com("VOKComFrm", journal, true);
    JournalForm modul("NerxModuleFrm", journal, false);
    JournalForm axesForm("NerxAxesFrm", journal, false);
    JournalForm user("UserValueFrm", journal, true);
    JournalForm digitalOut("DOFrm", journal, true);
    JournalForm digitalIn("DIFrm", journal, true);
    JournalAxes axes(journal);
    // Installed out of order: the refresh order is fixed, not the installation's.
    installForm(FormId::DIFrm, &digitalIn);
    installForm(FormId::UserValueFrm, &user);
    installForm(FormId::VOKComFrm, &com);
    installForm(FormId::NerxModuleFrm, &modul);
    installForm(FormId::NerxAxesFrm, &axesForm);
    installForm(FormId::DOFrm, &digitalOut);
    installAxisServices(&axes);
    scribble();

    ResetWorkspaceData();

    EXPECT_FALSE(shared().WorkspaceChanged);
    EXPECT_TRUE(model().DeviceComm.DeviceName.isEmpty());
    // 2 is the default the reset gave the workspace axis, while scribble left the device's axes
    // alone; finding it here shows the copy reached them.
    EXPECT_EQ(model().DeviceAxes[1].ResolverPoles, 2);
    EXPECT_EQ(model().DeviceComm.NodeID, model().WorkspaceComm.NodeID);
    // Closed windows are skipped; the profile grid is rebuilt even though the
    // axis window is closed.
    EXPECT_EQ(journal, (std::vector<std::string>{"VOKComFrm", "UserValueFrm", "DOFrm", "DIFrm",
                                                 "ActualizeProfileGrid"}));
}

TEST_F(WorkspaceDefaultsTest, RefreshWithoutWindowsDoesNothing)
{
    // No window and no axis services are installed, so both calls meet empty registrations and
    // must simply pass over them.
    RefreshOpenForms();
    ResetWorkspaceData();
    EXPECT_FALSE(shared().WorkspaceChanged);
}

} // namespace
} // namespace korvane::shell
