#include "connection_fixture.h"

#include "comm/can_adapter.h"
#include "comm/node_list.h"
#include "comm/node_probe.h"
#include "comm/sdo_procedures.h"
#include "shell/core/option_flags.h"
#include "shell/forms/subsystem_forms.h"

#include <functional>

namespace korvane::test {
namespace {

using parameters::ButtonTexts;
using parameters::SearchButtonIdle;
using parameters::SearchButtonStop;

// The connection to one node as a user starts it from the node-number box.
TEST_F(ConnectionTest, SearchDeviceFindsListsOrRefusesEachNodeOnTheBus)
{
    struct Case {
        const char* what;
        int node;
        std::int32_t flags;
        bool found;
        std::int32_t profile;
        bool asked;             // "Would you actualize workspace?"
        bool noAnswerMessage;   // "No answer from Node-ID n"
    };
    const Case cases[] = {
        {"own module", NerxNode, 0, true, 100, true, false},
        {"other make", ForeignNode, 0, true, 0, false, false},
        {"other make, own types only", ForeignNode, shell::OptionSearchVokOnly, false, 0, false, false},
        {"own module, own types only", NerxNode, shell::OptionSearchVokOnly, true, 100, true, false},
        {"nobody at 4", 4, 0, false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        comm::NodeList& list = comm::nodeList();
        list = {};
        shell::shared().Online = false;
        shell::model().DeviceComm = {};
        shell::shared().DeviceProfile = -7;   // a not-found node leaves it alone
        shell::shared().Settings.OptionMasks.OptionFlags = c.flags;
        shell::model().WorkspaceComm.NodeID = c.node;
        script.clear();
        refreshes = 0;

        connection.SearchDevice();

        EXPECT_EQ(shell::shared().Online, c.found);
        EXPECT_EQ(panel("Baudrate"), QStringLiteral("500 kBaud on LPT1"));
        EXPECT_EQ(comm::commState().ComFrm.Baudrate, 500);
        EXPECT_EQ(list.count(), c.found ? 1 : 0);
        EXPECT_EQ(list.listed(c.node), c.found);
        const std::size_t module = c.node == NerxNode ? NerxModule : ForeignModule;
        EXPECT_EQ(list.entry(c.node), c.found ? entryOf(c.node, module) : QString());
        if (c.found) {
            EXPECT_EQ(shell::model().DeviceComm.NodeID, c.node);   // uploaded
            EXPECT_EQ(comm::adapter().CanNodeId, c.node);
        }
        EXPECT_EQ(shell::shared().DeviceProfile, c.found ? c.profile : -7);
        std::vector<shell::MessageRequest> asked = script.messages();
        ASSERT_EQ(asked.size(), (c.asked || c.noAnswerMessage) ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(asked[0].text, QStringLiteral("You are connected to NODE %1\rWould you actualize workspace?")
                                         .arg(c.node));
            EXPECT_EQ(asked[0].title, QStringLiteral("New connection"));
            EXPECT_EQ(asked[0].buttons, shell::MsgButtons::YesNo);
            EXPECT_EQ(asked[0].icon, shell::MsgIcon::Question);
        }
        if (c.noAnswerMessage) {
            EXPECT_EQ(asked[0].text, QStringLiteral("No answer from Node-ID 4"));
            EXPECT_EQ(asked[0].title, QStringLiteral("CAN Error"));
            EXPECT_EQ(asked[0].icon, shell::MsgIcon::Exclamation);
        }
        EXPECT_EQ(refreshes, 1);
    }
}

TEST_F(ConnectionTest, ConnectingTwiceCountsOnceAndASilentNodeLeavesTheListAndTheImage)
{
    shell::ModelData& m = shell::model();
    comm::NodeList& list = comm::nodeList();
    connectTo(NerxNode);
    connectTo(NerxNode);
    EXPECT_EQ(list.count(), 1);
    m.WorkspaceComm = m.DeviceComm;
    ASSERT_FALSE(m.DeviceComm.DeviceName.isEmpty());
    const std::int32_t guarding = m.DeviceComm.NodeGuardingID;

    chain->node(NerxModule).withModule([](ServoModule& sm) { sm.powerOff(); });
    connection.SearchDevice(true);

    EXPECT_FALSE(shell::shared().Online);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.listed(NerxNode));
    EXPECT_TRUE(list.entry(NerxNode).isEmpty());
    EXPECT_EQ(script.messages().back().text, QStringLiteral("No answer from Node-ID 2"));
    for (const shell::CommData* comm : {&m.DeviceComm, &m.WorkspaceComm}) {
        EXPECT_EQ(comm->DeviceType, 0);
        EXPECT_TRUE(comm->DeviceName.isEmpty());
        EXPECT_TRUE(comm->HWVersion.isEmpty());
        EXPECT_TRUE(comm->SWVersion.isEmpty());
        EXPECT_EQ(comm->NodeGuardingID, guarding);   // nothing else forgotten
    }
    EXPECT_EQ(m.DeviceComm.NodeID, 0);
    EXPECT_EQ(m.WorkspaceComm.NodeID, NerxNode);

    // A count already at 0 stays there; another node's image is kept.
    list.add(NerxNode, QString());
    list.restartCount();
    m.DeviceComm.NodeID = ForeignNode;
    m.DeviceComm.DeviceName = QStringLiteral("kept");
    connection.SearchDevice(true);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.listed(NerxNode));
    EXPECT_EQ(m.DeviceComm.DeviceName, QStringLiteral("kept"));
}

// A guarded module that answers its guarding but whose device-type read comes
// back after the time-out (a host too loaded to run it in time) is not
// reported as silent: the user is told what failed.
TEST_F(ConnectionTest, ADeviceTypeReadThatTimedOutIsToldAsSuch)
{
    shell::shared().Master = 1;
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionSearchVokOnly;
    shell::model().WorkspaceComm.NodeID = NerxNode;
    setFault(0x1000, 0, {sim::vok::SdoFault::Kind::Delay, std::chrono::milliseconds(600)}, NerxModule);
    script.clear();

    connection.SearchDevice(true);

    EXPECT_FALSE(shell::shared().Online);
    const std::vector<shell::MessageRequest> told = script.messages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("Node-ID 2 answers, but its device type read timed out"));
    EXPECT_EQ(told[0].title, QStringLiteral("CAN Error"));
    EXPECT_EQ(told[0].icon, shell::MsgIcon::Exclamation);
}

TEST_F(ConnectionTest, TheAnswerToTheQuestionDecidesWhetherTheWorkspaceTakesTheImage)
{
    for (const shell::MsgResult answer : {shell::MsgResult::No, shell::MsgResult::Yes}) {
        shell::model().WorkspaceComm.COBIDEmergencyMes = 0x7F;
        shell::model().WorkspaceComm.NodeID = NerxNode;
        script.answerMessage(answer);
        connection.SearchDevice(false);
        ASSERT_EQ(shell::model().DeviceComm.COBIDEmergencyMes, odNumber(0x1014, 0, NerxModule));
        EXPECT_EQ(shell::model().WorkspaceComm.COBIDEmergencyMes,
                  answer == shell::MsgResult::Yes ? shell::model().DeviceComm.COBIDEmergencyMes : 0x7F);
    }
    EXPECT_TRUE(script.allAnswersUsed());
}

// Node numbers out of range never reach the bus (a byte conversion would
// have turned 300 into 44, and node 0 would have been probed).
TEST_F(ConnectionTest, NodeNumbersOutsideOneToMaxAreRefusedWithoutAProbe)
{
    comm::NodeList& list = comm::nodeList();
    for (const std::int32_t node : {0, 300, 9, -1, 44 + 256}) {
        SCOPED_TRACE(node);
        connectTo(NerxNode);
        chain->clearWire();
        script.clear();
        refreshes = 0;
        shell::model().WorkspaceComm.NodeID = node;

        connection.SearchDevice(false);
        EXPECT_EQ(adapterFrames(), 0u);
        EXPECT_FALSE(shell::shared().Online);
        EXPECT_EQ(shell::shared().ProfilesInDevice, 0);
        EXPECT_TRUE(script.messages().empty());
        EXPECT_EQ(list.count(), 1);
        EXPECT_TRUE(list.listed(NerxNode));
        EXPECT_EQ(refreshes, 1);

        // Leaving the node box with it does not probe either.
        chain->clearWire();
        connection.IDTxt_LostFocus();
        EXPECT_EQ(adapterFrames(), 0u);
        EXPECT_FALSE(shell::shared().Online);
    }
    // The node box never hands such a number on.
    shell::shared().Settings.MaxNumOfNodes = 255;
    EXPECT_EQ(connection.IDTxt_Change(QStringLiteral("300")), QStringLiteral("127"));
    EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 127);
}

TEST_F(ConnectionTest, TheNodeBoxClampsAndMarksTheWorkspace)
{
    struct Case {
        const char* text;
        int maxNodes;
        std::int32_t nodeBefore;
        const char* shown;
        std::int32_t nodeAfter;
        bool changed;
    };
    const Case cases[] = {
        {"300", 64, 1, "64", 64, true},
        {"300", 200, 1, "127", 127, true},
        {"", 64, 7, "", 7, false},
        {"0", 64, 7, "0", 0, true},
        {"12abc", 64, 7, "12", 12, true},
        {"abc", 64, 7, "0", 0, true},
        {"5", 64, 5, "5", 5, false},
        {"-3", 64, 5, "0", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        shell::shared().Settings.MaxNumOfNodes = std::uint8_t(c.maxNodes);
        shell::model().WorkspaceComm.NodeID = c.nodeBefore;
        shell::shared().WorkspaceChanged = false;
        EXPECT_EQ(connection.IDTxt_Change(QLatin1String(c.text)), QLatin1String(c.shown));
        EXPECT_EQ(shell::model().WorkspaceComm.NodeID, c.nodeAfter);
        EXPECT_EQ(shell::shared().WorkspaceChanged, c.changed);
    }
}

TEST_F(ConnectionTest, LeavingTheNodeBoxConnectsOnlyWhenNeededAndAlwaysMarksTheWorkspace)
{
    QStringList shown;
    connection.showNodeText = [&](const QString& t) { shown << t; };

    // Not connected: connects, asks, then leaves Online to the next poll.
    shell::model().WorkspaceComm.NodeID = NerxNode;
    connection.IDTxt_LostFocus();
    EXPECT_EQ(shown, QStringList{QStringLiteral("2")});
    EXPECT_EQ(shell::model().DeviceComm.NodeID, NerxNode);
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_FALSE(shell::shared().Online);
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
    EXPECT_EQ(comm::nodeList().count(), 1);

    // The connected node answers: nothing is searched, but the workspace is marked.
    shell::shared().Online = true;
    shell::shared().WorkspaceChanged = false;
    chain->clearWire();
    script.clear();
    connection.IDTxt_LostFocus();
    EXPECT_EQ(sdoNodes(), std::vector<int>{NerxNode});   // only CheckDevice's read
    EXPECT_EQ(chain->adapterRates().size(), 1u);          // no rate detection
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(shell::shared().WorkspaceChanged);

    // With actualizing by option: no question, the workspace takes the image.
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionAutoActualize;
    shell::model().WorkspaceComm = {};
    shell::model().WorkspaceComm.NodeID = ForeignNode;
    connection.IDTxt_LostFocus();
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(shell::model().WorkspaceComm.DeviceName, shell::model().DeviceComm.DeviceName);
    EXPECT_EQ(shell::model().DeviceComm.NodeID, ForeignNode);

    // Offline: no connection.
    shell::shared().Settings.Offline = 1;
    shell::model().WorkspaceComm.NodeID = NerxNode;
    chain->clearWire();
    connection.IDTxt_LostFocus();
    EXPECT_EQ(adapterFrames(), 0u);
    EXPECT_EQ(shell::model().DeviceComm.NodeID, ForeignNode);
}

TEST_F(ConnectionTest, TheDeviceListConnectsOnAClickOrEnterButNotWhileKeysMoveThroughIt)
{
    QStringList shown;
    connection.showNodeText = [&](const QString& t) { shown << t; };
    struct Step {
        const char* what;
        enum { Click, Key } kind;
        int key;
        int selected;
        int connectsTo;   // 0: no connection
    };
    const Step steps[] = {
        {"arrow key", Step::Key, 0x28, ForeignNode, 0},
        {"the click the key caused", Step::Click, 0, ForeignNode, 0},
        {"mouse click", Step::Click, 0, ForeignNode, ForeignNode},
        {"shift alone", Step::Key, 0x10, NerxNode, 0},
        {"click after shift", Step::Click, 0, NerxNode, 0},
        {"enter", Step::Key, 13, NerxNode, NerxNode},
        {"click with nothing selected", Step::Click, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        shell::model().DeviceComm.NodeID = 0;
        shown.clear();
        if (s.kind == Step::Key)
            connection.AllDevicesCbo_KeyDown(s.key, s.selected);
        else
            connection.AllDevicesCbo_Click(s.selected);
        EXPECT_EQ(shell::model().DeviceComm.NodeID, s.connectsTo);
        if (s.connectsTo != 0) {
            EXPECT_EQ(shell::model().WorkspaceComm.NodeID, s.connectsTo);
            EXPECT_EQ(shown.value(0), QString::number(s.connectsTo));
        }
    }
    EXPECT_FALSE(connection.SkipDeviceListClick);
}

TEST_F(ConnectionTest, TheBusSearchFindsEveryModuleAndComesBackToTheConnectedNode)
{
    // The last node searched answers, so the probes end on it.
    shell::shared().Settings.MaxNumOfNodes = ForeignNode;
    comm::NodeList& list = comm::nodeList();
    connectTo(NerxNode);
    list.add(4, QStringLiteral("gone"));
    list.add(7, QStringLiteral("beyond the search"));
    QStringList statusTexts;
    host.onEvents = [&] {
        const QString text = panel("Status");
        if (statusTexts.isEmpty() || statusTexts.back() != text)
            statusTexts << text;
    };
    refreshes = 0;

    connection.SearchAllBtn_Click();
    host.onEvents = nullptr;

    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.entry(NerxNode), entryOf(NerxNode, NerxModule));
    EXPECT_EQ(list.entry(ForeignNode), entryOf(ForeignNode, ForeignModule));
    EXPECT_TRUE(list.listed(ForeignNode));
    EXPECT_FALSE(list.listed(4));
    EXPECT_TRUE(list.entry(4).isEmpty());
    EXPECT_TRUE(list.listed(7));   // not reached
    EXPECT_TRUE(statusTexts.contains(
        QStringLiteral("Search for connected devices -> 1 ID found of 4 by a maximum of 5 IDs")));
    EXPECT_EQ(panel("Status"), QStringLiteral("Search for connected devices finished.  2 device(s) found"));
    EXPECT_EQ(panel("Baudrate"), QStringLiteral("500 kBaud on LPT1"));
    EXPECT_EQ(buttonTexts, (std::vector<ButtonTexts>{SearchButtonStop(), SearchButtonIdle()}));
    EXPECT_EQ(SearchButtonIdle().caption, QStringLiteral("&Search all devices"));
    EXPECT_EQ(SearchButtonStop().tag, QStringLiteral("Stop search for all connected devices"));
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(connection.Searching());

    // The adapter talks to the connected node again, not to the last one probed.
    EXPECT_TRUE(shell::shared().Online);
    EXPECT_EQ(comm::adapter().CanNodeId, NerxNode);
    chain->clearWire();
    std::int32_t type = 0;
    ASSERT_EQ(comm::ReadSdoValue(0x100000, type, 0.5), 0);
    EXPECT_EQ(type, odNumber(0x1000, 0, NerxModule));
    EXPECT_EQ(sdoNodes(), std::vector<int>{NerxNode});

    // Searching again counts each module once; with own types only, the other make is dropped.
    connection.SearchAllBtn_Click();
    EXPECT_EQ(list.count(), 2);
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionSearchVokOnly;
    connection.SearchAllBtn_Click();
    EXPECT_EQ(list.count(), 1);
    EXPECT_FALSE(list.listed(ForeignNode));
    EXPECT_EQ(panel("Status"), QStringLiteral("Search for connected devices finished.  1 device(s) found"));
}

TEST_F(ConnectionTest, ASecondClickStopsTheSearchAfterTheNodeInHandAndReconnects)
{
    comm::NodeList& list = comm::nodeList();
    connectTo(NerxNode);
    list.add(7, QStringLiteral("from before"));
    bool clicked = false;
    host.onEvents = [&] {
        // The user clicks "&Stop search" while node 5 is probed; it answers.
        if (!clicked && connection.Searching() && comm::adapter().CanNodeId == ForeignNode) {
            clicked = true;
            connection.SearchAllBtn_Click();
        }
    };
    chain->clearWire();

    connection.SearchAllBtn_Click();
    host.onEvents = nullptr;

    ASSERT_TRUE(clicked);
    EXPECT_FALSE(connection.Searching());
    EXPECT_EQ(buttonTexts, (std::vector<ButtonTexts>{SearchButtonStop(), SearchButtonIdle(), SearchButtonIdle()}));
    EXPECT_EQ(panel("Status"), QStringLiteral("Search for connected devices finished.  2 device(s) found"));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.entry(7), QStringLiteral("007 from before"));   // never reached
    for (const WireEntry& f : chain->wire())
        if (f.fromAdapter) {
            EXPECT_LE(f.frame.id & 0x7F, std::uint32_t(ForeignNode)) << std::hex << f.frame.id;
        }
    EXPECT_TRUE(shell::shared().Online);
    EXPECT_EQ(comm::adapter().CanNodeId, NerxNode);
    std::int32_t type = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, type, 0.5), 0);
    EXPECT_EQ(type, odNumber(0x1000, 0, NerxModule));
}

TEST_F(ConnectionTest, WithoutAConnectedNodeOrWhenTheAdapterCannotBeReopenedTheSearchEndsOffline)
{
    // Nothing connected before: nothing connected after.
    shell::model().WorkspaceComm.NodeID = NerxNode;
    connection.SearchAllBtn_Click();
    EXPECT_EQ(comm::nodeList().count(), 2);
    EXPECT_FALSE(shell::shared().Online);

    // The adapter refuses to open at the end: Online is cleared, the failure listed.
    connectTo(NerxNode);
    host.onEvents = [&] {
        if (comm::adapter().CanNodeId == 8)
            shell::shared().CanPortWord = 0x0300;   // a port the machine does not have
    };
    const std::size_t errorsBefore = errors().size();
    connection.SearchAllBtn_Click();
    host.onEvents = nullptr;
    EXPECT_FALSE(shell::shared().Online);
    ASSERT_GT(errors().size(), errorsBefore);
    EXPECT_EQ(errors().back().Kind, shell::SdoErrorInstall);
}

// A search that ends not connected leaves the adapter at the workspace node,
// found or not: left at the last node probed, the poll would go on asking
// that node while the window shows another.
TEST_F(ConnectionTest, ASearchThatEndsNotConnectedLeavesTheAdapterAtTheWorkspaceNode)
{
    constexpr int Missing = 3;
    for (const int node : {Missing, NerxNode}) {
        SCOPED_TRACE(node);
        shell::model().WorkspaceComm.NodeID = node;
        shell::shared().Online = false;
        connection.SearchAllBtn_Click();
        EXPECT_FALSE(shell::shared().Online);
        EXPECT_EQ(comm::nodeList().listed(node), node == NerxNode);
        EXPECT_TRUE(comm::adapter().CanAdapterOpen);
        EXPECT_EQ(comm::adapter().CanNodeId, node);
        chain->clearWire();
        std::int32_t type = 0;
        comm::ReadSdoValue(0x100000, type, 0.5);   // as the poll's presence check
        EXPECT_EQ(sdoNodes(), std::vector<int>{node});
    }
}

TEST_F(ConnectionTest, AFailedOpenClearsOnline)
{
    // The probe finds the node; while it waits for the guarding answer (the
    // poll is enabled again after the bit-rate detection), the port goes away,
    // so the connection's own open is refused.
    connectTo(NerxNode);
    shell::shared().PollEnabled = true;
    int probeEvents = 0;
    host.onEvents = [&] {
        if (shell::shared().PollEnabled && comm::adapter().CanNodeId == NerxNode && ++probeEvents == 2)
            shell::shared().CanPortWord = 0x0300;   // a port the machine does not have
    };
    const std::size_t errorsBefore = errors().size();
    connection.SearchDevice(false);
    host.onEvents = nullptr;
    ASSERT_GE(probeEvents, 2);
    EXPECT_FALSE(shell::shared().Online);
    EXPECT_TRUE(comm::nodeList().listed(NerxNode));   // the node answered
    EXPECT_TRUE(script.messages().empty());                                  // nothing uploaded, nothing asked
    ASSERT_EQ(errors().size(), errorsBefore + 1);
    EXPECT_EQ(errors().back().Kind, shell::SdoErrorInstall);

    // The Master switch opens the adapter again; refused, Online goes too.
    shell::shared().CanPortWord = 0;
    connectTo(NerxNode);
    shell::shared().CanPortWord = 0x0300;
    connection.MasterChk_Click(true);
    EXPECT_EQ(shell::shared().Master, 1);
    EXPECT_FALSE(shell::shared().Online);
    shell::shared().CanPortWord = 0;
    connection.MasterChk_Click(false);
    EXPECT_EQ(shell::shared().Master, 0);
    EXPECT_TRUE(comm::adapter().CanAdapterOpen);
}

TEST_F(ConnectionTest, OfflineSwitchClearButtonAndTheNodeHint)
{
    std::vector<bool> searchEnabled;
    connection.enableSearchButton = [&](bool on) { searchEnabled.push_back(on); };
    shell::model().WorkspaceComm.NodeID = NerxNode;

    connection.OfflineChk_Click(1);
    EXPECT_EQ(shell::shared().Settings.Offline, 1);
    connection.SearchDevice(false);   // does nothing at all while offline
    EXPECT_EQ(adapterFrames(), 0u);
    EXPECT_EQ(refreshes, 0);

    script.answerMessage(shell::MsgResult::No);
    connection.OfflineChk_Click(0);
    EXPECT_EQ(searchEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(shell::model().DeviceComm.NodeID, NerxNode);
    EXPECT_TRUE(shell::shared().Online);   // unlike the node box, Online stays
    EXPECT_TRUE(script.allAnswersUsed());
    EXPECT_EQ(parameters::NodeIdHint(shell::model()), QStringLiteral("Device NODE: 2  Limit: 1 - 127"));

    comm::NodeList& list = comm::nodeList();
    list.add(0, QStringLiteral("no node"));
    list.add(12, QStringLiteral("beyond"));
    refreshes = 0;
    connection.ClearDeviceListBtn_Click();
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.listed(NerxNode));
    EXPECT_TRUE(list.entry(NerxNode).isEmpty());
    EXPECT_FALSE(list.listed(0));
    EXPECT_TRUE(list.listed(12));   // beyond the nodes in use
    EXPECT_EQ(refreshes, 1);
}

// A connection lets window events run while it detects the bit rate and
// uploads. An event that would connect or search again meanwhile (the
// window's second activation, Receive, the Offline switch, the search button)
// does nothing: nested, its detection would leave the adapter at the rate it
// found and the running one would report the rate it was trying.
TEST_F(ConnectionTest, WhileAConnectionRunsNoEventConnectsOrSearchesAgain)
{
    struct Case {
        const char* what;
        std::function<void()> nested;
    };
    const Case cases[] = {
        {"the window activated again", [&] { connection.IDTxt_LostFocus(); }},
        {"Receive", [&] { connection.SearchDevice(true); }},
        {"Offline switched off", [&] { connection.OfflineChk_Click(0); }},
        {"the search button", [&] { connection.SearchAllBtn_Click(); }},
    };
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionAutoActualize;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As after the program's start: no rate found yet, the setting's rate shown.
        comm::CloseCan();
        comm::adapter().LastGoodBaudIndex = 0;
        comm::commState().ComFrm.Baudrate = 1000;
        shell::shared().Online = false;
        shell::model().DeviceComm.NodeID = 0;
        shell::model().WorkspaceComm.NodeID = NerxNode;
        bool ran = false;
        host.onEvents = [&] {
            if (!ran) {
                ran = true;
                c.nested();
            }
        };
        connection.IDTxt_LostFocus();
        host.onEvents = nullptr;

        ASSERT_TRUE(ran);
        EXPECT_EQ(comm::adapter().CanBaudIndex, 2);
        EXPECT_EQ(comm::commState().ComFrm.Baudrate, 500);
        EXPECT_EQ(panel("Baudrate").toStdString(), "500 kBaud on LPT1");
        EXPECT_EQ(shell::model().DeviceComm.NodeID, NerxNode);
        EXPECT_FALSE(connection.Searching());
        EXPECT_TRUE(script.messages().empty());
        shell::shared().Online = true;   // as the next poll finds it
        EXPECT_TRUE(comm::CheckDevice()) << "the adapter talks to the node";
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(ConnectionTest, TheInterpretButtonOpensTheDecoderBelowTheWindowOnce)
{
    int focusBacks = 0;
    connection.focusWindow = [&] { ++focusBacks; };
    auto& decoder = dynamic_cast<shell::EmergencyDecoderForm&>(
        shell::windowServices()->ensureForm(shell::FormId::CANErrorFrm));
    ASSERT_FALSE(decoder.Active());

    connection.InterpretBtn_Click(300, 450, 6000);
    EXPECT_TRUE(decoder.Active());
    EXPECT_EQ(decoder.TopStartup, 6450);
    EXPECT_EQ(decoder.LeftStartup, 300);

    connection.InterpretBtn_Click(900, 900, 900);   // already open: stays where it is
    EXPECT_EQ(decoder.TopStartup, 6450);
    EXPECT_EQ(decoder.LeftStartup, 300);
    EXPECT_EQ(focusBacks, 2);
}

} // namespace
} // namespace korvane::test
