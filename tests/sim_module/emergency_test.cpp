// Emergency messages and the pre-defined error field.

#include "module_fixture.h"

namespace korvane::test {
namespace {

// Every test starts with a module already running, and reads emergencies as the identifier
// followed by the code low byte first, the error register and five bytes of detail.
class EmergencyTest : public ModuleTest {
protected:
    void SetUp() override { start(); }
};
KORVANE_MODULE_PATHS(EmergencyTest);

TEST_P(EmergencyTest, ModuleAndAxisErrorWordsCarryTheirWord)
{
    module->setModuleErrorWord(0x0105);
    EXPECT_EQ(describe(wait(1ms)), "081 00 10 81 05 01 00 00 00");
    // The code names the source: 0x1000 for the module and 0x1001 plus the axis for an axis, so
    // axis 2 sends 0x1003.
    module->setAxisErrorWord(2, 0x0004);
    EXPECT_EQ(describe(wait(1ms)), "081 03 10 81 04 00 00 00 00");
    EXPECT_EQ(readValue(0x1001, 0), 0x81u);
    EXPECT_EQ(readValue(0x2100, 1), 0x0105u);
    EXPECT_EQ(readValue(0x2130, 1), 0x0004u);

    EXPECT_EQ(readValue(0x1003, 0), 2u);
    // An entry keeps the code in its low half and the first two detail bytes above it: word 0x0004
    // and code 0x1003 give 0x00041003.
    EXPECT_EQ(readValue(0x1003, 1), 0x00041003u); // newest first
    EXPECT_EQ(readValue(0x1003, 2), 0x01051000u);

    // Writing 0 to an error word clears it and reports the reset (axis 2 still in error).
    EXPECT_EQ(describe(exchange(sdoRequest(0x601, 0x23, 0x2100, 1, 0))),
              "081 00 00 81 00 00 00 00 00 | 581 60 00 21 01 00 00 00 00");
    // With the last error gone the register byte falls to 00; the reset before it still carried
    // 81.
    EXPECT_EQ(describe(exchange(sdoRequest(0x601, 0x23, 0x2130, 1, 0))),
              "081 00 00 00 00 00 00 00 00 | 581 60 30 21 01 00 00 00 00");
    EXPECT_EQ(readValue(0x1001, 0), 0u);
    // The history stays until it is cleared.
    EXPECT_EQ(readValue(0x1003, 0), 2u);
    EXPECT_EQ(writeValue(0x1003, 0, 0), 0u);
    EXPECT_EQ(readValue(0x1003, 0), 0u);
}

TEST_P(EmergencyTest, HistoryHoldsItsCapacityNewestFirst)
{
    for (uint16_t code = 0x5001; code <= 0x500A; ++code)
        module->raiseEmergency(code, {0x11, 0x22, 0, 0, 0});
    // All ten are sent although the history keeps eight, so 0x5001 and 0x5002 drop out and the
    // oldest entry is 0x5003.
    EXPECT_EQ(wait(1ms).size(), 10u);
    EXPECT_EQ(readValue(0x1003, 0), 8u);
    EXPECT_EQ(readValue(0x1003, 1), 0x2211500Au);
    EXPECT_EQ(readValue(0x1003, 8), 0x22115003u);
}

TEST_P(EmergencyTest, BurstAndWarnings)
{
    module->emergencyBurst(50, 0x4210);
    const auto frames = wait(1ms);
    ASSERT_EQ(frames.size(), 50u);
    // The first detail byte numbers the burst from 0, so the fiftieth frame carries 49 = 0x31.
    EXPECT_EQ(describe(frames[49]), "081 10 42 01 31 00 00 00 00");
    module->setModuleWarningWord(0x40);
    module->setAxisWarningWord(0, 0x8);
    // Warning words change their objects but send no emergency.
    EXPECT_TRUE(wait(1ms).empty());
    EXPECT_EQ(readValue(0x2100, 2), 0x40u);
    EXPECT_EQ(readValue(0x2110, 2), 0x8u);
}

TEST_P(EmergencyTest, IdentifierFromObject1014AndSilentWhenStopped)
{
    EXPECT_EQ(writeValue(0x1014, 0, 0xC1), 0u);
    module->raiseEmergency(0x3210);
    EXPECT_EQ(describe(wait(1ms)), "0C1 10 32 00 00 00 00 00 00");
    nmt(0x02, 1);
    module->raiseEmergency(0x3210);
    EXPECT_TRUE(wait(1ms).empty());
    // A stopped node serves no SDO, so it has to leave that state before the read. The count of 2
    // shows that the unsent emergency was recorded all the same.
    nmt(0x80, 1);
    EXPECT_EQ(readValue(0x1003, 0), 2u);
}

} // namespace
} // namespace korvane::test
