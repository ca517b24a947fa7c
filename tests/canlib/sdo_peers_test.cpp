// Our client against our server, each with its own channel table, over CAN
// objects in memory: every transfer kind end to end.

#include "canlib/sdo_engine.h"
#include "scripted_can.h"
#include "support/sdo_test_store.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace korvane::canlib::test {
namespace {

namespace fs = std::filesystem;

// One ScriptedCan connects both engines. The client sends requests as 0x601 from object 1 and
// object 4 takes them for the server; the server answers as 0x581 from object 3 and object 2 takes
// that for the client. Both sides use channel 1, which works because each engine keeps its own
// channel table.
class SdoPeersTest : public korvane::test::IsolatedTest {
protected:
    void SetUp() override
    {
        // The callback is a plain function without a context argument, so it finds the store
        // through this static pointer. TearDown clears it before the store goes away.
        korvane::test::SdoTestStore::served = &data;
        can.listen(2, 0x581); // client receive object
        can.listen(4, 0x601); // server receive object
        tSDOchannel clientParam{2, 1, 0x581, 0x601};
        tSDOchannel serverParam{4, 3, 0x601, 0x581};
        ASSERT_EQ(client.open(1, &clientParam), SDO_OK);
        ASSERT_EQ(server.open(1, &serverParam), SDO_OK);
    }
    void TearDown() override { korvane::test::SdoTestStore::served = nullptr; }

    // Polls both sides until the client is idle; the client's last result.
    std::int32_t transfer(std::int32_t mux, std::int16_t type, std::int32_t* size, void* buffer,
                          const char* file = nullptr)
    {
        // The first call starts the transfer; the same call with the same arguments then moves it
        // on. In each round the server goes first, because a request is already waiting for it.
        std::int32_t result = client.client(1, mux, type, size, buffer, file);
        for (int step = 0; result == SDO_OK && client.status(1, nullptr) != SDO_STATE_IDLE; ++step) {
            // Turns a transfer that never ends into a failure. The 70001-byte file needs 10001
            // segments of up to 7 bytes, far below the limit.
            if (step > 100000)
                return -9999;
            EXPECT_EQ(server.server(1, korvane::test::SdoTestStore::callback), SDO_OK);
            result = client.client(1, mux, type, size, buffer, file);
        }
        return result;
    }

    ScriptedCan can;
    SdoEngine client{can};
    SdoEngine server{can};
    korvane::test::SdoTestStore data{64};
};

TEST_F(SdoPeersTest, ValuesAndMemory)
{
    std::int32_t size = 0x0BADCAFE;
    EXPECT_EQ(transfer(0x200001, SDO_DOWNLOAD_VALUE, &size, nullptr), SDO_OK);
    EXPECT_EQ(data.value, 0x0BADCAFEu);
    // Cleared so that the value checked below must come from the server and not from the download.
    size = 0;
    EXPECT_EQ(transfer(0x200001, SDO_UPLOAD_VALUE, &size, nullptr), SDO_OK);
    EXPECT_EQ(size, 0x0BADCAFE);

    std::uint8_t out[50];
    for (int i = 0; i < 50; ++i)
        out[i] = static_cast<std::uint8_t>(3 * i + 1);
    size = sizeof out;
    EXPECT_EQ(transfer(0x200101, SDO_DOWNLOAD_BUFFER, &size, out), SDO_OK);
    EXPECT_EQ(std::memcmp(data.memory.data(), out, sizeof out), 0);
    EXPECT_EQ(data.notified, std::vector<std::int32_t>{50});

    std::uint8_t in[64]{};
    // All 64 bytes are compared, so the 14 behind the downloaded 50 must arrive as well.
    size = sizeof in;
    EXPECT_EQ(transfer(0x200101, SDO_UPLOAD_BUFFER, &size, in), SDO_OK);
    EXPECT_EQ(std::memcmp(in, data.memory.data(), sizeof in), 0);

    size = 0;
    // The client's result only says that the transfer was aborted; the server's reason has to be
    // fetched from the channel status.
    EXPECT_EQ(transfer(0x300001, SDO_UPLOAD_VALUE, &size, nullptr), SDO_ERR_ABORTED);
    tSDOchannelStat s{};
    client.status(1, &s);
    EXPECT_EQ(s.abortCode, 0x06020000u);
}

TEST_F(SdoPeersTest, FilesLargerThan64KiB)
{
    // More than 65536 bytes, and 7 x 10000 + 1, so the last segment carries a single byte.
    std::vector<char> bytes(70001);
    std::mt19937 random(7);
    for (char& b : bytes)
        b = static_cast<char>(random());
    const fs::path source = env.root() / "source.bin";
    const fs::path onDevice = env.root() / "device.bin";
    const fs::path back = env.root() / "back.bin";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // client opens it.
    std::ofstream(source, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    data.fileName = onDevice.string();
    std::int32_t size = 0;
    EXPECT_EQ(transfer(0x1F5001, SDO_DOWNLOAD_FILE, &size, nullptr, source.string().c_str()), SDO_OK);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(korvane::test::readTextFile(onDevice), std::string(bytes.begin(), bytes.end()));

    EXPECT_EQ(transfer(0x1F5001, SDO_UPLOAD_FILE, &size, nullptr, back.string().c_str()), SDO_OK);
    EXPECT_EQ(korvane::test::readTextFile(back), std::string(bytes.begin(), bytes.end()));
}

} // namespace
} // namespace korvane::canlib::test
