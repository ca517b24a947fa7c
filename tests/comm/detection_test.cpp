// Bit-rate detection through the whole chain. Which rows were tried is read
// off the bus: the rates at which the adapter put its probe frame on the wire.
#include "chain_fixture.h"

#include "platform/user/clock.h"

#include <vector>

namespace korvane::test {
namespace {

class DetectionTest : public CommChainTest {
protected:
    // The rows of the bit-timing table at which the adapter sent since the
    // last clearWire(), in order.
    std::vector<int> tried()
    {
        std::vector<int> rows;
        for (const double rate : chain->adapterRates()) {
            int row = -1;
            for (std::size_t r = 0; r < comm::BaudTimingTable.size(); ++r)
                if (comm::BaudTimingTable[r].rate * 1000.0 == rate)
                    row = static_cast<int>(r);
            rows.push_back(row);
        }
        return rows;
    }
    // The bit timing the adapter's controller was set to, as its registers hold it.
    static tCANnode registerTiming()
    {
        tCANnode node{};
        const std::int16_t btr0 = comm::tavlink()->InpCANreg(0x3F);
        const std::int16_t btr1 = comm::tavlink()->InpCANreg(0x4F);
        node.brp = btr0 & 0x3F;
        node.tseg1 = btr1 & 0x0F;
        node.tseg2 = (btr1 >> 4) & 0x07;
        return node;
    }
    static bool driverNodeOpen()
    {
        tCANnodeStat status{};
        return comm::tavlink()->StatusCANnode(1, &status) != CAN_ERR_NODE_NOT_OPEN;
    }
};

TEST_F(DetectionTest, FindsTheModuleFromTheLastGoodRowDownwards)
{
    build({{{.node = 1, .bitRate = 125}}});
    shell::model().WorkspaceComm.NodeID = 1;
    shell::shared().PollEnabled = true;
    comm::adapter().LastGoodBaudIndex = 0;
    chain->clearWire();

    const double start = platform::clockSeconds();
    EXPECT_EQ(comm::DetectBaudrate(), 125);
    EXPECT_EQ(tried(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_GE(platform::clockSeconds() - start, 5 * 0.2);
    EXPECT_EQ(chain->sentCount(0, 0), 1u) << "the probe acknowledged once, at the module's rate";
    EXPECT_EQ(comm::adapter().CanBaudIndex, 4);
    EXPECT_EQ(comm::adapter().LastGoodBaudIndex, 4);
    EXPECT_EQ(comm::adapter().CanNodeId, 0);
    EXPECT_TRUE(comm::adapter().CanAdapterOpen);
    EXPECT_TRUE(driverNodeOpen());
    EXPECT_EQ(registerTiming().brp, comm::BaudTimingTable[4].node.brp);
    EXPECT_TRUE(shell::shared().PollEnabled);
    EXPECT_GT(host.eventPasses, 0);
    EXPECT_TRUE(errors().empty());

    // The next detection starts at the row found.
    chain->clearWire();
    EXPECT_EQ(comm::DetectBaudrate(), 125);
    EXPECT_EQ(tried(), (std::vector<int>{4}));

    // A last good row that no longer answers is tried first, then the table
    // from the top. (The waits also hold with the clock stepped from another
    // thread, as while the driver waits inside a call.)
    comm::adapter().LastGoodBaudIndex = 5;
    chain->clearWire();
    std::int16_t rate = 0;
    host.stepDuring([&] { rate = comm::DetectBaudrate(); });
    EXPECT_EQ(rate, 125);
    EXPECT_EQ(tried(), (std::vector<int>{5, 0, 1, 2, 3, 4}));
}

TEST_F(DetectionTest, SilentBusTriesNineRowsAndClosesTheAdapter)
{
    build({});
    shell::model().WorkspaceComm.NodeID = 3;
    shell::shared().PollEnabled = false;
    comm::adapter().LastGoodBaudIndex = 3;
    chain->clearWire();

    EXPECT_EQ(comm::DetectBaudrate(), 0);
    EXPECT_EQ(tried(), (std::vector<int>{3, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(comm::adapter().CanBaudIndex, 8);
    EXPECT_EQ(comm::adapter().LastGoodBaudIndex, 8);
    EXPECT_EQ(comm::adapter().CanNodeId, 3);
    EXPECT_FALSE(comm::adapter().CanAdapterOpen) << "not left sending at 10 kbit/s";
    EXPECT_FALSE(driverNodeOpen());
    EXPECT_FALSE(shell::shared().PollEnabled) << "the poll flag is restored, not forced on";
    EXPECT_TRUE(errors().empty());

    // The caller records the missing rate: one entry.
    comm::AddSdoError(0, 1, shell::SdoErrorBaudrate);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorBaudrate);

    // An open meanwhile uses row 7; the next detection starts at row 0.
    ASSERT_TRUE(comm::OpenCan());
    const tCANnode timing = registerTiming();
    EXPECT_EQ(timing.brp, comm::BaudTimingTable[7].node.brp);
    EXPECT_EQ(timing.tseg1, comm::BaudTimingTable[7].node.tseg1);
    EXPECT_EQ(timing.tseg2, comm::BaudTimingTable[7].node.tseg2);
    chain->clearWire();
    EXPECT_EQ(comm::DetectBaudrate(), 0);
    EXPECT_EQ(tried(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(DetectionTest, ModuleThatOnlyAcknowledgesIsFound)
{
    build({{{.bitRate = 500}}});
    setFault(0x1000, 0, sim::vok::SdoFault{sim::vok::SdoFault::Kind::Silence});
    shell::model().WorkspaceComm.NodeID = 1;
    comm::adapter().LastGoodBaudIndex = 0;
    EXPECT_EQ(comm::DetectBaudrate(), 500);
    chain->clearWire();
    std::int32_t type = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000 + 0, type, 0.5), comm::SdoTimeout);
    EXPECT_EQ(chain->sentCount(0x601, 0x40), 1u) << "the request went out at the rate found";
    EXPECT_EQ(chain->receivedCount(), 0u);
}

TEST_F(DetectionTest, ModuleWhoseBootUpWentUnheardIsFound)
{
    // The module boots while the adapter is closed: nobody acknowledges its
    // boot-up message, so it keeps it and repeats it whenever the bus changes.
    // At each wrong rate the adapter's error flags destroy those repeats until
    // the module is bus-off; it must come back on its own to be found.
    build({{{.bitRate = 125, .bootMs = 100}}});
    chain->step(std::chrono::milliseconds(500));
    shell::model().WorkspaceComm.NodeID = 1;
    comm::adapter().LastGoodBaudIndex = 0;
    chain->clearWire();

    EXPECT_EQ(comm::DetectBaudrate(), 125);
    EXPECT_EQ(tried(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(chain->receivedCount(), 1u) << "the boot-up message, heard once at last";
    std::int32_t type = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, type, 0.5), 0);
    EXPECT_EQ(type & 0xFFFF, 100);
}

TEST_F(DetectionTest, AdapterFailureEndsTheSearchAndResetsTheRows)
{
    struct Case {
        std::vector<std::string> adapterLines;
        std::int16_t code;
    };
    const Case cases[] = {
        {{"Backend=none"}, CAN_ERR_NO_CONTROLLER},           // no port behind LPT1
        {{"Backend=sim", "Chip=no"}, CAN_ERR_RESET_TIMEOUT},  // an adapter without its controller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapterLines.back());
        chain.reset();
        comm::resetAdapter();
        comm::CreateSdoErrorList(100);
        ChainDescription d{{{}}};
        d.adapter = c.adapterLines;
        build(d);
        comm::adapter().LastGoodBaudIndex = 5;
        shell::model().WorkspaceComm.NodeID = 1;
        shell::shared().PollEnabled = true;
        chain->clearWire();

        std::int16_t rate = -1;
        // The driver waits out the adapter's reset on the clock inside the open.
        host.stepDuring([&] { rate = comm::DetectBaudrate(); });
        EXPECT_EQ(rate, 0);
        EXPECT_TRUE(tried().empty());
        EXPECT_EQ(comm::adapter().CanBaudIndex, 0);
        EXPECT_EQ(comm::adapter().CanNodeId, 0);
        EXPECT_EQ(comm::adapter().LastGoodBaudIndex, 0);
        EXPECT_FALSE(comm::adapter().CanAdapterOpen);
        EXPECT_FALSE(driverNodeOpen());
        EXPECT_TRUE(shell::shared().PollEnabled);
        comm::AddSdoError(0, 1, shell::SdoErrorBaudrate);
        ASSERT_EQ(errors().size(), 1u) << "the missing rate is not recorded after the failed open";
        EXPECT_EQ(errors()[0].Kind, shell::SdoErrorInstall);
        EXPECT_EQ(errors()[0].Code, c.code);
    }
}

} // namespace
} // namespace korvane::test
