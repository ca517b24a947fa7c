#include "chain_fixture.h"

#include "comm/node_probe.h"
#include "platform/user/clock.h"
#include "sim/module/sdo_server.h"

namespace korvane::test {
namespace {

using sim::vok::SdoFault;

struct ProbeCase {
    const char* name;
    int master;
    bool searchVokOnly;
    bool modulePresent;   // a module at the probed node (it answers guarding)
    bool sdoAnswers;
    bool online;
    bool found;
    bool sdoTried;
    std::int16_t openFor;   // node the adapter talks to afterwards
};

// The workspace is connected to node 3; node 5 is probed.
const ProbeCase probeCases[] = {
    {"plain probe", 0, false, true, true, true, true, true, 5},
    {"guarded probe", 1, true, true, true, true, true, true, 5},
    {"guarded, no guard answer, VOK only", 1, true, false, true, true, false, false, 3},
    {"guarded, no guard answer, SDO decides", 1, false, false, true, true, false, true, 3},
    {"absent node while offline", 0, false, false, true, false, false, true, 5},
    {"absent node while online", 0, true, false, true, true, false, true, 3},
    {"guard answer but no SDO answer", 1, true, true, false, true, false, true, 3},
    {"unguarded, no SDO answer, offline", 0, false, true, false, false, false, true, 5},
};

class ProbeTest : public CommChainTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, Probe)
{
    const ProbeCase& c = GetParam();
    ChainDescription d;
    d.modules.push_back({.node = 3});
    if (c.modulePresent)
        d.modules.push_back({.node = 5});
    connect(d);
    if (c.modulePresent && !c.sdoAnswers)
        setFault(0x1000, 0, {SdoFault::Kind::Silence}, 1);
    shell::shared().Master = c.master;
    shell::shared().Settings.OptionMasks.OptionFlags = c.searchVokOnly ? shell::OptionSearchVokOnly : 0;
    shell::shared().Online = c.online;
    chain->clearWire();

    const QString name = comm::ProbeNode(5);
    EXPECT_EQ(!name.isEmpty(), c.found);
    if (c.found) {
        EXPECT_EQ(name.size(), 255);
        EXPECT_TRUE(name.startsWith("VOK Nerx"));
        EXPECT_EQ(name.back(), QChar(0));
    }
    EXPECT_EQ(chain->sentCount(0x605) > 0, c.sdoTried);
    EXPECT_EQ(comm::adapter().CanNodeId, c.openFor);
    EXPECT_TRUE(errors().empty()) << "a probe records nothing";

    // The adapter's objects now carry the identifiers of that node.
    chain->clearWire();
    std::int32_t type = 0;
    comm::ReadSdoValue(0x100000, type, 0.5);
    EXPECT_EQ(chain->sentCount(0x600u + c.openFor, 0x40), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProbeTest, ::testing::ValuesIn(probeCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// A guarded probe (Receive under "Master") whose wait was held up past its
// 20 ms by one long pause still takes the guarding answer that came in during
// it, and reads the device type; an answer later than the wait is none.
class GuardedProbeTest : public CommChainTest {};

TEST_F(GuardedProbeTest, AGuardAnswerThatCameDuringAHeldUpWaitCounts)
{
    const struct {
        int answerMs;
        bool pauseHeldUp;
        bool found;
    } rows[] = {{10, true, true}, {18, true, true}, {18, false, true}, {30, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answerMs);
        SCOPED_TRACE(row.pauseHeldUp);
        chain.reset();
        comm::resetAdapter();
        connect({.options = {"GuardAnswerMs=" + std::to_string(row.answerMs)}});
        shell::shared().Master = 1;
        shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionSearchVokOnly;
        ASSERT_TRUE(comm::OpenCan());   // the guarding object in request mode
        chain->settle();
        chain->clearWire();
        bool heldUp = false;
        host.onPause = [&] {
            if (row.pauseHeldUp && !heldUp && host.pauses.back() == 0.001) {
                heldUp = true;   // the first pause of the wait ends 20 ms late
                chain->step(std::chrono::milliseconds(20));
            }
        };
        EXPECT_EQ(!comm::ProbeNode(1).isEmpty(), row.found);
        EXPECT_EQ(chain->sentCount(0x601) > 0, row.found) << "the device type is read";
        EXPECT_EQ(heldUp, row.pauseHeldUp);
        host.onPause = {};
    }
}

// The guarding request waits in the adapter while the bus is held (a bus busy
// with other frames, an adapter the host did not run); the program's own wait
// may be held up meanwhile too. Two modules, the workspace on node 1, guarded,
// VOK devices only: a held-back request is no absence, the 20 ms count from
// when it left, and a request the bus never took is told as such.
struct HeldRequestRow {
    const char* what;
    std::int16_t node;
    int holdMs;       // the bus is let go this long after the probe began; -1: never
    int heldUpMs;     // the wait's first pause ends this late
    bool online;      // a failed probe reopens the adapter for the workspace node
    comm::ProbeEnd end;
    bool guardRequestSent;
    bool deviceTypeRead;
    const char* told = "";   // what a connection tells the user of a failed probe
};

class HeldGuardRequestTest : public CommChainTest, public ::testing::WithParamInterface<HeldRequestRow> {};

TEST_P(HeldGuardRequestTest, ARequestTheBusHeldBackIsNoAbsence)
{
    const HeldRequestRow& row = GetParam();
    connect(ChainDescription{{{.node = 1}, {.node = 2}}});
    shell::shared().Master = 1;
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionSearchVokOnly;
    shell::shared().Online = row.online;
    ASSERT_TRUE(comm::OpenCan());   // the guarding object in request mode
    chain->settle();
    chain->clearWire();

    const double begin = platform::clockSeconds();
    chain->bus().hold(true);
    bool heldUp = false;
    host.onPause = [&] {
        if (row.heldUpMs > 0 && !heldUp && host.pauses.back() == 0.001) {
            heldUp = true;
            chain->step(std::chrono::milliseconds(row.heldUpMs));
        }
        if (row.holdMs >= 0 && platform::clockSeconds() >= begin + row.holdMs / 1000.0)
            chain->bus().hold(false);
    };
    comm::ProbeOutcome outcome;
    const QString name = comm::ProbeNode(row.node, &outcome);
    host.onPause = {};
    chain->bus().hold(false);

    EXPECT_EQ(!name.isEmpty(), row.end == comm::ProbeEnd::Found);
    EXPECT_EQ(outcome.end, row.end);
    EXPECT_EQ(heldUp, row.heldUpMs > 0);
    const auto remoteRequests = [&] {
        std::size_t n = 0;
        for (const WireEntry& f : chain->wire())
            n += f.fromAdapter && f.frame.remote && f.frame.id == 0x700u + row.node;
        return n;
    };
    EXPECT_EQ(remoteRequests() > 0, row.guardRequestSent);
    EXPECT_EQ(chain->sentCount(0x600u + row.node) > 0, row.deviceTypeRead);
    if (row.end != comm::ProbeEnd::Found)
        EXPECT_EQ(comm::ProbeFailureText(row.node, outcome), QString::fromLatin1(row.told));
}

const HeldRequestRow heldRequestRows[] = {
    {"held 30 ms", 1, 30, 0, true, comm::ProbeEnd::Found, true, true},
    {"held 30 ms, wait held up 25 ms", 1, 30, 25, true, comm::ProbeEnd::Found, true, true},
    {"offline, held 30 ms, wait held up 25 ms", 1, 30, 25, false, comm::ProbeEnd::Found, true, true},
    {"absent node, held 30 ms", 3, 30, 0, true, comm::ProbeEnd::NoAnswer, true, false, "No answer from Node-ID 3"},
    {"never let go", 1, -1, 0, true, comm::ProbeEnd::RequestNotSent, false, false,
     "Node-ID 1 was not asked: the CAN bus did not carry the request"},
};

INSTANTIATE_TEST_SUITE_P(Rows, HeldGuardRequestTest, ::testing::ValuesIn(heldRequestRows),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// One module after a reset, the program offline: the node answered its
// guarding at once, but the device-type read that follows did not come back
// within its time-out (a host too loaded to run the module in time). The
// node is there: the probe says so, and so does what the user is told.
TEST_F(GuardedProbeTest, ADeviceTypeReadThatTimedOutIsNoAbsence)
{
    connect();
    shell::shared().Master = 1;
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionSearchVokOnly;
    shell::shared().Online = false;
    ASSERT_TRUE(comm::OpenCan());
    setFault(0x1000, 0, {SdoFault::Kind::Delay, std::chrono::milliseconds(600)});
    chain->settle();
    chain->clearWire();

    comm::ProbeOutcome outcome;
    EXPECT_TRUE(comm::ProbeNode(1, &outcome).isEmpty());
    EXPECT_EQ(outcome.end, comm::ProbeEnd::DeviceTypeUnread);
    EXPECT_EQ(outcome.sdoResult, comm::SdoTimeout);
    EXPECT_GT(chain->sentCount(0x601), 0u) << "the device type was asked for";
    EXPECT_EQ(comm::ProbeFailureText(1, outcome), QStringLiteral("Node-ID 1 answers, but its device type read timed out"));
}

class DeviceCheckTest : public CommChainTest {};

TEST_F(DeviceCheckTest, NameReadFailureStillFindsTheNode)
{
    build({{{.node = 4}}});
    setFault(0x1008, 0, {SdoFault::Kind::Silence});
    comm::adapter().CanBaudIndex = 2;
    const QString name = comm::ProbeNode(4);
    EXPECT_TRUE(name == QString(255, QChar(0)));
}

TEST_F(DeviceCheckTest, DeviceTypesAndGates)
{
    struct Case {
        std::uint32_t deviceType;
        bool offline;
        std::int32_t deviceImageNode;
        std::int32_t present;
        bool checked;
        std::int32_t profile;
        bool traffic;
    };
    const Case cases[] = {
        {0x00020064, false, 1, 100, true, 100, true},
        {0x00000065, false, 1, 101, true, 101, true},
        {0x00020191, false, 1, 0, true, 0, true},     // CiA 401: answers, not supported
        {0x00000064, true, 1, 0, false, 0, false},     // offline: no traffic at all
        {0x00000064, false, 2, 100, false, 0, true},   // workspace node not yet connected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceType);
        chain.reset();
        comm::resetAdapter();
        connect({.options = {"DeviceType=" + std::to_string(c.deviceType)}});
        shell::shared().Online = false;
        shell::shared().Settings.Offline = c.offline;
        shell::model().WorkspaceComm.NodeID = 1;
        shell::model().DeviceComm.NodeID = c.deviceImageNode;
        shell::shared().DeviceProfile = 77;
        chain->clearWire();

        EXPECT_EQ(comm::CheckDevice(), c.checked);
        EXPECT_EQ(shell::shared().DeviceProfile, c.profile);
        EXPECT_EQ(comm::IsDevicePresent(), c.present);
        EXPECT_EQ(chain->wire().empty(), !c.traffic);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(DeviceCheckTest, ControlCharactersBelowSixteenAreDropped)
{
    const QString text = QString("A\tB\rC") + QChar(0) + "D" + QChar(27) + QChar(15) + QChar(16) + "\xe9";
    EXPECT_EQ(comm::RemoveControlChars(text), QString("ABCD") + QChar(27) + QChar(16) + "\xe9");
    EXPECT_EQ(comm::RemoveControlChars(""), "");
}

} // namespace
} // namespace korvane::test
