/*
 * Checks how an access to an I/O address finds the backend of the port that owns it, and what an
 * address without a backend gives. Backends are attached directly or made by factories named in
 * the hardware description, at the first access and not before. Routing, description and the count
 * of unowned accesses are shared by the process, so the fixture sets them up through describe()
 * and drops the routing afterwards. The last test replaces a backend again and again while other
 * threads are reading through it.
 */
#include "platform/ports/port_io.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace korvane::ports {
namespace {

// Remembers what reaches it.
class RecordingBackend : public PortBackend {
public:
    std::uint8_t read(Register reg) override
    {
        ++reads[reg];
        // The answer tells which register was reached: 0xA0 for Data at the base address, 0xA1 for
        // Status one above it.
        return static_cast<std::uint8_t>(0xA0 + reg);
    }
    void write(Register reg, std::uint8_t value) override { writes[reg] = value; }
    void setInterruptHandler(std::function<void()>) override {}
    bool interruptAsserted() const override { return false; }

    std::map<Register, int> reads;
    std::map<Register, std::uint8_t> writes;
};

class RoutingTest : public korvane::test::IsolatedTest {
protected:
    void describe(const std::string& text)
    {
        // The order matters: the file is written, then read, and only then is the old routing
        // dropped, so that the next access builds from the new text.
        env.writeHardwareDescription(text);
        reloadHardwareDescription();
        resetRouting();
        resetUnownedAccessCount();
    }
    void TearDown() override
    {
        resetRouting();
        reloadHardwareDescription();
    }
};

TEST_F(RoutingTest, EachPortOwnsItsThreeAddresses)
{
    // An empty description has no ports, so only the two backends attached below can answer.
    describe("");
    auto first = std::make_shared<RecordingBackend>();
    auto second = std::make_shared<RecordingBackend>();
    attachBackend(0x378, first);
    attachBackend(0x278, second);

    struct Case {
        std::uint16_t address;
        RecordingBackend* backend;
        PortBackend::Register reg;
    };
    // A port owns its base and the next two addresses. 0x377 and 0x37B are the neighbours on
    // either side of 0x378 to 0x37A.
    const Case cases[] = {
        {0x378, first.get(), PortBackend::Data},   {0x379, first.get(), PortBackend::Status},
        {0x37A, first.get(), PortBackend::Control}, {0x278, second.get(), PortBackend::Data},
        {0x27A, second.get(), PortBackend::Control}, {0x377, nullptr, PortBackend::Data},
        {0x37B, nullptr, PortBackend::Data},         {0x3BC, nullptr, PortBackend::Data},
    };
    std::uint64_t unowned = 0;
    for (const auto& c : cases) {
        const std::uint8_t value = inPort(c.address);
        outPort(c.address, 0x5A);
        if (c.backend) {
            EXPECT_EQ(value, 0xA0 + c.reg) << c.address;
            EXPECT_EQ(c.backend->writes[c.reg], 0x5A) << c.address;
        } else {
            EXPECT_EQ(value, 0xFF) << c.address;
            // One read and one write per address. The three addresses without an owner bring the
            // count to 6, and the read after detaching makes it 7.
            unowned += 2;
        }
        EXPECT_EQ(unownedAccessCount(), unowned) << c.address;
    }
    EXPECT_EQ(backendAt(0x378), first);
    // Backends are looked up by base address only, although accesses to 0x379 do reach this one.
    EXPECT_EQ(backendAt(0x379), nullptr);

    detachAllBackends();
    EXPECT_EQ(inPort(0x378), 0xFF);
    EXPECT_EQ(unownedAccessCount(), unowned + 1);
}

TEST_F(RoutingTest, BackendsComeFromTheDescriptionAtFirstAccess)
{
    int made = 0;
    std::string argumentSeen;
    // The part of Backend before the colon picks the factory and the rest is its argument, so
    // "test:some/where" passes "some/where".
    registerBackendFactory("test", [&](const ParallelPortDescription& port, const std::string& argument) {
        ++made;
        argumentSeen = argument;
        EXPECT_EQ(port.base, 0x3BC);
        EXPECT_EQ(port.irq, 5);
        return std::make_shared<RecordingBackend>();
    });
    describe("[LPT1]\nBase=0x378\nBackend=none\n[LPT3]\nBase=0x3BC\nIrq=5\nBackend=test:some/where\n"
             "[LPT4]\nBase=0x2BC\nBackend=unknown\n");
    // Reading the description makes no backend yet.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(inPort(0x3BD), 0xA1);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(argumentSeen, "some/where");
    EXPECT_EQ(inPort(0x378), 0xFF); // none: the port is there, nothing answers
    EXPECT_EQ(inPort(0x2BC), 0xFF);
    EXPECT_EQ(unownedAccessCount(), 2u);
    inPort(0x3BD);
    // A second access uses the backend already made.
    EXPECT_EQ(made, 1);

    loadRouting(); // explicit reload makes the backends again
    EXPECT_EQ(made, 2);
    // The factory refers to made and argumentSeen, which end with this test, so it must not stay
    // registered.
    registerBackendFactory("test", {});
}

TEST_F(RoutingTest, SimulationIsLoadedWhenTheDescriptionAsksForIt)
{
    // This program does not link the simulation; routing loads it.
    describe("[LPT2]\nBase=0x278\nIrq=5\nBackend=sim\n[Bus]\nTiming=fast\n");
    outPort(0x27A, 0x06); // hold the controller in reset
    outPort(0x27A, 0x0C); // and release it
    outPort(0x278, 0x00); // latch the control register's address
    outPort(0x27A, 0x18);
    outPort(0x27A, 0x10);
    outPort(0x27A, 0x12);
    // The control values 0x12 and 0x13 differ in bit 0, which selects the half of the byte to be
    // read: first high, then low.
    const std::uint8_t high = inPort(0x279);
    outPort(0x27A, 0x13);
    const std::uint8_t low = inPort(0x279);
    outPort(0x27A, 0x10);
    // Status bits 3 to 5 become bits 0 to 2, and bit 7, which is inverted, becomes bit 3. So 0x80
    // gives 0 and 0x88 gives 1, together 0x01. A port that nobody answers reads 0xFF twice and
    // would give 0x77.
    auto nibble = [](std::uint8_t s) { return ((s >> 3) & 7) | ((s & 0x80) ? 0 : 8); };
    EXPECT_EQ(nibble(high) << 4 | nibble(low), 0x01); // Init after reset
    EXPECT_NE(backendAt(0x278), nullptr);
    EXPECT_EQ(unownedAccessCount(), 0u);
}

// Takes a moment per access and notes when it goes away during one.
class SlowBackend : public PortBackend {
public:
    explicit SlowBackend(std::atomic<int>& goneDuringAccess) : goneDuringAccess_(goneDuringAccess) {}
    ~SlowBackend() override
    {
        if (inside_.load() != 0)
            ++goneDuringAccess_;
    }
    std::uint8_t read(Register) override
    {
        // Spinning for 5 microseconds makes it likely that a replacement falls within an access.
        ++inside_;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
        while (std::chrono::steady_clock::now() < until) {
        }
        --inside_;
        return 0x5A;
    }
    void write(Register reg, std::uint8_t) override { read(reg); }
    void setInterruptHandler(std::function<void()>) override {}
    bool interruptAsserted() const override { return false; }

private:
    std::atomic<int>& goneDuringAccess_;
    // A count and not a flag, since several threads can be inside read() at once.
    std::atomic<int> inside_{0};
};

// Port accesses read the routing without a lock while another thread
// replaces the table: no access ever finds its backend gone, and every access
// reaches a backend.
TEST_F(RoutingTest, ReplacingTheTableNeverPullsABackendFromUnderAnAccess)
{
    describe("");
    std::atomic<int> goneDuringAccess{0};
    attachBackend(0x378, std::make_shared<SlowBackend>(goneDuringAccess));
    std::atomic<bool> done{false};
    std::atomic<int> missed{0};
    std::atomic<int> accesses{0};
    std::vector<std::thread> accessors;
    for (int t = 0; t < 3; ++t)
        accessors.emplace_back([&] {
            while (!done.load()) {
                // An access without a backend would read 0xFF, so any value but 0x5A counts as
                // missed.
                if (inPort(0x378) != 0x5A)
                    ++missed;
                ++accesses;
            }
        });
    // Replacements among a few thousand accesses, whatever the host's pace.
    for (int i = 0; i < 2000 || accesses.load() < 5000; ++i) {
        // Replacement i waits for at least i accesses, so the replacements cannot all be over
        // before the threads have started.
        while (accesses.load() < i)
            std::this_thread::yield();
        attachBackend(0x378, std::make_shared<SlowBackend>(goneDuringAccess));
    }
    done = true;
    for (auto& thread : accessors)
        thread.join();
    // Drops the routing while goneDuringAccess, which the backends hold by reference, still
    // exists.
    resetRouting();
    EXPECT_EQ(goneDuringAccess.load(), 0);
    EXPECT_EQ(missed.load(), 0);
}

} // namespace
} // namespace korvane::ports
