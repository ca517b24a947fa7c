#pragma once
// RecGraphicFrm: the message recorder's window "VOK-Recorder". It shows the
// takes of the current recording as the definition's four traces over the
// recorder graph, keeps the graph up to date on a 250 ms timer (reading a
// bounded number of records per tick, so no tick holds the program up),
// chooses the takes shown, and carries the cursor panel with its values.

#include "recorder/record_view.h"
#include "recorder/recorder_state.h"
#include "recorder/trace_rows.h"
#include "recorder/windows/record_graph_printout.h"
#include "shell/core/shared_state.h"
#include "shell/forms/subsystem_forms.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvane::recorder {

class RecordGraphBox;

// What the window keeps for the program run, across closing and opening.
struct RecGraphicMemory {
    std::array<bool, 100> RecordSelection{};   // entry 0 "Show All", n take n
    QString ExportPath;   // the export dialog's last choice: its next folder and name
    bool Activated = false;   // the window was shown once: the focus is no longer placed
};

class RecGraphicFrm : public QWidget, public shell::SubsystemForm {
    Q_OBJECT
public:
    // shared: the Online flag, read on every tick.
    RecGraphicFrm(RecorderState& state, const shell::SharedState& shared, RecGraphicMemory& memory,
                  QWidget* parent = nullptr);
    ~RecGraphicFrm() override;

    QWidget* widget() override { return this; }
    bool Active() const override { return active_; }
    void Refresh_Form() override;
    // The opening size: its controls are placed by hand, so the frame that
    // takes the window in learns the size from here.
    QSize sizeHint() const override { return openingSize_; }

    QComboBox* MsgDefCbo() const { return definitionList_; }
    // Trace rows 1..4.
    QComboBox* MsgVarCbo(int trace) const { return rowControls(trace).variable; }
    QLineEdit* OffsetTxb(int trace) const { return rowControls(trace).offset; }
    QLineEdit* SetValueTxb(int trace) const { return rowControls(trace).value; }
    QCheckBox* TraceCkb(int trace) const { return rowControls(trace).mode; }
    QLabel* TraceUnitLbl(int trace) const { return rowControls(trace).unit; }
    QLabel* TraceUnit100Lbl(int trace) const { return rowControls(trace).modeCaption; }
    QListWidget* RecordLst() const { return recordList_; }
    QPushButton* RecordStartCom() const { return startButton_; }
    QPushButton* RecordLoadCom() const { return loadButton_; }
    QPushButton* RecordSaveCom() const { return saveButton_; }
    QPushButton* RecordCycleCom() const { return setupButton_; }
    QPushButton* TimeScaleCom() const { return timeScaleButton_; }
    QPushButton* PrintGraphCom() const { return printButton_; }
    QPushButton* ExportBtn() const { return exportButton_; }
    QPushButton* MsgDefBtn() const { return definitionButton_; }
    QPushButton* HelpBtn() const { return helpButton_; }
    RecordGraphBox* GraphicPbx() const { return graph_; }
    QWidget* CursorPbx() const { return cursorPanel_; }
    // Row 0 the time, rows 1..4 the traces.
    QLabel* CursorValueLbl(int row) const { return cursorValues_.at(static_cast<std::size_t>(row)); }
    QLabel* CursorDifValLbl(int row) const { return cursorDifferences_.at(static_cast<std::size_t>(row)); }
    QLabel* CursorUnitLbl(int row) const { return cursorUnits_.at(static_cast<std::size_t>(row)); }
    const RecordInfoLabels& recordInfo() const { return view_.labels(); }
    RecordView& view() { return view_; }
    QTimer& RefreshTimer() { return refreshTimer_; }
    // What the printed page shows: the window's rows, takes, scales and cursors.
    RecordGraphPage printedPage() const;
    // Another recording became the current one (the Load button, or a loaded
    // workspace naming it): its frame, definitions and takes from the start.
    void RecordingLoaded();

public slots:
    void RefreshTimer_Timer();
    void RecordStartCom_Click();
    void RecordLoadCom_Click();
    void RecordSaveCom_Click();
    void RecordCycleCom_Click();
    void TimeScaleCom_Click();
    void FillMsgDefComboBox();
    void FillMsgVarCbo();
    void MsgDefCbo_Click();
    void MsgVarCbo_Click(int trace);
    void TraceCkb_Click(int trace);
    void OffsetTxb_LostFocus(int trace);
    void SetValueTxb_LostFocus(int trace);
    void RecordLst_Click();
    void RefreshGraphCom_Click();
    void ClearGraphCom_Click();
    void PrintGraphCom_Click();
    void ExportBtn_Click();
    void MsgDefBtn_Click();
    void HelpBtn_Click();
    // The window became the active one: the trace rows and the definition
    // list are read anew, and the graph drawn anew when the definition changed.
    void Form_Activate();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize openingSize_;
    struct RowControls {
        QComboBox* variable = nullptr;
        QLineEdit* offset = nullptr;
        QLineEdit* value = nullptr;
        QCheckBox* mode = nullptr;
        QLabel* unit = nullptr;
        QLabel* modeCaption = nullptr;
        bool offsetEdited = false;
        bool valueEdited = false;
    };
    const RowControls& rowControls(int trace) const { return rows_.at(static_cast<std::size_t>(trace - 1)); }
    RowControls& rowControls(int trace) { return rows_.at(static_cast<std::size_t>(trace - 1)); }
    void buildTraceRows();
    void frameStateChanged(Qt::WindowStates before, Qt::WindowStates now);
    // The row's controls from the trace rows' state, without their click handling.
    void showRow(int trace);
    void redraw();
    QPushButton* addButton(const char* name, const QString& caption, const QString& tip, void (RecGraphicFrm::*click)());
    bool definitionSelected() const;
    void buildRecordList();
    void buildCursorPanel();
    void setHelpTopics();
    void layOut();
    void layOutRow(int trace);
    void layOutInfoLine();
    // One chunk of the file; another follows at once while work is left.
    void plot(bool restart);
    void showLabels();
    void showCursorLabels();
    // The take numbers selected in the record list, without "Show All".
    std::set<std::int32_t> selectedTakes() const;

    RecorderState& state_;
    const shell::SharedState& shared_;
    RecGraphicMemory& memory_;
    std::int32_t startButtonTick_ = 0;
    RecordView view_;
    TraceRows traceRows_;
    std::array<RowControls, 4> rows_{};
    QComboBox* definitionList_ = nullptr;
    bool filling_ = false;   // the window itself changes a list: no click handling
    RecordGraphBox* graph_ = nullptr;
    QListWidget* recordList_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* setupButton_ = nullptr;
    QPushButton* timeScaleButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* definitionButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    std::array<QLabel*, 4> infoCaptions_{};   // of the values below
    std::array<QLabel*, 4> infoValues_{};   // file name, records, cycle or sample, date and time
    QWidget* cursorPanel_ = nullptr;
    std::array<QLabel*, 5> cursorValues_{};
    std::array<QLabel*, 5> cursorDifferences_{};
    std::array<QLabel*, 5> cursorUnits_{};
    QTimer refreshTimer_;
    QTimer continueTimer_;
    bool active_ = false;
    bool placed_ = false;   // the opening put the window at its place
    std::optional<RecMsgDef> activatedDefinition_;   // the current definition at the last activation
};

} // namespace korvane::recorder
