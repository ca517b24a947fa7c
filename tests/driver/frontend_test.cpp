// The two driver images loaded by the kernel, talked to through device
// control: what both builds answer without a controller behind the port.
#include "driver_fixture.h"

#include "platform/kernel/debug_output.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/vxd_kernel.h"

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

// Builds an open-node or test-node request. The adapter index goes into the high byte of base, so
// adapter 1 becomes 0x0100; fields not set here stay zero.
tCANnodeIo nodeRequest(std::int16_t node, std::int16_t adapter, std::int16_t intMode = 0)
{
    tCANnodeIo io{};
    io.word = node;
    io.node.base = static_cast<std::int16_t>(adapter << 8);
    io.node.intMode = intMode;
    io.node.brp = 1;
    io.node.tseg1 = 0x0C;
    io.node.tseg2 = 1;
    return io;
}

} // namespace

using NtFrontEnd = DriverTest;
using VxdFrontEnd = DriverTest;

TEST_F(NtFrontEnd, ServiceStartsTheDriverAndItsDeviceOpens)
{
    startNtService();
    EXPECT_TRUE(kernel::serviceRunning("TAVDR32"));
    const auto handle = openNt();
    ASSERT_NE(handle, kernel::kInvalidHandle);
    // The buffer is larger than the answer on purpose: the byte count must be the 4 bytes of the
    // version, not the 32 offered.
    const Exchange version = exchangeNoInput(handle, IOCTL_CAN_GET_VERSION, 32);
    EXPECT_TRUE(version.ok);
    EXPECT_EQ(version.bytes, 4u);
    EXPECT_EQ(version.as<tCANversionIo>().major, 1);
    EXPECT_EQ(version.as<tCANversionIo>().minor, 5);
    EXPECT_TRUE(kernel::closeHandle(handle));
}

TEST_F(NtFrontEnd, AutomaticServiceStartsAtTheNextBoot)
{
    startNtService();
    // The service was created with automatic start, so opening the device after this shutdown is
    // enough to bring it up again without another startService.
    kernel::shutdownKernel(); // the next open is the first of a new boot
    EXPECT_FALSE(kernel::serviceRunning("TAVDR32"));
    const auto handle = openNt();
    ASSERT_NE(handle, kernel::kInvalidHandle);
    EXPECT_TRUE(kernel::serviceRunning("TAVDR32"));
}

TEST_F(NtFrontEnd, OneHandleAtATime)
{
    startNtService();
    const auto first = openNt();
    ASSERT_NE(first, kernel::kInvalidHandle);
    // Emptied first so that the text found below can only come from the refused open.
    kernel::clearDebugOutput();
    EXPECT_EQ(openNt(), kernel::kInvalidHandle);
    EXPECT_EQ(kernel::getLastError(), kernel::ERROR_GEN_FAILURE);
    EXPECT_NE(kernel::debugOutput().find("Memory already in use!"), std::string::npos);
    // The first handle keeps working, and after its close the next open succeeds.
    EXPECT_TRUE(exchangeNoInput(first, IOCTL_CAN_GET_VERSION, 4).ok);
    kernel::closeHandle(first);
    const auto second = openNt();
    EXPECT_NE(second, kernel::kInvalidHandle);
}

// Each case must fail as an invalid parameter, report zero bytes and leave the reply buffer alone.
// The size cases sit just under a limit: a version reply of 3 bytes is refused where 4 are enough.
TEST_F(NtFrontEnd, RefusedCodesAndShortBuffers)
{
    startNtService();
    const auto handle = openNt();
    struct Case {
        const char* what;
        std::uint32_t code;
        std::uint32_t inSize;
        std::uint32_t outSize;
    };
    // The XOR in the third case flips the lowest bit of the device type in the upper half of the
    // code, 0x0022 to 0x0023, and keeps the rest, so the type alone makes the code foreign.
    const Case cases[] = {
        {"interrupt request", IOCTL_CAN_INTERRUPT, 2, 4},
        {"unlisted code", 0x222104, 2, 2},
        {"other device type", 0x00222004 ^ 0x00010000, 2, 2},
        {"short open-node request", IOCTL_CAN_OPEN_NODE, 17, 18},
        {"short message reply", IOCTL_CAN_GET_MSG, 24, 23},
        {"version without room", IOCTL_CAN_GET_VERSION, 0, 3},
    };
    for (const auto& c : cases) {
        // At least one byte is allocated even for a size of 0, so out[0] exists for the check
        // below; the call itself still gets the true sizes. The 0xAB fill and the starting count
        // of 99 make any write, or a count left unset, visible.
        std::vector<std::uint8_t> in(std::max(c.inSize, 1u)), out(std::max(c.outSize, 1u), 0xAB);
        std::uint32_t bytes = 99;
        EXPECT_FALSE(kernel::deviceIoControl(handle, c.code, in.data(), c.inSize, out.data(), c.outSize, &bytes))
            << c.what;
        EXPECT_EQ(kernel::getLastError(), kernel::ERROR_INVALID_PARAMETER) << c.what;
        EXPECT_EQ(bytes, 0u) << c.what;
        EXPECT_EQ(out[0], 0xAB) << c.what;
    }
    // The same handle still serves a valid request after the refusals. The VxD build refuses this
    // very code.
    const Exchange entries = exchangeNoInput(handle, IOCTL_CAN_GET_ENTRIES, 16);
    EXPECT_TRUE(entries.ok);
    EXPECT_EQ(entries.bytes, 16u);
}

TEST_F(NtFrontEnd, MissingPortFailsAtOnceWithoutTouchingIt)
{
    describe("[Bus]\nTiming=fast\n"); // a PC without a parallel port
    startNtService();
    const auto handle = openNt();
    // Reset after the open, so the count covers just the two requests below.
    ports::resetUnownedAccessCount();
    const Exchange open = exchange(handle, IOCTL_CAN_OPEN_NODE, nodeRequest(1, 0), 2);
    // The exchange itself succeeds; the missing controller is reported in the result word, not as
    // a failed call.
    EXPECT_TRUE(open.ok);
    EXPECT_EQ(open.result(), CAN_ERR_NO_CONTROLLER);
    // Register access to an adapter index without a port neither reads nor writes.
    tCANwordIo reg{0x0101};
    const Exchange read = exchange(handle, IOCTL_CAN_INP_REG, reg);
    EXPECT_EQ(read.bytes, 2u);
    EXPECT_EQ(read.result(), 0xFF);
    EXPECT_EQ(ports::unownedAccessCount(), 0u);
}

TEST_F(NtFrontEnd, PortWithoutAdapterHasNoController)
{
    // The port exists but nothing answers: its status lines float high.
    describe("[LPT1]\nBase=0x3BC\nIrq=7\nBackend=none\n");
    startNtService();
    const auto handle = openNt();
    // Counted with the handle already open, because opening it allocates the driver's state. A
    // refused node open must give back whatever it took.
    const std::size_t held = kernel::allocationsHeld();
    const Exchange open = exchange(handle, IOCTL_CAN_OPEN_NODE, nodeRequest(1, 0), 2);
    EXPECT_EQ(open.result(), CAN_ERR_NO_CONTROLLER);
    EXPECT_EQ(kernel::allocationsHeld(), held);
    const Exchange test = exchange(handle, IOCTL_CAN_TEST_NODE, nodeRequest(1, 0));
    EXPECT_EQ(test.result(), 0);
}

TEST_F(NtFrontEnd, ClosingTheHandleFreesTheState)
{
    startNtService();
    // Counted once the service runs, so that only what the open itself allocates shows up: one
    // block per open handle.
    const std::size_t held = kernel::allocationsHeld();
    const auto handle = openNt();
    EXPECT_EQ(kernel::allocationsHeld(), held + 1);
    kernel::closeHandle(handle);
    EXPECT_EQ(kernel::allocationsHeld(), held);
}

TEST_F(NtFrontEnd, BreakOnEntryIsReadFromTheServiceParameters)
{
    startNtService();
    kernel::setServiceParameter("TAVDR32", "BreakOnEntry", 1);
    // The driver was already loaded before the value was set, so it takes a new boot for the
    // driver to start with it.
    kernel::shutdownKernel();
    // The driver still loads and works with the value set.
    const auto handle = openNt();
    EXPECT_NE(handle, kernel::kInvalidHandle);
}

TEST_F(VxdFrontEnd, VersionWithoutInputAndUnlistedCodes)
{
    const auto handle = openVxd();
    ASSERT_NE(handle, kernel::kInvalidHandle);
    const Exchange version = exchangeNoInput(handle, IOCTL_CAN_GET_VERSION, 32);
    EXPECT_TRUE(version.ok);
    EXPECT_EQ(version.bytes, 4u);
    // Two 16-bit words, low byte first: major 1 is 1, 0 and minor 5 is 5, 0.
    EXPECT_EQ(std::vector<std::uint8_t>(version.reply.begin(), version.reply.begin() + 4),
              (std::vector<std::uint8_t>{1, 0, 5, 0}));

    kernel::clearDebugOutput();
    const Exchange entries = exchangeNoInput(handle, IOCTL_CAN_GET_ENTRIES, 16);
    EXPECT_FALSE(entries.ok);
    // Refusals here carry the error 0xFFFFFFFF, where the NT build gives ERROR_INVALID_PARAMETER.
    EXPECT_EQ(entries.error, 0xFFFFFFFFu);
    EXPECT_EQ(kernel::debugOutput(), "TAVDR32: unrecognized argument\n");

    // Short buffers are refused the same way, and nothing is written.
    tCANmsgIo message{};
    const Exchange shortReply = exchange(handle, IOCTL_CAN_GET_MSG, message, 20);
    EXPECT_FALSE(shortReply.ok);
    // 0xEE is the fill that exchange puts into the reply before the call.
    EXPECT_EQ(shortReply.reply[0], 0xEE);
}

TEST_F(VxdFrontEnd, PortsComeFromTheBiosTable)
{
    // LPT1 and LPT3 without LPT2: only the leading entry counts, but the
    // adapter on the third port is still reachable through its word.
    describe("[LPT1]\nBase=0x378\nIrq=7\nBackend=none\n[LPT3]\nBase=0x278\nIrq=5\nBackend=none\n");
    const auto handle = openVxd();
    ports::resetUnownedAccessCount();
    tCANwordIo reg{0x0201};
    EXPECT_EQ(exchange(handle, IOCTL_CAN_INP_REG, reg).result(), 0x77); // open bus reads 0xFF: nibbles 7, 7
    // Proves that 0x77 was really read from the third port's addresses, which no simulated device
    // owns.
    EXPECT_GT(ports::unownedAccessCount(), 0u);
    ports::resetUnownedAccessCount();
    // Adapter index 1 is the absent LPT2. It answers 0xFF without any port access, which tells it
    // apart from the 0x77 of a port with nothing attached.
    tCANwordIo missing{0x0101};
    EXPECT_EQ(exchange(handle, IOCTL_CAN_INP_REG, missing).result(), 0xFF);
    EXPECT_EQ(ports::unownedAccessCount(), 0u);
}

TEST_F(VxdFrontEnd, InterruptRequestsThroughVpicd)
{
    const auto handle = openVxd();
    struct Step {
        std::uint16_t irq;
        std::uint32_t result;
        bool installed7;
    };
    // The rows build on each other and must stay in this order: IRQ 0 removes the handler, another
    // number installs it if none is there. The row for IRQ 5 answers 0 yet changes nothing, and
    // the last row leaves IRQ 7 installed so that the close below has something to give back.
    const Step steps[] = {
        {0, 0, false}, // nothing to remove
        {7, 0, true},
        {5, 0, true},  // already installed: IRQ 7 stays
        {0, 0, false},
        {7, 0, true},
    };
    for (const auto& s : steps) {
        const Exchange e = exchange(handle, IOCTL_CAN_INTERRUPT, s.irq, 4);
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.bytes, 1u);
        // All four bytes are compared although the driver reports one. The reply starts as 0xEE,
        // so if just the low byte were written, a 0 would read as 0xEEEEEE00.
        EXPECT_EQ(e.as<std::uint32_t>(), s.result) << s.irq;
        EXPECT_EQ(kernel::vxd::vpicdIrqVirtualized(7), s.installed7) << s.irq;
        EXPECT_FALSE(kernel::vxd::vpicdIrqVirtualized(5));
    }
    // Closing the last handle unloads the VxD, which gives the IRQ back.
    kernel::closeHandle(handle);
    EXPECT_FALSE(kernel::vxd::vpicdIrqVirtualized(7));
}

TEST_F(VxdFrontEnd, RefusedInterruptAnswersOne)
{
    // Stands in for a second VxD. It has to take IRQ 7 before the driver asks for it, and it
    // releases the IRQ itself at the end, since closing the driver's handle does not do that.
    kernel::vxd::IrqDescriptor other;
    other.irqNumber = 7;
    other.hardwareInterrupt = [](kernel::vxd::IrqHandle, void*) {};
    const auto taken = kernel::vxd::vpicdVirtualizeIrq(other); // another VxD holds IRQ 7
    ASSERT_NE(taken, nullptr);
    const auto handle = openVxd();
    // Typed as 16 bits because exchange takes the request size from its argument: a plain 7 would
    // be sent as an int.
    const std::uint16_t irq = 7;
    EXPECT_EQ(exchange(handle, IOCTL_CAN_INTERRUPT, irq, 4).as<std::uint32_t>(), 1u);
    kernel::closeHandle(handle);
    kernel::vxd::vpicdForceDefaultBehavior(taken);
}

// The state belongs to the loaded VxD, not to a handle: two opens add a single allocation, and it
// goes with the last close. In the NT build it comes and goes with the one handle.
TEST_F(VxdFrontEnd, StateLivesFromLoadToUnload)
{
    const std::size_t held = kernel::allocationsHeld();
    const auto first = openVxd();
    const auto second = openVxd(); // the 9x build takes any number of handles
    ASSERT_NE(second, kernel::kInvalidHandle);
    EXPECT_EQ(kernel::allocationsHeld(), held + 1);
    kernel::closeHandle(first);
    EXPECT_EQ(kernel::allocationsHeld(), held + 1);
    kernel::closeHandle(second);
    EXPECT_EQ(kernel::allocationsHeld(), held);
}
