// The places where axis dynamics and process data plug into the module.

#include "module_fixture.h"

namespace korvane::test {
namespace {

class ExtensionTest : public ModuleTest {};
INSTANTIATE_TEST_SUITE_P(Core, ExtensionTest, ::testing::Values(Path::Core), pathName);

struct RecordingAxis : sim::vok::AxisModel {
    void advance(ServoModule& module, int axis, Nanoseconds now) override
    {
        calls.push_back({axis, now});
        // A model writes what the axis does into its status objects.
        module.dictionary().find(uint16_t(0x2110 + 0x10 * axis), 4)->setNumber(1500);
    }
    std::vector<std::pair<int, Nanoseconds>> calls;
};

struct EchoPdo : sim::vok::PdoHandler {
    void receive(ServoModule& module, const Frame& frame, Nanoseconds now) override
    {
        Frame answer = frame;
        answer.id = frame.id - 0x200 + 0x180; // receive PDO n answered on transmit PDO n
        module.send(answer, now + 1ms);
    }
};

TEST_P(ExtensionTest, AxisModelIsAdvancedAndWritesItsStatus)
{
    start();
    auto axis = std::make_shared<RecordingAxis>();
    module->setAxisModel(1, axis);
    wait(5ms);
    ASSERT_FALSE(axis->calls.empty());
    EXPECT_EQ(axis->calls.back().first, 1);
    EXPECT_EQ(readValue(0x2120, 0x04), 1500u);
    EXPECT_EQ(readValue(0x2110, 0x04), 0u);
}

TEST_P(ExtensionTest, PdoHandlerGetsTheFramesNobodyElseTakes)
{
    start();
    EXPECT_TRUE(exchange(frame(0x201, {1, 2, 3})).empty());
    module->setPdoHandler(std::make_shared<EchoPdo>());
    EXPECT_EQ(describe(exchange(frame(0x201, {1, 2, 3}))), "181 01 02 03");
    // Services of the module itself never reach it.
    EXPECT_EQ(describe(guard()), "701 7F");
}

} // namespace
} // namespace korvane::test
