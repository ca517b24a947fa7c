#pragma once
// Plots one take of a record data file as the recorder's four traces, the
// same way on the screen and on the printed page: a couple pass finds the
// time at which the couple variable crosses its level, then four trace passes
// map each sample to the graph (value plus offset, in percent of the value
// for 100 %, halved around 50 % for a plus-minus trace) and hand the segments
// between neighbouring samples to the caller, who draws and clips them.
//
// The first drawing pass narrows the take's record range to the samples of
// the time window plus one on each side, so later passes read only those.
// The plotter reads its samples in steps of a bounded number of records, so
// that a take of any length can be drawn across the ticks of a timer.

#include "recorder/message_definitions.h"
#include "recorder/record_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvane::recorder {

enum TraceMode : std::int32_t { TraceOff = 0, TraceFull = 1, TracePlusMinus = 2 };
enum CoupleEdge : std::int32_t { CoupleOff = 0, CoupleRise = 1, CoupleFall = 2 };

struct PlotTrace {
    std::int32_t mode = TraceOff;
    double fullScale = 0.0;   // the value drawn at 100 %; 0 leaves the trace's height where it was
};

struct PlotCoupling {
    std::int32_t on = CoupleOff;
    std::int32_t trace = 0;      // trace number - 1 whose variable couples the takes
    double level = 0.0;
    std::int32_t delay = 0;      // ms from the take's start in which no crossing counts
};

struct TakePlotSetup {
    // Read only while the plotter is made: it keeps copies of the variables it
    // draws, so the definitions may change between two steps of a take.
    const RecMsgDef* definition = nullptr;
    std::array<PlotTrace, 4> traces;
    PlotCoupling coupling;
    double timeMin = 0.0;        // the time axis, ms
    double timeMax = 0.0;
};

// A plotted sample: its time on the graph and the decoded values (not the
// heights) of traces 1 to 4 at index 0 to 3.
struct CursorSample {
    double Time = 0.0;
    std::array<double, 4> Value{};

    bool operator==(const CursorSample&) const = default;
};

// The first value of the definition that is shown on the trace (1..4), null
// when none is: of two values on one trace the lower index counts.
const RecMsgValue* traceVariable(const RecMsgDef* definition, std::int32_t trace);

class TakePlotter {
public:
    // trace: 1..4; x in ms, y in percent of the value axis.
    using SegmentSink = std::function<void(int trace, double x1, double y1, double x2, double y2)>;

    TakePlotter(const TakePlotSetup& setup, const TakeHeader& take);

    // Handles at most `budget` sample records; true when the take is done.
    // A take whose samples cannot be read ends where the reading failed.
    bool step(RecordFileReader& reader, std::int64_t budget, const SegmentSink& draw);
    bool done() const { return pass_ > kLastPass; }

    // The time subtracted from every sample: 0 uncoupled, the couple sample's
    // time when coupled, -1 when coupling is on and found no crossing.
    double timeZero() const { return timeZero_; }
    // Coupling was on and the take had no crossing: it was not drawn.
    bool coupleFailed() const { return coupling_.on > CoupleOff && timeZero_ == -1; }
    // The samples the trace passes stored, from the first inside the time
    // window to the first beyond it; one zeroed sample when none was stored.
    // Handed over once the take is done: the plotter keeps none.
    std::vector<CursorSample> takeCursorSamples();
    // Records taken from the file so far.
    std::int64_t recordsRead() const { return recordsRead_; }

private:
    static constexpr int kLastPass = 4;

    void startPass(int pass);
    // False when the pass ends with this sample.
    bool coupleSample(const RecFileRecord& sample);
    bool traceSample(std::int64_t record, const RecFileRecord& sample, const SegmentSink& draw);

    std::array<PlotTrace, 4> traces_;
    PlotCoupling coupling_;
    double timeMin_;
    double timeMax_;
    std::optional<RecMsgValue> coupleVariable_;
    std::array<std::optional<RecMsgValue>, 4> traceVariables_;   // of traces 1..4
    double previousCoupleValue_ = 0.0;
    double timeZero_ = 0.0;

    int pass_ = 0;
    std::int64_t first_;       // the take's record range, narrowed by the drawing passes
    std::int64_t last_;
    std::int64_t next_ = 0;    // next record of the current pass
    std::int64_t passLast_ = 0;
    bool noPreviousPoint_ = true;
    bool pastEnd_ = false;
    std::array<float, 5> lastPoint_{};   // x, then the height of traces 1..4
    std::size_t pointCount_ = 0;
    std::size_t storedCount_ = 0;
    std::vector<CursorSample> samples_;
    std::int64_t recordsRead_ = 0;
};

} // namespace korvane::recorder
