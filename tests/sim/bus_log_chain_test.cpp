// The bus log of a run: two SDO reads through the whole chain (library,
// kernel, driver, adapter, bus) to a simulated module, read back as candump
// log lines.
#include "../canlib/tavlink32_library.h"

#include "support/simulated_chain.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>

namespace korvane::test {
namespace {

using canlib::test::Tavlink32Library;
using namespace std::chrono_literals;

struct LogLine {
    double time;
    std::uint32_t id;
    std::string data;
};

// A row that does not match adds a test failure and is skipped, so parsing goes on and one run
// reports every bad row. Blank rows count as bad too.
std::vector<LogLine> parseCandumpLog(const std::string& text)
{
    // The identifier must have exactly three or eight digits, and data must come as whole byte
    // pairs, at most eight of them. "601#123" is therefore rejected, while "601#" passes as a
    // frame without data.
    static const std::regex line(R"(\((\d+)\.(\d{6})\) can0 ([0-9A-F]{3}|[0-9A-F]{8})#(R|(?:[0-9A-F]{2}){0,8}))");
    std::vector<LogLine> out;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        std::smatch m;
        if (!std::regex_match(row, m, line)) {
            ADD_FAILURE() << "not a candump log line: \"" << row << "\"";
            continue;
        }
        // The pattern guarantees six fraction digits, so dividing by 1e6 is exact in scale:
        // "(12.000480)" becomes 12 + 480 / 1e6 = 12.00048 seconds.
        out.push_back({std::stod(m[1].str()) + std::stod(m[2].str()) / 1e6,
                       static_cast<std::uint32_t>(std::stoul(m[3].str(), nullptr, 16)), m[4].str()});
    }
    return out;
}

// The digits are upper case because the results are compared as text with the log's data field.
// The count must not exceed 8, the size of the array.
std::string hex(const std::array<std::uint8_t, 8>& bytes, std::size_t count)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

class BusLogChainTest : public IsolatedTest {};

TEST_F(BusLogChainTest, AnSdoExchangeIsLoggedAsCandumpLines)
{
    ModuleDescription module;
    module.options = {"LatencyMs=2"};
    auto chain = std::make_unique<SimulatedChain>(env, ChainDescription{.modules = {module}, .bus = {"Log=bus.log"}});
    auto library = std::make_unique<Tavlink32Library>();
    ASSERT_TRUE(library->loaded()) << library->error;

    tCANnode node{0, 1, 0, 0, 12, 1, 0, 2}; // 500 kbit/s, interrupt mode
    tCANobj request{0x601, 8, 0, 1, 1, 1, 16, 0};
    tCANobj answer{0x581, 8, 0, 0, 1, 0, 16, 0};
    tSDOchannel channel{2, 1, 0x581, 0x601};
    ASSERT_EQ(library->OpenCANnode(1, &node), 0);
    ASSERT_EQ(library->OpenCANobj(1, &request), 0);
    ASSERT_EQ(library->OpenCANobj(2, &answer), 0);
    ASSERT_EQ(library->OpenSDOchannel(1, &channel), 0);
    chain->settle();
    // This empties the recorded wire only. The log file keeps what was written before, which is
    // why the checks below take its last four lines.
    chain->clearWire();

    // Repeats the same upload call, advancing the simulation by 500 us between calls, until the
    // channel reports idle. The limit of 200 steps allows 100 ms of simulated time. An error
    // result ends the loop early and returns whatever value holds by then.
    const auto read = [&](std::int32_t mux) {
        std::int32_t value = 0;
        for (int step = 0; step < 200; ++step) {
            const std::int32_t result = library->SDOclientHandler(1, mux, SDO_UPLOAD_VALUE, &value, nullptr, nullptr);
            EXPECT_EQ(result, SDO_OK);
            if (result != SDO_OK || library->StatusSDOchannel(1, nullptr) == SDO_STATE_IDLE)
                return value;
            chain->step(500us);
        }
        ADD_FAILURE() << "the read did not end";
        return value;
    };
    const std::int32_t deviceType = read(0x100000);
    chain->step(10ms);
    const std::int32_t errorRegister = read(0x100100);

    // The entries must be fetched before the chain that supplies them is destroyed below.
    std::vector<WireEntry> wire = chain->wire();
    library.reset();
    chain.reset(); // the log is complete once the simulation is gone
    const std::vector<LogLine> log = parseCandumpLog(readTextFile(env.root() / "bus.log"));

    // Everything since the adapter opened, the exchange last.
    ASSERT_GE(log.size(), 4u);
    ASSERT_EQ(wire.size(), 4u);
    const std::vector<LogLine> exchange(log.end() - 4, log.end());
    const std::uint32_t ids[] = {0x601, 0x581, 0x601, 0x581};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(exchange[i].id, ids[i]) << i;
        EXPECT_EQ(exchange[i].data, hex(wire[i].frame.data, wire[i].frame.dataBytes())) << i;
    }
    // The mux carries the index above an 8-bit subindex: 0x100000 is index 0x1000, subindex 0. The
    // index travels low byte first, so the request reads 40, 00 10, 00 and four unused bytes.
    EXPECT_EQ(exchange[0].data, "4000100000000000");
    EXPECT_EQ(exchange[2].data, "4001100000000000");
    std::array<std::uint8_t, 8> value{};
    for (int i = 0; i < 4; ++i)
        value[i] = static_cast<std::uint8_t>(deviceType >> (8 * i));
    // 43 announces an expedited answer with four data bytes. The 4F further down marks three of
    // the four as unused, so only one byte is compared there.
    EXPECT_EQ(exchange[1].data.substr(0, 8), "43001000");
    EXPECT_EQ(exchange[1].data.substr(8, 8), hex(value, 4));
    EXPECT_EQ(exchange[3].data.substr(0, 8), "4F011000");
    EXPECT_EQ(std::stoul(exchange[3].data.substr(8, 2), nullptr, 16), static_cast<unsigned>(errorRegister & 0xFF));

    for (std::size_t i = 1; i < log.size(); ++i)
        EXPECT_LE(log[i - 1].time, log[i].time) << i;
    // The module answers 2 ms after each request; the second read came 10 ms later.
    EXPECT_NEAR(exchange[1].time - exchange[0].time, 0.002, 0.0006);
    // Only a lower bound, since the polling steps inside the first read add to the 10 ms pause.
    EXPECT_GT(exchange[2].time - exchange[1].time, 0.009);
    EXPECT_NEAR(exchange[3].time - exchange[2].time, 0.002, 0.0006);
}

} // namespace
} // namespace korvane::test
