#pragma once
// The recorder graph: the frame (time axis, percent axes, grid, caption), the
// takes of the current recording plotted over it, one over the other, with
// the window's four traces, and the record information the window labels.
// The graph is kept as an image the window shows; the view draws into it.
//
// The record data file is read a bounded number of records per call, so the
// window's timer drives even a take of a million samples chunk by chunk and
// no call holds the window up. During a recording each call reads only the
// takes completed since the last one; a file whose summary is written is
// read to its end once and then left closed.

#include "recorder/graph_zoom.h"
#include "recorder/plot_axis.h"
#include "recorder/record_cursors.h"
#include "recorder/record_file.h"
#include "recorder/recorder_state.h"
#include "recorder/take_plotter.h"
#include "recorder/time_scale_values.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>
#include <set>

namespace korvane::recorder {

class PlotBox;

// One trace row of the window: mode and value for 100 %, and its colour (0x00BBGGRR).
struct ViewTrace {
    PlotTrace plot;
    std::int32_t colour = 0;
};

// The fixed colours of traces 1 to 4: green, dark blue, purple, dark red.
inline constexpr std::array<std::int32_t, 4> kTraceColours{0x008000, 0xC00000, 0xC000C0, 0x000080};

// The traces as the definition keeps them: the value on each trace with its
// display mode and value for 100 % (0 counts as 0.001, as the trace rows show it).
std::array<ViewTrace, 4> tracesOfDefinition(const RecMsgDef* definition);

// The record information labels: captions and values.
struct RecordInfoLabels {
    QString fileName;
    QString records;
    QString cycleCaption;
    QString cycle;
    QString dateCaption;
    QString dateTime;

    bool operator==(const RecordInfoLabels&) const = default;
};

class RecordView {
public:
    // Records a window's timer tick hands to update(): enough to draw a take
    // quickly, few enough that no tick holds the window up.
    static constexpr std::int64_t kRecordsPerTick = 20000;

    // Reads the recording's folder, name, setup and definitions from the
    // state on every call; the time scale dialog writes the setup.
    explicit RecordView(RecorderState& state);
    ~RecordView();

    // The window's surface in pixels and the graph's rectangle on it. The new
    // surface is filled with the background colour; the caller draws the frame.
    void setCanvas(const QSize& size, const QRect& graph, std::int32_t backColour);
    const QImage& canvas() const { return canvas_; }
    QRect graphRect() const { return graph_; }

    // What the window's trace rows and record list show; the plotting reads them.
    void setTraces(const std::array<ViewTrace, 4>& traces) { traces_ = traces; }
    // Entry 0 "Show All", or the take numbers selected.
    void setSelection(bool showAll, const std::set<std::int32_t>& takes);

    // The frame at the setup's scale, or zoomed to the rectangle; the file
    // is read anew from the next update on, the cursors reset.
    void drawFrame(bool zoom, const ZoomRect& rect = {});
    // Plots what is new in the file, reading at most `budget` records;
    // restart (or a missing file) starts over from the file's beginning.
    // True while work is left that the next call can do at once.
    bool update(bool restart, std::int64_t budget);
    // The empty grid; the cursors reset unless kept.
    void clearGraph(bool keepCursors);
    // The empty grid, then every take again from the next update on.
    void redraw();
    // The window cleared, the frame zoomed to the rectangle or back to the
    // setup's scale, and the takes again.
    void zoom(bool zoomed, const ZoomRect& rect = {});

    // The setup's values to hand to the time scale dialog, and what the
    // dialog handed back: when it was accepted the setup takes them and the
    // graph is drawn anew at the new scale.
    TimeScaleValues timeScaleValues() const;
    void applyTimeScale(const TimeScaleValues& values);

    bool zoomed() const { return zoomed_; }
    // Where the frame wrote its axis values (twips on the surface), in the
    // axes' order: the time axis from left to right, the percent axis from top down.
    struct AxisValueRects {
        std::vector<QRectF> time;
        std::vector<QRectF> percent;
    };
    const AxisValueRects& axisValueRects() const { return axisValueRects_; }
    const PlotAxis& timeAxis() const { return timeAxis_; }
    const PlotAxis& percentAxis() const { return percentAxis_; }
    // The graph's coordinate system: x in ms, y in percent.
    GraphScale scale() const { return scale_; }
    // A pixel of the surface in the graph's coordinate system.
    QPointF toScale(const QPointF& pixel) const;
    // The pixel column of a time on the graph.
    double pixelOfTime(double time) const;

    const RecordInfoLabels& labels() const { return labels_; }
    RecordCursors& cursors() { return cursors_; }
    const RecordCursors& cursors() const { return cursors_; }
    // True once after a scan in which a take could not be coupled.
    bool takeCoupleFailure();
    std::int32_t shownTake() const { return shownTake_; }

private:
    enum LoadState { LoadOpen = 0, LoadTakes = 1, LoadComplete = 2 };
    class Painter;

    QString dataFile() const;
    void clearWindow();
    void resetReader();
    void drawGrid(PlotBox& box);
    bool selected(std::int32_t take) const;
    void startTake(const TakeHeader& header);
    void finishTake();
    // After the last complete take: the summary and the labels.
    void readSummary();
    void fillCompleteLabels();

    RecorderState& state_;
    QImage canvas_;
    QRect graph_;
    std::int32_t backColour_ = 0xFFFFFF;
    GraphScale scale_;
    AxisValueRects axisValueRects_;
    PlotAxis timeAxis_;
    PlotAxis percentAxis_;
    PlotAxis plusMinusAxis_;
    bool zoomed_ = false;

    std::array<ViewTrace, 4> traces_{};
    bool showAll_ = false;
    std::set<std::int32_t> selectedTakes_;

    LoadState loadState_ = LoadOpen;
    std::unique_ptr<RecordFileReader> reader_;
    std::unique_ptr<TakePlotter> plotter_;
    std::int32_t nextHeader_ = 1;
    std::int32_t shownTake_ = 0;
    std::int32_t takeDate_ = 0;
    std::int32_t takeTime_ = 0;
    RecordSummary summary_;
    bool coupleFailed_ = false;
    bool coupleMessage_ = false;
    RecordInfoLabels labels_;
    RecordCursors cursors_;
};

} // namespace korvane::recorder
