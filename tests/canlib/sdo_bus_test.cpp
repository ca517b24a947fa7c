// The SDO client through the library's exports, down the driver to the
// simulated adapter; a tap on the bus plays the server, frame by frame.

#include "bus_fixture.h"

#include "sim/traffic_generator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace korvane::canlib::test {
namespace {

namespace fs = std::filesystem;

// One exchange: the frame the client must send (none: nothing), then the
// frame the tap answers with (none: no answer).
struct Step {
    std::optional<Frame> sent;
    // Stays empty where the client's own abort closes the script: no poll follows, so run returns
    // the result of the poll that sent the abort.
    std::optional<Frame> answer;
};

// One transfer as data: the arguments, the frames of both sides and the expected result. run
// returns the last result without comparing it, so each caller has to check it.
struct Script {
    const char* name;
    std::int16_t type;
    // Object index shifted left by eight, with the subindex in the low byte. On the wire the index
    // goes low byte first: 0x201003 is index 0x2010, subindex 3, and travels as 10 20 03 in bytes
    // 1 to 3.
    std::int32_t mux;
    // Start value of the size the client works on. Its meaning follows the type: the value itself
    // for a value write (5), the byte count for a buffer write (10), the room in the buffer for a
    // buffer read (64 or 16), and 0 for value reads and file uploads.
    std::int32_t size;
    std::vector<Step> steps;
    std::int32_t result;
};

class SdoBusTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        openObject(kClientTx, 0x601, true);
        openObject(kClientRx, 0x581, false);
        tSDOchannel param{kClientRx, kClientTx, 0x581, 0x601};
        ASSERT_EQ(library->OpenSDOchannel(1, &param), 0);
    }

    // Makes one step of the transfer: the first call sends the request, later calls with the same
    // arguments take answers and send what follows. size goes by address because the client both
    // reads and changes it. An empty fileName becomes a null pointer.
    std::int32_t client(const Script& s)
    {
        return library->SDOclientHandler(1, s.mux, s.type, &size, buffer, fileName.empty() ? nullptr : fileName.c_str());
    }
    int state() { return library->StatusSDOchannel(1, nullptr); }

    // Runs a script: starts the transfer, then for each step checks the frame
    // the tap got and answers; polls the client until it sends, fails or ends.
    std::int32_t run(const Script& s)
    {
        // The tap's log grows over several runs, so the script is matched from its present length
        // onwards. seen is the index of the next frame expected from the client.
        const std::size_t first = tap->received().size();
        std::size_t seen = first;
        size = s.size;
        std::int32_t result = client(s);
        for (const Step& step : s.steps) {
            if (step.sent) {
                const auto frame = tapFrame(seen);
                if (!frame) {
                    ADD_FAILURE() << "no frame " << seen - first;
                    return result;
                }
                ++seen;
                EXPECT_EQ(frame->id, 0x601u);
                EXPECT_EQ(frame->dlc, 8);
                EXPECT_EQ(frame->data, *step.sent) << "frame " << seen - first;
            }
            if (step.answer) {
                tapSend(0x581, *step.answer);
                // Polling ends with an error code, with the idle state after a finished transfer,
                // or with a new frame at the tap. seen already counts the request just checked, so
                // a longer log means the client has moved on. SDO_OK alone does not tell the end,
                // as it also stands for still waiting.
                eventually([&] {
                    result = client(s);
                    return result != 0 || state() == SDO_STATE_IDLE || tap->received().size() > seen;
                });
                // A transfer that has ended may still have its abort on the way. Waiting lets that
                // frame reach the log before the next step or script looks there.
                if (result != 0 || state() == SDO_STATE_IDLE)
                    bus().waitIdle();
            }
        }
        return result;
    }

    std::uint8_t buffer[64]{};
    std::int32_t size = 0;
    std::string fileName;
};

TEST_F(SdoBusTest, TransfersFrameByFrame)
{
    // The commands can be checked by hand. In the ten byte write the first segment has command
    // 0x00 and seven bytes. The second has 0x19, made of the toggle bit 0x10, four unused bytes
    // shifted left once (8) and the last-segment bit 1, and carries the other three. In the read
    // without a size, 0x03 means one unused byte and last segment, so six bytes arrive: the text
    // and its zero. Abort codes go low byte first: 01 00 04 05 is 0x05040001.
    const std::vector<Script> scripts = {
        {"read 0x1000 as a value", SDO_UPLOAD_VALUE, 0x100000, 0,
         {{Frame{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}, Frame{0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0, 0}}}, SDO_OK},
        {"write the value 5", SDO_DOWNLOAD_VALUE, 0x201003, 5,
         {{Frame{0x23, 0x10, 0x20, 0x03, 5, 0, 0, 0}, Frame{0x60, 0x10, 0x20, 0x03, 0, 0, 0, 0}}}, SDO_OK},
        {"write 10 bytes", SDO_DOWNLOAD_BUFFER, 0x301001, 10,
         {{Frame{0x21, 0x10, 0x30, 0x01, 10, 0, 0, 0}, Frame{0x60, 0x10, 0x30, 0x01, 0, 0, 0, 0}},
          {Frame{0x00, 1, 2, 3, 4, 5, 6, 7}, Frame{0x20, 0, 0, 0, 0, 0, 0, 0}},
          {Frame{0x19, 8, 9, 10, 0, 0, 0, 0}, Frame{0x30, 0, 0, 0, 0, 0, 0, 0}}},
         SDO_OK},
        {"read without a size", SDO_UPLOAD_BUFFER, 0x100800, 64,
         {{Frame{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}, Frame{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}},
          {Frame{0x60, 0x08, 0x10, 0x00, 0, 0, 0, 0}, Frame{0x03, 'N', 'e', 'r', 'x', '1', 0, 0}}},
         SDO_OK},
        {"answer for another subindex", SDO_UPLOAD_VALUE, 0x200001, 0,
         {{Frame{0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}, Frame{0x43, 0x00, 0x20, 0x02, 1, 0, 0, 0}},
          {Frame{0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}, std::nullopt}},
         SDO_ERR_INDEX},
        {"more than the buffer holds", SDO_UPLOAD_BUFFER, 0x200001, 16,
         {{Frame{0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}, Frame{0x41, 0x00, 0x20, 0x01, 20, 0, 0, 0}},
          {Frame{0x80, 0x00, 0x20, 0x01, 0x12, 0x00, 0x07, 0x06}, std::nullopt}},
         SDO_ERR_LENGTH},
        {"last segment before the announced size", SDO_UPLOAD_BUFFER, 0x200001, 16,
         {{Frame{0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}, Frame{0x41, 0x00, 0x20, 0x01, 10, 0, 0, 0}},
          {Frame{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}, Frame{0x01, 1, 2, 3, 4, 5, 6, 7}},
          {Frame{0x80, 0x00, 0x20, 0x01, 0x10, 0x00, 0x07, 0x06}, std::nullopt}},
         SDO_ERR_LENGTH},
        {"toggle repeated", SDO_DOWNLOAD_BUFFER, 0x200001, 10,
         {{Frame{0x21, 0x00, 0x20, 0x01, 10, 0, 0, 0}, Frame{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}},
          {Frame{0x00, 1, 2, 3, 4, 5, 6, 7}, Frame{0x30, 0, 0, 0, 0, 0, 0, 0}},
          {Frame{0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x03, 0x05}, std::nullopt}},
         SDO_ERR_TOGGLE},
        {"peer abort", SDO_UPLOAD_VALUE, 0x200001, 0,
         {{Frame{0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}, Frame{0x80, 0x00, 0x20, 0x01, 0x00, 0x00, 0x02, 0x06}}},
         SDO_ERR_ABORTED},
        {"late download segment answer to a value write", SDO_DOWNLOAD_VALUE, 0x200001, 7,
         {{Frame{0x23, 0x00, 0x20, 0x01, 7, 0, 0, 0}, Frame{0x20, 0, 0, 0, 0, 0, 0, 0}},
          {Frame{0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}, std::nullopt}},
         SDO_ERR_COMMAND},
        {"late upload segment to a value read", SDO_UPLOAD_VALUE, 0x100000, 0,
         {{Frame{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}, Frame{0x15, '1', '.', '0', '4', 0, 0, 0}},
          {Frame{0x80, 0x00, 0x10, 0x00, 0x01, 0x00, 0x04, 0x05}, std::nullopt}},
         SDO_ERR_COMMAND},
        {"initiate answer repeated during a download", SDO_DOWNLOAD_BUFFER, 0x200001, 10,
         {{Frame{0x21, 0x00, 0x20, 0x01, 10, 0, 0, 0}, Frame{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}},
          {Frame{0x00, 1, 2, 3, 4, 5, 6, 7}, Frame{0x60, 0x00, 0x20, 0x01, 0, 0, 0, 0}},
          {Frame{0x80, 0x00, 0x20, 0x01, 0x01, 0x00, 0x04, 0x05}, std::nullopt}},
         SDO_ERR_COMMAND},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        // Byte i holds i + 1, so ten bytes go out as 1 to 7 and then 8 to 10. The buffer is
        // refilled for each script because an upload overwrites its start, and a later download
        // would send that text.
        for (std::size_t i = 0; i < sizeof buffer; ++i)
            buffer[i] = static_cast<std::uint8_t>(i + 1);
        EXPECT_EQ(run(s), s.result);
        EXPECT_EQ(state(), SDO_STATE_IDLE);
        ASSERT_TRUE(bus().waitIdle());
    }
    // The code kept is the one from the peer abort script, 00 00 02 06 read low byte first. The
    // three scripts after it end with aborts sent by the client itself, and those do not replace
    // it.
    tSDOchannelStat stat{};
    library->StatusSDOchannel(1, &stat);
    EXPECT_EQ(stat.abortCode, 0x06020000u);
}

TEST_F(SdoBusTest, ValuesComeBackInSize)
{
    const Script read{"read", SDO_UPLOAD_VALUE, 0x100000, 0,
                      {{Frame{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}, Frame{0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0, 0}}},
                      SDO_OK};
    EXPECT_EQ(run(read), SDO_OK);
    EXPECT_EQ(size, 0x192);

    const Script unsized{"read without a size", SDO_UPLOAD_BUFFER, 0x100800, 64,
                         {{Frame{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}, Frame{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}},
                          {Frame{0x60, 0x08, 0x10, 0x00, 0, 0, 0, 0}, Frame{0x03, 'N', 'e', 'r', 'x', '1', 0, 0}}},
                         SDO_OK};
    EXPECT_EQ(run(unsized), SDO_OK);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "Nerx1");
}

TEST_F(SdoBusTest, StaleAnswerIsDrainedBeforeTheRequest)
{
    tapSend(0x581, Frame{0x43, 0x00, 0x10, 0x00, 0x11, 0x11, 0, 0});
    // The old answer has to be in the receive FIFO before the request starts. If it came later,
    // the client could take it for the reply, since it names the same index and subindex and
    // differs in its value, 0x1111.
    ASSERT_TRUE(eventually([&] { return library->LevelCANfifo(kClientRx) == 1; }));
    const Script read{"read", SDO_UPLOAD_VALUE, 0x100000, 0,
                      {{Frame{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}, Frame{0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0, 0}}},
                      SDO_OK};
    EXPECT_EQ(run(read), SDO_OK);
    EXPECT_EQ(size, 0x192);
}

TEST_F(SdoBusTest, FullTransmitFifoDelaysTheRequest)
{
    // A one-entry transmit object, filled while the bus is held.
    ASSERT_EQ(library->CloseSDOchannel(1), 0);
    ASSERT_EQ(library->CloseCANobj(kClientTx), 0);
    openObject(kClientTx, 0x601, true, 1);
    tSDOchannel param{kClientRx, kClientTx, 0x581, 0x601};
    ASSERT_EQ(library->OpenSDOchannel(1, &param), 0);

    // Counted once an attempt that began before the hold has ended: it may
    // still take a filler offered now.
    bus().hold(true);
    ASSERT_TRUE(bus().waitIdle());
    std::size_t fillers = 0;
    // Offers frames until the driver returns 0 for a full FIFO; a positive result means taken, a
    // negative one is an error. fillers counts those taken, as the break skips the increment. The
    // checks below use this count because the controller can hold a frame besides the one in the
    // FIFO.
    for (;; ++fillers) {
        tCANmsg filler{0x601, 8, 0, {0xEE}, {}, 0};
        const std::int16_t result = library->PutCANmsg(kClientTx, &filler);
        ASSERT_GE(result, 0);
        ASSERT_LT(fillers, 4u);
        if (result == 0)
            break;
    }
    ASSERT_GT(fillers, 0u);
    size = 0;
    // Both calls meet a full FIFO. That is no error for the client: it reports SDO_OK, counts the
    // transfer as begun and keeps the request for a later poll.
    EXPECT_EQ(library->SDOclientHandler(1, 0x100000, SDO_UPLOAD_VALUE, &size, nullptr, nullptr), SDO_OK);
    EXPECT_EQ(library->SDOclientHandler(1, 0x100000, SDO_UPLOAD_VALUE, &size, nullptr, nullptr), SDO_OK);
    EXPECT_EQ(state(), SDO_STATE_UPLOAD);
    bus().hold(false);
    ASSERT_TRUE(eventually([&] { return library->LevelCANfifo(kClientTx) == 0; }));
    EXPECT_EQ(library->SDOclientHandler(1, 0x100000, SDO_UPLOAD_VALUE, &size, nullptr, nullptr), SDO_OK);
    ASSERT_TRUE(eventually([&] { return tap->received().size() > fillers; }));
    // An empty FIFO and a quiet bus give a request sent twice the time to show up; without this
    // wait the exact count below could pass too early.
    ASSERT_TRUE(eventually([&] { return library->LevelCANfifo(kClientTx) == 0; }));
    ASSERT_TRUE(bus().waitIdle());
    const auto frames = tap->received();
    ASSERT_EQ(frames.size(), fillers + 1) << "the fillers, then the request once";
    for (std::size_t i = 0; i < fillers; ++i)
        EXPECT_EQ(frames[i].frame.data[0], 0xEE);
    EXPECT_EQ(frames.back().frame.data, (Frame{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    tapSend(0x581, Frame{0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0, 0});
    ASSERT_TRUE(eventually([&] {
        return library->SDOclientHandler(1, 0x100000, SDO_UPLOAD_VALUE, &size, nullptr, nullptr) != 0
            || state() == SDO_STATE_IDLE;
    }));
    EXPECT_EQ(size, 0x192);
}

TEST_F(SdoBusTest, FileUploadsKeepTheOldFileUnlessComplete)
{
    const fs::path target = env.root() / "files" / "device.prj";
    korvane::test::writeTextFile(target, "old contents");
    fileName = target.string();
    // The upload collects its data in a second file in the same folder, so a count of 1 afterwards
    // shows that no such file was left behind.
    const auto filesInFolder = [&] {
        return std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator());
    };

    const std::vector<Script> failing = {
        {"expedited answer", SDO_UPLOAD_FILE, 0x1F5001, 0,
         {{Frame{0x40, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x43, 0x50, 0x1F, 0x01, 'a', 'b', 'c', 'd'}},
          {Frame{0x80, 0x50, 0x1F, 0x01, 0x43, 0x00, 0x04, 0x06}, std::nullopt}},
         SDO_ERR_MODE},
        {"aborted halfway", SDO_UPLOAD_FILE, 0x1F5001, 0,
         {{Frame{0x40, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x41, 0x50, 0x1F, 0x01, 10, 0, 0, 0}},
          {Frame{0x60, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x00, 'n', 'e', 'w', 'n', 'e', 'w', '!'}},
          {Frame{0x70, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x80, 0x50, 0x1F, 0x01, 0, 0, 0, 0x08}}},
         SDO_ERR_ABORTED},
    };
    for (const Script& s : failing) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(run(s), s.result);
        EXPECT_EQ(korvane::test::readTextFile(target), "old contents");
        EXPECT_EQ(filesInFolder(), 1);
    }

    // A write that fails: the process may write no file beyond 8 bytes.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails instead, and the client gets to see the error.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The first segment brings the data to 7 bytes, within the limit of 8; the second brings it to
    // 14. The failure leads to abort code 0x08000020, sent as 20 00 00 08.
    const Script tooBig{"file write fails", SDO_UPLOAD_FILE, 0x1F5001, 0,
                        {{Frame{0x40, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x40, 0x50, 0x1F, 0x01, 0, 0, 0, 0}},
                         {Frame{0x60, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x00, 1, 2, 3, 4, 5, 6, 7}},
                         {Frame{0x70, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x10, 1, 2, 3, 4, 5, 6, 7}},
                         {Frame{0x80, 0x50, 0x1F, 0x01, 0x20, 0x00, 0x00, 0x08}, std::nullopt}},
                        SDO_ERR_FILE};
    const std::int32_t writeResult = run(tooBig);
    // The limit holds for the whole process, so it is lifted before the next upload. It goes
    // before the signal handler: in the other order an oversized write in between would end the
    // process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(writeResult, SDO_ERR_FILE);
    EXPECT_EQ(korvane::test::readTextFile(target), "old contents");
    EXPECT_EQ(filesInFolder(), 1);

    const Script complete{"complete", SDO_UPLOAD_FILE, 0x1F5001, 0,
                          {{Frame{0x40, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x41, 0x50, 0x1F, 0x01, 10, 0, 0, 0}},
                           {Frame{0x60, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x00, 'n', 'e', 'w', ' ', 'f', 'i', 'l'}},
                           {Frame{0x70, 0x50, 0x1F, 0x01, 0, 0, 0, 0}, Frame{0x19, 'e', '\r', '\n', 0, 0, 0, 0}}},
                          SDO_OK};
    EXPECT_EQ(run(complete), SDO_OK);
    EXPECT_EQ(korvane::test::readTextFile(target), "new file\r\n");
    EXPECT_EQ(filesInFolder(), 1);
}

// The request object polled with a one-frame FIFO, as the program opens it,
// while a stream of higher priority holds the bus back to back.
class HeldBusTest : public SdoBusTest {
protected:
    void SetUp() override
    {
        SdoBusTest::SetUp();
        ASSERT_EQ(library->CloseSDOchannel(1), 0);
        ASSERT_EQ(library->CloseCANobj(kClientTx), 0);
        tCANobj polled{0x601, 8, 0, 1, 0, 1, 0, 0};
        ASSERT_EQ(library->OpenCANobj(kClientTx, &polled), 0);
        tSDOchannel param{kClientRx, kClientTx, 0x581, 0x601};
        ASSERT_EQ(library->OpenSDOchannel(1, &param), 0);
    }
    void TearDown() override
    {
        endTheStream();
        SdoBusTest::TearDown();
    }
    // A stream leaves the bus only once the bus has let go of it.
    void endTheStream()
    {
        if (!traffic)
            return;
        traffic->stop();
        traffic.reset();
    }

    void holdTheBus()
    {
        endTheStream();
        ASSERT_TRUE(bus().waitIdle());
        tap->clearReceived();
        sim::TrafficStream stream;
        // The lower identifier wins the arbitration, so frames with 0x100 go ahead of those with
        // 0x601.
        stream.id = 0x100;
        stream.period = std::chrono::nanoseconds(0);
        traffic = std::make_unique<sim::TrafficGenerator>(bus(), stream);
        // Until the stream has sent its first frame, one queued by the test could still get
        // through.
        ASSERT_TRUE(eventually([&] { return traffic->sentCount() > 0; }));
    }
    // Ends the stream and waits until the bus has carried what was waiting;
    // returns the frames of our identifier since the hold, and forgets the rest.
    std::vector<Frame> freeTheBus()
    {
        traffic->stop();
        // After a cancel the next frame waits in the driver for as long as the
        // cancelled one could have been on the wire.
        EXPECT_TRUE(eventually([&] { return library->LevelCANfifo(kClientTx) == 0; }));
        // An empty FIFO is not enough: the last frame may still be in the controller, so the bus
        // must fall quiet before the log is read.
        EXPECT_TRUE(bus().waitIdle());
        std::vector<Frame> ours;
        for (const auto& tapped : tap->received())
            if (tapped.frame.id == 0x601)
                ours.push_back(tapped.frame.data);
        tap->clearReceived();
        return ours;
    }
    void put(const Frame& data)
    {
        tCANmsg msg{0x601, 8, 0, {}, {}, 0};
        std::copy(data.begin(), data.end(), msg.data);
        ASSERT_GT(library->PutCANmsg(kClientTx, &msg), 0) << "queued";
    }

    std::unique_ptr<sim::TrafficGenerator> traffic;
};

TEST_F(HeldBusTest, GivenUpRequestsNeverReachTheBus)
{
    struct Case {
        const char* what;
        Script transfer;
        Frame abort;
    };
    const Case cases[] = {
        {"a command write",
         {"write", SDO_DOWNLOAD_VALUE, 0x211101, 1, {}, SDO_OK},
         Frame{0x80, 0x11, 0x21, 0x01, 10, 0, 0, 0}},
        {"a read", {"read", SDO_UPLOAD_VALUE, 0x100000, 0, {}, SDO_OK}, Frame{0x80, 0x00, 0x10, 0x00, 10, 0, 0, 0}},
    };
    const Script nextRead{"next read", SDO_UPLOAD_VALUE, 0x100800, 0,
                          {{Frame{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}, Frame{0x43, 0x08, 0x10, 0x00, 0x92, 0, 0, 0}}},
                          SDO_OK};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holdTheBus();
        size = c.transfer.size;
        // Queues the request behind the stream, so that it is still pending when the transfer is
        // given up and the abort has something to take back.
        ASSERT_EQ(client(c.transfer), SDO_OK);
        EXPECT_EQ(client(c.transfer), SDO_OK) << "nothing answered";
        // The client's time-out has passed: it gives the transfer up.
        EXPECT_EQ(library->SDOabortHandler(1, c.transfer.mux, 10), SDO_OK);
        EXPECT_EQ(state(), SDO_STATE_IDLE);
        EXPECT_EQ(freeTheBus(), std::vector<Frame>{c.abort}) << "the abort, and never the request";

        // The channel works at once.
        EXPECT_EQ(run(nextRead), SDO_OK);
        EXPECT_EQ(size, 0x92);
        EXPECT_EQ(state(), SDO_STATE_IDLE);
    }
}

TEST_F(HeldBusTest, AnAbortTheDriverRefusesIsNotReportedAsSent)
{
    holdTheBus();
    // Another user's frames fill the controller and the one-frame FIFO.
    const Frame first{0xEE, 1}, second{0xEE, 2};
    // The first frame moves on to the controller and the second stays in the FIFO, which leaves no
    // place for the abort.
    put(first);
    put(second);
    EXPECT_EQ(library->SDOabortHandler(1, 0x100000, 10), SDO_ERR_NOT_SENT);
    EXPECT_EQ(state(), SDO_STATE_IDLE);
    EXPECT_EQ(freeTheBus(), (std::vector<Frame>{first, second})) << "their frames go; no abort was queued";
}

TEST_F(HeldBusTest, AQueuedFrameGoesWhenTheTransmissionAheadEnds)
{
    holdTheBus();
    const Frame first{0x11}, second{0x22};
    put(first);
    put(second);
    // The level leaves out the frame the controller is already trying to send, hence 1 and not 2.
    EXPECT_EQ(library->LevelCANfifo(kClientTx), 1) << "the second waits behind the first";
    // No further write follows.
    EXPECT_EQ(freeTheBus(), (std::vector<Frame>{first, second}));
    EXPECT_EQ(library->LevelCANfifo(kClientTx), 0);
}

} // namespace
} // namespace korvane::canlib::test
