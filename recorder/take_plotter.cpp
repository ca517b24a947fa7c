/*
 * Runs the passes over a take as a state machine that can pause between blocks of records.
 * startPass sets the record range of a pass, empty for one with nothing to do; step reads blocks
 * within its budget, hands each sample to coupleSample or traceSample, and moves on when the range
 * is used up. The position lives in members, so the next call of step continues where the last one
 * stopped.
 */
#include "recorder/take_plotter.h"

#include <algorithm>
#include <cfloat>
#include <utility>

namespace korvane::recorder {

const RecMsgValue* traceVariable(const RecMsgDef* definition, std::int32_t trace)
{
    if (!definition)
        return nullptr;
    for (const RecMsgValue& v : definition->Values)
        if (v.TraceNo == trace)
            return &v;
    return nullptr;
}

TakePlotter::TakePlotter(const TakePlotSetup& setup, const TakeHeader& take)
    : traces_(setup.traces)
    , coupling_(setup.coupling)
    , timeMin_(setup.timeMin)
    , timeMax_(setup.timeMax)
    , first_(take.firstRecord)
    , last_(take.lastRecord)
{
    // Room for every sample at once: growing by copies would stall one step of a long take.
    if (last_ >= first_)
        samples_.reserve(static_cast<std::size_t>(last_ - first_ + 1));
    // coupling_.trace counts from 0, traceVariable from 1.
    if (const RecMsgValue* v = traceVariable(setup.definition, coupling_.trace + 1))
        coupleVariable_ = *v;
    for (std::size_t k = 0; k < 4; ++k)
        if (const RecMsgValue* v = traceVariable(setup.definition, static_cast<std::int32_t>(k + 1)))
            traceVariables_[k] = *v;
    // So that the first sample examined can never count as a crossing.
    previousCoupleValue_ = coupling_.on == CoupleRise ? DBL_MAX : -DBL_MAX;
    startPass(0);
}

void TakePlotter::startPass(int pass)
{
    pass_ = pass;
    // A take that cannot be coupled is not drawn.
    if (pass_ > 0 && timeZero_ < 0)
        pass_ = kLastPass + 1;
    if (done())
        return;
    noPreviousPoint_ = true;
    pastEnd_ = false;
    // Each trace pass fills the sample rows from the top again, adding its own column to the rows
    // of the pass before.
    pointCount_ = 0;
    next_ = first_;
    // A copy is needed because traceSample lowers last_ while the pass is still running.
    passLast_ = last_;
    bool active = false;
    if (pass_ == 0) {
        // With coupling on but no variable for it the pass is skipped and timeZero_ stays 0, so
        // the take is drawn uncoupled.
        active = coupling_.on != CoupleOff && coupleVariable_;
    } else {
        active = traces_[pass_ - 1].mode != TraceOff && traceVariables_[pass_ - 1];
    }
    if (!active)
        next_ = passLast_ + 1;
}

bool TakePlotter::step(RecordFileReader& reader, std::int64_t budget, const SegmentSink& draw)
{
    while (!done() && budget > 0) {
        // Changing the pass costs no budget, so skipped passes are run through within one call.
        if (next_ > passLast_) {
            startPass(pass_ + 1);
            continue;
        }
        const std::int64_t count = std::min(budget, passLast_ - next_ + 1);
        const std::optional<std::vector<RecFileRecord>> records = reader.records(next_, count);
        if (!records) {
            pass_ = kLastPass + 1;
            break;
        }
        budget -= count;
        recordsRead_ += count;
        for (const RecFileRecord& sample : *records) {
            const std::int64_t record = next_++;
            const bool goOn = pass_ == 0 ? coupleSample(sample) : traceSample(record, sample, draw);
            if (!goOn) {
                next_ = passLast_ + 1;
                break;
            }
        }
    }
    return done();
}

bool TakePlotter::coupleSample(const RecFileRecord& sample)
{
    // Samples within the delay do not update the previous value, so the first one after it cannot
    // be a crossing either. For a rise through 5, the later values 7, 3, 6 couple at the 6.
    if (sample.Time <= coupling_.delay) {
        timeZero_ = -1;
        return true;
    }
    const double v = DecodeRecVariable(*coupleVariable_, sample.Data);
    const bool crossing = coupling_.on == CoupleRise
                              ? v >= coupling_.level && previousCoupleValue_ < coupling_.level
                              : v <= coupling_.level && previousCoupleValue_ > coupling_.level;
    if (crossing) {
        timeZero_ = sample.Time;
        return false;
    }
    timeZero_ = -1;
    previousCoupleValue_ = v;
    return true;
}

bool TakePlotter::traceSample(std::int64_t record, const RecFileRecord& sample, const SegmentSink& draw)
{
    const int k = pass_;
    const PlotTrace& trace = traces_[k - 1];
    const float x = static_cast<float>(sample.Time - timeZero_);
    const RecMsgValue& variable = *traceVariables_[k - 1];
    const float v = static_cast<float>(DecodeRecVariable(variable, sample.Data));
    // Without a value for 100 % no height can be computed: the trace keeps its last one.
    float y = lastPoint_[k];
    if (trace.fullScale != 0) {
        // With value 3, offset 1 and full scale 8 the height is 50; in plus-minus mode it becomes
        // 75, and zero lies at 50.
        y = static_cast<float>((v + variable.Offset) * 100.0 / trace.fullScale);
        if (trace.mode == TracePlusMinus)
            y = y / 2 + 50;
    }
    if (x < timeMin_) {
        // Moves the start up to the last sample before the window. With samples at 0, 10, 20, 30
        // and 40 ms and a window of 15 to 25, the next pass reads only those at 10, 20 and 30.
        first_ = record;
    } else {
        if (x > timeMax_)
            pastEnd_ = true;
        last_ = record;
        if (samples_.size() <= pointCount_)
            samples_.resize(pointCount_ + 1);
        samples_[pointCount_].Time = x;
        samples_[pointCount_].Value[k - 1] = v;
        ++pointCount_;
        storedCount_ = std::max(storedCount_, pointCount_);
        // The previous point may lie before the window, so the line enters the graph from its
        // edge.
        if (!noPreviousPoint_ && draw)
            draw(k, lastPoint_[0], lastPoint_[k], x, y);
    }
    lastPoint_[0] = x;
    lastPoint_[k] = y;
    noPreviousPoint_ = false;
    // Beyond the first sample past the window nothing more is stored or drawn.
    return !pastEnd_;
}

std::vector<CursorSample> TakePlotter::takeCursorSamples()
{
    if (storedCount_ == 0)
        return {CursorSample{}};
    samples_.resize(storedCount_);
    // Moves the samples out, so only the first call delivers them.
    return std::exchange(samples_, {});
}

} // namespace korvane::recorder
