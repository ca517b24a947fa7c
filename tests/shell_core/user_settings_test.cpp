/*
 * Tests how ReadSettings and WriteSettings carry the program's settings between the shared state
 * and an ini file in the user's configuration folder. The file name comes from AppName, so it has
 * to be set before the store is touched and again after each freshState. Comm and the recorder own
 * some of the keys and take part through installed sections, which is why the checks look into
 * their states as well as into Settings. The usual path is to write a store or change a value, run
 * one or both calls, and compare the held values or the bytes.
 */
#include <functional>

#include <QLocale>

#include <gtest/gtest.h>

#include "comm/comm_state.h"
#include "comm/sdo_error_list.h"
#include "comm_keys.h"
#include "shell/core/neighbour_services.h"
#include "subsystem_keys.h"
#include "shell/core/program_state.h"
#include "shell/core/user_settings.h"
#include "support/test_environment.h"

namespace korvane::shell {
namespace {

class UserSettingsTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        freshState();
        comm::installSdoErrorList();
        shared().AppName = MakeAppName(1, 4);
    }
    // The default locale belongs to the whole process and one test changes it, so it is put back
    // here, where this also happens after a failed assertion.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        resetNeighbourServices();
        resetProgramState();
    }
    std::filesystem::path store() const { return settingsFile().toStdString(); }
    void writeStore(const std::string& text) const { test::writeTextFile(store(), text); }
    recorder::RecorderState& recorderState() { return recorderKeys.state; }
    // A process that has just started, with comm's and the recorder's keys.
    void freshState()
    {
        // Comes first because it removes every installed section; keys installed before it would
        // be gone, and ReadSettings would not fill the comm and recorder values.
        resetProgramState();
        test::installCommKeys();
        recorderKeys.install();
    }

    // Its destructor runs after TearDown, by when resetProgramState has already removed the
    // section, so removing a section a second time has to be harmless.
    test::RecorderKeys recorderKeys;
};

TEST_F(UserSettingsTest, AppNameAndPlace)
{
    EXPECT_EQ(MakeAppName(1, 4), "Korvane 1.04");
    EXPECT_EQ(MakeAppName(2, 10), "Korvane 2.10");
    EXPECT_TRUE(MakeAppName().startsWith("Korvane "));
    EXPECT_EQ(settingsFile(),
              QString::fromStdString((env.home() / ".config" / "korvane" / "Korvane 1.04.ini").string()));
}

TEST_F(UserSettingsTest, FirstStartGivesTheDefaults)
{
    ReadSettings();
    const SharedState& s = shared();
    const Settings& o = s.Settings;
    const comm::CommState& c = comm::commState();
    EXPECT_EQ(c.ComFrm.Port, 0);
    EXPECT_EQ(c.ComFrm.Baudrate, 1000);
    EXPECT_TRUE(c.TransferFrm.ProjectPath.isEmpty());
    EXPECT_TRUE(c.TransferFrm.BackupPath.isEmpty());
    EXPECT_TRUE(recorderState().RecMsgDefPath.isEmpty());
    EXPECT_EQ(model().WorkspaceComm.NodeID, 0);
    EXPECT_EQ(o.ViewerPath, "Notepad");
    // Times are held in seconds but stored in milliseconds: 0.1 here corresponds to
    // RefreshTime=100 in the file.
    EXPECT_DOUBLE_EQ(o.RefreshTime, 0.1);
    EXPECT_DOUBLE_EQ(o.SDOSTimeOut, 2.0);
    EXPECT_DOUBLE_EQ(o.SDOVTimeOut, 0.5);
    EXPECT_DOUBLE_EQ(o.NMTTimeOut, 1.0);
    EXPECT_DOUBLE_EQ(o.NMTTimeOutReset, 7.0);
    EXPECT_EQ(o.MaxNumOfNodes, 64);
    EXPECT_EQ(o.SDOchannel, 1);
    EXPECT_EQ(o.Offline, 1);
    EXPECT_EQ(o.OptionMasks.ToolbarMask, -1);
    EXPECT_EQ(o.OptionMasks.StatusbarMask, -1);
    EXPECT_EQ(o.OptionMasks.OptionFlags, -1);
    // The error list made from this size has one element more, 101 for a setting of 100, as
    // checked further down.
    EXPECT_EQ(o.SDOErrorListSize, 100);
    EXPECT_EQ(o.ErrorFrmLayout.Width, 10000);
    EXPECT_EQ(o.ErrorFrmLayout.Height, 5000);
    EXPECT_EQ(o.ErrorFrmLayout.State, 0);
    EXPECT_EQ(o.UserValueFrmLayout.Width, 7185);
    EXPECT_EQ(o.UserValueFrmLayout.Height, 4875);
    EXPECT_TRUE(recorderState().RecordDir.isEmpty());
    EXPECT_TRUE(recorderState().RecordFileName.isEmpty());
    // Derived at start.
    EXPECT_EQ(comm::commState().SdoErrors.SdoErrorList.size(), 101);
    EXPECT_EQ(comm::commState().SdoErrors.SdoErrorCount, 0);
    EXPECT_EQ(s.LastListSize, 100);
    EXPECT_EQ(s.CanPortWord, 0);
}

TEST_F(UserSettingsTest, FreshStoreIsWrittenInOrder)
{
    ReadSettings();
    shared().Settings.RefreshTime = 0.015;
    shared().Settings.ErrorFrmLayout.ColWidth[8] = 1200;
    ASSERT_TRUE(WriteSettings());
    // Keys of several owners share the Startup section: Port is held by comm, RecMsgDefPath by the
    // recorder, LastNodeID by the model. Comparing the whole text pins the order in which they are
    // interleaved, and the CRLF line ends.
    std::string expected = "[Startup]\r\nPort=0\r\nBaudrate=1000\r\nProjectPath=\r\nBackupPath=\r\n"
                           "RecMsgDefPath=\r\nLastNodeID=0\r\nViewerPath=Notepad\r\nRefreshTime=15\r\n"
                           "SDOSTimeOut=2000\r\nSDOVTimeOut=500\r\nNMTTimeOut=1000\r\nNMTTimeOutReset=7000\r\n"
                           "MaxNumOfNodes=64\r\nSDOchannel=1\r\nOffline=1\r\nSDOErrorListSize=100\r\n"
                           "Toolbar=-1\r\nStatusbar=-1\r\nAvailable=-1\r\n"
                           "[Startup/ErrorFrm]\r\nWidth=10000\r\nHeight=5000\r\nState=0\r\n";
    for (int n = 0; n <= 8; ++n)
        expected += "ColWidth" + std::to_string(n) + "=" + (n == 8 ? "1200" : "0") + "\r\n";
    expected += "[Startup/UserValueFrm]\r\nWidth=7185\r\nHeight=4875\r\nState=0\r\n";
    for (int n = 0; n <= 15; ++n)
        expected += "ColWidth" + std::to_string(n) + "=0\r\n";
    expected += "[MSGrecord]\r\nFilePath=\r\nFileName=\r\n";
    EXPECT_EQ(test::readTextFile(store()), expected);

    // Stands for a restart: the values must now come from the file, and AppName is needed again to
    // find it.
    freshState();
    shared().AppName = MakeAppName(1, 4);
    ReadSettings();
    EXPECT_DOUBLE_EQ(shared().Settings.RefreshTime, 0.015);
    EXPECT_EQ(shared().Settings.ErrorFrmLayout.ColWidth[8], 1200);
}

TEST_F(UserSettingsTest, BadValuesFallBackToTheirDefaults)
{
    struct Case {
        const char* key;
        const char* stored;
        // A function rather than a value, because it is called after ReadSettings; returning
        // double lets whole numbers and times share one table.
        std::function<double()> held;
        double expected;
    };
    auto o = [] { return &shared().Settings; };
    // Each row gives one stored text and the value held after the read. A time has its own range:
    // 5000 ms is refused for RefreshTime, which falls back to 0.1, but gives 5.0 for SDOVTimeOut.
    // A decimal comma is accepted, so 15,5 ms becomes 0.0155, while trailing letters as in 12abc
    // are refused. Toolbar takes 4294967295, all 32 bits set, as -1.
    const Case cases[] = {
        {"Port", "3", [] { return comm::commState().ComFrm.Port; }, 3},
        {"Port", "4", [] { return comm::commState().ComFrm.Port; }, 0},
        {"Port", "-1", [] { return comm::commState().ComFrm.Port; }, 0},
        {"Baudrate", "125", [] { return comm::commState().ComFrm.Baudrate; }, 125},
        {"Baudrate", "300", [] { return comm::commState().ComFrm.Baudrate; }, 1000},
        {"LastNodeID", "127", [] { return model().WorkspaceComm.NodeID; }, 127},
        {"LastNodeID", "128", [] { return model().WorkspaceComm.NodeID; }, 0},
        {"LastNodeID", "abc", [] { return model().WorkspaceComm.NodeID; }, 0},
        {"RefreshTime", "5000", [o] { return o()->RefreshTime; }, 0.1},
        {"RefreshTime", "15,5", [o] { return o()->RefreshTime; }, 0.0155},
        {"RefreshTime", "12abc", [o] { return o()->RefreshTime; }, 0.1},
        {"SDOSTimeOut", "50", [o] { return o()->SDOSTimeOut; }, 2.0},
        {"SDOVTimeOut", "5000", [o] { return o()->SDOVTimeOut; }, 5.0},
        {"NMTTimeOut", "10001", [o] { return o()->NMTTimeOut; }, 1.0},
        {"NMTTimeOutReset", "", [o] { return o()->NMTTimeOutReset; }, 7.0},
        // Not a number lies in no range; neither does infinity.
        {"RefreshTime", "nan", [o] { return o()->RefreshTime; }, 0.1},
        {"SDOSTimeOut", "nan", [o] { return o()->SDOSTimeOut; }, 2.0},
        {"SDOVTimeOut", "NaN", [o] { return o()->SDOVTimeOut; }, 0.5},
        {"NMTTimeOut", "nan", [o] { return o()->NMTTimeOut; }, 1.0},
        {"NMTTimeOutReset", "nan", [o] { return o()->NMTTimeOutReset; }, 7.0},
        {"NMTTimeOutReset", "inf", [o] { return o()->NMTTimeOutReset; }, 7.0},
        {"MaxNumOfNodes", "nan", [o] { return o()->MaxNumOfNodes; }, 64},
        {"MaxNumOfNodes", "300", [o] { return o()->MaxNumOfNodes; }, 64},
        {"MaxNumOfNodes", "0", [o] { return o()->MaxNumOfNodes; }, 64},
        {"MaxNumOfNodes", "127", [o] { return o()->MaxNumOfNodes; }, 127},
        {"SDOErrorListSize", "501", [o] { return o()->SDOErrorListSize; }, 100},
        {"SDOErrorListSize", "1", [o] { return o()->SDOErrorListSize; }, 1},
        {"Toolbar", "4294967295", [o] { return o()->OptionMasks.ToolbarMask; }, -1},
        {"Available", "255", [o] { return o()->OptionMasks.OptionFlags; }, 255},
        {"SDOchannel", "2", [o] { return o()->SDOchannel; }, 2},
    };
    for (const Case& c : cases) {
        // Starts each row from nothing, so a value left by the row before cannot pass for a
        // default.
        freshState();
        shared().AppName = MakeAppName(1, 4);
        writeStore(std::string("[Startup]\r\n") + c.key + "=" + c.stored + "\r\n");
        ReadSettings();
        EXPECT_DOUBLE_EQ(c.held(), c.expected) << c.key << "=" << c.stored;
    }
}

TEST_F(UserSettingsTest, LastNodeRaisesMaxNumOfNodes)
{
    writeStore("[Startup]\r\nPort=1\r\nLastNodeID=100\r\nMaxNumOfNodes=64\r\n");
    // Node 100 lies above the stored maximum of 64, so the read lifts the maximum to 100 and the
    // write below stores that.
    ReadSettings();
    EXPECT_EQ(shared().Settings.MaxNumOfNodes, 100);
    // The port stands above the low byte and the node in it: 1 * 256 + 100 = 356.
    EXPECT_EQ(shared().CanPortWord, 256 + 100);
    ASSERT_TRUE(WriteSettings());
    EXPECT_NE(test::readTextFile(store()).find("MaxNumOfNodes=100\r\n"), std::string::npos);
}

TEST_F(UserSettingsTest, CommKeysTravelByteForByte)
{
    // Written in the order WriteSettings uses, so the start of the new file can be compared byte
    // for byte; the keys after it are added with their defaults.
    const std::string keys = "[Startup]\r\nPort=2\r\nBaudrate=250\r\nProjectPath=/jobs/p.prj\r\n"
                             "BackupPath=/backup\r\nRecMsgDefPath=\r\nLastNodeID=5\r\n";
    writeStore(keys);
    ReadSettings();
    const comm::CommState& c = comm::commState();
    EXPECT_EQ(c.ComFrm.Port, 2);
    EXPECT_EQ(c.ComFrm.Baudrate, 250);
    EXPECT_EQ(c.TransferFrm.ProjectPath, "/jobs/p.prj");
    EXPECT_EQ(c.TransferFrm.BackupPath, "/backup");
    EXPECT_EQ(comSetupServices().Port(), 2);
    EXPECT_EQ(comSetupServices().Baudrate(), 250);
    EXPECT_EQ(shared().CanPortWord, 2 * 256 + 5);
    ASSERT_TRUE(WriteSettings());
    EXPECT_EQ(test::readTextFile(store()).substr(0, keys.size()), keys);
}

TEST_F(UserSettingsTest, EachVersionHasItsOwnSettings)
{
    ReadSettings();
    shared().Settings.ViewerPath = "/usr/bin/kate";
    ASSERT_TRUE(WriteSettings());

    freshState();
    shared().AppName = MakeAppName(1, 5);
    ReadSettings();
    EXPECT_EQ(shared().Settings.ViewerPath, "Notepad");

    shared().AppName = MakeAppName(1, 4);
    ReadSettings();
    EXPECT_EQ(shared().Settings.ViewerPath, "/usr/bin/kate");
}

TEST_F(UserSettingsTest, NumbersIgnoreTheLocale)
{
    // German writes a decimal comma, so the 125.5 looked for below shows that the number is
    // formatted without the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ReadSettings();
    shared().Settings.SDOVTimeOut = 0.1255;
    ASSERT_TRUE(WriteSettings());
    EXPECT_NE(test::readTextFile(store()).find("SDOVTimeOut=125.5\r\n"), std::string::npos);
    ReadSettings();
    EXPECT_DOUBLE_EQ(shared().Settings.SDOVTimeOut, 0.1255);
}

TEST_F(UserSettingsTest, RecordingNameIsWrittenEvenWhenEmpty)
{
    writeStore("[MSGrecord]\r\nFilePath=/old/\r\nFileName=old.rec\r\n");
    ReadSettings();
    EXPECT_EQ(recorderState().RecordDir, "/old/");
    EXPECT_EQ(recorderState().RecordFileName, "old.rec");
    recorderState().RecordDir = "/new/";
    // If the write left out an empty name, old.rec would stay in the store and come back on the
    // next read.
    recorderState().RecordFileName.clear();
    ASSERT_TRUE(WriteSettings());
    ReadSettings();
    EXPECT_EQ(recorderState().RecordDir, "/new/");
    EXPECT_TRUE(recorderState().RecordFileName.isEmpty());
}

TEST_F(UserSettingsTest, SingleKeysOfOtherWindows)
{
    EXPECT_EQ(GetSetting("Startup", "WorkDir", "/home"), "/home");
    ASSERT_TRUE(SaveSetting("Startup", "WorkDir", " /data/work "));
    ASSERT_TRUE(SaveSetting("Startup", "LastSaved1", "/data/work/a.vok"));
    // The blanks around the saved path are gone, and the next check finds its key although section
    // and key differ in case.
    EXPECT_EQ(GetSetting("Startup", "WorkDir"), "/data/work");
    EXPECT_EQ(GetSetting("startup", "lastsaved1"), "/data/work/a.vok");
    // WorkDir is not one of the keys these two calls handle, so the write has to carry it over
    // from the existing file.
    ReadSettings();
    ASSERT_TRUE(WriteSettings());
    EXPECT_EQ(GetSetting("Startup", "WorkDir"), "/data/work") << "kept by the exit write";
}

TEST_F(UserSettingsTest, UnwritableStoreIsReported)
{
    // With a file in the folder's place the settings folder cannot be made, so the write fails and
    // must fill in error.
    test::writeTextFile(env.home() / ".config" / "korvane", "a file where the folder belongs");
    QString error;
    EXPECT_FALSE(WriteSettings(&error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace korvane::shell
