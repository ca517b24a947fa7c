#pragma once
// Drives one module with raw frames, on one of two paths: straight into the
// module core on a clock the test steps by hand, or through a tap node on the
// simulated bus (fast timing) on the virtual platform clock. Every table runs
// on both, so the bus attachment cannot hide what the core does.

#include "sim/bus_tap.h"
#include "sim/can_bus.h"
#include "sim/module/module_node.h"
#include "sim/module/servo_module.h"
#include "support/test_environment.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::test {

using namespace std::chrono_literals;
using platform::Nanoseconds;
using sim::vok::Frame;
using sim::vok::ModuleConfig;
using sim::vok::ServoModule;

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

enum class Path { Core, Bus };
std::string pathName(const ::testing::TestParamInfo<Path>& info);

class ModuleTest : public IsolatedTest, public ::testing::WithParamInterface<Path> {
protected:
    void TearDown() override;

    bool overBus() const { return GetParam() == Path::Bus; }
    ModuleConfig defaultConfig() const
    {
        ModuleConfig c;
        c.bootTime = 50ms;
        return c;
    }

    // Creates the module and switches it on; the bus path listens at `listenRate`
    // (the configured rate when not given).
    // The bus path can add the guarding PLC as a node of its own.
    void powerOn(ModuleConfig config, std::optional<uint8_t> listenRate = std::nullopt, bool guardingPlc = false);
    // Creates the module, lets it boot and returns what it sent meanwhile.
    std::vector<Frame> start(ModuleConfig config, std::optional<uint8_t> listenRate = std::nullopt,
                             bool guardingPlc = false)
    {
        const auto boot = config.bootTime;
        powerOn(std::move(config), listenRate, guardingPlc);
        return wait(boot + 1ms);
    }
    void stopGuardingPlc();
    std::vector<Frame> start() { return start(defaultConfig()); }
    // Switches the module off and forgets it.
    void stop();
    void powerCycle();
    // The bus path's tap listens and sends at another rate from now on.
    void listenAt(uint8_t rateIndex);

    // Lets `time` pass and returns the frames the module sent meanwhile.
    std::vector<Frame> wait(Nanoseconds time);
    void send(const Frame& f);
    // Sends one frame and collects what the module answers within `within`.
    std::vector<Frame> exchange(const Frame& f, Nanoseconds within = 10ms)
    {
        send(f);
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
    std::vector<Frame> guard(Nanoseconds within = 10ms)
    {
        return exchange(Frame::request(0x700u + module->nodeId(), 1), within);
    }

    Nanoseconds coreNow() const { return now_; }

    // The module itself, for test hooks; on the bus path only touched while the node is settled.
    ServoModule* module = nullptr;

private:
    void settle();

    Nanoseconds now_{0};
    std::unique_ptr<ServoModule> core_;
    std::unique_ptr<sim::CanBus> bus_;
    std::unique_ptr<sim::BusTap> tap_;
    std::shared_ptr<sim::vok::ModuleNode> node_;
    size_t consumed_ = 0;
};

#define KORVANE_MODULE_PATHS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Paths, Suite, ::testing::Values(Path::Core, Path::Bus), pathName)

} // namespace korvane::test
