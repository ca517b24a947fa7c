// The ppdev backend without hardware: what a wrong device gives.
#include "platform/ports/port_io.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

class PpdevPortTest : public test::IsolatedTest {
protected:
    ~PpdevPortTest() override { ports::resetRouting(); }

    // Routes the description and returns what the backend said on stderr.
    std::string route(const std::string& device)
    {
        // The device under test is the only thing that varies. The description has to be reloaded
        // before the routing is built from it, and stderr is captured around the routing step
        // alone.
        env.writeHardwareDescription("[LPT1]\nBase=0x378\nIrq=7\nBackend=ppdev:" + device + "\n");
        ports::reloadHardwareDescription();
        testing::internal::CaptureStderr();
        ports::loadRouting();
        return testing::internal::GetCapturedStderr();
    }
};

} // namespace

TEST_F(PpdevPortTest, OpenFailuresLeaveThePortUnownedWithAClearMessage)
{
    struct Case {
        const char* device;
        const char* message;
    };
    // The first path fails at the open. The second opens, but it is no parallel port, so the claim
    // is what fails.
    const Case cases[] = {
        {"/dev/korvane-no-such-port", "korvane: LPT1: cannot open /dev/korvane-no-such-port: No such file or directory"},
        {"/dev/null", "korvane: LPT1: cannot claim /dev/null exclusively: Inappropriate ioctl for device"},
    };
    for (const auto& c : cases) {
        const std::string said = route(c.device);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(ports::backendAt(0x378), nullptr) << c.device;
        // The count restarts here, so the single read of 0x379, base + 1, must give exactly one
        // unowned access and the value 0xFF.
        ports::resetUnownedAccessCount();
        EXPECT_EQ(ports::inPort(0x379), 0xFF);
        EXPECT_EQ(ports::unownedAccessCount(), 1u);
    }
}
