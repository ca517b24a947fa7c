#include "monitor_chain_fixture.h"

#include "comm/can_adapter.h"
#include "comm/can_messages.h"
#include "comm/error_history.h"
#include "comm/nmt_send.h"
#include "comm/sdo_error_list.h"
#include "monitor/emergency_intake.h"
#include "monitor/node_state.h"
#include "shell/core/nmt_commands.h"
#include "shell/core/option_flags.h"
#include "shell/windows/status_panel.h"

namespace korvane::test {
namespace {

// Reads the state from the main window's OPMODE panel, so these checks cover the way from the poll
// to the display and not just the NodeState flag.
class NodeStateTest : public MonitorChainTest {
protected:
    QString panelText() { return window->panel("OPMODE")->text(); }
    bool panelEnabled() { return window->panel("OPMODE")->isEnabled(); }
    // Polls until NodeState is `state`; false after `most` passes without it.
    bool pollUntilState(std::int32_t state, int most = 8)
    {
        // A state may need several passes to arrive, since a request and its answer take simulated
        // time. The default of 8 passes spans 880 ms, and the limit turns a state that never comes
        // into a failed assertion instead of an endless loop.
        for (int i = 0; i < most; ++i) {
            pollAfterInterval();
            if (shell::shared().NodeState == state)
                return true;
        }
        return false;
    }
};

TEST_F(NodeStateTest, AsGuardingMasterThePanelFollowsTheNodesState)
{
    shell::shared().Master = 1;
    attach();
    ASSERT_TRUE(pollUntilState(127));
    EXPECT_EQ(panelText(), QStringLiteral("NODE 1: Pre-Operational"));
    EXPECT_TRUE(panelEnabled());

    // The command goes through the same queue the program uses, so the next due pass sends it; the
    // panel must then follow the node's own answer, state 5.
    comm::commState().NmtQueue = {shell::NmtStartNode, 1};
    ASSERT_TRUE(pollUntilState(5));
    EXPECT_EQ(panelText(), QStringLiteral("NODE 1: Operational  (start)"));
    // The answers keep coming: the panel is not written again, and never shows 254.
    window->panel("OPMODE")->setText(QStringLiteral("marker"));
    // Ten more passes with the state unchanged: a rewrite of the panel in any of them would
    // replace the marker, and a brief change of state would fail the check inside the loop.
    for (int i = 0; i < 10; ++i) {
        pollAfterInterval();
        EXPECT_EQ(shell::shared().NodeState, 5);
    }
    EXPECT_EQ(panelText(), QStringLiteral("marker"));
}

TEST_F(NodeStateTest, WithoutAnswersAndWithoutMasterTheThirdPassShowsTheMissingGuard)
{
    // The module is set up to be guarded by a PLC, and Master is left unset, so at first nothing
    // on the bus asks for the node's state.
    attach({.options = {"GuardingPlc=1"}});
    const QString before = panelText();
    // Two passes without an answer are tolerated: the state stays 0 and the panel keeps its text.
    // Only the third in a row reports the missing guard.
    pollAfterInterval();
    pollAfterInterval();
    EXPECT_EQ(shell::shared().NodeState, 0);
    EXPECT_EQ(panelText(), before);
    pollAfterInterval();
    EXPECT_EQ(shell::shared().NodeState, monitor::NodeStateNotGuarded);
    EXPECT_EQ(panelText(), QStringLiteral("No Node Guarding by PLC"));
    EXPECT_TRUE(panelEnabled());

    // A PLC starts guarding the node: its answers bring the state back.
    ASSERT_EQ(comm::WriteSdoValue(0x100C00, 50, 0.5), 0);
    // The write above sets object 0x100C, subindex 0, the CANopen guard time. Once answers arrive,
    // the miss count has to be back at 0, or later single misses would add to the old ones.
    ASSERT_TRUE(pollUntilState(127));
    EXPECT_EQ(panelText(), QStringLiteral("NODE 1: Pre-Operational"));
    EXPECT_EQ(poll.nodeState().GuardMissCount(), 0);
}

TEST_F(NodeStateTest, OfflineShowsNoDeviceOnceAndDisablesThePanel)
{
    attach();
    shell::shared().Settings.Offline = 1;
    pollAfterInterval();
    EXPECT_EQ(shell::shared().NodeState, monitor::NodeStateOffline);
    EXPECT_EQ(panelText(), QStringLiteral("No Device: Offline"));
    EXPECT_FALSE(panelEnabled());
    // The first offline pass has already written the text, so a second pass in the same state must
    // leave the marker alone.
    window->panel("OPMODE")->setText(QStringLiteral("marker"));
    pollAfterInterval();
    EXPECT_EQ(panelText(), QStringLiteral("marker")) << "written once";
}

TEST_F(NodeStateTest, AGuardingObjectInErrorCountsAsOfflineAfterTwoMisses)
{
    attach();
    comm::CloseCan();   // every take of the guarding object now fails
    // With Online false the monitor would report offline on its first call. Setting it makes the
    // failing guarding object the only reason for the result.
    shell::shared().Online = true;
    monitor::NodeStateMonitor state{shell::model(), shell::shared()};
    // The first two failed takes still give 0, and the third gives offline. The monitor is a fresh
    // one, so its count of misses starts at zero.
    const std::uint8_t expected[] = {0, 0, monitor::NodeStateOffline};
    for (std::uint8_t e : expected)
        EXPECT_EQ(state.ShowNodeState(), e);
    EXPECT_EQ(state.panelText(), QStringLiteral("No Device: Offline"));
    EXPECT_FALSE(state.panelEnabled());
}

TEST_F(NodeStateTest, ANewNodeIdRewritesTheTextOfAnUnchangedState)
{
    shell::shared().Master = 1;
    attach();
    shell::shared().Online = true;
    monitor::NodeStateMonitor state{shell::model(), shell::shared()};
    // The monitor is called directly here, so the test itself has to let 20 ms pass after each
    // call for the node's answer to arrive. Four rounds are the limit; the assertion below catches
    // a text that is still missing.
    for (int i = 0; i < 4 && state.LastGuardState() != 127; ++i) {
        state.ShowNodeState();
        chain->step(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(state.panelText(), QStringLiteral("NODE 1: Pre-Operational"));
    // Only the workspace's node number changes, while the simulated node goes on answering with
    // the same state. A monitor that compared states alone would keep the text with NODE 1.
    shell::model().WorkspaceComm.NodeID = 7;
    for (int i = 0; i < 4 && state.panelText() == QStringLiteral("NODE 1: Pre-Operational"); ++i) {
        state.ShowNodeState();
        chain->step(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(state.panelText(), QStringLiteral("NODE 7: Pre-Operational"));
}

TEST_F(NodeStateTest, TheStateGoesIntoTheFlagsItIsHanded)
{
    attach();
    // The model and flags are separate objects with values unlike the program's: 7 in the handed
    // flags and 5 in the shared ones. A write to the wrong place therefore shows up in one of the
    // two checks.
    shell::ModelData model;
    shell::SharedState handed;   // offline: Online false
    handed.NodeState = 7;
    shell::shared().NodeState = 5;
    monitor::NodeStateMonitor state{model, handed};
    EXPECT_EQ(state.ShowNodeState(), monitor::NodeStateOffline);
    EXPECT_EQ(handed.NodeState, monitor::NodeStateOffline);
    EXPECT_EQ(shell::shared().NodeState, 5) << "the program's flags are not reached around the handed ones";
}

TEST(NodeStateTextTest, EveryStateWithItsText)
{
    struct Case {
        std::uint8_t state;
        const char* text;
    };
    // States 6 and 126 stand for values without a text of their own: they give an empty string,
    // without even the node number.
    const Case cases[] = {
        {0, "NODE 12: Restart      (reset)"},       {1, "NODE 12: Disconnected (boot)"},
        {2, "NODE 12: Connecting   (boot)"},        {3, "NODE 12: Preparing    (init)"},
        {4, "NODE 12: Prepared     (stop)"},        {5, "NODE 12: Operational  (start)"},
        {127, "NODE 12: Pre-Operational"},          {6, ""},
        {126, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitor::nodeStateText(12, c.state), QString::fromLatin1(c.text)) << int(c.state);
}

// Adds what the queue tests observe: the NMT frames on the wire and the node searches asked of the
// communication window. The refusal and reset tests below build on it too.
class NmtQueueTest : public MonitorChainTest {
protected:
    // The NMT frames the adapter sent, as their two data bytes.
    std::vector<std::pair<int, int>> nmtFrames()
    {
        // NMT commands travel under CAN identifier 0 with the command in the first data byte and
        // the node in the second; node 0 addresses all nodes. Frames not sent by the adapter are
        // left out.
        std::vector<std::pair<int, int>> frames;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == 0 && !e.frame.remote)
                frames.emplace_back(e.frame.data[0], e.frame.data[1]);
        return frames;
    }
    std::vector<bool> searches()
    {
        auto* com = static_cast<CountingComForm*>(window->form(shell::FormId::VOKComFrm));
        return com ? com->searches : std::vector<bool>{};
    }
    // The status text shown while the wait lets window events run.
    QString statusDuringWait;
};

TEST_F(NmtQueueTest, CommandsAreSentOnceWithTheirWaitAndReconnection)
{
    struct Case {
        const char* what;
        std::uint8_t command;
        std::uint8_t node;
        std::int32_t options;
        bool sent;
        double wait;
        const char* status;
        std::vector<bool> searches;
        int actualizes;
    };
    const char* sending = "Please wait a moment during sending NMT-message";
    const char* resetting = "Please wait a moment during resting NODE";
    // The waits are the fixture's settings: NMTTimeOut of 1.0 s for ordinary commands and
    // NMTTimeOutReset of 7.0 s for a node reset. Only a node reset is followed by a search for the
    // node. With OptionAutoActualize the search runs with true and one actualize follows; without
    // it the search runs with false and none follows. The option has no such effect on a
    // communication reset.
    const Case cases[] = {
        {"pre-operational to all nodes", shell::NmtEnterPreOperational, 0, 0, true, 1.0, sending, {}, 0},
        {"start one node", shell::NmtStartNode, 1, 0, true, 1.0, sending, {}, 0},
        {"reset communication", shell::NmtResetCommunication, 1, shell::OptionAutoActualize, true, 1.0, sending, {}, 0},
        {"reset node, actualize without asking", shell::NmtResetNode, 1, shell::OptionAutoActualize, true, 7.0,
         resetting, {true}, 1},
        {"reset node, the search asks", shell::NmtResetNode, 0, 0, true, 7.0, resetting, {false}, 0},
        {"unknown command", 0x03, 1, 0, false, 0.0, "", {}, 0},
    };
    attach();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chain->clearWire();
        // The form lives on from case to case, so its record has to be emptied or the searches of
        // earlier cases would be counted again.
        if (auto* com = static_cast<CountingComForm*>(window->form(shell::FormId::VOKComFrm)))
            com->searches.clear();
        shell::shared().Settings.OptionMasks.OptionFlags = c.options;
        // The status text exists only while the wait runs and is cleared afterwards, so it has to
        // be picked up from inside, when the wait lets events run.
        host.onEvents = [&] { statusDuringWait = window->panel("Status")->text(); };
        statusDuringWait.clear();
        commands.actualizeCount = 0;
        host.busyChanges.clear();
        comm::commState().NmtQueue = {c.command, c.node};
        chain->step(std::chrono::milliseconds(110));
        // Taken after the step, so that only the time spent inside the poll counts. The upper
        // limit leaves 1.5 s for everything besides the wait: a node reset has to take from 7.0 to
        // under 8.5 s.
        const double start = host.now();
        poll.PollDevice(false);
        const double took = host.now() - start;
        host.onEvents = nullptr;

        const std::vector<std::pair<int, int>> sentFrames =
            c.sent ? std::vector<std::pair<int, int>>{{c.command, c.node}} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(nmtFrames(), sentFrames);
        EXPECT_GE(took, c.wait);
        EXPECT_LT(took, c.wait + 1.5);
        EXPECT_EQ(statusDuringWait, QString::fromLatin1(c.status));
        EXPECT_EQ(window->panel("Status")->text(), QString());
        EXPECT_EQ(host.busyChanges, (c.sent ? std::vector<bool>{true, false} : std::vector<bool>{}));
        EXPECT_EQ(searches(), c.searches);
        EXPECT_EQ(commands.actualizeCount, c.actualizes);
        // Command 0 marks the queue as empty. An unknown command is cleared as well, or each later
        // pass would find it again.
        EXPECT_EQ(comm::commState().NmtQueue.NmtCommand, 0);
        EXPECT_EQ(comm::commState().NmtQueue.NmtNode, c.node) << "the node is left as it was";
    }
}

TEST_F(NmtQueueTest, ACommandQueuedDuringTheWaitIsSentByTheNextPass)
{
    attach();
    comm::commState().NmtQueue = {shell::NmtEnterPreOperational, 0};
    bool queued = false;
    int nestedPolls = 0;
    host.onEvents = [&] {
        // The nested poll can let events run and enter this handler again; the flag keeps it to
        // one new command and one nested pass.
        if (!queued) {
            queued = true;
            comm::commState().NmtQueue = {shell::NmtStartNode, 1};
            ++nestedPolls;
            poll.PollDevice(true);   // a nested pass sends nothing while the wait runs
        }
    };
    pollAfterInterval();
    host.onEvents = nullptr;
    EXPECT_EQ(nestedPolls, 1);
    // The first command must leave the queue before its wait begins. If the queue were cleared
    // after the wait, the start command placed there meanwhile would be lost.
    EXPECT_EQ(nmtFrames(), (std::vector<std::pair<int, int>>{{0x80, 0}}));
    EXPECT_EQ(comm::commState().NmtQueue.NmtCommand, shell::NmtStartNode);
    chain->clearWire();
    pollAfterInterval();
    EXPECT_EQ(nmtFrames(), (std::vector<std::pair<int, int>>{{0x01, 1}}));
    EXPECT_EQ(comm::commState().NmtQueue.NmtCommand, 0);
}

// The adapter refuses the frame: closed, or with the NMT object's one-entry
// FIFO full behind the controller's frame on a held bus (the library's 0).
enum class Refusal { AdapterClosed, FifoFull };

// GoogleTest finds this function by its name and prints the refusal in words when a parameterized
// test fails.
void PrintTo(Refusal r, std::ostream* os) { *os << (r == Refusal::AdapterClosed ? "AdapterClosed" : "FifoFull"); }

// Fills the NMT object on a held bus: one frame in the controller, one in its FIFO.
void fillTheNmtObject(SimulatedChain& chain)
{
    // The bus stays held when this returns, so the two start frames cannot leave and a third frame
    // finds no room. The caller has to release it. A failed assertion here ends only this helper,
    // not the calling test.
    chain.bus().hold(true);
    ASSERT_GT(comm::PutNmtFrame(shell::NmtStartNode, 1), 0);
    ASSERT_GT(comm::PutNmtFrame(shell::NmtStartNode, 1), 0);
}

class NmtRefusalTest : public NmtQueueTest, public testing::WithParamInterface<Refusal> {};

TEST_P(NmtRefusalTest, ARefusedFrameIsRecordedAndNothingWaitsForIt)
{
    const Refusal refusal = GetParam();
    attach();
    if (refusal == Refusal::AdapterClosed)
        comm::CloseCan();
    else
        fillTheNmtObject(*chain);
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionAutoActualize;
    comm::commState().NmtQueue = {shell::NmtResetNode, 1};
    chain->step(std::chrono::milliseconds(110));
    const double start = host.now();
    poll.PollDevice(false);
    // The limit lies below the shortest configured wait of 1.0 s, so a poll that waited in spite
    // of the refusal would fail here.
    EXPECT_LT(host.now() - start, 1.0);
    const std::int16_t result = poll.nmtQueue().LastSendResult();
    if (refusal == Refusal::AdapterClosed)
        EXPECT_LT(result, 0);
    else
        EXPECT_EQ(result, 0);
    EXPECT_TRUE(searches().empty());
    EXPECT_EQ(commands.actualizeCount, 0);
    EXPECT_EQ(comm::commState().NmtQueue.NmtCommand, 0);
    // A negative result is itself the recorded code. A result of 0 carries no error number, so
    // SDO_ERR_NOT_SENT is recorded in its place.
    const std::int32_t code = result < 0 ? result : SDO_ERR_NOT_SENT;
    bool recorded = false;
    for (const auto& e : errors())
        recorded = recorded || (e.Kind == shell::SdoErrorWrite && e.Code == code);
    EXPECT_TRUE(recorded);
    // Releasing the bus lets the waiting frames out before the wire is read. With the full FIFO
    // these are the two start frames; with the closed adapter there are none. A reset that had
    // slipped into the FIFO would appear here too.
    chain->bus().hold(false);
    const std::vector<std::pair<int, int>> started(refusal == Refusal::FifoFull ? 2 : 0, {0x01, 1});
    EXPECT_EQ(nmtFrames(), started) << "no reset reached the wire";
}

INSTANTIATE_TEST_SUITE_P(Refusals, NmtRefusalTest, testing::Values(Refusal::AdapterClosed, Refusal::FifoFull),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param == Refusal::AdapterClosed ? "AdapterClosed" : "FifoFull");
                         });

// The windows are told of a node reset only when its frame was taken.
class NmtSendResetTest : public NmtQueueTest, public testing::WithParamInterface<bool> {
protected:
    struct ResetCounter final : comm::NmtWindows {
        void NodeReset() override { ++resets; }
        int resets = 0;
    };
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it has to be withdrawn
        // before the fixture is destroyed.
        comm::installNmtWindows(nullptr);
        NmtQueueTest::TearDown();
    }
    ResetCounter windows;
};

TEST_P(NmtSendResetTest, OnlyAResetTheAdapterTookResetsTheWindows)
{
    const bool full = GetParam();
    attach();
    comm::installNmtWindows(&windows);
    if (full)
        fillTheNmtObject(*chain);
    // Sent directly and not through the poll's queue: with the FIFO full the frame is refused and
    // the count stays 0, otherwise it is 1.
    comm::SendNmtCommand(comm::NmtModeResetNode);
    EXPECT_EQ(windows.resets, full ? 0 : 1);
    chain->bus().hold(false);
}

INSTANTIATE_TEST_SUITE_P(Fifo, NmtSendResetTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Full" : "Free");
                         });

TEST_F(NmtQueueTest, AWaitAcrossMidnightEnds)
{
    attach();
    // Moves the clock to 0.3 s before midnight. From 10:00, which is 36000 s into the day, the
    // step is 50399.7 s and ends at 86399.7 s. The 7 s wait then runs over the change of day and
    // ends about 6.7 s into the next one.
    chain->step(std::chrono::seconds(86400) - std::chrono::milliseconds(300)
                - platform::clockNow() % std::chrono::seconds(86400));
    comm::commState().NmtQueue = {shell::NmtResetNode, 1};
    poll.PollDevice(true);
    EXPECT_EQ(comm::commState().NmtQueue.NmtCommand, 0);
    // The fixture leaves the option flags at 0, so the search after the reset runs with false.
    // That it ran at all shows that the wait came to an end.
    EXPECT_EQ(searches(), std::vector<bool>{false});
    EXPECT_GE(platform::clockNow() % std::chrono::seconds(86400), std::chrono::seconds(6));
}

using EmergencyIntakeTest = MonitorChainTest;

TEST_F(EmergencyIntakeTest, EachPassTakesOneMessageIntoTheRing)
{
    attach();
    // All three messages are raised before the first pass, so they wait together and the loop can
    // show that one pass takes exactly one, in the order of arrival.
    chain->node().withModule([](ServoModule& m) {
        m.raiseEmergency(0x8110, {1, 2, 3, 4, 5}, 0x11);
        m.raiseEmergency(0xFF00, {}, 0x80);
        m.raiseEmergency(0x2310, {9, 0, 0, 0, 0}, 0x02);
    });
    chain->step(std::chrono::milliseconds(10));
    const comm::ErrorHistory& h = comm::errorHistories()[comm::EmergencyHistory];
    const std::int32_t codes[] = {0x8110, 0xFF00, 0x2310};
    for (int pass = 0; pass < 3; ++pass) {
        pollAfterInterval();
        EXPECT_EQ(h.writeIndex(), pass + 1);
        EXPECT_EQ(h.count(), pass + 1);
        EXPECT_EQ(h.at(pass).ErrorCode, codes[pass]);
    }
    // Masked, because the register may carry further bits besides those raised with this message.
    EXPECT_EQ(h.at(0).ErrorRegister & 0x11, 0x11);
    EXPECT_EQ(h.at(0).Data, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(h.firstIndex(), 0);
    EXPECT_TRUE(h.changed());

    // The mark is cleared by hand first; a pass that finds no message must not set it again.
    comm::errorHistories()[comm::EmergencyHistory].setChanged(false);
    pollAfterInterval();
    EXPECT_EQ(h.count(), 3) << "nothing waiting: the list stays";
    EXPECT_FALSE(h.changed());
}

TEST_F(EmergencyIntakeTest, ThePollFillsTheHistoryItWasHanded)
{
    attach();
    chain->node().withModule([](ServoModule& m) { m.raiseEmergency(0x8110, {1, 2, 3, 4, 5}, 0x11); });
    chain->step(std::chrono::milliseconds(10));
    comm::ErrorHistory handed;
    // This second poll is the only one that runs here. The fixture's own poll would take the
    // message into comm's history first.
    monitor::DevicePoll own(actual(), handed, shell::model(), shell::shared(), comm::commState().NmtQueue);
    chain->step(std::chrono::milliseconds(110));
    own.PollDevice(false);
    ASSERT_EQ(handed.count(), 1);
    EXPECT_EQ(handed.at(0).ErrorCode, 0x8110);
    EXPECT_TRUE(handed.changed());
    EXPECT_EQ(comm::errorHistories()[comm::EmergencyHistory].count(), 0) << "comm's own history is left alone";
}

TEST_F(EmergencyIntakeTest, AFullRingDropsTheOldestUnshownMessage)
{
    attach();
    // One message more than the ring's 128 places. The burst numbers its messages from 0 in the
    // first data byte, so each entry shows which message it holds.
    chain->node().withModule([](ServoModule& m) { m.emergencyBurst(129, 0x5000); });
    chain->step(std::chrono::milliseconds(200));
    comm::ErrorHistory& h = comm::errorHistories()[comm::EmergencyHistory];
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(monitor::ReadEmergencyMessages(h)) << i;
    // After 128 messages the write index has wrapped from 127 to 0, and the first index has moved
    // on to 1. The 129th goes into place 0 and both indexes move by one, to 1 and 2, while the
    // count stays at 128.
    EXPECT_EQ(h.writeIndex(), 0);
    EXPECT_EQ(h.firstIndex(), 1);
    EXPECT_EQ(h.count(), 128);
    EXPECT_EQ(h.at(127).Data[0], 127);

    ASSERT_TRUE(monitor::ReadEmergencyMessages(h));
    EXPECT_EQ(h.writeIndex(), 1);
    EXPECT_EQ(h.firstIndex(), 2);
    EXPECT_EQ(h.count(), 128);
    EXPECT_EQ(h.at(0).Data[0], 128 & 0xFF);   // the 129th overwrote the oldest
    EXPECT_EQ(h.at(1).Data[0], 1);
    EXPECT_FALSE(monitor::ReadEmergencyMessages(h));
}

} // namespace
} // namespace korvane::test
