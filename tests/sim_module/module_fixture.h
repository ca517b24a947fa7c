#pragma once
// Drives one module core with raw frames on a clock the test steps by hand.

#include "sim/module/servo_module.h"
#include "support/test_environment.h"

#include <string>
#include <vector>

namespace korvane::test {

using namespace std::chrono_literals;
using sim::vok::Frame;
using sim::vok::ModuleConfig;
using sim::vok::ServoModule;
using platform::Nanoseconds;

inline std::vector<uint8_t> le32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

inline Frame frame(uint32_t id, std::vector<uint8_t> bytes)
{
    Frame f;
    f.id = id;
    for (uint8_t b : bytes)
        f.data[f.length++] = b;
    return f;
}

// An SDO request of 8 bytes: command, multiplexor, data.
inline Frame sdoRequest(uint32_t id, uint8_t command, uint16_t index, uint8_t sub, uint32_t data = 0)
{
    return frame(id, {command, uint8_t(index), uint8_t(index >> 8), sub, uint8_t(data), uint8_t(data >> 8),
                      uint8_t(data >> 16), uint8_t(data >> 24)});
}

std::string describe(const Frame& f);
std::string describe(const std::vector<Frame>& frames);

class ModuleTest : public IsolatedTest {
protected:
    ModuleConfig defaultConfig() const
    {
        ModuleConfig c;
        c.bootTime = 50ms;
        return c;
    }

    // Creates the module, switches it on and lets it boot; returns the boot-up frames.
    std::vector<Frame> start(ModuleConfig config)
    {
        module = std::make_unique<ServoModule>(std::move(config));
        module->powerOn(now);
        return wait(module->config().bootTime + 1ms);
    }
    std::vector<Frame> start() { return start(defaultConfig()); }

    std::vector<Frame> wait(Nanoseconds time)
    {
        now += time;
        return module->collect(now);
    }
    // Sends one frame and collects what the module answers within `within`.
    std::vector<Frame> exchange(const Frame& f, Nanoseconds within = 10ms)
    {
        module->receive(f, now);
        return wait(within);
    }
    uint32_t sdoId() const { return 0x600u + module->nodeId(); }
    uint32_t answerId() const { return 0x580u + module->nodeId(); }

    // The single SDO answer to a request, as 8 bytes (empty when not exactly one frame came).
    std::vector<uint8_t> sdo(uint8_t command, uint16_t index, uint8_t sub, uint32_t data = 0)
    {
        return single(exchange(sdoRequest(sdoId(), command, index, sub, data)));
    }
    std::vector<uint8_t> single(const std::vector<Frame>& frames) const
    {
        if (frames.size() != 1 || frames[0].id != answerId())
            return {};
        return {frames[0].data.begin(), frames[0].data.begin() + frames[0].length};
    }
    // Expedited upload of a number; the abort code when the module aborts.
    uint32_t readValue(uint16_t index, uint8_t sub, uint32_t* abortCode = nullptr);
    uint32_t writeValue(uint16_t index, uint8_t sub, uint32_t value, Nanoseconds within = 10ms);
    // Segmented transfers, done the way any client does them.
    std::string upload(uint16_t index, uint8_t sub, uint32_t* abortCode = nullptr);
    uint32_t download(uint16_t index, uint8_t sub, const std::string& data);
    std::vector<Frame> nmt(uint8_t command, uint8_t node) { return exchange(frame(0, {command, node})); }
    std::vector<Frame> guard(Nanoseconds within = 10ms) { return exchange(Frame::request(0x700u + module->nodeId(), 1), within); }

    std::unique_ptr<ServoModule> module;
    Nanoseconds now{0};
};

} // namespace korvane::test
