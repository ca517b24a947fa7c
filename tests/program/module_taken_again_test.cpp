// Another module put at the connected node in place of the three-axis module
// the device image holds: the poll identifies it before it reads axes and
// takes it again by an upload, without a question, so that it reads only the
// axes the new module has and the SDO error list takes no row per pass.
#include "driven_axis_fixture.h"

#include "comm/sdo_error_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

struct SwapCase {
    const char* name;
    const char* model;   // of the module put at node 1, with one axis
    std::int32_t deviceType;
    bool bootUp;         // it sends its boot-up message as it comes
};

class ModuleTakenAgainTest : public DrivenAxisTest, public testing::WithParamInterface<SwapCase> {
protected:
    static constexpr std::size_t kNewModule = 1;

    // The object index of an SDO request or answer.
    static int indexOf(const WireEntry& e) { return e.frame.data[1] | e.frame.data[2] << 8; }
};

TEST_P(ModuleTakenAgainTest, ThePollReadsOnlyTheAxesTheNewModuleHas)
{
    const SwapCase c = GetParam();
    otherModules = {ModuleDescription{.model = c.model, .axes = 1, .options = {"Silent=1"}}};
    connectModule();
    ASSERT_EQ(shell::model().DeviceModul.AxesNum, 3);
    ui.clear();
    comm::ClearSdoErrorList();

    chain->clearWire();
    chain->node(0).setSilent(true);
    chain->node(kNewModule).setSilent(false);
    if (c.bootUp)
        chain->node(kNewModule).powerCycle();
    for (int pass = 0; pass < 20; ++pass) {
        chain->step(110ms);
        monitor::devicePoll().PollDevice(false);
    }
    window->RefreshMonitor();

    const shell::ModelData& m = shell::model();
    EXPECT_EQ(m.DeviceComm.DeviceType, c.deviceType);
    EXPECT_EQ(m.DeviceComm.DeviceName, QStringLiteral("VOK %1").arg(QLatin1String(c.model)));
    EXPECT_EQ(m.WorkspaceComm.DeviceName, m.DeviceComm.DeviceName) << "the device information shows it";
    EXPECT_EQ(m.DeviceModul.AxesNum, 1);
    EXPECT_TRUE(ui.messages().empty()) << "no question";

    int lackedReads = 0;
    int firstAxisReads = 0;
    int aborts = 0;
    for (const WireEntry& e : chain->wire()) {
        if (e.fromAdapter && e.frame.id == 0x601 && (indexOf(e) == 0x2120 || indexOf(e) == 0x2130))
            ++lackedReads;
        if (e.fromAdapter && e.frame.id == 0x601 && indexOf(e) == 0x2110)
            ++firstAxisReads;
        if (!e.fromAdapter && e.frame.id == 0x581 && e.frame.data[0] == 0x80)
            ++aborts;
    }
    EXPECT_EQ(lackedReads, 0) << "no axis the module lacks is read";
    EXPECT_GE(firstAxisReads, 4 * 15) << "its own axis is polled";
    EXPECT_EQ(aborts, 0) << "aborts on the bus";
    EXPECT_TRUE(errors().empty()) << "nothing in the SDO error list";
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, ModuleTakenAgainTest,
    testing::Values(SwapCase{"NersBootUpHeard", "Ners", 0x65, true}, SwapCase{"NersNoBootUp", "Ners", 0x65, false},
                    SwapCase{"NerxOfOneAxisBootUpHeard", "Nerx", 0x64, true}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane::test
