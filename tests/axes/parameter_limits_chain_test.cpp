// The axis fields' limits against the module's: whatever a field stores, the
// download writes and the module keeps unchanged, so the read-back into the
// device image equals the workspace.

#include "chain_fixture.h"
#include "counting_poll.h"

#include "axes/motion_control_fields.h"
#include "axes/set_parameter_fields.h"
#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"

#include <ostream>

namespace korvane::test {
namespace {

// The poles and the pole ratio are the device's own: the page only shows them.
constexpr int ResolverPolesField = 15;
constexpr int MotorPolesField = 16;

// One run of the test. The module is given poles as its ResolverPoles option before the
// connection, and typed is the text entered into the fields of all three axes.
struct Extreme {
    const char* poles;
    const char* typed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Extreme for a failing run to print its values readably.
void PrintTo(const Extreme& e, std::ostream* os)
{
    *os << e.poles << " resolver poles, typed " << e.typed;
}

class ParameterLimitsTest : public CommChainTest, public ::testing::WithParamInterface<Extreme> {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        shell::installMonitorServices(&poll);
    }

    CountingPoll poll;
};

TEST_P(ParameterLimitsTest, EveryStoredValueIsTakenByTheModule)
{
    const Extreme& c = GetParam();
    {
        ModuleDescription module;
        // The pole count is set at the module, not in the workspace, so the upload has to bring it
        // over; the assertion on axis 1 proves that it did.
        module.options = {std::string("ResolverPoles=") + c.poles};
        connect(module);
        // Upload and copy give the device image and the workspace a common start, so a later
        // difference comes from the typed texts.
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        ASSERT_TRUE(errors().empty());
        shell::ModelData& md = shell::model();
        ASSERT_EQ(md.WorkspaceAxes[1].ResolverPoles, std::atoi(c.poles));

        for (int axis = 0; axis < 3; ++axis) {
            shell::AxisData& ws = md.WorkspaceAxes[static_cast<std::size_t>(axis)];
            // Fields 0 to 2 are not typed into and, like the two pole fields, keep what was
            // uploaded.
            for (int field = 3; field < axes::SetFieldCount; ++field)
                if (field != ResolverPolesField && field != MotorPolesField)
                    axes::storeSetField(field, QString::fromLatin1(c.typed), ws);
            for (int field = 0; field < axes::MotionFieldCount; ++field)
                axes::storeMotionField(field, QString::fromLatin1(c.typed), ws);
            // If the typed text left Position unchanged, the comparison after the download could
            // pass without anything having been sent.
            EXPECT_NE(ws.Position, md.DeviceAxes[static_cast<std::size_t>(axis)].Position) << "a change to send";
        }
        comm::DownloadAllParameters();

        EXPECT_TRUE(errors().empty()) << "a value the module changed is listed as an overflow: " << errors().size();
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const shell::AxisData& ws = md.WorkspaceAxes[axis];
            const shell::AxisData& dev = md.DeviceAxes[axis];
            // The table holds pointers to members, so a parameter added to it is compared here
            // without a change to the test.
            for (std::size_t i = 0; i < shell::AxisSetParameters.size(); ++i)
                EXPECT_EQ(dev.*shell::AxisSetParameters[i], ws.*shell::AxisSetParameters[i])
                    << "axis " << axis << ", set parameter " << i;
            for (std::size_t i = 0; i < shell::AxisMotionControlParameters.size(); ++i)
                EXPECT_EQ(dev.*shell::AxisMotionControlParameters[i], ws.*shell::AxisMotionControlParameters[i])
                    << "axis " << axis << ", motion-control parameter " << i;
        }
    }
}

// Both signs run for each pole count. 1e12 and 3e9 lie beyond 2147483647, the end of the signed
// 32-bit range, so a field of that width has to limit them.
INSTANTIATE_TEST_SUITE_P(Poles, ParameterLimitsTest,
                         ::testing::Values(Extreme{"2", "1e12"}, Extreme{"2", "-1e12"}, Extreme{"4", "1e12"},
                                           Extreme{"4", "-1e12"}, Extreme{"8", "3e9"}, Extreme{"8", "-3e9"}));

} // namespace
} // namespace korvane::test
