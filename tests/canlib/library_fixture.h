#pragma once
// A machine for tests of the loaded library: its own system directory and
// hardware description, the message boxes the library shows recorded instead
// of shown, and the kernel shut down after every test as at process end.

#include "platform/kernel/device_io.h"
#include "platform/kernel/machine.h"
#include "platform/ports/hardware_description.h"
#include "platform/ports/port_io.h"
#include "platform/user/clock.h"
#include "platform/user/message_box.h"
#include "support/machine.h"
#include "support/test_environment.h"
#include "tavlink32_library.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::canlib::test {

struct ShownMessage {
    std::string text;
    std::string title;
    unsigned style;
};

class LibraryTest : public korvane::test::IsolatedTest {
protected:
    LibraryTest()
    {
        describe("[LPT1]\nBase=0x378\nIrq=7\nBackend=none\n");
        korvane_set_message_box_handler(&LibraryTest::record, this);
    }
    ~LibraryTest() override
    {
        korvane_set_message_box_handler(nullptr, nullptr);
        korvane::test::resetMachine();
    }

    void describe(const std::string& text)
    {
        korvane::test::describeMachine(env, text);
        kernel::useDescribedParallelPorts();
    }
    void platformIs(const char* family) { env.setVariable("KORVANE_PLATFORM", family); }

    static std::filesystem::path shippedFile(const char* name)
    {
        return std::filesystem::path(KORVANE_SHIPPED_DIR) / name;
    }
    // What the installer check puts into the system directory.
    void installNtImage(const std::filesystem::path& image = shippedFile("TAVDR32.SYS"))
    {
        const auto target = env.systemDir() / "drivers" / "TAVDR32.SYS";
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(image, target, std::filesystem::copy_options::overwrite_existing);
    }
    void installVxdImage()
    {
        std::filesystem::create_directories(env.systemDir());
        std::filesystem::copy_file(shippedFile("TAVDR32.VXD"), env.systemDir() / "TAVDR32.VXD",
                                   std::filesystem::copy_options::skip_existing);
    }
    // Like a process ending: every handle closed, every driver unloaded.
    void newProcess() { kernel::shutdownKernel(); }

    std::vector<ShownMessage> messages;

private:
    static int record(const char* text, const char* title, unsigned style, void* context)
    {
        static_cast<LibraryTest*>(context)->messages.push_back({text, title, style});
        return KORVANE_IDOK;
    }
};

} // namespace korvane::canlib::test
