// Loading libTavlink32.so binds the driver or refuses the load; each case in
// a fresh system directory.

#include "library_fixture.h"

#include "platform/kernel/service_manager.h"
#include "platform/kernel/vxd_kernel.h"
#include "platform/user/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::canlib::test {
namespace {

// Each test picks a platform family, fills the system directory with a suitable driver image or
// leaves it out, and then loads the library. The outcome is read from the load result, the
// recorded message boxes and the simulated kernel's services, handles and interrupts. Platform and
// files must be in place before the Tavlink32Library object is constructed, since the driver is
// bound during the load. This constant is the style expected of the library's warning boxes.
constexpr unsigned kWarningOk = KORVANE_MB_OK | KORVANE_MB_ICONWARNING;

TEST_F(LibraryTest, FirstLoadOnNtInstallsTheServiceAndSaysSoOnce)
{
    platformIs("nt");
    installNtImage();
    const std::string image = (env.systemDir() / "drivers" / "TAVDR32.SYS").string();
    {
        // The inner scope unloads the library before newProcess() shuts the kernel down, so the
        // second load starts as in a new program.
        Tavlink32Library library;
        ASSERT_TRUE(library.loaded()) << library.error;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Driver: \n\n" + image + "\n\nThe driver is now correct installed!");
        EXPECT_EQ(messages[0].title, "Tavlink32.DLL");
        EXPECT_EQ(messages[0].style, kWarningOk);
        EXPECT_TRUE(kernel::serviceExists("TAVDR32"));
        EXPECT_TRUE(kernel::serviceRunning("TAVDR32"));
        EXPECT_EQ(kernel::serviceImagePath("TAVDR32"), image);
        // The handle reaches the driver: no node is open yet.
        std::uint8_t data[8]{};
        // This error code can only be told apart from a failed request (-1) if the driver itself
        // answered, so it proves a working handle.
        EXPECT_EQ(library.GetCANobj(1, data), CAN_ERR_NODE_NOT_OPEN);
        EXPECT_EQ(library.InstallCANinterrupt(7), 0) << "NT sends no interrupt request";
    }

    newProcess();
    messages.clear();
    Tavlink32Library again;
    ASSERT_TRUE(again.loaded()) << again.error;
    // The service is already registered from the first load, so nothing is installed and no box
    // appears.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(again.CloseCANnode(1), CAN_ERR_NODE_NOT_OPEN);
}

// The end of a program can't be observed from within it, so a child process loads the library and
// the test examines how that child ended. Both families share one system directory.
TEST_F(LibraryTest, ProgramEndingWithTheLibraryLoadedOrUnloadedExitsCleanly)
{
    describe("[LPT1]\nBase=0x378\nIrq=7\nBackend=sim\n[Bus]\nTiming=fast\n");
    installNtImage();
    for (const char* family : {"nt", "9x"}) {
        platformIs(family);
        if (std::string(family) == "9x")
            installVxdImage();
        // The library left loaded, then unloaded before the end; the first
        // run installs the NT service, the later ones find it.
        for (const bool unload : {false, true, false, true}) {
            SCOPED_TRACE(std::string(family) + (unload ? " unloaded" : " loaded"));
            std::vector<std::string> arguments{Tavlink32Library::shipped()};
            if (unload)
                arguments.push_back("unload");
            auto client = platform::ChildProcess::start(KORVANE_UNLOADING_CLIENT, arguments);
            ASSERT_TRUE(client);
            const platform::ExitStatus status = client->waitForExit();
            // A crash during exit shows up as a signal and not as an exit code, so both are
            // checked.
            EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
            EXPECT_EQ(status.code, 0);
        }
    }
}

// The image is deliberately not installed, so the service can't start. The load must fail and show
// exactly one box, naming the path where the driver was expected.
TEST_F(LibraryTest, NtWithoutADriverImageRefusesWithTheInstallMessage)
{
    platformIs("nt");
    Tavlink32Library library;
    EXPECT_FALSE(library.loaded());
    EXPECT_NE(library.error.find("refused"), std::string::npos);
    ASSERT_EQ(messages.size(), 1u);
    const std::string image = (env.systemDir() / "drivers" / "TAVDR32.SYS").string();
    EXPECT_EQ(messages[0].text, "Cannot load/start driver: \n\n" + image +
                                    "\n\nThe driver is not correct installed!\n"
                                    "For install you must start this PC with Administrator rights!");
    EXPECT_EQ(messages[0].title, "Tavlink32.DLL");
}

TEST_F(LibraryTest, Nt5RefusesSilently)
{
    platformIs("nt5");
    // The image is present, so the refusal can only come from the platform family and not from a
    // missing file.
    installNtImage();
    Tavlink32Library library;
    EXPECT_FALSE(library.loaded());
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(kernel::serviceExists("TAVDR32"));
}

TEST_F(LibraryTest, AnotherDriverVersionRefusesAndReleasesTheDevice)
{
    platformIs("nt");
    installNtImage(std::filesystem::path(KORVANE_TEST_DRIVERS_DIR) / "TAVDR32_V14.SYS");
    const std::string image = (env.systemDir() / "drivers" / "TAVDR32.SYS").string();
    Tavlink32Library library;
    EXPECT_FALSE(library.loaded());
    // The old image installs and starts normally, which gives the first box. The version is
    // queried only after that, so the refusal is the second one, at index 1.
    ASSERT_EQ(messages.size(), 2u) << "installed, then refused";
    EXPECT_EQ(messages[1].text, "Incorrect driver version: VERS 1.4\n\n" + image + "\n\nYou must have VERS 1.5");
    EXPECT_EQ(messages[1].style, kWarningOk);
    // The refused load left no handle behind: the device opens for the next one.
    const kernel::Handle handle = kernel::createFile("\\\\.\\TAVDR320", kernel::GENERIC_READ | kernel::GENERIC_WRITE,
                                                     kernel::FILE_SHARE_READ, kernel::OPEN_EXISTING,
                                                     kernel::FILE_ATTRIBUTE_NORMAL);
    EXPECT_NE(handle, kernel::kInvalidHandle);
    kernel::closeHandle(handle);
}

// Interrupt numbers outside the usable range are replaced: 20 and -4 become 15, and 1 becomes 3,
// while 7 stays as it is. Each one is removed before the next is installed, so every check sees
// only its own interrupt.
TEST_F(LibraryTest, NinetyFiveLoadsTheVxdWithTheHandle)
{
    platformIs("9x");
    installVxdImage();
    {
        Tavlink32Library library;
        ASSERT_TRUE(library.loaded()) << library.error;
        EXPECT_TRUE(messages.empty());
        std::uint8_t data[8]{};
        EXPECT_EQ(library.GetCANobj(1, data), CAN_ERR_NODE_NOT_OPEN);
        EXPECT_EQ(library.InstallCANinterrupt(20), 0) << "IRQ 20 is taken as 15";
        EXPECT_TRUE(kernel::vxd::vpicdIrqVirtualized(15));
        EXPECT_EQ(library.DeinstallCANinterrupt(), 0);
        EXPECT_FALSE(kernel::vxd::vpicdIrqVirtualized(15));
        EXPECT_EQ(library.InstallCANinterrupt(1), 0) << "IRQ 1 is taken as 3";
        EXPECT_TRUE(kernel::vxd::vpicdIrqVirtualized(3));
        EXPECT_EQ(library.DeinstallCANinterrupt(), 0);
        EXPECT_EQ(library.InstallCANinterrupt(7), 0);
        EXPECT_TRUE(kernel::vxd::vpicdIrqVirtualized(7));
        EXPECT_EQ(library.DeinstallCANinterrupt(), 0);
        // This interrupt is left installed on purpose, so that the end of the scope has to remove
        // it.
        EXPECT_EQ(library.InstallCANinterrupt(-4), 0) << "negative values are taken as 15";
        EXPECT_TRUE(kernel::vxd::vpicdIrqVirtualized(15));
    }
    // Unloading removed the interrupt and unloaded the VxD with the handle.
    EXPECT_FALSE(kernel::vxd::vpicdIrqVirtualized(15));
}

TEST_F(LibraryTest, NinetyFiveWithoutTheVxdRefuses)
{
    platformIs("9x");
    // The directory exists but is empty, so the load fails with error 2, file not found, which the
    // message prints as eight digits.
    std::filesystem::create_directories(env.systemDir());
    Tavlink32Library library;
    EXPECT_FALSE(library.loaded());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "Cannot load driver: \n\n" + (env.systemDir() / "TAVDR32.VXD").string() + "\nError Number: 00000002");
}

} // namespace
} // namespace korvane::canlib::test
