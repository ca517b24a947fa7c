#pragma once
// A machine for driver tests: the shipped driver images installed in the
// test's system directory, the kernel shut down after every test.

#include "driver/core/device_control.h"
#include "platform/kernel/device_io.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/service_manager.h"
#include "platform/ports/port_io.h"
#include "platform/user/clock.h"
#include "support/machine.h"
#include "support/test_environment.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::test {

class DriverTest : public IsolatedTest {
protected:
    // Unless a test says otherwise: LPT1 with nothing behind it.
    DriverTest() { describe("[LPT1]\nBase=0x378\nIrq=7\nBackend=none\n"); }
    ~DriverTest() override { resetMachine(); }

    // A machine of the given description, read afresh.
    void describe(const std::string& text) { describeMachine(env, text); }

    static std::filesystem::path shipped(const char* file)
    {
        return std::filesystem::path(KORVANE_SHIPPED_DIR) / file;
    }

    std::filesystem::path installNtDriver()
    {
        const auto target = env.systemDir() / "drivers" / "TAVDR32.SYS";
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(shipped("TAVDR32.SYS"), target,
                                   std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    // Creates and starts the service as the library would on first load.
    void startNtService()
    {
        const auto image = installNtDriver();
        const auto manager = kernel::openSCManager(kernel::SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager, 0);
        auto service = kernel::createService(manager, "TAVDR32", "TAVDR32", kernel::SERVICE_ALL_ACCESS,
                                             kernel::SERVICE_KERNEL_DRIVER, kernel::SERVICE_AUTO_START,
                                             kernel::SERVICE_ERROR_NORMAL, image.string());
        if (service == 0 && kernel::getLastError() == kernel::ERROR_SERVICE_EXISTS)
            service = kernel::openService(manager, "TAVDR32", kernel::SERVICE_ALL_ACCESS);
        ASSERT_NE(service, 0);
        ASSERT_TRUE(kernel::startService(service));
        kernel::closeServiceHandle(service);
        kernel::closeServiceHandle(manager);
    }

    kernel::Handle openNt()
    {
        return kernel::createFile("\\\\.\\TAVDR320", kernel::GENERIC_READ | kernel::GENERIC_WRITE,
                                  kernel::FILE_SHARE_READ, kernel::OPEN_EXISTING, kernel::FILE_ATTRIBUTE_NORMAL);
    }

    kernel::Handle openVxd()
    {
        // Never over a loaded image: it is mapped.
        std::filesystem::copy_file(shipped("TAVDR32.VXD"), env.systemDir() / "TAVDR32.VXD",
                                   std::filesystem::copy_options::skip_existing);
        return kernel::createFile("\\\\.\\TAVDR32.VXD", 0, 0, kernel::CREATE_NEW, kernel::FILE_FLAG_DELETE_ON_CLOSE);
    }
};

// One device-control exchange with separate request and reply buffers, as the
// library sends it.
struct Exchange {
    bool ok = false;
    std::uint32_t bytes = 0;
    std::uint32_t error = 0;
    std::vector<std::uint8_t> reply;

    template <typename T>
    T as() const
    {
        T value{};
        std::memcpy(&value, reply.data(), std::min(sizeof value, reply.size()));
        return value;
    }
    std::int16_t result() const { return as<std::int16_t>(); }
};

template <typename Request>
Exchange exchange(kernel::Handle handle, std::uint32_t code, const Request& request,
                  std::uint32_t replySize = sizeof(Request))
{
    Exchange e;
    e.reply.assign(replySize, 0xEE);
    e.ok = kernel::deviceIoControl(handle, code, &request, sizeof request, e.reply.data(), replySize, &e.bytes);
    e.error = e.ok ? 0 : kernel::getLastError();
    return e;
}

inline Exchange exchangeNoInput(kernel::Handle handle, std::uint32_t code, std::uint32_t replySize)
{
    Exchange e;
    e.reply.assign(replySize, 0xEE);
    e.ok = kernel::deviceIoControl(handle, code, nullptr, 0, e.reply.data(), replySize, &e.bytes);
    e.error = e.ok ? 0 : kernel::getLastError();
    return e;
}

} // namespace korvane::test
