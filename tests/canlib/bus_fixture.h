#pragma once
// The library bound to the driver on a simulated bus: LPT1 and LPT2 carry
// adapters, node 1 (LPT1) and node 2 (LPT2) open at 500 kbit/s in interrupt
// mode, and a tap on the bus plays the remote station.

#include "library_fixture.h"

#include "platform/kernel/interrupt_lines.h"
#include "sim/bus_tap.h"
#include "sim/world.h"
#include "support/two_adapters.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace korvane::canlib::test {

using Frame = std::array<std::uint8_t, 8>;

// Objects of the client channel on node 1 and of the server channel on node 2.
constexpr std::int16_t kClientTx = 1;
constexpr std::int16_t kClientRx = 2;
constexpr std::int16_t kServerRx = 16;
constexpr std::int16_t kServerTx = 17;

class BusTest : public LibraryTest {
protected:
    void SetUp() override
    {
        describe(korvane::test::kTwoSimulatedAdapters);
        sim::resetSimulation();
        platformIs("nt");
        installNtImage();
        library = std::make_unique<Tavlink32Library>();
        ASSERT_TRUE(library->loaded()) << library->error;
        messages.clear();
        tap = std::make_unique<sim::BusTap>(sim::world().bus(), 500000);
        openNode(1, 0x0000);
    }
    void TearDown() override
    {
        tap.reset();
        library.reset();
        sim::resetSimulation();
    }

    static tCANnode node500k(std::int16_t base) { return tCANnode{base, 1, 0, 0, 12, 1, 0, 2}; }
    void openNode(std::int16_t node, std::int16_t base)
    {
        tCANnode param = node500k(base);
        ASSERT_EQ(library->OpenCANnode(node, &param), 0);
    }
    void openObject(std::int16_t object, std::uint32_t id, bool transmit, std::int16_t depth = 16)
    {
        tCANobj param{id, 8, 0, static_cast<std::int16_t>(transmit), 1, static_cast<std::int16_t>(transmit), depth, 0};
        ASSERT_EQ(library->OpenCANobj(object, &param), 0) << "object " << object;
    }

    sim::CanBus& bus() { return sim::world().bus(); }

    // The bus is idle and every frame it carried has reached its driver's FIFO:
    // an interrupt routine the raising thread left to the line's dispatcher
    // may still run after the bus went idle.
    bool settled() { return bus().waitIdle() && kernel::waitInterruptLinesIdle(); }

    // Polls `done` (bounded in real time) until it holds; the bus and the
    // interrupt routine run in their own threads.
    static bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // The next frame the tap received after `seen` frames.
    std::optional<sim::CanFrame> tapFrame(std::size_t index)
    {
        if (!eventually([&] { return tap->received().size() > index; }))
            return std::nullopt;
        return tap->received()[index].frame;
    }

    void tapSend(std::uint32_t id, const Frame& data)
    {
        sim::CanFrame frame;
        frame.id = id;
        frame.dlc = 8;
        frame.data = data;
        tap->send(frame);
        ASSERT_TRUE(settled());
    }

    std::unique_ptr<Tavlink32Library> library;
    std::unique_ptr<sim::BusTap> tap;
};

} // namespace korvane::canlib::test
