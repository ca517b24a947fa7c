// The dialogs through the whole chain: library, kernel, driver, simulated
// adapter, bus and modules.
#include "chain_fixture.h"

#include "comm/application_transfer.h"
#include "comm/device_clock.h"
#include "comm/windows/device_clock_window.h"
#include "comm/windows/node_id_change_window.h"
#include "comm/node_list.h"
#include "comm/node_probe.h"
#include "shell/ui/scripted_ui.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

class DialogsChainTest : public CommChainTest {
protected:
    // A fixture member is constructed before SetUp runs, so it is in place before a test opens a
    // dialog.
    shell::ScriptedUi ui;
};

TEST_F(DialogsChainTest, Node5At500BecomesNode7At125)
{
    shell::shared().Settings.MaxNumOfNodes = 8;
    shell::shared().NodeState = 127;
    ModuleDescription description;
    description.node = 5;
    description.bitRate = 500;
    connect(description);
    // Must name the node the simulated module was given above, as the change is addressed to that
    // node.
    shell::model().DeviceComm.NodeID = 5;
    shell::model().DeviceComm.DeviceName = QStringLiteral("Nerx");

    comm::ChangeIDFrm w;
    int searches = 0;
    // Counts the calls of the search callback, which the dialog is expected to make once after a
    // successful change.
    w.setSearchDevice([&] { ++searches; });
    w.show();
    // Lets the events that show() queued run before the button's state is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.OkBtn()->isEnabled());
    EXPECT_EQ(comm::nodeList().count(), 1);
    EXPECT_TRUE(comm::nodeList().listed(5));
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 500);

    w.NoTxt()->setText(QStringLiteral("7"));
    // List position 4 is 125 kbit/s, as the adapter index and the baud rate below confirm.
    w.CANBaudrateCbo()->setCurrentIndex(4);
    // From here on the log holds only what the click sends.
    chain->clearWire();
    w.OkBtn()->click();
    // 0x605 is 0x600 plus the old node id 5: the module still listens there when it receives its
    // new settings.
    EXPECT_EQ(chain->sentCount(0x605, 0x23), 1u);   // the 4-byte download of 0x100B
    // A network management frame has id 0x000, and 0x81 is its command to reset a node. It has to
    // follow the download, since the module takes up the new id and rate with the restart.
    EXPECT_EQ(chain->sentCount(0x000, 0x81), 1u);
    EXPECT_EQ(searches, 1);
    // The local side must change along with the module; otherwise the next connection would look
    // for node 5 at 500 kbit/s.
    EXPECT_EQ(comm::adapter().CanNodeId, 7);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 4);
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 125);
    EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 7);

    // The module answers as node 7 at 125 kbit/s now.
    ASSERT_TRUE(comm::OpenCan());
    EXPECT_FALSE(comm::ProbeNode(7).isEmpty());
    EXPECT_EQ(chain->module().nodeId(), 7);
    EXPECT_EQ(chain->module().bitRateIndex(), 4);
}

TEST_F(DialogsChainTest, DeviceClockIsSet)
{
    connect();
    const std::int32_t polledClock = 0;
    comm::ChangeRTCFrm w(polledClock);
    // 12:00:00 is entered and 19:00:00 is expected from the device, so its scale lies 7 hours, or
    // 25200 seconds, ahead of the typed time.
    w.TimeTxt(0)->setText(QStringLiteral("12"));
    w.TimeTxt(1)->setText(QStringLiteral("0"));
    w.TimeTxt(2)->setText(QStringLiteral("0"));
    w.MonthView1()->setSelectedDate(QDate(2001, 7, 1));
    w.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    std::int32_t value = 0;
    // Read from the module itself, so the check covers what was stored and not only what the
    // dialog meant to send.
    ASSERT_EQ(comm::ReadSdoValue(comm::DeviceClockKey, value, 1.0), 0);
    // 2001-07-01 19:00 on the device's scale, give or take the seconds the chain took.
    EXPECT_NEAR(value, QDateTime(QDate(2001, 7, 1), QTime(19, 0), Qt::UTC).toSecsSinceEpoch(), 5);
    EXPECT_TRUE(errors().empty());
}

TEST_F(DialogsChainTest, DownloadWithAStallThenBackup)
{
    connect();
    QTemporaryDir root;
    const QDir project(root.filePath("project"));
    const QDir backup(root.filePath("backup"));
    QDir().mkpath(project.path());
    QDir().mkpath(backup.path());
    const std::vector<std::pair<QString, QByteArray>> files{
        {"list.prj", "[ApplicationFiles]\r\n1=list.prj\r\n2=a.bin\r\n3=b.bin\r\n4=c.bin\r\n"},
        {"a.bin", QByteArray(1500, 'a')},
        {"b.bin", QByteArray(300, 'b')},
        {"c.bin", QByteArray(64, 'c')}};
    comm::ApplicationTransfer down;
    int n = 1;
    for (const auto& [name, data] : files) {
        // The file object closes at the end of each pass, which writes out its data before
        // DownloadFiles reads it.
        QFile f(project.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        down.entries.push_back({name, n++, name});
    }
    // Subindex 3 is b.bin, the third file. The stall exceeds its time-out, and c.bin after it must
    // still succeed.
    setFault(0x1F50, 3, {sim::vok::SdoFault::Kind::Stall, 20s});
    shell::shared().TransferStop = false;
    down.DownloadFiles(project.path());
    EXPECT_FALSE(down.DownloadOk);
    EXPECT_TRUE(down.entries[1].text.endsWith(QStringLiteral("  written successfully")));
    EXPECT_TRUE(down.entries[2].text.endsWith(QStringLiteral("  time out")));
    EXPECT_TRUE(down.entries[3].text.endsWith(QStringLiteral("  written successfully")));
    // With the stall removed, a failure in the backup comes from the data the device lacks and not
    // from the fault.
    clearFaults();

    comm::ApplicationTransfer up;
    // The list was the first file downloaded and arrived whole, so it names all four files,
    // including b.bin.
    ASSERT_EQ(up.ReadDeviceList(), 0);
    ASSERT_EQ(up.entries.size(), 4u);
    up.BackupFiles(backup.path());
    // b.bin never reached the device, so the backup of it fails; the others arrive whole.
    EXPECT_FALSE(up.BackupOk);
    // Position 2 is b.bin and is left out; the other three must match byte for byte.
    for (int i : {0, 1, 3}) {
        QFile f(backup.filePath(files[static_cast<std::size_t>(i)].first));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i;
        EXPECT_EQ(f.readAll(), files[static_cast<std::size_t>(i)].second) << i;
    }
}

} // namespace
} // namespace korvane::test
