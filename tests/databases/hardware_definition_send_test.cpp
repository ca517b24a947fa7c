/*
 * Runs a hardware definition session over the simulated chain: the definition file in object
 * 0x2000 sub 5 is fetched, changed and sent back, and the program must then follow the module to
 * its new node and bit rate. The fixture plays the main window's part through two callbacks of the
 * session, one for status texts and one for the search. Results are read from three sides: the
 * module itself, the frames on the wire, and the program's own records in adapter, model and node
 * list. The failing cases check that a stopped Send resets nothing and moves nobody.
 */
#include "database_chain_fixture.h"

#include "comm/node_list.h"
#include "comm/node_probe.h"
#include "databases/hardware_definition_session.h"

#include <QFileInfo>

namespace korvane::test {
namespace {

using databases::HardwareDefinitionSession;

class HardwareDefinitionSendTest : public DatabaseChainTest {
protected:
    void SetUp() override
    {
        DatabaseChainTest::SetUp();
        // 127 is the CANopen state pre-operational, in which the module accepts a new definition.
        // The refusal cases below also try 5, operational, and get a longer message.
        shell::shared().NodeState = 127;
        shell::model().DeviceComm.DeviceName = "Nerx servo module";
        // Node 1 is listed beforehand so that a changed node number has an entry to move: the
        // first test finds it gone from 1 and present at 9.
        comm::nodeList().add(1, "Nerx servo module");
        session = std::make_unique<HardwareDefinitionSession>(workFolder(), comm::nodeList(), shell::model(),
                                                              shell::shared());
        // Kept in the order they come, which is how a test sees the order of the steps inside
        // Send.
        session->showStatus = [this](const QString& text) { statuses << text; };
        // What the communication window's search does: find the rate, probe
        // the workspace node, connect and upload.
        session->searchDevice = [this] {
            foundRate = comm::DetectBaudrate();
            shell::SharedState& s = shell::shared();
            // The probe uses the workspace's node number, so the search succeeds only if Send has
            // already put the new number there. An empty answer leaves the program offline and
            // skips the upload.
            s.Online = !comm::ProbeNode(static_cast<std::int16_t>(shell::model().WorkspaceComm.NodeID)).isEmpty();
            if (s.Online && comm::OpenCan())
                comm::UploadAllParameters();
        };
    }
    void TearDown() override
    {
        // Destroying the session removes its local file and the work folder, so it happens before
        // the base class closes the databases and the chain.
        session.reset();
        DatabaseChainTest::TearDown();
    }
    // NMT commands the adapter sent since the last clearWire(): {command, node}.
    std::vector<std::pair<int, int>> nmtCommands()
    {
        std::vector<std::pair<int, int>> out;
        // In CANopen an NMT command is the frame with identifier 0: byte 0 holds the command and
        // byte 1 the node, where node 0 means all nodes. Frames with a command byte of 0 are left
        // out.
        for (const WireEntry& w : chain->wire())
            if (w.fromAdapter && w.frame.id == 0 && w.frame.data[0] != 0)
                out.push_back({w.frame.data[0], w.frame.data[1]});
        return out;
    }

    std::unique_ptr<HardwareDefinitionSession> session;
    QStringList statuses;
    std::int16_t foundRate = -1;
};

TEST_F(HardwareDefinitionSendTest, NewNodeAndRateAreFollowedAndTheModuleIsFoundThere)
{
    // The added [Factory] section has no field in the definition; it must come back unchanged
    // after Send, next to the changed keys.
    setModuleFile(5, odText(0x2000, 5).toStdString() + "\r\n[Factory]\r\ncalibration=0.9981\r\n");
    ASSERT_TRUE(session->Load());
    databases::HardwareDefinition& d = session->definition;
    EXPECT_EQ(d.DefNodeId, 1);
    EXPECT_EQ(d.BaudIndex, 2);
    EXPECT_EQ(d.AxesCount, 3);
    EXPECT_EQ(d.DefMotorTypes[1], "MT-3000");
    ASSERT_TRUE(QFileInfo::exists(session->DefinitionFilePath()));

    // Box 4 is the node number. Going through commitBox applies the same limits as typed input,
    // which setting DefNodeId directly would not.
    d.commitBox(4, "9", QDate(2026, 3, 5));
    d.BaudIndex = 4;   // 125 kbit/s
    d.Customer = "Plant 7";
    shell::model().WorkspaceComm.GuardTime = 250;   // sent with the workspace after the switch
    // Drops the frames of connecting and uploading, so that the NMT list below holds just what
    // Send caused.
    chain->clearWire();

    ASSERT_TRUE(session->Send());

    EXPECT_TRUE(ui.messages().empty()) << messageTexts().join(" | ").toStdString();
    // The list is compared whole, so a second NMT command, to node 9 for example, would fail here.
    // 0x81 is CANopen's reset node.
    EXPECT_EQ(nmtCommands(), (std::vector<std::pair<int, int>>{{0x81, 1}})) << "the reset goes to the old node";
    EXPECT_EQ(module->nodeId(), 9);
    EXPECT_EQ(module->bitRateIndex(), 4);
    const QString file = odText(0x2000, 5);
    // The file stores a node number above 0 with a minus sign, so 9 becomes node_id=-9, while the
    // rate index goes in as it is.
    for (const char* line : {"node_id=-9\r\n", "node_br=4\r\n", "customer=Plant 7\r\n", "[Factory]\r\ncalibration=0.9981"})
        EXPECT_TRUE(file.contains(line)) << line << "\n" << file.toStdString();

    EXPECT_EQ(comm::adapter().CanNodeId, 9);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 4);
    EXPECT_EQ(foundRate, 125) << "the search finds the module at its new rate";
    EXPECT_TRUE(shell::shared().Online);
    // Object 0x100C is CANopen's guard time. The 250 was set in the workspace alone, so finding it
    // in the module shows that the workspace was sent.
    EXPECT_EQ(odNumber(0x100C, 0), 250);
    const shell::ModelData& m = shell::model();
    EXPECT_EQ(m.WorkspaceComm.NodeID, 9);
    EXPECT_EQ(m.DeviceComm.NodeID, 9);
    EXPECT_EQ(m.WorkspaceComm.GuardTime, 250) << "actualized from the module";
    const comm::NodeList& list = comm::nodeList();
    EXPECT_FALSE(list.listed(1));
    EXPECT_TRUE(list.entry(1).isEmpty());
    EXPECT_TRUE(list.listed(9));
    EXPECT_EQ(list.entry(9), "009 Nerx servo module");
    EXPECT_EQ(statuses, (QStringList{"Reset Node (That can take some seconds)", "Send all data to device",
                                     "Search device again", "Actualize all data"}));

    // The path is taken beforehand, because the session that knows it is gone when the check is
    // made.
    const QString local = session->DefinitionFilePath();
    session.reset();
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_FALSE(QDir(workFolder()).exists());
}

// Node 0 may stand in the file, but as an NMT target it addresses every node. So only the rate may
// change: the file says node_id=0, module and program both stay at node 1, and the search finds
// the module at 250 kbit/s.
TEST_F(HardwareDefinitionSendTest, NodeZeroChangesTheRateButNeverMakesTheProgramTalkToAllNodes)
{
    ASSERT_TRUE(session->Load());
    session->definition.DefNodeId = 0;
    session->definition.BaudIndex = 3;   // 250 kbit/s
    ASSERT_TRUE(session->definition.sendable());
    chain->clearWire();

    ASSERT_TRUE(session->Send());

    EXPECT_TRUE(odText(0x2000, 5).contains("node_id=0\r\n"));
    EXPECT_EQ(module->nodeId(), 1);
    EXPECT_EQ(module->bitRateIndex(), 3);
    EXPECT_EQ(comm::adapter().CanNodeId, 1);
    EXPECT_EQ(foundRate, 250);
    EXPECT_TRUE(shell::shared().Online);
    EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 1);
    EXPECT_EQ(shell::model().DeviceComm.NodeID, 1);
    EXPECT_TRUE(comm::nodeList().listed(1));
    EXPECT_FALSE(comm::nodeList().listed(0));
    for (const auto& [command, node] : nmtCommands())
        EXPECT_NE(node, 0) << "command " << command << " to every node";
}

TEST_F(HardwareDefinitionSendTest, SendStopsBeforeTheResetWhenTheDefinitionDoesNotReachTheModule)
{
    ASSERT_TRUE(session->Load());
    session->definition.DefNodeId = 9;
    struct Case {
        const char* name;
        std::int32_t profile;
        std::int32_t nodeState;
        bool fault;
        const char* message;
    };
    // Profile 0 alone stops the first case, without a fault. The other two get the same fault and
    // differ in the node state: 127 gives the short message, 5 adds the line about the states.
    const Case cases[] = {
        {"no module", 0, 127, false, "VOK-Device not found"},
        {"refused in pre-operational", 100, 127, true, "The Hardware parameters could not be download!"},
        {"refused while operational", 100, 5, true,
         "The Hardware parameters could not be download!\rThe device is not in the Preparing, Pre-Operational or "
         "Restart-Mode!"},
    };
    for (const Case& c : cases) {
        ui.clear();
        clearFaults();
        if (c.fault)
            setFault(0x2000, 5, {sim::vok::SdoFault::Kind::Abort, {}, 0x08000022});
        shell::shared().DeviceProfile = c.profile;
        shell::shared().NodeState = c.nodeState;
        chain->clearWire();
        EXPECT_FALSE(session->Send()) << c.name;
        EXPECT_EQ(messageTexts(), QStringList{c.message}) << c.name;
        EXPECT_TRUE(nmtCommands().empty()) << c.name;
        EXPECT_EQ(comm::adapter().CanNodeId, 1) << c.name;
        EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 1) << c.name;
        EXPECT_EQ(module->nodeId(), 1) << c.name;
    }
    // The messages are cleared at the start of each pass, so this is the title from the last case.
    EXPECT_EQ(ui.messages()[0].title, "Download File");
}

TEST_F(HardwareDefinitionSendTest, AFileThatCannotBeFetchedOrReadClosesTheWindow)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList messages;
    };
    // A refused upload gives two messages, first the transfer's and then the session's. A file
    // that arrived but cannot be read gives one, with the reason after a carriage return.
    const Case cases[] = {
        {"no module", [] { shell::shared().DeviceProfile = 0; }, {"Could not upload Hardware parameters"}},
        {"refused upload",
         [this] { setFault(0x2000, 5, {sim::vok::SdoFault::Kind::Abort, {}, 0x08000020}); },
         {"The HWfdefine.ini File could not be upload!", "Could not upload Hardware parameters"}},
        // A file that was fetched but cannot be read says why.
        {"date without a slash", [this] { setModuleFile(5, "[Common]\r\nhwcode=0\r\ndate=2003\r\n"); },
         {"Could not upload Hardware parameters\rthe date \"2003\" has no \"/\""}},
        {"a node beyond 32 bits", [this] { setModuleFile(5, "[Can]\r\nnode_id=1e999\r\n"); },
         {"Could not upload Hardware parameters\rthe value of node_id does not fit 32 bits"}},
    };
    for (const Case& c : cases) {
        ui.clear();
        clearFaults();
        // The first case sets the profile to 0, which would make the later ones fail for that
        // reason, so it is restored before each arrangement.
        shell::shared().DeviceProfile = 100;
        c.arrange();
        HardwareDefinitionSession fresh(workFolder(), comm::nodeList(), shell::model(), shell::shared());
        EXPECT_FALSE(fresh.Load()) << c.name;
        EXPECT_EQ(messageTexts(), c.messages) << c.name;
    }
}

} // namespace
} // namespace korvane::test
