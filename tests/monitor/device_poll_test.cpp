/*
 * Runs the device poll against a simulated servo module and checks from the recorded CAN traffic
 * which objects a pass reads, in which order, and what it stores. A test attaches a module, lets
 * the interval pass, polls, and compares sdoReads() with the expected reads, along with the actual
 * values, the user values and the error list. The pass counter and the interval carry over from
 * pass to pass, so a test counts its passes from attach() and clears the wire just before the pass
 * it judges. The later tests cover silent and stopped nodes, and cycles that fall due during a
 * pass.
 */
#include "monitor_chain_fixture.h"

#include "comm/parameter_transfer.h"
#include "platform/user/clock.h"
#include "shell/core/nmt_commands.h"
#include "shell/core/object_key.h"

#include <QVariant>

namespace korvane::test {
namespace {

using DevicePollTest = MonitorChainTest;

// Lists the sub-indexes of one object from first to last, both included: range(0x2007, 0, 4) gives
// five reads. The list is empty when last is below first.
std::vector<ObjectRef> range(int index, int first, int last)
{
    std::vector<ObjectRef> subs;
    for (int sub = first; sub <= last; ++sub)
        subs.emplace_back(index, sub);
    return subs;
}

void append(std::vector<ObjectRef>& to, const std::vector<ObjectRef>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// A "Fast" number entry of the actual user values, with a result no read gives.
shell::UserPar fastUserValue(std::int32_t key)
{
    shell::UserPar entry;
    entry.Index = key;
    entry.Safety = 1;
    // A successful read stores 0 here, so a -1 that is still present after a pass shows that the
    // entry was not read.
    entry.LastResult = -1;
    return entry;
}

TEST_F(DevicePollTest, TheGateRunsAPassOnlyAfterTheIntervalOrWhenForced)
{
    attach();
    EXPECT_EQ(poll.SecondsToNextPoll(), 0.0);
    poll.PollDevice(false);   // the first call after start works at once
    EXPECT_EQ(poll.PollCounter(), 1);
    EXPECT_TRUE(shell::shared().Online);

    struct Step {
        const char* what;
        int waitMs;
        bool enabled;
        bool forced;
        bool works;
        double dueSeconds;   // what the main loop is told before the call
    };
    // The rows build on each other, because the interval runs on from one to the next. It is 0.1
    // s: 50 ms after the first pass 0.05 s are left, and 60 ms more make 110 ms, so the pass runs
    // and a new interval begins. While polling is disabled a full interval is reported, even after
    // 200 ms.
    const Step steps[] = {
        {"within the interval", 50, true, false, false, 0.05},
        {"the interval passed", 60, true, false, true, 0.0},
        {"right after a pass", 0, true, false, false, 0.1},
        {"polling disabled", 200, false, false, false, 0.1},
        {"forced while disabled", 0, false, true, true, 0.1},
        {"forced within the interval", 0, true, true, true, 0.1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        chain->step(std::chrono::milliseconds(s.waitMs));
        chain->clearWire();
        shell::shared().PollEnabled = s.enabled;
        const std::int32_t before = poll.PollCounter();
        const double lastBefore = poll.LastPoll();
        // Asked before PollDevice, because a working pass starts a new interval and would hide the
        // value the row describes.
        EXPECT_NEAR(poll.SecondsToNextPoll(), s.dueSeconds, 0.002);
        poll.PollDevice(s.forced);
        if (s.works) {
            EXPECT_EQ(poll.PollCounter(), before + 1);
            EXPECT_GT(poll.LastPoll(), lastBefore);
            EXPECT_FALSE(chain->wire().empty());
        } else {
            EXPECT_EQ(poll.PollCounter(), before);
            EXPECT_EQ(poll.LastPoll(), lastBefore);
            EXPECT_TRUE(chain->wire().empty()) << "no CAN traffic without a working pass";
        }
    }
}

TEST_F(DevicePollTest, EveryTenthWorkingPassIsASlowPass)
{
    attach();
    shell::UserParList& user = shell::model().UserParActual;
    user.resize(2);
    // Safety sets the rate of a user value: the entry with 1 is expected on every pass, the one
    // with 0 only on each tenth.
    user[0].Index = 0x210003;   // "Fast"
    user[0].Safety = 1;
    user[1].Index = 0x210004;   // "Slow"
    user[1].Safety = 0;
    std::vector<int> slowPasses;
    std::vector<int> slowUserReads;
    for (int pass = 1; pass <= 30; ++pass) {
        chain->clearWire();
        // If the forced pass did not count, the second slow pass would come at 21 and not at 20.
        if (pass == 15)
            poll.PollDevice(true);   // forced passes count like the others
        else
            pollAfterInterval();
        const std::vector<ObjectRef> reads = sdoReads();
        const auto has = [&](ObjectRef o) { return std::find(reads.begin(), reads.end(), o) != reads.end(); };
        if (has({0x2100, 1}))
            slowPasses.push_back(pass);
        // The slow pass reads 0x2100 sub 4 for itself as well, and the slow user entry names the
        // same object. Two reads in one pass therefore show that the user value was read too.
        if (has({0x2100, 4}) && std::count(reads.begin(), reads.end(), ObjectRef{0x2100, 4}) == 2)
            slowUserReads.push_back(pass);
        EXPECT_EQ(std::count(reads.begin(), reads.end(), ObjectRef{0x2100, 3}), 1) << "the fast user value, pass " << pass;
        EXPECT_EQ(std::count(reads.begin(), reads.end(), ObjectRef{0x2110, 3}), 1) << "axis positions, pass " << pass;
    }
    EXPECT_EQ(slowPasses, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(slowUserReads, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(user[1].Value.toDouble(), 0x3F);   // the module's output states
}

TEST_F(DevicePollTest, ASlowPassReadsTheObjectsInItsOrder)
{
    attach();
    // Makes the poll read the phasing status at 0x2121, which the expected list below repeats
    // after the slow objects of each axis.
    shell::shared().AutoPhaseAxis = 2;
    shell::UserParList& user = shell::model().UserParActual;
    user.resize(3);
    user[0].Index = 0x100800;   // device name, a text read every pass
    user[0].Type = 1;
    user[0].Safety = 1;
    user[1].Index = 0;          // never read
    user[1].Safety = 1;
    user[2].Index = 0x100100;   // error register, slow
    for (int pass = 1; pass < 10; ++pass)
        pollAfterInterval();
    chain->clearWire();
    pollAfterInterval();
    // The counter starts again at 0 on the tenth pass, the slow one. Nine passes run before the
    // wire is cleared, so that the list holds the reads of this pass alone.
    ASSERT_EQ(poll.PollCounter(), 0);

    // The presence read comes first, then the module's own slow objects, then the axes, and the
    // user values last.
    std::vector<ObjectRef> expected{{0x1000, 0}, {0x2100, 1}, {0x2100, 2}, {0x2000, 4}, {0x2100, 4}, {0x2100, 5}};
    append(expected, range(0x2007, 0, 4));
    append(expected, range(0x2008, 0, 6));
    append(expected, range(0x2009, 0, 1));
    for (int axis = 0; axis < 3; ++axis) {
        // The axes lie 0x10 apart, at 0x2110, 0x2120 and 0x2130. In each block the slow objects
        // come before sub-indexes 3, 4, 5 and 9, which are read on every pass.
        const int index = 0x2110 + 0x10 * axis;
        append(expected, {{index, 1}, {index, 2}, {index, 6}, {index, 7}, {index, 8}});
        append(expected, range(0x2121, 1, 4));   // the phasing axis's status, with every axis
        append(expected, {{index, 3}, {index, 4}, {index, 5}, {index, 9}});
    }
    // The user values follow in list order; user[1] is absent because its Index is 0.
    append(expected, {{0x1008, 0}, {0x1001, 0}});
    EXPECT_EQ(sdoReads(), expected);

    const monitor::ActualData& d = actual();
    EXPECT_EQ(d.DigitalOutValue, 0x3F);
    // Element 0 holds sub-index 0, the number of entries that follow: 4, 6 and 1 agree with the
    // last sub-indexes read from 0x2007, 0x2008 and 0x2009.
    EXPECT_EQ(d.DigitalOut[0], 4);
    EXPECT_EQ(d.DigitalInp[0], 6);
    EXPECT_EQ(d.SoftwareInp[0], 1);
    EXPECT_EQ(d.Axis[2].TorqueRes, 4096);
    EXPECT_EQ(user[0].Value.toString(), odText(0x1008, 0));
    EXPECT_EQ(user[0].LastResult, 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(DevicePollTest, ValuesTheModuleReportsReachTheRecord)
{
    ServoModule& m = attach();
    chain->node().withModule([](ServoModule& sm) {
        sm.setModuleErrorWord(0x21);
        sm.setModuleWarningWord(0x4);
        sm.setAxisErrorWord(1, 0x80);
        sm.setAxisWarningWord(2, 0x2);
    });
    (void)m;
    ASSERT_EQ(comm::WriteSdoValue(0x200004, 1000000000, 0.5), 0);
    // The device clock is among the objects read on a slow pass only, so nine passes would not
    // bring it into the record.
    for (int pass = 1; pass <= 10; ++pass)
        pollAfterInterval();
    const monitor::ActualData& d = actual();
    EXPECT_EQ(d.ModulStatus1, 0x21);
    EXPECT_EQ(d.ModulStatus2, 0x4);
    EXPECT_EQ(d.Axis[0].ErrorRegister, 0);
    EXPECT_EQ(d.Axis[1].ErrorRegister, 0x80);
    EXPECT_EQ(d.Axis[2].WarningRegister, 0x2);
    EXPECT_GE(d.DeviceClock, 1000000000);
    EXPECT_LE(d.DeviceClock, 1000000002);   // ten passes take about a second
}

TEST_F(DevicePollTest, AModuleWithoutSoftwareInputsRecordsNothingForThem)
{
    attach({.options = {"SoftwareInputs=0"}});
    // Old values as a module with one input would leave them. The pass must replace the count with
    // 0 and, because it is 0, not ask for sub-index 1.
    actual().SoftwareInp = {1, 77, 0};
    for (int pass = 1; pass <= 10; ++pass)
        pollAfterInterval();
    const std::vector<ObjectRef> reads = sdoReads();
    // One read over ten passes, since 0x2009 belongs to the slow pass and only the tenth is slow.
    EXPECT_EQ(std::count(reads.begin(), reads.end(), ObjectRef{0x2009, 0}), 1);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), ObjectRef{0x2009, 1}), 0);
    EXPECT_EQ(actual().SoftwareInp[0], 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(DevicePollTest, AMissingObjectStoresZeroAndIsRecordedOnEveryPassThatReadsIt)
{
    attach();
    shell::model().DeviceModul.AxesNum = 4;   // one axis more than the module has
    // A value the module cannot have sent, so that the 0 expected below must have been stored by
    // the failed read.
    actual().Axis[3].Position = 99;
    pollAfterInterval();
    pollAfterInterval();
    EXPECT_EQ(actual().Axis[3].Position, 0);
    const auto recorded = errors();
    // A key holds the index followed by the sub-index in its last two hex digits: 0x214003 is
    // object 0x2140, sub-index 3. Neither of the two passes is a slow one, so only the fast
    // objects appear.
    std::vector<std::int32_t> keys;
    for (const auto& e : recorded) {
        EXPECT_EQ(e.Kind, shell::SdoErrorRead);
        keys.push_back(e.ObjectKey);
    }
    // The fourth axis's four fast objects on both passes.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{0x214003, 0x214004, 0x214005, 0x214009, 0x214003, 0x214004,
                                               0x214005, 0x214009}));
}

TEST_F(DevicePollTest, AxesBeyondTheFourthAreNotRead)
{
    attach();
    // Four axes are the limit, whatever number the device image gives. The fourth lies at 0x2140,
    // so a read at 0x2150 or above would belong to a fifth.
    shell::model().DeviceModul.AxesNum = 9;
    pollAfterInterval();
    const std::vector<ObjectRef> reads = sdoReads();
    for (const ObjectRef& r : reads)
        EXPECT_LT(r.first, 0x2150) << std::hex << r.first;
    EXPECT_EQ(std::count(reads.begin(), reads.end(), ObjectRef{0x2140, 3}), 1) << "the fourth axis is read";
}

TEST_F(DevicePollTest, AForeignDeviceHasOnlyItsUserValuesRead)
{
    attach({.options = {"DeviceType=0x00020192"}});
    shell::UserParList& user = shell::model().UserParActual;
    user.resize(1);
    user[0].Index = 0x100100;
    user[0].Safety = 1;
    // Ten passes take in the one that would be slow for the servo module; here it too reads just
    // the presence object and the user value.
    for (int pass = 1; pass <= 10; ++pass) {
        chain->clearWire();
        pollAfterInterval();
        EXPECT_EQ(sdoReads(), (std::vector<ObjectRef>{{0x1000, 0}, {0x1001, 0}})) << "pass " << pass;
    }
    EXPECT_TRUE(shell::shared().Online);
    EXPECT_EQ(shell::shared().DeviceProfile, 0);
    EXPECT_EQ(user[0].LastResult, 0);
}

TEST_F(DevicePollTest, OfflineOrAnotherNodeReadsNothingButStillRunsThePass)
{
    struct Case {
        const char* what;
        std::int32_t offline;
        std::int32_t deviceNode;
    };
    // Each row breaks one condition and leaves the other as it should be, so either alone is shown
    // to stop the reads.
    const Case cases[] = {
        {"the program set offline", 1, 1},
        {"the device image names another node", 0, 2},
    };
    attach();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell::shared().Settings.Offline = c.offline;
        shell::model().DeviceComm.NodeID = c.deviceNode;
        // Set again for each case, so that the pass of that case has to clear it.
        shell::shared().Online = true;
        chain->clearWire();
        const std::int32_t before = poll.PollCounter();
        pollAfterInterval();
        EXPECT_EQ(poll.PollCounter(), before + 1);
        EXPECT_FALSE(shell::shared().Online);
        EXPECT_EQ(shell::shared().NodeState, 255);
        EXPECT_TRUE(sdoReads().empty());
    }
}

TEST_F(DevicePollTest, ANodeThatStopsAnsweringGoesOfflineAfterOnePresenceRead)
{
    attach();
    pollAfterInterval();
    ASSERT_TRUE(shell::shared().Online);
    setFault(0x1000, 0, {sim::vok::SdoFault::Kind::Silence, {}, 0});
    chain->clearWire();
    const double before = host.now();
    pollAfterInterval();
    EXPECT_FALSE(shell::shared().Online);
    // The unanswered presence read is the pass's single request: it is not repeated, and no axis
    // value is asked for after it.
    EXPECT_EQ(sdoReads(), (std::vector<ObjectRef>{{0x1000, 0}}));
    EXPECT_GE(poll.LastPoll() - before, shell::shared().Settings.SDOVTimeOut);
}

TEST_F(DevicePollTest, TextUserValuesThatFailKeepTheirResultAndAnEmptyValue)
{
    attach();
    setFault(0x1009, 0, {sim::vok::SdoFault::Kind::Abort, std::chrono::nanoseconds{0}, 0x06020000});
    shell::UserParList& user = shell::model().UserParActual;
    user.resize(2);
    // Both entries read the same refused object, the first as text (Type 1) and the second as a
    // number. The results must agree, while the old values give way to an empty text and to 0.0.
    for (int i = 0; i < 2; ++i) {
        user[i] = shell::UserPar{};
        user[i].Index = 0x100900;
        user[i].Safety = 1;
    }
    user[0].Value = QStringLiteral("old");
    user[0].Type = 1;
    user[1].Value = 5.0;
    pollAfterInterval();
    EXPECT_EQ(user[0].Value.toString(), QString());
    EXPECT_NE(user[0].LastResult, 0);
    EXPECT_EQ(user[1].Value.toDouble(), 0.0);
    EXPECT_EQ(user[1].LastResult, user[0].LastResult);
    EXPECT_TRUE(errors().empty()) << "user values are not entered in the error list";
}

// A stopped node answers no SDO: the pass that stops it reads nothing after
// the command, user values included, and records nothing.
TEST_F(DevicePollTest, APassThatStopsTheNodeReadsNothingAfterTheCommand)
{
    struct Case {
        const char* what;
        std::uint8_t node;
        bool readsOn;
    };
    const Case cases[] = {
        {"Stop to the connected node", 1, false},
        {"Stop to every node", 0, false},
        {"Stop to another node", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach();
        shell::UserParList& user = shell::model().UserParActual;
        user.resize(1);
        user[0] = fastUserValue(0x100100);
        // A queued command is a pair of command and node number; node 0 addresses every node. The
        // pass sends it after its presence read, so one read is expected even when the node is
        // stopped.
        comm::commState().NmtQueue = {shell::NmtStopNode, c.node};
        const std::size_t errorsBefore = errors().size();
        const double start = host.now();
        poll.PollDevice(true);   // each case has a chain and a clock of its own
        const double took = host.now() - start;

        const std::vector<ObjectRef> reads = sdoReads();
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(reads.front(), (ObjectRef{0x1000, 0})) << "the presence check before the command";
        // More than the presence read is expected only when the command went to another node.
        EXPECT_EQ(reads.size() > 1, c.readsOn);
        EXPECT_EQ(std::count(reads.begin(), reads.end(), ObjectRef{0x1001, 0}), c.readsOn ? 1 : 0);
        EXPECT_EQ(user[0].LastResult, c.readsOn ? 0 : -1);
        EXPECT_EQ(errors().size(), errorsBefore);
        // Allows for the command and at most about one unanswered read; a pass that kept asking
        // the stopped node would add a time-out for each request.
        EXPECT_LT(took, shell::shared().Settings.NMTTimeOut + shell::shared().Settings.SDOVTimeOut);
        // Drops this case's chain, so that a stopped node is not carried over into the next
        // attach().
        chain.reset();
    }
}

// A read that times out means the node has gone silent: the rest of the
// pass's reads are skipped, their fields keep their values, and the error
// list gets one "Time out" entry. An abort is an answer: the pass goes on.
TEST_F(DevicePollTest, AReadThatTimesOutEndsThePassAndAnAbortDoesNot)
{
    using sim::vok::SdoFault;
    struct Case {
        const char* what;
        SdoFault fault;
        bool readsOn;
        std::int32_t code;
    };
    const Case cases[] = {
        {"silence", {SdoFault::Kind::Silence, {}, 0}, false, comm::SdoTimeout},
        {"abort", {SdoFault::Kind::Abort, {}, 0x06090011}, true, SDO_ERR_ABORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach();
        shell::ModelData& m = shell::model();
        shell::UserParList& user = m.UserParActual;
        user.resize(1);
        user[0] = fastUserValue(0x100100);
        // Two fields whose reads come after the faulted one, on the same axis and on the next.
        // They keep 77 when the pass ends early and become 0, the module's value, when it goes on.
        actual().Axis[1].Torque = 77;
        actual().Axis[2].Position = 77;
        setFault(0x2120, 4, c.fault);   // the second axis's velocity
        const std::size_t errorsBefore = errors().size();
        const double start = host.now();
        poll.PollDevice(true);   // each case has a chain and a clock of its own
        const double took = host.now() - start;

        // The first axis is read in full and the second up to sub-index 4, the faulted object,
        // whose request is on the wire whether or not it is answered. The rest is added only for
        // the abort.
        std::vector<ObjectRef> expected{{0x1000, 0}};
        append(expected, {{0x2110, 3}, {0x2110, 4}, {0x2110, 5}, {0x2110, 9}, {0x2120, 3}, {0x2120, 4}});
        if (c.readsOn) {
            append(expected, {{0x2120, 5}, {0x2120, 9}, {0x2130, 3}, {0x2130, 4}, {0x2130, 5}, {0x2130, 9}});
            append(expected, {{0x1001, 0}});
        }
        EXPECT_EQ(sdoReads(), expected);
        ASSERT_EQ(errors().size(), errorsBefore + 1);
        EXPECT_EQ(errors().back().ObjectKey, 0x212004);
        EXPECT_EQ(errors().back().Kind, shell::SdoErrorRead);
        EXPECT_EQ(errors().back().Code, c.code);
        EXPECT_EQ(actual().Axis[1].Torque, c.readsOn ? 0 : 77);
        EXPECT_EQ(actual().Axis[2].Position, c.readsOn ? 0 : 77);
        EXPECT_EQ(user[0].LastResult, c.readsOn ? 0 : -1);
        EXPECT_LT(took, 2 * shell::shared().Settings.SDOVTimeOut) << "one time-out, not one per object";
        chain.reset();
    }
}

// Connecting to another node polls before the upload has read the node's
// axis count: that first poll must not read the axes of the node before.
TEST_F(DevicePollTest, TheUploadOfAnotherNodePollsOnlyTheAxesThatNodeHas)
{
    connect(ChainDescription{{{.node = 1, .axes = 3}, {.node = 5, .axes = 2}}});
    comm::UploadAllParameters();
    ASSERT_EQ(shell::model().DeviceModul.AxesNum, 3);
    ASSERT_TRUE(errors().empty());

    // The new node number goes into the workspace and the adapter, and the bus is opened again,
    // before the second upload. The axis count of 3 asserted above belongs to node 1, while node 5
    // has two axes.
    shell::model().WorkspaceComm.NodeID = 5;
    comm::adapter().CanNodeId = 5;
    ASSERT_TRUE(comm::OpenCan());
    chain->clearWire();
    comm::UploadAllParameters();

    EXPECT_EQ(shell::model().DeviceModul.AxesNum, 2);
    const std::vector<ObjectRef> reads = sdoReads(5);
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [](const ObjectRef& r) { return r.first >= 0x2030
                                                                                     && r.first < 0x2040; }),
              0) << "no parameter of a third axis";
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [](const ObjectRef& r) { return r.first >= 0x2130
                                                                                     && r.first < 0x2140; }),
              0) << "no actual value of a third axis";
    EXPECT_EQ(std::count(reads.begin(), reads.end(), ObjectRef{0x2120, 3}), 1) << "the second axis is polled";
    EXPECT_TRUE(errors().empty());
}

TEST_F(DevicePollTest, ACycleThatFallsDueDuringAPassRunsBetweenItsReads)
{
    attach();
    pollAfterInterval();
    // The interval is stepped by hand here so that the cycle can be added and started after it,
    // just before the pass.
    chain->step(std::chrono::milliseconds(110));
    chain->clearWire();
    // Reads done when each run began; a period shorter than a read, so it is due before each.
    std::vector<std::size_t> readsDone;
    monitor::DueCycles& cycles = monitorState.Cycles;
    const monitor::DueCycles::Key key = cycles.add([&] { readsDone.push_back(sdoReads().size()); });
    cycles.start(key, 0.0001, platform::clockSeconds());
    poll.PollDevice(false);
    cycles.remove(key);

    const std::size_t reads = sdoReads().size();
    ASSERT_GE(reads, 13u) << "presence, four values of each of three axes";
    ASSERT_EQ(readsDone.size(), reads - 1) << "once before each read of the pass, not before the presence read";
    // Run 0 must see one finished read, the presence read, run 1 two, and so on. The exact
    // sequence rules out a run that was skipped or made twice between two reads.
    for (std::size_t i = 0; i < readsDone.size(); ++i)
        EXPECT_EQ(readsDone[i], i + 1);

    chain->step(std::chrono::milliseconds(110));
    // If this callback ran, it would lengthen readsDone and the size check below would fail.
    cycles.add([&] { readsDone.push_back(0); });   // never started
    poll.PollDevice(false);
    EXPECT_EQ(readsDone.size(), reads - 1) << "removed or never started, nothing runs";
}

// A cycle that falls due while a read of the pass waits for its answer runs in
// that wait when the host's pauses run the waiting cycles, as the program's
// does; the pauses of a read that is not the poll's run none.
TEST_F(DevicePollTest, ACycleThatFallsDueWhileAReadWaitsRunsInTheWait)
{
    attach();
    pollAfterInterval();
    chain->step(std::chrono::milliseconds(110));
    monitor::DueCycles& cycles = monitorState.Cycles;
    // True only while the pause handler runs the cycles, so the runs the pass makes between its
    // reads are not counted.
    bool inPause = false;
    int runsInPauses = 0;
    const monitor::DueCycles::Key key = cycles.add([&] { runsInPauses += inPause ? 1 : 0; });
    host.onPause = [&] {
        inPause = true;
        cycles.runDueWhileWaiting(platform::clockSeconds());
        inPause = false;
    };
    cycles.start(key, 0.0001, platform::clockSeconds());
    host.pauses.clear();
    poll.PollDevice(false);
    ASSERT_FALSE(host.pauses.empty()) << "the reads waited for their answers";
    EXPECT_GT(runsInPauses, 0);

    // The cycle is still started and its period is far shorter than a read, so it is due during
    // the next one as well. What differs is that this read does not belong to a poll pass.
    const int before = runsInPauses;
    std::int32_t value = 0;
    host.pauses.clear();
    EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.5), 0);
    ASSERT_FALSE(host.pauses.empty());
    EXPECT_EQ(runsInPauses, before) << "not a read of the poll";
    cycles.remove(key);
    // The handler refers to local variables of this test, so it must not stay installed after the
    // test returns.
    host.onPause = nullptr;
}

TEST_F(DevicePollTest, PollingGoesOnAcrossMidnight)
{
    attach();
    pollAfterInterval();
    // The program has run for almost a day: the next day begins in five seconds.
    chain->step(std::chrono::seconds(86400 - 5) - platform::clockNow() % std::chrono::seconds(86400));
    int passes = 0;
    // Each unforced pass needs at least the 0.1 s interval, so a hundred of them take ten seconds
    // or more, twice what is left of the day. A gate that took midnight for a step back in time
    // would lose passes, and the count would fall below 100.
    for (int i = 0; i < 100; ++i) {
        const std::int32_t counter = poll.PollCounter();
        pollAfterInterval();
        passes += poll.PollCounter() != counter ? 1 : 0;
    }
    EXPECT_GT(platform::clockNow() % std::chrono::seconds(86400), std::chrono::seconds(5)) << "past midnight";
    EXPECT_EQ(passes, 100);
    EXPECT_TRUE(shell::shared().Online);
}

} // namespace
} // namespace korvane::test
