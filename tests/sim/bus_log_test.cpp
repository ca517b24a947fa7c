// The bus log: candump log lines, and a file that stops growing at its limit.
#include "sim/bus_log.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::sim {
namespace {

using namespace std::chrono_literals;

// All eight data bytes are filled whatever the DLC, so a formatter that prints too many or too few
// shows up in the expected text.
CanFrame frameOf(std::uint32_t id, bool extended, bool remote, std::uint8_t dlc)
{
    CanFrame f;
    f.id = id;
    f.extended = extended;
    f.remote = remote;
    f.dlc = dlc;
    f.data = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    return f;
}

TEST(BusLogTest, FramesAsCandumpLogLines)
{
    struct Case {
        CanFrame frame;
        platform::Nanoseconds time;
        const char* line;
    };
    // The first case shows that time is cut, not rounded, to microseconds: 480 us and 999 ns print
    // as .000480. The extended identifier 0x1F is padded to eight digits, which is what tells it
    // from a standard one.
    const Case cases[] = {
        {frameOf(0x601, false, false, 8), 12s + 480us + 999ns, "(12.000480) can0 601#0123456789ABCDEF"},
        {frameOf(0x000, false, false, 2), 0ns, "(0.000000) can0 000#0123"},
        {frameOf(0x7FF, false, false, 0), 1s, "(1.000000) can0 7FF#"},
        {frameOf(0x701, false, true, 1), 3600s + 1us, "(3600.000001) can0 701#R"},
        {frameOf(0x18FF0101, true, false, 3), 5ms, "(0.005000) can0 18FF0101#012345"},
        {frameOf(0x1F, true, true, 0), 5ms, "(0.005000) can0 0000001F#R"},
        // A DLC above 8 carries 8 bytes on the wire.
        {frameOf(0x123, false, false, 15), 2s, "(2.000000) can0 123#0123456789ABCDEF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(candumpLine(c.frame, c.time), c.line);
}

TEST(BusLogTest, StopsAtItsLimitWithWholeLines)
{
    test::TestEnvironment env;
    const auto file = env.root() / "bus.log";
    const CanFrame frame = frameOf(0x181, false, false, 8);
    const std::string line = candumpLine(frame, 1s) + "\n";
    {
        // The limit is three and a half lines, so a fourth line would fit only in part. Ten writes
        // must leave exactly three whole lines. The inner scope destroys the log before the file
        // is read.
        BusLog log(file, 3 * line.size() + line.size() / 2);
        ASSERT_TRUE(log.isOpen()) << log.error();
        for (int i = 0; i < 10; ++i)
            log.write(frame, 1s);
    }
    EXPECT_EQ(test::readTextFile(file), line + line + line);

    // The parent folders do not exist, so opening fails. The object must still be usable, with an
    // error text and a harmless write.
    BusLog nowhere(env.root() / "no" / "such" / "folder" / "bus.log", 1 << 20);
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_FALSE(nowhere.error().empty());
    nowhere.write(frame, 1s); // does nothing
}

} // namespace
} // namespace korvane::sim
