/*
 * Drives a RecordView over recordings written to the test's own folder and checks what comes out:
 * pixels in a trace's colour, labels, axis ranges and cursor samples. A typical test builds a data
 * file, draws the frame, then calls update() until it returns false, because one call does only as
 * much as its budget allows. The view works on the fixture's recorder state, so tests change
 * definitions, setup or file name there and the view follows. The last test checks the date and
 * time text alone, without a view or a file.
 */
#include "recorder_fixture.h"
#include "plot_image.h"
#include "recording_builder.h"

#include "recorder/record_stamp.h"
#include "recorder/record_view.h"

#include <QColor>
#include <QLocale>

namespace korvane::test {
namespace {

using namespace recorder;

// Colours carry red in the lowest byte and blue in the third, the reverse of Qt's 0xRRGGBB.
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kBlue = 0xFF0000;

// IsolatedTest has to stay the first base: its env is handed to RecorderFixture, which creates the
// recording folder from it.
class RecordViewTest : public IsolatedTest, public RecorderFixture {
protected:
    RecordViewTest() : RecorderFixture(env)
    {
        // The expected labels contain English day and month names, so the process-wide default
        // locale is fixed here and set to the C locale in the destructor.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        RecMsgDef def;
        def.ID = 0x181;
        // Bits 0 to 15 are a sample's first word and bits 16 to 31 its second. ramp() fills them
        // with opposite signs, so both variables are signed.
        RecMsgValue speed = variable(QStringLiteral("speed"), 0, 15, true);
        speed.TraceNo = 1;
        RecMsgValue current = variable(QStringLiteral("current"), 16, 31, true);
        current.TraceNo = 2;
        def.Values = {speed, current};
        state().definitions.RecMsgDefs = {def};
        state().RecordDir = folder();
        state().RecordFileName = QStringLiteral("run.rec");
        state().Setup.TimeVmin = 0;
        state().Setup.TimeVmax = 100;
        state().Setup.TimeVsubdiv = 10;
        // The plot is smaller than the canvas: 50 pixels remain on its left and 80 below it, where
        // axis values can stand.
        view.setCanvas(QSize(400, 300), QRect(50, 20, 300, 200), 0xFFFFFF);
        std::array<ViewTrace, 4> traces{};
        traces[0] = {{TraceFull, 100}, kRed};
        traces[1] = {{TracePlusMinus, 100}, kBlue};
        view.setTraces(traces);
        view.setSelection(true, {});
    }
    ~RecordViewTest() override { QLocale::setDefault(QLocale::c()); }

    QString dataFile() const { return path(QStringLiteral("run.rec")); }

    // Updates until nothing is left to do at once; the number of calls.
    int updateAll(std::int64_t budget, bool restart = false)
    {
        // Counts the first call too, so a drawing that is finished at once gives 1.
        int calls = 1;
        bool more = view.update(restart, budget);
        while (more) {
            // Only the first call may pass the restart on; repeating it would begin the drawing
            // again each time and the loop would not end.
            more = view.update(false, budget);
            // Turns an update() that keeps reporting work into a test failure instead of a hang.
            if (++calls > 100000) {
                ADD_FAILURE() << "the view never finishes";
                break;
            }
        }
        return calls;
    }

    int ink(std::int32_t colour) const { return countInk(view.canvas(), colour); }

    // Samples `step` ms apart with a rising first word and a falling second one: ramp(3, 10, 2)
    // gives 0, 2, 4 and 0, -2, -4 at 0, 10 and 20 ms.
    static std::vector<Sample> ramp(std::int32_t samples, std::int32_t step, std::int32_t scale = 1)
    {
        std::vector<Sample> out;
        for (std::int32_t i = 0; i < samples; ++i)
            out.push_back({i * step, {i * scale, -i * scale, 0, 0}});
        return out;
    }

    // Built before the constructor's body fills the state, so the view has to see changes made to
    // the state afterwards.
    RecordView view{state()};
};

TEST_F(RecordViewTest, KnownRecordingsGiveTheirLabelsTakesAndCursorSamples)
{
    // One selection on a finished or running recording, with the labels and the plotted take it
    // must lead to; shownTake 0 means that no take is plotted.
    struct Case {
        const char* what;
        bool complete;
        bool showAll;
        std::set<std::int32_t> takes;
        RecordInfoLabels labels;
        std::int32_t shownTake;
        std::size_t cursorSamples;   // of the take plotted last
    };
    // Take 1: 11 samples 10 ms apart, take 2: 6 samples 20 ms apart.
    const QString day1 = QStringLiteral("Sat, 01.Jan.2000, 12:00:00");
    const QString day2 = QStringLiteral("Sun, 02.Jan.2000, 06:00:00");
    const QString file = QStringLiteral("Mon, 03.Jan.2000, 18:00:00");
    const Case cases[] = {
        {"complete, Show All", true, true, {},
         {QStringLiteral("run.rec"), QStringLiteral("2"), QStringLiteral(" Cycle"), QStringLiteral("5"),
          QStringLiteral(" Record File Date"), file}, 2, 6},
        {"complete, take 1", true, false, {1},
         {QStringLiteral("run.rec"), QStringLiteral("2"), QStringLiteral(" Sample #"), QStringLiteral("1"),
          QStringLiteral(" Record Sample Date"), day1}, 1, 11},
        {"complete, nothing selected", true, false, {},
         {QStringLiteral("run.rec"), QStringLiteral("2"), QStringLiteral(" Cycle"), QStringLiteral("5"),
          QStringLiteral(" Record File Date"), file}, 0, 1},
        {"running, Show All", false, true, {},
         {QStringLiteral("run.rec"), QStringLiteral("7"), QStringLiteral(" Sample #"), QStringLiteral("2"),
          QStringLiteral(" Record Sample Date"), day2}, 2, 6},
        {"running, nothing shown yet", false, false, {},
         {QStringLiteral("run.rec"), QStringLiteral("7"), QStringLiteral(" Sample #"), QStringLiteral("0"),
          QStringLiteral(" Record Sample Date"), QString()}, 0, 1},
    };
    // Differs from the two takes in the file on purpose: a running recording shows this 7, a
    // finished one the 2 from its summary.
    state().capture.Data.Records = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingBuilder b;
        b.take(ramp(11, 10), 36526, 50000).take(ramp(6, 20), 36527, 25000);
        // The summary is what marks the file as complete. Without it the labels speak of the
        // sample shown instead of the cycle and the file's date.
        if (c.complete)
            b.summary(2, 5, 36528, 75000);
        b.write(dataFile());
        view.setSelection(c.showAll, c.takes);
        // The cases share one view, so the curves of the case before must be gone: the third
        // expects no ink after the second has drawn take 1.
        view.drawFrame(false);
        updateAll(1000, true);
        EXPECT_EQ(view.labels(), c.labels);
        EXPECT_EQ(view.shownTake(), c.shownTake);
        // With no take plotted one cursor sample still remains, so the expected count is 1 and not
        // 0.
        EXPECT_EQ(view.cursors().samples().size(), c.cursorSamples);
        EXPECT_EQ(ink(kRed) > 0, c.shownTake != 0);
        EXPECT_EQ(ink(kBlue) > 0, c.shownTake != 0);
    }
}

TEST_F(RecordViewTest, MissingFileLeavesTheLabelsEmpty)
{
    for (const QString& name : {QString(), QStringLiteral("absent.rec")}) {
        SCOPED_TRACE(name.toStdString());
        state().RecordFileName = name;
        view.drawFrame(false);
        // False on the very first call: without a file there is nothing to wait for.
        EXPECT_FALSE(view.update(false, 1000));
        EXPECT_EQ(view.labels(), RecordInfoLabels{});
    }
}

TEST_F(RecordViewTest, ChunkedReadingDrawsWhatOnePassDraws)
{
    std::vector<Sample> wave;
    // Twenty samples share each millisecond and the times run from 0 to 149, so chunks can end
    // between samples of equal time and the take goes on past the axis end at 100.
    for (std::int32_t i = 0; i < 3000; ++i)
        wave.push_back({i / 20, {(i * 7) % 100, (i * 13) % 200 - 100, 0, 0}});
    RecordingBuilder().take(wave).take(ramp(40, 3, 2)).take(wave).summary(3, 1, 36526, 0).write(dataFile());

    view.drawFrame(false);
    // The budget exceeds all 6040 samples, so a single call has to finish the three takes.
    EXPECT_EQ(updateAll(100000000, true), 1);
    // A deep copy, so the reference picture stays as it is while the view paints on.
    const QImage whole = view.canvas().copy();
    const std::vector<CursorSample> wholeSamples = view.cursors().samples();
    ASSERT_GT(ink(kRed), 100);

    for (std::int64_t budget : {1, 7, 500}) {
        SCOPED_TRACE(budget);
        // No drawFrame() follows, yet the canvas must equal the first picture again; clearing may
        // therefore cost nothing but the curves.
        view.clearGraph(false);
        ASSERT_EQ(ink(kRed), 0);
        const int calls = updateAll(budget, true);
        // No call reads more than its budget: a take of 3000 samples takes many calls.
        EXPECT_GE(calls, 3000 / budget);
        EXPECT_TRUE(view.canvas() == whole);
        EXPECT_EQ(view.cursors().samples(), wholeSamples);
    }
}

TEST_F(RecordViewTest, DefinitionsReplacedBetweenTwoChunksLeaveTheTakeWhole)
{
    std::vector<Sample> wave;
    for (std::int32_t i = 0; i < 3000; ++i)
        wave.push_back({i / 20, {(i * 7) % 100, (i * 13) % 200 - 100, 0, 0}});
    RecordingBuilder().take(wave).summary(1, 1, 36526, 0).write(dataFile());
    view.drawFrame(false);
    updateAll(100000000, true);
    const QImage whole = view.canvas().copy();

    // The definition editor's Ok and a workspace load put a new list in place
    // of the old one while a take is half drawn.
    // The new list differs: the two variables change traces and speed is scaled.
    RecMsgDefList replacement = state().definitions.RecMsgDefs;
    // Refers into the local copy, so the state keeps its old list until the assignment below.
    std::vector<RecMsgValue>& values = replacement[0].Values;
    std::swap(values[0].TraceNo, values[1].TraceNo);
    values[0].Factor = 3;
    view.clearGraph(false);
    // Must report work left, or the list would be replaced after the take instead of in the middle
    // of it.
    ASSERT_TRUE(view.update(true, 50));
    state().definitions.RecMsgDefs = replacement;
    // Goes on without a restart, which would begin the take anew with the new list.
    updateAll(50);
    EXPECT_TRUE(view.canvas() == whole) << "the take is drawn with the definitions it started with";

    // The next drawing follows the new list, which draws another picture.
    view.clearGraph(false);
    updateAll(50, true);
    EXPECT_FALSE(view.canvas() == whole);
}

// The time axis's first value and the percent axis's lowest one meet at the
// graph's lower left corner; the wider values of a zoomed frame must not run
// into each other there.
TEST_F(RecordViewTest, TheFirstTimeValueKeepsClearOfTheLowestPercentValue)
{
    struct Case {
        const char* what;
        bool zoom;
        ZoomRect rect;
    };
    const Case cases[] = {
        {"the setup's scale", false, {}},
        {"zoomed", true, {20, 80, 40, 60}},
        {"zoomed to later times", true, {1234, 60, 2000, 30}},
    };
    // A range of n subdivisions has n + 1 values. The percent values run from top to bottom, so
    // the last one is the lowest and lies next to the first time value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.drawFrame(c.zoom, c.rect);
        const RecordView::AxisValueRects& rects = view.axisValueRects();
        ASSERT_EQ(rects.time.size(), static_cast<std::size_t>(view.timeAxis().Subdivisions + 1));
        ASSERT_EQ(rects.percent.size(), 11u);
        EXPECT_FALSE(rects.time.front().intersects(rects.percent.back()));
    }
}

// A builder that is kept writes the whole file again with one more take, which stands for a
// recording that grows between two ticks.
TEST_F(RecordViewTest, ARunningRecordingIsPlottedTakeByTake)
{
    view.drawFrame(false);
    RecordingBuilder b;
    b.take(ramp(5, 10)).write(dataFile());
    updateAll(1000, true);
    EXPECT_EQ(view.shownTake(), 1);
    const int inkOfOne = ink(kRed);
    ASSERT_GT(inkOfOne, 0);

    // The next tick plots only the take completed since, over what is shown.
    b.take(ramp(5, 10, 20)).write(dataFile());
    // The second ramp is twenty times steeper and so covers other pixels; the red ink can only
    // grow if take 1 is still there.
    updateAll(1000);
    EXPECT_EQ(view.shownTake(), 2);
    EXPECT_GT(ink(kRed), inkOfOne);
    EXPECT_EQ(view.labels().cycleCaption, QStringLiteral(" Sample #"));

    b.summary(2, 3, 36526, 0).write(dataFile());
    updateAll(1000);
    EXPECT_EQ(view.labels().cycleCaption, QStringLiteral(" Cycle"));
    EXPECT_EQ(view.labels().records, QStringLiteral("2"));
    // Complete: later ticks read nothing and keep the labels.
    const RecordInfoLabels complete = view.labels();
    EXPECT_FALSE(view.update(false, 1000));
    EXPECT_EQ(view.labels(), complete);
}

// Take 2 gets a header that reaches far beyond a file of ten samples. It must not be plotted,
// while the record count still comes from the summary.
TEST_F(RecordViewTest, HeadersOutsideTheFileAreRefused)
{
    RecordingBuilder()
        .take(ramp(5, 10))
        .take(ramp(5, 10))
        .header(2, {{2, 104, 2000000000, 36526, 0}, 0})
        .summary(2, 1, 36526, 0)
        .write(dataFile());
    view.drawFrame(false);
    updateAll(1000, true);
    EXPECT_EQ(view.shownTake(), 1);
    EXPECT_EQ(view.labels().records, QStringLiteral("2"));
}

TEST_F(RecordViewTest, ATakeThatCannotBeCoupledIsLeftOutAndReportedOnce)
{
    // Coupling shifts a take so that the moment the first variable rises to 3 becomes time 0.
    // Reaching the value exactly is enough: the ramp's sample of 3 is the first one kept.
    state().Setup.CoupleOn = CoupleRise;
    state().Setup.CoupleSel = 0;
    state().Setup.CouplePos = 3;
    // Take 1 crosses 3 at 30 ms, take 2 starts above and never crosses.
    std::vector<Sample> above = ramp(5, 10);
    for (Sample& s : above)
        s.words[0] += 10;
    RecordingBuilder().take(ramp(5, 10)).take(above).summary(2, 1, 36526, 0).write(dataFile());
    view.setSelection(false, {2});
    view.drawFrame(false);
    updateAll(1000, true);
    EXPECT_EQ(ink(kRed), 0);
    EXPECT_TRUE(view.takeCoupleFailure());
    // Asking for the failure also clears it, so a caller reports it once.
    EXPECT_FALSE(view.takeCoupleFailure());

    view.setSelection(false, {1});
    updateAll(1000, true);
    EXPECT_FALSE(view.takeCoupleFailure());
    ASSERT_EQ(view.cursors().samples().size(), 2u);   // 30 and 40 ms, at 0 and 10
    EXPECT_EQ(view.cursors().samples()[0].Time, 0);
    EXPECT_EQ(view.cursors().samples()[1].Time, 10);
}

TEST_F(RecordViewTest, ZoomInAndOut)
{
    RecordingBuilder().take(ramp(101, 1)).summary(1, 1, 36526, 0).write(dataFile());
    view.drawFrame(false);
    updateAll(1000, true);
    ASSERT_EQ(view.cursors().samples().size(), 101u);

    struct Case {
        const char* what;
        bool zoomed;
        // Left, top, width and height in axis units. Both edges are rounded after adding, halves
        // to even: 20.4 + 30.2 = 50.6 gives 51, and 80.5 - 40 = 40.5 gives 40. Samples at 20 to 51
        // ms are 32, and the one beyond makes 33.
        ZoomRect rect;
        float timeMin, timeMax, percentMin, percentMax;
        const char* format;
        std::size_t samples;   // plotted from the first inside to the first beyond
    };
    const Case cases[] = {
        {"in", true, {20.4, 80.5, 30.2, 40}, 20, 51, 40, 80, "0.0", 33},
        {"halves to the even number", true, {10.5, 60.5, 11, 20.5}, 10, 22, 40, 60, "0.0", 14},
        {"out", false, {}, 0, 100, 0, 100, "0", 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.zoom(c.zoomed, c.rect);
        // No restart is passed: zoom() itself has to make the next update draw again.
        updateAll(1000);
        EXPECT_EQ(view.zoomed(), c.zoomed);
        EXPECT_EQ(view.timeAxis().Min, c.timeMin);
        EXPECT_EQ(view.timeAxis().Max, c.timeMax);
        EXPECT_EQ(view.timeAxis().Subdivisions, 10);
        EXPECT_EQ(view.percentAxis().Min, c.percentMin);
        EXPECT_EQ(view.percentAxis().Max, c.percentMax);
        EXPECT_EQ(view.timeAxis().Format, QString::fromLatin1(c.format));
        EXPECT_EQ(view.percentAxis().Format, QString::fromLatin1(c.format));
        EXPECT_EQ(view.cursors().samples().size(), c.samples);
        // The graph's coordinate system is the zoomed range.
        EXPECT_EQ(view.scale().left, c.timeMin);
        EXPECT_EQ(view.scale().top, c.percentMax);
        // Adds the width instead of using right(), which for a QRect is one pixel less and would
        // miss the range's end.
        const QPointF corner = view.toScale(QPointF(view.graphRect().left() + view.graphRect().width(),
                                                    view.graphRect().top() + view.graphRect().height()));
        EXPECT_NEAR(corner.x(), c.timeMax, 1e-9);
        EXPECT_NEAR(corner.y(), c.percentMin, 1e-9);
    }
}

TEST_F(RecordViewTest, ANewFrameLeavesNoAxisValueOfTheOldOne)
{
    RecordingBuilder().take(ramp(101, 1)).summary(1, 1, 36526, 0).write(dataFile());
    view.drawFrame(false);
    // Taken before any update(), so the picture holds the frame alone.
    const QImage fresh = view.canvas().copy();
    view.drawFrame(true, {20.4, 80.5, 30.2, 40});
    ASSERT_NE(view.canvas(), fresh);   // the zoomed values stand beside the plot
    view.drawFrame(false);
    EXPECT_EQ(view.canvas(), fresh);
}

TEST_F(RecordViewTest, TheTimeScaleDialogsValuesRedrawAtTheNewScale)
{
    RecordingBuilder().take(ramp(101, 1)).summary(1, 1, 36526, 0).write(dataFile());
    view.zoom(true, {20, 80, 30, 40});
    TimeScaleValues v = view.timeScaleValues();
    // The dialog gets the setup's range, not the zoomed one, which ends at 50.
    EXPECT_EQ(v.Vmax, 100);
    v.Vmin = 10;
    v.Vmax = 60.5;
    v.Vsubdiv = 4.6;
    v.DrawLineWidth = 3;
    view.applyTimeScale(v);   // not accepted: nothing changes
    EXPECT_TRUE(view.zoomed());
    EXPECT_EQ(state().Setup.TimeVmax, 100);

    v.Changed = true;
    view.applyTimeScale(v);
    updateAll(1000);
    EXPECT_FALSE(view.zoomed());
    EXPECT_EQ(state().Setup.TimeVmin, 10);
    EXPECT_EQ(state().Setup.TimeVmax, 60.5);
    // Subdivisions are whole numbers: 4.6 is rounded to 5.
    EXPECT_EQ(state().Setup.TimeVsubdiv, 5);
    EXPECT_EQ(state().Setup.DrawLineWidth, 3);
    EXPECT_EQ(view.timeAxis().Min, 10);
    EXPECT_EQ(view.timeAxis().Max, 60.5f);
    EXPECT_EQ(view.timeAxis().Subdivisions, 5);
    EXPECT_EQ(view.cursors().samples().front().Time, 10);
}

// The date counts days from 30 December 1899 and the time hundred-thousandths of a day, rounded to
// the second: 21113 is 18241.632 s, so 05:04:02. The largest time, 99999, is 86399.136 s and stays
// within its day.
TEST(RecordStampTest, DayAndTimeOfTheRecordFields)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    struct Case {
        std::int32_t date;
        std::int32_t time;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "Sat, 30.Dec.1899, 00:00:00"},
        {36526, 50000, "Sat, 01.Jan.2000, 12:00:00"},
        {46371, 21113, "Tue, 15.Dec.2026, 05:04:02"},
        {36526, 99999, "Sat, 01.Jan.2000, 23:59:59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordStampText(c.date, c.time, english), QString::fromLatin1(c.text)) << c.date << ' ' << c.time;
    // German short names bring their own full stop, hence the two after "Jan".
    EXPECT_EQ(recordStampText(36526, 50000, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("Sa., 01.Jan..2000, 12:00:00"));
}

} // namespace
} // namespace korvane::test
