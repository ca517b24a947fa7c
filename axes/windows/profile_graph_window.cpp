/*
 * Shows the recorded traces of one axis and profile, with trace modes, full-scale values, two
 * cursors and zooming by mouse. The scales, cursor rows and curve segments come from view_; the
 * window feeds it the record and points of the selected profile, on each timer tick and after each
 * change, and keeps the segments for painting. Painting is split: the window draws the axis values
 * around the plot, and the child widget calls back to draw what lies inside it. Loading starts the
 * timer, activation takes over the selection, and unloading stops the timer before it clears the
 * curves. Activation and an accepted resize return to the full view.
 */
#include "axes/windows/profile_graph_window.h"

#include "axes/profile_editor.h"
#include "axes/profile_graph_help.h"
#include "axes/windows/profile_graph_printout.h"
#include "recorder/graph_plot.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/help_topics.h"
#include "shell/ui/named_button.h"
#include "shell/ui/twips.h"
#include "shell/ui/ui_service.h"
#include "shell/windows/print_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWhatsThis>

#include <cmath>

namespace korvane::axes {

namespace {

using recorder::PlotAxis;
using shell::twipsToPixels;

constexpr std::int32_t kGrey = 0x808080;
constexpr std::int32_t kCursorColour = 0x0000FF;
// Interval at which the segments and cursor texts are computed anew while the window is loaded.
constexpr int kRefreshMs = 250;
// The design counts in outer sizes: a sizeable window's borders and title bar, in twips.
constexpr int kFrameWidth = 120;
constexpr int kFrameHeight = 120 + 285;
// The rows of the trace controls and of the cursor panel, in twips.
constexpr int kTraceTop = 120;
constexpr int kTracePitch = 300;
constexpr int kTraceHeight = 285;
constexpr int kCursorPitch = 180;
// The axis values leave what lies under them: the right axis's last value is
// written after the time axis's last one and overlaps its top.
constexpr std::uint8_t kAxisFontStyle = recorder::FontTransparent;
// The widest text a 100 % box shows: its values are limited to ±999999.999.
const QString kWidestFullScale = QStringLiteral("-999999.999");

// Start values of a trace's controls. The unit has just its opening bracket; the closing one comes
// from the mode text, as in "[RPM" and "100%]", or is added where the unit stands alone.
struct TraceControl {
    const char* caption;
    std::int32_t colour;   // 0x00BBGGRR
    const char* unit;
};
const std::array<TraceControl, kGraphTraces> kTraceControls{{
    {"Angle of motor", 0x008000, "[°"},
    {"Velocity", 0x800000, "[RPM"},
    {"Torque", 0x000080, "[Nm"},
}};

// The lowest byte is red: 0x800000 gives red 0, green 0, blue 128. fromColor is the inverse and
// drops the alpha channel.
QColor toColor(std::int32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }
std::int32_t fromColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

void setTextColour(QWidget* widget, std::int32_t colour)
{
    QPalette palette = widget->palette();
    // Both roles are set, since labels and check boxes draw with WindowText and input boxes with
    // Text. activated() reads the colour back from WindowText.
    palette.setColor(QPalette::WindowText, toColor(colour));
    palette.setColor(QPalette::Text, toColor(colour));
    widget->setPalette(palette);
}

void placeTwips(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void setHelpTopic(QWidget* control, int topic)
{
    shell::setHelpTopic(control, topic, ProfileGraphHelpText(topic));
}

// The box of a plot whose far edges lie on the widget's last pixel column and row.
QRectF plotTwips(const recorder::PlotSurface& surface, const QRect& pixels)
{
    // A widget 200 pixels wide spans 199 pixel widths, from column 0 to column 199, so a line on
    // the far edge still falls on the widget. plotPixel and plotPoint count the same way.
    return {pixels.left() * surface.pixelWidth(), pixels.top() * surface.pixelHeight(),
            (pixels.width() - 1) * surface.pixelWidth(), (pixels.height() - 1) * surface.pixelHeight()};
}

Qt::CheckState boxState(std::int16_t mode)
{
    switch (mode) {
    case TraceUnipolar:
        return Qt::Checked;
    case TraceBipolar:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

} // namespace

// Drawing surface inside the window. It holds no state of its own: painting goes to the owner's
// paintPlot, and the owner receives the mouse events through its event filter.
class ProfGraphicFrm::Plot : public QWidget {
public:
    explicit Plot(ProfGraphicFrm& owner) : QWidget(&owner), owner_(owner)
    {
        setObjectName(QStringLiteral("GraphicPbx"));
        setMouseTracking(true);
        // Qt then does not erase the background before a paint event, so paintPlot has to cover
        // the whole widget itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        owner_.paintPlot(painter);
    }

private:
    ProfGraphicFrm& owner_;
};

// Builds the controls and places them from design positions in twips, widened where the font needs
// more room. The plot gets its place later, in Form_Resize, and the timer is started in loading().
ProfGraphicFrm::ProfGraphicFrm(const shell::AxesForm& axesWindow, const ProfileEditor& editor,
                               const shell::ModelData& model, const shell::SharedState& shared, QWidget* parent)
    : shell::ChildWindow(parent), axesWindow_(axesWindow), editor_(editor), model_(model), shared_(shared)
{
    setObjectName(QStringLiteral("ProfGraphicFrm"));
    setWindowTitle(QStringLiteral("Profiles"));

    // Positions and sizes of the design, in twips.
    cursorPanel_ = new QWidget(this);
    cursorPanel_->setObjectName(QStringLiteral("CursorPbx"));
    setHelpTopic(cursorPanel_, kHelpProfileGraphCursors);
    // Rows 1 to 3 are the traces, the time comes last; a font taller than the
    // design's spreads the rows.
    const int pitch = std::max(twipsToPixels(kCursorPitch), fontMetrics().height());
    for (int i = 0; i < 4; ++i) {
        const int top = (i == 0 ? 3 : i - 1) * pitch;
        auto* value = new QLabel(QStringLiteral("0"), cursorPanel_);
        auto* difference = new QLabel(QStringLiteral("0"), cursorPanel_);
        // "Unit" is a placeholder until activated() writes the trace's unit.
        auto* unit = new QLabel(i == 0 ? QStringLiteral("[sec]") : QStringLiteral("Unit"), cursorPanel_);
        value->setGeometry(0, top, twipsToPixels(970), pitch);
        difference->setGeometry(twipsToPixels(1020), top, twipsToPixels(975), pitch);
        unit->setGeometry(twipsToPixels(2040), top, twipsToPixels(600), pitch);
        for (QLabel* label : {value, difference, unit})
            setHelpTopic(label, kHelpProfileGraphCursors);
        // Index 0 is the time and 1 to 3 are the traces, so trace t, counted from 0, is found at t
        // + 1 in these three arrays.
        cursorValues_[static_cast<std::size_t>(i)] = value;
        cursorDifferences_[static_cast<std::size_t>(i)] = difference;
        cursorUnits_[static_cast<std::size_t>(i)] = unit;
    }
    cursorPanel_->setGeometry(twipsToPixels(720), twipsToPixels(kTraceTop), twipsToPixels(2715),
                              std::max(twipsToPixels(795), 4 * pitch));

    for (int t = 0; t < kGraphTraces; ++t) {
        const TraceControl& control = kTraceControls[static_cast<std::size_t>(t)];
        const int top = kTraceTop + t * kTracePitch;
        auto* box = new QCheckBox(QString::fromUtf8(control.caption), this);
        box->setObjectName(QStringLiteral("TraceCkb(%1)").arg(t + 1));
        box->setTristate(true);
        box->setCheckState(Qt::Checked);
        setTextColour(box, control.colour);
        setHelpTopic(box, kHelpProfileGraphTraces);
        placeTwips(box, 3720, top, 2055, kTraceHeight);
        // clicked is emitted for the user's clicks but not by setCheckState, so the handler can
        // set the box without calling itself. A positive index marks a user action.
        connect(box, &QCheckBox::clicked, this, [this, t] { TraceCkb_Click(t + 1); });
        auto* value = new QLineEdit(this);
        value->setObjectName(QStringLiteral("SetValueTxb(%1)").arg(t + 1));
        value->setAlignment(Qt::AlignRight);
        setHelpTopic(value, kHelpProfileGraphFullScale);
        // Wide enough for the widest value the box takes, the design's width at least;
        // the unit and the mode follow the box.
        const int valueWidth = std::max(twipsToPixels(975), fontMetrics().horizontalAdvance(kWidestFullScale) + 12);
        value->setGeometry(twipsToPixels(5880), twipsToPixels(top), valueWidth, twipsToPixels(kTraceHeight));
        // textEdited comes from typing and not from setText, so the flag marks the user's own
        // changes.
        connect(value, &QLineEdit::textEdited, this, [this, t] { edited_[static_cast<std::size_t>(t)] = true; });
        setLeaveRule(value, [this, t] { SetValueTxb_LostFocus(t + 1); });
        // right() is the last pixel inside the box, hence the + 1. The design's gap of 6960 - 5880
        // - 975 = 105 twips is kept however wide the box has become.
        const int unitLeft = value->geometry().right() + 1 + twipsToPixels(6960 - 5880 - 975);
        auto* unit = new QLabel(QString::fromUtf8(control.unit), this);
        unit->setGeometry(unitLeft, twipsToPixels(top), twipsToPixels(615), twipsToPixels(kTraceHeight));
        auto* unit100 = new QLabel(QStringLiteral("100%]"), this);
        unit100->setGeometry(unitLeft + twipsToPixels(7560 - 6960), twipsToPixels(top), twipsToPixels(1020),
                             twipsToPixels(kTraceHeight));
        traceBoxes_[static_cast<std::size_t>(t)] = box;
        valueBoxes_[static_cast<std::size_t>(t)] = value;
        unitLabels_[static_cast<std::size_t>(t)] = unit;
        unit100Labels_[static_cast<std::size_t>(t)] = unit100;
    }

    // The buttons keep clear of the widest mode text ("±100%]").
    const int modesRight = unit100Labels_[0]->x() + fontMetrics().horizontalAdvance(TraceModeLabel(TraceBipolar));
    // The buttons move right just as far as the mode text needs, with 60 twips to spare, and stay
    // at the design's place when it fits. At 15 twips to the pixel the design's left edge is 576;
    // a text ending at 580 needs 584, a shift of 8. The first row can stand for the others because
    // their labels share the same left edge.
    const int shift = std::max(0, modesRight + twipsToPixels(60) - twipsToPixels(8640));
    printButton_ = shell::namedButton(this, QStringLiteral("PrintGraphCom"), QStringLiteral("&Print Graph"),
                                      QStringLiteral("Print profile"));
    placeTwips(printButton_, 8640, kTraceTop, 1275, 855);
    printButton_->move(printButton_->pos() + QPoint(shift, 0));
    connect(printButton_, &QPushButton::clicked, this, &ProfGraphicFrm::PrintGraphCom_Click);
    whatsThisButton_ = shell::namedButton(this, QStringLiteral("WhatsThisHelpBtn"), QStringLiteral("?"),
                                          QStringLiteral("What's this help"));
    placeTwips(whatsThisButton_, 9960, kTraceTop, 375, 855);
    whatsThisButton_->move(whatsThisButton_->pos() + QPoint(shift, 0));
    connect(whatsThisButton_, &QPushButton::clicked, this, &ProfGraphicFrm::WhatsThisHelpBtn_Click);

    plot_ = new Plot(*this);
    setHelpTopic(plot_, kHelpProfileGraphPlot);
    plot_->installEventFilter(this);
    setHint(plot_, [] {
        return QStringLiteral("(DblClick > Trace)  (Alt + left&right > trace1)  (Ctrl + left&right > trace2)");
    });

    // Ctrl and the up or down arrow key move between the controls; the window
    // sees the keys first (its filter comes later, so it runs first), and
    // keeps Ctrl or Alt with the left or right arrow key for the cursors.
    shell::ArrowKeyNavigator::install(this);
    // Reaches the children that exist at this point, nested ones included; a control created later
    // needs its own filter. The plot is left out because it already has this filter.
    for (QWidget* control : findChildren<QWidget*>())
        if (control != plot_)
            control->installEventFilter(this);

    // Runs while the window is loaded.
    refresh_ = new QTimer(this);
    refresh_->setObjectName(QStringLiteral("RefreshTimer"));
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &ProfGraphicFrm::refreshTraces);
}

ProfGraphicFrm::~ProfGraphicFrm() = default;

QWidget* ProfGraphicFrm::GraphicPbx() const { return plot_; }

// Gives a changeable reference into the shared graph records, chosen by the current Axis and Prof.
// What the window changes there, such as modes, scales and captions, belongs to that profile and
// is found again when the profile is selected again.
ProfileGraphData& ProfGraphicFrm::record() const { return profileGraphs().record(Axis, Prof); }

// The recorded points and name of the current profile. Axis and Prof must be valid indices;
// refreshTraces checks them before it comes here.
const shell::ProfileSlot& ProfGraphicFrm::slot() const
{
    return model_.WorkspaceAxes.at(static_cast<std::size_t>(Axis)).Profile.at(static_cast<std::size_t>(Prof));
}

// Takes over the selection of the axes window and brings the controls in line with that profile's
// record. Axis and Prof have to be set before the loop, since record() and slot() depend on them.
void ProfGraphicFrm::activated()
{
    // Just the first activation sets the focus; later ones leave it where the user had it.
    if (firstActivation_) {
        firstActivation_ = false;
        SetValueTxb(1)->setFocus();
    }
    Prof = axesWindow_.SelectedProf;
    Axis = axesWindow_.SelectedAxis;
    // The profile by its index, the axis counted from 1.
    setWindowTitle(QStringLiteral("[Axis %1] %2: [Profile %3] %4")
                       .arg(Axis + 1)
                       .arg(model_.WorkspaceAxes.at(static_cast<std::size_t>(Axis)).Desc)
                       .arg(Prof)
                       .arg(slot().Name));
    for (int t = 0; t < kGraphTraces; ++t) {
        // Negative indices mean "show the record": the mode does not advance and no refresh runs.
        // The fullView() at the end refreshes once for all traces.
        TraceCkb_Click(-(t + 1));
        SetValueTxb_LostFocus(-(t + 1));
        ProfileTrace& trace = record().Traces[static_cast<std::size_t>(t)];
        QCheckBox* box = traceBoxes_[static_cast<std::size_t>(t)];
        QLabel* unit = unitLabels_[static_cast<std::size_t>(t)];
        // A record that has a caption dictates text, colour and unit of the controls. One without
        // a caption is filled from what the controls show at this moment, so the legend of the
        // printout has its texts.
        if (!trace.Caption.trimmed().isEmpty()) {
            box->setText(trace.Caption);
            setTextColour(box, trace.Colour);
            unit->setText(trace.Unit);
        } else {
            trace.Caption = box->text();
            trace.Colour = fromColor(box->palette().color(QPalette::WindowText));
            trace.Unit = unit->text();
        }
        for (QLabel* label : {cursorValues_[static_cast<std::size_t>(t + 1)],
                              cursorDifferences_[static_cast<std::size_t>(t + 1)],
                              cursorUnits_[static_cast<std::size_t>(t + 1)]})
            setTextColour(label, trace.Colour);
        // The cursor panel shows the unit alone, so the bracket is closed here: "[RPM" becomes
        // "[RPM]".
        cursorUnits_[static_cast<std::size_t>(t + 1)]->setText(unit->text() + QStringLiteral("]"));
    }
    fullView();
}

// Drops the zoom and resets both cursors. The scales are set before refreshTraces so that the new
// pass runs on them. refreshTraces repaints just the plot, so the window needs its own update().
void ProfGraphicFrm::fullView()
{
    zoom_.reset();
    record().Zoomed = 0;
    view_.setScales(record(), std::nullopt, QStringLiteral("MS Sans Serif"), kAxisFontStyle);
    view_.LineCursor(0, 0);
    refreshTraces();
    update();   // the axis values
}

// The rectangle is in axis units, not pixels: x is the time, y the percent value. Its top() is the
// lower percent bound, and the height reaches upwards from there.
void ProfGraphicFrm::zoomTo(const QRectF& rect)
{
    zoom_ = rect;
    record().Zoomed = 1;
    view_.setScales(record(), zoom_, QStringLiteral("MS Sans Serif"), kAxisFontStyle);
    view_.LineCursor(0, 0);
    refreshTraces();
    update();   // the axis values
}

// Computes the segments from the points recorded so far, writes the cursor texts and asks for a
// repaint. The timer, the trace controls and each change of scale come through here.
void ProfGraphicFrm::refreshTraces()
{
    // Guards the lookups in record() and slot() when no valid axis or profile is selected, as the
    // timer runs independently of the selection.
    if (Axis < 0 || Axis >= ProfileGraphs::kAxes || Prof < 0 || Prof >= ProfileGraphs::kProfiles)
        return;
    segments_ = view_.tracePass(record(), slot().Points, editor_.ProfBackward);
    showCursorPanel();
    plot_->update();
}

// Passes the call to the view and brings the display up to date. For which, 0 resets the cursors,
// 1 and 2 set the row of one, and -1 and -2 are used by keyPressEvent to ask for the present row.
// The panel texts are not rewritten on a reset.
int ProfGraphicFrm::LineCursor(int which, int row)
{
    const int result = view_.LineCursor(which, row);
    if (which != 0)
        showCursorPanel();
    plot_->update();
    return result;
}

void ProfGraphicFrm::showCursorPanel()
{
    for (int i = 0; i < 4; ++i) {
        cursorValues_[static_cast<std::size_t>(i)]->setText(view_.cursorValue(i));
        cursorDifferences_[static_cast<std::size_t>(i)]->setText(view_.cursorDifference(i));
    }
    // Comes after the texts, because the column widths are measured from them.
    layoutCursorPanel();
}

void ProfGraphicFrm::layoutCursorPanel()
{
    // Each column as wide as its widest text, the design's width at least, so
    // that a long value never runs under the column beside it.
    const auto widest = [](const std::array<QLabel*, 4>& labels, int designTwips) {
        // Hidden labels are measured too, so switching a trace off does not make the columns
        // narrower. The 2 pixels keep the text off the label's edge.
        int width = twipsToPixels(designTwips);
        for (const QLabel* label : labels)
            width = std::max(width, label->fontMetrics().horizontalAdvance(label->text()) + 2);
        return width;
    };
    const int valueWidth = widest(cursorValues_, 970);
    // The design's gaps stay: 50 twips after the values, and 2040 - 1020 - 975 = 45 after the
    // differences.
    const int differenceLeft = valueWidth + twipsToPixels(1020 - 970);
    const int differenceWidth = widest(cursorDifferences_, 975);
    const int unitLeft = differenceLeft + differenceWidth + twipsToPixels(2040 - 1020 - 975);
    const int unitWidth = widest(cursorUnits_, 600);
    for (std::size_t i = 0; i < 4; ++i) {
        // The rows keep the top and height given by the constructor; just the columns move.
        const int top = cursorValues_[i]->y();
        const int height = cursorValues_[i]->height();
        cursorValues_[i]->setGeometry(0, top, valueWidth, height);
        cursorDifferences_[i]->setGeometry(differenceLeft, top, differenceWidth, height);
        cursorUnits_[i]->setGeometry(unitLeft, top, unitWidth, height);
    }
    // The panel grows with its columns, or the units would be cut off at its right edge. It does
    // not shrink below the design's 2715 twips.
    cursorPanel_->resize(std::max(twipsToPixels(2715), unitLeft + unitWidth), cursorPanel_->height());
}

// The sign of the index tells who calls: 2 is the user's click on the second trace and advances
// its mode, -2 shows the mode stored for that trace without changing it. Zero is not a valid
// index. The mode lives in the record; the box, the mode text and the cursor row follow it.
void ProfGraphicFrm::TraceCkb_Click(int index)
{
    const bool user = index >= 1;
    index = std::abs(index);
    ProfileTrace& trace = record().Traces[static_cast<std::size_t>(index - 1)];
    if (user)
        trace.Mode = NextTraceMode(trace.Mode);
    // The box shows the mode; its own three-state cycle does not apply.
    traceBoxes_[static_cast<std::size_t>(index - 1)]->setCheckState(boxState(trace.Mode));
    unit100Labels_[static_cast<std::size_t>(index - 1)]->setText(TraceModeLabel(trace.Mode));
    // The cursor arrays are read at index, not index - 1, because their entry 0 is the time.
    for (QLabel* label : {cursorValues_[static_cast<std::size_t>(index)], cursorDifferences_[static_cast<std::size_t>(index)],
                          cursorUnits_[static_cast<std::size_t>(index)]})
        label->setVisible(trace.Mode != TraceOff);
    if (user)
        refreshTraces();
}

// Uses the sign of the index as TraceCkb_Click does: positive when the user leaves the box,
// negative to show the record's value. A value typed by the user is read, stored, written back in
// its standard form and followed by a refresh.
void ProfGraphicFrm::SetValueTxb_LostFocus(int index)
{
    const bool user = index >= 1;
    index = std::abs(index);
    const auto t = static_cast<std::size_t>(index - 1);
    QLineEdit* box = valueBoxes_[t];
    ProfileTrace& trace = record().Traces[t];
    // Leaving a box without typing in it changes nothing and costs no refresh.
    if (!user)
        box->setText(FullScaleText(trace.FullScale));
    else if (!edited_[t])
        return;
    trace.FullScale = FullScaleFromText(box->text());
    // Shows the value as it was taken over, which may differ from the text that was typed.
    box->setText(FullScaleText(trace.FullScale));
    if (user)
        refreshTraces();
    // Cleared when the record is shown as well, so text typed for the previous profile is not
    // taken for an entry in the new one.
    edited_[t] = false;
}

// Shows or hides the cursor panel. Its visibility is also the switch for the cursor lines in
// paintPlot and for the cursors on the printout, so no separate flag is kept.
void ProfGraphicFrm::GraphicPbx_DblClick()
{
    cursorPanel_->setVisible(!cursorPanel_->isVisible());
    plot_->update();
}

void ProfGraphicFrm::PrintGraphCom_Click()
{
    // The printer is the user's choice each time, as for the other printouts.
    QPrinter& printer = shell::PrintFrm::instance().printer();
    if (!shell::ui().printDialog(printer, this))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The page refers to the record, the points and the view instead of copying them, so it is
    // meant for immediate use and not for keeping.
    const ProfileGraphPage page{Axis, Prof, record(), slot().Points, slot().Name, view_, cursorPanel_->isVisible(),
                                 shared_.WorkDir};
    const bool printed = PrintProfileGraphPage(printer, page);
    // Comes before the message, so that the user does not meet it with the wait cursor. Each
    // override needs exactly one restore.
    QApplication::restoreOverrideCursor();
    if (!printed)
        shell::showMessage(QStringLiteral("The profile graph could not be printed."), QStringLiteral("Print Graph"),
                           shell::MsgIcon::Exclamation);
}

QRect ProfGraphicFrm::plotRect() const { return plot_->rect(); }

// Maps time and percent to a pixel of the plot. Pixel rows count downwards while percent grows
// upwards, so the row is taken from the bottom. In a plot of 201 by 101 pixels with axes 0 to 1000
// and 0 to 100, time 500 and 25 percent give x = 100 and y = 100 - 25 = 75.
QPoint ProfGraphicFrm::plotPixel(double time, double percent) const
{
    const QRect r = plotRect();
    const double xs = (time - view_.TimeAxis.Min) / (double(view_.TimeAxis.Max) - view_.TimeAxis.Min);
    const double ys = (percent - view_.LeftAxis.Min) / (double(view_.LeftAxis.Max) - view_.LeftAxis.Min);
    return {static_cast<int>(std::lround(r.left() + xs * (r.width() - 1))),
            static_cast<int>(std::lround(r.bottom() - ys * (r.height() - 1)))};
}

// The inverse of plotPixel. The divisors are at least 1, which avoids a division by zero in a plot
// one pixel wide or high. A pixel outside the plot gives values beyond the axes; plotMouse limits
// them while dragging.
QPointF ProfGraphicFrm::plotPoint(QPoint pixel) const
{
    const QRect r = plotRect();
    const double xs = double(pixel.x() - r.left()) / std::max(1, r.width() - 1);
    const double ys = double(r.bottom() - pixel.y()) / std::max(1, r.height() - 1);
    return {view_.TimeAxis.Min + xs * (double(view_.TimeAxis.Max) - view_.TimeAxis.Min),
            view_.LeftAxis.Min + ys * (double(view_.LeftAxis.Max) - view_.LeftAxis.Min)};
}

void ProfGraphicFrm::loading()
{
    const QScreen* shown = screen();
    // The size depends on the screen height, taken as 0 without a screen. It is an outer size,
    // while resize() sets the inner one, so borders and title bar are subtracted: an outer width
    // of 10200 twips becomes 10080.
    const QSize outer = ProfileGraphLoadSize(shell::pixelsToTwips(shown ? shown->geometry().height() : 0));
    move(0, 0);
    resize(twipsToPixels(outer.width() - kFrameWidth), twipsToPixels(outer.height() - kFrameHeight));
    refresh_->start();
}

void ProfGraphicFrm::unloading()
{
    // The timer stops first, or a later tick would fill the segments again.
    refresh_->stop();
    // The plot back to its grid, the cursors and their table reset.
    segments_.clear();
    view_.LineCursor(0, 0);
    plot_->update();
}

void ProfGraphicFrm::resizeEvent(QResizeEvent* event)
{
    shell::ChildWindow::resizeEvent(event);
    Form_Resize();
}

void ProfGraphicFrm::changeEvent(QEvent* event)
{
    shell::ChildWindow::changeEvent(event);
    // Minimizing and restoring are reported as state changes, so they are passed on here besides
    // the size events.
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void ProfGraphicFrm::Form_Resize()
{
    // Back to outer sizes, the reverse of the subtraction in loading(), because the layout rules
    // count in them.
    const int width = shell::pixelsToTwips(this->width()) + kFrameWidth;
    const int height = shell::pixelsToTwips(this->height()) + kFrameHeight;
    // When resize_ reports nothing to do, the layout and the present zoom stay as they are.
    if (!resize_.resized(windowState() & Qt::WindowMinimized, width, height))
        return;
    const QRect plot = ProfileGraphPlotRect(width, height);
    placeTwips(plot_, plot.left(), plot.top(), plot.width(), plot.height());
    // The panel follows the plot's left edge and keeps its own height on the window.
    cursorPanel_->move(plot_->x(), cursorPanel_->y());
    fullView();
}

void ProfGraphicFrm::paintEvent(QPaintEvent*)
{
    // The axis values and the title on the window around the plot.
    QPainter painter(this);
    recorder::PlotSurface window(painter);
    // The box is the plot's place in window coordinates. paintPlot builds the same box from the
    // plot's own rectangle, so the axis values meet the grid lines drawn there.
    recorder::PlotBox box(window, plotTwips(window, plot_->geometry()));
    PlotAxis time = view_.TimeAxis;
    PlotAxis left = view_.LeftAxis;
    recorder::SetPlotScale(box, time, left, false);
    recorder::DrawPlotAxes(window, box, time, recorder::SideBottom);
    const QString title = QStringLiteral("Record time [ms]");
    const QRectF plot = box.rect();
    window.ForeColor = 0;
    window.CurrentY = plot.bottom() + 300;
    window.CurrentX = plot.left() + std::trunc((plot.width() - window.textWidth(title)) / 2);
    window.print(title);
    recorder::DrawPlotAxes(window, box, view_.RightAxis, recorder::SideRight);
    recorder::DrawPlotAxes(window, box, left, recorder::SideLeft);
}

// Paints in layers, later ones over earlier ones: grid, curves, cursor lines, then the zoom
// rectangle while the mouse drags it. The curves come from the last refresh; nothing is computed
// from the recorded points here.
void ProfGraphicFrm::paintPlot(QPainter& painter)
{
    recorder::PlotSurface surface(painter);
    recorder::PlotBox box(surface, plotTwips(surface, plot_->rect()));
    // Copies, so that scaling the box cannot alter the axes of the view.
    PlotAxis time = view_.TimeAxis;
    PlotAxis left = view_.LeftAxis;
    recorder::SetPlotScale(box, time, left, true);
    recorder::DrawPlotGrid(box, time, recorder::SideBottom, kGrey, recorder::LineDotted, 1);
    recorder::DrawPlotGrid(box, left, recorder::SideLeft, kGrey, recorder::LineDotted, 1);

    box.DrawWidth = 1;
    box.DrawStyle = recorder::LineSolid;
    // The segments are in axis units and carry a trace number; the colour is looked up in the
    // record at painting time.
    for (const GraphSegment& s : segments_)
        recorder::DrawPlotCurve(box, s.x1, s.y1, s.x2, s.y2, record().Traces[static_cast<std::size_t>(s.trace)].Colour);
    if (cursorPanel_->isVisible()) {
        for (int c = 0; c < 2; ++c) {
            box.DrawStyle = c == 0 ? recorder::LineSolid : recorder::LineDotted;
            const double x = view_.cursorTime(c);
            recorder::DrawPlotCurve(box, x, left.Min, x, left.Max, kCursorColour);
        }
    }
    if (dragging_) {
        box.DrawStyle = recorder::LineDotted;
        const QRectF& z = *dragging_;
        // In axis units top() is the smaller percent value, so it is the lower edge on the screen.
        const double bottom = z.top();
        const double topEdge = z.top() + z.height();
        recorder::DrawPlotCurve(box, z.left(), bottom, z.right(), bottom, 0);
        recorder::DrawPlotCurve(box, z.left(), topEdge, z.right(), topEdge, 0);
        recorder::DrawPlotCurve(box, z.left(), bottom, z.left(), topEdge, 0);
        recorder::DrawPlotCurve(box, z.right(), bottom, z.right(), topEdge, 0);
    }
}

void ProfGraphicFrm::WhatsThisHelpBtn_Click()
{
    QWhatsThis::enterWhatsThisMode();
}

// Handles dragging in axis units: a left press opens an empty rectangle, moves stretch it, and the
// release zooms to it. The right button returns to the full view.
void ProfGraphicFrm::plotMouse(QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF at = plotPoint(mouse->position().toPoint());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton)
            dragging_ = QRectF(at.x(), at.y(), 0, 0);
        else if (mouse->button() == Qt::RightButton)
            fullView();
        break;
    case QEvent::MouseMove:
        if (dragging_ && (mouse->buttons() & Qt::LeftButton)) {
            // The rectangle grows to the right of and below the press point, inside the plot.
            const double left = dragging_->left();
            const double topEdge = dragging_->top() + dragging_->height();
            // Each side is held between 1 and the distance to the end of its axis. A press at time
            // 200 and 80 percent moved to 500 and 30 gives width 300, height 50 and a rectangle
            // from 30 up to 80. The upper edge comes out as 80 again on the next move, so the
            // press point stays fixed.
            const double width = shell::Clamp(at.x() - left, 1.0, std::max(1.0, view_.TimeAxis.Max - left));
            const double height =
                shell::Clamp(topEdge - at.y(), 1.0, std::max(1.0, topEdge - view_.LeftAxis.Min));
            dragging_ = QRectF(left, topEdge - height, width, height);
            plot_->update();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton && dragging_) {
            // Copied before the reset, which destroys the stored rectangle. With dragging_ empty
            // the next paint leaves the dotted frame out.
            const QRectF rect = *dragging_;
            dragging_.reset();
            // A click without a move does not zoom.
            if (rect.width() >= 1 && rect.height() >= 1)
                zoomTo(rect);
            else
                plot_->update();
        }
        break;
    case QEvent::MouseButtonDblClick:
        // Qt sends this event in place of the second press, so no drag starts and the release that
        // follows finds dragging_ empty.
        GraphicPbx_DblClick();
        break;
    default:
        break;
    }
}

// Sees the events of the plot and the other controls before they do. Mouse events are evaluated
// and passed on. Left and right arrow keys go to keyPressEvent first and are swallowed when it
// accepts them; otherwise a value box with the focus would use Ctrl and an arrow key to move its
// text cursor. Plain arrow keys are ignored there and still reach the control.
bool ProfGraphicFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == plot_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            plotMouse(event);
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            keyPressEvent(key);
            if (key->isAccepted())
                return true;
        }
    }
    return shell::ChildWindow::eventFilter(watched, event);
}

// Moves one cursor by rows: Ctrl for the first, Alt for the second, and Shift with either for
// steps of 10. Ctrl and Alt together match neither, and the event is ignored as any other key is.
void ProfGraphicFrm::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Other modifiers, such as the keypad flag, are masked out so that the exact comparisons below
    // still hold.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int size = (mods & Qt::ShiftModifier) ? 10 : 1;
    const bool first = mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool second = mods == Qt::AltModifier || mods == (Qt::AltModifier | Qt::ShiftModifier);
    if (step == 0 || !(first || second)) {
        event->ignore();
        return;
    }
    // Both rows are read before either is set, and just the chosen one changes. With the first
    // cursor at row 40, Ctrl, Shift and the right arrow ask for row 50, while the second cursor is
    // set to the row it had.
    int k0 = view_.LineCursor(-1, 0);
    int k1 = view_.LineCursor(-2, 0);
    (first ? k0 : k1) += step * size;
    LineCursor(1, k0);
    LineCursor(2, k1);
    event->accept();
}

} // namespace korvane::axes
