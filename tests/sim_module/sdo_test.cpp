// The module's SDO server, spoken to with raw frames.

#include "module_fixture.h"

#include "sim/module/abort_codes.h"

namespace korvane::test {
namespace {

namespace abort = sim::vok::abort;

// Sends raw SDO requests to the module and compares the bytes that come back, or the abort codes
// handed back by the fixture's helpers. Tests about command bytes, toggles and padding look at
// whole frames through sdo(), frame() and exchange(). Tests about stored values go through
// readValue(), writeValue(), upload() and download(), where 0 from a write means that it was
// accepted. SetUp starts the module before each test body. The steps of one body share that
// module, so later expectations often rest on values or unfinished transfers left by earlier
// steps.
class SdoTest : public ModuleTest {
protected:
    void SetUp() override { start(); }
};
KORVANE_MODULE_PATHS(SdoTest);

// Taking int lets one list mix hex constants, characters and computed values such as c.index >> 8,
// which a braced uint8_t list would reject as narrowing. Each value is cut to its low 8 bits.
std::vector<uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int b : list)
        out.push_back(uint8_t(b));
    return out;
}

TEST_P(SdoTest, ExpeditedUploadsAreSizedAndZeroPadded)
{
    struct Case {
        uint16_t index;
        uint8_t sub;
        std::vector<uint8_t> answer;
    };
    // Bits 2 and 3 of the first byte count the unused data bytes: 0x43 carries four bytes of
    // value, 0x4B two and 0x4F one. Index and value go low byte first, so object 0x1000 appears as
    // 00 10 and its value 100 as 64 00 00 00. The whole frame is compared, so a nonzero byte in
    // the unused part fails the test.
    const Case cases[] = {
        {0x1000, 0, bytes({0x43, 0x00, 0x10, 0x00, 0x64, 0x00, 0x00, 0x00})},
        {0x1001, 0, bytes({0x4F, 0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {0x1004, 0, bytes({0x43, 0x04, 0x10, 0x00, 0x04, 0x00, 0x04, 0x00})},
        {0x100B, 0, bytes({0x43, 0x0B, 0x10, 0x00, 0x01, 0x02, 0x00, 0x00})},
        {0x100C, 0, bytes({0x4B, 0x0C, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {0x100E, 0, bytes({0x43, 0x0E, 0x10, 0x00, 0x01, 0x07, 0x00, 0x00})},
        {0x100F, 0, bytes({0x43, 0x0F, 0x10, 0x00, 0x02, 0x00, 0x00, 0x00})},
        {0x1010, 0, bytes({0x4F, 0x10, 0x10, 0x00, 0x07, 0x00, 0x00, 0x00})},
        {0x1010, 3, bytes({0x43, 0x10, 0x10, 0x03, 0x01, 0x00, 0x00, 0x00})},
        {0x1014, 0, bytes({0x43, 0x14, 0x10, 0x00, 0x81, 0x00, 0x00, 0x00})},
        {0x1200, 1, bytes({0x43, 0x00, 0x12, 0x01, 0x01, 0x06, 0x00, 0x00})},
        {0x1200, 2, bytes({0x43, 0x00, 0x12, 0x02, 0x81, 0x05, 0x00, 0x00})},
        {0x1201, 1, bytes({0x43, 0x01, 0x12, 0x01, 0x81, 0x07, 0x00, 0x00})},
        {0x1403, 1, bytes({0x43, 0x03, 0x14, 0x01, 0x01, 0x05, 0x00, 0x80})},
        {0x1801, 1, bytes({0x43, 0x01, 0x18, 0x01, 0x81, 0x02, 0x00, 0x00})},
        {0x1F50, 0, bytes({0x4F, 0x50, 0x1F, 0x00, 0x20, 0x00, 0x00, 0x00})},
        {0x2000, 3, bytes({0x4F, 0x00, 0x20, 0x03, 0x03, 0x00, 0x00, 0x00})},
        {0x2010, 0, bytes({0x4F, 0x10, 0x20, 0x00, 0x1C, 0x00, 0x00, 0x00})},
        {0x2010, 0x10, bytes({0x43, 0x10, 0x20, 0x10, 0x02, 0x00, 0x00, 0x00})},
        {0x2011, 0, bytes({0x4F, 0x11, 0x20, 0x00, 0x10, 0x00, 0x00, 0x00})},
        {0x2100, 4, bytes({0x43, 0x00, 0x21, 0x04, 0x3F, 0x00, 0x00, 0x00})},
        {0x2110, 9, bytes({0x43, 0x10, 0x21, 0x09, 0x00, 0x10, 0x00, 0x00})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdo(0x40, c.index, c.sub), c.answer) << std::hex << c.index << "." << int(c.sub);
}

TEST_P(SdoTest, ConformanceAbortList)
{
    struct Case {
        const char* what;
        Frame request;
        uint32_t code;
    };
    // Size and range are refused with different codes. 300 sent as four bytes to a U8 is a range
    // error, because only the value does not fit, while announcing five bytes for the U16 at
    // 0x100C is too long already at the initiate. In 0x100B the low byte is the node-ID and the
    // next one the bit-rate index, so 0x0805 pairs a valid node 5 with the bad index 8. The number
    // 0x65766173 is "save" sent low byte first, which does not authorise a load.
    const Case cases[] = {
        {"write read-only", sdoRequest(0x601, 0x23, 0x1000, 0, 5), abort::kReadOnly},
        {"write read-only count", sdoRequest(0x601, 0x2F, 0x1010, 0, 5), abort::kReadOnly},
        {"write read-only SDO COB-ID", sdoRequest(0x601, 0x23, 0x1200, 1, 0x605), abort::kReadOnly},
        {"write read-only resolver poles", sdoRequest(0x601, 0x23, 0x2010, 0x10, 4), abort::kReadOnly},
        {"read missing object", sdoRequest(0x601, 0x40, 0x3000, 0), abort::kNoObject},
        {"write missing object", sdoRequest(0x601, 0x23, 0x6000, 0, 1), abort::kNoObject},
        {"read missing subindex", sdoRequest(0x601, 0x40, 0x1000, 5), abort::kNoSubindex},
        {"read missing history entry", sdoRequest(0x601, 0x40, 0x1003, 1), abort::kNoSubindex},
        {"read missing axis", sdoRequest(0x601, 0x40, 0x2040, 0), abort::kNoObject},
        {"unknown command specifier", sdoRequest(0x601, 0xE0, 0x1000, 0), abort::kCommandSpecifier},
        {"block upload", sdoRequest(0x601, 0xA0, 0x1008, 0), abort::kCommandSpecifier},
        {"segment without transfer", frame(0x601, {0x60, 0, 0, 0, 0, 0, 0, 0}), abort::kCommandSpecifier},
        {"error history count not zero", sdoRequest(0x601, 0x2F, 0x1003, 0, 3), abort::kValueRange},
        {"value too large for U8", sdoRequest(0x601, 0x23, 0x100D, 0, 300), abort::kValueRange},
        {"axes out of range", sdoRequest(0x601, 0x2F, 0x2000, 3, 4), abort::kValueRange},
        {"node-ID 0", sdoRequest(0x601, 0x23, 0x100B, 0, 0x0200), abort::kValueRange},
        {"node-ID 128", sdoRequest(0x601, 0x23, 0x100B, 0, 0x0280), abort::kValueRange},
        {"bit-rate index 8", sdoRequest(0x601, 0x23, 0x100B, 0, 0x0805), abort::kValueRange},
        {"error word other than 0", sdoRequest(0x601, 0x23, 0x2100, 1, 1), abort::kValueRange},
        {"auto-phasing command 3", sdoRequest(0x601, 0x23, 0x2111, 1, 3), abort::kValueRange},
        {"string too long", sdoRequest(0x601, 0x21, 0x2010, 1, 33), abort::kTooLong},
        {"number segmented too long", sdoRequest(0x601, 0x21, 0x100C, 0, 5), abort::kTooLong},
        {"file too large", sdoRequest(0x601, 0x21, 0x1F50, 2, 1 << 20), abort::kTooLong},
        {"save without signature", sdoRequest(0x601, 0x23, 0x1010, 1, 0x12345678), abort::kCannotStore},
        {"load without signature", sdoRequest(0x601, 0x23, 0x1011, 2, 0x65766173), abort::kCannotStore},
        {"project list never written", sdoRequest(0x601, 0x40, 0x1F50, 1), abort::kCannotStore},
        {"absent profile", sdoRequest(0x601, 0x40, 0x2012, 0x0F), abort::kCannotStore},
    };
    for (const Case& c : cases) {
        const auto answer = single(exchange(c.request));
        // This has to stop the test, because the lines below index and slice the answer and would
        // run past the end of a shorter one.
        ASSERT_EQ(answer.size(), 8u) << c.what;
        EXPECT_EQ(answer[0], 0x80) << c.what;
        // Bytes 1 to 3 of an abort name the object concerned. No transfer is open when these
        // requests arrive, so they must match the request, down to the zeros of the lone segment
        // request.
        EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 1, answer.begin() + 4),
                  std::vector<uint8_t>(c.request.data.begin() + 1, c.request.data.begin() + 4)) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 4, answer.end()), le32(c.code)) << c.what;
    }
}

TEST_P(SdoTest, WriteOnlyAndDeviceStateAborts)
{
    // Changing the access right in the live dictionary makes the read fail while the write below
    // must still succeed, which shows that the two directions are checked separately.
    module->dictionary().find(0x2007, 1)->access = sim::vok::Access::WriteOnly;
    uint32_t code = 0;
    readValue(0x2007, 1, &code);
    EXPECT_EQ(code, abort::kWriteOnly);
    EXPECT_EQ(writeValue(0x2007, 1, 7), 0u);

    // NMT command 1 starts node 1, and in that state these objects refuse writes. The value 0x0205
    // is in range, node 5 with bit-rate index 2, so its abort can only come from the device state.
    nmt(0x01, 1);
    EXPECT_EQ(writeValue(0x100B, 0, 0x0205), abort::kDeviceState);
    EXPECT_EQ(download(0x1F50, 2, "application"), abort::kDeviceState);
    EXPECT_EQ(download(0x2000, 6, "[X]\r\n"), abort::kDeviceState);
}

TEST_P(SdoTest, SegmentedUploadOfDeviceNameAnnouncesItsSize)
{
    // The name has eight characters, so it needs two segments of up to seven bytes. The client
    // flips the toggle bit between requests, 0x60 then 0x70, and the answer repeats it. The last
    // answer, 0x1D, is made of toggle 0x10, six unused bytes (6 << 1 = 0x0C) and the end mark
    // 0x01.
    const std::vector<std::pair<Frame, std::vector<uint8_t>>> steps = {
        {sdoRequest(0x601, 0x40, 0x1008, 0), bytes({0x41, 0x08, 0x10, 0x00, 0x08, 0x00, 0x00, 0x00})},
        {frame(0x601, {0x60, 0, 0, 0, 0, 0, 0, 0}), bytes({0x00, 'V', 'O', 'K', ' ', 'N', 'e', 'r'})},
        {frame(0x601, {0x70, 0, 0, 0, 0, 0, 0, 0}), bytes({0x1D, 'x', 0, 0, 0, 0, 0, 0})},
        // The transfer is over: a further segment request is out of place.
        {frame(0x601, {0x60, 0, 0, 0, 0, 0, 0, 0}), bytes({0x80, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x05})},
    };
    for (const auto& [request, answer] : steps)
        EXPECT_EQ(single(exchange(request)), answer) << describe(request);
}

TEST_P(SdoTest, ShortStringsAreSegmentedUnlessSwitchedToExpedited)
{
    // This opens a segmented upload that is never finished. The upload() after it sends a new
    // initiate, which must replace the open transfer.
    EXPECT_EQ(sdo(0x40, 0x1009, 0), bytes({0x41, 0x09, 0x10, 0x00, 0x04, 0x00, 0x00, 0x00}));
    EXPECT_EQ(upload(0x1009, 0), "1.00");
    module->setShortStringsExpedited(true);
    EXPECT_EQ(sdo(0x40, 0x1009, 0), bytes({0x43, 0x09, 0x10, 0x00, '1', '.', '0', '0'}));
    // An empty string has no expedited form.
    EXPECT_EQ(sdo(0x40, 0x2012, 0x01), bytes({0x41, 0x12, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}));
    // The announced length is 0, yet one segment is still needed to end the transfer. Its command
    // 0x0F is seven unused bytes (7 << 1 = 0x0E) plus the end mark 0x01.
    EXPECT_EQ(single(exchange(frame(0x601, {0x60, 0, 0, 0, 0, 0, 0, 0}))), bytes({0x0F, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_P(SdoTest, ExpeditedDownloadsOfOneToFourBytes)
{
    struct Case {
        uint8_t command;
        uint16_t index;
        uint8_t sub;
        uint32_t data;
        uint32_t expected;
        uint32_t code;
    };
    // The order of the rows matters: 0x10000 is refused for the U16, and the expected 500 is what
    // the row before it stored. Command 0x22 has the size bit clear, so all four data bytes count
    // as the value. 0xFFF6 is -10 in 16 bits and must be read back as 0xFFFFFFF6, not as 65526.
    const Case cases[] = {
        {0x2F, 0x100D, 0, 3, 3, 0},          // 1 byte into U8
        {0x23, 0x100D, 0, 4, 4, 0},          // 4 bytes into U8, value fits
        {0x2B, 0x100C, 0, 500, 500, 0},      // 2 bytes into U16
        {0x23, 0x100C, 0, 0x10000, 500, abort::kValueRange},
        {0x22, 0x100C, 0, 250, 250, 0},      // size not indicated: 4 bytes
        {0x2F, 0x2011, 1, 5, 5, 0},          // 1 byte into I32
        {0x2B, 0x2010, 6, 0xFFF6, uint32_t(-10), 0}, // 2 bytes into I32 keep their sign
        {0x23, 0x1020, 1, 0xABCD1234, 0xABCD1234, 0},
    };
    for (const Case& c : cases) {
        const auto answer = single(exchange(sdoRequest(0x601, c.command, c.index, c.sub, c.data)));
        ASSERT_EQ(answer.size(), 8u);
        if (c.code)
            EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 4, answer.end()), le32(c.code));
        else
            EXPECT_EQ(answer, bytes({0x60, c.index & 0xFF, c.index >> 8, c.sub, 0, 0, 0, 0}));
        // The value is read back after refused writes too, to prove that an abort leaves the old
        // value in place.
        EXPECT_EQ(readValue(c.index, c.sub), c.expected) << std::hex << c.index << "." << int(c.sub);
    }
}

// Unlike the objects that abort with kValueRange, these parameters accept an out-of-range write
// with code 0 and store the nearest limit, so a client learns of the change only by reading back.
// For example, 40000 becomes 30000 and 0 becomes 600. The last row is in range and must come back
// unchanged.
TEST_P(SdoTest, ParametersAreClampedIntoTheirRanges)
{
    const struct {
        uint16_t index;
        uint8_t sub;
        int32_t written;
        int32_t readBack;
    } cases[] = {
        {0x2010, 0x04, 40000, 30000}, {0x2010, 0x06, -5000, -3000}, {0x2010, 0x16, 0, 600},
        {0x2011, 0x08, 3, 5},         {0x2011, 0x04, -40000, -32767}, {0x2031, 0x0A, 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writeValue(c.index, c.sub, uint32_t(c.written)), 0u);
        EXPECT_EQ(int32_t(readValue(c.index, c.sub)), c.readBack);
    }
}

// Command 0x21 opens a segmented download and its data field announces the length in bytes. After
// each broken transfer the name read back must be the last one that was completed.
TEST_P(SdoTest, SegmentedDownloadCommitsOnlyComplete)
{
    EXPECT_EQ(download(0x2010, 1, "Spindle left"), 0u);
    EXPECT_EQ(upload(0x2010, 1), "Spindle left");

    // Initiate and one segment, then the client aborts with its time-out code: nothing changes.
    exchange(sdoRequest(0x601, 0x21, 0x2010, 1, 10));
    exchange(frame(0x601, {0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}));
    // The client's abort ends the transfer and gets no answer of its own.
    EXPECT_TRUE(exchange(sdoRequest(0x601, 0x80, 0x2010, 1, abort::kClientTimeOut)).empty());
    EXPECT_EQ(upload(0x2010, 1), "Spindle left");

    // A new initiate in the middle of a download starts over.
    exchange(sdoRequest(0x601, 0x21, 0x2010, 1, 10));
    exchange(frame(0x601, {0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}));
    EXPECT_EQ(download(0x2010, 1, "Z axis"), 0u);
    EXPECT_EQ(upload(0x2010, 1), "Z axis");

    // Wrong toggle aborts and commits nothing.
    exchange(sdoRequest(0x601, 0x21, 0x2010, 1, 10));
    // The first segment must have the toggle bit clear, and 0x10 sets it. The abort names 0x2010
    // sub 1 from the initiate, not the letters that stand in those positions of the segment.
    EXPECT_EQ(single(exchange(frame(0x601, {0x10, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}))),
              bytes({0x80, 0x10, 0x20, 0x01, 0x00, 0x00, 0x03, 0x05}));
    EXPECT_EQ(upload(0x2010, 1), "Z axis");

    // More data than announced is too much; less does not match the announced length.
    exchange(sdoRequest(0x601, 0x21, 0x2010, 1, 8));
    exchange(frame(0x601, {0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}));
    // Command 0x11 marks the last segment with no unused bytes, so its zeros count as data and the
    // total is 14 bytes against 8 announced.
    EXPECT_EQ(single(exchange(frame(0x601, {0x11, 'H', 'I', 0, 0, 0, 0, 0}))),
              bytes({0x80, 0x10, 0x20, 0x01, 0x12, 0x00, 0x07, 0x06}));
    exchange(sdoRequest(0x601, 0x21, 0x2010, 1, 8));
    // Command 0x03 marks the last segment with one unused byte, so it delivers six bytes against 8
    // announced.
    EXPECT_EQ(single(exchange(frame(0x601, {0x03, 'A', 'B', 'C', 0, 0, 0, 0}))),
              bytes({0x80, 0x10, 0x20, 0x01, 0x10, 0x00, 0x07, 0x06}));
    EXPECT_EQ(upload(0x2010, 1), "Z axis");
}

TEST_P(SdoTest, WrongToggleDuringUpload)
{
    EXPECT_EQ(sdo(0x40, 0x1008, 0)[0], 0x41);
    // The first segment has to be requested with 0x60; 0x70 has the toggle bit set too early.
    EXPECT_EQ(single(exchange(frame(0x601, {0x70, 0, 0, 0, 0, 0, 0, 0}))),
              bytes({0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x03, 0x05}));
    // A new upload works after the abort.
    EXPECT_EQ(upload(0x1008, 0), "VOK Nerx");
}

// Requests on 0x781 are answered on 0x681. Writing 0x80000781 keeps the identifier and sets bit
// 31, the CANopen mark for a COB-ID that is not in use, so the later silence is not due to a
// changed identifier.
TEST_P(SdoTest, SecondServerChannel)
{
    const auto answers = exchange(sdoRequest(0x781, 0x40, 0x1000, 0));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(describe(answers[0]), "681 43 00 10 00 64 00 00 00");
    // Made invalid, the channel is silent.
    EXPECT_EQ(writeValue(0x1201, 1, 0x80000781), 0u);
    EXPECT_TRUE(exchange(sdoRequest(0x781, 0x40, 0x1000, 0)).empty());
}

TEST_P(SdoTest, AnswerLatencyIsConfigurable)
{
    module->setAnswerLatency(5ms);
    send(sdoRequest(0x601, 0x40, 0x1000, 0));
    // The two waits add up to exactly the 5 ms set above, so an answer that is early or late by a
    // millisecond fails.
    EXPECT_TRUE(wait(4ms).empty());
    EXPECT_EQ(wait(1ms).size(), 1u);
}

TEST_P(SdoTest, FileStoreKeepsFilesVerbatim)
{
    const std::string list = "[ApplicationFiles]\r\n1=MAIN.BIN\r\n2=TABLE.DAT\r\n";
    EXPECT_EQ(download(0x1F50, 1, list), 0u);
    EXPECT_EQ(upload(0x1F50, 1), list);
    std::string binary;
    // Since 7 and 256 share no factor, 1000 steps run through all byte values, including zero and
    // line ends, which would expose any handling of the file as text. The length is no multiple of
    // seven, so the last segment is only partly filled.
    for (int i = 0; i < 1000; ++i)
        binary += char(i * 7);
    EXPECT_EQ(download(0x1F50, 2, binary), 0u);
    EXPECT_EQ(upload(0x1F50, 2), binary);
    const std::string hardware = upload(0x2000, 5);
    EXPECT_NE(hardware.find("node_id=-1"), std::string::npos);
    EXPECT_NE(hardware.find("[Nerx]"), std::string::npos);
    EXPECT_NE(upload(0x2000, 6).find("I_nom="), std::string::npos);
    EXPECT_NE(upload(0x2000, 7).find("n_nom="), std::string::npos);
}

TEST_P(SdoTest, ProfilePointsAreRecordsOfTwelveBytes)
{
    EXPECT_EQ(readValue(0x2022, 0x12), 0u);
    // 36 bytes are three records of twelve, which is the count read from subindex 0x12 afterwards.
    // The 13 bytes sent later are no whole number of records and must leave that count alone.
    EXPECT_EQ(download(0x2022, 0x1F, std::string(36, 'p')), 0u);
    EXPECT_EQ(readValue(0x2022, 0x12), 3u);
    EXPECT_EQ(upload(0x2022, 0x1F), std::string(36, 'p'));
    EXPECT_EQ(download(0x2022, 0x1F, std::string(13, 'p')), abort::kValueRange);
    EXPECT_EQ(readValue(0x2022, 0x12), 3u);
}

TEST_P(SdoTest, DeviceClockRunsWithTheSimulationClock)
{
    EXPECT_EQ(writeValue(0x2000, 4, 1000000), 0u);
    wait(10s);
    const auto v = readValue(0x2000, 4);
    // The clock counts seconds, so ten seconds must add at least 10. One more is allowed because
    // the write and the read take time of their own.
    EXPECT_GE(v, 1000010u);
    EXPECT_LE(v, 1000011u);
}

TEST_P(SdoTest, AutoPhasingNeverEchoesTheCommand)
{
    // Commands 1 and 2 are accepted, yet the object reads 0 afterwards, so a client cannot confirm
    // a command by reading it back.
    EXPECT_EQ(writeValue(0x2111, 1, 1), 0u);
    EXPECT_EQ(readValue(0x2111, 1), 0u);
    EXPECT_EQ(writeValue(0x2131, 1, 2), 0u);
    EXPECT_EQ(readValue(0x2131, 1), 0u);
}

} // namespace
} // namespace korvane::test
