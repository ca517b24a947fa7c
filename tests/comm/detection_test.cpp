// Bit-rate detection. It still runs against the in-process adapter stand-in:
// on the simulated chain the search ends at once and that is not yet understood.
#include "comm_fixture.h"

namespace korvane::test {
namespace {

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
