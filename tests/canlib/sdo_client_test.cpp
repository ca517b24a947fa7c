// The SDO client frame by frame: each case is the frames the client must send
// and the peer's answers, over CAN objects held in memory.

#include "canlib/sdo_engine.h"
#include "scripted_can.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace korvane::canlib::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int16_t kTxObj = 1;
constexpr std::int16_t kRxObj = 2;

// Drives the engine directly, with no bus and no waiting: a frame put into the scripted CAN object
// is there at the next call, and what the engine sends can be read back at once. One call is one
// step, so the tests can check size and state between any two frames.
class SdoClientTest : public korvane::test::IsolatedTest {
protected:
    void SetUp() override
    {
        tSDOchannel param{kRxObj, kTxObj, 0x581, 0x601};
        ASSERT_EQ(engine.open(1, &param), SDO_OK);
    }

    std::int32_t call(std::int32_t mux, std::int16_t type, void* data = nullptr, const char* file = nullptr)
    {
        return engine.client(1, mux, type, &size, data, file);
    }
    // The peer answers, the client takes the answer.
    std::int32_t answer(const Frame& frame, std::int32_t mux, std::int16_t type, void* data = nullptr,
                        const char* file = nullptr)
    {
        // The frame goes in before the call, so this very poll finds it. This works for a transfer
        // that is already running; a frame pushed before the first call of a transfer is thrown
        // away when the request starts.
        can.push(kRxObj, frame);
        return call(mux, type, data, file);
    }
    Frame lastSent() const { return can.sent.empty() ? Frame{} : can.sent.back().data(); }
    int state() { return engine.status(1, nullptr); }
    tSDOchannelStat stat()
    {
        tSDOchannelStat s{};
        engine.status(1, &s);
        return s;
    }
    static std::string slurp(const fs::path& p) { return korvane::test::readTextFile(p); }
    std::size_t filesIn(const fs::path& dir)
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    // The engine works on this object for its whole life, so it is declared first: members are
    // built in this order and destroyed in reverse.
    ScriptedCan can;
    SdoEngine engine{can};
    std::int32_t size = 0;
};

TEST_F(SdoClientTest, ExpeditedReadAndWriteOfValues)
{
    size = 0;
    ASSERT_EQ(call(0x100000, SDO_UPLOAD_VALUE), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(can.sent.back().object, kTxObj);
    EXPECT_EQ(can.sent.back().msg.id, 0x601u);
    EXPECT_EQ(can.sent.back().msg.length, 8);
    EXPECT_EQ(can.sent.back().msg.extended, 0);
    EXPECT_EQ(state(), SDO_STATE_UPLOAD);
    // SDO_OK covers both waiting and finished. A caller learns from the state, which is still
    // SDO_STATE_UPLOAD here, that the transfer goes on.
    EXPECT_EQ(call(0x100000, SDO_UPLOAD_VALUE), SDO_OK) << "nothing received yet";
    EXPECT_EQ(state(), SDO_STATE_UPLOAD);
    EXPECT_EQ(answer({0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x00, 0x00}, 0x100000, SDO_UPLOAD_VALUE), SDO_OK);
    EXPECT_EQ(size, 0x192);
    EXPECT_EQ(state(), SDO_STATE_IDLE);

    size = 5;
    ASSERT_EQ(call(0x201003, SDO_DOWNLOAD_VALUE), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x23, 0x10, 0x20, 0x03, 0x05, 0, 0, 0}));
    EXPECT_EQ(answer({0x60, 0x10, 0x20, 0x03, 0, 0, 0, 0}, 0x201003, SDO_DOWNLOAD_VALUE), SDO_OK);
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    EXPECT_EQ(can.sent.size(), 2u);
}

TEST_F(SdoClientTest, SegmentedDownloadOfTenBytes)
{
    std::uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    size = 10;
    ASSERT_EQ(call(0x301001, SDO_DOWNLOAD_BUFFER, data), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x21, 0x10, 0x30, 0x01, 0x0A, 0, 0, 0}));
    // The poll that takes the answer also sends the next segment. size then holds what is left to
    // send: 10 bytes less the 7 just sent gives 3.
    EXPECT_EQ(answer({0x60, 0x10, 0x30, 0x01, 0, 0, 0, 0}, 0x301001, SDO_DOWNLOAD_BUFFER, data), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x00, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(size, 3);
    EXPECT_EQ(answer({0x20, 0, 0, 0, 0, 0, 0, 0}, 0x301001, SDO_DOWNLOAD_BUFFER, data), SDO_OK);
    // Command 0x19 is the toggle bit 0x10, plus the four unused bytes shifted left once (8), plus
    // 1 for the last segment. The transfer stays open after it, until the peer confirms with the
    // same toggle in 0x30.
    EXPECT_EQ(lastSent(), (Frame{0x19, 8, 9, 10, 0, 0, 0, 0}));
    EXPECT_EQ(state(), SDO_STATE_DOWNLOAD);
    EXPECT_EQ(answer({0x30, 0, 0, 0, 0, 0, 0, 0}, 0x301001, SDO_DOWNLOAD_BUFFER, data), SDO_OK);
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(can.sent.size(), 3u);
}

TEST_F(SdoClientTest, SegmentedUploadIntoBuffer)
{
    std::uint8_t buffer[16]{};
    size = sizeof buffer;
    ASSERT_EQ(call(0x100800, SDO_UPLOAD_BUFFER, buffer), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}));
    // size changes its meaning here: it held the room in the buffer, 16, and now holds the
    // announced 9 bytes, from which each segment is taken off.
    EXPECT_EQ(answer({0x41, 0x08, 0x10, 0x00, 9, 0, 0, 0}, 0x100800, SDO_UPLOAD_BUFFER, buffer), SDO_OK);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(lastSent(), (Frame{0x60, 0x08, 0x10, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(answer({0x00, 'V', 'O', 'K', ' ', 'N', 'e', 'r'}, 0x100800, SDO_UPLOAD_BUFFER, buffer), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x70, 0x08, 0x10, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(size, 2);
    // Bytes beyond the announced size are ignored.
    EXPECT_EQ(answer({0x17, 'x', '!', 'z', 'z', 0, 0, 0}, 0x100800, SDO_UPLOAD_BUFFER, buffer), SDO_OK);
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    // The last segment, 0x17, has three unused bytes and so offers four: x, !, z and z. Two were
    // still due after 9 - 7, so both z are dropped. The zeroed buffer ends the string at index 9,
    // and a stray z there would make the comparison fail.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "VOK Nerx!");
    EXPECT_EQ(size, 0);
}

struct FaultCase {
    const char* name;
    std::int16_t type;
    // Goes into size before the first call, so for a value download it is the value to write (7)
    // and not a capacity.
    std::int32_t capacity;
    std::vector<Frame> answers;    // all but the last advance the transfer
    std::int32_t result;
    Frame abortSent;               // all zero: no abort
};

TEST_F(SdoClientTest, FaultyAnswersAbortWithTheirCode)
{
    // In each case the abort carries the index and subindex the client asked for, 00 20 01, even
    // when the answer named others. For the toggle case, the first segment with 0x00 is taken, 7
    // of 14 bytes; the second should carry 0x10, so another 0x00 ends the transfer. For unsized
    // data the buffer is the limit: 7 bytes do not fit into 5. Segments that come before the
    // initiate answer are refused by their command, whatever data they hold.
    const std::vector<FaultCase> cases = {
        {"other subindex", SDO_UPLOAD_VALUE, 0, {{0x43, 0x00, 0x20, 0x02, 1, 0, 0, 0}}, SDO_ERR_INDEX,
         {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"larger than the buffer", SDO_UPLOAD_BUFFER, 16, {{0x41, 0x00, 0x20, 0x01, 20, 0, 0, 0}}, SDO_ERR_LENGTH,
         {0x80, 0x00, 0x20, 0x01, 0x12, 0x00, 0x07, 0x06}},
        {"segmented answer to a value", SDO_UPLOAD_VALUE, 0, {{0x41, 0x00, 0x20, 0x01, 4, 0, 0, 0}}, SDO_ERR_MODE,
         {0x80, 0x00, 0x20, 0x01, 0x43, 0x00, 0x04, 0x06}},
        {"expedited answer to a buffer", SDO_UPLOAD_BUFFER, 16, {{0x43, 0x00, 0x20, 0x01, 4, 0, 0, 0}},
         SDO_ERR_MODE, {0x80, 0x00, 0x20, 0x01, 0x43, 0x00, 0x04, 0x06}},
        {"toggle not alternating", SDO_UPLOAD_BUFFER, 16,
         {{0x41, 0x00, 0x20, 0x01, 14, 0, 0, 0}, {0x00, 1, 2, 3, 4, 5, 6, 7}, {0x00, 1, 2, 3, 4, 5, 6, 7}},
         SDO_ERR_TOGGLE, {0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x03, 0x05}},
        {"download answer to an upload", SDO_UPLOAD_VALUE, 0, {{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}},
         SDO_ERR_COMMAND, {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"upload answer to a download", SDO_DOWNLOAD_VALUE, 7, {{0x43, 0x00, 0x20, 0x01, 0, 0, 0, 0}},
         SDO_ERR_COMMAND, {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"download answer for another index", SDO_DOWNLOAD_VALUE, 7, {{0x60, 0x01, 0x20, 0x01, 0, 0, 0, 0}},
         SDO_ERR_INDEX, {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"last segment short of the announced size", SDO_UPLOAD_BUFFER, 16,
         {{0x41, 0x00, 0x20, 0x01, 10, 0, 0, 0}, {0x01, 1, 2, 3, 4, 5, 6, 7}}, SDO_ERR_LENGTH,
         {0x80, 0x00, 0x20, 0x01, 0x10, 0x00, 0x07, 0x06}},
        {"unsized data beyond the buffer", SDO_UPLOAD_BUFFER, 5,
         {{0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}, {0x00, 1, 2, 3, 4, 5, 6, 7}}, SDO_ERR_LENGTH,
         {0x80, 0x00, 0x20, 0x01, 0x12, 0x00, 0x07, 0x06}},
        {"peer abort", SDO_UPLOAD_VALUE, 0, {{0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x02, 0x06}}, SDO_ERR_ABORTED, {}},
        // Answers that belong to another phase: late ones of an abandoned transfer, or repeated ones.
        {"download segment answer before the initiate answer", SDO_DOWNLOAD_VALUE, 7,
         {{0x20, 0, 0, 0, 0, 0, 0, 0}}, SDO_ERR_COMMAND, {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"download segment answer before the initiate answer of a buffer", SDO_DOWNLOAD_BUFFER, 16,
         {{0x30, 0, 0, 0, 0, 0, 0, 0}}, SDO_ERR_COMMAND, {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"upload segment before the initiate answer of a value", SDO_UPLOAD_VALUE, 0,
         {{0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}}, SDO_ERR_COMMAND,
         {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"upload segment before the initiate answer of a buffer", SDO_UPLOAD_BUFFER, 16,
         {{0x0B, 'x', 'y', 0, 0, 0, 0, 0}}, SDO_ERR_COMMAND, {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"initiate answer repeated during a download", SDO_DOWNLOAD_BUFFER, 16,
         {{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}, {0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}}, SDO_ERR_COMMAND,
         {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
        {"initiate answer repeated during an upload", SDO_UPLOAD_BUFFER, 16,
         {{0x41, 0x00, 0x20, 0x01, 14, 0, 0, 0}, {0x00, 1, 2, 3, 4, 5, 6, 7}, {0x41, 0x00, 0x20, 0x01, 14, 0, 0, 0}},
         SDO_ERR_COMMAND, {0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes lastSent refer to this case alone; the engine and its channel go on from one case
        // to the next.
        can.sent.clear();
        std::uint8_t buffer[16]{};
        size = c.capacity;
        ASSERT_EQ(call(0x200001, c.type, buffer), SDO_OK);
        std::int32_t result = SDO_OK;
        for (const Frame& frame : c.answers)
            result = answer(frame, 0x200001, c.type, buffer);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(state(), SDO_STATE_IDLE);
        // An abort from the peer is not answered with another one, so the last frame is still the
        // request, with command 0x40.
        if (c.abortSent == Frame{}) {
            EXPECT_NE(lastSent()[0], 0x80);
        } else {
            EXPECT_EQ(lastSent(), c.abortSent);
        }
    }
    // The status keeps the code received in the peer abort case, 0x06020000. The cases after it
    // end with aborts sent by the client, which leave the stored code as it was.
    EXPECT_EQ(stat().abortCode, 0x06020000u);
}

TEST_F(SdoClientTest, UnsizedUploadEndsAtTheLastSegment)
{
    std::uint8_t buffer[32]{};
    size = sizeof buffer;
    ASSERT_EQ(call(0x200001, SDO_UPLOAD_BUFFER, buffer), SDO_OK);
    // Command 0x40 announces no size, so the bytes 0xEE 0xEE in the size field must not be taken
    // for one.
    EXPECT_EQ(answer({0x40, 0x00, 0x20, 0x01, 0xEE, 0xEE, 0, 0}, 0x200001, SDO_UPLOAD_BUFFER, buffer), SDO_OK);
    EXPECT_EQ(answer({0x00, 1, 2, 3, 4, 5, 6, 7}, 0x200001, SDO_UPLOAD_BUFFER, buffer), SDO_OK);
    // 0x1B is the toggle bit 0x10, five unused bytes shifted left once (0x0A) and the last-segment
    // bit, so two bytes are valid. With the seven before them the total is 9, and size is left
    // with the unused room, 32 - 9 = 23.
    EXPECT_EQ(answer({0x1B, 8, 9, 0, 0, 0, 0, 0}, 0x200001, SDO_UPLOAD_BUFFER, buffer), SDO_OK);
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    EXPECT_EQ(stat().total, 9u);
    EXPECT_EQ(size, 32 - 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(buffer[i], i + 1);
    EXPECT_EQ(buffer[9], 0);
}

TEST_F(SdoClientTest, StaleAnswerCannotCompleteTheNextRequest)
{
    // An answer that came after its request was given up waits in the object.
    can.push(kRxObj, {0x43, 0x00, 0x10, 0x00, 0x11, 0x11, 0, 0});
    can.push(kRxObj, {0x43, 0x00, 0x10, 0x00, 0x22, 0x22, 0, 0});
    // Starting a transfer empties the receive object before the request is sent. Both old answers
    // fit this request by index and subindex, so nothing but this draining keeps 0x1111 out of
    // size.
    ASSERT_EQ(call(0x100000, SDO_UPLOAD_VALUE), SDO_OK);
    EXPECT_TRUE(can.incoming[kRxObj].empty());
    EXPECT_EQ(call(0x100000, SDO_UPLOAD_VALUE), SDO_OK);
    EXPECT_EQ(state(), SDO_STATE_UPLOAD);
    EXPECT_EQ(answer({0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0, 0}, 0x100000, SDO_UPLOAD_VALUE), SDO_OK);
    EXPECT_EQ(size, 0x192);
}

TEST_F(SdoClientTest, RefusedFrameIsSentAgainBeforeAnswersAreRead)
{
    std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    size = 8;
    // Two refusals, each a 0 for a full FIFO, used up by the first two calls. The third call gets
    // the frame through.
    can.putResults = {0, 0};
    ASSERT_EQ(call(0x200001, SDO_DOWNLOAD_BUFFER, data), SDO_OK);
    EXPECT_TRUE(can.sent.empty());
    EXPECT_EQ(state(), SDO_STATE_DOWNLOAD);
    // Taken after the first call, because the start of a transfer reads the receive object to
    // empty it. From here the count must stand still, even in the call that finally sends the
    // request.
    const int readsBefore = can.reads;
    EXPECT_EQ(call(0x200001, SDO_DOWNLOAD_BUFFER, data), SDO_OK);
    EXPECT_TRUE(can.sent.empty());
    EXPECT_EQ(call(0x200001, SDO_DOWNLOAD_BUFFER, data), SDO_OK);
    EXPECT_EQ(can.reads, readsBefore) << "no answer read while the request was not out";
    ASSERT_EQ(can.sent.size(), 1u);
    EXPECT_EQ(lastSent(), (Frame{0x21, 0x00, 0x20, 0x01, 8, 0, 0, 0}));
    EXPECT_EQ(answer({0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}, 0x200001, SDO_DOWNLOAD_BUFFER, data), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x00, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(SdoClientTest, DriverFailuresEndTheTransfer)
{
    can.putResults = {-100};
    EXPECT_EQ(call(0x200001, SDO_UPLOAD_VALUE), -100);
    EXPECT_EQ(state(), SDO_STATE_IDLE);

    ASSERT_EQ(call(0x200001, SDO_UPLOAD_VALUE), SDO_OK);
    // Set after the transfer has started, so that the failure meets the poll for the answer and
    // not the emptying of the receive object at the start.
    can.getResult = CAN_ERR_NOT_RECEIVE;
    EXPECT_EQ(call(0x200001, SDO_UPLOAD_VALUE), CAN_ERR_NOT_RECEIVE);
    EXPECT_EQ(state(), SDO_STATE_IDLE);
}

TEST_F(SdoClientTest, BadArgumentsSendNothing)
{
    EXPECT_EQ(call(0x200001, 4), SDO_ERR_MODE);
    EXPECT_EQ(call(0x200001, -4), SDO_ERR_MODE);
    EXPECT_EQ(engine.client(1, 0x200001, SDO_UPLOAD_VALUE, nullptr, nullptr, nullptr), CAN_ERR_NO_OUTPUT);
    EXPECT_EQ(engine.client(1, 0x200001, SDO_DOWNLOAD_VALUE, nullptr, nullptr, nullptr), CAN_ERR_NO_INPUT);
    // A valid size, so that the missing buffer is what the next two calls are refused for.
    size = 4;
    EXPECT_EQ(call(0x200001, SDO_UPLOAD_BUFFER, nullptr), CAN_ERR_NO_OUTPUT);
    EXPECT_EQ(call(0x200001, SDO_DOWNLOAD_BUFFER, nullptr), CAN_ERR_NO_INPUT);
    EXPECT_EQ(call(0x200001, SDO_UPLOAD_FILE, nullptr, nullptr), SDO_ERR_FILE);
    // The 250 letters and the folder before them make a path of more than 255 characters. The
    // engine must refuse it; the check on the first 255 characters shows that no file was made
    // under a shortened name.
    const std::string longName = (env.root() / std::string(250, 'n')).string();
    EXPECT_EQ(call(0x200001, SDO_UPLOAD_FILE, nullptr, longName.c_str()), SDO_ERR_FILE);
    EXPECT_FALSE(fs::exists(longName.substr(0, 255)));
    const std::string missing = (env.root() / "missing.bin").string();
    EXPECT_EQ(call(0x200001, SDO_DOWNLOAD_FILE, nullptr, missing.c_str()), SDO_ERR_FILE);
    EXPECT_TRUE(can.sent.empty());
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    EXPECT_EQ(engine.client(2, 0x200001, SDO_UPLOAD_VALUE, &size, nullptr, nullptr), SDO_ERR_NOT_OPEN);
}

TEST_F(SdoClientTest, NullSizeInTheMiddleEndsTheTransfer)
{
    ASSERT_EQ(call(0x200001, SDO_UPLOAD_VALUE), SDO_OK);
    // A failed argument check in a running transfer closes it, where the same error before the
    // start merely leaves the channel idle.
    EXPECT_EQ(engine.client(1, 0x200001, SDO_UPLOAD_VALUE, nullptr, nullptr, nullptr), CAN_ERR_NO_OUTPUT);
    EXPECT_EQ(state(), SDO_STATE_IDLE);
}

TEST_F(SdoClientTest, AbortsFromTheCaller)
{
    ASSERT_EQ(call(0x200001, SDO_UPLOAD_VALUE), SDO_OK);
    // For SDO_SEND_ABORT size carries the abort code. The frame names the index and subindex of
    // this call, 0x300102, and not those of the transfer it ends.
    size = 0x0A;
    EXPECT_EQ(call(0x300102, SDO_SEND_ABORT), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x80, 0x01, 0x30, 0x02, 0x0A, 0, 0, 0}));
    EXPECT_EQ(state(), SDO_STATE_IDLE);

    ASSERT_EQ(call(0x200001, SDO_UPLOAD_VALUE), SDO_OK);
    EXPECT_EQ(engine.abort(17, 0x1018A3, 0x05040000), SDO_OK) << "channel 17 is channel 1";
    EXPECT_EQ(lastSent(), (Frame{0x80, 0x18, 0x10, 0xA3, 0x00, 0x00, 0x04, 0x05}));
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    // Each abort first takes back the request the bus may not have carried yet.
    ASSERT_EQ(can.cancelled.size(), 2u);
    EXPECT_EQ(can.cancelled.back().data(), (Frame{0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(can.cancelled.back().object, kTxObj);
    // An abort the transmit FIFO refuses is not reported as sent.
    can.putResults = {0};
    EXPECT_EQ(engine.abort(1, 0x1000, 0), SDO_ERR_NOT_SENT);
    EXPECT_EQ(engine.abort(2, 0x1000, 0), SDO_ERR_NOT_OPEN);
    // A negative driver result is passed on as it is, while the 0 of a full FIFO above was turned
    // into SDO_ERR_NOT_SENT.
    can.putResults = {-111};
    EXPECT_EQ(engine.abort(1, 0x1000, 0), -111);
}

TEST_F(SdoClientTest, FileUploadReplacesTheTargetOnlyWhenComplete)
{
    const fs::path target = env.root() / "files" / "device.prj";
    korvane::test::writeTextFile(target, "old contents");
    const std::string name = target.string();
    const fs::path folder = target.parent_path();

    // The peer aborts halfway: the old file stays.
    ASSERT_EQ(call(0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()), SDO_OK);
    // The first call already creates the file that collects the data, next to the target. That
    // makes two until the transfer ends.
    EXPECT_EQ(filesIn(folder), 2u);
    EXPECT_EQ(answer({0x41, 0x50, 0x1F, 0x01, 10, 0, 0, 0}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()),
              SDO_OK);
    EXPECT_EQ(answer({0x00, 'n', 'e', 'w', 'n', 'e', 'w', '!'}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()),
              SDO_OK);
    EXPECT_EQ(answer({0x80, 0x50, 0x1F, 0x01, 0, 0, 0, 0x08}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()),
              SDO_ERR_ABORTED);
    EXPECT_EQ(slurp(target), "old contents");
    EXPECT_EQ(filesIn(folder), 1u);

    // An expedited answer cannot fill a file.
    ASSERT_EQ(call(0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()), SDO_OK);
    EXPECT_EQ(answer({0x43, 0x50, 0x1F, 0x01, 'a', 'b', 'c', 'd'}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()),
              SDO_ERR_MODE);
    EXPECT_EQ(lastSent(), (Frame{0x80, 0x50, 0x1F, 0x01, 0x43, 0x00, 0x04, 0x06}));
    EXPECT_EQ(slurp(target), "old contents");
    EXPECT_EQ(filesIn(folder), 1u);

    // Complete.
    ASSERT_EQ(call(0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()), SDO_OK);
    EXPECT_EQ(answer({0x41, 0x50, 0x1F, 0x01, 10, 0, 0, 0}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()),
              SDO_OK);
    EXPECT_EQ(answer({0x00, 'n', 'e', 'w', ' ', 'f', 'i', 'l'}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()),
              SDO_OK);
    // Seven of the ten bytes are in, and the target still shows the old text: the exchange happens
    // with the last segment.
    EXPECT_EQ(slurp(target), "old contents");
    EXPECT_EQ(answer({0x19, 'e', '\r', '\n', 0, 0, 0, 0}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str()),
              SDO_OK);
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    EXPECT_EQ(slurp(target), "new file\r\n");
    EXPECT_EQ(filesIn(folder), 1u);
}

TEST_F(SdoClientTest, FileWriteFailureAbortsAndKeepsTheOldFile)
{
    const fs::path target = env.root() / "files" / "big.bin";
    korvane::test::writeTextFile(target, "old");
    const std::string name = target.string();

    // The process may write no file beyond 8 bytes for a moment.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal would end the test process; ignored, it lets the write return an
    // error that the engine can turn into an abort.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    // Results are stored and compared after the limit is lifted, since a failure message written
    // to a long log file would itself run into the limit.
    std::int32_t results[3];
    results[0] = call(0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str());
    results[1] = answer({0x40, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str());
    answer({0x00, 1, 2, 3, 4, 5, 6, 7}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str());
    // Takes the data from 7 to 14 bytes and so past the limit of 8. It is not marked as the last
    // segment, so the error has to show during the transfer.
    results[2] = answer({0x10, 1, 2, 3, 4, 5, 6, 7}, 0x1F5001, SDO_UPLOAD_FILE, nullptr, name.c_str());

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(results[0], SDO_OK);
    EXPECT_EQ(results[1], SDO_OK);
    EXPECT_EQ(results[2], SDO_ERR_FILE);
    EXPECT_EQ(lastSent(), (Frame{0x80, 0x50, 0x1F, 0x01, 0x20, 0x00, 0x00, 0x08}));
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    EXPECT_EQ(slurp(target), "old");
    EXPECT_EQ(filesIn(target.parent_path()), 1u);
}

TEST_F(SdoClientTest, FileDownloadSendsTheWholeFile)
{
    const fs::path source = env.root() / "app.bin";
    korvane::test::writeTextFile(source, "0123456789");
    const std::string name = source.string();
    size = 0;
    ASSERT_EQ(call(0x1F5002, SDO_DOWNLOAD_FILE, nullptr, name.c_str()), SDO_OK);
    // The engine puts the length of the file here, replacing the 0 from the caller, and announces
    // it in the request.
    EXPECT_EQ(size, 10);
    EXPECT_EQ(lastSent(), (Frame{0x21, 0x50, 0x1F, 0x02, 10, 0, 0, 0}));
    EXPECT_EQ(answer({0x60, 0x50, 0x1F, 0x02, 0, 0, 0, 0}, 0x1F5002, SDO_DOWNLOAD_FILE, nullptr, name.c_str()),
              SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x00, '0', '1', '2', '3', '4', '5', '6'}));
    EXPECT_EQ(answer({0x20, 0, 0, 0, 0, 0, 0, 0}, 0x1F5002, SDO_DOWNLOAD_FILE, nullptr, name.c_str()), SDO_OK);
    EXPECT_EQ(lastSent(), (Frame{0x19, '7', '8', '9', 0, 0, 0, 0}));
    // The peer repeats the old toggle.
    EXPECT_EQ(answer({0x20, 0, 0, 0, 0, 0, 0, 0}, 0x1F5002, SDO_DOWNLOAD_FILE, nullptr, name.c_str()),
              SDO_ERR_TOGGLE);
    EXPECT_EQ(lastSent(), (Frame{0x80, 0x50, 0x1F, 0x02, 0x00, 0x00, 0x03, 0x05}));
}

TEST_F(SdoClientTest, ChannelTable)
{
    // Values out of range, in the order receive object, transmit object, receive identifier,
    // transmit identifier. The checks below show what becomes of them: object 0 counts as 1,
    // object 75 as 60, and 0xE0000602 goes out as 0x602, without its top bits.
    tSDOchannel param{0, 75, 0xFFFFFFFF, 0xE0000602};
    EXPECT_EQ(engine.open(1, &param), SDO_ERR_IN_USE);
    EXPECT_EQ(engine.open(3, nullptr), SDO_ERR_NO_PARAM);
    EXPECT_EQ(engine.open(0, &param), SDO_ERR_IN_USE) << "0 counts as 1";
    // open limits the channel number to the range 1 to 16, while the other calls wrap it round. So
    // 40 means 16 in open and is in use, where wrapping would give the free channel 8; and 0 means
    // 1 in open but 16 in client.
    EXPECT_EQ(engine.open(-1, &param), SDO_OK) << "negative counts as 16";
    EXPECT_EQ(engine.status(16, nullptr), SDO_STATE_IDLE);
    EXPECT_EQ(engine.open(40, &param), SDO_ERR_IN_USE);
    EXPECT_EQ(engine.client(0, 0x100000, SDO_UPLOAD_VALUE, &size, nullptr, nullptr), SDO_OK) << "0 names 16";
    ASSERT_FALSE(can.sent.empty());
    EXPECT_EQ(can.sent.back().object, 60);
    EXPECT_EQ(can.sent.back().msg.id, 0x602u);
    can.push(1, {0x43, 0x00, 0x10, 0x00, 7, 0, 0, 0});
    EXPECT_EQ(engine.client(16, 0x100000, SDO_UPLOAD_VALUE, &size, nullptr, nullptr), SDO_OK) << "rx object 1";
    EXPECT_EQ(size, 7);

    tSDOchannelStat s{};
    // A mark to show that status leaves the reserved bytes as the caller set them. The index and
    // subindex of the finished transfer can still be read.
    s.reserved[0] = 0xAB;
    EXPECT_EQ(engine.status(16, &s), SDO_STATE_IDLE);
    EXPECT_EQ(s.mux, 0x100000u);
    EXPECT_EQ(s.reserved[0], 0xAB);
    EXPECT_EQ(engine.close(16), SDO_OK);
    EXPECT_EQ(engine.close(16), SDO_ERR_NOT_OPEN);
    EXPECT_EQ(engine.status(16, &s), SDO_ERR_NOT_OPEN);
}

} // namespace
} // namespace korvane::canlib::test
