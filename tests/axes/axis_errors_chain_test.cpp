// Clearing an axis's errors through the whole chain to the simulated module.

#include "chain_fixture.h"

#include "axes/axis_errors.h"

namespace korvane::test {
namespace {

class AxisErrorsTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        connect();
    }
};

TEST_F(AxisErrorsTest, ClearingAxisErrorsWritesTheAxisErrorWord)
{
    // Two axes have errors, so a clear that reached the wrong axis or all of them would be
    // noticed.
    chain->node().withModule([](ServoModule& m) {
        m.setAxisErrorWord(1, 0x11);
        m.setAxisErrorWord(2, 0x4);
    });
    EXPECT_EQ(axes::ClearAxisErrors(2), 0);
    EXPECT_EQ(odNumber(0x2130, 1), 0);
    EXPECT_EQ(odNumber(0x2120, 1), 0x11) << "the other axes keep theirs";

    // With the error word of axis 1 left unanswered, the write runs into its timeout, which must
    // be both returned and logged.
    setFault(0x2120, 1, [] {
        sim::vok::SdoFault silent;
        silent.kind = sim::vok::SdoFault::Kind::Silence;
        return silent;
    }());
    EXPECT_EQ(axes::ClearAxisErrors(1), comm::SdoTimeout);
    ASSERT_FALSE(errors().empty());
    // The key joins index and subindex: 0x2120 and 1 give 0x212001.
    EXPECT_EQ(errors().back().ObjectKey, 0x212001);
}

} // namespace
} // namespace korvane::test
