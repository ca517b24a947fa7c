// A real adapter on a Linux parallel port through ppdev ("ppdev:/dev/parport0").
//
// The port is claimed exclusively for the life of the backend; the data,
// status and control registers go through the ppdev ioctls as raw register
// values. ppdev reports the port's interrupts to poll(): a thread waits for
// them and passes each one on as an edge. The line's level cannot be read
// through ppdev, so interruptAsserted() is always false.
#include "platform/ports/port_io.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace korvane::ports {
namespace {

class PpdevPort : public PortBackend {
public:
    // Null with `error` set when the device cannot be opened or claimed.
    static std::shared_ptr<PpdevPort> open(const std::string& device, std::string& error)
    {
        const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot open " + device + ": " + std::strerror(errno);
            return nullptr;
        }
        if (::ioctl(fd, PPEXCL) != 0 || ::ioctl(fd, PPCLAIM) != 0) {
            error = "cannot claim " + device + " exclusively: " + std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        int forward = 0;
        ::ioctl(fd, PPDATADIR, &forward);
        const int wake = ::eventfd(0, EFD_CLOEXEC);
        if (wake < 0) {
            error = std::string("cannot create the interrupt wake-up: ") + std::strerror(errno);
            ::ioctl(fd, PPRELEASE);
            ::close(fd);
            return nullptr;
        }
        return std::shared_ptr<PpdevPort>(new PpdevPort(fd, wake));
    }

    ~PpdevPort() override
    {
        stopWaiter();
        ::ioctl(fd_, PPRELEASE);
        ::close(fd_);
        ::close(wake_);
    }

    std::uint8_t read(Register reg) override
    {
        unsigned char value = 0xFF;
        const unsigned long request = reg == Data ? PPRDATA : reg == Status ? PPRSTATUS : PPRCONTROL;
        ::ioctl(fd_, request, &value);
        return value;
    }

    void write(Register reg, std::uint8_t value) override
    {
        unsigned char v = value;
        if (reg == Data)
            ::ioctl(fd_, PPWDATA, &v);
        else if (reg == Control)
            ::ioctl(fd_, PPWCONTROL, &v);
    }

    void setInterruptHandler(std::function<void()> onEdge) override
    {
        stopWaiter();
        std::lock_guard lock(mutex_);
        handler_ = std::move(onEdge);
        if (!handler_)
            return;
        int cleared = 0;
        ::ioctl(fd_, PPCLRIRQ, &cleared);
        stopping_ = false;
        waiter_ = std::thread([this] { waitForInterrupts(); });
    }

    bool interruptAsserted() const override { return false; }

private:
    PpdevPort(int fd, int wake) : fd_(fd), wake_(wake) {}

    void waitForInterrupts()
    {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            std::function<void()> handler;
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
                handler = handler_;
            }
            if (!(fds[0].revents & POLLIN))
                continue;
            int count = 0;
            ::ioctl(fd_, PPCLRIRQ, &count);
            if (count > 0 && handler)
                handler();
        }
    }

    void stopWaiter()
    {
        if (!waiter_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        waiter_.join();
        std::uint64_t drained = 0;
        [[maybe_unused]] const auto read = ::read(wake_, &drained, sizeof drained);
    }

    const int fd_;
    const int wake_;
    std::mutex mutex_;
    std::function<void()> handler_;
    bool stopping_ = false;
    std::thread waiter_;
};

const bool registered = [] {
    registerBackendFactory("ppdev", [](const ParallelPortDescription& port, const std::string& device) {
        std::string error;
        auto backend = PpdevPort::open(device.empty() ? "/dev/parport0" : device, error);
        if (!backend)
            std::fprintf(stderr, "korvane: LPT%d: %s\n", port.index + 1, error.c_str());
        return std::shared_ptr<PortBackend>(backend);
    });
    return true;
}();

} // namespace
} // namespace korvane::ports
