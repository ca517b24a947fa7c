#include "comm_fixture.h"

namespace korvane::test {
namespace {

using comm::adapter;

class AdapterTest : public CommTest {};

TEST_F(AdapterTest, BitTimingRowsAndSearch)
{
    struct Case {
        std::int16_t baud;
        std::int16_t result;
        std::int16_t brp;
        std::int16_t tseg1;
    };
    const Case cases[] = {
        {0, 1000, 0, 4}, {2, 500, 0, 12}, {4, 125, 3, 12}, {7, 10, 49, 12},
        {9, 10, 49, 12},     // limited to row 7
        {-100, 4, 3, 12},    // highest row with at least 100 kBaud
        {-500, 2, 0, 12},
        {-2000, 0, 0, 4},    // nothing that fast: row 0
    };
    for (const Case& c : cases) {
        tCANnode node{};
        node.base = 0x300;
        node.intMode = 1;
        EXPECT_EQ(comm::GetBaudTiming(c.baud, node), c.result) << c.baud;
        EXPECT_EQ(node.brp, c.brp) << c.baud;
        EXPECT_EQ(node.tseg1, c.tseg1) << c.baud;
        EXPECT_EQ(node.tseg2, 1);
        EXPECT_EQ(node.clkDiv, 2);
        EXPECT_EQ(node.base, 0) << "all eight words are copied";
        EXPECT_EQ(node.intMode, 0);
    }
    for (const comm::BaudTiming& row : comm::BaudTimingTable) {
        const int quanta = row.node.tseg1 + row.node.tseg2 + 3;
        EXPECT_EQ((row.node.brp + 1) * quanta, 8000 / row.rate) << row.rate;
    }
}

TEST_F(AdapterTest, ObjectTableFollowsNodeChannelAndMaster)
{
    struct Case {
        std::int16_t node;
        std::int32_t channel;
        std::int32_t master;
        std::uint32_t request, answer, guard, emergency;
        std::int16_t guardRequestMode;
    };
    const Case cases[] = {
        {5, 1, 0, 0x605, 0x585, 0x705, 0x85, 0},
        {5, 2, 1, 0x785, 0x685, 0x705, 0x85, 1},
        {127, 1, 1, 0x67F, 0x5FF, 0x77F, 0xFF, 1},
    };
    for (const Case& c : cases) {
        adapter().CanNodeId = c.node;
        shell::shared().Settings.SDOchannel = c.channel;
        shell::shared().Master = c.master;
        comm::BuildCanObjectTable();
        const auto& t = adapter().CanObjectTable;
        EXPECT_EQ(t[comm::ObjSdoRequest].id, c.request);
        EXPECT_EQ(t[comm::ObjSdoAnswer].id, c.answer);
        EXPECT_EQ(t[comm::ObjGuarding].id, c.guard);
        EXPECT_EQ(t[comm::ObjGuarding].requestMode, c.guardRequestMode);
        EXPECT_EQ(t[comm::ObjEmergency].id, c.emergency);
        EXPECT_EQ(t[comm::ObjEmergency].fifoDepth, 500);
        EXPECT_EQ(t[comm::ObjRecorder].id, 0x7FFFu);
        EXPECT_EQ(t[comm::ObjRecorder].fifoDepth, 4000);
        EXPECT_EQ(t[comm::ObjTxPdo2].id, 0x280u + c.node);
        EXPECT_EQ(t[comm::ObjRxPdo3].id, 0x400u + c.node);
        EXPECT_EQ(t[6].id, 0u);
        EXPECT_EQ(t[12].id, 0u);
        EXPECT_EQ(t[15].id, 0u);
    }
}

TEST_F(AdapterTest, OpenInstallsObjectsAndChannelAndReopensCleanly)
{
    ModuleConfig config;
    config.nodeId = 5;
    adapter().CanBaudIndex = 2;
    adapter().CanNodeId = 5;
    shell::shared().CanPortWord = 0x0105;
    bus.addModule(config);

    ASSERT_TRUE(comm::OpenCan());
    EXPECT_TRUE(adapter().CanAdapterOpen);
    EXPECT_EQ(adapter().CanNodeParam.base, 0x0105);
    EXPECT_EQ(adapter().CanNodeParam.intMode, 1);
    EXPECT_EQ(bus.openedHandles, (std::vector<int>{-1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 14}));

    std::int32_t type = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, type, 0.5), 0);
    EXPECT_EQ(type & 0xFFFF, 100);

    // Reopening closes the node first, so the driver never answers "already open".
    ASSERT_TRUE(comm::OpenCan());
    EXPECT_EQ(bus.nodeCloses, 1);
    EXPECT_EQ(comm::ReadSdoValue(0x100000, type, 0.5), 0);
    EXPECT_TRUE(errors().empty());

    comm::CloseCan();
    EXPECT_FALSE(adapter().CanAdapterOpen);
    EXPECT_FALSE(bus.nodeOpen());
    comm::CloseCan();   // nothing to close
    EXPECT_EQ(bus.nodeCloses, 2);
}

TEST_F(AdapterTest, OpenFailuresAreInstallEntriesAndLeaveTheNodeClosed)
{
    struct Case {
        std::int16_t node;
        std::int16_t object;
    };
    for (const Case c : {Case{-14, 0}, Case{0, -105}}) {
        comm::CreateSdoErrorList(100);
        bus.openNodeResult = c.node;
        bus.openObjectResult = c.object;
        EXPECT_FALSE(comm::OpenCan());
        EXPECT_FALSE(adapter().CanAdapterOpen);
        EXPECT_FALSE(bus.nodeOpen());
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors()[0].Kind, shell::SdoErrorInstall);
        EXPECT_EQ(errors()[0].Code, c.node ? c.node : c.object);
        EXPECT_EQ(host.flagged, 1) << "the Errors panel turns red once";
    }
    // The caller's missing-rate entry right after is dropped.
    comm::AddSdoError(0, 1, shell::SdoErrorBaudrate);
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(AdapterTest, ChannelRefusedByTheLibraryIsClosed)
{
    bus.openSdoResult = SDO_ERR_IN_USE;
    connect();
    std::int32_t value = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.5), SDO_ERR_NOT_OPEN)
        << "no request may go out on the identifiers of another node";
    EXPECT_EQ(bus.sentCount(0x601), 0u);
}

class DetectionTest : public CommTest {
protected:
    std::vector<int> tried() const { return bus.baudIndicesTried; }
};

TEST_F(DetectionTest, FindsTheModuleFromTheLastGoodRowDownwards)
{
    ModuleConfig config;
    config.bitRateIndex = 4;   // 125 kbit/s
    bus.addModule(config);
    shell::model().WorkspaceComm.NodeID = 1;
    shell::shared().PollEnabled = true;
    comm::adapter().LastGoodBaudIndex = 0;

    const double start = platform::clockSeconds();
    EXPECT_EQ(comm::DetectBaudrate(), 125);
    EXPECT_EQ(tried(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_GE(platform::clockSeconds() - start, 5 * 0.2);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 4);
    EXPECT_EQ(comm::adapter().LastGoodBaudIndex, 4);
    EXPECT_EQ(comm::adapter().CanNodeId, 0);
    EXPECT_TRUE(comm::adapter().CanAdapterOpen);
    EXPECT_TRUE(shell::shared().PollEnabled);
    EXPECT_GT(host.eventPasses, 0);

    // The next detection starts at the row found.
    bus.baudIndicesTried.clear();
    EXPECT_EQ(comm::DetectBaudrate(), 125);
    EXPECT_EQ(tried(), (std::vector<int>{4}));
}

TEST_F(DetectionTest, SilentBusTriesNineRowsAndClosesTheAdapter)
{
    shell::model().WorkspaceComm.NodeID = 3;
    shell::shared().PollEnabled = false;
    comm::adapter().LastGoodBaudIndex = 3;

    EXPECT_EQ(comm::DetectBaudrate(), 0);
    EXPECT_EQ(tried(), (std::vector<int>{3, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(comm::adapter().CanBaudIndex, 8);
    EXPECT_EQ(comm::adapter().LastGoodBaudIndex, 8);
    EXPECT_EQ(comm::adapter().CanNodeId, 3);
    EXPECT_FALSE(comm::adapter().CanAdapterOpen) << "not left sending at 10 kbit/s";
    EXPECT_FALSE(bus.nodeOpen());
    EXPECT_FALSE(shell::shared().PollEnabled) << "the poll flag is restored, not forced on";

    // The caller records the missing rate: one entry.
    comm::AddSdoError(0, 1, shell::SdoErrorBaudrate);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorBaudrate);

    // The next detection starts at row 0; an open uses row 7 meanwhile.
    bus.baudIndicesTried.clear();
    ASSERT_TRUE(comm::OpenCan());
    EXPECT_EQ(tried(), (std::vector<int>{7}));
}

TEST_F(DetectionTest, ModuleThatOnlyAcknowledgesIsFound)
{
    ModuleConfig config;
    config.bitRateIndex = 2;
    ServoModule& m = bus.addModule(config);
    m.setFault(0x1000, 0, sim::vok::SdoFault{sim::vok::SdoFault::Kind::Silence});
    comm::adapter().LastGoodBaudIndex = 0;
    EXPECT_EQ(comm::DetectBaudrate(), 500);
    std::int32_t type = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000 + 0, type, 0.5), comm::SdoTimeout);
}

TEST_F(DetectionTest, AdapterFailureEndsTheSearchAndResetsTheRows)
{
    bus.openNodeResult = -15;
    comm::adapter().LastGoodBaudIndex = 5;
    shell::shared().PollEnabled = true;
    EXPECT_EQ(comm::DetectBaudrate(), 0);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 0);
    EXPECT_EQ(comm::adapter().CanNodeId, 0);
    EXPECT_EQ(comm::adapter().LastGoodBaudIndex, 0);
    EXPECT_TRUE(shell::shared().PollEnabled);
    comm::AddSdoError(0, 1, shell::SdoErrorBaudrate);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorInstall);
}

} // namespace
} // namespace korvane::test

namespace korvane::test {
namespace {

TEST_F(AdapterTest, MissingLibraryIsAnInstallFailure)
{
    comm::installTavlink(nullptr);
    EXPECT_EQ(comm::tavlink(), nullptr);
    EXPECT_FALSE(comm::lastLoadError().isEmpty());
    EXPECT_FALSE(comm::OpenCan());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorInstall);
    std::int32_t value = 3;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.5), SDO_ERR_NOT_OPEN);
    EXPECT_EQ(value, 3);
}

} // namespace
} // namespace korvane::test
