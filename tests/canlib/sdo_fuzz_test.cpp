// Seeded random traffic against the SDO client and server, over CAN objects
// in memory. Two kinds of run:
// - our client against our server, with faults put into the answers or the
//   requests that the protocol obliges the receiver to refuse: such a transfer
//   must fail, every other one must succeed with exactly the data sent;
// - random frames to a client in a transfer and random requests to a server:
//   no result outside the documented ones, no write beyond the memory given,
//   and a value read succeeds only on an answer that carries it.

#include "canlib/sdo_engine.h"
#include "scripted_can.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace korvane::canlib::test {
namespace {

constexpr std::int16_t kClientTx = 1;
constexpr std::int16_t kClientRx = 2;
constexpr std::int16_t kServerTx = 3;
constexpr std::int16_t kServerRx = 4;
constexpr std::uint8_t kCanary = 0xC5;
constexpr std::size_t kRoom = 48;   // memory offered for a buffer, then a guard of canaries
constexpr std::size_t kGuard = 16;

const std::uint32_t kSeeds[] = {1, 20261214, 0xC0FFEE};

// The memory of one side of a transfer, with canaries behind the offered room.
struct GuardedMemory {
    std::uint8_t bytes[kRoom + kGuard];
    GuardedMemory() { std::memset(bytes, kCanary, sizeof bytes); }
    bool guardIntact() const
    {
        return std::all_of(bytes + kRoom, bytes + kRoom + kGuard, [](std::uint8_t b) { return b == kCanary; });
    }
};

// What the server callback serves and receives in the current transfer.
struct ServedObject {
    bool value = true;                 // a value (expedited) or a buffer
    std::uint32_t number = 0;          // the value to read
    std::vector<std::uint8_t> data;    // the buffer to read
    GuardedMemory sink;                // where a buffer download goes
    std::uint32_t written = 0;         // the value a value download wrote
    std::vector<std::int32_t> ended;   // counts of the end notifications
};
ServedObject* served = nullptr;

std::int32_t serveCallback(std::int32_t, std::int32_t direction, std::int32_t* count, void** memory, char*)
{
    if (!memory) {
        served->ended.push_back(*count);
        return 0;
    }
    if (direction == 1) {
        if (served->value) {
            *count = static_cast<std::int32_t>(served->number);
        } else {
            *memory = served->data.data();
            *count = static_cast<std::int32_t>(served->data.size());
        }
    } else if (served->value) {
        served->written = static_cast<std::uint32_t>(*count);
    } else {
        *memory = served->sink.bytes;
        *count = static_cast<std::int32_t>(kRoom);
    }
    return 0;
}

Frame randomFrame(std::mt19937& rng)
{
    Frame f;
    for (auto& b : f)
        b = static_cast<std::uint8_t>(rng());
    return f;
}

std::uint32_t wireMuxOfFrame(const Frame& f)
{
    return f[1] | (f[2] << 8) | (f[3] << 16);
}

// Index low, index high, subindex of a multiplexor index x 256 + subindex.
std::uint32_t wireMuxOf(std::uint32_t mux)
{
    return ((mux & 0xFF) << 16) | ((mux >> 8) & 0xFFFF);
}

class SdoFuzzTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = &object;
        tSDOchannel clientParam{kClientRx, kClientTx, 0x581, 0x601};
        tSDOchannel serverParam{kServerRx, kServerTx, 0x601, 0x581};
        ASSERT_EQ(client.open(1, &clientParam), SDO_OK);
        ASSERT_EQ(server.open(1, &serverParam), SDO_OK);
    }
    void TearDown() override { served = nullptr; }

    // Frames a side sent since the last look.
    static std::vector<Frame> newFrames(ScriptedCan& can, std::size_t& seen)
    {
        std::vector<Frame> frames;
        for (; seen < can.sent.size(); ++seen)
            frames.push_back(can.sent[seen].data());
        return frames;
    }
    void toServer(const Frame& f)
    {
        serverCan.push(kServerRx, f);
        const std::int32_t result = server.server(1, serveCallback);
        serverResults.insert(result);
        ++frames;
    }
    void toClient(const Frame& f)
    {
        clientCan.push(kClientRx, f);
        ++frames;
    }

    ScriptedCan clientCan, serverCan;
    SdoEngine client{clientCan}, server{serverCan};
    std::size_t clientSeen = 0, serverSeen = 0;
    ServedObject object;
    std::set<std::int32_t> serverResults;
    int frames = 0;
};

enum class Fault { None, Specifier, Toggle, Multiplexor, LateAnswer, ServerSpecifier, ServerToggle, TooMuchData };

// A transfer of our client with our server; a fault spoils one frame of it.
struct Transfer {
    std::int16_t type;
    std::uint32_t mux;
    Fault fault;
    int faultAt; // the how-manieth frame of the side that gets the fault
};

TEST_F(SdoFuzzTest, FaultsTheProtocolMustRefuseNeverPassAndCleanTransfersCarryTheirData)
{
    for (const std::uint32_t seed : kSeeds) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::vector<Frame> earlierAnswers;
        for (int n = 0; n < 400; ++n) {
            const std::int16_t types[] = {SDO_UPLOAD_VALUE, SDO_UPLOAD_BUFFER, SDO_DOWNLOAD_VALUE, SDO_DOWNLOAD_BUFFER};
            // Every transfer has its own multiplexor, so a late answer never fits the next one.
            const Transfer t{types[rng() % 4], 0x200000u + (static_cast<std::uint32_t>(n) << 8) + (seed & 0xFF),
                             static_cast<Fault>(rng() % 8), static_cast<int>(rng() % 4)};
            SCOPED_TRACE(n);
            const bool upload = t.type > 0;
            object = {};
            object.value = t.type == SDO_UPLOAD_VALUE || t.type == SDO_DOWNLOAD_VALUE;
            object.number = static_cast<std::uint32_t>(rng());
            object.data.resize(1 + rng() % 40); // a buffer of no bytes is served as a value
            for (auto& b : object.data)
                b = static_cast<std::uint8_t>(rng());

            GuardedMemory buffer;
            std::vector<std::uint8_t> toSend(rng() % 41);
            for (auto& b : toSend)
                b = static_cast<std::uint8_t>(rng());
            std::copy(toSend.begin(), toSend.end(), buffer.bytes);
            const auto value = static_cast<std::int32_t>(rng());
            std::int32_t size = t.type == SDO_UPLOAD_BUFFER    ? static_cast<std::int32_t>(kRoom)
                                : t.type == SDO_DOWNLOAD_VALUE ? value
                                : t.type == SDO_DOWNLOAD_BUFFER ? static_cast<std::int32_t>(toSend.size())
                                                                : 0;

            bool spoiled = false;
            int answers = 0, requests = 0;
            std::int32_t result = client.client(1, static_cast<std::int32_t>(t.mux), t.type, &size, buffer.bytes, nullptr);
            if (t.fault == Fault::LateAnswer && !earlierAnswers.empty()) {
                toClient(earlierAnswers[rng() % earlierAnswers.size()]);
                spoiled = true;
            }
            for (int step = 0; result == SDO_OK && client.status(1, nullptr) != SDO_STATE_IDLE; ++step) {
                ASSERT_LT(step, 100) << "the transfer never ended";
                for (Frame f : newFrames(clientCan, clientSeen)) {
                    const bool chosen = requests++ == t.faultAt || t.fault == Fault::TooMuchData;
                    if (chosen && !spoiled && f[0] >> 5 != 4) {
                        const bool segment = (f[0] >> 5) == 0 || (f[0] >> 5) == 3;
                        if (t.fault == Fault::ServerSpecifier && requests > 1) {
                            f[0] = static_cast<std::uint8_t>((f[0] & 0x1F) | ((((f[0] >> 5) + 1 + rng() % 3) & 3) << 5));
                            spoiled = true;
                        } else if (t.fault == Fault::ServerToggle && segment) {
                            f[0] ^= 0x10;
                            spoiled = true;
                        } else if (t.fault == Fault::TooMuchData && (f[0] >> 5) == 0 && (f[0] & 0x01)
                                   && ((f[0] >> 1) & 7) > 0) {
                            f[0] = static_cast<std::uint8_t>(f[0] & 0xF1); // claims 7 bytes in the last segment
                            spoiled = true;
                        }
                    }
                    toServer(f);
                }
                for (Frame f : newFrames(serverCan, serverSeen)) {
                    earlierAnswers.push_back(f);
                    const std::uint8_t command = f[0] >> 5;
                    const bool initiate = upload ? command == 2 : command == 3;
                    if (answers++ == t.faultAt && !spoiled && command != 4) {
                        if (t.fault == Fault::Specifier) {
                            f[0] = static_cast<std::uint8_t>((f[0] & 0x1F) | (((command + 1 + rng() % 7) & 7) << 5));
                            spoiled = true;
                        } else if (t.fault == Fault::Toggle && !initiate) {
                            f[0] ^= 0x10;
                            spoiled = true;
                        } else if (t.fault == Fault::Multiplexor && initiate) {
                            f[1 + rng() % 3] ^= static_cast<std::uint8_t>(1 + rng() % 255);
                            spoiled = true;
                        }
                    }
                    toClient(f);
                }
                result = client.client(1, static_cast<std::int32_t>(t.mux), t.type, &size, buffer.bytes, nullptr);
            }
            // The program gives up a failed transfer with an abort of its own (a
            // spoiled frame may have hidden the failure from the server), and
            // the server drops the transfer.
            if (result != SDO_OK) {
                std::int32_t code = 0x0000000A;
                client.client(1, static_cast<std::int32_t>(t.mux), SDO_SEND_ABORT, &code, nullptr, nullptr);
            }
            for (const Frame& f : newFrames(clientCan, clientSeen))
                toServer(f);
            newFrames(serverCan, serverSeen);

            EXPECT_EQ(client.status(1, nullptr), SDO_STATE_IDLE);
            EXPECT_TRUE(buffer.guardIntact());
            EXPECT_TRUE(object.sink.guardIntact());
            if (spoiled) {
                EXPECT_NE(result, SDO_OK) << "a spoiled transfer passed, fault " << static_cast<int>(t.fault);
                continue;
            }
            ASSERT_EQ(result, SDO_OK) << "fault " << static_cast<int>(t.fault);
            switch (t.type) {
            case SDO_UPLOAD_VALUE:
                EXPECT_EQ(static_cast<std::uint32_t>(size), object.number);
                break;
            case SDO_UPLOAD_BUFFER:
                EXPECT_EQ(std::vector<std::uint8_t>(buffer.bytes, buffer.bytes + object.data.size()), object.data);
                break;
            case SDO_DOWNLOAD_VALUE:
                EXPECT_EQ(object.written, static_cast<std::uint32_t>(value));
                break;
            default:
                ASSERT_EQ(object.ended.size(), 1u);
                EXPECT_EQ(object.ended[0], static_cast<std::int32_t>(toSend.size()));
                EXPECT_EQ(std::vector<std::uint8_t>(object.sink.bytes, object.sink.bytes + toSend.size()), toSend);
            }
        }
    }
    EXPECT_GT(frames, 4000);
    for (const std::int32_t result : serverResults)
        EXPECT_TRUE(result == SDO_OK || result == SDO_ERR_TOGGLE || result == SDO_ERR_COMMAND
                    || result == SDO_ERR_ABORTED || result == SDO_ERR_LENGTH)
            << result;
}

TEST_F(SdoFuzzTest, RandomAnswersAndRequestsBreakNothing)
{
    const std::set<std::int32_t> clientResults = {SDO_OK,         SDO_ERR_MODE,  SDO_ERR_TOGGLE, SDO_ERR_COMMAND,
                                                  SDO_ERR_ABORTED, SDO_ERR_INDEX, SDO_ERR_LENGTH};
    const std::set<std::int32_t> serverResultsAllowed = {SDO_OK, SDO_ERR_TOGGLE, SDO_ERR_COMMAND, SDO_ERR_ABORTED,
                                                         SDO_ERR_LENGTH};
    for (const std::uint32_t seed : kSeeds) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Random answers to the client, in transfers of every kind and capacity.
        for (int n = 0; n < 300; ++n) {
            const std::int16_t types[] = {SDO_UPLOAD_VALUE, SDO_UPLOAD_BUFFER, SDO_DOWNLOAD_VALUE, SDO_DOWNLOAD_BUFFER};
            const std::int16_t type = types[rng() % 4];
            const auto mux = static_cast<std::int32_t>(0x200000 + rng() % 4);
            GuardedMemory buffer;
            const auto capacity = static_cast<std::int32_t>(rng() % (kRoom + 1));
            std::int32_t size = capacity;
            std::int32_t result = client.client(1, mux, type, &size, buffer.bytes, nullptr);
            for (int i = 0; i < 12 && result == SDO_OK && client.status(1, nullptr) != SDO_STATE_IDLE; ++i) {
                Frame f = randomFrame(rng);
                f[0] = static_cast<std::uint8_t>((f[0] & 0x1F) | ((rng() % 5) << 5)); // mostly known specifiers
                if (rng() % 2)
                    std::memcpy(f.data() + 1, &clientCan.sent.back().msg.data[1], 3);
                toClient(f);
                result = client.client(1, mux, type, &size, buffer.bytes, nullptr);
                if (type == SDO_UPLOAD_VALUE && result == SDO_OK && client.status(1, nullptr) == SDO_STATE_IDLE) {
                    // Done: only an expedited initiate answer for this multiplexor may end a value read.
                    EXPECT_EQ(f[0] >> 5, 2);
                    EXPECT_TRUE(f[0] & 0x02);
                    EXPECT_EQ(wireMuxOfFrame(f), wireMuxOf(static_cast<std::uint32_t>(mux)));
                    EXPECT_EQ(static_cast<std::uint32_t>(size),
                              static_cast<std::uint32_t>(f[4] | f[5] << 8 | f[6] << 16 | f[7] << 24));
                }
            }
            EXPECT_TRUE(clientResults.count(result)) << result;
            if (result != SDO_OK) {
                EXPECT_EQ(client.status(1, nullptr), SDO_STATE_IDLE);
            }
            if (type == SDO_UPLOAD_BUFFER) {
                EXPECT_TRUE(size >= 0 && size <= capacity) << size;
            }
            EXPECT_TRUE(buffer.guardIntact());
            if (client.status(1, nullptr) != SDO_STATE_IDLE)
                client.abort(1, mux, 0x0000000A);
        }
        // Random requests to the server, which serves values and buffers.
        for (int n = 0; n < 2000; ++n) {
            if (n % 50 == 0) {
                object = {};
                object.value = rng() % 2;
                object.number = static_cast<std::uint32_t>(rng());
                object.data.resize(rng() % 30);
            }
            Frame f = randomFrame(rng);
            f[0] = static_cast<std::uint8_t>((f[0] & 0x1F) | ((rng() % 5) << 5));
            toServer(f);
            EXPECT_TRUE(object.sink.guardIntact());
            for (const std::int32_t count : object.ended)
                EXPECT_TRUE(count >= 0 && (object.value || count <= static_cast<std::int32_t>(kRoom))) << count;
        }
        for (const std::int32_t result : serverResults)
            EXPECT_TRUE(serverResultsAllowed.count(result)) << result;
    }
    EXPECT_GT(frames, 5000);
}

} // namespace
} // namespace korvane::canlib::test
