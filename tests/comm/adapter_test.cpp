#include "chain_fixture.h"


namespace korvane::test {
namespace {

using comm::adapter;

class AdapterTest : public CommChainTest {
protected:
    static bool driverNodeOpen()
    {
        tCANnodeStat status{};
        return comm::tavlink()->StatusCANnode(1, &status) != CAN_ERR_NODE_NOT_OPEN;
    }
};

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
    build({{{.node = 5}}});
    adapter().CanBaudIndex = 2;
    adapter().CanNodeId = 5;
    shell::shared().CanPortWord = 0x0005;   // LPT1, node 5

    ASSERT_TRUE(comm::OpenCan()) << (errors().empty() ? 0 : errors()[0].Code);
    EXPECT_TRUE(adapter().CanAdapterOpen);
    EXPECT_EQ(adapter().CanNodeParam.base, 0x0005);
    EXPECT_EQ(adapter().CanNodeParam.intMode, 1);

    std::int32_t type = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, type, 0.5), 0);
    EXPECT_EQ(type & 0xFFFF, 100);

    // Reopening closes the node first, so the driver never answers "already open".
    ASSERT_TRUE(comm::OpenCan());
    EXPECT_EQ(comm::ReadSdoValue(0x100000, type, 0.5), 0);
    EXPECT_TRUE(errors().empty());

    comm::CloseCan();
    EXPECT_FALSE(adapter().CanAdapterOpen);
    EXPECT_FALSE(driverNodeOpen());
    comm::CloseCan();   // nothing to close
    EXPECT_FALSE(driverNodeOpen());
    EXPECT_TRUE(errors().empty());
}

TEST_F(AdapterTest, AdapterThatCannotOpenIsAnInstallEntryAndLeavesTheNodeClosed)
{
    struct Case {
        std::vector<std::string> adapterLines;
        std::int16_t code;
    };
    const Case cases[] = {
        {{"Backend=none"}, CAN_ERR_NO_CONTROLLER},                          // no port behind LPT1
        {{"Backend=sim", "Chip=no"}, CAN_ERR_RESET_TIMEOUT},                // the port answers, no controller
        {{"Backend=sim", "Fault=stuck-reset"}, CAN_ERR_RESET_TIMEOUT},      // the reset never ends
        {{"Backend=sim", "Fault=bad-control-readback"}, CAN_ERR_NO_CONTROLLER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapterLines.back());
        chain.reset();
        comm::CreateSdoErrorList(100);
        comm::commState().SdoErrors.SdoErrorListChanged = false;   // the error window was looked at
        host.flagged = 0;
        ChainDescription d{{{}}};
        d.adapter = c.adapterLines;
        build(d);
        comm::resetAdapter();
        bool opened = true;
        // The driver waits out the adapter's reset on the clock inside the open.
        host.stepDuring([&] { opened = comm::OpenCan(); });
        EXPECT_FALSE(opened);
        EXPECT_FALSE(adapter().CanAdapterOpen);
        EXPECT_FALSE(driverNodeOpen());
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors()[0].Kind, shell::SdoErrorInstall);
        EXPECT_EQ(errors()[0].Code, c.code);
        EXPECT_EQ(host.flagged, 1) << "the Errors panel turns red once";

        // Nothing was left half open: a second try fails the same way, not as "already open".
        comm::CreateSdoErrorList(100);
        host.stepDuring([&] { opened = comm::OpenCan(); });
        EXPECT_FALSE(opened);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors()[0].Code, c.code);
    }
    // The caller's missing-rate entry right after is dropped.
    comm::AddSdoError(0, 1, shell::SdoErrorBaudrate);
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(AdapterTest, ChannelRefusedByTheLibraryIsClosed)
{
    build({{{}}});
    // Channel 1 is still bound to another node's identifiers.
    tSDOchannel other{comm::ObjSdoAnswer, comm::ObjSdoRequest, 0x589, 0x609};
    ASSERT_EQ(comm::tavlink()->OpenSDOchannel(1, &other), 0);
    comm::adapter().CanBaudIndex = 2;
    comm::adapter().CanNodeId = 1;
    ASSERT_TRUE(comm::OpenCan());
    chain->clearWire();
    std::int32_t value = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.5), SDO_ERR_NOT_OPEN)
        << "no request may go out on the identifiers of another node";
    EXPECT_EQ(chain->sentCount(0x601), 0u);
    EXPECT_EQ(chain->sentCount(0x609), 0u);
}

} // namespace
} // namespace korvane::test

namespace korvane::test {
namespace {

TEST_F(AdapterTest, MissingLibraryIsAnInstallFailure)
{
    // No chain: nothing is installed in the system directory.
    EXPECT_EQ(comm::tavlink(), nullptr);
    EXPECT_FALSE(comm::lastLoadError().isEmpty());
    EXPECT_FALSE(comm::OpenCan());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorInstall);
    std::int32_t value = 3;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.5), SDO_ERR_NOT_OPEN);
    EXPECT_EQ(value, 3);

    // A chain built afterwards in the same process installs the library and is
    // not held to the failed load: the detection finds its module.
    build({{{.bitRate = 250}}});
    comm::CreateSdoErrorList(100);
    EXPECT_EQ(comm::DetectBaudrate(), 250);
    EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace korvane::test
