#include "chain_fixture.h"

#include "shell/core/can_objects.h"
#include "shell/core/sdo_error_kinds.h"
#include "sim/bus_tap.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvane::test {
namespace {

using sim::vok::SdoFault;
using namespace std::chrono_literals;

class SdoProceduresTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        connect();
        chain->clearWire();
    }
    std::size_t abortFrames() { return chain->sentCount(0x601, 0x80); }
    const comm::TavlinkApi& api() const { return *comm::tavlink(); }
};

TEST_F(SdoProceduresTest, ValuesAndTextsRoundTrip)
{
    std::int32_t value = 0;
    EXPECT_EQ(comm::WriteSdoValue(0x201004, 2500, 0.5), 0);
    EXPECT_EQ(odNumber(0x2010, 4), 2500);
    EXPECT_EQ(comm::ReadSdoValue(0x201004, value, 0.5), 0);
    EXPECT_EQ(value, 2500);

    // Axis 2 of the same object: key + 2 * 0x1000.
    value = 1234;
    EXPECT_EQ(comm::WriteReadSdoValue(0x201004 + 2 * 0x1000, value, 0.5), 0);
    EXPECT_EQ(odNumber(0x2030, 4), 1234);

    const QByteArray name = "Axis one";
    EXPECT_EQ(comm::WriteSdoString(0x201001, name.size(), name + "trailing", 2.0), 0);
    EXPECT_EQ(odText(0x2010, 1), "Axis one");

    QByteArray text(255, '#');
    EXPECT_EQ(comm::ReadSdoString(0x201001, 255, text, 2.0), 0);
    EXPECT_EQ(text.size(), 255);
    EXPECT_EQ(text.left(8), "Axis one");
    EXPECT_EQ(text.mid(8), QByteArray(247, '#')) << "the rest of the buffer is the caller's";
    EXPECT_EQ(abortFrames(), 0u);
}

TEST_F(SdoProceduresTest, FailuresAndTheirResults)
{
    struct Case {
        const char* name;
        std::uint16_t index;
        std::uint8_t sub;
        SdoFault fault;
        bool text;
        std::int32_t result;
        std::size_t aborts;
    };
    const Case cases[] = {
        {"mute", 0x1000, 0, {SdoFault::Kind::Silence}, false, comm::SdoTimeout, 1},
        {"late answer", 0x1000, 0, {SdoFault::Kind::Delay, 700ms}, false, comm::SdoTimeout, 1},
        {"answer in time", 0x1000, 0, {SdoFault::Kind::Delay, 300ms}, false, 0, 0},
        {"abort", 0x1000, 0, {SdoFault::Kind::Abort, 0ms, 0x06020000}, false, SDO_ERR_ABORTED, 0},
        {"wrong index", 0x1000, 0, {SdoFault::Kind::WrongMultiplexor}, false, SDO_ERR_INDEX, 1},
        {"toggle", 0x1008, 0, {SdoFault::Kind::WrongToggle}, true, SDO_ERR_TOGGLE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFaults();
        setFault(c.index, c.sub, c.fault);
        chain->clearWire();
        const double start = platform::clockSeconds();
        std::int32_t value = -7;
        QByteArray text(255, '-');
        const std::int32_t key = c.index * 0x100 + c.sub;
        const std::int32_t r = c.text ? comm::ReadSdoString(key, 255, text, 0.5) : comm::ReadSdoValue(key, value, 0.5);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(abortFrames(), c.aborts);
        if (r != 0) {
            EXPECT_EQ(value, -7) << "the caller's value stays";
            EXPECT_EQ(text, QByteArray(255, '-'));
        }
        if (r == comm::SdoTimeout) {
            const double took = platform::clockSeconds() - start;
            EXPECT_GT(took, 0.5);
            EXPECT_LT(took, 0.55);
        }
        // The channel is idle again whatever happened.
        EXPECT_EQ(api().StatusSDOchannel(1, nullptr), 0);
        // Let a late answer pass before the next case.
        chain->step(1s);
        tCANmsg drop{};
        while (api().GetCANmsgTm(comm::ObjSdoAnswer, &drop) > 0) {
        }
    }
}

// The library's table with its transfer step counted: each call is one look
// at a running transfer.
int transferLooks = 0;
decltype(&::SDOclientHandler) libraryTransferStep = nullptr;
std::int32_t countedTransferStep(std::int32_t channel, std::int32_t multiplexor, std::int16_t type, std::int32_t* size,
                                 void* data, const char* fileName)
{
    ++transferLooks;
    return libraryTransferStep(channel, multiplexor, type, size, data, fileName);
}

TEST_F(SdoProceduresTest, AWaitingTransferLooksAtTheAnswerAtTheWiresPace)
{
    const QString file = QString::fromStdString((env.root() / "segments.bin").string());
    {
        std::ofstream out(env.root() / "segments.bin", std::ios::binary);
        out << std::string(40, 'k');
    }
    // Between two looks the wire time of one SDO frame (111 bits before
    // stuffing) at the rate the adapter is open at.
    const struct {
        int kBaud;
        double pause;
    } rates[] = {{1000, 111e-6}, {500, 222e-6}, {125, 888e-6}};
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.kBaud);
        // A module that thinks before each answer, so that every transfer waits.
        comm::installTavlink(nullptr);
        chain.reset();
        ModuleDescription slow;
        slow.bitRate = rate.kBaud;
        slow.options = {"LatencyMs=5"};
        connect(slow);
        comm::TavlinkApi counted = api();
        libraryTransferStep = counted.SDOclientHandler;
        counted.SDOclientHandler = countedTransferStep;
        comm::installTavlink(&counted);

        std::int32_t value = 0;
        QByteArray text(255, ' ');
        const struct {
            const char* name;
            std::function<std::int32_t()> transfer;
        } cases[] = {
            {"expedited read", [&] { return comm::ReadSdoValue(0x100000, value, 0.5); }},
            {"segmented read", [&] { return comm::ReadSdoString(0x100800, 255, text, 2.0); }},
            {"file download", [&] { return comm::WriteSdoFile(0x1F5002, file, 5.0f); }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            transferLooks = 0;
            host.pauses.clear();
            // A value transfer's first look waits for the device's answer time.
            const bool valueTransfer = c.name == std::string("expedited read");
            EXPECT_EQ(c.transfer(), 0);
            EXPECT_GT(transferLooks, valueTransfer ? 1 : 2) << "the answers were waited for";
            EXPECT_EQ(host.pauses.size(), static_cast<std::size_t>(transferLooks - 1))
                << "a pause between every two looks, none after the last";
            for (std::size_t i = valueTransfer ? 1 : 0; i < host.pauses.size(); ++i) {
                EXPECT_NEAR(host.pauses[i], rate.pause, 1e-9);
            }
            if (valueTransfer && !host.pauses.empty()) {
                EXPECT_GE(host.pauses.front(), rate.pause - 1e-9);
            }
        }
        EXPECT_EQ(value & 0xFFFF, 100);
        EXPECT_EQ(text.left(8), "VOK Nerx");
    }
    comm::installTavlink(nullptr);
}

// Value reads through the library with its transfer step counted.
class LearnedFirstLookTest : public SdoProceduresTest {
protected:
    void SetUp() override
    {
        SdoProceduresTest::SetUp();
        counted = api();
        libraryTransferStep = counted.SDOclientHandler;
        counted.SDOclientHandler = countedTransferStep;
        comm::installTavlink(&counted);
    }
    void TearDown() override
    {
        comm::installTavlink(nullptr);
        SdoProceduresTest::TearDown();
    }

    struct Read {
        std::int32_t result = 0;
        int looks = 0;   // the request, then the looks at the answer
        double firstPause = 0;
        double took = 0;
    };
    Read read(double timeout = 0.5)
    {
        transferLooks = 0;
        host.pauses.clear();
        std::int32_t value = 0;
        const double start = platform::clockSeconds();
        Read r;
        r.result = comm::ReadSdoValue(0x100000, value, timeout);
        r.took = platform::clockSeconds() - start;
        r.looks = transferLooks;
        r.firstPause = host.pauses.empty() ? 0 : host.pauses.front();
        return r;
    }
    void setLatency(std::chrono::milliseconds latency)
    {
        chain->node().withModule([&](ServoModule& m) { m.setAnswerLatency(latency); });
    }

    comm::TavlinkApi counted{};
    // The look pause at 500 kbit/s, what one more look costs under this host
    // (it steps the chain's clock as the transfer reads it), and the longest
    // first pause.
    static constexpr double FramePause = 222e-6;
    static constexpr double OneLook = FramePause + std::chrono::duration<double>(ChainHost::PollStep).count();
    static constexpr double MaxFirstPause = 0.005;
};

// The first look of a value read follows the device's answer time within a
// few reads, whether it answered slower or faster before, and never waits
// longer than a few milliseconds.
TEST_F(LearnedFirstLookTest, FollowsTheDevicesAnswerTimeBothWays)
{
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        milliseconds before;
        int readsBefore;
        milliseconds after;
    };
    const Case cases[] = {
        {"one slow answer at the start", milliseconds(300), 1, milliseconds(1)},
        {"slow answers for a while", milliseconds(300), 16, milliseconds(1)},
        {"a device that has become faster", milliseconds(3), 16, milliseconds(1)},
        {"a device that has become slower", milliseconds(1), 16, milliseconds(3)},
    };
    // Reads after the change that may still be off the device's answer time,
    // and reads after them whose mean is compared, within a look, with that of
    // reads of a device that never answered otherwise.
    constexpr int Settling = 3;
    constexpr int Compared = 5;
    struct Mean {
        double took = 0;
        double looks = 0;
        void add(const Read& r)
        {
            took += r.took / Compared;
            looks += static_cast<double>(r.looks) / Compared;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double latency = std::chrono::duration<double>(c.after).count();
        ASSERT_TRUE(comm::OpenCan());
        setLatency(c.after);
        Mean bound;
        for (int i = 0; i < Settling + Compared; ++i)
            if (const Read r = read(); i >= Settling)
                bound.add(r);

        ASSERT_TRUE(comm::OpenCan());
        setLatency(c.before);
        for (int i = 0; i < c.readsBefore; ++i) {
            const Read r = read(2.0);
            ASSERT_EQ(r.result, 0);
            EXPECT_LE(r.firstPause, MaxFirstPause);
        }
        setLatency(c.after);
        Mean after;
        for (int i = 0; i < Settling + Compared; ++i) {
            const Read r = read();
            ASSERT_EQ(r.result, 0);
            EXPECT_LE(r.firstPause, MaxFirstPause);
            if (i < Settling)
                continue;
            EXPECT_LE(r.firstPause, latency) << "read " << i << " after the change looked first after the answer";
            after.add(r);
        }
        EXPECT_LE(after.took, bound.took + OneLook);
        EXPECT_LE(after.looks, bound.looks + 1) << "the first look waits out the answer time";
    }
}

// A history of answers slower than the time-out does not carry a read with a
// short time-out past it.
TEST_F(LearnedFirstLookTest, AReadAfterASlowHistoryEndsAtItsTimeOut)
{
    setLatency(std::chrono::milliseconds(800));
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(read(2.0).result, 0);
    setFault(0x1000, 0, {SdoFault::Kind::Silence});
    const Read r = read(0.5);
    EXPECT_EQ(r.result, comm::SdoTimeout);
    EXPECT_GT(r.took, 0.5);
    EXPECT_LT(r.took, 0.55);
    EXPECT_LE(r.firstPause, MaxFirstPause);
}

// What was learned of one device at one bit rate says nothing of another, nor
// of the device after the adapter opened again.
TEST_F(LearnedFirstLookTest, StartsAfreshWhenTheAdapterOpensOrTheNodeOrBitRateChanges)
{
    const std::int16_t node = comm::adapter().CanNodeId;
    const std::int16_t row = comm::adapter().CanBaudIndex;
    // Set before the adapter opens again, as the node-ID change and the
    // bit-rate choice while off line do; the reads still reach the module.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the adapter opens again", [] { ASSERT_TRUE(comm::OpenCan()); }},
        {"another node-ID", [&] { comm::SelectCanNode(static_cast<std::int16_t>(node + 1)); }},
        {"another bit rate", [&] { comm::SelectBaudIndex(static_cast<std::int16_t>(row + 1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        comm::SelectCanNode(node);
        comm::SelectBaudIndex(row);
        ASSERT_TRUE(comm::OpenCan());
        setLatency(std::chrono::milliseconds(3));
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(read().result, 0);
        ASSERT_GT(read().firstPause, 2 * FramePause) << "the answer time was learned";

        c.change();
        tCANnode timing{};
        const double pause = 111e-3 / comm::GetBaudTiming(comm::adapter().CanBaudIndex, timing);
        EXPECT_NEAR(read().firstPause, pause, 1e-9);
    }
}

TEST_F(SdoProceduresTest, NestedCallOnAHeldChannelIsRefusedAtOnce)
{
    // A transfer that lets window events run between its steps holds the channel.
    setFault(0x1008, 0, {SdoFault::Kind::Silence});
    std::int32_t cap = 255;
    QByteArray buffer(255, ' ');
    ASSERT_EQ(api().SDOclientHandler(1, 0x100800, SDO_UPLOAD_BUFFER, &cap, buffer.data(), nullptr), 0);
    ASSERT_GT(api().StatusSDOchannel(1, nullptr), 0);

    comm::SdoChannelHold hold(1);
    std::int32_t value = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.5), comm::SdoChannelBusy);
    EXPECT_EQ(host.eventPasses, 0);
    api().SDOabortHandler(1, 0x100800, 0x08000000);
}

TEST_F(SdoProceduresTest, BusyChannelIsWaitedForWhileEventsRun)
{
    std::int32_t cap = 255;
    QByteArray buffer(255, ' ');
    ASSERT_EQ(api().SDOclientHandler(1, 0x100800, SDO_UPLOAD_BUFFER, &cap, buffer.data(), nullptr), 0);
    // The transfer below finishes from inside the event processing.
    host.onEvents = [&] {
        if (api().StatusSDOchannel(1, nullptr) > 0)
            api().SDOclientHandler(1, 0x100800, SDO_UPLOAD_BUFFER, &cap, buffer.data(), nullptr);
    };
    std::int32_t value = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.5), 0);
    EXPECT_GT(host.eventPasses, 0);
    EXPECT_EQ(value & 0xFFFF, 100);
}

// A transfer that an exception leaves (thrown by what runs in its pauses)
// gives its channel up on the way out: its request is taken back or aborted,
// and the next transfer on the channel runs at once.
TEST_F(SdoProceduresTest, ATransferLeftByAnExceptionGivesItsChannelUp)
{
    const std::filesystem::path file = env.root() / "left.bin";
    struct Case {
        const char* name;
        std::function<std::int32_t()> transfer;
    };
    const Case cases[] = {
        {"value read", [] { std::int32_t v = 0; return comm::ReadSdoValue(0x100000, v, 0.5); }},
        {"value write", [] { return comm::WriteSdoValue(0x201004, 2500, 0.5); }},
        {"text read", [] { QByteArray t(255, ' '); return comm::ReadSdoString(0x100800, 255, t, 0.5); }},
        {"file read", [&] { return comm::ReadSdoFile(0x1F5001, QString::fromStdString(file.string()), 0.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chain->clearWire();
        bool armed = true;
        host.onPause = [&armed] {
            if (std::exchange(armed, false))
                throw std::runtime_error("raised in a transfer's pause");
        };
        EXPECT_THROW(c.transfer(), std::runtime_error);
        host.onPause = nullptr;
        EXPECT_EQ(api().StatusSDOchannel(1, nullptr), 0) << "the channel is free";
        EXPECT_EQ(abortFrames(), 1u);
        chain->step(100ms);
        std::int32_t value = 0;
        EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.5), 0) << "the next transfer runs";
        EXPECT_EQ(value & 0xFFFF, 100);
    }
}

// A channel that a transfer left busy (another user of the library) is waited
// for, with window events running, up to the caller's time-out only.
TEST_F(SdoProceduresTest, AChannelHeldByALeftTransferIsGivenUpAtTheTimeOut)
{
    setFault(0x1008, 0, {SdoFault::Kind::Silence});
    std::int32_t cap = 255;
    QByteArray buffer(255, ' ');
    ASSERT_EQ(api().SDOclientHandler(1, 0x100800, SDO_UPLOAD_BUFFER, &cap, buffer.data(), nullptr), 0);
    const double start = platform::clockSeconds();
    std::int32_t value = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.5), comm::SdoChannelBusy);
    const double took = platform::clockSeconds() - start;
    EXPECT_GT(took, 0.5);
    EXPECT_LT(took, 0.55);
    EXPECT_GT(host.eventPasses, 0);
    api().SDOabortHandler(1, 0x100800, 0x08000000);
}

// An abort the adapter refuses (its transmit FIFO full behind a held bus) is
// listed in the SDO error list with the library's result.
TEST_F(SdoProceduresTest, ARefusedAbortIsListed)
{
    setFault(0x1000, 0, {SdoFault::Kind::Silence});
    std::uint8_t other[8] = {0x80};
    bool filled = false;
    host.onPause = [&] {
        // Once the request has left, frames of others fill the FIFO.
        if (filled || chain->sentCount(0x601, 0x40) == 0)
            return;
        chain->bus().hold(true);
        while (api().PutCANobj(shell::ObjSdoRequest, other) > 0) {
        }
        filled = true;
    };
    std::int32_t value = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x100000, value, 0.2), comm::SdoTimeout);
    host.onPause = nullptr;
    EXPECT_TRUE(filled);
    api().ClearCANfifo(shell::ObjSdoRequest);
    chain->bus().hold(false);
    bool listed = false;
    for (const comm::SdoErrorEntry& e : errors())
        listed = listed || (e.ObjectKey == 0x100000 && e.Code == SDO_ERR_NOT_SENT && e.Kind == shell::SdoErrorRead);
    EXPECT_TRUE(listed);
    EXPECT_EQ(api().StatusSDOchannel(1, nullptr), 0);
}

TEST_F(SdoProceduresTest, NmtCommandsAndTheResetWait)
{
    comm::adapter().CanNodeId = 1;
    struct Case {
        std::int16_t mode;
        int command;   // -1: nothing sent
        double wait;
    };
    for (const Case c : {Case{0, 0x01, 0}, Case{1, 0x02, 0}, Case{2, 0x80, 0}, Case{4, -1, 0}, Case{-1, -1, 0},
                         Case{3, 0x81, 7.0}}) {
        chain->clearWire();
        const double start = platform::clockSeconds();
        comm::SendNmtCommand(c.mode);
        const double took = platform::clockSeconds() - start;
        if (c.command < 0) {
            EXPECT_EQ(chain->sentCount(0), 0u) << c.mode;
        } else {
            ASSERT_EQ(chain->sentCount(0), 1u) << c.mode;
            const sim::CanFrame f = chain->wire().front().frame;
            EXPECT_EQ(f.dlc, 2);
            EXPECT_EQ(f.data[0], c.command);
            EXPECT_EQ(f.data[1], 1);
        }
        EXPECT_GE(took, c.wait);
        EXPECT_LT(took, c.wait + 0.1);
    }
    EXPECT_GT(host.eventPasses, 0);
}

// The recorder (object 1) listening to an identifier that another object
// reads: the controller stores each frame only in object 1, yet both readers
// get every frame, the other one also when it reads first.
TEST_F(SdoProceduresTest, EveryReaderOfARecordedIdentifierGetsEveryFrame)
{
    struct Case {
        const char* name;
        std::uint32_t id;
        std::int16_t reader;
        bool keepsAll;      // a FIFO: every frame in order; else the newest
        bool stampedRead;   // read as the process-data cycles read, else as the switch-off wait
    };
    const Case cases[] = {
        {"process-data reply, cycle", 0x181, comm::ObjTxPdo1, false, true},
        {"process-data reply, switch-off wait", 0x181, comm::ObjTxPdo1, false, false},
        {"SDO answer", 0x581, comm::ObjSdoAnswer, false, false},
        {"emergency", 0x081, comm::ObjEmergency, true, false},
    };
    sim::BusTap source(chain->bus(), ModuleDescription{}.bitRate * 1e3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        comm::SetCanObjectId(comm::ObjRecorder, c.id);
        for (std::uint8_t mark : {1, 2, 3}) {
            sim::CanFrame frame;
            frame.id = c.id;
            frame.dlc = 8;
            frame.data = {mark, 0, 0, 0, 0, 0, 0, 0};
            source.send(frame);
        }
        chain->settle();

        std::vector<int> read;
        for (;;) {
            tCANmsg frame{};
            if ((c.stampedRead ? comm::GetCanMessageTm(c.reader, &frame) : comm::ReadCanObject(c.reader, frame.data)) <= 0)
                break;
            read.push_back(frame.data[0]);
        }
        EXPECT_EQ(read, (c.keepsAll ? std::vector<int>{1, 2, 3} : std::vector<int>{3}));

        std::vector<int> recorded;
        tCANmsg msg{};
        while (comm::GetCanMessageTm(comm::ObjRecorder, &msg) > 0) {
            EXPECT_EQ(msg.id, c.id);
            recorded.push_back(msg.data[0]);
        }
        EXPECT_EQ(recorded, (std::vector<int>{1, 2, 3})) << "nothing is lost from the record";
    }

    // A reply copied while the recorder listened gives way to a newer one
    // that the reader's own object takes once the recorder stops listening.
    const auto reply = [&](std::uint8_t mark) {
        sim::CanFrame frame;
        frame.id = 0x181;
        frame.dlc = 8;
        frame.data = {mark, 0, 0, 0, 0, 0, 0, 0};
        source.send(frame);
        chain->settle();
    };
    comm::SetCanObjectId(comm::ObjRecorder, 0x181);
    reply(4);
    comm::SetCanObjectId(comm::ObjRecorder, 0x7FFF);
    reply(5);
    std::uint8_t newest[8]{};
    EXPECT_GT(comm::ReadCanObject(comm::ObjTxPdo1, newest), 0);
    EXPECT_EQ(newest[0], 5);

    // A frame the full recorder FIFO loses still reaches the reader.
    comm::SetCanObjectId(comm::ObjRecorder, 0x181);
    sim::TrafficStream flood;
    flood.id = 0x181;
    flood.count = 4000;   // the recorder's FIFO depth
    sim::TrafficGenerator& burst = chain->addTraffic(flood);
    for (int step = 0; step < 100 && !burst.finished(); ++step)
        chain->step(100ms);
    ASSERT_TRUE(burst.finished());
    reply(6);
    EXPECT_TRUE(comm::CanObjectLostFrames(comm::ObjRecorder));
    EXPECT_GT(comm::ReadCanObject(comm::ObjTxPdo1, newest), 0);
    EXPECT_EQ(newest[0], 6);

    // A value read while the recorder listens to the SDO answers.
    comm::SetCanObjectId(comm::ObjRecorder, 0x7FFF);
    ASSERT_EQ(comm::WriteSdoValue(0x201004, 2500, 0.5), 0);
    comm::SetCanObjectId(comm::ObjRecorder, 0x581);
    chain->clearWire();
    std::int32_t value = 0;
    EXPECT_EQ(comm::ReadSdoValue(0x201004, value, 0.5), 0);
    EXPECT_EQ(value, 2500);
    tCANmsg answer{};
    ASSERT_GT(comm::GetCanMessageTm(comm::ObjRecorder, &answer), 0) << "the answer is recorded too";
    EXPECT_EQ(answer.id, 0x581u);
    EXPECT_EQ(answer.data[1] | answer.data[2] << 8, 0x2010);
    EXPECT_EQ(abortFrames(), 0u);
}

} // namespace
} // namespace korvane::test
