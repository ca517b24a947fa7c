#include "axes/windows/profile_graph_window.h"

#include "axes/profile_editor.h"
#include "axes/windows/profile_graph_printout.h"
#include "recorder/graph_plot.h"
#include "shell/core/program_state.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/ui_service.h"
#include "shell/windows/print_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace korvane::axes {

namespace {

using recorder::PlotAxis;

constexpr std::int32_t kGrey = 0x808080;
constexpr std::int32_t kCursorColour = 0x0000FF;
constexpr int kRefreshMs = 250;
// The plot inside its picture box leaves room for the axis values and the title.
const QMargins kPlotMargins(60, 10, 50, 50);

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

QColor toColor(std::int32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }
std::int32_t fromColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

void setTextColour(QWidget* widget, std::int32_t colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, toColor(colour));
    palette.setColor(QPalette::Text, toColor(colour));
    widget->setPalette(palette);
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

class ProfGraphicFrm::Plot : public QWidget {
public:
    explicit Plot(ProfGraphicFrm& owner) : QWidget(&owner), owner_(owner)
    {
        setObjectName(QStringLiteral("GraphicPbx"));
        setMinimumSize(300, 200);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        owner_.paintGraph(painter, owner_.plotRect());
    }

private:
    ProfGraphicFrm& owner_;
};

ProfGraphicFrm::ProfGraphicFrm(const shell::AxesForm& axesWindow, const ProfileEditor& editor, QWidget* parent)
    : shell::ChildWindow(parent), axesWindow_(axesWindow), editor_(editor)
{
    setObjectName(QStringLiteral("ProfGraphicFrm"));
    setWindowTitle(QStringLiteral("Profiles"));

    auto* traces = new QGridLayout;
    for (int t = 0; t < kGraphTraces; ++t) {
        const TraceControl& control = kTraceControls[static_cast<std::size_t>(t)];
        auto* box = new QCheckBox(QString::fromUtf8(control.caption), this);
        box->setObjectName(QStringLiteral("TraceCkb(%1)").arg(t + 1));
        box->setTristate(true);
        box->setCheckState(Qt::Checked);
        setTextColour(box, control.colour);
        connect(box, &QCheckBox::clicked, this, [this, t] { TraceCkb_Click(t + 1); });
        auto* value = new QLineEdit(this);
        value->setObjectName(QStringLiteral("SetValueTxb(%1)").arg(t + 1));
        value->setAlignment(Qt::AlignRight);
        connect(value, &QLineEdit::textEdited, this, [this, t] { edited_[static_cast<std::size_t>(t)] = true; });
        setLeaveRule(value, [this, t] { SetValueTxb_LostFocus(t + 1); });
        auto* unit = new QLabel(QString::fromUtf8(control.unit), this);
        auto* unit100 = new QLabel(QStringLiteral("100%]"), this);
        traces->addWidget(box, t, 0);
        traces->addWidget(value, t, 1);
        traces->addWidget(unit, t, 2);
        traces->addWidget(unit100, t, 3);
        traceBoxes_[static_cast<std::size_t>(t)] = box;
        valueBoxes_[static_cast<std::size_t>(t)] = value;
        unitLabels_[static_cast<std::size_t>(t)] = unit;
        unit100Labels_[static_cast<std::size_t>(t)] = unit100;
    }

    cursorPanel_ = new QWidget(this);
    cursorPanel_->setObjectName(QStringLiteral("CursorPbx"));
    auto* panel = new QGridLayout(cursorPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setVerticalSpacing(0);
    for (int i = 0; i < 4; ++i) {
        // Rows 1 to 3 are the traces, the time comes last.
        const int line = i == 0 ? 3 : i - 1;
        cursorValues_[static_cast<std::size_t>(i)] = new QLabel(QStringLiteral("0"), cursorPanel_);
        cursorDifferences_[static_cast<std::size_t>(i)] = new QLabel(QStringLiteral("0"), cursorPanel_);
        cursorUnits_[static_cast<std::size_t>(i)] =
            new QLabel(i == 0 ? QStringLiteral("[sec]") : QStringLiteral("Unit"), cursorPanel_);
        panel->addWidget(cursorValues_[static_cast<std::size_t>(i)], line, 0);
        panel->addWidget(cursorDifferences_[static_cast<std::size_t>(i)], line, 1);
        panel->addWidget(cursorUnits_[static_cast<std::size_t>(i)], line, 2);
    }

    printButton_ = new QPushButton(QStringLiteral("&Print Graph"), this);
    printButton_->setObjectName(QStringLiteral("PrintGraphCom"));
    printButton_->setToolTip(QStringLiteral("Print profile"));
    connect(printButton_, &QPushButton::clicked, this, &ProfGraphicFrm::PrintGraphCom_Click);

    plot_ = new Plot(*this);
    plot_->installEventFilter(this);
    setHint(plot_, [] {
        return QStringLiteral("(DblClick > Trace)  (Alt + left&right > trace1)  (Ctrl + left&right > trace2)");
    });

    auto* top = new QHBoxLayout;
    top->addWidget(cursorPanel_);
    top->addStretch(1);
    top->addLayout(traces);
    top->addWidget(printButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(plot_, 1);
    resize(730, 560);

    // The cursor keys reach the window before its controls.
    for (QWidget* control : findChildren<QWidget*>())
        if (control != plot_)
            control->installEventFilter(this);

    refresh_ = new QTimer(this);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &ProfGraphicFrm::refreshTraces);
    refresh_->start();
}

ProfGraphicFrm::~ProfGraphicFrm() = default;

QWidget* ProfGraphicFrm::GraphicPbx() const { return plot_; }

ProfileGraphData& ProfGraphicFrm::record() const { return profileGraphs().record(Axis, Prof); }

const shell::ProfileSlot& ProfGraphicFrm::slot() const
{
    return shell::model().WorkspaceAxes.at(static_cast<std::size_t>(Axis)).Profile.at(static_cast<std::size_t>(Prof));
}

void ProfGraphicFrm::activated()
{
    if (firstActivation_) {
        firstActivation_ = false;
        SetValueTxb(1)->setFocus();
    }
    Prof = axesWindow_.SelectedProf;
    Axis = axesWindow_.SelectedAxis;
    // The profile by its index, the axis counted from 1.
    setWindowTitle(QStringLiteral("[Axis %1] %2: [Profile %3] %4")
                       .arg(Axis + 1)
                       .arg(shell::model().WorkspaceAxes.at(static_cast<std::size_t>(Axis)).Desc)
                       .arg(Prof)
                       .arg(slot().Name));
    for (int t = 0; t < kGraphTraces; ++t) {
        TraceCkb_Click(-(t + 1));
        SetValueTxb_LostFocus(-(t + 1));
        ProfileTrace& trace = record().Traces[static_cast<std::size_t>(t)];
        QCheckBox* box = traceBoxes_[static_cast<std::size_t>(t)];
        QLabel* unit = unitLabels_[static_cast<std::size_t>(t)];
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
        cursorUnits_[static_cast<std::size_t>(t + 1)]->setText(unit->text() + QStringLiteral("]"));
    }
    fullView();
}

void ProfGraphicFrm::fullView()
{
    zoom_.reset();
    record().Zoomed = 0;
    view_.setScales(record(), std::nullopt, QStringLiteral("MS Sans Serif"), 0);
    view_.LineCursor(0, 0);
    refreshTraces();
}

void ProfGraphicFrm::zoomTo(const QRectF& rect)
{
    zoom_ = rect;
    record().Zoomed = 1;
    view_.setScales(record(), zoom_, QStringLiteral("MS Sans Serif"), 0);
    view_.LineCursor(0, 0);
    refreshTraces();
}

void ProfGraphicFrm::refreshTraces()
{
    if (Axis < 0 || Axis >= ProfileGraphs::kAxes || Prof < 0 || Prof >= ProfileGraphs::kProfiles)
        return;
    segments_ = view_.tracePass(record(), slot().Points, editor_.ProfBackward);
    showCursorPanel();
    plot_->update();
}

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
}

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
    for (QLabel* label : {cursorValues_[static_cast<std::size_t>(index)], cursorDifferences_[static_cast<std::size_t>(index)],
                          cursorUnits_[static_cast<std::size_t>(index)]})
        label->setVisible(trace.Mode != TraceOff);
    if (user)
        refreshTraces();
}

void ProfGraphicFrm::SetValueTxb_LostFocus(int index)
{
    const bool user = index >= 1;
    index = std::abs(index);
    const auto t = static_cast<std::size_t>(index - 1);
    QLineEdit* box = valueBoxes_[t];
    ProfileTrace& trace = record().Traces[t];
    if (!user)
        box->setText(FullScaleText(trace.FullScale));
    else if (!edited_[t])
        return;
    trace.FullScale = FullScaleFromText(box->text());
    box->setText(FullScaleText(trace.FullScale));
    if (user)
        refreshTraces();
    edited_[t] = false;
}

void ProfGraphicFrm::GraphicPbx_DblClick()
{
    cursorPanel_->setVisible(!cursorPanel_->isVisible());
    plot_->update();
}

void ProfGraphicFrm::PrintGraphCom_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPrinter& printer = shell::PrintFrm::instance().printer();
    shell::ui().preparePrinter(printer);
    const ProfileGraphPage page{Axis, Prof, record(), slot().Points, slot().Name, view_, cursorPanel_->isVisible()};
    const bool printed = PrintProfileGraphPage(printer, page);
    QApplication::restoreOverrideCursor();
    if (!printed)
        shell::showMessage(QStringLiteral("The profile graph could not be printed."), QStringLiteral("Print Graph"),
                           shell::MsgIcon::Exclamation);
}

QRect ProfGraphicFrm::plotRect() const { return plot_->rect().marginsRemoved(kPlotMargins); }

QPoint ProfGraphicFrm::plotPixel(double time, double percent) const
{
    const QRect r = plotRect();
    const double xs = (time - view_.TimeAxis.Min) / (double(view_.TimeAxis.Max) - view_.TimeAxis.Min);
    const double ys = (percent - view_.LeftAxis.Min) / (double(view_.LeftAxis.Max) - view_.LeftAxis.Min);
    return {static_cast<int>(std::lround(r.left() + xs * (r.width() - 1))),
            static_cast<int>(std::lround(r.bottom() - ys * (r.height() - 1)))};
}

QPointF ProfGraphicFrm::plotPoint(QPoint pixel) const
{
    const QRect r = plotRect();
    const double xs = double(pixel.x() - r.left()) / std::max(1, r.width() - 1);
    const double ys = double(r.bottom() - pixel.y()) / std::max(1, r.height() - 1);
    return {view_.TimeAxis.Min + xs * (double(view_.TimeAxis.Max) - view_.TimeAxis.Min),
            view_.LeftAxis.Min + ys * (double(view_.LeftAxis.Max) - view_.LeftAxis.Min)};
}

void ProfGraphicFrm::paintGraph(QPainter& painter, const QRect& plotPixels)
{
    recorder::PlotSurface window(painter);
    const QRectF plotTwips(plotPixels.left() * window.pixelWidth(), plotPixels.top() * window.pixelHeight(),
                           plotPixels.width() * window.pixelWidth(), plotPixels.height() * window.pixelHeight());
    recorder::PlotBox box(window, plotTwips);
    PlotAxis time = view_.TimeAxis;
    PlotAxis left = view_.LeftAxis;
    recorder::SetPlotScale(box, time, left, true);
    recorder::DrawPlotGrid(box, time, recorder::SideBottom, kGrey, recorder::LineDotted, 1);
    recorder::DrawPlotGrid(box, left, recorder::SideLeft, kGrey, recorder::LineDotted, 1);
    recorder::DrawPlotAxes(window, box, time, recorder::SideBottom);
    const QString title = QStringLiteral("Record time [ms]");
    window.ForeColor = 0;
    window.CurrentY = plotTwips.bottom() + 300;
    window.CurrentX = plotTwips.left() + std::trunc((plotTwips.width() - window.textWidth(title)) / 2);
    window.print(title);
    recorder::DrawPlotAxes(window, box, view_.RightAxis, recorder::SideRight);
    recorder::DrawPlotAxes(window, box, left, recorder::SideLeft);

    box.DrawWidth = 1;
    box.DrawStyle = recorder::LineSolid;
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
        const double bottom = z.top();
        const double topEdge = z.top() + z.height();
        recorder::DrawPlotCurve(box, z.left(), bottom, z.right(), bottom, 0);
        recorder::DrawPlotCurve(box, z.left(), topEdge, z.right(), topEdge, 0);
        recorder::DrawPlotCurve(box, z.left(), bottom, z.left(), topEdge, 0);
        recorder::DrawPlotCurve(box, z.right(), bottom, z.right(), topEdge, 0);
    }
}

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
            const double width = shell::Clamp(at.x() - left, 1.0, std::max(1.0, view_.TimeAxis.Max - left));
            const double height =
                shell::Clamp(topEdge - at.y(), 1.0, std::max(1.0, topEdge - view_.LeftAxis.Min));
            dragging_ = QRectF(left, topEdge - height, width, height);
            plot_->update();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton && dragging_) {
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
        GraphicPbx_DblClick();
        break;
    default:
        break;
    }
}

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

void ProfGraphicFrm::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int size = (mods & Qt::ShiftModifier) ? 10 : 1;
    const bool first = mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool second = mods == Qt::AltModifier || mods == (Qt::AltModifier | Qt::ShiftModifier);
    if (step == 0 || !(first || second)) {
        event->ignore();
        return;
    }
    int k0 = view_.LineCursor(-1, 0);
    int k1 = view_.LineCursor(-2, 0);
    (first ? k0 : k1) += step * size;
    LineCursor(1, k0);
    LineCursor(2, k1);
    event->accept();
}

} // namespace korvane::axes
