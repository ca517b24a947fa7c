// The CAN operations byte by byte: what each sends to the driver and what of
// the reply it copies back, against a driver image that records every request
// and answers with a recognisable pattern.

#include "library_fixture.h"

#include "driver/core/device_control.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>

namespace korvane::canlib::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test loads the library over a recording driver image, calls its operations and compares
// what the driver logged with the expected control code, request bytes and reply size. The
// driver's replies are predictable, so the tests also see which reply bytes reach the caller's
// record. The log lives inside the driver image and is shared by the calls of a test, so reset()
// must separate one group of calls from the next. This constant is the result word of a successful
// reply, bytes 0x23 0x01 read low byte first.
constexpr std::int16_t kPatternResult = 0x0123;

// The reply pattern of the recording driver from byte `from` on.
template <typename Record>
Record pattern(std::size_t from)
{
    Record record;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xA0 + from + i);
    return record;
}

// Takes the whole object representation, reserved fields included, so a comparison covers every
// byte that travels and not just the named values.
template <typename Record>
Bytes bytesOf(const Record& record)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    return Bytes(bytes, bytes + sizeof record);
}

Bytes concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// One logged request. replySize is the output length the library offered to the driver, not the
// number of bytes the driver filled in.
struct Request {
    std::uint32_t code;
    Bytes bytes;
    std::uint32_t replySize;
    bool operator==(const Request&) const = default;
};

class CanExportsTest : public LibraryTest {
protected:
    // The recording image is installed under the real driver's file name, so the library loads it
    // by its normal path.
    void SetUp() override
    {
        platformIs("nt");
        installNtImage(std::filesystem::path(KORVANE_TEST_DRIVERS_DIR) / "TAVDR32_REC.SYS");
        library = std::make_unique<Tavlink32Library>();
        ASSERT_TRUE(library->loaded()) << library->error;
        const auto image = env.systemDir() / "drivers" / "TAVDR32.SYS";
        // RTLD_NOLOAD yields a handle only if the image is already in memory, so this reaches the
        // very instance the library talks to, with its log. It also takes a reference, which
        // TearDown gives back.
        recorder = ::dlopen(image.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(recorder, nullptr);
        count = reinterpret_cast<std::size_t (*)()>(::dlsym(recorder, "recorderCount"));
        request = reinterpret_cast<const std::uint8_t* (*)(std::size_t, std::uint32_t*, std::uint32_t*,
                                                           std::uint32_t*)>(::dlsym(recorder, "recorderRequest"));
        reset = reinterpret_cast<void (*)(bool)>(::dlsym(recorder, "recorderReset"));
        ASSERT_TRUE(count && request && reset);
        // Starts each test with an empty log and a driver that answers successfully.
        reset(false);
    }
    void TearDown() override
    {
        // The library goes first, while the image is still held by `recorder`. The handle may be
        // null here, because TearDown also runs after a failed assertion in SetUp.
        library.reset();
        if (recorder)
            ::dlclose(recorder);
    }

    std::vector<Request> requests()
    {
        std::vector<Request> all;
        for (std::size_t i = 0; i < count(); ++i) {
            Request r;
            std::uint32_t size = 0;
            // The pointer leads into the driver's own log and is good only until the log changes,
            // so the bytes are copied at once.
            const std::uint8_t* bytes = request(i, &r.code, &size, &r.replySize);
            r.bytes.assign(bytes, bytes + size);
            all.push_back(r);
        }
        return all;
    }

    std::unique_ptr<Tavlink32Library> library;
    void* recorder = nullptr;
    std::size_t (*count)() = nullptr;
    const std::uint8_t* (*request)(std::size_t, std::uint32_t*, std::uint32_t*, std::uint32_t*) = nullptr;
    void (*reset)(bool) = nullptr;
};

struct WordCase {
    const char* name;
    std::function<std::int16_t(Tavlink32Library&)> call;
    Request expected;
};

// Arguments travel as 16-bit words, low byte first: -5 becomes FB FF and 500 (0x01F4) becomes F4
// 01. SetCANobjID has two zero bytes after the object number, which put the 32-bit identifier at
// offset 4.
TEST_F(CanExportsTest, WordRequests)
{
    const std::vector<WordCase> cases = {
        {"RestartCANnode", [](auto& l) { return l.RestartCANnode(3); }, {0x222010, {3, 0}, 2}},
        {"CloseCANnode", [](auto& l) { return l.CloseCANnode(4); }, {0x222018, {4, 0}, 2}},
        {"CloseCANobj", [](auto& l) { return l.CloseCANobj(-5); }, {0x222034, {0xFB, 0xFF}, 2}},
        {"SetCANobjID", [](auto& l) { return l.SetCANobjID(9, 0x12345678); },
         {0x22203C, {9, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}, 2}},
        {"RqstCANobj", [](auto& l) { return l.RqstCANobj(4, 1); }, {0x222040, {4, 0, 1, 0}, 2}},
        {"TimeoutCANnode", [](auto& l) { return l.TimeoutCANnode(2, 500); }, {0x222054, {2, 0, 0xF4, 0x01}, 2}},
        {"TimeoutCANobj", [](auto& l) { return l.TimeoutCANobj(17, 10); }, {0x222058, {17, 0, 10, 0}, 2}},
        {"ClearCANfifo", [](auto& l) { return l.ClearCANfifo(6); }, {0x22205C, {6, 0}, 2}},
        {"LevelCANfifo", [](auto& l) { return l.LevelCANfifo(60); }, {0x222060, {60, 0}, 2}},
        {"InpCANreg", [](auto& l) { return l.InpCANreg(0x0123); }, {0x222004, {0x23, 0x01}, 2}},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset(false);
        EXPECT_EQ(c.call(*library), kPatternResult);
        // Comparing the whole list also proves that the call sent exactly one request.
        EXPECT_EQ(requests(), std::vector<Request>{c.expected});
    }

    reset(false);
    // These two ask for no reply, so there is no result word to pass on and success is reported as
    // 1. The byte value 0x55 is still sent as a full word.
    EXPECT_EQ(library->OutCANreg(0x0110, 0x55), 1);
    EXPECT_EQ(library->ResetCAN(0x0100), 1);
    EXPECT_EQ(requests(), (std::vector<Request>{{0x222008, {0x10, 0x01, 0x55, 0x00}, 0}, {0x22200C, {0x00, 0x01}, 0}}));
}

TEST_F(CanExportsTest, RecordsTravelAsCopiesAndComeBackAsTheTableSays)
{
    // A node record is input only.
    tCANnode node{0x0155, 1, 0, 0, 12, 1, 0, 2};
    const tCANnode nodeBefore = node;
    EXPECT_EQ(library->OpenCANnode(2, &node), kPatternResult);
    EXPECT_EQ(bytesOf(node), bytesOf(nodeBefore));
    // OpenCANnode left the record unchanged, so this request carries the same 16 bytes. Here the
    // reply is 18 bytes long, the result word plus the record, and the record is overwritten.
    EXPECT_EQ(library->TestCANnode(1, &node), kPatternResult);
    EXPECT_EQ(bytesOf(node), bytesOf(pattern<tCANnode>(2)));
    auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Request{0x222014, concat({2, 0}, bytesOf(nodeBefore)), 2}));
    EXPECT_EQ(sent[1], (Request{0x22202C, concat({1, 0}, bytesOf(nodeBefore)), 18}));

    reset(false);
    tCANobj obj{0x601, 8, 0, 1, 1, 1, 16, 0};
    const tCANobj objBefore = obj;
    EXPECT_EQ(library->OpenCANobj(-16, &obj), kPatternResult);
    EXPECT_EQ(bytesOf(obj), bytesOf(pattern<tCANobj>(4)));
    // The previous call replaced the record with the pattern; restoring it lets both requests be
    // checked against the same bytes.
    obj = objBefore;
    EXPECT_EQ(library->TestCANobj(7, &obj), kPatternResult);
    EXPECT_EQ(bytesOf(obj), bytesOf(pattern<tCANobj>(4)));
    sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    // Object records start at offset 4: -16 gives F0 FF, then two zero bytes, then the 16 record
    // bytes, which makes a reply of 20.
    EXPECT_EQ(sent[0], (Request{0x222030, concat({0xF0, 0xFF, 0, 0}, bytesOf(objBefore)), 20}));
    EXPECT_EQ(sent[1], (Request{0x222038, concat({7, 0, 0, 0}, bytesOf(objBefore)), 20}));

    reset(false);
    std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(library->PutCANobj(3, data), kPatternResult);
    EXPECT_EQ(Bytes(data, data + 8), (Bytes{0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9}));
    // A null data pointer is accepted: the request carries eight zero bytes in place of the data,
    // and the reply data is dropped.
    EXPECT_EQ(library->GetCANobj(3, nullptr), kPatternResult);
    sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Request{0x22201C, {3, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 10}));
    EXPECT_EQ(sent[1], (Request{0x222020, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10}));

    reset(false);
    tCANnodeStat nodeStat{1, 2, 3, 4, 5};
    EXPECT_EQ(library->StatusCANnode(2, &nodeStat), kPatternResult);
    EXPECT_EQ(bytesOf(nodeStat), bytesOf(pattern<tCANnodeStat>(2)));
    tCANobjStat objStat{6, 7, 8, 9, 10};
    EXPECT_EQ(library->StatusCANobj(5, &objStat), kPatternResult);
    EXPECT_EQ(bytesOf(objStat), bytesOf(pattern<tCANobjStat>(2)));
    sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    // The status records hold five words, so the reply is 2 + 10 = 12 bytes and the pattern begins
    // at offset 2.
    EXPECT_EQ(sent[0], (Request{0x222044, {2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, 12}));
    EXPECT_EQ(sent[1], (Request{0x222048, {5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0}, 12}));

    reset(false);
    tCANmask mask{0x7FF, {0, 0}, 0x1FFFFFFF, 0};
    const tCANmask maskBefore = mask;
    EXPECT_EQ(library->PutCANmask(1, &mask), kPatternResult);
    EXPECT_EQ(bytesOf(mask), bytesOf(pattern<tCANmask>(4)));
    mask = maskBefore;
    EXPECT_EQ(library->GetCANmask(1, &mask), kPatternResult);
    EXPECT_EQ(bytesOf(mask), bytesOf(pattern<tCANmask>(4)));
    sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    // A mask record has 12 bytes and starts at offset 4, hence a reply of 16.
    EXPECT_EQ(sent[0], (Request{0x22204C, concat({1, 0, 0, 0}, bytesOf(maskBefore)), 16}));
    EXPECT_EQ(sent[1], (Request{0x222050, concat({1, 0, 0, 0}, bytesOf(maskBefore)), 16}));
}

TEST_F(CanExportsTest, MessagesAndTheirTimeStamp)
{
    tCANmsg msg{0x581, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {0, 0}, 0xCAFEBABE};
    const tCANmsg before = msg;
    EXPECT_EQ(library->GetCANmsg(8, &msg), kPatternResult);
    const tCANmsg replied = pattern<tCANmsg>(4);
    const Bytes got = bytesOf(msg);
    const Bytes want = bytesOf(replied);
    // Only the first 16 of the record's 20 bytes are compared with the pattern, as the last four
    // are the time stamp, checked on its own below.
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 16), Bytes(want.begin(), want.begin() + 16));
    EXPECT_EQ(msg.timeStamp, 0xCAFEBABEu) << "GetCANmsg keeps the caller's time stamp";
    msg = before;
    EXPECT_EQ(library->GetCANmsgTm(8, &msg), kPatternResult);
    EXPECT_EQ(bytesOf(msg), bytesOf(replied));
    msg = before;
    EXPECT_EQ(library->PutCANmsg(9, &msg), kPatternResult);
    EXPECT_EQ(bytesOf(msg), bytesOf(replied));
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    // Both read operations send the same control code and ask for the full 24 bytes; they differ
    // only in whether the time stamp is copied to the caller.
    EXPECT_EQ(sent[0], (Request{0x222024, concat({8, 0, 0, 0}, bytesOf(before)), 24}));
    EXPECT_EQ(sent[1], (Request{0x222024, concat({8, 0, 0, 0}, bytesOf(before)), 24}));
    EXPECT_EQ(sent[2], (Request{0x222028, concat({9, 0, 0, 0}, bytesOf(before)), 24}));
}

TEST_F(CanExportsTest, CloseAllOnNtClosesFourNodesAndSendsNoInterruptRequest)
{
    // The result is 0 although each close was answered with 0x0123, so the driver's words are not
    // passed on. The order, node 4 down to node 1, is part of the check.
    EXPECT_EQ(library->CloseAllCANnodes(), 0);
    EXPECT_EQ(requests(), (std::vector<Request>{{0x222018, {4, 0}, 2},
                                                {0x222018, {3, 0}, 2},
                                                {0x222018, {2, 0}, 2},
                                                {0x222018, {1, 0}, 2}}));
    reset(false);
    // The log can still be read after the unload because `recorder` keeps the image in memory.
    library->unload();
    EXPECT_EQ(requests().size(), 4u) << "unloading closes the nodes too";
}

TEST_F(CanExportsTest, FailedRequestsReturnMinusOneAndLeaveRecordsAlone)
{
    // From here the driver still logs each request but fails it and returns no data.
    reset(true);
    tCANobj obj{0x601, 8, 0, 1, 0, 1, 1, 0};
    const tCANobj objBefore = obj;
    std::uint8_t data[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    tCANmsg msg{0x581, 8, 0, {1}, {0, 0}, 7};
    const tCANmsg msgBefore = msg;
    EXPECT_EQ(library->RestartCANnode(1), -1);
    EXPECT_EQ(library->OpenCANobj(1, &obj), -1);
    EXPECT_EQ(bytesOf(obj), bytesOf(objBefore));
    EXPECT_EQ(library->GetCANobj(1, data), -1);
    EXPECT_EQ(Bytes(data, data + 8), Bytes(8, 9));
    EXPECT_EQ(library->GetCANmsgTm(1, &msg), -1);
    EXPECT_EQ(bytesOf(msg), bytesOf(msgBefore));
    EXPECT_EQ(library->InpCANreg(0x10), -1);
    // Operations without a result word report failure as 0, where the others return -1.
    EXPECT_EQ(library->OutCANreg(0x10, 1), 0);
    EXPECT_EQ(library->ResetCAN(0), 0);
    // All seven calls above reached the driver, so the failures come from its answer and not from
    // an early return in the library.
    EXPECT_EQ(requests().size(), 7u);

    // Missing records never reach the driver.
    reset(false);
    // Each operation has its own error code for a null record, depending on whether the record is
    // a parameter, an input or an output. The empty log below shows that the pointer is checked
    // before anything is sent.
    EXPECT_EQ(library->OpenCANnode(1, nullptr), CAN_ERR_NO_NODE_PARAM);
    EXPECT_EQ(library->OpenCANobj(1, nullptr), CAN_ERR_NO_OBJ_PARAM);
    EXPECT_EQ(library->GetCANmsg(1, nullptr), CAN_ERR_NO_OUTPUT);
    EXPECT_EQ(library->PutCANmsg(1, nullptr), CAN_ERR_NO_INPUT);
    EXPECT_EQ(library->StatusCANnode(1, nullptr), CAN_ERR_NO_OUTPUT);
    EXPECT_EQ(library->PutCANmask(1, nullptr), CAN_ERR_NO_INPUT);
    EXPECT_TRUE(requests().empty());
}

} // namespace
} // namespace korvane::canlib::test
