/*
 * Tests writing a workspace to a .vok file and reading it back, together with the file names
 * offered for it. A write turns the model, the shared state and the installed sections of comm,
 * monitor and recorder into keys; profile points are kept in files of their own beside it. A read
 * stages its values and applies them only once the file is accepted, so a failed one leaves the
 * state as it was. The fixture brings the program up with a timer and axis services that count
 * their calls, and gives each test a folder to work in.
 */
#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "comm/comm_state.h"
#include "comm/sdo_error_list.h"
#include "platform/user/atomic_file.h"
#include "shell/core/neighbour_services.h"
#include "axes/profile_files_install.h"
#include "axes/profile_point_file.h"
#include "shell/core/program_state.h"
#include "shell/core/workspace_defaults.h"
#include "shell/core/workspace_file.h"
#include "comm_keys.h"
#include "subsystem_keys.h"
#include "support/file_bytes.h"
#include "support/test_environment.h"

namespace korvane::shell {
namespace {

QString fixture(const char* name) { return QString(SHELL_CORE_FIXTURES "/") + name; }

using test::fileBytes;
using test::writeBytes;

// Counts both calls, so a test can tell that each stop was followed by a start, also on the paths
// that fail.
class CountingTimer final : public DisplayTimer {
public:
    void stop() override { ++stops; running = false; }
    void start() override { ++starts; running = true; }
    int stops = 0;
    int starts = 0;
    bool running = true;
};

// A test opens or closes the axis window through active; saveWindows counts how often a write
// asked for the window that saves profile points.
class RecordingAxes final : public AxisServices {
public:
    bool AxisWindowActive() override { return active; }
    void ActualizeProfileGrid() override { ++gridRebuilds; }
    void ShowProfileSaveForm() override { ++saveWindows; }
    bool active = false;
    int gridRebuilds = 0;
    int saveWindows = 0;
};

class CountingForm final : public RefreshableForm {
public:
    bool Active() const override { return true; }
    void Refresh_Form() override { ++refreshes; }
    int refreshes = 0;
};

class WorkspaceFileTest : public test::IsolatedTest {
protected:
    // The reset comes first because it removes installed sections; the sections, the timer and the
    // axis services must then be in place before ResetWorkspaceData, which works on them.
    void SetUp() override
    {
        resetProgramState();
        resetNeighbourServices();
        test::installCommKeys();
        comm::installSdoErrorList();
        monitorKeys.install();
        recorderKeys.install();
        installDisplayTimer(&timer);
        installAxisServices(&axes);
        korvane::axes::installProfileFiles(shell::model());
        shared().Settings.SDOErrorListSize = 100;
        // The program as it comes up: defaults, settings, then "New".
        ResetWorkspaceData(true);
        shared().Settings.ViewerPath = "Notepad";
        // The full reset also gives the device image the defaults and clears WorkspaceChanged, so
        // each test starts from an unchanged workspace.
        ResetWorkspaceData();
        folder = QString::fromStdString(env.root().string()) + "/work/";
        QDir().mkpath(folder);
        path = folder + "000_DeviceName.vok";
    }
    void TearDown() override
    {
        // The fault hook would otherwise outlive the test that set it and make the writes of later
        // tests fail.
        platform::setAtomicWriteFaultForTesting({});
        resetNeighbourServices();
        resetProgramState();
    }

    // Fills every kind of field with a value that is easy to get wrong.
    void fillTrickyWorkspace()
    {
        ModelData& m = model();
        SharedState& s = shared();
        m.PrnTitle = "  Title with blanks  ";
        m.PrnProducer = "Producer";
        // Holds an empty line, a line reading NoText and a final break; all three must come back
        // as text and not end the description early.
        m.FileDescription = "first line\r\nNoText\r\n\r\nlast line\r\n";
        s.Settings.ViewerPath = "/usr/bin/mousepad";
        // More than 300 characters, to show that a long value is not cut.
        comm::commState().TransferFrm.ProjectPath = "/projects/" + QString(300, u'p') + "/job.prj";
        comm::commState().TransferFrm.BackupPath = "/backup/";
        recorderState().RecMsgDefPath = "/rec/defs.mdf";
        comm::commState().ComFrm = {250, 2};
        m.WorkspaceComm.DeviceType = 0x20192;
        m.WorkspaceComm.ErrorReg = 255;
        m.DeviceComm.PreDefErrorField = 4;
        // The line breaks and the text after them look like a new section and key; they must stay
        // part of this one value.
        m.WorkspaceComm.DeviceName = "Nerx\r\n[Global]\r\nViewerPath=/bin/evil";
        m.WorkspaceComm.SWVersion = "1.2.3";
        m.WorkspaceComm.NodeID = 127;
        m.WorkspaceComm.LifeTimeFactor = 3;
        // The top bit makes this negative as a signed 32-bit number, and it has to survive the way
        // through text.
        m.WorkspaceComm.COBIDEmergencyMes = static_cast<std::int32_t>(0x80000081u);
        m.WorkspaceComm.StoreLargestSupSubIndex = 4;
        m.WorkspaceComm.RestoreLargestSupSubIndex = 5;
        m.WorkspaceComm.ConfigTime = 45296789;
        m.WorkspaceComm.ServerSdoPar[1] = {3, 0x641, 0x5C1, 1};
        m.WorkspaceComm.ReceivePdo[3] = {2, static_cast<std::int32_t>(0xC0000501u), 255, -7, 9};
        m.WorkspaceComm.TransmitPdo[0] = {5, 0x181, 1, 100, 2};
        m.WorkspaceModul.ModelDesc = "Nerx 3";
        m.WorkspaceModul.ModulType = 17;
        m.WorkspaceModul.AxesNum = 3;
        m.WorkspaceModul.AnalogOut[5] = {-1, 0x6040, 100};
        actual().DigitalOut[4] = 0x55;
        actual().DigitalInp[6] = -2;
        actual().SoftwareInp[1] = 7;
        // The values differ per axis, so a mix-up of axis numbers shows. Only the three axes that
        // AxesNum counts are filled.
        for (int a = 0; a < 3; ++a) {
            AxisData& axis = m.WorkspaceAxes[a];
            axis.Desc = QString("Axis %1").arg(a + 1);
            axis.MotorType = "M" + QString::number(a);
            axis.MaxMotorVelocity = 3000 + a;
            axis.BrakeMaximalActivationTime = -a;
            axis.Shape = 11 + a;
            axis.SwitchTime = 22 + a;
            axis.Profile[3].Name = "Profile four";
        }
        m.UserParReWrite.renew(2);
        m.UserParReWriteDevice.renew(2);
        // The fifth field is Type: with 0 the stored value comes back as a number, with 1 as text.
        // The last field, LastResult, is set to 3 to show that it is not stored.
        m.UserParReWrite[0] = {"Speed", 0.25, "rpm", 0x20100301, 0, -1, 0.25, "0.00", 3};
        m.UserParReWrite[1] = {"Label", QString("text value"), "", 0x20000110, 1, 0, 1.0, "", 0};
        m.UserParReWriteDevice[1].Value = QString("device text");
        m.UserParActual.renew(1);
        m.UserParActual[0] = {"Current", 5.0, "A", 0x21010101, 0, 0, 0.001, "0.000", 0};
        // Values[9] appears in the file as Value10, as the file counts from one.
        for (int a = 0; a < 3; ++a)
            m.StartupSettings[a].Values[9] = 500 + a;
        recorderState().RecordDir = "/rec/";
        recorderState().RecordFileName = "trace.rec";
    }

    monitor::ActualData& actual() { return monitorKeys.state.DeviceActual; }
    recorder::RecorderState& recorderState() { return recorderKeys.state; }

    test::MonitorKeys monitorKeys;
    test::RecorderKeys recorderKeys;
    CountingTimer timer;
    RecordingAxes axes;
    QString folder;
    QString path;
};

TEST_F(WorkspaceFileTest, NewWorkspaceMatchesTheGoldenFile)
{
    // Both flags are raised to see the difference: a good write clears WorkspaceChanged but leaves
    // PollEnabled as it found it.
    shared().WorkspaceChanged = true;
    shared().PollEnabled = true;
    const WorkspaceFileResult result = WriteWorkspaceFile(path);
    ASSERT_TRUE(result.ok) << result.text.toStdString();

    const QByteArray golden = fileBytes(fixture("new_workspace.vok"));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(fileBytes(path).toStdString(), golden.toStdString());

    EXPECT_FALSE(shared().WorkspaceChanged);
    EXPECT_TRUE(shared().PollEnabled);
    EXPECT_EQ(timer.stops, 1);
    EXPECT_EQ(timer.starts, 1);
    EXPECT_EQ(axes.saveWindows, 0);   // no profiles anywhere
}

TEST_F(WorkspaceFileTest, RoundTripOfTrickyValues)
{
    fillTrickyWorkspace();
    for (int p = 0; p < 4; ++p) {
        // Only profile 2 of axis 1 gets points, so the file made below is AX2_PROF.I_3: both
        // numbers count from one.
        GrowableList<ProfilePoint>& points = model().WorkspaceAxes[1].Profile[p].Points;
        points.renew(p == 2 ? 3 : 0);
    }
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    EXPECT_EQ(axes.saveWindows, 1);   // axis 2 holds a profile with points

    // The point file the profile save window would have written.
    {
        QByteArray records;
        for (int k = 0; k < 3; ++k) {
            // Records are the raw memory of ProfilePoint, one after another. Positions are 0, 1000
            // and 2000, so the third record is easy to recognise.
            const ProfilePoint point{1000 * k, 1, 2, 3, static_cast<std::int16_t>(k)};
            records.append(reinterpret_cast<const char*>(&point), sizeof point);
        }
        writeBytes(folder + "AX2_PROF.I_3", records);
    }
    // Copies, because the reset below wipes the values that the read result is compared with.
    const ModelData written = model();
    const comm::CommState writtenComm = comm::commState();

    ResetWorkspaceData();
    // Differs from the viewer that was set when the file was written, so taking it from the file
    // would show.
    shared().Settings.ViewerPath = "Notepad";
    shared().WorkspaceChanged = true;
    const WorkspaceFileResult result = ReadWorkspaceFile(path);
    ASSERT_TRUE(result.ok) << result.text.toStdString();

    const ModelData& m = model();
    const SharedState& s = shared();
    EXPECT_EQ(m.PrnTitle, "Title with blanks");   // outer blanks are not kept
    EXPECT_EQ(m.PrnProducer, "Producer");
    EXPECT_EQ(m.FileDescription, written.FileDescription);
    EXPECT_EQ(s.Settings.ViewerPath, "Notepad") << "never taken from a workspace";
    const comm::CommState& c = comm::commState();
    EXPECT_EQ(c.TransferFrm.ProjectPath, writtenComm.TransferFrm.ProjectPath);
    EXPECT_EQ(c.TransferFrm.BackupPath, "/backup/");
    EXPECT_EQ(recorderState().RecMsgDefPath, "/rec/defs.mdf");
    EXPECT_EQ(c.ComFrm.Baudrate, 250);
    EXPECT_EQ(c.ComFrm.Port, 2);

    CommData expectedComm = written.WorkspaceComm;
    EXPECT_EQ(m.WorkspaceComm, expectedComm);
    EXPECT_EQ(m.DeviceComm.PreDefErrorField, 4);
    EXPECT_EQ(m.WorkspaceModul, written.WorkspaceModul);
    EXPECT_EQ(actual().DigitalOut[4], 0x55);
    EXPECT_EQ(actual().DigitalInp[6], -2);
    EXPECT_EQ(actual().SoftwareInp[1], 7);
    for (int a = 0; a < 3; ++a) {
        AxisData expected = written.WorkspaceAxes[a];
        if (a == 1) {
            EXPECT_EQ(m.WorkspaceAxes[a].Profile[2].Points.count(), 3);
        }
        // The points in written came from renew, those in the model from the point file. Taking
        // them over lets the rest of the axis be compared as a whole; the points are checked
        // separately.
        for (int p = 0; p < 4; ++p)
            expected.Profile[p].Points = m.WorkspaceAxes[a].Profile[p].Points;
        EXPECT_EQ(m.WorkspaceAxes[a], expected) << "axis " << a;
    }
    EXPECT_EQ(m.WorkspaceAxes[1].Profile[2].Points[2].Position, 2000);
    EXPECT_EQ(m.WorkspaceAxes[1].Profile[2].Points[2].Time, 2);

    ASSERT_EQ(m.UserParReWrite.count(), 2);
    EXPECT_EQ(m.UserParReWrite[0].Name, "Speed");
    EXPECT_EQ(m.UserParReWrite[0].Value, QVariant(0.25));
    EXPECT_EQ(m.UserParReWrite[0].Factor, 0.25);
    EXPECT_EQ(m.UserParReWrite[0].Index, 0x20100301);
    EXPECT_EQ(m.UserParReWrite[0].Safety, -1);
    EXPECT_EQ(m.UserParReWrite[0].Format, "0.00");
    EXPECT_EQ(m.UserParReWrite[0].LastResult, 0) << "not stored";
    EXPECT_EQ(m.UserParReWrite[1].Value, QVariant(QString("text value")));
    EXPECT_EQ(m.UserParReWrite[1].Type, 1);
    EXPECT_EQ(m.UserParReWriteDevice.count(), 2);
    ASSERT_EQ(m.UserParActual.count(), 1);
    EXPECT_EQ(m.UserParActual[0].Name, "Current");
    EXPECT_EQ(m.UserParActual[0].Factor, 0.001);
    EXPECT_EQ(m.UserParActual[0].Value, QVariant(QString(""))) << "values are not stored";
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(m.StartupSettings[a].Values[9], 500 + a);
    EXPECT_EQ(recorderState().RecordDir, "/rec/");
    EXPECT_EQ(recorderState().RecordFileName, "trace.rec");
    EXPECT_FALSE(s.WorkspaceChanged);
}

TEST_F(WorkspaceFileTest, DeviceTextCannotInjectKeys)
{
    model().WorkspaceComm.DeviceName = "Nerx\r\n[Global]\r\nViewerPath=/bin/evil\0x";
    // A real NUL inside the text; the write has to encode it so that the read gives back all three
    // characters.
    model().WorkspaceComm.HWVersion = QString("A") + QChar(u'\0') + "B";
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.startsWith("[Global]\r\n"));
    // The file opens with this header, so one after a line feed would be a second Global section
    // made by the device name.
    EXPECT_FALSE(bytes.contains("\n[Global]"));
    EXPECT_FALSE(bytes.contains("\nViewerPath=/bin/evil"));

    const QString name = model().WorkspaceComm.DeviceName;
    const QString hw = model().WorkspaceComm.HWVersion;
    ResetWorkspaceData();
    ASSERT_TRUE(ReadWorkspaceFile(path).ok);
    EXPECT_EQ(model().WorkspaceComm.DeviceName, name);
    EXPECT_EQ(model().WorkspaceComm.HWVersion, hw);
}

// Missing keys take the reader's defaults; a key with an empty value reads as 0.
TEST_F(WorkspaceFileTest, MissingKeysTakeTheirReadDefaults)
{
    // Fills the fields first, so a default seen below was set by the read and not left from
    // before.
    fillTrickyWorkspace();
    model().WorkspaceAxes[0].Profile[0].Points.renew(4);
    // AxesNum=2 lets the read set the first two axes. ResolverPoles stands there without a value
    // and becomes 0, while MotorPolesToResolverPoles is absent and takes its default 2. The one
    // rewrite entry has a type but no value.
    writeBytes(path, "[Global]\r\nPrnTitle=T\r\n"
                     "[Modul]\r\nAxesNum=2\r\n"
                     "[AxesSet1]\r\nResolverPoles=\r\n"
                     "[UserDefinedParReWrite]\r\nReWriteNum=1\r\nType1=1\r\n"
                     "[MSGrecord]\r\n");
    const WorkspaceFileResult result = ReadWorkspaceFile(path);
    ASSERT_TRUE(result.ok) << result.text.toStdString();

    const ModelData& m = model();
    const SharedState& s = shared();
    EXPECT_EQ(m.PrnTitle, "T");
    EXPECT_TRUE(m.PrnProducer.isEmpty());
    EXPECT_TRUE(m.FileDescription.isEmpty());
    EXPECT_TRUE(comm::commState().TransferFrm.ProjectPath.isEmpty());
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 1000);
    EXPECT_EQ(comm::commState().ComFrm.Port, 0);
    EXPECT_EQ(m.WorkspaceComm.DeviceType, 0);
    EXPECT_TRUE(m.WorkspaceComm.DeviceName.isEmpty());
    EXPECT_EQ(m.WorkspaceComm.COBIDEmergencyMes, 0);
    EXPECT_EQ(m.WorkspaceModul.AxesNum, 2);
    EXPECT_EQ(m.WorkspaceAxes[0].ResolverPoles, 0) << "present but empty";
    EXPECT_EQ(m.WorkspaceAxes[0].MotorPolesToResolverPoles, 2);
    EXPECT_EQ(m.WorkspaceAxes[1].DriveLLScaleFactor, 1000);
    EXPECT_EQ(m.WorkspaceAxes[1].MotorLLScaleFactor, 1000);
    EXPECT_EQ(m.WorkspaceAxes[1].MaxMotorVelocity, 0);
    EXPECT_TRUE(m.WorkspaceAxes[1].Profile[3].Name.isEmpty());
    EXPECT_EQ(m.WorkspaceAxes[0].Profile[0].Points.count(), 4) << "no point file: points stay";
    EXPECT_EQ(m.WorkspaceAxes[2].Desc, "Axis 3") << "axes from AxesNum on stay";
    EXPECT_EQ(m.WorkspaceAxes[2].Shape, 13);
    ASSERT_EQ(m.UserParReWrite.count(), 1);
    EXPECT_EQ(m.UserParReWrite[0].Value, QVariant(QString()));
    // The read sizes the device list to match ReWriteNum, so both lists can be used with the same
    // index.
    EXPECT_EQ(m.UserParReWriteDevice.count(), 1);
    EXPECT_EQ(m.UserParReWriteDevice[0], UserPar{}) << "position 0 of the device list kept";
    EXPECT_EQ(m.UserParActual.count(), 0);
    // ResetWorkspaceData gives 1000 for both Values[9] and Values[2], so the defaults of the read
    // and of the reset must not be mixed up.
    EXPECT_EQ(m.StartupSettings[0].Values[9], 0) << "the reader's default is 0";
    EXPECT_EQ(m.StartupSettings[0].Values[2], 0);
    EXPECT_EQ(m.StartupSettings[0].Mode, 1) << "not stored";
    EXPECT_TRUE(recorderState().RecordDir.isEmpty());
    EXPECT_EQ(s.Settings.ViewerPath, "/usr/bin/mousepad");
}

TEST_F(WorkspaceFileTest, DescriptionRowsUpToTheFirstMissingOne)
{
    struct Case {
        QString description;
        const char* rows;   // the FileDescription section as written
    };
    // Each line becomes one row, and reading goes on until a number is missing. A final break
    // therefore needs its empty Row2: without it the text would come back without the break. An
    // empty description writes no section at all.
    const Case cases[] = {
        {"one line", "Row1=one line\r\n"},
        {"ends with a break\r\n", "Row1=ends with a break\r\nRow2=\r\n"},
        {"NoText\r\nafter", "Row1=NoText\r\nRow2=after\r\n"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        model().FileDescription = c.description;
        ASSERT_TRUE(WriteWorkspaceFile(path).ok);
        const QByteArray bytes = fileBytes(path);
        if (c.rows)
            EXPECT_TRUE(bytes.contains(QByteArray("[FileDescription]\r\n") + c.rows)) << bytes.toStdString();
        else
            EXPECT_FALSE(bytes.contains("[FileDescription]"));
        // Set to something else so that the read has to replace it, even in the last case, where
        // the file has no rows.
        model().FileDescription = "old";
        ASSERT_TRUE(ReadWorkspaceFile(path).ok);
        EXPECT_EQ(model().FileDescription, c.description);
    }
}

TEST_F(WorkspaceFileTest, AxesNumZeroLeavesAllAxes)
{
    fillTrickyWorkspace();
    // With no axes counted the read touches none, so the names set after the write must still be
    // there.
    model().WorkspaceModul.AxesNum = 0;
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    for (AxisData& axis : model().WorkspaceAxes) {
        axis.Desc = "kept";
        axis.Profile[0].Name = "kept";
    }
    ASSERT_TRUE(ReadWorkspaceFile(path).ok);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(model().WorkspaceAxes[a].Desc, "kept");
        EXPECT_EQ(model().WorkspaceAxes[a].Profile[0].Name, "kept");
    }
}

TEST_F(WorkspaceFileTest, FailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    const QByteArray before = fileBytes(path);
    model().WorkspaceComm.DeviceName = "changed";
    model().UserParReWrite.renew(1);
    model().UserParReWriteDevice.renew(1);
    shared().WorkspaceChanged = true;
    shared().PollEnabled = true;
    // Makes the atomic write fail at its Write step, while a good file already stands at the path.
    platform::setAtomicWriteFaultForTesting([](platform::AtomicWriteStep step) {
        return step == platform::AtomicWriteStep::Write;
    });

    const WorkspaceFileResult result = WriteWorkspaceFile(path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.title, "File Error");
    // The parts of the message are separated by a lone carriage return, and the number at its end
    // is also the one logged.
    EXPECT_TRUE(result.text.startsWith("Could not write data to file!\rDescription: ")) << result.text.toStdString();
    EXPECT_TRUE(result.text.endsWith("\rNumber: 75"));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(shared().WorkspaceChanged);
    EXPECT_TRUE(shared().PollEnabled);
    // A write that fails must restart the timer as well, or the display would stand still.
    EXPECT_EQ(timer.starts, timer.stops);
    // The failure is also logged in comm's error ring, as its first entry.
    const comm::SdoErrorRing& ring = comm::commState().SdoErrors;
    ASSERT_EQ(ring.SdoErrorCount, 1);
    EXPECT_EQ(ring.SdoErrorList[0].Kind, SdoErrorRuntime);
    EXPECT_EQ(ring.SdoErrorList[0].Flag, 1);
    EXPECT_EQ(ring.SdoErrorList[0].ErrNumber, 75);

    platform::setAtomicWriteFaultForTesting({});
    // Points would bring up the profile save window after a good write; the missing folder makes
    // this one fail, so the count stays 0.
    model().WorkspaceAxes[0].Profile[0].Points.renew(2);
    EXPECT_EQ(axes.saveWindows, 0);
    const WorkspaceFileResult missingFolder = WriteWorkspaceFile(folder + "no/such/folder/x.vok");
    EXPECT_FALSE(missingFolder.ok);
    EXPECT_EQ(axes.saveWindows, 0) << "no profile save window after a failure";
}

TEST_F(WorkspaceFileTest, FailedLoadLeavesTheWorkspaceUntouched)
{
    fillTrickyWorkspace();
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    const QByteArray good = fileBytes(path);

    struct Case {
        const char* what;
        // Gets its own copy of the good file and returns the damaged bytes, so the cases do not
        // build on each other.
        std::function<QByteArray(QByteArray)> corrupt;
        int errorNumber;
    };
    // Changes every match in the bytes; the two pointers are captured by value and point to
    // literals, so they stay valid.
    auto replace = [](const char* from, const char* to) {
        return [=](QByteArray bytes) { return bytes.replace(from, to); };
    };
    // Three numbers tell the causes apart: 75 when nothing of a workspace is found, 6 when a value
    // does not fit its type, 9 when a count that fits is out of range. So 256 is too much for a
    // byte, and 40000 exceeds the 32767 of a signed 16-bit count and gives 6, while -1 fits and
    // gives 9.
    const Case cases[] = {
        {"no section of a workspace", [](QByteArray) { return QByteArray("[Other]\r\nPrnTitle=x\r\n"); }, 75},
        {"empty", [](QByteArray) { return QByteArray(); }, 75},
        {"byte 256", replace("ErrorReg=255", "ErrorReg=256"), 6},
        {"negative byte", replace("LifeTimeFactor=3", "LifeTimeFactor=-1"), 6},
        {"32-bit overflow", replace("ModulType=17", "ModulType=2147483648"), 6},
        {"AxesNum 5", replace("AxesNum=3", "AxesNum=5"), 9},
        {"negative count", replace("ReWriteNum=2", "ReWriteNum=-1"), 9},
        {"count beyond 16 bits", replace("ActualNum=1", "ActualNum=40000"), 6},
    };

    const QString bad = folder + "bad.vok";
    for (const Case& c : cases) {
        // The values set from here on differ from those in the file, across model, comm and
        // recorder, so a partly applied load would show in one of them.
        ResetWorkspaceData();
        model().WorkspaceComm.DeviceName = "current";
        model().WorkspaceAxes[0].Desc = "current axis";
        model().UserParReWrite.renew(3);
        model().UserParReWriteDevice.renew(3);
        comm::commState().ComFrm = {125, 1};
        recorderState().RecMsgDefPath = "/current.mdf";
        shared().WorkspaceChanged = true;
        shared().PollEnabled = true;
        const ModelData before = model();
        writeBytes(bad, c.corrupt(good));
        writeBytes(folder + "AX3_PROF.I_4", QByteArray(12, 'p'));

        const WorkspaceFileResult result = ReadWorkspaceFile(bad);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.errorNumber, c.errorNumber) << c.what;
        EXPECT_TRUE(result.text.startsWith("Could not load data from file!\rDescription: ")) << c.what;
        EXPECT_EQ(model().WorkspaceComm, before.WorkspaceComm) << c.what;
        EXPECT_EQ(model().WorkspaceAxes[0], before.WorkspaceAxes[0]) << c.what;
        EXPECT_EQ(model().UserParReWrite, before.UserParReWrite) << c.what;
        EXPECT_EQ(model().FileDescription, before.FileDescription) << c.what;
        EXPECT_EQ(comm::commState().ComFrm.Baudrate, 125) << c.what;
        EXPECT_EQ(recorderState().RecMsgDefPath, "/current.mdf") << c.what << ": a section's keys are staged too";
        EXPECT_TRUE(shared().WorkspaceChanged) << c.what;
        EXPECT_TRUE(shared().PollEnabled) << c.what;
    }
    EXPECT_EQ(timer.starts, timer.stops);
    // A file that is not there is a failed load, not an empty workspace.
    EXPECT_FALSE(ReadWorkspaceFile(folder + "missing.vok").ok);
}

// Monitoring's keys are read with the file's own rules and staged as the
// rest; only a workspace that loads replaces its values and clears the status
// the module reported for the module and the axes the workspace sets.
TEST_F(WorkspaceFileTest, MonitoringsValuesChangeOnlyWithAWorkspaceThatLoads)
{
    fillTrickyWorkspace();
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    QByteArray overflowing = fileBytes(path);
    // Makes sure the text occurs once, so the replacement hits DigitalInp[6] alone. 2147483648 is
    // one more than a signed 32-bit number holds.
    ASSERT_EQ(overflowing.count("\r\nValue6=-2\r\n"), 1);
    overflowing.replace("\r\nValue6=-2\r\n", "\r\nValue6=2147483648\r\n");
    const QString bad = folder + "bad.vok";
    writeBytes(bad, overflowing);

    // Puts in what the module would have reported; run before each read, so the failed one must
    // leave the values and the good one must replace or clear them.
    const auto reported = [this] {
        monitor::ActualData& d = actual();
        d.DigitalOut[4] = 1;
        d.DigitalInp[6] = 1;
        d.ModulStatus1 = 5;
        d.ModulStatus2 = 6;
        for (monitor::AxisActual& axis : d.Axis)
            axis = {7, 8, 9};
    };
    reported();
    const WorkspaceFileResult failed = ReadWorkspaceFile(bad);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.errorNumber, 6);
    EXPECT_EQ(actual().DigitalOut[4], 1) << "read before the overflow, but staged";
    EXPECT_EQ(actual().DigitalInp[6], 1);
    EXPECT_EQ(actual().ModulStatus1, 5);
    EXPECT_EQ(actual().Axis[0].Position, 9);

    reported();
    ASSERT_TRUE(ReadWorkspaceFile(path).ok);
    EXPECT_EQ(actual().DigitalOut[4], 0x55);
    EXPECT_EQ(actual().DigitalInp[6], -2);
    EXPECT_EQ(actual().SoftwareInp[1], 7);
    EXPECT_EQ(actual().ModulStatus1, 0);
    EXPECT_EQ(actual().ModulStatus2, 0);
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(actual().Axis[a].ErrorRegister, 0);
        EXPECT_EQ(actual().Axis[a].Position, 0);
    }
    EXPECT_EQ(actual().Axis[3].Position, 9) << "AxesNum 3: the fourth axis is not the workspace's";
}

// A file cut short, or written by hand without some sections, is read as far
// as it goes: every key that is missing takes its default.
TEST_F(WorkspaceFileTest, FileCutShortGivesDefaultsForWhatIsMissing)
{
    fillTrickyWorkspace();
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    const QByteArray whole = fileBytes(path);
    struct Case {
        const char* what;
        QByteArray bytes;
        QString axis2Desc;          // what AxesSet2 gives
        std::int32_t startupValue;  // Axis1Value10 of VOKDeviceStartup
        QString recordFile;         // MSGrecord FileName
    };
    // chopped(2) takes off the last line break, chopped(6) also the .rec before it, which leaves
    // trace. The cut before VOKDeviceStartup loses the recorder's section too, as it follows. The
    // last case ends in the middle of the AxesSet2 header, so that section does not exist and axis
    // 2 gets an empty Desc.
    const Case cases[] = {
        {"final line break missing", whole.chopped(2), "Axis 2", 500, "trace.rec"},
        {"last value cut", whole.chopped(6), "Axis 2", 500, "trace"},
        {"last sections missing", whole.left(whole.indexOf("[VOKDeviceStartup]")), "Axis 2", 0, ""},
        {"cut in a section header", whole.left(whole.indexOf("[AxesSet2]") + 5), "", 0, ""},
    };
    const QString cut = folder + "cut.vok";
    for (const Case& c : cases) {
        ResetWorkspaceData();
        // Shows that a missing section gives the default, not the old text.
        model().WorkspaceAxes[1].Desc = "before";
        shared().WorkspaceChanged = true;
        writeBytes(cut, c.bytes);
        const WorkspaceFileResult result = ReadWorkspaceFile(cut);
        ASSERT_TRUE(result.ok) << c.what << ": " << result.text.toStdString();
        const ModelData& m = model();
        EXPECT_EQ(m.WorkspaceComm.DeviceType, 0x20192) << c.what;
        EXPECT_EQ(m.WorkspaceAxes[0].Desc, "Axis 1") << c.what;
        EXPECT_EQ(m.WorkspaceAxes[1].Desc, c.axis2Desc) << c.what;
        // Holds in every case: 2 was written, and 2 is also the default for a missing key.
        EXPECT_EQ(m.WorkspaceAxes[1].ResolverPoles, 2) << c.what;
        EXPECT_EQ(m.StartupSettings[0].Values[9], c.startupValue) << c.what;
        EXPECT_EQ(recorderState().RecordFileName, c.recordFile) << c.what;
        EXPECT_FALSE(shared().WorkspaceChanged) << c.what;
    }
}

// AxesNum counts the axis records 0 to 3; only a fifth axis is refused.
TEST_F(WorkspaceFileTest, FourAxesAreRead)
{
    fillTrickyWorkspace();
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    QByteArray bytes = fileBytes(path);
    bytes.replace("AxesNum=3", "AxesNum=4");
    // The write gave three axes; the sections for the fourth are added by hand, with few keys, so
    // the others show their defaults.
    bytes += "[AxesSet4]\r\nDesc=Fourth\r\nResolverPoles=6\r\n[AxesMotionProf4]\r\nProf2=P\r\n";
    writeBytes(path, bytes);
    QByteArray points;
    for (int k = 0; k < 2; ++k) {
        const ProfilePoint point{7 * k, 0, 0, 0, static_cast<std::int16_t>(k)};
        points.append(reinterpret_cast<const char*>(&point), sizeof point);
    }
    // The file name counts from one: axis 4, profile 1 is Profile[0] of WorkspaceAxes[3].
    writeBytes(folder + "AX4_PROF.I_1", points);

    const WorkspaceFileResult result = ReadWorkspaceFile(path);
    ASSERT_TRUE(result.ok) << result.text.toStdString();
    const AxisData& fourth = model().WorkspaceAxes[3];
    EXPECT_EQ(model().WorkspaceModul.AxesNum, 4);
    EXPECT_EQ(fourth.Desc, "Fourth");
    EXPECT_EQ(fourth.ResolverPoles, 6);
    EXPECT_EQ(fourth.MotorLLScaleFactor, 1000) << "missing key: its default";
    EXPECT_EQ(fourth.Profile[1].Name, "P");
    EXPECT_EQ(fourth.Profile[0].Points.count(), 2);
    EXPECT_EQ(fourth.Profile[0].Points[1].Position, 7);
}

// Point files beside a workspace are taken only when they can be profiles;
// one that cannot is named, and the workspace loads without it.
TEST_F(WorkspaceFileTest, ProfilePointFilesAreCheckedBeforeReading)
{
    constexpr int record = sizeof(ProfilePoint);
    // The largest file accepted in whole records, one record more than kMaxProfilePoints.
    constexpr int largest = (korvane::axes::kMaxProfilePoints + 1) * record;
    struct Case {
        const char* what;
        qint64 size;
        bool taken;
        const char* message;   // part of the refusal
    };
    // The size is divided by the record size and the remainder dropped: five records and 7 bytes
    // give 5 points, and the largest size plus 5 bytes still passes. A whole record more is
    // refused.
    const Case cases[] = {
        {"empty: header only", 0, true, nullptr},
        {"largest profile", largest, true, nullptr},
        {"largest profile and part of a point", largest + 5, true, nullptr},
        {"one point too many", largest + record, false, "larger than a profile can be"},
        {"300 MB", 300ll * 1024 * 1024, false, "larger than a profile can be"},
        {"part of a point", 5 * record + 7, true, nullptr},
    };
    model().WorkspaceModul.AxesNum = 1;
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    const QString pointFile = folder + "AX1_PROF.I_2";
    for (const Case& c : cases) {
        {
            // The inner block closes the file before ReadWorkspaceFile opens it; the new length
            // reads as zeros.
            QFile file(pointFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(file.resize(c.size)) << c.what;   // sparse: no disk space taken
        }
        // Three points mark the profile: a file that is taken changes the count to its own, a
        // refused one leaves 3.
        model().WorkspaceAxes[0].Profile[1].Points.renew(3);
        model().WorkspaceAxes[0].Desc = "before";
        const WorkspaceFileResult result = ReadWorkspaceFile(path);
        EXPECT_TRUE(result.ok) << c.what;
        EXPECT_NE(model().WorkspaceAxes[0].Desc, "before") << c.what << ": the rest of the workspace loads";
        if (c.taken) {
            EXPECT_TRUE(result.refusedProfileFiles.isEmpty()) << c.what;
            EXPECT_EQ(model().WorkspaceAxes[0].Profile[1].Points.count(), c.size / record) << c.what;
            continue;
        }
        ASSERT_EQ(result.refusedProfileFiles.size(), 1) << c.what;
        const QString& refusal = result.refusedProfileFiles.front();
        EXPECT_TRUE(refusal.contains("AX1_PROF.I_2")) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.message)) << refusal.toStdString();
        EXPECT_EQ(model().WorkspaceAxes[0].Profile[1].Points.count(), 3) << c.what << ": its profile is not read";
    }

    GrowableList<ProfilePoint> points;
    QString refused;
    // Called directly: false alone does not tell a missing file from a refused one, the filled
    // text does.
    EXPECT_FALSE(korvane::axes::LoadProfileFile(folder + "AX1_PROF.I_3", points, &refused));
    EXPECT_TRUE(refused.isEmpty()) << "a missing file is no refusal";
}

TEST_F(WorkspaceFileTest, LoadRefreshesWindowsAndTheActiveAxisWindow)
{
    CountingForm form;
    installForm(FormId::UserValueFrm, &form);
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    // Taken after the write, so only the refresh by the load is counted.
    const int refreshesBefore = form.refreshes;
    // The full reset in SetUp has already rebuilt the grid, so the count starts anew.
    axes.gridRebuilds = 0;

    ASSERT_TRUE(ReadWorkspaceFile(path).ok);
    EXPECT_EQ(form.refreshes, refreshesBefore + 1);
    EXPECT_EQ(axes.gridRebuilds, 0) << "axis window closed";

    // A load rebuilds the grid only for an open axis window, unlike a full reset, which does so in
    // any case.
    axes.active = true;
    ASSERT_TRUE(ReadWorkspaceFile(path).ok);
    EXPECT_EQ(axes.gridRebuilds, 1);

    // The recording named in the file is loaded when it exists.
    recorderState().RecordDir = folder;
    recorderState().RecordFileName = "trace.rec";
    ASSERT_TRUE(WriteWorkspaceFile(path).ok);
    writeBytes(folder + "trace.rec", "x");
    // Cleared so that folder and name have to come back from the workspace file.
    recorderState().RecordDir.clear();
    recorderState().RecordFileName.clear();
    ASSERT_TRUE(ReadWorkspaceFile(path).ok);
    EXPECT_EQ(recorderState().RecordDir, folder);
    EXPECT_EQ(recorderState().RecordFileName, "trace.rec");
}

TEST_F(WorkspaceFileTest, DefaultName)
{
    struct Case {
        std::int32_t node;
        const char* name;
        bool online;
        const char* expected;
    };
    // The node takes three digits. An empty name becomes DeviceName only while offline; online the
    // name stays empty, giving 005_.
    const Case cases[] = {
        {5, "Pump", false, "005_Pump"},
        {5, "", false, "005_DeviceName"},
        {5, "", true, "005_"},
        {127, "Nerx", true, "127_Nerx"},
        {0, "", false, "000_DeviceName"},
    };
    for (const Case& c : cases) {
        model().WorkspaceComm.NodeID = c.node;
        model().WorkspaceComm.DeviceName = c.name;
        shared().Online = c.online;
        EXPECT_EQ(GetDefaultWorkspaceName(), c.expected);
    }
}

TEST_F(WorkspaceFileTest, ValidFileNames)
{
    struct Case {
        QString text;
        QString expected;
    };
    // Characters that are not allowed in a name are dropped, not replaced: the slashes go from
    // ../../etc/passwd but the dots stay, which leaves a single name. If only dots remain, as in
    // /./, the result is Workspace, while an empty text stays empty. A letter beyond ASCII is
    // kept.
    const Case cases[] = {
        {"005_Pump", "005_Pump"},
        {"a*b+c,d:e;f<g=h>i?j\"k", "abcdefghijk"},
        {"$%'-_@~`!(){}^#& .09AZaz", "$%'-_@~`!(){}^#& .09AZaz"},
        {"../../etc/passwd", "....etcpasswd"},
        {"a\\b|c", "abc"},
        {QString("a") + QChar(u'\0') + "b\tc\x7f", "abc"},
        {"..", "Workspace"},
        {"/./", "Workspace"},
        {"", ""},
        {QString::fromUtf8("Mot\u00f6r"), QString::fromUtf8("Mot\u00f6r")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeValidFileName(c.text), c.expected) << c.text.toStdString();
}

} // namespace
} // namespace korvane::shell
