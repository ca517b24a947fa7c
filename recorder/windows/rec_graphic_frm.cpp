/*
 * Shows recorded takes as curves and ties the capture, the trace rows and the plot together in one
 * window. Handlers that change what is shown update the shared state or the trace rows and then
 * call plot, which hands the selected takes and the traces to view_ and draws one chunk. While
 * chunks remain, continueTimer_ calls plot again; otherwise refreshTimer_ does so every 250 ms,
 * which lets the display follow a running recording. redraw is the way to draw again after a
 * changed trace or definition. showEvent starts the periodic work and closeEvent stops it, saving
 * the take selection in memory_.
 */
#include "recorder/windows/rec_graphic_frm.h"

#include "recorder/record_stamp.h"
#include "recorder/recording_files.h"
#include "recorder/recorder_graph_help.h"
#include "recorder/text_export.h"
#include "recorder/windows/rec_msg_def_frm.h"
#include "recorder/windows/rec_param_frm.h"
#include "recorder/windows/record_graph_box.h"
#include "recorder/windows/time_scale_frm.h"
#include "shell/core/file_paths.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/help_topics.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/window_services.h"
#include "shell/windows/print_window.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QWhatsThis>

namespace korvane::recorder {

namespace {

constexpr int kRecordEntries = 100;
constexpr int kInfoLineTop = 88;
constexpr int kGraphTop = 110;

QString colourName(std::int32_t code)
{
    // The lowest byte is red and the third is blue, so 0x0000FF becomes "#ff0000". QColor::name
    // gives the form that the style sheets here take.
    return QColor(code & 0xFF, (code >> 8) & 0xFF, (code >> 16) & 0xFF).name();
}

// The width a label of the record information line needs for the widest of
// the texts it can get, inside its frame.
int labelWidth(const QLabel* label, const QStringList& texts)
{
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(text));
    return widest + 2 * label->frameWidth() + 4;
}

// Stamps of every month and weekday: 31 days apart, twelve of them meet all seven weekdays.
QStringList sampleStamps()
{
    // 31 leaves a remainder of 3 when divided by 7, so each stamp moves on three weekdays, and
    // seven steps in a row reach all seven. Starting on the first of January, the twelve stamps
    // still fall into twelve different months, the last on 7 December.
    constexpr std::int32_t kFirstOf2000 = 36526;
    constexpr std::int32_t kLateEvening = 99998;
    QStringList stamps;
    for (std::int32_t month = 0; month < 12; ++month)
        stamps << recordStampText(kFirstOf2000 + 31 * month, kLateEvening);
    return stamps;
}

} // namespace

RecGraphicFrm::RecGraphicFrm(RecorderState& state, const shell::SharedState& shared, RecGraphicMemory& memory,
                             QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , shared_(shared)
    , memory_(memory)
    , view_(state)
    , traceRows_(state.definitions)
{
    setObjectName(QStringLiteral("RecGraphicFrm"));
    setWindowTitle(QStringLiteral("VOK-Recorder"));
    // Closing only hides the window. The same object, with its controls and timers, is used again
    // at the next opening, which is why closeEvent resets the flags that showEvent reads.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The graph comes before the cursor panel, which is created as its child in buildCursorPanel.
    // The two handlers below use cursorPanel_ and so must not run until the constructor has built
    // it.
    graph_ = new RecordGraphBox(view_, this);
    connect(graph_, &RecordGraphBox::frameDrawn, this, [this] {
        // The panel sits one pixel inside the plot area. It is moved after each drawn frame
        // because the area's corner can shift with the frame.
        cursorPanel_->move(view_.graphRect().topLeft() + QPoint(1, 1));
        showCursorLabels();
    });
    connect(graph_, &RecordGraphBox::cursorsToggled, this, [this](bool visible) { cursorPanel_->setVisible(visible); });

    buildTraceRows();
    buildRecordList();
    startButton_ = addButton("RecordStartCom", QStringLiteral("Start Record"), QStringLiteral("Start/Stop record"),
                             &RecGraphicFrm::RecordStartCom_Click);
    loadButton_ = addButton("RecordLoadCom", QStringLiteral("&Load Record "),
                            QStringLiteral("Load record (*.rec, *.grh, *.mdf)"), &RecGraphicFrm::RecordLoadCom_Click);
    saveButton_ = addButton("RecordSaveCom", QStringLiteral("&Save Record "),
                            QStringLiteral("Save record (*.rec, *.grh, *.mdf)"), &RecGraphicFrm::RecordSaveCom_Click);
    setupButton_ = addButton("RecordCycleCom", QStringLiteral("S&et Record "), QStringLiteral("Shows Record setup window"),
                             &RecGraphicFrm::RecordCycleCom_Click);
    timeScaleButton_ = addButton("TimeScaleCom", QStringLiteral("&Time Scale"), QStringLiteral("Time Scale and Couple"),
                                 &RecGraphicFrm::TimeScaleCom_Click);
    refreshButton_ = addButton("RefreshGraphCom", QStringLiteral("&Refresh Graph"), QStringLiteral("Refresh graph"),
                               &RecGraphicFrm::RefreshGraphCom_Click);
    clearButton_ = addButton("ClearGraphCom", QStringLiteral("Clear &Graph"), QStringLiteral("Clear actual graph"),
                             &RecGraphicFrm::ClearGraphCom_Click);
    printButton_ = addButton("PrintGraphCom", QStringLiteral("&Print Graph"), QStringLiteral("Print actual graph"),
                             &RecGraphicFrm::PrintGraphCom_Click);
    definitionButton_ = addButton("MsgDefBtn", QStringLiteral("&Msg Definition"),
                                  QStringLiteral("Shows the Message definition window"), &RecGraphicFrm::MsgDefBtn_Click);
    helpButton_ = addButton("HelpBtn", QStringLiteral("?"), QString(), &RecGraphicFrm::HelpBtn_Click);
    exportButton_ = addButton("ExportBtn", QStringLiteral("Export Recor&d"), QStringLiteral("Export to Excel or text file"),
                              &RecGraphicFrm::ExportBtn_Click);

    const char* const captions[] = {" Record File", " Records #", " Sampel #", " Record Date, Time"};
    const char* const captionNames[] = {"RecordFileNameTxtLbl", "RecordRecordsTxtLbl", "RecordCycleTxtLbl",
                                        "RecordFileDateTxtLbl"};
    const char* const names[] = {"RecordFileNameLbl", "RecordRecordsLbl", "RecordCycleLbl", "RecordFileDateTimeLbl"};
    for (std::size_t i = 0; i < infoValues_.size(); ++i) {
        infoCaptions_[i] = new QLabel(QString::fromLatin1(captions[i]), this);
        infoCaptions_[i]->setObjectName(QString::fromLatin1(captionNames[i]));
        infoValues_[i] = new QLabel(this);
        infoValues_[i]->setObjectName(QString::fromLatin1(names[i]));
        infoValues_[i]->setFrameShape(QFrame::Panel);
        infoValues_[i]->setFrameShadow(QFrame::Sunken);
    }
    buildCursorPanel();
    setHelpTopics();

    // Ctrl+Up and Ctrl+Down move the focus. The window sees the cursor keys
    // before the navigator and its controls do: Ctrl+Left and Ctrl+Right move
    // a cursor.
    shell::ArrowKeyNavigator::install(this);
    // Qt calls the filter installed last first, so these installations must follow the
    // navigator's. The loop reaches only the controls that exist by now; a control created later
    // would need the filter installed on it separately.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    installEventFilter(this);

    refreshTimer_.setInterval(250);
    connect(&refreshTimer_, &QTimer::timeout, this, &RecGraphicFrm::RefreshTimer_Timer);
    // With an interval of 0 the timer fires as soon as the event loop has dealt with what is
    // waiting. A long recording is thus drawn in chunks while the window still answers. It is
    // single-shot because plot starts it again only if records are left.
    continueTimer_.setSingleShot(true);
    continueTimer_.setInterval(0);
    connect(&continueTimer_, &QTimer::timeout, this, [this] { plot(false); });

    // 11840 twips wide; the screen's height less 2000 twips, at most 8000 twips.
    int height = 533;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        height = std::min(height, screen->availableGeometry().height() - 133);
    // At 15 twips to the pixel, 11840 give 789, 8000 give 533 and 2000 give 133. A screen with 600
    // usable lines leads to a height of 467; one with 400 would give 267 and is raised to 300.
    openingSize_ = QSize(789, std::max(height, 300));
    resize(openingSize_);
}

RecGraphicFrm::~RecGraphicFrm()
{
    // QWidget's destructor, which runs after the members are gone, hides the
    // window: a value box holding an edit then loses the focus and reports it.
    for (QObject* control : findChildren<QObject*>())
        disconnect(control, nullptr, this, nullptr);
}

QPushButton* RecGraphicFrm::addButton(const char* name, const QString& caption, const QString& tip,
                                      void (RecGraphicFrm::*click)())
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    connect(button, &QPushButton::clicked, this, click);
    return button;
}

bool RecGraphicFrm::definitionSelected() const
{
    return currentDefinition(state_.definitions) != nullptr;
}

// One button serves both ways. While a recording runs the click only drops RecordRunning; the
// caption and the other buttons follow at the next tick of refreshTimer_.
void RecGraphicFrm::RecordStartCom_Click()
{
    Capture& capture = state_.capture;
    if (capture.RecordRunning) {
        capture.RecordRunning = false;
        return;
    }
    // The window forgets the recording shown and follows the new one.
    state_.RecordFileName.clear();
    {
        // Without the blocker each change of the selection would call RecordLst_Click and restart
        // the plot before the new selection is complete.
        const QSignalBlocker block(recordList_);
        recordList_->clearSelection();
        recordList_->item(0)->setSelected(true);
    }
    // The display is restarted while RecordRunning is still false, with the file name already
    // cleared, so it begins empty of the former file name when the recording starts.
    plot(true);
    capture.RecordRunning = true;
}

void RecGraphicFrm::RecordLoadCom_Click()
{
    shell::FileDialogRequest request;
    request.mode = shell::FileDialogRequest::Mode::Open;
    request.title = QStringLiteral("Load Record File");
    request.filter = QStringLiteral("Record(*.GRH)|*.GRH|");
    request.initialDir = state_.RecordDir;
    request.fileMustExist = true;
    request.pathMustExist = true;
    request.defaultExtension = QStringLiteral("GRH");
    const std::optional<QString> path = shell::ui().fileDialog(request);
    if (!path)
        return;
    LoadRecording(state_, *path);
    RecordingLoaded();
}

// The lists and rows are refilled before the plot, because plot takes its traces from the current
// definition and the rows should show the same one.
void RecGraphicFrm::RecordingLoaded()
{
    view_.drawFrame(false);
    Refresh_Form();
    plot(true);
}

void RecGraphicFrm::RecordSaveCom_Click()
{
    shell::FileDialogRequest request;
    request.mode = shell::FileDialogRequest::Mode::Save;
    request.title = QStringLiteral("Save Record File");
    request.filter = QStringLiteral("Setup(*.GRH)|*.GRH|");
    request.initialDir = state_.RecordDir;
    request.pathMustExist = true;
    request.overwritePrompt = true;
    request.defaultExtension = QStringLiteral("GRH");
    const std::optional<QString> path = shell::ui().fileDialog(request);
    if (!path)
        return;
    // A failed save is reported and the handler goes on: the plot is restarted whether or not the
    // file was written.
    try {
        SaveRecording(state_, *path);
    } catch (const RecordingFileError& e) {
        shell::ui().messageBox({QString::fromUtf8(e.what()), QStringLiteral("Save Record"), shell::MsgButtons::Ok,
                                shell::MsgIcon::Exclamation});
    }
    plot(true);
}

void RecGraphicFrm::RecordCycleCom_Click()
{
    // The button's enabled state is renewed only by the timer, so up to a tick can pass after the
    // definition has gone. This test covers that time.
    if (!definitionSelected())
        return;
    RecParamFrm setup(state_, this);
    shell::ui().execDialog(setup);
}

void RecGraphicFrm::TimeScaleCom_Click()
{
    if (!definitionSelected())
        return;
    std::array<std::int32_t, 4> variables{};
    // The dialog gets the variable index of each trace, -1 for a row that shows none, and builds
    // its list of couple variables from them.
    for (int trace = 1; trace <= 4; ++trace)
        variables[static_cast<std::size_t>(trace - 1)] = traceRows_.row(trace).variable;
    TimeScaleFrm dialog(view_.timeScaleValues(), currentDefinition(state_.definitions), variables, this);
    shell::ui().execDialog(dialog);
    if (!dialog.values().Changed)
        return;
    // A waiting chunk belongs to the old time axis. It is cancelled before the new values are
    // applied, and plot starts the timer again if the new drawing needs more than one chunk.
    continueTimer_.stop();
    view_.applyTimeScale(dialog.values());
    plot(false);
}

void RecGraphicFrm::buildTraceRows()
{
    definitionList_ = new QComboBox(this);
    definitionList_->setObjectName(QStringLiteral("MsgDefCbo"));
    definitionList_->setToolTip(QStringLiteral("Select a Message from definition list"));
    // currentIndexChanged also fires when the program fills or sets a box. filling_ tells those
    // changes from the user's, so that refilling a list does not choose a definition or variable
    // by itself.
    connect(definitionList_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            MsgDefCbo_Click();
    });
    for (int trace = 1; trace <= 4; ++trace) {
        RowControls& row = rowControls(trace);
        const QString colour = QStringLiteral("color: %1").arg(colourName(kTraceColours[static_cast<std::size_t>(trace - 1)]));
        row.variable = new QComboBox(this);
        row.variable->setObjectName(QStringLiteral("MsgVarCbo%1").arg(trace));
        row.variable->setToolTip(QStringLiteral("Select a variable from current Message"));
        row.variable->setStyleSheet(colour);
        connect(row.variable, &QComboBox::currentIndexChanged, this, [this, trace] {
            if (!filling_)
                MsgVarCbo_Click(trace);
        });
        row.offset = new QLineEdit(this);
        row.offset->setToolTip(QStringLiteral("Offset for graph"));
        row.offset->setAlignment(Qt::AlignRight);
        // textEdited comes only from typing, not from setText. The flag thus means that the user
        // has changed the box since it was last shown or stored.
        connect(row.offset, &QLineEdit::textEdited, this, [this, trace] { rowControls(trace).offsetEdited = true; });
        connect(row.offset, &QLineEdit::editingFinished, this, [this, trace] { OffsetTxb_LostFocus(trace); });
        row.value = new QLineEdit(this);
        row.value->setToolTip(QStringLiteral("Scale factor value for 100%"));
        row.value->setAlignment(Qt::AlignRight);
        connect(row.value, &QLineEdit::textEdited, this, [this, trace] { rowControls(trace).valueEdited = true; });
        connect(row.value, &QLineEdit::editingFinished, this, [this, trace] { SetValueTxb_LostFocus(trace); });
        row.mode = new QCheckBox(this);
        // The three check states stand for the three trace modes; showRow translates the mode into
        // a state and printedPage translates it back.
        row.mode->setTristate(true);
        row.mode->setToolTip(QStringLiteral("deactivate / +100% / \u00B1100%"));
        connect(row.mode, &QCheckBox::clicked, this, [this, trace] { TraceCkb_Click(trace); });
        row.unit = new QLabel(QStringLiteral("[xx"), this);
        row.modeCaption = new QLabel(QStringLiteral("100%]"), this);
        for (QWidget* w : std::initializer_list<QWidget*>{row.offset, row.value, row.unit, row.modeCaption})
            w->setStyleSheet(colour);
    }
}

void RecGraphicFrm::FillMsgDefComboBox()
{
    // The guard stays up until the selection is set, because clear and addItem change the current
    // index on the way. MsgDefCbo_Click is held back by it, so the variable boxes are filled
    // explicitly at the end.
    filling_ = true;
    definitionList_->clear();
    const RecMsgDefList& defs = state_.definitions.RecMsgDefs;
    QStringList texts;
    for (std::size_t k = 0; k < defs.size(); ++k)
        texts << shell::FormatHex(defs[k].ID, 8) + u' ' + defs[k].Name;
    // Sorted by the text; each entry carries its definition's index.
    std::vector<std::size_t> order(defs.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return texts[int(a)] < texts[int(b)]; });
    for (std::size_t k : order)
        definitionList_->addItem(texts[int(k)], static_cast<int>(k));
    definitionList_->setCurrentIndex(shell::FindItemData(*definitionList_, QVariant(state_.definitions.Selection)));
    filling_ = false;
    FillMsgVarCbo();
}

void RecGraphicFrm::MsgDefCbo_Click()
{
    if (definitionList_->currentIndex() < 0)
        return;
    // The selection is the number stored with the entry, not its position in the sorted list.
    state_.definitions.Selection = definitionList_->currentData().toInt();
    FillMsgVarCbo();
    redraw();
}

void RecGraphicFrm::FillMsgVarCbo()
{
    const RecMsgDefinitions& d = state_.definitions;
    // Without a valid selection the four variable boxes and their rows stay as they were.
    if (d.Selection < 0 || d.Selection >= static_cast<std::int32_t>(d.RecMsgDefs.size()))
        return;
    // fill refreshes the rows from the definition first, so that showRow finds the right variable,
    // texts and captions once the boxes have their entries.
    const QStringList names = traceRows_.fill();
    filling_ = true;
    for (int trace = 1; trace <= 4; ++trace) {
        QComboBox* box = rowControls(trace).variable;
        box->clear();
        for (int j = 0; j < names.size(); ++j)
            box->addItem(names[j], j);
    }
    filling_ = false;
    // showRow looks up the row's entry in its box, so it can only follow the filling.
    for (int trace = 1; trace <= 4; ++trace)
        showRow(trace);
}

void RecGraphicFrm::showRow(int trace)
{
    const TraceRow& r = traceRows_.row(trace);
    RowControls& row = rowControls(trace);
    filling_ = true;
    // The entry is found by the variable's index, which FillMsgVarCbo attached to it. filling_
    // keeps this from counting as a choice by the user.
    row.variable->setCurrentIndex(shell::FindItemData(*row.variable, QVariant(r.variable)));
    filling_ = false;
    const Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    {
        const QSignalBlocker block(row.mode);
        row.mode->setCheckState(states[std::clamp(r.mode, 0, 2)]);
    }
    row.offset->setText(r.offsetText);
    row.value->setText(r.valueText);
    // The boxes now show stored numbers, so a later loss of focus must not store the formatted
    // text over them.
    row.offsetEdited = false;
    row.valueEdited = false;
    row.unit->setText(r.unitCaption);
    row.modeCaption->setText(r.modeCaption);
    // A longer unit or caption in one row changes the column widths of the others, so the four
    // rows are laid out together.
    for (int other = 1; other <= 4; ++other)
        layOutRow(other);
}

void RecGraphicFrm::MsgVarCbo_Click(int trace)
{
    // choose may refuse the variable. showRow then puts the box back to what the row really shows,
    // the previous variable or none.
    traceRows_.choose(trace, rowControls(trace).variable->currentData().isValid()
                                 ? rowControls(trace).variable->currentData().toInt()
                                 : -1);
    showRow(trace);
    redraw();
}

void RecGraphicFrm::TraceCkb_Click(int trace)
{
    // The box's own cycle differs from the stored one: Qt goes from unchecked to partially
    // checked, while the mode goes from off to +100 %, which is shown as checked.
    traceRows_.clickMode(trace);
    // The box shows the stored mode, whatever step the box itself took.
    showRow(trace);
    redraw();
}

void RecGraphicFrm::OffsetTxb_LostFocus(int trace)
{
    RowControls& row = rowControls(trace);
    // editingFinished comes on Enter as well as on leaving the box. Without an edit nothing is
    // stored; otherwise merely passing through would replace the exact offset with its rounded,
    // formatted text.
    if (!row.offsetEdited)
        return;
    row.offsetEdited = false;
    if (traceRows_.storeOffset(trace, row.offset->text())) {
        row.offset->setText(traceRows_.row(trace).offsetText);
        redraw();
    }
}

void RecGraphicFrm::SetValueTxb_LostFocus(int trace)
{
    RowControls& row = rowControls(trace);
    if (!row.valueEdited)
        return;
    // The flag is cleared before storing, so the loss of focus that follows an Enter does not
    // store the same box twice. The text is then replaced by the stored number, which is 0.001 for
    // an entry of 0.
    row.valueEdited = false;
    if (traceRows_.storeValue(trace, row.value->text())) {
        row.value->setText(traceRows_.row(trace).valueText);
        redraw();
    }
}

// Draws the curves again after a change to a trace or a definition. The waiting chunk is cancelled
// first, so that it does not run on top of the new drawing; plot then draws the first chunk and
// arranges the rest.
void RecGraphicFrm::redraw()
{
    continueTimer_.stop();
    view_.redraw();
    plot(false);
}

void RecGraphicFrm::buildRecordList()
{
    recordList_ = new QListWidget(this);
    recordList_->setObjectName(QStringLiteral("RecordLst"));
    recordList_->setToolTip(QStringLiteral("Choose record o view"));
    recordList_->setSelectionMode(QAbstractItemView::MultiSelection);
    recordList_->addItem(QStringLiteral("Show All"));
    for (int n = 1; n < kRecordEntries; ++n)
        recordList_->addItem(QStringLiteral("Show Record %1").arg(n, 2, 10, QLatin1Char('0')));
    // "Show All" takes precedence: when it was selected at the last closing, the single takes are
    // left unselected even if they were remembered too.
    const bool all = memory_.RecordSelection[0];
    recordList_->item(0)->setSelected(all);
    for (int n = 1; n < kRecordEntries; ++n)
        recordList_->item(n)->setSelected(!all && memory_.RecordSelection[static_cast<std::size_t>(n)]);
    // Connected last, so restoring the selection above does not call RecordLst_Click.
    connect(recordList_, &QListWidget::itemSelectionChanged, this, &RecGraphicFrm::RecordLst_Click);
}

void RecGraphicFrm::buildCursorPanel()
{
    cursorPanel_ = new QWidget(graph_);
    cursorPanel_->setObjectName(QStringLiteral("CursorPbx"));
    cursorPanel_->setAutoFillBackground(true);
    cursorPanel_->setGeometry(0, 0, 181, 65);   // 2715 x 975 twips
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(11);
    bold.setBold(true);
    cursorPanel_->setFont(bold);
    // Traces 1 to 4 from the top, the time at the bottom.
    for (int row = 0; row < 5; ++row) {
        // Index 0 is the time but stands in the fifth line: it gets y = 52, while traces 1 to 4
        // get 0, 13, 26 and 39. Five lines of 13 fill the panel's height of 65.
        const int y = (row == 0 ? 4 : row - 1) * 13;
        const std::size_t r = static_cast<std::size_t>(row);
        cursorValues_[r] = new QLabel(QStringLiteral("0"), cursorPanel_);
        cursorDifferences_[r] = new QLabel(QStringLiteral("0"), cursorPanel_);
        cursorUnits_[r] = new QLabel(row == 0 ? QStringLiteral("[sec]") : QStringLiteral("Unit"), cursorPanel_);
        cursorValues_[r]->setGeometry(0, y, 64, 13);
        cursorDifferences_[r]->setGeometry(64, y, 70, 13);
        cursorUnits_[r]->setGeometry(137, y, 44, 13);
        cursorValues_[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cursorDifferences_[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (row > 0) {
            const QString style = QStringLiteral("color: %1").arg(colourName(kTraceColours[r - 1]));
            for (QLabel* l : {cursorValues_[r], cursorDifferences_[r], cursorUnits_[r]})
                l->setStyleSheet(style);
        }
    }
}

void RecGraphicFrm::layOut()
{
    const int w = width();
    // Definition, buttons and record list at the top right, the list as narrow
    // as its entries allow; the trace rows take what is left at the top left.
    const int listWidth = recordList_->fontMetrics().horizontalAdvance(QStringLiteral("Show Record 00")) + 12
        + 2 * recordList_->frameWidth() + recordList_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The 302 pixels hold three columns of 100 and a gap. With a width of 789 and a list of 120
    // the block starts at 361, its last button ends at 657 and the list begins at 663.
    const int block = w - 6 - listWidth - 302;
    // Four rows of buttons beside the record list, above the record information line.
    definitionList_->setGeometry(block, 4, 168, 20);
    helpButton_->setGeometry(block + 172, 4, 24, 20);
    const std::array<QPushButton*, 10> buttons{refreshButton_,  startButton_, loadButton_,     clearButton_,
                                               saveButton_,     setupButton_, timeScaleButton_, definitionButton_,
                                               printButton_,    exportButton_};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The button order in the array decides the place. The first, i = 0, gets slot 2, the
        // third column of the top row; the last gets slot 11, the third column of the fourth row
        // at y = 67, and ends at 87, just above the information line.
        const std::size_t slot = i + 2;   // the first two slots hold the definition box
        buttons[i]->setGeometry(block + 100 * static_cast<int>(slot % 3), 4 + 21 * static_cast<int>(slot / 3), 96,
                                20);
    }
    recordList_->setGeometry(w - 6 - listWidth, 4, listWidth, 80);
    // The rows come after the definition box has been placed, because layOutRow measures the room
    // up to its left edge.
    for (int trace = 1; trace <= 4; ++trace)
        layOutRow(trace);
    layOutInfoLine();
    graph_->setGeometry(0, kGraphTop, w, std::max(graph_->minimumHeight(), height() - kGraphTop));
}

void RecGraphicFrm::layOutRow(int trace)
{
    // The boxes show a number as FormatNumber gives it ("-1.000E+8") whole;
    // the unit and the mode caption follow each other, each as wide as its
    // text. The columns are the same in every row: the variable boxes take
    // what the widest unit and caption leave before the definition box.
    int units = 0;
    // The widths are taken over all rows, even though one row is placed, so that the columns line
    // up.
    int captions = 0;
    for (const RowControls& r : rows_) {
        units = std::max(units, r.unit->fontMetrics().horizontalAdvance(r.unit->text()) + 2);
        captions = std::max(captions, r.modeCaption->fontMetrics().horizontalAdvance(r.modeCaption->text()) + 2);
    }
    const RowControls& row = rowControls(trace);
    const int y = 4 + 20 * (trace - 1);
    const int box = row.value->fontMetrics().horizontalAdvance(QStringLiteral("-1.000E+8")) + 10;
    constexpr int kGap = 2;
    // Example: with the definition box at 361, number boxes of 70, units of 30 and captions of 44,
    // 361 - 14 - 240 leaves 107. Beyond 110 the box grows no further, and below 72 it does not
    // shrink.
    const int variable =
        std::clamp(definitionList_->x() - 6 - 8 - (2 * box + 18 + units + captions + 4 * kGap), 72, 110);
    int x = 8;
    const auto place = [&](QWidget* control, int width) {
        control->setGeometry(x, y, width, 19);
        x += width + kGap;
    };
    place(row.variable, variable);
    place(row.offset, box);
    place(row.value, box);
    place(row.mode, 18);
    // The unit takes only its own width, not the widest one, so that the caption follows it
    // directly and both read as one bracket, such as "[V" and "100%]".
    place(row.unit, row.unit->fontMetrics().horizontalAdvance(row.unit->text()) + 2);
    place(row.modeCaption, captions);
}

void RecGraphicFrm::layOutInfoLine()
{
    // Each label is as wide as the widest text it can show; the file name takes what is left.
    const std::array<QStringList, 4> captionTexts{
        QStringList{infoCaptions_[0]->text()}, QStringList{infoCaptions_[1]->text()},
        QStringList{QStringLiteral(" Sampel #"), QStringLiteral(" Cycle"), QStringLiteral(" Sample #")},
        QStringList{QStringLiteral(" Record Date, Time"), QStringLiteral(" Record File Date"),
                    QStringLiteral(" Record Sample Date")}};
    const std::array<QStringList, 4> valueTexts{QStringList{}, QStringList{QStringLiteral("100")},
                                                QStringList{QStringLiteral("-32768")}, sampleStamps()};
    constexpr int kMargin = 8;
    constexpr int kGap = 6;
    std::array<int, 4> captionWidths{};
    std::array<int, 4> valueWidths{};
    int fixed = 0;
    for (std::size_t i = 0; i < infoValues_.size(); ++i) {
        captionWidths[i] = labelWidth(infoCaptions_[i], captionTexts[i]);
        valueWidths[i] = labelWidth(infoValues_[i], valueTexts[i]);
        fixed += captionWidths[i] + valueWidths[i] + (i > 0 ? kGap : 0);
    }
    // In a window too narrow for the line, the file name keeps at least the width of an empty
    // label.
    valueWidths[0] = std::max(valueWidths[0], width() - 2 * kMargin - fixed);
    int x = kMargin;
    for (std::size_t i = 0; i < infoValues_.size(); ++i) {
        infoCaptions_[i]->setGeometry(x, kInfoLineTop, captionWidths[i], 18);
        infoValues_[i]->setGeometry(x + captionWidths[i], kInfoLineTop, valueWidths[i], 18);
        x += captionWidths[i] + valueWidths[i] + kGap;
    }
}

void RecGraphicFrm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A minimized window has no useful size to lay out for; restoring it brings another resize.
    if (isMinimized())
        return;
    layOut();
}

bool RecGraphicFrm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // As a child window of the main window it is activated through its frame.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(frame, &QMdiSubWindow::windowStateChanged, this, &RecGraphicFrm::frameStateChanged,
                    Qt::UniqueConnection);
        break;
    case QEvent::WindowActivate:
        // Also the main window's activation, when a modal window of the
        // program (the definition editor, a workspace's file dialog) closes.
        Form_Activate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void RecGraphicFrm::frameStateChanged(Qt::WindowStates before, Qt::WindowStates now)
{
    // Only the step from inactive to active counts. Maximizing a frame that is already active also
    // reports a state change, but needs no refresh.
    if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
        Form_Activate();
}

void RecGraphicFrm::Form_Activate()
{
    // Activation events can arrive while the window is closed or not yet shown; the lists are
    // refreshed only between showEvent and closeEvent.
    if (!active_)
        return;
    Refresh_Form();
    const RecMsgDef* current = currentDefinition(state_.definitions);
    // The definition is compared by content and not by index, since it can be edited in place. The
    // copy is taken after Refresh_Form, which may itself alter it by turning a Scale of 0 into
    // 0.001. If nothing differs, the drawing stays and only the lists are filled anew.
    std::optional<RecMsgDef> now = current ? std::optional<RecMsgDef>(*current) : std::nullopt;
    if (now != activatedDefinition_) {
        activatedDefinition_ = std::move(now);
        redraw();
    }
}

void RecGraphicFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each opening puts the window at the top left of the main window's client area.
    if (!placed_) {
        placed_ = true;
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        (frame ? frame : this)->move(0, 0);
    }
    active_ = true;
    // Only the first opening in the program run puts the focus on the first value for 100 %.
    if (!memory_.Activated) {
        memory_.Activated = true;
        SetValueTxb(1)->setFocus();
    }
    Refresh_Form();
    refreshTimer_.start();
    showCursorLabels();
}

void RecGraphicFrm::closeEvent(QCloseEvent* event)
{
    // The selection is saved here for the case that a new window object is built later;
    // buildRecordList reads it back.
    for (int n = 0; n < kRecordEntries; ++n)
        memory_.RecordSelection[static_cast<std::size_t>(n)] = recordList_->item(n)->isSelected();
    // Both timers stop before the graph is cleared, so no tick plots into the closed window.
    // Forgetting the activated definition makes the next activation with a definition draw again.
    refreshTimer_.stop();
    continueTimer_.stop();
    view_.clearGraph(false);
    active_ = false;
    placed_ = false;
    activatedDefinition_.reset();
    QWidget::closeEvent(event);
}

void RecGraphicFrm::Refresh_Form()
{
    FillMsgDefComboBox();
    showCursorLabels();
}

void RecGraphicFrm::plot(bool restart)
{
    // Selection and traces are handed over at every call, so the view works with the present state
    // of the list and the definition, also between two chunks of one drawing.
    view_.setSelection(recordList_->item(0)->isSelected(), selectedTakes());
    view_.setTraces(tracesOfDefinition(currentDefinition(state_.definitions)));
    // Handles at most kRecordsPerTick records and tells whether some are left. The labels and the
    // graph are updated after each chunk, so the curves grow visibly.
    const bool more = view_.update(restart, RecordView::kRecordsPerTick);
    showLabels();
    showCursorLabels();
    graph_->update();
    if (more)
        continueTimer_.start();
    if (view_.takeCoupleFailure()) {
        // The view is at rest between two chunks: the message's own event loop cannot disturb it.
        const bool ticking = refreshTimer_.isActive();
        refreshTimer_.stop();
        shell::ui().messageBox({QStringLiteral("Not possible to couple records!"), QStringLiteral("Couple information"),
                                shell::MsgButtons::Ok, shell::MsgIcon::Information});
        // The window may be closed while the message is open. closeEvent has then cleared active_,
        // and starting the timer again would keep a hidden window plotting.
        if (ticking && active_)
            refreshTimer_.start();
    }
}

void RecGraphicFrm::RefreshTimer_Timer()
{
    Capture& capture = state_.capture;
    // A recording stops when the device is no longer online.
    if (!shared_.Online && capture.RecordRunning)
        capture.RecordRunning = false;
    const bool recording = capture.RecordRunning;
    startButton_->setEnabled(shared_.Online);
    loadButton_->setEnabled(!recording);
    saveButton_->setEnabled(!recording);
    setupButton_->setEnabled(definitionSelected() && !recording);
    timeScaleButton_->setEnabled(definitionSelected() && !recording);
    printButton_->setEnabled(definitionSelected() && !recording);
    // The caption shows that recording is under way: the gap between the brackets grows from 0 to
    // 11 blanks and starts over. Tick 14, for example, gives two blanks.
    startButton_->setText(recording ? u'<' + QString(startButtonTick_ % 12, u' ') + u'>' : QStringLiteral("Start Record"));
    // If a chunk is already waiting, its own timer carries the drawing on and this tick leaves it
    // alone.
    if (!continueTimer_.isActive())
        plot(false);
    startButtonTick_ = std::min(startButtonTick_ + 1, 32000);
}

void RecGraphicFrm::RecordLst_Click()
{
    // While the window is hidden a changed selection starts no drawing; the next plot reads the
    // list anyway.
    if (isVisible())
        plot(true);
}

void RecGraphicFrm::RefreshGraphCom_Click()
{
    redraw();
}

void RecGraphicFrm::ClearGraphCom_Click()
{
    // While recording the file stays, and the next tick plots it again.
    if (!state_.capture.RecordRunning)
        state_.RecordFileName.clear();
    // A waiting chunk would otherwise draw part of the curves into the graph just cleared.
    continueTimer_.stop();
    view_.clearGraph(false);
    showCursorLabels();
    graph_->update();
}

// Collects the page from what the window shows at this moment, including the formatted numbers, so
// that the print agrees with the screen. The takes, the scale and the zoom are added for drawing
// the curves.
RecordGraphPage RecGraphicFrm::printedPage() const
{
    RecordGraphPage page{state_, definitionList_->currentText()};
    for (int trace = 1; trace <= 4; ++trace) {
        const RowControls& row = rowControls(trace);
        const Qt::CheckState state = row.mode->checkState();
        page.traces[static_cast<std::size_t>(trace - 1)] = {
            row.variable->currentText(), row.offset->text(), row.value->text(), row.unit->text(),
            state == Qt::Checked ? TraceFull : state == Qt::PartiallyChecked ? TracePlusMinus : TraceOff,
            kTraceColours[static_cast<std::size_t>(trace - 1)]};
    }
    page.showAll = recordList_->item(0)->isSelected();
    page.takes = selectedTakes();
    page.scale = view_.scale();
    page.zoomed = view_.zoomed();
    RecordPageCursors& c = page.cursors;
    // isHidden asks for the control's own flag. isVisible would also be false if the window around
    // it were not on the screen, and the cursors would then be missing from the page.
    c.shown = !cursorPanel_->isHidden();
    c.time = {view_.cursors().time(1), view_.cursors().time(2)};
    c.lineColour = kCursorLineColour;
    for (std::size_t row = 0; row < 5; ++row) {
        c.rowShown[row] = !cursorValues_[row]->isHidden();
        c.value[row] = cursorValues_[row]->text();
        c.difference[row] = cursorDifferences_[row]->text();
        c.unit[row] = cursorUnits_[row]->text();
        c.colour[row] = row == 0 ? 0 : kTraceColours[row - 1];
    }
    page.workDir = shared_.WorkDir;
    if (const shell::WindowServices* main = shell::windowServices())
        page.workspaceFile = shell::FileNameOfPath(main->savePath());
    return page;
}

void RecGraphicFrm::PrintGraphCom_Click()
{
    QPrinter& printer = shell::PrintFrm::instance().printer();
    if (!shell::ui().printDialog(printer, this))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = PrintRecordGraphPage(printer, printedPage());
    // The normal cursor returns before a failure is reported, so the message is not shown under
    // the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!printed)
        shell::showMessage(QStringLiteral("The recorder graph could not be printed."), QStringLiteral("Print Graph"),
                           shell::MsgIcon::Critical);
}

void RecGraphicFrm::ExportBtn_Click()
{
    shell::FileDialogRequest dialog;
    dialog.mode = shell::FileDialogRequest::Mode::Save;
    dialog.title = QStringLiteral("Export Graph");
    dialog.filter = QStringLiteral("Excel text-file(*.xls)|*.xls|Text(*.txt)|*.txt");
    const QString& last = memory_.ExportPath;
    // The dialog starts with the folder and name of the last export, or in the working directory
    // when there has been none in this memory.
    dialog.initialDir = last.isEmpty() ? QDir::currentPath() : shell::DirectoryOfPath(last);
    dialog.fileName = last.isEmpty() ? QString() : shell::FileNameOfPath(last);
    dialog.pathMustExist = true;
    dialog.overwritePrompt = true;
    dialog.defaultExtension = QStringLiteral("xls");
    const std::optional<QString> path = shell::ui().fileDialog(dialog);
    if (!path)
        return;

    ExportRequest request;
    request.path = *path;
    request.messageText = definitionList_->currentText();
    for (int trace = 1; trace <= 4; ++trace) {
        const RowControls& row = rowControls(trace);
        const QVariant variable = row.variable->currentData();
        // The index goes along with the texts, -1 for a row without a variable. The mode comes
        // from the trace row and not from the check box.
        request.traces[static_cast<std::size_t>(trace - 1)] = {
            variable.isValid() ? variable.toInt() : -1, row.variable->currentText(), row.unit->text(),
            row.offset->text(), row.value->text(), traceRows_.row(trace).mode};
    }
    request.allTakes = recordList_->item(0)->isSelected();
    request.takes = selectedTakes();
    // The export runs through in one go, so nothing can change the recording under it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::int32_t result = ExportRec(state_, request);
    QApplication::restoreOverrideCursor();
    if (result == ExportFailed)
        shell::showMessage(QStringLiteral("Could not save File"), QStringLiteral("Error file save"),
                           shell::MsgIcon::Critical);
    // The path is kept whatever the result, so after a failure the next dialog offers the same
    // file again.
    memory_.ExportPath = *path;
}

void RecGraphicFrm::MsgDefBtn_Click()
{
    RecMsgDefFrm editor(state_, this);
    shell::ui().execDialog(editor);
    // The definitions may have been changed, added or removed in the editor, so the lists are
    // rebuilt and the curves drawn anew however it was closed.
    FillMsgDefComboBox();
    redraw();
}

void RecGraphicFrm::HelpBtn_Click()
{
    QWhatsThis::enterWhatsThisMode();
}

void RecGraphicFrm::setHelpTopics()
{
    // Attaches both the topic number and its text to a control. The controls must exist by then,
    // so the constructor calls this after building them.
    const auto topic = [](QWidget* control, int number) {
        shell::setHelpTopic(control, number, RecorderGraphHelpText(number));
    };
    topic(this, kHelpRecorderWindow);
    for (int trace = 1; trace <= 4; ++trace) {
        topic(MsgVarCbo(trace), kHelpRecorderVariables);
        topic(OffsetTxb(trace), kHelpRecorderOffsets);
        topic(SetValueTxb(trace), kHelpRecorderFullScales);
        topic(TraceCkb(trace), kHelpRecorderTraceModes);
    }
    topic(recordList_, kHelpRecorderTakes);
    topic(graph_, kHelpRecorderGraph);
    topic(cursorPanel_, kHelpRecorderCursors);
    topic(startButton_, kHelpRecorderStart);
}

std::set<std::int32_t> RecGraphicFrm::selectedTakes() const
{
    std::set<std::int32_t> takes;
    // Starts at 1, because entry 0 is "Show All" and no take. Callers ask for that entry
    // separately, and an entry's position is its take number.
    for (int n = 1; n < kRecordEntries; ++n)
        if (recordList_->item(n)->isSelected())
            takes.insert(n);
    return takes;
}

void RecGraphicFrm::showLabels()
{
    const RecordInfoLabels& l = view_.labels();
    infoValues_[0]->setText(l.fileName);
    infoValues_[1]->setText(l.records);
    infoCaptions_[2]->setText(l.cycleCaption);
    infoValues_[2]->setText(l.cycle);
    infoCaptions_[3]->setText(l.dateCaption);
    infoValues_[3]->setText(l.dateTime);
}

void RecGraphicFrm::showCursorLabels()
{
    const CursorLabels labels = view_.cursors().labels();
    const RecMsgDef* def = currentDefinition(state_.definitions);
    for (std::size_t row = 0; row < 5; ++row) {
        cursorValues_[row]->setText(labels.value[row]);
        cursorDifferences_[row]->setText(labels.difference[row]);
        // The time row has a fixed unit and is not hidden here; only the four trace rows depend on
        // a variable.
        if (row == 0)
            continue;
        const RecMsgValue* v = traceVariable(def, static_cast<std::int32_t>(row));
        // A trace that is off or has no variable shows no cursor values. printedPage reads the
        // same hidden flags, so the print leaves those rows out as well.
        const bool shown = v && v->GraphMode != TraceOff;
        cursorUnits_[row]->setText(v ? QStringLiteral("[%1]").arg(v->Unit) : QStringLiteral("Unit"));
        for (QLabel* l : {cursorValues_[row], cursorDifferences_[row], cursorUnits_[row]})
            l->setVisible(shown);
    }
    graph_->update();
}

bool RecGraphicFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        for (const RowControls& row : rows_)
            for (QLineEdit* box : {row.offset, row.value})
                if (watched == box)
                    QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Enter is the start button, from any control, and only while the button may be used.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            if (startButton_->isEnabled())
                RecordStartCom_Click();
            return true;
        }
        // Delete in the record list draws everything anew.
        if (watched == recordList_ && key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            redraw();
            return true;
        }
        // Asked before the record list's own case below. stepByKey tells whether it used the key;
        // if not, the key goes on to the remaining tests and then to the control.
        if (view_.cursors().stepByKey(key->key(), key->modifiers())) {
            showCursorLabels();
            return true;
        }
        // The record list moves the focus with Ctrl like the other controls.
        if (watched == recordList_ && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            // Variables and not constants, as ArrowKeyNavigate is given the key state to work
            // with. Consuming the event keeps the list from also moving its current entry.
            int shift = shell::kCtrlMask;
            int code = key->key() == Qt::Key_Up ? shell::kKeyUp : shell::kKeyDown;
            shell::ArrowKeyNavigate(this, shift, code, shell::kCtrlMask);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvane::recorder
