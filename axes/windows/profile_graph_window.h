#pragma once
// ProfGraphicFrm: the graph of one motion profile over time, with up to three
// traces (motor angle, velocity, torque) each scaled to its own value for
// 100 %, two cursors with their panel, zoom by dragging and the printout.
// It takes the axis window's axis and profile at each activation.

#include <array>
#include <optional>
#include <vector>

#include <QRectF>

#include "axes/profile_graph_layout.h"
#include "axes/profile_graph_view.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace korvane::axes {

class ProfileEditor;

class ProfGraphicFrm : public shell::ChildWindow {
    Q_OBJECT
public:
    // The axis window's selection and the direction of the profile it shows.
    ProfGraphicFrm(const shell::AxesForm& axesWindow, const ProfileEditor& editor, const shell::ModelData& model,
                   const shell::SharedState& shared, QWidget* parent = nullptr);
    ~ProfGraphicFrm() override;

    int Axis = 0;
    int Prof = 0;

    int LineCursor(int which, int row);

    const ProfileGraphView& view() const { return view_; }
    bool zoomed() const { return zoom_.has_value(); }
    QCheckBox* TraceCkb(int i) const { return traceBoxes_.at(static_cast<std::size_t>(i - 1)); }
    QLineEdit* SetValueTxb(int i) const { return valueBoxes_.at(static_cast<std::size_t>(i - 1)); }
    QLabel* TraceUnit100Lbl(int i) const { return unit100Labels_.at(static_cast<std::size_t>(i - 1)); }
    QLabel* CursorValueLbl(int i) const { return cursorValues_.at(static_cast<std::size_t>(i)); }
    QLabel* CursorDifValLbl(int i) const { return cursorDifferences_.at(static_cast<std::size_t>(i)); }
    QLabel* CursorUnitLbl(int i) const { return cursorUnits_.at(static_cast<std::size_t>(i)); }
    QWidget* CursorPbx() const { return cursorPanel_; }
    QWidget* GraphicPbx() const;
    QPushButton* PrintGraphCom() const { return printButton_; }
    QPushButton* WhatsThisHelpBtn() const { return whatsThisButton_; }
    // The plot rectangle: GraphicPbx's own, in its pixels.
    QRect plotRect() const;
    // A point of the plot's coordinate system (ms, percent) in GraphicPbx's pixels.
    QPoint plotPixel(double time, double percent) const;

    // Draws the plot: grid, traces, cursors and the zoom rectangle being dragged.
    void paintPlot(QPainter& painter);


public slots:
    void TraceCkb_Click(int index);
    void SetValueTxb_LostFocus(int index);
    void PrintGraphCom_Click();
    void GraphicPbx_DblClick();
    // The next click on a control shows its help.
    void WhatsThisHelpBtn_Click();
    // Returns to the full view.
    void fullView();

protected:
    void loading() override;
    void activated() override;
    void unloading() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Plot;

    // Lays the window out anew unless the resize rule keeps its layout.
    void Form_Resize();
    ProfileGraphData& record() const;
    const shell::ProfileSlot& slot() const;
    // The traces into the view's table and onto the plot.
    void refreshTraces();
    void showCursorPanel();
    void layoutCursorPanel();
    void zoomTo(const QRectF& rect);
    void plotMouse(QEvent* event);
    QPointF plotPoint(QPoint pixel) const;

    const shell::AxesForm& axesWindow_;
    const ProfileEditor& editor_;
    const shell::ModelData& model_;
    const shell::SharedState& shared_;
    ProfileGraphView view_;
    std::vector<GraphSegment> segments_;
    std::optional<QRectF> zoom_;
    // The press point of a drag and the rectangle dragged so far (plot units).
    std::optional<QRectF> dragging_;
    bool firstActivation_ = true;
    std::array<bool, kGraphTraces> edited_{};
    std::array<QCheckBox*, kGraphTraces> traceBoxes_{};
    std::array<QLineEdit*, kGraphTraces> valueBoxes_{};
    std::array<QLabel*, kGraphTraces> unitLabels_{};
    std::array<QLabel*, kGraphTraces> unit100Labels_{};
    std::array<QLabel*, 4> cursorValues_{};
    std::array<QLabel*, 4> cursorDifferences_{};
    std::array<QLabel*, 4> cursorUnits_{};
    QWidget* cursorPanel_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* whatsThisButton_ = nullptr;
    ProfileGraphResize resize_;
    Plot* plot_ = nullptr;
    QTimer* refresh_ = nullptr;
};

} // namespace korvane::axes
