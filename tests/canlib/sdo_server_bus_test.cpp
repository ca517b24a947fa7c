// The SDO server and the array transfer through the library's exports on the
// simulated bus; a tap plays the remote client and the remote array station.

#include "bus_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvane::canlib::test {
namespace {

// One call of the callback, with the count as it came in. Direction 1 is a read by the remote
// client, 0 a write; when a value is written, the count is the value itself.
struct Served {
    std::int32_t mux;
    std::int32_t direction;
    std::int32_t count;
};
std::vector<Served>* served = nullptr;
std::uint8_t serverMemory[16];
// Bytes the callback offers for a download. It must not exceed the 16 of serverMemory; a smaller
// number provokes the length refusal.
std::int32_t offeredCapacity = 0;

std::int32_t callback(std::int32_t mux, std::int32_t direction, std::int32_t* count, void** memory, char*)
{
    // Recorded first, because the cases below overwrite the count.
    served->push_back({mux, direction, *count});
    if (!memory)
        return 0;
    // The multiplexor is index x 256 + subindex, so 0x200101 gives index 0x2001.
    switch (mux >> 8) {
    case 0x2000: // values
        if (direction == 1)
            *count = 7;
        return 0;
    case 0x2001: // memory
        *memory = serverMemory;
        if (direction == 0)
            *count = offeredCapacity;
        else
            *count = 9;
        return 0;
    default:
        // A result other than 0 refuses the transfer and becomes the abort code on the bus, low
        // byte first: 00 00 02 06.
        return 0x06020000;
    }
}

// The tap's request, the server's answer (none: no answer expected).
struct Exchange {
    Frame request;
    std::optional<Frame> answer;
};

// The expected result is that of the handler call for the last request; results of earlier
// requests are not compared.
struct ServerScript {
    const char* name;
    std::int32_t capacity;
    std::vector<Exchange> exchanges;
    std::int32_t lastResult;
};

class ServerBusTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        served = &calls;
        // The server takes requests on the object named for client reception and answers on the
        // other one, so the identifiers are swapped against those of a client.
        openObject(kClientRx, 0x601, false);
        openObject(kClientTx, 0x581, true);
        tSDOchannel param{kClientRx, kClientTx, 0x601, 0x581};
        ASSERT_EQ(library->OpenSDOchannel(3, &param), 0);
    }
    void TearDown() override
    {
        served = nullptr;
        BusTest::TearDown();
    }

    // Sends each request, lets the server take it once it has arrived, and
    // checks the answer on the bus.
    std::int32_t run(const ServerScript& s)
    {
        offeredCapacity = s.capacity;
        std::int32_t result = 0;
        for (const Exchange& e : s.exchanges) {
            // Taken before sending, so that the answer is looked for behind the frames the tap
            // already holds.
            const std::size_t seen = tap->received().size();
            tapSend(0x601, e.request);
            // The handler is called once per request, so the frame must be in the FIFO before that
            // call.
            EXPECT_TRUE(eventually([&] { return library->LevelCANfifo(kClientRx) == 1; }));
            result = library->SDOserverHandler(3, callback);
            if (e.answer) {
                const auto frame = tapFrame(seen);
                if (!frame) {
                    ADD_FAILURE() << "no answer";
                    return result;
                }
                EXPECT_EQ(frame->id, 0x581u);
                EXPECT_EQ(frame->data, *e.answer);
            }
        }
        return result;
    }

    std::vector<Served> calls;
};

TEST_F(ServerBusTest, AnswersFrameByFrame)
{
    // The command byte of a segment holds the toggle in 0x10, the unused bytes in bits 1 to 3 and
    // the end mark in bit 0. Thus 0x19 is toggled, leaves 4 bytes unused and ends the download
    // with 3 bytes: 7 + 3 = 10 as announced. 0x1B leaves 5 unused: 7 + 2 = 9. The order of the
    // scripts matters: the checks behind the loop rely on the expedited download being first and
    // the client abort last.
    const std::vector<ServerScript> scripts = {
        {"expedited download", 0,
         {{{0x23, 0x00, 0x20, 0x01, 0x34, 0x12, 0x00, 0x00}, Frame{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}}}, 0},
        {"expedited upload", 0,
         {{{0x40, 0x00, 0x20, 0x02, 0, 0, 0, 0}, Frame{0x43, 0x00, 0x20, 0x02, 7, 0, 0, 0}}}, 0},
        {"segmented download", 16,
         {{{0x21, 0x01, 0x20, 0x01, 10, 0, 0, 0}, Frame{0x60, 0x01, 0x20, 0x01, 0, 0, 0, 0}},
          {{0x00, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, Frame{0x20, 0x01, 0x20, 0x01, 0, 0, 0, 0}},
          {{0x19, 0x18, 0x19, 0x1A, 0, 0, 0, 0}, Frame{0x30, 0x01, 0x20, 0x01, 0, 0, 0, 0}}},
         0},
        {"segmented upload", 0,
         {{{0x40, 0x01, 0x20, 0x01, 0, 0, 0, 0}, Frame{0x41, 0x01, 0x20, 0x01, 9, 0, 0, 0}},
          {{0x60, 0, 0, 0, 0, 0, 0, 0}, Frame{0x00, 1, 2, 3, 4, 5, 6, 7}},
          {{0x70, 0, 0, 0, 0, 0, 0, 0}, Frame{0x1B, 8, 9, 0, 0, 0, 0, 0}}},
         0},
        {"more than the offered capacity", 8,
         {{{0x21, 0x01, 0x20, 0x01, 10, 0, 0, 0}, Frame{0x80, 0x01, 0x20, 0x01, 0x12, 0x00, 0x07, 0x06}}},
         SDO_ERR_LENGTH},
        {"wrong toggle", 16,
         {{{0x21, 0x01, 0x20, 0x01, 10, 0, 0, 0}, Frame{0x60, 0x01, 0x20, 0x01, 0, 0, 0, 0}},
          {{0x10, 1, 2, 3, 4, 5, 6, 7}, Frame{0x80, 0x01, 0x20, 0x01, 0x00, 0x00, 0x03, 0x05}}},
         SDO_ERR_TOGGLE},
        {"segment while idle", 16,
         {{{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}, Frame{0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}}},
         SDO_ERR_COMMAND},
        {"refused by the callback", 0,
         {{{0x40, 0x00, 0x30, 0x01, 0, 0, 0, 0}, Frame{0x80, 0x00, 0x30, 0x01, 0x00, 0x00, 0x02, 0x06}}}, 0},
        {"client abort", 16,
         {{{0x21, 0x01, 0x20, 0x01, 10, 0, 0, 0}, Frame{0x60, 0x01, 0x20, 0x01, 0, 0, 0, 0}},
          {{0x80, 0x01, 0x20, 0x01, 0x00, 0x00, 0x04, 0x05}, std::nullopt}},
         SDO_ERR_ABORTED},
    };
    for (const ServerScript& s : scripts) {
        SCOPED_TRACE(s.name);
        // Restored for each script, since the segmented download overwrites the first ten bytes
        // and the upload expects 1 to 9.
        for (int i = 0; i < 16; ++i)
            serverMemory[i] = static_cast<std::uint8_t>(i + 1);
        EXPECT_EQ(run(s), s.lastResult);
        // Refused and aborted transfers must also leave the channel idle, as the next script
        // begins on the same one.
        EXPECT_EQ(library->StatusSDOchannel(3, nullptr), SDO_STATE_IDLE);
        if (std::string(s.name) == "segmented download") {
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(serverMemory[i], 0x11 + i);
        }
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].mux, 0x200001);
    EXPECT_EQ(calls[0].direction, 0);
    // A value write hands over the data in the count: 34 12 00 00 is 0x1234.
    EXPECT_EQ(calls[0].count, 0x1234);
    tSDOchannelStat stat{};
    library->StatusSDOchannel(3, &stat);
    // The code from the client's abort frame, 00 00 04 05 read low byte first, stays readable
    // after the channel has become idle.
    EXPECT_EQ(stat.abortCode, 0x05040000u);
    EXPECT_EQ(calls.back().mux, 0x200101) << "the abort ended the last transfer";
}

TEST_F(ServerBusTest, ArrayTransferOverOneObject)
{
    openObject(3, 0x300, true);
    openObject(4, 0x301, false);
    std::int32_t source[4] = {10, 20, 30, -1};
    std::int32_t shadow[4] = {10, 20, 30, -1};
    tCANcopyCtl ctl{0, 16, 0, 8, 0};
    // Source and shadow are equal, so this call has nothing to send although it returns 1. A frame
    // from it would be the first at the tap and fail the data check below.
    EXPECT_EQ(library->CopyCANStruct(3, source, shadow, &ctl), 1);
    source[1] = 0x12345678;
    EXPECT_EQ(library->CopyCANStruct(3, source, shadow, &ctl), 1);
    ASSERT_TRUE(eventually([&] { return tap->received().size() == 1; }));
    EXPECT_EQ(tap->received()[0].frame.id, 0x300u);
    EXPECT_EQ(tap->received()[0].frame.data, (Frame{3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(library->CopyCANStruct(3, nullptr, shadow, &ctl), CAN_ERR_NO_INPUT);
    EXPECT_EQ(library->CopyCANStruct(3, source, shadow, nullptr), CAN_ERR_NO_CONTROL);

    std::int32_t array[2] = {0, 0};
    // With no frame waiting the result is 0.
    EXPECT_EQ(library->ReadCANStruct(4, array, 8), 0);
    // The first four bytes are the element number, the last four its value, both low byte first;
    // this frame sets array[1].
    tapSend(0x301, Frame{1, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE});
    ASSERT_TRUE(eventually([&] { return library->LevelCANfifo(4) == 1; }));
    EXPECT_EQ(library->ReadCANStruct(4, array, 8), 1);
    EXPECT_EQ(static_cast<std::uint32_t>(array[1]), 0xDEADBEEFu);
    // Eight bytes hold elements 0 and 1, so number 2 lies behind the array. The call still takes
    // the frame and returns 1, but array[0] must keep its 0.
    tapSend(0x301, Frame{2, 0, 0, 0, 1, 0, 0, 0});
    ASSERT_TRUE(eventually([&] { return library->LevelCANfifo(4) == 1; }));
    EXPECT_EQ(library->ReadCANStruct(4, array, 8), 1);
    EXPECT_EQ(array[0], 0);
    EXPECT_EQ(library->ReadCANStruct(4, nullptr, 8), CAN_ERR_NO_OUTPUT);
}

} // namespace
} // namespace korvane::canlib::test
