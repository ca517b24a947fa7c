/*
 * Draws the recorder graph into an image and plots the takes of a data file over it in portions.
 * drawFrame sets the axes and the coordinate system that the curves and the pixel conversions use,
 * so it comes after setCanvas and before update. update works as a small state machine: it opens
 * the file, walks the take headers, plots the selected takes and reads the summary. drawFrame and
 * clearGraph send it back to the start through resetReader, because the curves plotted so far no
 * longer match the picture.
 */
#include "recorder/record_view.h"

#include "recorder/graph_plot.h"
#include "recorder/plot_axis_values.h"
#include "recorder/plot_box.h"
#include "recorder/plot_surface.h"
#include "recorder/record_stamp.h"
#include "recorder/recording_files.h"
#include "shell/core/file_paths.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace korvane::recorder {

namespace {

constexpr std::int32_t kGridColour = 0x808080;
constexpr double kCaptionGap = 300;   // twips from the graph's bottom to the caption
constexpr double kValueGap = 40;      // twips between two axis values that meet at a corner

void styleAxis(PlotAxis& axis)
{
    axis.Color = 0;
    axis.TickLength = -50;
    axis.FontName = QStringLiteral("MS Sans Serif");
    axis.FontSize = 8;
    axis.FontStyle = 0;
}

// A zoomed limit: the nearest whole number, halves to the even one.
float wholeLimit(double value)
{
    return static_cast<float>(std::nearbyint(value));
}

} // namespace

std::array<ViewTrace, 4> tracesOfDefinition(const RecMsgDef* definition)
{
    std::array<ViewTrace, 4> traces{};
    for (std::size_t k = 0; k < 4; ++k) {
        traces[k].colour = kTraceColours[k];
        // Trace numbers start at 1, array slots at 0. A trace without a value keeps the default
        // plot settings but still gets its colour.
        if (const RecMsgValue* v = traceVariable(definition, static_cast<std::int32_t>(k + 1)))
            traces[k].plot = {v->GraphMode, v->Scale == 0 ? 0.001 : v->Scale};
    }
    return traces;
}

// The surface and the graph box for the length of one drawing step; the box's
// coordinate system is the view's and goes back into it at the end.
class RecordView::Painter {
public:
    // Members are initialised in declaration order and each needs the one before: the surface
    // draws through the painter, and the box gets its rectangle from the surface's pixel size.
    explicit Painter(RecordView& view)
        : view_(view)
        , painter_(&view.canvas_)
        , window_(painter_)
        , box_(window_, QRectF(view.graph_.left() * window_.pixelWidth(), view.graph_.top() * window_.pixelHeight(),
                               view.graph_.width() * window_.pixelWidth(),
                               view.graph_.height() * window_.pixelHeight()))
    {
        const GraphScale& s = view_.scale_;
        // A zero extent cannot serve as a coordinate system, so the box then keeps the one it was
        // built with.
        if (s.width != 0 && s.height != 0) {
            box_.ScaleLeft = s.left;
            box_.ScaleTop = s.top;
            box_.ScaleWidth = s.width;
            box_.ScaleHeight = s.height;
        }
    }
    // The view sees a scale set through the box only once the Painter is gone, so toScale and
    // pixelOfTime are right only after that. An image also takes just one active QPainter at a
    // time, which is why each Painter lives in a block of its own.
    ~Painter() { view_.scale_ = {box_.ScaleLeft, box_.ScaleTop, box_.ScaleWidth, box_.ScaleHeight}; }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    PlotSurface& window() { return window_; }
    PlotBox& box() { return box_; }

private:
    RecordView& view_;
    QPainter painter_;
    PlotSurface window_;
    PlotBox box_;
};

RecordView::RecordView(RecorderState& state)
    : state_(state)
{
    // A zoomed frame does not set the subdivisions, so one drawn before any unzoomed frame relies
    // on this value.
    timeAxis_.Subdivisions = state_.Setup.TimeVsubdiv;
}

RecordView::~RecordView() = default;

void RecordView::setCanvas(const QSize& size, const QRect& graph, std::int32_t backColour)
{
    canvas_ = QImage(size, QImage::Format_RGB32);
    backColour_ = backColour;
    clearWindow();
    graph_ = graph;
    scale_ = {};
}

void RecordView::clearWindow()
{
    // Red sits in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue
    // 255.
    canvas_.fill(QColor(backColour_ & 0xFF, (backColour_ >> 8) & 0xFF, (backColour_ >> 16) & 0xFF));
}

void RecordView::setSelection(bool showAll, const std::set<std::int32_t>& takes)
{
    showAll_ = showAll;
    selectedTakes_ = takes;
}

QString RecordView::dataFile() const
{
    const QString title = shell::FileTitleOfPath(state_.RecordFileName);
    if (title.isEmpty())
        return {};
    return recordingFile(shell::DirectoryOfPath(state_.RecordDir), title, QStringLiteral("rec"));
}

void RecordView::drawGrid(PlotBox& box)
{
    SetPlotScale(box, timeAxis_, percentAxis_, true);
    DrawPlotGrid(box, timeAxis_, SideBottom, kGridColour, LineDotted, 1);
    DrawPlotGrid(box, percentAxis_, SideLeft, kGridColour, LineDotted, 1);
}

void RecordView::drawFrame(bool zoom, const ZoomRect& rect)
{
    zoomed_ = zoom;
    const RecordSetup& setup = state_.Setup;
    if (zoom) {
        timeAxis_.Min = wholeLimit(rect.left);
        timeAxis_.Max = wholeLimit(rect.left + rect.width);
        timeAxis_.Format = QStringLiteral("0.0");
        // The rectangle's top is its highest percentage, so the lower limit is top minus height:
        // top 80.4 and height 30 give an axis from 50 to 80.
        percentAxis_.Min = wholeLimit(rect.top - rect.height);
        percentAxis_.Max = wholeLimit(rect.top);
        percentAxis_.Format = QStringLiteral("0.0");
    } else {
        timeAxis_.Min = static_cast<float>(setup.TimeVmin);
        timeAxis_.Max = static_cast<float>(setup.TimeVmax);
        timeAxis_.Subdivisions = setup.TimeVsubdiv;
        timeAxis_.Format = QStringLiteral("0");
        percentAxis_.Min = 0;
        percentAxis_.Max = 100;
        percentAxis_.Format = QStringLiteral("0");
    }
    percentAxis_.Subdivisions = 10;
    // The right axis shows percent p as 2p - 100, so both axes fit the same grid lines: 0 to 100
    // becomes -100 to 100, and a zoom to 50 to 80 becomes 0 to 60.
    plusMinusAxis_.Min = 2 * percentAxis_.Min - 100;
    plusMinusAxis_.Max = 2 * percentAxis_.Max - 100;
    plusMinusAxis_.Subdivisions = 10;
    plusMinusAxis_.Format = percentAxis_.Format;
    styleAxis(timeAxis_);
    styleAxis(percentAxis_);
    styleAxis(plusMinusAxis_);
    // The axis values of the frame before would stay beside the new ones.
    clearWindow();
    {
        Painter p(*this);
        PlotSurface& window = p.window();
        PlotBox& box = p.box();
        drawGrid(box);
        // The percent axis after the plus-minus axis: it leaves the range the traces are plotted in.
        DrawPlotAxes(window, box, plusMinusAxis_, SideRight);
        axisValueRects_.percent = DrawPlotAxes(window, box, percentAxis_, SideLeft);
        // The time values grow wider after a zoom; the first one keeps clear
        // of the percent axis's lowest value at the same corner.
        const double leftmost = axisValueRects_.percent.empty() ? -std::numeric_limits<double>::infinity()
                                                                : axisValueRects_.percent.back().right() + kValueGap;
        axisValueRects_.time = DrawPlotAxes(window, box, timeAxis_, SideBottom, leftmost);
        const QString caption = QStringLiteral("Record time [ms]");
        window.ForeColor = 0;
        window.CurrentY = box.rect().bottom() + kCaptionGap;
        window.CurrentX = box.rect().left() + std::trunc((box.rect().width() - window.textWidth(caption)) / 2);
        window.print(caption);
    }
    // Cursors and curves belong to the frame before. The reset also makes a file that was already
    // read to its end be read again from the first take.
    cursors_.reset();
    resetReader();
}

void RecordView::clearGraph(bool keepCursors)
{
    {
        Painter p(*this);
        drawGrid(p.box());
    }
    resetReader();
    if (!keepCursors)
        cursors_.reset();
}

void RecordView::redraw()
{
    clearGraph(true);
    // With a budget of 0 this opens the file and empties the labels but stops before the first
    // header; later update calls do the plotting.
    update(true, 0);
}

void RecordView::zoom(bool zoomed, const ZoomRect& rect)
{
    // The old axis values and caption go with the window's text.
    clearWindow();
    drawFrame(zoomed, rect);
    update(true, 0);
}

TimeScaleValues RecordView::timeScaleValues() const
{
    const RecordSetup& s = state_.Setup;
    TimeScaleValues v;
    v.Vform = QStringLiteral("0");
    v.Vmin = s.TimeVmin;
    v.Vmax = s.TimeVmax;
    v.Vsubdiv = s.TimeVsubdiv;
    v.CouplePos = s.CouplePos;
    v.CoupleSel = s.CoupleSel;
    v.CoupleOn = s.CoupleOn;
    v.CoupleDelay = s.CoupleDelay;
    v.DrawLineWidth = s.DrawLineWidth;
    return v;
}

void RecordView::applyTimeScale(const TimeScaleValues& v)
{
    if (!v.Changed)
        return;
    RecordSetup& s = state_.Setup;
    s.TimeVmin = v.Vmin;
    s.TimeVmax = v.Vmax;
    // Rounded and limited before the cast, so the axis has at least one subdivision: 0.4 rounds to
    // 0 and becomes 1.
    s.TimeVsubdiv = static_cast<std::int16_t>(std::clamp(std::nearbyint(v.Vsubdiv), 1.0, 50.0));
    s.CouplePos = v.CouplePos;
    s.CoupleSel = v.CoupleSel;
    s.CoupleOn = v.CoupleOn;
    s.CoupleDelay = v.CoupleDelay;
    s.DrawLineWidth = v.DrawLineWidth;
    // New limits also end a zoom, since the unzoomed frame is the one drawn from the setup.
    zoom(false);
}

QPointF RecordView::toScale(const QPointF& pixel) const
{
    // Without a graph area the divisions below would be by zero.
    if (graph_.width() <= 0 || graph_.height() <= 0)
        return {};
    return {scale_.left + (pixel.x() - graph_.left()) * scale_.width / graph_.width(),
            scale_.top + (pixel.y() - graph_.top()) * scale_.height / graph_.height()};
}

double RecordView::pixelOfTime(double time) const
{
    if (scale_.width == 0)
        return graph_.left();
    // Example: with the graph at pixel 50, 500 pixels wide, and a scale from 0 with width 1000,
    // time 200 falls on 50 + 200 * 500 / 1000 = 150.
    return graph_.left() + (time - scale_.left) * graph_.width() / scale_.width;
}

bool RecordView::takeCoupleFailure()
{
    return std::exchange(coupleMessage_, false);
}

// Only marks the file for reopening; update replaces the reader. The plotter goes at once, or a
// half-plotted take would carry on over the new grid.
void RecordView::resetReader()
{
    loadState_ = LoadOpen;
    plotter_.reset();
}

bool RecordView::selected(std::int32_t take) const
{
    return showAll_ || selectedTakes_.count(take) > 0;
}

bool RecordView::update(bool restart, std::int64_t budget)
{
    const QString path = dataFile();
    const bool exists = !path.isEmpty() && shell::FileExists(path);
    if (!exists || restart)
        resetReader();
    // Without a readable file the state stays LoadOpen, so each later call tries again and a
    // recording that appears afterwards is picked up.
    if (loadState_ == LoadOpen) {
        reader_.reset();
        labels_ = {};
        if (!exists)
            return false;
        reader_ = std::make_unique<RecordFileReader>(path);
        if (!reader_->isOpen()) {
            reader_.reset();
            return false;
        }
        cursors_.zeroSamples();
        nextHeader_ = 1;
        shownTake_ = 0;
        loadState_ = LoadTakes;
    }
    if (loadState_ == LoadTakes) {
        while (true) {
            // Each pass either carries on with the take being plotted or looks at one more header.
            if (plotter_) {
                const std::int64_t before = plotter_->recordsRead();
                bool done = false;
                {
                    Painter p(*this);
                    PlotBox& box = p.box();
                    box.DrawWidth = state_.Setup.DrawLineWidth;
                    box.DrawStyle = LineSolid;
                    done = plotter_->step(*reader_, budget, [&](int trace, double x1, double y1, double x2, double y2) {
                        DrawPlotCurve(box, x1, y1, x2, y2, traces_[static_cast<std::size_t>(trace - 1)].colour);
                    });
                }
                // Only records really read are charged. Of a budget of 20000, a header and a take
                // of 5000 records leave 14999 for the takes after it.
                budget -= plotter_->recordsRead() - before;
                // The plotter and the reader stay, so the next call resumes inside this take.
                if (!done)
                    return true;
                finishTake();
                // Moves on only after the take is finished; until then nextHeader_ still names the
                // take being plotted.
                ++nextHeader_;
                continue;
            }
            if (nextHeader_ > kMaxTakes)
                break;
            if (budget <= 0)
                return true;
            // A header costs one record even when its take is not selected, so a long row of
            // skipped takes also keeps to the budget.
            --budget;
            const std::optional<TakeHeader> header = reader_->takeHeader(nextHeader_);
            // nextHeader_ stays as it is, so during a recording the next call asks for this same
            // take again.
            if (!header)
                break;
            if (selected(nextHeader_)) {
                startTake(*header);
                continue;
            }
            ++nextHeader_;
        }
        readSummary();
    }
    // Later calls on a finished file come straight here and refresh only these two labels, unless
    // the file has gone or a restart is asked for.
    if (loadState_ == LoadComplete) {
        labels_.records = QString::number(summary_.takes);
        labels_.fileName = state_.RecordFileName;
    }
    return false;
}

void RecordView::startTake(const TakeHeader& header)
{
    shownTake_ = header.take;
    takeDate_ = header.date;
    takeTime_ = header.time;
    labels_.cycle = QString::number(shownTake_);
    const RecordSetup& s = state_.Setup;
    TakePlotSetup setup;
    setup.definition = currentDefinition(state_.definitions);
    for (std::size_t k = 0; k < 4; ++k)
        setup.traces[k] = traces_[k].plot;
    // Coupling, trace modes and time limits are taken once per take, so a change in the middle
    // counts from the next take on. The colours are read while drawing and change at once.
    setup.coupling = {s.CoupleOn, s.CoupleSel, s.CouplePos, s.CoupleDelay};
    setup.timeMin = timeAxis_.Min;
    setup.timeMax = timeAxis_.Max;
    plotter_ = std::make_unique<TakePlotter>(setup, header);
}

void RecordView::finishTake()
{
    if (plotter_->coupleFailed())
        coupleFailed_ = true;
    // The samples have to be fetched before the plotter is destroyed.
    cursors_.setSamples(plotter_->takeCursorSamples());
    plotter_.reset();
}

void RecordView::readSummary()
{
    // Failures are gathered over all takes of a pass through the headers, so several of them raise
    // a single message.
    if (coupleFailed_) {
        coupleMessage_ = true;
        coupleFailed_ = false;
    }
    const RecordSummary summary = reader_->summary();
    if (summary.takes < 0) {
        // Still recording: the file stays open and the next call goes on
        // with the next header.
        labels_.fileName = state_.RecordFileName;
        labels_.dateCaption = QStringLiteral(" Record Sample Date");
        // Before the first plotted take there is no date to show, and the label stays as it is.
        if (shownTake_ != 0)
            labels_.dateTime = recordStampText(takeDate_, takeTime_);
        labels_.records = QString::number(state_.capture.Data.Records);
        labels_.cycleCaption = QStringLiteral(" Sample #");
        labels_.cycle = QString::number(shownTake_);
        return;
    }
    summary_ = summary;
    // The summary is copied out first, because the reader that supplies it is closed here.
    reader_.reset();
    fillCompleteLabels();
    loadState_ = LoadComplete;
}

void RecordView::fillCompleteLabels()
{
    // The run's own date and cycle stand for the file as a whole. They also serve when the
    // selection matched no take, which leaves shownTake_ at 0.
    if (showAll_ || shownTake_ == 0) {
        labels_.dateCaption = QStringLiteral(" Record File Date");
        labels_.dateTime = recordStampText(summary_.date, summary_.time);
        labels_.cycleCaption = QStringLiteral(" Cycle");
        labels_.cycle = QString::number(summary_.cycle);
    } else {
        labels_.dateCaption = QStringLiteral(" Record Sample Date");
        labels_.dateTime = recordStampText(takeDate_, takeTime_);
        labels_.cycleCaption = QStringLiteral(" Sample #");
        labels_.cycle = QString::number(shownTake_);
    }
}

} // namespace korvane::recorder
