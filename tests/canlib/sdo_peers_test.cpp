// Our client against our server, each with its own channel table, over CAN
// objects in memory: every transfer kind end to end.

#include "canlib/sdo_engine.h"
#include "scripted_can.h"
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

struct Store {
    std::uint32_t value = 0;
    std::uint8_t memory[64]{};
    std::string fileName;
    std::vector<std::int32_t> notified;
};
Store* store = nullptr;

std::int32_t storeCallback(std::int32_t mux, std::int32_t direction, std::int32_t* count, void** memory,
                           char* fileName)
{
    if (!memory) {
        store->notified.push_back(*count);
        return 0;
    }
    switch (mux >> 8) {
    case 0x2000: // a value
        if (direction == 0)
            store->value = static_cast<std::uint32_t>(*count);
        else
            *count = static_cast<std::int32_t>(store->value);
        return 0;
    case 0x2001: // memory
        *memory = store->memory;
        *count = sizeof store->memory;
        return 0;
    case 0x1F50: // a file
        std::strncpy(fileName, store->fileName.c_str(), 255);
        return 0;
    default:
        return 0x06020000;
    }
}

class SdoPeersTest : public korvane::test::IsolatedTest {
protected:
    void SetUp() override
    {
        store = &data;
        can.listen(2, 0x581); // client receive object
        can.listen(4, 0x601); // server receive object
        tSDOchannel clientParam{2, 1, 0x581, 0x601};
        tSDOchannel serverParam{4, 3, 0x601, 0x581};
        ASSERT_EQ(client.open(1, &clientParam), SDO_OK);
        ASSERT_EQ(server.open(1, &serverParam), SDO_OK);
    }
    void TearDown() override { store = nullptr; }

    // Polls both sides until the client is idle; the client's last result.
    std::int32_t transfer(std::int32_t mux, std::int16_t type, std::int32_t* size, void* buffer,
                          const char* file = nullptr)
    {
        std::int32_t result = client.client(1, mux, type, size, buffer, file);
        for (int step = 0; result == SDO_OK && client.status(1, nullptr) != SDO_STATE_IDLE; ++step) {
            if (step > 100000)
                return -9999;
            EXPECT_EQ(server.server(1, storeCallback), SDO_OK);
            result = client.client(1, mux, type, size, buffer, file);
        }
        return result;
    }

    ScriptedCan can;
    SdoEngine client{can};
    SdoEngine server{can};
    Store data;
};

TEST_F(SdoPeersTest, ValuesAndMemory)
{
    std::int32_t size = 0x0BADCAFE;
    EXPECT_EQ(transfer(0x200001, SDO_DOWNLOAD_VALUE, &size, nullptr), SDO_OK);
    EXPECT_EQ(data.value, 0x0BADCAFEu);
    size = 0;
    EXPECT_EQ(transfer(0x200001, SDO_UPLOAD_VALUE, &size, nullptr), SDO_OK);
    EXPECT_EQ(size, 0x0BADCAFE);

    std::uint8_t out[50];
    for (int i = 0; i < 50; ++i)
        out[i] = static_cast<std::uint8_t>(3 * i + 1);
    size = sizeof out;
    EXPECT_EQ(transfer(0x200101, SDO_DOWNLOAD_BUFFER, &size, out), SDO_OK);
    EXPECT_EQ(std::memcmp(data.memory, out, sizeof out), 0);
    EXPECT_EQ(data.notified, std::vector<std::int32_t>{50});

    std::uint8_t in[64]{};
    size = sizeof in;
    EXPECT_EQ(transfer(0x200101, SDO_UPLOAD_BUFFER, &size, in), SDO_OK);
    EXPECT_EQ(std::memcmp(in, data.memory, sizeof in), 0);

    size = 0;
    EXPECT_EQ(transfer(0x300001, SDO_UPLOAD_VALUE, &size, nullptr), SDO_ERR_ABORTED);
    tSDOchannelStat s{};
    client.status(1, &s);
    EXPECT_EQ(s.abortCode, 0x06020000u);
}

TEST_F(SdoPeersTest, FilesLargerThan64KiB)
{
    std::vector<char> bytes(70001);
    std::mt19937 random(7);
    for (char& b : bytes)
        b = static_cast<char>(random());
    const fs::path source = env.root() / "source.bin";
    const fs::path onDevice = env.root() / "device.bin";
    const fs::path back = env.root() / "back.bin";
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
