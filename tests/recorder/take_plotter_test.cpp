/*
 * Checks how a take read from a record file becomes line segments and cursor samples. Each test
 * describes the variables with fourTraces, derives a TakePlotSetup from them and hands it to plot,
 * which writes the samples to a file and steps a TakePlotter until it is done. The Result it
 * returns is compared with values worked out by hand, or with a second run using another step
 * budget. The tests cover the search for time zero, scaling, the time window and traces that draw
 * nothing.
 */
#include "recorder_fixture.h"
#include "recording_builder.h"

#include "recorder/take_plotter.h"

namespace korvane::test {
namespace {

using namespace recorder;

// Equality is exact, doubles included, so two runs match only if they compute each point
// identically.
struct Segment {
    int trace;
    double x1, y1, x2, y2;
    bool operator==(const Segment&) const = default;
};

// Word n of a sample is the variable on trace n + 1 (a signed 16-bit value).
RecMsgDef fourTraces()
{
    RecMsgDef def;
    def.ID = 0x181;
    for (int k = 0; k < 4; ++k) {
        // Each variable takes the next 16 bits: k = 2 gives bits 32 to 47, named v3 and drawn on
        // trace 3.
        RecMsgValue v = variable(QStringLiteral("v%1").arg(k + 1), 16 * k, 16 * k + 15, true, 1.0, QStringLiteral("u"));
        v.TraceNo = k + 1;
        def.Values.push_back(v);
    }
    return def;
}

class TakePlotterTest : public IsolatedTest, public RecorderFixture {
protected:
    TakePlotterTest() : RecorderFixture(env) {}

    struct Result {
        double timeZero = 0;
        bool failed = false;
        std::vector<Segment> segments;
        std::vector<CursorSample> cursor;
        std::int64_t read = 0;
    };

    // Runs one take through the plotter. The budget limits the records handled per step; its
    // default is far above what any take here needs, so only tests that pass a smaller one split
    // the work finely.
    Result plot(const std::vector<Sample>& samples, const TakePlotSetup& setup, std::int64_t budget = 1000000)
    {
        const QString file = path(QStringLiteral("t.rec"));
        // The summary counts one take in cycle 1, which makes the run a complete one.
        RecordingBuilder().take(samples).summary(1, 1, 0, 0).write(file);
        RecordFileReader reader(file);
        const std::optional<TakeHeader> header = reader.takeHeader(1);
        EXPECT_TRUE(header);
        TakePlotter plotter(setup, *header);
        Result r;
        int calls = 0;
        // step returns true once the take is finished, so the loop goes on while it returns false
        // and the segments of all steps gather in one list.
        while (!plotter.step(reader, budget, [&](int k, double x1, double y1, double x2, double y2) {
            r.segments.push_back({k, x1, y1, x2, y2});
        }))
            EXPECT_LT(++calls, 1000000) << "the take never ends";
        r.timeZero = plotter.timeZero();
        r.failed = plotter.coupleFailed();
        r.cursor = plotter.takeCursorSamples();
        r.read = plotter.recordsRead();
        return r;
    }

    TakePlotSetup setup(const RecMsgDef& def, std::array<std::int32_t, 4> modes = {1, 0, 0, 0})
    {
        TakePlotSetup s;
        // Only the address is kept, so def must outlive the plot call. Passing a temporary would
        // leave the pointer dangling.
        s.definition = &def;
        // With 100 as the value for full scale, a value in the plain mode is its own height in
        // percent.
        for (std::size_t k = 0; k < 4; ++k)
            s.traces[k] = {modes[k], 100.0};
        // The window is wide enough to hold all samples of the tests that do not set their own.
        s.timeMin = -1000;
        s.timeMax = 1000;
        return s;
    }
};

TEST_F(TakePlotterTest, CouplingFindsTheCrossingAfterTheDelay)
{
    const RecMsgDef def = fourTraces();
    // Trace 1 draws word 0; the couple variable is on trace 2 (word 1).
    auto samples = [](std::vector<std::pair<std::int32_t, std::int32_t>> timeAndCouple) {
        std::vector<Sample> out;
        for (auto [t, c] : timeAndCouple)
            out.push_back({t, {7, c, 0, 0}});
        return out;
    };
    // The coupling lists direction, trace counted from 0, level and delay: {CoupleRise, 1, 10, 5}
    // waits for trace 2 to rise to 10 after the first 5 ms.
    struct Case {
        const char* what;
        PlotCoupling coupling;
        std::vector<Sample> samples;
        double timeZero;
        bool failed;
        std::vector<double> drawnAt;   // x of the points of trace 1
    };
    // With a delay of 5 the rise at 4 comes too early. The value falls back at 6 and rises again
    // at 8, which becomes time zero, so the samples are drawn at -8, -4, -2 and 0.
    const std::vector<Sample> riseSteps = samples({{0, 0}, {4, 20}, {6, 0}, {8, 20}});
    const Case cases[] = {
        {"rise after the delay", {CoupleRise, 1, 10, 5}, riseSteps, 8, false, {-8, -4, -2, 0}},
        {"rise: above the level from the start", {CoupleRise, 1, 10, 0}, samples({{1, 20}, {2, 30}}), -1, true, {}},
        {"fall to exactly the level", {CoupleFall, 1, 10, 0}, samples({{1, 20}, {2, 10}, {3, 0}}), 2, false, {-1, 0, 1}},
        {"fall: below from the start", {CoupleFall, 1, 10, 0}, samples({{1, 0}, {2, 5}}), -1, true, {}},
        {"no variable on the couple trace", {CoupleRise, 2, 10, 0}, riseSteps, 0, false, {0, 4, 6, 8}},
        {"coupling off", {CoupleOff, 1, 10, 5}, riseSteps, 0, false, {0, 4, 6, 8}},
        {"every sample within the delay", {CoupleRise, 1, 10, 100}, riseSteps, -1, true, {}},
    };
    // Taking the variable off trace 3 serves the case that couples on index 2. Without a variable
    // there, time zero stays 0 and the coupling does not count as failed.
    RecMsgDef withoutTrace3 = def;
    withoutTrace3.Values[2].TraceNo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TakePlotSetup s = setup(withoutTrace3);
        s.coupling = c.coupling;
        const Result r = plot(c.samples, s);
        EXPECT_EQ(r.timeZero, c.timeZero);
        EXPECT_EQ(r.failed, c.failed);
        std::vector<double> xs;
        // Where nothing is to be drawn, the cursor times are not gathered and the segment count of
        // 0 is the check.
        for (const CursorSample& p : r.cursor)
            if (!c.drawnAt.empty())
                xs.push_back(p.Time);
        EXPECT_EQ(xs, c.drawnAt);
        // Points are joined in order, so 4 points give 3 segments.
        EXPECT_EQ(r.segments.size(), c.drawnAt.empty() ? 0u : c.drawnAt.size() - 1);
    }
}

TEST_F(TakePlotterTest, ValuesMapToPercentOfTheValueForFullScale)
{
    struct Case {
        const char* what;
        std::int32_t mode;
        double fullScale;
        double offset;
        std::vector<std::int32_t> values;
        std::vector<double> heights;
    };
    // In the plus-minus mode 0 lies at 50 percent: -50 of 50 gives 0 and 50 gives 100. In the full
    // mode the height is value plus offset over full scale, so 90 with offset 10 gives 100.
    // Heights are not cut off, as -100 of 200 gives -50. A full scale of 0 cannot be divided by,
    // and the height stays at 0.
    const Case cases[] = {
        {"plus-minus 50", TracePlusMinus, 50, 0, {50, 0, -50}, {100, 50, 0}},
        {"offset 10 on 100", TraceFull, 100, 10, {0, 90}, {10, 100}},
        {"full scale 200", TraceFull, 200, 0, {100, -100}, {50, -50}},
        {"no value for 100 %: the height stays", TraceFull, 0, 0, {10, 20, 30}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecMsgDef def = fourTraces();
        def.Values[0].Offset = c.offset;
        TakePlotSetup s = setup(def);
        s.traces[0] = {c.mode, c.fullScale};
        std::vector<Sample> samples;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            samples.push_back({static_cast<std::int32_t>(i), {c.values[i], 0, 0, 0}});
        const Result r = plot(samples, s);
        // This has to be an ASSERT, since the loop below reads heights[i + 1] for each segment.
        ASSERT_EQ(r.segments.size() + 1, c.heights.size());
        for (std::size_t i = 0; i < r.segments.size(); ++i) {
            EXPECT_DOUBLE_EQ(r.segments[i].y1, c.heights[i]);
            EXPECT_DOUBLE_EQ(r.segments[i].y2, c.heights[i + 1]);
        }
        // The cursors get the decoded values, not the heights.
        ASSERT_EQ(r.cursor.size(), c.values.size());
        // In the offset case the cursor values are still 0 and 90: the offset moves the drawn
        // heights only.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(r.cursor[i].Value[0], c.values[i]);
    }
}

TEST_F(TakePlotterTest, TheFirstPassNarrowsTheTakeToTheTimeWindow)
{
    // Samples every 5 ms from 0 to 40, every trace on; window 10..20.
    std::vector<Sample> samples;
    // Each trace gets its own multiple of the time, so mixed-up words would show: at 10 ms the
    // values are 10, 20, 30 and 40.
    for (std::int32_t t = 0; t <= 40; t += 5)
        samples.push_back({t, {t, 2 * t, 3 * t, 4 * t}});
    const RecMsgDef def = fourTraces();
    TakePlotSetup s = setup(def, {1, 1, 1, 1});
    s.timeMin = 10;
    s.timeMax = 20;
    // One record per step: what is read is what is handled.
    const Result r = plot(samples, s, 1);
    // Pass 1 reads 0..25 (6 records), the others 5..25 (5 each).
    EXPECT_EQ(r.read, 6 + 3 * 5);
    // Stored: from the first sample inside the window to the first beyond it.
    ASSERT_EQ(r.cursor.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const double t = 10 + 5.0 * i;
        EXPECT_EQ(r.cursor[i].Time, t);
        EXPECT_EQ(r.cursor[i].Value, (std::array<double, 4>{t, 2 * t, 3 * t, 4 * t}));
    }
    // Each trace: the segments from 5 to 10, ..., 20 to 25.
    for (int k = 1; k <= 4; ++k) {
        // The sample at 5 lies before the window but is needed as the left end of the line that
        // enters it; likewise 25 closes the line that leaves it.
        std::vector<std::pair<double, double>> xs;
        for (const Segment& seg : r.segments)
            if (seg.trace == k)
                xs.push_back({seg.x1, seg.x2});
        EXPECT_EQ(xs, (std::vector<std::pair<double, double>>{{5, 10}, {10, 15}, {15, 20}, {20, 25}})) << k;
    }
}

TEST_F(TakePlotterTest, TracesOffOrWithoutAVariableDrawNothing)
{
    RecMsgDef def = fourTraces();
    def.Values[1].TraceNo = 0;                      // trace 2 has no variable
    RecMsgValue second = def.Values[3];             // a second value on trace 4, after the first
    second.FirstBit = 0;
    second.LastBit = 15;
    def.Values.push_back(second);
    const std::vector<Sample> samples{{0, {1, 2, 3, 4}}, {1, {1, 2, 3, 4}}};
    // Traces 2 and 4 are switched on, but only trace 4 has a variable, so two samples give a
    // single segment.
    const Result r = plot(samples, setup(def, {0, 1, 0, 1}));
    ASSERT_EQ(r.segments.size(), 1u);
    EXPECT_EQ(r.segments[0].trace, 4);
    // Of two values on trace 4 the first one counts: word 3.
    EXPECT_EQ(r.cursor[0].Value[3], 4);
    // Word 0 holds 1, but trace 1 is off and its cursor value stays 0.
    EXPECT_EQ(r.cursor[0].Value[0], 0);

    const Result none = plot(samples, setup(def, {0, 0, 0, 0}));
    EXPECT_TRUE(none.segments.empty());
    // With all traces off the cursor list is not empty: it holds one default sample, and no record
    // is read.
    EXPECT_EQ(none.cursor, std::vector<CursorSample>{CursorSample{}});
    EXPECT_EQ(none.read, 0);
}

TEST_F(TakePlotterTest, SmallStepsGiveTheSameSegmentsAsOne)
{
    std::vector<Sample> samples;
    // Word 2 climbs from 0 to 147 every 50 ms, so the coupling on trace 3 finds rises through 60.
    for (std::int32_t t = 0; t < 500; ++t)
        samples.push_back({t, {t % 37, t % 11 - 5, t % 50 * 3, -t}});
    const RecMsgDef def = fourTraces();
    TakePlotSetup s = setup(def, {1, 2, 1, 2});
    s.coupling = {CoupleRise, 2, 60, 20};
    s.timeMin = 50;
    s.timeMax = 300;
    const Result whole = plot(samples, s);
    // Without enough segments the comparisons below could pass on empty lists.
    ASSERT_GT(whole.segments.size(), 100u);
    // A budget of 1 interrupts the work after each record, while 3 and 64 break it at other
    // places. The coupling search, the last point of a trace and the cursor samples must all
    // survive from one step to the next.
    for (std::int64_t budget : {1, 3, 64}) {
        SCOPED_TRACE(budget);
        const Result chunked = plot(samples, s, budget);
        EXPECT_EQ(chunked.segments, whole.segments);
        EXPECT_EQ(chunked.cursor, whole.cursor);
        EXPECT_EQ(chunked.timeZero, whole.timeZero);
    }
}

} // namespace
} // namespace korvane::test
