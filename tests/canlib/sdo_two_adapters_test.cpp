// Our client on LPT1 and our server on LPT2, on one simulated bus, through
// the library's exports and the driver: every transfer kind.

#include "bus_fixture.h"
#include "support/sdo_test_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <set>

namespace korvane::canlib::test {
namespace {

namespace fs = std::filesystem;

class TwoAdaptersTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        korvane::test::SdoTestStore::served = &data;
        openNode(2, 0x0100);
        openObject(kClientTx, 0x601, true);
        openObject(kClientRx, 0x581, false);
        openObject(kServerRx, 0x601, false);
        openObject(kServerTx, 0x581, true);
        tSDOchannel clientParam{kClientRx, kClientTx, 0x581, 0x601};
        tSDOchannel serverParam{kServerRx, kServerTx, 0x601, 0x581};
        ASSERT_EQ(library->OpenSDOchannel(1, &clientParam), 0);
        ASSERT_EQ(library->OpenSDOchannel(2, &serverParam), 0);
    }
    void TearDown() override
    {
        korvane::test::SdoTestStore::served = nullptr;
        BusTest::TearDown();
    }

    std::int32_t transfer(std::int32_t mux, std::int16_t type, std::int32_t* size, void* buffer,
                          const std::string& file = {})
    {
        const char* name = file.empty() ? nullptr : file.c_str();
        std::int32_t result = library->SDOclientHandler(1, mux, type, size, buffer, name);
        std::int32_t served = 0;
        // A guard against a hung transfer, not a speed check: a file of 65 KiB
        // takes many seconds on a loaded machine.
        const bool ended = eventually([&] {
            served = library->SDOserverHandler(2, korvane::test::SdoTestStore::callback);
            if (served != 0)
                return true;
            if (result == 0 && library->StatusSDOchannel(1, nullptr) != SDO_STATE_IDLE)
                result = library->SDOclientHandler(1, mux, type, size, buffer, name);
            return result != 0 || library->StatusSDOchannel(1, nullptr) == SDO_STATE_IDLE;
        }, std::chrono::seconds(180));
        EXPECT_TRUE(ended);
        EXPECT_EQ(served, 0);
        return result;
    }

    korvane::test::SdoTestStore data{100};
};

TEST_F(TwoAdaptersTest, ValuesAndMemory)
{
    std::int32_t size = 0x0BADCAFE;
    EXPECT_EQ(transfer(0x200001, SDO_DOWNLOAD_VALUE, &size, nullptr), SDO_OK);
    EXPECT_EQ(data.value, 0x0BADCAFEu);
    size = 0;
    EXPECT_EQ(transfer(0x200001, SDO_UPLOAD_VALUE, &size, nullptr), SDO_OK);
    EXPECT_EQ(size, 0x0BADCAFE);

    std::uint8_t out[100];
    for (int i = 0; i < 100; ++i)
        out[i] = static_cast<std::uint8_t>(7 * i + 3);
    size = sizeof out;
    EXPECT_EQ(transfer(0x200101, SDO_DOWNLOAD_BUFFER, &size, out), SDO_OK);
    EXPECT_EQ(std::memcmp(data.memory.data(), out, sizeof out), 0);
    std::uint8_t in[100]{};
    size = sizeof in;
    EXPECT_EQ(transfer(0x200101, SDO_UPLOAD_BUFFER, &size, in), SDO_OK);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);

    size = 0;
    EXPECT_EQ(transfer(0x300001, SDO_UPLOAD_VALUE, &size, nullptr), SDO_ERR_ABORTED);
    tSDOchannelStat stat{};
    library->StatusSDOchannel(1, &stat);
    EXPECT_EQ(stat.abortCode, 0x06020000u);
}

TEST_F(TwoAdaptersTest, FileLargerThan64KiBBothWays)
{
    std::string bytes(65 * 1024 + 77, '\0');
    std::mt19937 random(11);
    for (char& b : bytes)
        b = static_cast<char>(random());
    const fs::path source = env.root() / "source.bin";
    const fs::path onServer = env.root() / "server.bin";
    const fs::path back = env.root() / "back.bin";
    std::ofstream(source, std::ios::binary) << bytes;

    data.fileName = onServer.string();
    std::int32_t size = 0;
    EXPECT_EQ(transfer(0x1F5001, SDO_DOWNLOAD_FILE, &size, nullptr, source.string()), SDO_OK);
    EXPECT_EQ(korvane::test::readTextFile(onServer), bytes);
    EXPECT_EQ(transfer(0x1F5001, SDO_UPLOAD_FILE, &size, nullptr, back.string()), SDO_OK);
    EXPECT_EQ(korvane::test::readTextFile(back), bytes);
}

TEST_F(TwoAdaptersTest, RandomFramesFromAThirdStationNeverPassAsData)
{
    // A third station on the bus sends seeded random answers to the client and
    // random requests to the server while values go back and forth. Its
    // answers never fit the running transfer (so the protocol obliges the
    // client to refuse them); its requests name objects the server does not
    // have. A transfer may fail, but one that succeeds carries the true value.
    const std::set<std::int32_t> clientResults = {SDO_OK,         SDO_ERR_MODE,  SDO_ERR_TOGGLE, SDO_ERR_COMMAND,
                                                  SDO_ERR_ABORTED, SDO_ERR_INDEX, SDO_ERR_LENGTH};
    const std::set<std::int32_t> serverResults = {SDO_OK, SDO_ERR_TOGGLE, SDO_ERR_COMMAND, SDO_ERR_ABORTED,
                                                  SDO_ERR_LENGTH};
    std::mt19937 rng(20261214);
    const auto noise = [&](std::uint32_t id, std::uint32_t runningMux) {
        Frame f;
        for (auto& b : f)
            b = static_cast<std::uint8_t>(rng());
        f[0] = static_cast<std::uint8_t>((f[0] & 0x1F) | ((rng() % 5) << 5));
        const std::uint32_t wire = ((runningMux & 0xFF) << 16) | (runningMux >> 8);
        if (id == 0x581 && rng() % 2) { // the running transfer's multiplexor, on a segment answer
            f[0] = static_cast<std::uint8_t>((f[0] & 0x1F) | ((rng() % 2) << 5));
            std::memcpy(&f[1], &wire, 3);
        }
        if (id == 0x601)
            f[2] = static_cast<std::uint8_t>(0x30 | (f[2] & 0x0F)); // objects 0x30xx: not on the server
        tapSend(id, f);
    };
    int successes = 0;
    for (int n = 0; n < 400; ++n) {
        SCOPED_TRACE(n);
        const bool upload = rng() % 2;
        const auto mux = static_cast<std::int32_t>(0x200000 + (rng() % 0x100));
        const auto value = static_cast<std::int32_t>(rng());
        std::int32_t size = upload ? 0 : value;
        // About one transfer in three meets noise. The station never sends
        // at the same moment as an adapter with the same identifier: on a
        // real bus that is a bit error, not a frame.
        for (unsigned i = rng() % 6; i > 3; --i)
            noise(0x601, static_cast<std::uint32_t>(mux));
        std::int32_t result =
            library->SDOclientHandler(1, mux, upload ? SDO_UPLOAD_VALUE : SDO_DOWNLOAD_VALUE, &size, nullptr, nullptr);
        ASSERT_TRUE(settled());
        for (unsigned i = rng() % 6; i > 3; --i)
            noise(0x581, static_cast<std::uint32_t>(mux));
        const bool ended = eventually([&] {
            const std::int32_t served = library->SDOserverHandler(2, korvane::test::SdoTestStore::callback);
            EXPECT_TRUE(serverResults.count(served)) << served;
            if (result == 0 && library->StatusSDOchannel(1, nullptr) != SDO_STATE_IDLE)
                result = library->SDOclientHandler(1, mux, upload ? SDO_UPLOAD_VALUE : SDO_DOWNLOAD_VALUE, &size,
                                                   nullptr, nullptr);
            return result != 0 || library->StatusSDOchannel(1, nullptr) == SDO_STATE_IDLE;
        }, std::chrono::seconds(180));
        ASSERT_TRUE(ended);
        EXPECT_TRUE(clientResults.count(result)) << result;
        if (result == SDO_OK) {
            ++successes;
            if (upload)
                EXPECT_EQ(static_cast<std::uint32_t>(size), data.value);
            else
                EXPECT_EQ(data.value, static_cast<std::uint32_t>(value));
        }
        // Whatever is still on its way is served before the next transfer, and
        // the server's late answers reach the client's FIFO before its next
        // start drains it: a late "download done" for the same object would
        // complete the next download before the server has its value.
        ASSERT_TRUE(settled());
        for (int i = 0; i < 8; ++i)
            library->SDOserverHandler(2, korvane::test::SdoTestStore::callback);
        ASSERT_TRUE(settled());
    }
    EXPECT_GT(successes, 100);
}

} // namespace
} // namespace korvane::canlib::test
