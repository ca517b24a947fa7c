/*
 * Carries raw frames between a test and the simulated module, and builds small SDO client
 * transfers on top of that. On the core path, frames go straight into the module and time is the
 * fixture's own counter. On the bus path they pass through a tap node, and time is the virtual
 * platform clock. Sending and waiting hide that difference, so the SDO helpers run unchanged on
 * both. A module must be powered on before any of them is called, because they read its node id
 * through the module pointer.
 */
#include "module_fixture.h"

#include <cstdio>

namespace korvane::test {

std::string describe(const Frame& f)
{
    char buf[64];
    if (f.remote) {
        // A remote frame shows the length it asks for instead of data bytes, so a one-byte request
        // to 0x701 reads "701 R1".
        std::snprintf(buf, sizeof buf, "%03X R%d", unsigned(f.id), f.length);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%03X", unsigned(f.id));
    std::string s = buf;
    for (int i = 0; i < f.length; ++i) {
        std::snprintf(buf, sizeof buf, " %02X", f.data[size_t(i)]);
        s += buf;
    }
    return s;
}

std::string describe(const std::vector<Frame>& frames)
{
    std::string s;
    for (const Frame& f : frames)
        s += (s.empty() ? "" : " | ") + describe(f);
    return s;
}

std::string pathName(const ::testing::TestParamInfo<Path>& info)
{
    return info.param == Path::Core ? "Core" : "Bus";
}

namespace {

sim::CanFrame toBus(const Frame& f)
{
    sim::CanFrame out;
    out.id = f.id;
    out.extended = f.extended;
    out.remote = f.remote;
    out.dlc = f.length;
    out.data = f.data;
    return out;
}

Frame fromBus(const sim::CanFrame& f)
{
    Frame out;
    out.id = f.id;
    out.extended = f.extended;
    out.remote = f.remote;
    out.length = f.remote ? f.dlc : uint8_t(f.dataBytes());
    out.data = f.data;
    return out;
}

double rateOf(uint8_t index)
{
    return sim::vok::bitRateKbit(index) * 1000.0;
}

} // namespace

void ModuleTest::TearDown()
{
    stop();
    if (overBus())
        platform::useRealClock();
}

void ModuleTest::powerOn(ModuleConfig config, std::optional<uint8_t> listenRate, bool guardingPlc)
{
    stop();
    // The rate is read here because both paths below move the configuration away.
    const uint8_t rate = listenRate.value_or(config.bitRateIndex);
    if (!overBus()) {
        core_ = std::make_unique<ServoModule>(std::move(config));
        module = core_.get();
        module->powerOn(now_);
        return;
    }
    // A test may power on several modules in a row, so the clock is switched only if it is still
    // real; TearDown switches it back.
    if (!platform::isVirtualClock())
        platform::useVirtualClock();
    bus_ = std::make_unique<sim::CanBus>(sim::BusTiming::Fast);
    tap_ = std::make_unique<sim::BusTap>(*bus_, rateOf(rate));
    node_ = std::make_shared<sim::vok::ModuleNode>(*bus_, sim::vok::ModuleSettings{std::move(config), guardingPlc});
    module = &node_->module();
    // The new tap starts with its own list of received frames, so the read position starts over
    // too.
    consumed_ = 0;
    settle();
}

void ModuleTest::stopGuardingPlc()
{
    node_->setGuardingPlcRunning(false);
    settle();
}

void ModuleTest::stop()
{
    // The raw pointer is cleared before its owner goes, and the bus goes last because node and tap
    // were built on a reference to it.
    module = nullptr;
    core_.reset();
    node_.reset();
    tap_.reset();
    bus_.reset();
}

void ModuleTest::powerCycle()
{
    if (!overBus()) {
        module->powerCycle(now_);
        return;
    }
    node_->powerCycle();
    settle();
}

void ModuleTest::listenAt(uint8_t rateIndex)
{
    if (tap_) {
        tap_->setBitRate(rateOf(rateIndex));
        settle();
    }
}

void ModuleTest::settle()
{
    // The module's timer first, then the bus; a frame the bus delivered may
    // make the module answer at once, so once more.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(node_->settle());
        ASSERT_TRUE(bus_->waitIdle());
    }
}

std::vector<Frame> ModuleTest::wait(Nanoseconds time)
{
    if (!overBus()) {
        now_ += time;
        return module->collect(now_);
    }
    // Frames that the test hooks made due go out first.
    node_->withModule([](ServoModule&) {});
    platform::advanceVirtualClock(time);
    settle();
    // The tap returns everything received since it was created; consumed_ marks where the previous
    // wait ended, so each frame is handed out once.
    const auto received = tap_->received();
    std::vector<Frame> frames;
    for (size_t i = consumed_; i < received.size(); ++i)
        frames.push_back(fromBus(received[i].frame));
    consumed_ = received.size();
    return frames;
}

void ModuleTest::send(const Frame& f)
{
    if (!overBus()) {
        module->receive(f, now_);
        return;
    }
    tap_->send(toBus(f));
    settle();
}

uint32_t ModuleTest::readValue(uint16_t index, uint8_t sub, uint32_t* abortCode)
{
    const auto a = sdo(0x40, index, sub);
    if (abortCode)
        *abortCode = a.size() == 8 && a[0] == 0x80 ? uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24) : 0;
    // The mask drops the two size bits, so 0x43, 0x47, 0x4B and 0x4F all count as expedited
    // answers.
    if (a.size() != 8 || (a[0] & 0xF3) != 0x43)
        return 0xDEADBEEF;
    return uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
}

uint32_t ModuleTest::writeValue(uint16_t index, uint8_t sub, uint32_t value, Nanoseconds within)
{
    // Any second frame within the wait, such as an emergency, makes single() return nothing, and
    // the result is then 0xDEADBEEF rather than 0.
    const auto a = single(exchange(sdoRequest(sdoId(), 0x23, index, sub, value), within));
    if (a.size() == 8 && a[0] == 0x60)
        return 0;
    if (a.size() == 8 && a[0] == 0x80)
        return uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
    return 0xDEADBEEF;
}

std::string ModuleTest::upload(uint16_t index, uint8_t sub, uint32_t* abortCode)
{
    if (abortCode)
        *abortCode = 0;
    auto a = sdo(0x40, index, sub);
    if (a.size() != 8)
        return "<no answer>";
    if (a[0] == 0x80) {
        if (abortCode)
            *abortCode = uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
        return "<abort>";
    }
    if ((a[0] & 0x02) != 0) {
        // Bits 2 and 3 count the unused bytes: 0x4B gives 4 - 2 = 2 bytes of data.
        const size_t n = (a[0] & 0x01) ? 4 - ((a[0] >> 2) & 3) : 4;
        return std::string(a.begin() + 4, a.begin() + 4 + long(n));
    }
    std::string data;
    bool toggle = false;
    for (int segments = 0; segments < 100000; ++segments) {
        a = single(exchange(frame(sdoId(), {uint8_t(0x60 | (toggle ? 0x10 : 0)), 0, 0, 0, 0, 0, 0, 0})));
        if (a.size() != 8 || (a[0] & 0xE0) != 0x00 || bool(a[0] & 0x10) != toggle)
            return "<bad segment>";
        // Bits 1 to 3 count the unused bytes of the seven: 0x05 means 7 - 2 = 5 bytes, and its
        // lowest bit marks the last segment.
        const size_t n = 7 - ((a[0] >> 1) & 7);
        data.append(a.begin() + 1, a.begin() + 1 + long(n));
        if (a[0] & 0x01)
            return data;
        toggle = !toggle;
    }
    return "<endless>";
}

uint32_t ModuleTest::download(uint16_t index, uint8_t sub, const std::string& data)
{
    auto a = sdo(0x21, index, sub, uint32_t(data.size()));
    if (a.size() != 8)
        return 0xDEADBEEF;
    if (a[0] == 0x80)
        return uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
    bool toggle = false;
    size_t offset = 0;
    // The body runs at least once, so empty data still sends one closing segment, 0x0F.
    do {
        const size_t n = std::min<size_t>(7, data.size() - offset);
        const bool last = offset + n == data.size();
        // Ten bytes go out as command 0x00 with seven bytes, then 0x19 with three: toggle 0x10,
        // four unused bytes, last segment.
        std::vector<uint8_t> bytes{uint8_t((toggle ? 0x10 : 0) | (7 - n) << 1 | (last ? 1 : 0))};
        bytes.insert(bytes.end(), data.begin() + long(offset), data.begin() + long(offset + n));
        bytes.resize(8, 0);
        a = single(exchange(frame(sdoId(), bytes), 200ms));
        offset += n;
        if (a.size() != 8)
            return 0xDEADBEEF;
        if (a[0] == 0x80)
            return uint32_t(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
        toggle = !toggle;
    } while (offset < data.size());
    return 0;
}

} // namespace korvane::test
