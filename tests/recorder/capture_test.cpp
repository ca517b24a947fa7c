// The capture through the whole chain: frames that a node of the test puts
// on the simulated bus, one by one or as a traffic stream, reach the
// recorder's object through the adapter, the driver and the library; the
// clock is the chain's virtual clock, so every frame carries the driver's
// time stamp of the moment the test chose.
#include "chain_fixture.h"
#include "recorder_fixture.h"

#include "recorder/record_file.h"
#include "recorder/windows/recorder_install.h"
#include "shell/windows/main_window.h"
#include "shell/windows/status_panel.h"
#include "sim/bus_tap.h"

#include <numeric>
#include <optional>

namespace korvane::test {
namespace {

using namespace recorder;
using namespace std::chrono_literals;

// A standard 11-bit identifier; the tests use its neighbour 0x3A6 as one that must not be
// recorded.
constexpr std::uint32_t kId = 0x3A5;

// Word 0 of the frame carries the value the tests trigger on, word 1 a mark
// that tells the frames apart.
struct Sent {
    double ms;              // after the start of the scenario
    std::int16_t value;
    std::int16_t mark = 0;
    std::uint32_t id = kId;
    bool extended = false;
};

// Both words go out low byte first: 300 is 0x012C and becomes 2C 01. The fixed bytes A5 5A are
// read back as word 2 = 0x5AA5, which shows that the byte order survives the whole chain.
std::array<std::uint8_t, 8> frameData(std::int16_t value, std::int16_t mark)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(mark),
            static_cast<std::uint8_t>(mark >> 8), 0xA5, 0x5A, 0, 0};
}

// A test sets up a definition and the takes, arms the recorder with startRun(), plays frames on
// the virtual clock and then checks the file written to disk. The main loop does not run by
// itself: queued frames are handled only when a test calls pass().
class CaptureTest : public CommChainTest, public RecorderFixture {
protected:
    // CommChainTest stands first in the base list, so env is already built when RecorderFixture
    // receives it.
    CaptureTest() : RecorderFixture(env) {}

    void SetUp() override
    {
        CommChainTest::SetUp();
        state().definitions.RecMsgDefs.clear();
        state().Setup = RecordSetup{};
        state().RecordDir = folder();
        connect();
        // The tap hangs on the chain's bus, so it can be made only after connect() has built the
        // chain.
        source = std::make_unique<sim::BusTap>(chain->bus(), 500e3);
        restart();
    }
    void TearDown() override
    {
        // The tap refers to the chain's bus and has to go before the base class takes the chain
        // down.
        source.reset();
        // An empty factory replaces whatever a test installed for this form, so nothing of it
        // reaches the next test.
        shell::installFormFactory(shell::FormId::RecMsgDefFrm, {});
        CommChainTest::TearDown();
    }

    // The scenario's time 0, `after` from now. The driver's stamp counts 0.1 ms
    // from a 3.58 MHz counter: a frame in the middle of a 0.1 ms step gets the
    // stamp of that step whatever the counter's rounding.
    void restart(platform::Nanoseconds after = platform::Nanoseconds{0})
    {
        constexpr platform::Nanoseconds tick = std::chrono::microseconds(100);
        const platform::Nanoseconds from = platform::clockNow() + after;
        // Rounds up to the next 0.1 ms step and adds half a step: from 1.23 ms, 12 whole steps
        // plus one give 1.3 ms, and the start is 1.35 ms. The start thus lies ahead of the clock,
        // by 0.15 ms at most when `after` is zero.
        start = (from / tick + 1) * tick + tick / 2;
    }

    Capture& capture() { return state().capture; }
    RecordSetup& setup() { return state().Setup; }

    // One definition: word 0 as the trigger variable (times factor), word 1 as a second value.
    void define(std::int32_t edge, double level, double factor = 1.0, std::int32_t id = kId)
    {
        RecMsgValue trigger = variable(QStringLiteral("value"), 0, 15, true, factor, QStringLiteral("V"));
        trigger.TriggerEdge = edge;
        // The level is compared with the scaled value, not the raw word: with factor 0.5 a raw 20
        // meets level 10.
        trigger.TriggerLevel = level;
        state().definitions.RecMsgDefs = {RecMsgDef{id, QStringLiteral("test message"), {trigger, variable("mark", 16, 31)}}};
        state().definitions.Selection = 0;
    }
    void takes(std::int16_t records, std::int32_t recordTime, std::int16_t cycle = 1)
    {
        // The values are stored as given, even out of range; the capture limits them when the run
        // starts.
        setup().Records = records;
        setup().RecordTime = recordTime;
        setup().Cycle = cycle;
    }

    // The window's start button, then the main loop's pass that arms the object.
    void startRun()
    {
        capture().RecordRunning = true;
        // Setting the flag alone arms nothing. Until this pass the receive object holds
        // kUnarmedId, so frames have to be sent after startRun().
        capture().RecordMessages();
    }
    void pass() { capture().RecordMessages(); }

    // Puts a frame on the bus at its time (the clock moves there first).
    void put(const Sent& s)
    {
        const platform::Nanoseconds at = start + std::chrono::nanoseconds(static_cast<std::int64_t>(s.ms * 1e6));
        // The clock only moves forward: a frame whose time has already passed is sent at once, so
        // lists of frames must be in ascending order to get the stamps they name.
        if (at > platform::clockNow())
            chain->step(at - platform::clockNow());
        sim::CanFrame frame;
        frame.id = s.id;
        frame.extended = s.extended;
        frame.dlc = 8;
        frame.data = frameData(s.value, s.mark);
        source->send(frame);
        // Lets the frame travel through the driver into the receive queue, so that a pass right
        // after it finds it there.
        chain->settle();
    }
    // Each frame followed by a pass of the main loop, or all of them first.
    void play(const std::vector<Sent>& frames, bool passEachFrame = true)
    {
        for (const Sent& s : frames) {
            put(s);
            if (passEachFrame)
                pass();
        }
        // Here all frames wait in the queue and a single pass handles them, as when the main loop
        // was held up.
        if (!passEachFrame)
            pass();
    }

    // A stream of the recorded identifier from the scenario's time 0: groups of
    // `burst` frames every `periodMs`, word 0 carrying `values` in turn and
    // word 1 the frame's number.
    sim::TrafficGenerator& stream(std::vector<std::int16_t> values, double periodMs, unsigned burst = 1)
    {
        sim::TrafficStream s;
        s.id = kId;
        s.period = std::chrono::nanoseconds(static_cast<std::int64_t>(periodMs * 1e6));
        s.burst = burst;
        // Taken before `values` is moved into the lambda below, which would leave an empty vector
        // and a stream without frames.
        s.count = values.size();
        // The generator counts its delay from now, so stream() has to be called while `start`
        // still lies ahead.
        s.delay = start - platform::clockNow();
        // The lambda owns the values, because the generator calls it long after stream() has
        // returned. The count set above keeps n within the vector.
        return chain->addTraffic(s, [values = std::move(values)](std::uint64_t n, platform::Nanoseconds) {
            return frameData(values.at(n), static_cast<std::int16_t>(n));
        });
    }
    // Runs the streams to their end, with a pass of the main loop after each
    // group, or one pass at the end.
    void playStream(sim::TrafficGenerator& generator, bool passEachGroup = true)
    {
        // nextGroupTime() is empty once the stream has ended, which ends the loop. The settle and
        // the pass after it collect what the last group left in the queue.
        while (const auto next = generator.nextGroupTime()) {
            chain->step(*next - platform::clockNow());
            if (passEachGroup)
                pass();
        }
        chain->settle();
        EXPECT_TRUE(generator.finished());
        pass();
    }

    struct Take {
        TakeHeader header;
        std::vector<RecFileRecord> samples;
    };
    std::vector<Take> recordedTakes()
    {
        RecordFileReader reader(path(runFileName()));
        std::vector<Take> out;
        for (const TakeHeader& h : reader.takes())
            out.push_back({h, reader.samples(h).value_or(std::vector<RecFileRecord>{})});
        // Asked after the samples have been read, so damage met in reading them counts too; a take
        // that cannot be read appears with no samples.
        EXPECT_FALSE(reader.damaged());
        return out;
    }
    // Opens the file anew on each call, so it shows what has reached the disk by then, even in the
    // middle of a run.
    RecordSummary summary() { return RecordFileReader(path(runFileName())).summary(); }
    std::int64_t recordCount() { return RecordFileReader(path(runFileName())).recordCount(); }
    static std::vector<std::int32_t> firstValues(const std::vector<Take>& takes)
    {
        std::vector<std::int32_t> values;
        // A take without samples gives -99999, so the comparison fails with a visible value
        // instead of calling front() on an empty vector.
        for (const Take& t : takes)
            values.push_back(t.samples.empty() ? -99999 : t.samples.front().Data[0]);
        return values;
    }

    std::unique_ptr<sim::BusTap> source;
    platform::Nanoseconds start{0};
};

TEST_F(CaptureTest, TakeWithoutTriggerRecordsFromTheFirstFrameUntilItsTimeIsOver)
{
    // Both ways must give the same file: sample times come from the frames' stamps, not from the
    // moment a pass handles them.
    for (const bool passEachFrame : {true, false}) {
        SCOPED_TRACE(passEachFrame ? "a pass after each frame" : "all frames in one pass");
        define(TriggerOff, 0);
        takes(1, 100);
        startRun();
        EXPECT_EQ(capture().RecordState, StateWaitTrigger);
        EXPECT_EQ(comm::adapter().CanObjectTable[comm::ObjRecorder].id, kId);
        // 99.4 ms rounds to 99 and is stored. 99.5 ms rounds to 100, the length of the take, so
        // that frame ends the take and is not stored; the one at 120 ms comes after the run.
        play({{0, 11, 1}, {10, 12, 2}, {50, 13, 3}, {99.4, 14, 4}, {99.5, 15, 5}, {120, 16, 6}}, passEachFrame);
        pass();

        const std::vector<Take> takes = recordedTakes();
        ASSERT_EQ(takes.size(), 1u);
        EXPECT_EQ(takes[0].header.take, 1);
        // Samples begin at record 101, behind 100 leading records, so four samples end at 104,
        // which is also the record count.
        EXPECT_EQ(takes[0].header.firstRecord, 101);
        EXPECT_EQ(takes[0].header.lastRecord, 104);
        EXPECT_EQ(takes[0].header.date, dayNumber(QDate::currentDate()));
        std::vector<RecFileRecord> expected{{{11, 1, 0x5AA5, 0, 0}, 0},
                                            {{12, 2, 0x5AA5, 0, 0}, 10},
                                            {{13, 3, 0x5AA5, 0, 0}, 50},
                                            {{14, 4, 0x5AA5, 0, 0}, 99}};
        EXPECT_EQ(takes[0].samples, expected);
        const RecordSummary s = summary();
        EXPECT_EQ(s.takes, 1);
        EXPECT_EQ(s.cycle, 1);
        EXPECT_EQ(s.overflows, 0);
        EXPECT_EQ(recordCount(), 104);

        // Nobody cleared the flag: the run stops by itself after its last take and releases the
        // receive object.
        EXPECT_FALSE(capture().RecordRunning);
        EXPECT_EQ(capture().RecordState, StateIdle);
        EXPECT_EQ(comm::adapter().CanObjectTable[comm::ObjRecorder].id, kUnarmedId);
        EXPECT_EQ(state().RecordDir, folder());
        EXPECT_EQ(state().RecordFileName, runFileName());
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("RECORD.grh"))));
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("RECORD.mdf"))));
        EXPECT_TRUE(ui.messages().empty());
        // Moves the scenario's zero well past the clock, as the first round has already used up
        // its times.
        restart(1s);
    }
}

TEST_F(CaptureTest, SampleTimesRoundToWholeMillisecondsAndTheFirstAtOrBeyondTheTakeEndsIt)
{
    struct Case {
        double ms;
        std::optional<std::int32_t> stored;   // nullopt: the frame ends the take
    };
    // Halves go to the even neighbour: 97.5 and 98.5 both give 98, while 99.5 and 100.5 both give
    // 100 and end the 100 ms take.
    const Case cases[] = {{99.4, 99}, {98.5, 98}, {97.5, 98}, {99.5, std::nullopt}, {100.5, std::nullopt},
                          {0.4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        define(TriggerOff, 0);
        takes(1, 100);
        startRun();
        // The frame at 300 ms ends the take in the cases where the middle frame was stored; a take
        // is closed by a later frame, not by the clock.
        play({{0, 1}, {c.ms, 2}, {300, 3}});
        const std::vector<Take> takes = recordedTakes();
        ASSERT_EQ(takes.size(), 1u);
        ASSERT_EQ(takes[0].samples.size(), c.stored ? 2u : 1u);
        if (c.stored) {
            EXPECT_EQ(takes[0].samples[1].Time, *c.stored);
        }
        restart(1s);
    }
}

TEST_F(CaptureTest, TriggersOnLevelRiseAndFallCountingCycles)
{
    struct Case {
        const char* what;
        // A crossing needs a previous frame on the other side, and the level itself counts as
        // reached. Rise at 10 over 12, 5, 12: the first 12 has no predecessor, the second follows
        // 5 and triggers. After the re-arm 15 is a first frame again, and 5 to 10 triggers.
        std::int32_t edge;
        double level;
        // Scaled values are compared without rounding: with 0.5 and level 10, raw 19 and 21 give
        // 9.5 and 10.5 and do not trigger, raw 20 does.
        double factor;
        // The first trigger of a run starts a take whatever the cycle; the counting begins after
        // it. With 3, the crossing to 12 starts take 1, those to 13 and 14 are passed over and the
        // one to 15 starts take 2.
        std::int16_t cycle;
        std::vector<std::int16_t> values;   // 10 ms apart; a take ends at the next frame
        std::vector<std::int32_t> takeStarts;
    };
    // 999 marks a frame that only ends a take: it is neither stored nor tested.
    const Case cases[] = {
        {"rise: the first frame never triggers", TriggerRise, 10, 1, 1, {12, 5, 12, 999, 15, 5, 10, 999}, {12, 10}},
        {"fall", TriggerFall, 10, 1, 1, {5, 12, 8, 999, 20, 10, 999}, {8, 10}},
        {"equal only exactly", TriggerEqual, 10, 0.5, 1, {19, 21, 20, 999, 20, 999}, {20, 20}},
        {"rise every third crossing", TriggerRise, 10, 1, 3, {5, 12, 999, 5, 13, 5, 14, 5, 15, 999}, {12, 15}},
        {"off: every frame", TriggerOff, 0, 1, 1, {7, 999, 8, 999}, {7, 8}},
        {"off, every second frame", TriggerOff, 0, 1, 2, {7, 999, 8, 9, 999}, {7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        define(c.edge, c.level, c.factor);
        // Takes of 5 ms are shorter than the 10 ms between frames, so each holds its trigger frame
        // alone. The two takes asked for match the two starts listed per case, so the run ends by
        // itself.
        takes(2, 5, c.cycle);
        startRun();
        playStream(stream(c.values, 10));
        EXPECT_EQ(firstValues(recordedTakes()), c.takeStarts);
        EXPECT_EQ(summary().takes, static_cast<std::int32_t>(c.takeStarts.size()));
        EXPECT_FALSE(capture().RecordRunning);
        restart(1s);
    }
}

TEST_F(CaptureTest, FramesQueuedWhenATakeEndsAreNotUsedForTheNextTake)
{
    define(TriggerEqual, 10);
    takes(2, 5);
    startRun();
    // One pass meets all four: the take ends at the second, the re-arm drops the rest.
    play({{0, 10, 1}, {10, 10, 2}, {11, 10, 3}, {12, 10, 4}}, false);
    pass();
    EXPECT_EQ(recordedTakes().size(), 1u);
    play({{30, 10, 5}, {40, 10, 6}});
    const std::vector<Take> takes = recordedTakes();
    ASSERT_EQ(takes.size(), 2u);
    // Mark 5 belongs to the first frame sent after the re-arm; 3 or 4 here would mean that an old
    // queued frame had started the take.
    EXPECT_EQ(takes[1].samples.front().Data[1], 5);
    // Take 1 stored one sample, record 101, so take 2 continues directly at 102.
    EXPECT_EQ(takes[1].header.firstRecord, 102);
}

TEST_F(CaptureTest, StopDuringATakeKeepsTheCompleteTakesOnly)
{
    define(TriggerOff, 0);
    takes(5, 50);
    startRun();
    // With 50 ms takes, 1 is closed by the frame at 60 ms and 3 by the one at 160 ms. The take
    // that 5 starts at 200 ms is still open after 210 ms.
    play({{0, 1}, {60, 2}, {100, 3}, {160, 4}, {200, 5}, {210, 6}});
    EXPECT_EQ(summary().takes, -1) << "a running recording has no summary yet";
    EXPECT_EQ(capture().RecordState, StateRecordTake);
    // Clearing the flag only asks for the stop; the pass after it closes the file and disarms the
    // object.
    capture().RecordRunning = false;
    pass();

    const std::vector<Take> takes = recordedTakes();
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_EQ(firstValues(takes), (std::vector<std::int32_t>{1, 3}));
    RecordFileReader reader(path(runFileName()));
    // The place of the third take's header stays empty, which is why a reader finds only two takes
    // although samples of a third are in the file.
    EXPECT_EQ(reader.record(3), kEmptyRecord);
    EXPECT_EQ(summary().takes, 2);
    // The cut take's samples lie behind take 2.
    EXPECT_EQ(reader.recordCount(), 104);
    EXPECT_EQ(reader.record(103)->Data[0], 5);
    EXPECT_EQ(reader.record(104)->Data[0], 6);
    EXPECT_EQ(capture().RecordState, StateIdle);
    EXPECT_EQ(comm::adapter().CanObjectTable[comm::ObjRecorder].id, kUnarmedId);
}

TEST_F(CaptureTest, OnlyTheDefinedIdentifierIsRecorded)
{
    define(TriggerOff, 0);
    takes(1, 100);
    startRun();
    // Apart from a neighbouring identifier, 0x1A5 differs from kId in a single bit, and the
    // extended frame carries the same number as kId: the frame format has to be compared too. Only
    // 1 and 4 remain, and 5 ends the take.
    play({{0, 1}, {5, 2, 0, 0x3A6}, {10, 3, 0, 0x1A5}, {15, 6, 0, kId, true}, {20, 4}, {200, 5}});
    const std::vector<Take> takes = recordedTakes();
    ASSERT_EQ(takes.size(), 1u);
    ASSERT_EQ(takes[0].samples.size(), 2u);
    EXPECT_EQ(takes[0].samples[1].Data[0], 4);
}

TEST_F(CaptureTest, APassDrainsTheQueueAndAnOverflowIsCountedAndKept)
{
    struct Case {
        const char* what;
        int frames;
        unsigned burst;
        std::int64_t stored;
        // Counts overflows, not lost frames: of 4100 frames 100 are lost, yet the count is 1.
        std::int32_t overflows;
    };
    // The driver takes every frame from the controller, one every 0.1 ms or
    // all back to back, so that only its FIFO can run out of room.
    const Case cases[] = {
        {"one every 0.1 ms", 3000, 1, 3000, 0},
        {"one every 0.1 ms", 4100, 1, 4000, 1},
        {"back to back", 4100, 4100, 4000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", frames " + std::to_string(c.frames));
        define(TriggerOff, 0);
        // 1000 ms is longer than the longest stream, 4100 frames in 410 ms, so no frame is left
        // out because the take has ended.
        takes(1, 1000);
        std::vector<std::int32_t> reported;
        capture().onOverflow = [&](std::int32_t n) { reported.push_back(n); };
        startRun();
        std::vector<std::int16_t> values(static_cast<std::size_t>(c.frames));
        std::iota(values.begin(), values.end(), std::int16_t{0});
        sim::TrafficGenerator& frames = stream(values, 0.1, c.burst);
        // One step past the last frame without any pass, so the queue has to hold everything: 4100
        // frames end at 409.9 ms and the step goes to 411 ms.
        chain->step(start + std::chrono::milliseconds(c.frames / 10 + 1) - platform::clockNow());
        EXPECT_EQ(frames.sentCount(), static_cast<std::uint64_t>(c.frames));
        pass();
        // The 100 leading records plus the samples: 3000 stored frames give 3100 records.
        EXPECT_EQ(recordCount(), 100 + c.stored) << "one pass takes every queued frame";
        EXPECT_EQ(capture().Data.Overflows, c.overflows);
        EXPECT_EQ(reported.size(), static_cast<std::size_t>(c.overflows));
        pass();
        EXPECT_EQ(recordCount(), 100 + c.stored);
        // The take is still open, so the run has to be stopped before the file has a summary to
        // read the count from.
        capture().RecordRunning = false;
        pass();
        EXPECT_EQ(summary().overflows, c.overflows) << "the recording keeps the count";
        restart(1s);
    }
}

TEST_F(CaptureTest, RunsThatCannotStartAreRefusedOnceWithAMessage)
{
    struct Case {
        const char* what;
        // The cases run in order on the same state, so each prepare has to replace what the one
        // before it left behind.
        std::function<void()> prepare;
        const char* text;
    };
    const Case cases[] = {
        {"no definition", [this] { state().definitions.RecMsgDefs.clear(); },
         "No message definition is selected for recording."},
        {"extended identifier", [this] { define(TriggerOff, 0, 1, 0x800); },
         "The identifier 0x800 of the message \"test message\" cannot be recorded:\r"
         "the recorder receives standard identifiers (0 to 0x7FF) only."},
        {"no trigger variable", [this] {
             define(TriggerOff, 0);
             // TriggerSel counts from 0: 2 means the third variable, which the message names as 3,
             // while define() makes only two.
             setup().TriggerSel = 2;
         },
         "The trigger variable 3 does not exist in the message \"test message\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        // Clears away any recording, so that a file found afterwards could only come from the
        // refused run.
        QFile::remove(path(runFileName()));
        c.prepare();
        startRun();
        // Further passes must not repeat the message; the refused start has cleared RecordRunning,
        // so they have nothing to start.
        pass();
        pass();
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Record error"));
        EXPECT_FALSE(capture().RecordRunning);
        EXPECT_EQ(capture().RecordState, StateIdle);
        EXPECT_FALSE(QFile::exists(path(runFileName())));
        EXPECT_EQ(comm::adapter().CanObjectTable[comm::ObjRecorder].id, kUnarmedId);
        setup().TriggerSel = 0;
    }
}

TEST_F(CaptureTest, TheRunKeepsTheDefinitionAndSetupItStartedWith)
{
    define(TriggerEqual, 10);
    takes(1, 50);
    setup().Cycle = 0;   // as a setup file may hold it
    startRun();
    EXPECT_EQ(capture().Data.Cycle, 1);
    state().definitions.RecMsgDefs[0].ID = 0x3A6;
    state().definitions.RecMsgDefs[0].Values[0].TriggerLevel = 20;
    setup().RecordTime = 5;
    setup().Records = 3;
    // With the values from the start, 20 does not trigger, 10 does, 11 lies 10 ms into the 50 ms
    // take and the frame at 100 ms ends it. With the changed values these frames would not be
    // received at all, 20 would be the trigger and 11 would come too late for a 5 ms take.
    play({{0, 20}, {10, 10, 1}, {20, 11, 2}, {100, 0}});
    const std::vector<Take> takes = recordedTakes();
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0].samples.size(), 2u);
    EXPECT_EQ(takes[0].samples[0].Data[1], 1);
    EXPECT_EQ(summary().takes, 1);
}

TEST_F(CaptureTest, SetupValuesOutOfRangeAreClampedAtTheStart)
{
    define(TriggerOff, 0);
    // 150 takes become 99, and a record time and a cycle of 0 both become 1.
    takes(150, 0, 0);
    startRun();
    EXPECT_EQ(capture().Data.Records, 99);
    EXPECT_EQ(capture().Data.RecordTime, 1);
    EXPECT_EQ(capture().Data.Cycle, 1);
    // With 1 ms takes the frame 1 ms after a start already ends the take: 1 starts, 2 ends, 3
    // starts, 4 ends.
    play({{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    EXPECT_EQ(firstValues(recordedTakes()), (std::vector<std::int32_t>{1, 3})) << "1 ms takes, each its trigger frame";
}

TEST_F(CaptureTest, QuittingDuringARunWritesTheSummary)
{
    define(TriggerOff, 0);
    takes(3, 10);
    startRun();
    play({{0, 1}, {20, 2}, {40, 3}});
    // Closes the run without another pass. The frame at 40 ms had opened a second take, which is
    // not counted because it is incomplete.
    capture().finishRun();
    EXPECT_EQ(summary().takes, 1);
    EXPECT_EQ(recordedTakes().size(), 1u);
    EXPECT_FALSE(capture().busy());
}

TEST_F(CaptureTest, WithoutARecordFolderTheRunGoesToTheDefaultFolder)
{
    state().RecordDir.clear();
    define(TriggerOff, 0);
    takes(1, 10);
    startRun();
    play({{0, 1}, {20, 2}});
    const QString dir = state().RecordDir;
    EXPECT_EQ(dir, defaultRecordFolder());
    // The default folder has to lie below the test environment's root, so the run writes nothing
    // outside it.
    EXPECT_TRUE(dir.startsWith(QString::fromStdString(env.root().string())));
    // Folder and file name are joined without a separator, so RecordDir must end with one.
    EXPECT_EQ(RecordFileReader(dir + runFileName()).summary().takes, 1);
}

TEST_F(CaptureTest, TakeAcrossTheWrapOfTheTimeStampKeepsItsTimes)
{
    // The driver's stamp counts 0.1 ms in 32 bits: a take across the step
    // into the sign bit and one across the wrap itself.
    for (const int bit : {31, 32}) {
        SCOPED_TRACE(bit);
        define(TriggerOff, 0);
        takes(1, 100);
        // 2^31 steps of 0.1 ms are about 59.7 hours and 2^32 about 119.3. The 64-bit one is
        // needed, as a shift by 32 does not fit a 32-bit int.
        const platform::Nanoseconds step = std::chrono::microseconds(100) * (std::int64_t{1} << bit);
        chain->step(step - 20ms - platform::clockNow());
        restart();
        startRun();
        // The scenario starts almost 20 ms before the step, so the frames at 0 and 15 ms lie
        // before it and the one at 25 ms behind it; the differences between stamps have to come
        // out right across it.
        play({{0, 1}, {15, 2}, {25, 3}, {200, 4}});
        const std::vector<Take> takes = recordedTakes();
        ASSERT_EQ(takes.size(), 1u);
        ASSERT_EQ(takes[0].samples.size(), 3u);
        EXPECT_EQ(takes[0].samples[1].Time, 15);
        EXPECT_EQ(takes[0].samples[2].Time, 25);
    }
}

TEST_F(CaptureTest, TheModulesTransmitPdosInOperationalAreRecorded)
{
    // The tap goes before the chain whose bus it uses; connect(module) then builds a new chain
    // with a module that sends PDOs every 10 ms.
    source.reset();
    chain.reset();
    ModuleDescription module;
    module.options = {"PdoPeriodMs=10"};
    connect(module);
    chain->node().withModule([](ServoModule& m) {
        m.dictionary().find(0x2110, 4)->setNumber(1500);
    });
    RecMsgValue velocity = variable("velocity", 16, 31, true);
    velocity.TriggerEdge = TriggerOff;
    // 0x181 is 0x180 + 1, in CANopen the default identifier of the first transmit PDO of node 1.
    state().definitions.RecMsgDefs = {RecMsgDef{0x181, QStringLiteral("axis 1"), {velocity}}};
    state().definitions.Selection = 0;
    takes(1, 50);
    startRun();
    // Sent only after the recorder is armed, because a CANopen node sends its PDOs in the
    // operational state: this way the first one is not missed.
    comm::SendNmtCommand(comm::NmtModeStart);
    for (int i = 0; i < 10; ++i) {
        chain->step(10ms);
        pass();
    }
    const std::vector<Take> takes = recordedTakes();
    ASSERT_EQ(takes.size(), 1u);
    std::vector<std::int32_t> times, velocities;
    for (const RecFileRecord& r : takes[0].samples) {
        times.push_back(r.Time);
        velocities.push_back(r.Data[1]);
    }
    // One PDO every 10 ms in a 50 ms take: 0 to 40 ms are stored and the one at 50 ms ends the
    // take, which leaves five samples.
    EXPECT_EQ(times, (std::vector<std::int32_t>{0, 10, 20, 30, 40}));
    EXPECT_EQ(velocities, std::vector<std::int32_t>(5, 1500));
}

TEST_F(CaptureTest, TheProgramRunsTheCaptureAndFinishesItAtTheEnd)
{
    installRecorder(state());
    shell::MainFrm& main = shell::MainFrm::instance();
    define(TriggerOff, 0);
    takes(3, 10);
    capture().RecordRunning = true;
    // Goes through the installed services, the road of the program's main loop, and not through
    // capture() directly.
    shell::recorderServices().RecordMessages();
    EXPECT_TRUE(capture().busy());

    // A recording cannot be loaded over the running one.
    const QString definitionsBefore = state().definitions.RecMsgDefs[0].Name;
    shell::recorderServices().LoadRecording(path(QStringLiteral("other.grh")));
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Load error")});
    EXPECT_EQ(state().RecordFileName, runFileName());

    // Lost frames are shown in the status panel.
    stream(std::vector<std::int16_t>(4100, 7), 1, 4100);
    // The burst comes right at the scenario's zero, so 1 ms is enough for all 4100 frames to
    // arrive and overflow the queue once.
    chain->step(1ms);
    shell::recorderServices().RecordMessages();
    EXPECT_EQ(main.panel(QStringLiteral("Status"))->text(),
              QStringLiteral("Recorder: frames lost, the receive buffer overflowed (1 times)"));
    // At 20 ms the 10 ms take that the burst started is over, so this frame completes it and gives
    // the summary its one take.
    put({20, 1});
    shell::recorderServices().RecordMessages();

    // Ending the program closes the run with its complete takes.
    shell::recorderServices().FinishRecording();
    EXPECT_FALSE(capture().busy());
    const RecordSummary s = summary();
    EXPECT_EQ(s.takes, 1);
    EXPECT_EQ(s.overflows, 1);
    EXPECT_EQ(state().definitions.RecMsgDefs[0].Name, definitionsBefore);
    // The main window is a single instance that outlives a test body, so it is destroyed here and
    // the next test starts without it.
    shell::MainFrm::destroyInstance();
}

} // namespace
} // namespace korvane::test
