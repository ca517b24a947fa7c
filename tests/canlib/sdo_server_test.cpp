// The SDO server frame by frame: a scripted client's requests against the
// server's answers and what the callback was asked.

#include "canlib/sdo_engine.h"
#include "scripted_can.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace korvane::canlib::test {
namespace {

namespace fs = std::filesystem;

// Object numbers handed to the engine in the channel setup. Requests are pushed on kRxObj, and
// answers go out through kTxObj.
constexpr std::int16_t kTxObj = 3;
constexpr std::int16_t kRxObj = 4;

// What the callback was asked, and what it answers.
struct CallbackScript {
    struct Call {
        std::int32_t mux;
        std::int32_t direction;
        // Holds the count as it was on entry: the value of an expedited download, 0 for an upload
        // or an unsized download, and the bytes moved in the closing notification.
        std::int32_t count;
        bool withMemory;
        bool withName;
    };
    std::vector<Call> calls;
    std::int32_t code = 0;
    std::int32_t setCount = -1;     // -1: leave the count
    void* memory = nullptr;
    std::string fileName;
    bool unterminatedName = false;
};

// The callback is a plain function without a context argument, so it reaches the running test's
// script through this pointer.
CallbackScript* script = nullptr;

std::int32_t scriptedCallback(std::int32_t mux, std::int32_t direction, std::int32_t* count, void** memory,
                              char* fileName)
{
    // Recorded before the count is changed below, so the tests see what the server passed in and
    // not the script's answer.
    script->calls.push_back({mux, direction, *count, memory != nullptr, fileName != nullptr});
    // Null memory marks the call that follows a finished segmented transfer. The nonzero result
    // would show up as an abort if the server took it for a code.
    if (!memory)
        return 0x12345678; // a notification: its result is ignored
    if (script->setCount >= 0)
        *count = script->setCount;
    if (script->memory)
        *memory = script->memory;
    // Fills all 256 bytes and leaves no terminating zero, so the server has to bound the name
    // itself.
    if (script->unterminatedName)
        std::memset(fileName, 'f', 256);
    else if (!script->fileName.empty())
        std::strcpy(fileName, script->fileName.c_str());
    // Zero accepts the request; any other value goes to the client as the abort code.
    return script->code;
}

class SdoServerTest : public korvane::test::IsolatedTest {
protected:
    void SetUp() override
    {
        script = &cb;
        // Receive object and identifier come before their transmit counterparts: requests arrive
        // as 0x601, answers leave as 0x581.
        tSDOchannel param{kRxObj, kTxObj, 0x601, 0x581};
        ASSERT_EQ(engine.open(2, &param), SDO_OK);
    }
    void TearDown() override { script = nullptr; }

    // One frame in, one server call. A segmented transfer therefore takes one request() per
    // segment, and the state between segments can be checked.
    std::int32_t request(const Frame& frame)
    {
        can.push(kRxObj, frame);
        return engine.server(2, scriptedCallback);
    }
    // An empty log gives a default Frame, so a missing answer fails the comparison instead of
    // reading back() of an empty container.
    Frame lastSent() const { return can.sent.empty() ? Frame{} : can.sent.back().data(); }
    int state() { return engine.status(2, nullptr); }

    ScriptedCan can;
    // Built from can, which must stay declared above it because members are initialised in
    // declaration order.
    SdoEngine engine{can};
    CallbackScript cb;
};

TEST_F(SdoServerTest, ExpeditedRequests)
{
    EXPECT_EQ(engine.server(2, scriptedCallback), SDO_OK) << "nothing received";
    EXPECT_TRUE(can.sent.empty());

    // The index travels low byte first: 00 20 is 0x2000, and with subindex 01 the multiplexor
    // becomes 0x200001. The data bytes 34 12 00 00 likewise give the value 0x1234.
    EXPECT_EQ(request({0x23, 0x00, 0x20, 0x01, 0x34, 0x12, 0x00, 0x00}), SDO_OK);
    ASSERT_EQ(cb.calls.size(), 1u);
    EXPECT_EQ(cb.calls[0].mux, 0x200001);
    EXPECT_EQ(cb.calls[0].direction, 0);
    EXPECT_EQ(cb.calls[0].count, 0x1234);
    EXPECT_EQ(lastSent(), (Frame{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(can.sent.back().msg.id, 0x581u);
    EXPECT_EQ(state(), SDO_STATE_IDLE);

    // With neither memory nor a file name offered, the count itself is the value: 7 comes back in
    // the four data bytes of an expedited answer, 0x43.
    cb.setCount = 7;
    EXPECT_EQ(request({0x40, 0x18, 0x10, 0x02, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(cb.calls.back().mux, 0x101802);
    EXPECT_EQ(cb.calls.back().direction, 1);
    EXPECT_EQ(cb.calls.back().count, 0);
    EXPECT_EQ(lastSent(), (Frame{0x43, 0x18, 0x10, 0x02, 0x07, 0, 0, 0}));
    EXPECT_EQ(state(), SDO_STATE_IDLE);

    // The refusal reaches the client as an abort frame with the code low byte first, 00 00 02 06.
    // The server call itself still returns SDO_OK, as the refusal is the callback's and not a
    // protocol fault.
    cb.code = 0x06020000;
    EXPECT_EQ(request({0x40, 0x18, 0x10, 0x02, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x80, 0x18, 0x10, 0x02, 0x00, 0x00, 0x02, 0x06}));
}

TEST_F(SdoServerTest, SegmentedDownloadIntoMemory)
{
    std::uint8_t memory[16]{};
    cb.memory = memory;
    // For a download into memory the count going back is the room offered, here 16 bytes for the
    // 10 announced.
    cb.setCount = sizeof memory;
    EXPECT_EQ(request({0x21, 0x00, 0x21, 0x05, 10, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x60, 0x00, 0x21, 0x05, 0, 0, 0, 0}));
    EXPECT_EQ(state(), SDO_STATE_DOWNLOAD);
    EXPECT_EQ(request({0x00, 1, 2, 3, 4, 5, 6, 7}), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x20, 0x00, 0x21, 0x05, 0, 0, 0, 0}));
    // 0x19 is toggle 0x10, four unused bytes (4 << 1) and the last-segment bit 0x01. So 7 - 4 = 3
    // bytes count, which completes 7 + 3 = 10.
    EXPECT_EQ(request({0x19, 8, 9, 10, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x30, 0x00, 0x21, 0x05, 0, 0, 0, 0}));
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(memory[i], i + 1);
    // The second call is the closing notification, with the bytes received and both pointers null.
    ASSERT_EQ(cb.calls.size(), 2u);
    EXPECT_EQ(cb.calls[1].direction, 0);
    EXPECT_EQ(cb.calls[1].count, 10);
    EXPECT_FALSE(cb.calls[1].withMemory);
    EXPECT_FALSE(cb.calls[1].withName);
}

TEST_F(SdoServerTest, SegmentedDownloadWithoutSizeTakesWhatComes)
{
    // Into the memory the callback offers: bytes 4..7 announce nothing.
    std::uint8_t memory[17]{};
    // A guard byte just past the 16 offered; the transfer fills the room exactly and must not
    // touch it.
    memory[16] = 0xA5;
    cb.memory = memory;
    cb.setCount = 16;
    // 0x20 lacks the size bit, so the 0xEE bytes must not be taken for a length and the callback
    // sees a count of 0.
    EXPECT_EQ(request({0x20, 0x00, 0x21, 0x05, 0xEE, 0xEE, 0, 0}), SDO_OK);
    ASSERT_EQ(cb.calls.size(), 1u);
    EXPECT_EQ(cb.calls[0].count, 0);
    EXPECT_EQ(lastSent(), (Frame{0x60, 0x00, 0x21, 0x05, 0, 0, 0, 0}));
    EXPECT_EQ(request({0x00, 1, 2, 3, 4, 5, 6, 7}), SDO_OK);
    EXPECT_EQ(request({0x10, 8, 9, 10, 11, 12, 13, 14}), SDO_OK);
    // The toggle is back to 0 on the third segment. 0x0B marks five unused bytes and the end, so
    // two bytes count: 7 + 7 + 2 = 16.
    EXPECT_EQ(request({0x0B, 15, 16, 0, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x20, 0x00, 0x21, 0x05, 0, 0, 0, 0}));
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(memory[i], i + 1);
    EXPECT_EQ(memory[16], 0xA5);
    ASSERT_EQ(cb.calls.size(), 2u);
    EXPECT_EQ(cb.calls[1].count, 16);
    tSDOchannelStat s{};
    engine.status(2, &s);
    EXPECT_EQ(s.total, 16u);

    // Into a file, as long as it comes.
    const fs::path target = env.root() / "unsized.bin";
    // Without memory the server turns to the file name, and a count left alone sets no limit for
    // this unsized download.
    cb.memory = nullptr;
    cb.setCount = -1;
    cb.fileName = target.string();
    EXPECT_EQ(request({0x20, 0x00, 0x21, 0x06, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(request({0x00, 'p', 'r', 'o', 'j', 'e', 'c', 't'}), SDO_OK);
    // 0x17 is toggle, three unused bytes and the end: 4 bytes here, 11 with the first segment.
    EXPECT_EQ(request({0x17, '.', 'v', 'o', 'k', 0, 0, 0}), SDO_OK);
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    EXPECT_EQ(korvane::test::readTextFile(target), "project.vok");
    EXPECT_EQ(cb.calls.back().count, 11);
}

TEST_F(SdoServerTest, SegmentedUploadFromMemory)
{
    std::uint8_t memory[9] = {'V', 'O', 'K', ' ', 'N', 'e', 'r', 'x', '!'};
    cb.memory = memory;
    // For an upload the count is the size of the data. Nine bytes do not fit an expedited answer's
    // four, so the server announces the size with 0x41 and waits for segment requests.
    cb.setCount = sizeof memory;
    EXPECT_EQ(request({0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x41, 0x08, 0x10, 0x00, 9, 0, 0, 0}));
    EXPECT_EQ(state(), SDO_STATE_UPLOAD);
    EXPECT_EQ(request({0x60, 0, 0, 0, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x00, 'V', 'O', 'K', ' ', 'N', 'e', 'r'}));
    EXPECT_EQ(request({0x70, 0, 0, 0, 0, 0, 0, 0}), SDO_OK);
    // Two bytes remain after the first seven, so 0x1B combines toggle 0x10, five unused bytes (5
    // << 1) and the end bit.
    EXPECT_EQ(lastSent(), (Frame{0x1B, 'x', '!', 0, 0, 0, 0, 0}));
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    ASSERT_EQ(cb.calls.size(), 2u);
    EXPECT_EQ(cb.calls[1].direction, 1);
    EXPECT_EQ(cb.calls[1].count, 9);
}

// One faulty exchange: the requests in order, then the result of the last server call and the
// abort frame it must have sent.
struct ServerFault {
    const char* name;
    std::int32_t capacity;
    std::vector<Frame> requests;
    std::int32_t result;
    Frame abortSent;
};

TEST_F(SdoServerTest, FaultyRequestsAbortWithTheirCode)
{
    std::uint8_t memory[16]{};
    // Segment sizes decide the length cases. 0x01 ends after 7 of 10 announced bytes; 0x11 brings
    // 7 + 7 = 14 where 10 were announced; 0x13 has one unused byte, so 7 + 6 = 13 exceeds the 8
    // offered. Too short ends in code 0x06070010, too long in 0x06070012.
    const std::vector<ServerFault> cases = {
        {"more than the offered capacity", 8, {{0x21, 0x00, 0x20, 0x01, 10, 0, 0, 0}}, SDO_ERR_LENGTH,
         {0x80, 0x00, 0x20, 0x01, 0x12, 0x00, 0x07, 0x06}},
        {"download segment with the wrong toggle", 16,
         {{0x21, 0x00, 0x20, 0x01, 10, 0, 0, 0}, {0x10, 1, 2, 3, 4, 5, 6, 7}}, SDO_ERR_TOGGLE,
         {0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x03, 0x05}},
        {"upload request during a download", 16,
         {{0x21, 0x00, 0x20, 0x01, 10, 0, 0, 0}, {0x60, 0, 0, 0, 0, 0, 0, 0}}, SDO_ERR_COMMAND,
         {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"upload segment with the wrong toggle", 16,
         {{0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}, {0x70, 0, 0, 0, 0, 0, 0, 0}}, SDO_ERR_TOGGLE,
         {0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x03, 0x05}},
        {"download segment during an upload", 16,
         {{0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}, {0x00, 1, 2, 3, 4, 5, 6, 7}}, SDO_ERR_COMMAND,
         {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"segment while idle", 16, {{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}}, SDO_ERR_COMMAND,
         {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"download ending short of its size", 16,
         {{0x21, 0x00, 0x20, 0x01, 10, 0, 0, 0}, {0x01, 1, 2, 3, 4, 5, 6, 7}}, SDO_ERR_LENGTH,
         {0x80, 0x00, 0x20, 0x01, 0x10, 0x00, 0x07, 0x06}},
        {"data beyond the announced size", 16,
         {{0x21, 0x00, 0x20, 0x01, 10, 0, 0, 0}, {0x00, 1, 2, 3, 4, 5, 6, 7}, {0x11, 8, 9, 10, 11, 12, 13, 14}},
         SDO_ERR_LENGTH, {0x80, 0x00, 0x20, 0x01, 0x12, 0x00, 0x07, 0x06}},
        {"unsized data beyond the offered room", 8,
         {{0x20, 0x00, 0x20, 0x01, 0, 0, 0, 0}, {0x00, 1, 2, 3, 4, 5, 6, 7}, {0x13, 8, 9, 10, 11, 12, 0, 0}},
         SDO_ERR_LENGTH, {0x80, 0x00, 0x20, 0x01, 0x12, 0x00, 0x07, 0x06}},
    };
    // The cases share one open channel, so each must leave it idle or the next would start inside
    // a transfer.
    for (const ServerFault& c : cases) {
        SCOPED_TRACE(c.name);
        cb.memory = memory;
        // In the upload cases this is the size of the data: 16 bytes, enough for a segmented
        // transfer.
        cb.setCount = c.capacity;
        std::int32_t result = SDO_OK;
        // Only the last result is kept, since the fault lies in the last frame of each case.
        for (const Frame& frame : c.requests)
            result = request(frame);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(lastSent(), c.abortSent);
        EXPECT_EQ(state(), SDO_STATE_IDLE);
    }
}

TEST_F(SdoServerTest, ClientAbortEndsATransfer)
{
    std::uint8_t memory[16]{};
    cb.memory = memory;
    cb.setCount = 16;
    ASSERT_EQ(request({0x21, 0x00, 0x20, 0x01, 10, 0, 0, 0}), SDO_OK);
    const std::size_t sentBefore = can.sent.size();
    // The four code bytes are read low byte first: 00 00 04 05 is 0x05040000, which the channel
    // status keeps after the transfer has ended.
    EXPECT_EQ(request({0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x04, 0x05}), SDO_ERR_ABORTED);
    EXPECT_EQ(can.sent.size(), sentBefore) << "an abort is not answered";
    tSDOchannelStat s{};
    EXPECT_EQ(engine.status(2, &s), SDO_STATE_IDLE);
    EXPECT_EQ(s.abortCode, 0x05040000u);
    // Channel 3 was never opened; only channel 2 is set up by the fixture.
    EXPECT_EQ(engine.server(3, scriptedCallback), SDO_ERR_NOT_OPEN);
}

TEST_F(SdoServerTest, FilesNamedByTheCallback)
{
    const fs::path folder = env.root() / "store";
    const fs::path stored = folder / "param.dat";
    // The existing content shows whether a download touches the target before it is complete.
    korvane::test::writeTextFile(stored, "previous");
    cb.fileName = stored.string();

    // A download that the client aborts keeps the old file.
    ASSERT_EQ(request({0x21, 0x00, 0x20, 0x01, 9, 0, 0, 0}), SDO_OK);
    ASSERT_EQ(request({0x00, 'r', 'e', 'p', 'l', 'a', 'c', 'e'}), SDO_OK);
    EXPECT_EQ(request({0x80, 0x00, 0x20, 0x01, 0, 0, 0, 0x08}), SDO_ERR_ABORTED);
    EXPECT_EQ(korvane::test::readTextFile(stored), "previous");

    ASSERT_EQ(request({0x21, 0x00, 0x20, 0x01, 9, 0, 0, 0}), SDO_OK);
    ASSERT_EQ(request({0x00, 'r', 'e', 'p', 'l', 'a', 'c', 'e'}), SDO_OK);
    // The ninth byte and the end bit arrive here, and only a completed download replaces the old
    // content.
    ASSERT_EQ(request({0x1B, 'd', '!', 0, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(korvane::test::readTextFile(stored), "replaced!");
    // One entry means that neither the aborted nor the completed download left a second file
    // beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // And read back.
    ASSERT_EQ(request({0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}), SDO_OK);
    // The announced size of 9 comes from the file, as the script leaves the count alone.
    EXPECT_EQ(lastSent(), (Frame{0x41, 0x00, 0x20, 0x01, 9, 0, 0, 0}));
    ASSERT_EQ(request({0x60, 0, 0, 0, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x00, 'r', 'e', 'p', 'l', 'a', 'c', 'e'}));
    ASSERT_EQ(request({0x70, 0, 0, 0, 0, 0, 0, 0}), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x1B, 'd', '!', 0, 0, 0, 0, 0}));

    cb.fileName = (folder / "absent.dat").string();
    EXPECT_EQ(request({0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}), SDO_ERR_FILE);
    EXPECT_EQ(lastSent(), (Frame{0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x06, 0x06}));
    // The missing parent folder is reported at the initiating request, before the client sends
    // data.
    cb.fileName = (env.root() / "no" / "such" / "folder.dat").string();
    EXPECT_EQ(request({0x21, 0x00, 0x20, 0x01, 9, 0, 0, 0}), SDO_ERR_FILE);
    EXPECT_EQ(lastSent(), (Frame{0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x06, 0x06}));

    // A name filling the whole buffer is cut inside it, never read beyond.
    cb.fileName.clear();
    // The name is cleared and memory is still null, so the 256 unterminated characters are all the
    // server gets. No such file exists, hence the file error.
    cb.unterminatedName = true;
    EXPECT_EQ(request({0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}), SDO_ERR_FILE);
}

TEST_F(SdoServerTest, RefusedAnswerIsSentOnTheNextCall)
{
    // One put result of 0 means the driver did not take the frame. The server keeps the answer and
    // sends it on the next call, although no new request has arrived.
    can.putResults = {0};
    EXPECT_EQ(request({0x23, 0x00, 0x20, 0x01, 1, 0, 0, 0}), SDO_OK);
    EXPECT_TRUE(can.sent.empty());
    EXPECT_EQ(engine.server(2, scriptedCallback), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}));
    // A negative put result is an error instead of a refusal and comes back as the server's own
    // result.
    can.putResults = {-108};
    EXPECT_EQ(request({0x23, 0x00, 0x20, 0x01, 1, 0, 0, 0}), -108);
}

} // namespace
} // namespace korvane::canlib::test
