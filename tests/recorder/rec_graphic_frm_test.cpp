/*
 * Drives the recorder window from outside, through its controls, synthetic mouse and key events
 * and hand-called ticks, and checks labels, plotted pixels, the definitions and the files written.
 * The fixture writes a two-take recording and hands the same state, shared flags and window memory
 * to the windows it opens, so a reopened window finds what an earlier one left. Answers for file
 * and modal dialogs are queued before the click that opens them, and the recorded interactions are
 * checked afterwards. Ticks are called by hand, because enabled states, the running caption and
 * some redraws follow only with the next tick.
 */
#include "drive_definition.h"
#include "recorder_fixture.h"
#include "plot_image.h"
#include "recording_builder.h"

#include "recorder/windows/rec_graphic_frm.h"
#include "recorder/windows/record_graph_box.h"
#include "recorder/windows/time_scale_frm.h"
#include "recorder/windows/rec_graphic_install.h"
#include "recorder/windows/rec_msg_def_frm.h"
#include "recorder/recorder_graph_help.h"
#include "shell/ui/help_topics.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/core/neighbour_services.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWhatsThis>

#include <functional>

namespace korvane::test {
namespace {

using namespace recorder;

// The default world of the tests: one message definition with speed on trace 1 and current on
// trace 2, a recording run.rec with two takes, and a time axis of 0 to 100 ms that the takes fill
// exactly. Tests that need something else change state() or rewrite the file before they call
// open().
class RecGraphicFrmTest : public IsolatedTest, public RecorderFixture {
protected:
    // Bases are constructed in the order they are listed, so IsolatedTest is complete when
    // RecorderFixture receives env. Swapping the two bases would change that.
    RecGraphicFrmTest() : RecorderFixture(env) {}

    void SetUp() override
    {
        // The default locale is process-wide. Pinning it keeps texts formatted through it
        // independent of the machine, since the expected strings have English day and month names
        // and a decimal point.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        state().definitions.RecMsgDefs = {speedAndCurrent()};
        state().RecordDir = folder();
        state().RecordFileName = QStringLiteral("run.rec");
        state().Setup.TimeVmin = 0;
        state().Setup.TimeVmax = 100;
        // Take 1: 0..50 on speed, take 2: 50..100, 1 ms apart.
        std::vector<Sample> up, down;
        // Integer division makes steps: speed t / 2 holds each value for two samples, and -t / 4
        // rounds towards zero, so the current is -10 at 43 ms and -11 at 44 ms. The coupling test
        // relies on exactly this step. Take 2 begins at speed 50, where take 1 ends, so a speed
        // above 50 occurs only in take 2.
        for (std::int32_t t = 0; t <= 100; ++t) {
            up.push_back({t, {t / 2, -t / 4, 0, 0}});
            down.push_back({t, {50 + t / 2, t / 4, 0, 0}});
        }
        // The 4 given to the summary is what the cycle label shows while no take is selected. With
        // take 2 selected the same label shows 2, so the two sources can be told apart.
        RecordingBuilder().take(up).take(down).summary(2, 4, 36526, 50000).write(path(QStringLiteral("run.rec")));
    }
    // Undoes what would outlive the test in the process: the default locale, the installed form
    // factory and the neighbour services. The factory is made from this fixture's state and shared
    // flags, so the empty one must replace it before those are destroyed.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        shell::installFormFactory(shell::FormId::RecGraphicFrm, {});
        shell::resetNeighbourServices();
    }

    // Builds and shows a window on the fixture's state, shared flags and memory. The caller owns
    // it and must let go of it before the fixture ends, because the window writes back into these
    // objects, for instance the export path into memory.
    std::unique_ptr<RecGraphicFrm> open()
    {
        auto form = std::make_unique<RecGraphicFrm>(state(), shared, memory);
        form->show();
        // Stopped after show(), so that a start made while showing is undone too. A tick coming by
        // itself out of processEvents() would upset the checks that count ticks, such as the
        // caption that grows by one character each time.
        form->RefreshTimer().stop();   // the test drives the ticks
        return form;
    }

    // Counts exact matches of the RGB value over the whole image. Pixels blended with the
    // background do not count, so tests compare with 0, with a generous lower bound or with an
    // earlier count.
    static int ink(const QImage& image, std::int32_t colour) { return countInk(image, colour); }

    // Delivers the event synchronously to the widget itself, so its effect can be checked on the
    // next line. Here button is the one that changed and held are those down afterwards: a press
    // passes left and left, a drag NoButton and left, a release left and NoButton.
    static void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    // Online is false until a test sets it, so windows open offline. The form takes a change over
    // at its next tick.
    shell::SharedState shared;
    // Carries what lasts from one window to the next, such as the list selection and the last
    // export path. It lives in the fixture, so closing and reopening a window within a test keeps
    // it, while the next test starts with a fresh one.
    RecGraphicMemory memory;
};

// Follows one window from no selection to one selected take. Row 0 of the list stands for all
// takes and row n for take n, so row 7 reads "Show Record 07" although the recording holds only
// two takes.
TEST_F(RecGraphicFrmTest, TheTickPlotsTheSelectedTakesAndFillsTheLabels)
{
    auto form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VOK-Recorder"));
    ASSERT_EQ(form->RecordLst()->count(), 100);
    EXPECT_EQ(form->RecordLst()->item(7)->text(), QStringLiteral("Show Record 07"));
    EXPECT_TRUE(form->RecordLst()->selectedItems().isEmpty());

    // Nothing selected: the file's labels, no trace.
    form->RefreshTimer_Timer();
    EXPECT_EQ(form->recordInfo().dateCaption, QStringLiteral(" Record File Date"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("RecordCycleLbl"))->text(), QStringLiteral("4"));
    EXPECT_EQ(ink(form->view().canvas(), kTraceColours[0]), 0);

    // Selecting a row updates labels and graph at once; no tick is called between here and the
    // checks. Take 2 starts at 50 + 0 / 2, which is why the first cursor value below reads 50.0.
    form->RecordLst()->item(2)->setSelected(true);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("RecordCycleLbl"))->text(), QStringLiteral("2"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("RecordFileDateTimeLbl"))->text(),
              QStringLiteral("Sat, 01.Jan.2000, 12:00:00"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("RecordRecordsLbl"))->text(), QStringLiteral("2"));
    // Grabs the widget as it is painted rather than reading the view's canvas, so this also covers
    // the way from the canvas to the screen.
    const QImage graph = form->GraphicPbx()->grab().toImage();
    EXPECT_GT(ink(graph, kTraceColours[0]), 50);
    EXPECT_GT(ink(graph, kTraceColours[1]), 50);
    // The cursors stand on the first sample of the take.
    EXPECT_EQ(form->CursorValueLbl(1)->text(), QStringLiteral("50.0"));
    EXPECT_EQ(form->CursorUnitLbl(2)->text(), QStringLiteral("[A]"));
    EXPECT_FALSE(form->CursorValueLbl(3)->isVisible());
    EXPECT_TRUE(form->CursorValueLbl(2)->isVisible());
}

// At the opening size every caption and value of the record information line
// is whole: for the recording's stamp in each month and weekday, with the
// file's labels and with those of one take.
TEST_F(RecGraphicFrmTest, TheRecordInformationLineIsWholeInsideTheWindow)
{
    // Listed from left to right as they stand in the window. The overlap check below compares each
    // label with the one before it, so a wrong order here would fail on a sound layout.
    const char* const names[] = {"RecordFileNameTxtLbl", "RecordFileNameLbl",    "RecordRecordsTxtLbl",
                                 "RecordRecordsLbl",     "RecordCycleTxtLbl",    "RecordCycleLbl",
                                 "RecordFileDateTxtLbl", "RecordFileDateTimeLbl"};
    std::vector<Sample> samples;
    for (std::int32_t t = 0; t <= 10; ++t)
        samples.push_back({t, {t, t, 0, 0}});
    // A step of 31 days is at least as long as any month, so stamps that begin on the first of
    // January reach a new month each time. It also moves the weekday by 3, since 31 = 4 * 7 + 3,
    // and 3 shares no factor with 7, so the first seven steps already meet seven different
    // weekdays.
    for (std::int32_t month = 0; month < 12; ++month) {
        // Entry 0 shows the file's own stamp and entry 2 that of the second take. The two use
        // different captions, so both texts have to fit.
        for (const int entry : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "month " << month + 1 << ", list entry " << entry);
            const std::int32_t day = 36526 + 31 * month;
            // Rewrites run.rec before the window opens, so each round reads its own stamp. The
            // cycle count of -32768 gives the label a sign and five digits.
            RecordingBuilder()
                .take(samples, day, 99998)
                .take(samples, day, 99998)
                .summary(2, -32768, day, 99998)
                .write(path(QStringLiteral("run.rec")));
            auto form = open();
            // Stops the test when the size differs, because the widths measured below mean
            // something only at the opening size.
            ASSERT_EQ(form->size(), QSize(789, 533));
            form->RecordLst()->item(entry)->setSelected(true);
            form->RefreshTimer_Timer();
            EXPECT_EQ(form->recordInfo().dateCaption,
                      entry == 0 ? QStringLiteral(" Record File Date") : QStringLiteral(" Record Sample Date"));
            int right = 0;
            for (const char* name : names) {
                SCOPED_TRACE(name);
                const QLabel* label = form->findChild<QLabel*>(QString::fromLatin1(name));
                ASSERT_NE(label, nullptr);
                EXPECT_FALSE(label->text().isEmpty());
                EXPECT_TRUE(form->rect().contains(label->geometry())) << label->geometry().right();
                // The value in right is one past the last pixel column of the label before, since
                // QRect::right() is x + width - 1. A label at x 10 and 50 wide ends at 59, so the
                // next one may start at 60.
                EXPECT_GE(label->x(), right) << "overlaps the label before it";
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << label->text().toStdString();
                EXPECT_LE(label->geometry().bottom(), form->GraphicPbx()->y());
                right = label->geometry().right() + 1;
            }
            form->close();
            // The selection is kept in memory and would be selected again in the next window.
            // Without this reset, after close() has let the window store it, the following round
            // would open with this round's entry instead of with none.
            memory.RecordSelection = {};
        }
    }
}

// At the opening size every text of the trace rows is whole: a value for
// 100 % in the exponent form, a unit beside the widest mode caption.
TEST_F(RecGraphicFrmTest, TheTraceRowsTextsAreWholeBesideTheDefinitionBox)
{
    RecMsgDef def = speedAndCurrent();
    def.Values[0].Unit = QStringLiteral("counts");
    // A scale and an offset of this size switch the boxes to the exponent form. The negative
    // offset is the longer text, "-1.000E+8" with nine characters against eight, and so the harder
    // one to fit.
    def.Values[0].Scale = 1e8;
    def.Values[0].Offset = -1e8;
    def.Values[1].Unit = QStringLiteral("counts");
    state().definitions.RecMsgDefs = {def};
    auto form = open();
    ASSERT_EQ(form->size(), QSize(789, 533));
    for (int trace = 1; trace <= 2; ++trace) {
        SCOPED_TRACE(trace);
        const QLineEdit* value = form->SetValueTxb(trace);
        const QLineEdit* offset = form->OffsetTxb(trace);
        if (trace == 1) {
            EXPECT_EQ(value->text(), QStringLiteral("1.000E+8"));
            EXPECT_EQ(offset->text(), QStringLiteral("-1.000E+8"));
        }
        // The usable width is the style's contents rectangle inside the frame, less 4 pixels kept
        // free. A text 60 pixels wide therefore needs a rectangle of at least 64.
        for (const QLineEdit* box : {offset, value}) {
            QStyleOptionFrame frame;
            frame.initFrom(box);
            const QRect inside = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box);
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), inside.width() - 4)
                << box->text().toStdString();
        }
        const QLabel* unit = form->TraceUnitLbl(trace);
        const QLabel* caption = form->TraceUnit100Lbl(trace);
        EXPECT_EQ(unit->text(), QStringLiteral("[counts"));
        EXPECT_LE(unit->fontMetrics().horizontalAdvance(unit->text()), unit->contentsRect().width());
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
        EXPECT_GT(caption->x(), unit->geometry().right()) << "the unit runs into the mode caption";
        EXPECT_LT(caption->geometry().right(), form->MsgDefCbo()->x());
        EXPECT_GT(unit->x(), form->TraceCkb(trace)->geometry().right());
    }
}

// Three windows in a row share the fixture's memory. Rows 3 and 5 name takes the file does not
// hold, and they are still remembered, so the selection is kept by row and not by what was
// plotted.
TEST_F(RecGraphicFrmTest, TheSelectionOutlivesTheWindow)
{
    {
        auto form = open();
        form->RecordLst()->item(3)->setSelected(true);
        form->RecordLst()->item(5)->setSelected(true);
        form->close();
    }
    {
        auto form = open();
        EXPECT_TRUE(form->RecordLst()->item(3)->isSelected());
        EXPECT_TRUE(form->RecordLst()->item(5)->isSelected());
        EXPECT_FALSE(form->RecordLst()->item(0)->isSelected());
        form->RecordLst()->item(0)->setSelected(true);
        form->close();
    }
    auto form = open();
    // With "Show All" the other entries come back deselected.
    EXPECT_TRUE(form->RecordLst()->item(0)->isSelected());
    EXPECT_EQ(form->RecordLst()->selectedItems().size(), 1);
}

// One window goes through zoom, cursor keys, zoom reset and panel toggle in turn. The order
// matters: the cursor checks use samples plotted in the zoomed range, so the cursors count from
// there.
TEST_F(RecGraphicFrmTest, MouseZoomsAndKeysMoveTheCursors)
{
    auto form = open();
    form->RecordLst()->item(1)->setSelected(true);
    RecordGraphBox* box = form->GraphicPbx();
    const QRect g = form->view().graphRect();
    // From a quarter to the middle of the time axis, from the top to the middle of the height.
    const QPointF from(g.left() + g.width() / 4.0, g.top() + 1.0);
    const QPointF to(g.left() + g.width() / 2.0, g.top() + g.height() / 2.0);
    // Press, move and release have to come in this order: the drag shows the rubber rectangle and
    // the release applies it. With the axis at 0 to 100, a quarter and a half of the width become
    // 25 and 50, give or take 1 for the rounding to whole pixels.
    mouse(box, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(box, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(box->zoomRect().visible());
    mouse(box, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(form->view().zoomed());
    EXPECT_NEAR(form->view().timeAxis().Min, 25, 1);
    EXPECT_NEAR(form->view().timeAxis().Max, 50, 1);
    // The release changes the axes, and this tick brings the plotted samples into line with them.
    // From 25 to 50 ms there are 26 samples, and one more lies beyond the edge so that the trace
    // runs up to it, which makes 27.
    form->RefreshTimer_Timer();
    // Only the zoomed range is plotted: 25..50 ms and the first sample beyond.
    EXPECT_NEAR(static_cast<double>(form->view().cursors().samples().size()), 27, 1);

    // Ctrl+Right moves cursor 1, Alt+Right cursor 2, from any control.
    QKeyEvent ctrlRight(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(form->RecordLst(), &ctrlRight);
    EXPECT_EQ(form->view().cursors().index(1), 1);
    // With Shift held as well the cursor moves ten samples instead of one, from 0 to 10. Cursor 1
    // stands at 1 by then, so the difference is 9 samples of 1 ms, shown as 0.009.
    QKeyEvent altRight(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    QApplication::sendEvent(form->RecordLst(), &altRight);
    EXPECT_EQ(form->view().cursors().index(2), 10);
    EXPECT_EQ(form->CursorDifValLbl(0)->text(), QStringLiteral("@0.009"));

    // The right button returns to the setup's scale.
    mouse(box, QEvent::MouseButtonPress, to, Qt::RightButton, Qt::RightButton);
    // The press of the right button alone ends the zoom; no release is sent. The axis goes back to
    // the range in the setup, whose TimeVmax is 100.
    EXPECT_FALSE(form->view().zoomed());
    EXPECT_EQ(form->view().timeAxis().Max, 100);

    // A double click hides the cursor panel and shows it again.
    ASSERT_TRUE(form->CursorPbx()->isVisible());
    mouse(box, QEvent::MouseButtonDblClick, to, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(form->CursorPbx()->isVisible());
    EXPECT_FALSE(box->cursorsVisible());
    mouse(box, QEvent::MouseButtonDblClick, to, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(form->CursorPbx()->isVisible());
}

// The same button does two things. During a run it only wipes the picture, and the next tick draws
// it again, because the file name is kept. Otherwise it drops the file name as well, so the next
// tick finds nothing to draw and the information line is emptied.
TEST_F(RecGraphicFrmTest, ClearGraphForgetsTheRecordingOnlyWhileNotRecording)
{
    auto form = open();
    form->RecordLst()->item(0)->setSelected(true);
    state().capture.RecordRunning = true;
    form->ClearGraphCom_Click();
    EXPECT_EQ(state().RecordFileName, QStringLiteral("run.rec"));
    EXPECT_EQ(ink(form->view().canvas(), kTraceColours[0]), 0);
    form->RefreshTimer_Timer();
    EXPECT_GT(ink(form->view().canvas(), kTraceColours[0]), 0);

    state().capture.RecordRunning = false;
    form->ClearGraphCom_Click();
    EXPECT_TRUE(state().RecordFileName.isEmpty());
    form->RefreshTimer_Timer();
    EXPECT_EQ(ink(form->view().canvas(), kTraceColours[0]), 0);
    EXPECT_TRUE(form->recordInfo().fileName.isEmpty());
}

// Walks through the controls of a trace row and checks the definition behind them as well as the
// picture. The steps build on each other: the mode box has to be back at 1 before the later checks
// expect ink for trace 1.
TEST_F(RecGraphicFrmTest, TraceRowsEditTheDefinitionAndRedraw)
{
    auto form = open();
    ASSERT_EQ(form->MsgDefCbo()->count(), 1);
    EXPECT_EQ(form->MsgDefCbo()->currentText(), QStringLiteral("00000181 Drive"));
    EXPECT_EQ(form->MsgVarCbo(1)->currentText(), QStringLiteral("speed"));
    EXPECT_EQ(form->MsgVarCbo(2)->currentText(), QStringLiteral("current"));
    EXPECT_EQ(form->MsgVarCbo(3)->currentIndex(), -1);
    EXPECT_EQ(form->SetValueTxb(2)->text(), QStringLiteral("50.0"));
    EXPECT_EQ(form->TraceUnitLbl(1)->text(), QStringLiteral("[rpm"));
    EXPECT_EQ(form->TraceUnit100Lbl(2)->text(), QStringLiteral("\u00B1100%]"));
    form->RecordLst()->item(1)->setSelected(true);
    // Counts anew on each call, so the same name gives the state before and after an edit.
    auto green = [&] { return ink(form->view().canvas(), kTraceColours[0]); };
    ASSERT_GT(green(), 0);

    // Trace 3 cannot take trace 1's variable.
    form->MsgVarCbo(3)->setCurrentIndex(0);
    // Entry 0 is speed, which trace 1 already shows. A variable belongs to one trace at most, so
    // the choice is taken back at once and the box stays empty, and speed keeps its trace number
    // 1.
    EXPECT_EQ(form->MsgVarCbo(3)->currentIndex(), -1);
    // A reference into the vector, so the checks below see what the form writes into the
    // definition. It holds only as long as nothing replaces or resizes RecMsgDefs.
    const RecMsgDef& def = state().definitions.RecMsgDefs[0];
    EXPECT_EQ(def.Values[0].TraceNo, 1);

    // The mode box: +100 % to +-100 %, then off; off draws nothing.
    form->TraceCkb(1)->click();
    // Each click moves the mode on from 1 to 2, then to 0 and back to 1. Mode 0 hides the cursor
    // value too, not only the trace.
    EXPECT_EQ(def.Values[0].GraphMode, 2);
    EXPECT_EQ(form->TraceUnit100Lbl(1)->text(), QStringLiteral("\u00B1100%]"));
    EXPECT_GT(green(), 0);
    form->TraceCkb(1)->click();
    EXPECT_EQ(def.Values[0].GraphMode, 0);
    EXPECT_EQ(form->TraceUnit100Lbl(1)->text(), QStringLiteral("OFF]"));
    EXPECT_EQ(green(), 0);
    EXPECT_FALSE(form->CursorValueLbl(1)->isVisible());
    form->TraceCkb(1)->click();
    EXPECT_EQ(def.Values[0].GraphMode, 1);
    EXPECT_GT(green(), 0);

    // A value for 100 % of 0 reads 0.001 after leaving the box.
    QLineEdit* value = form->SetValueTxb(1);
    value->setText(QStringLiteral("0"));
    // QLineEdit::setText() does not emit textEdited, so the signals of a user's edit are emitted
    // by hand: first the change, then the end of the edit, in the order in which typing would
    // bring them.
    emit value->textEdited(value->text());
    emit value->editingFinished();
    EXPECT_EQ(value->text(), QStringLiteral("0.001"));
    EXPECT_EQ(def.Values[0].Scale, 0.001);

    // Trace 1 cannot take trace 2's variable: it keeps speed.
    form->MsgVarCbo(1)->setCurrentIndex(1);
    EXPECT_EQ(form->MsgVarCbo(1)->currentText(), QStringLiteral("speed"));

    // Delete in the record list draws everything anew, here without trace 1; the cursors stay.
    form->view().cursors().place(1, 3);
    // The trace must still be there at this point, otherwise the empty picture after Delete would
    // prove nothing.
    ASSERT_GT(ink(form->view().canvas(), kTraceColours[0]), 0);
    // Changed directly in the state, past the form, so the picture is out of date until the Delete
    // key makes the form read the definition again.
    state().definitions.RecMsgDefs[0].Values[0].GraphMode = TraceOff;
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form->RecordLst(), &del);
    EXPECT_EQ(ink(form->view().canvas(), kTraceColours[0]), 0);
    EXPECT_EQ(form->view().cursors().index(1), 3);
    state().definitions.RecMsgDefs[0].Values[0].GraphMode = TraceFull;
}

// Start, stop and the loss of the connection all work through RecordRunning. The tick compares the
// flags and sets buttons and captions, so each change of Online is followed by a tick before the
// check.
TEST_F(RecGraphicFrmTest, StartAndStopFollowTheOnlineFlag)
{
    auto form = open();
    form->RecordLst()->item(3)->setSelected(true);
    QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);

    // Offline: the button is disabled and Ctrl+Enter does not start a run either.
    form->RefreshTimer_Timer();
    EXPECT_FALSE(form->RecordStartCom()->isEnabled());
    // The shortcut does not pass through the disabled button, so the form has to test the online
    // state on this way too.
    QApplication::sendEvent(form->RecordLst(), &ctrlEnter);
    EXPECT_FALSE(state().capture.RecordRunning);

    shared.Online = true;
    form->RefreshTimer_Timer();
    ASSERT_TRUE(form->RecordStartCom()->isEnabled());
    EXPECT_TRUE(form->RecordLoadCom()->isEnabled());
    EXPECT_TRUE(form->RecordCycleCom()->isEnabled());
    // Sent to a combo box instead of the list used above: the shortcut works from whichever
    // control has the focus.
    QApplication::sendEvent(form->MsgVarCbo(2), &ctrlEnter);
    EXPECT_TRUE(state().capture.RecordRunning);
    // The window forgets the recording shown and shows all takes of the new one.
    EXPECT_TRUE(state().RecordFileName.isEmpty());
    EXPECT_EQ(form->RecordLst()->selectedItems().size(), 1);
    EXPECT_TRUE(form->RecordLst()->item(0)->isSelected());

    // The running display: a gap that grows with every tick.
    QStringList captions;
    // Reads the caption after each of three ticks. The second has to be exactly one character
    // longer than the first, which holds only because the form's own timer is stopped.
    for (int i = 0; i < 3; ++i) {
        form->RefreshTimer_Timer();
        captions << form->RecordStartCom()->text();
    }
    EXPECT_EQ(captions.size(), 3);
    EXPECT_EQ(captions[1].size(), captions[0].size() + 1);
    EXPECT_TRUE(captions[0].startsWith(u'<') && captions[0].endsWith(u'>'));
    EXPECT_FALSE(form->RecordLoadCom()->isEnabled());
    EXPECT_FALSE(form->RecordSaveCom()->isEnabled());
    EXPECT_FALSE(form->RecordCycleCom()->isEnabled());

    // A second click stops the run.
    form->RecordStartCom()->click();
    EXPECT_FALSE(state().capture.RecordRunning);
    form->RefreshTimer_Timer();
    EXPECT_EQ(form->RecordStartCom()->text(), QStringLiteral("Start Record"));

    // Going offline during a run stops it.
    form->RecordStartCom()->click();
    ASSERT_TRUE(state().capture.RecordRunning);
    shared.Online = false;
    // The connection is lost without any click, so it is the tick that notices the flag and ends
    // the run.
    form->RefreshTimer_Timer();
    EXPECT_FALSE(state().capture.RecordRunning);
    EXPECT_FALSE(form->RecordStartCom()->isEnabled());
}

// Saves twice, clears, cancels a load and then loads the first copy again. The interactions add up
// over the whole test, so saves[1] is the second save and loads.back() the dialog opened last.
TEST_F(RecGraphicFrmTest, SaveAndLoadARecordingThroughTheFileDialogs)
{
    auto form = open();
    form->RecordLst()->item(0)->setSelected(true);
    ui.answerFile(path(QStringLiteral("kept.rec")));
    form->RecordSaveCom()->click();
    EXPECT_EQ(state().RecordFileName, QStringLiteral("kept.rec"));
    // Saving copies the recording byte for byte, and the window goes on with the copy as its
    // current file.
    EXPECT_EQ(readBytes(path(QStringLiteral("kept.rec"))), readBytes(path(QStringLiteral("run.rec"))));
    EXPECT_EQ(form->recordInfo().fileName, QStringLiteral("kept.rec"));
    // A name typed without extension gets the setup file's; the three files follow the title.
    ui.answerFile(path(QStringLiteral("named")));
    form->RecordSaveCom()->click();
    // The name in the state takes the extension as the dialog defines it, in capitals, while the
    // three files are written with lower-case extensions.
    EXPECT_EQ(state().RecordFileName, QStringLiteral("named.GRH"));
    for (const char* file : {"named.grh", "named.mdf", "named.rec"})
        EXPECT_TRUE(QFileInfo::exists(path(QString::fromLatin1(file)))) << file;
    const auto saves = ui.interactions(shell::Interaction::Kind::File);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1].file.mode, shell::FileDialogRequest::Mode::Save);
    EXPECT_EQ(saves[1].file.title, QStringLiteral("Save Record File"));
    EXPECT_EQ(saves[1].file.filter, QStringLiteral("Setup(*.GRH)|*.GRH|"));
    EXPECT_EQ(saves[1].file.defaultExtension, QStringLiteral("GRH"));
    EXPECT_TRUE(saves[1].file.overwritePrompt) << "an existing recording is not replaced unasked";
    EXPECT_TRUE(saves[1].file.fileName.isEmpty());

    // Empties the window first. Without this the cancelled load could not be told from one that
    // left an old name in place, nor the later load from no load at all.
    form->ClearGraphCom_Click();
    ASSERT_TRUE(state().RecordFileName.isEmpty());
    // A cancelled dialog changes nothing.
    ui.answerFile(std::nullopt);
    form->RecordLoadCom()->click();
    EXPECT_TRUE(state().RecordFileName.isEmpty());

    const auto loads = ui.interactions(shell::Interaction::Kind::File);
    EXPECT_EQ(loads.back().file.mode, shell::FileDialogRequest::Mode::Open);
    EXPECT_EQ(loads.back().file.title, QStringLiteral("Load Record File"));
    EXPECT_EQ(loads.back().file.filter, QStringLiteral("Record(*.GRH)|*.GRH|"));
    EXPECT_EQ(loads.back().file.defaultExtension, QStringLiteral("GRH"));
    EXPECT_TRUE(loads.back().file.fileMustExist);

    ui.answerFile(path(QStringLiteral("kept.rec")));
    form->RecordLoadCom()->click();
    EXPECT_EQ(state().RecordFileName, QStringLiteral("kept.rec"));
    EXPECT_EQ(form->recordInfo().records, QStringLiteral("2"));
    // Row 0 is still selected from the beginning, so the loaded recording is drawn at once without
    // a tick.
    EXPECT_GT(ink(form->view().canvas(), kTraceColours[0]), 0);
    EXPECT_EQ(form->MsgVarCbo(1)->currentText(), QStringLiteral("speed"));
}

TEST_F(RecGraphicFrmTest, TheTimeScaleDialogSetsTheScaleAndCoupling)
{
    auto form = open();
    form->RecordLst()->item(1)->setSelected(true);
    // Plays a complete edit of one box: text, change signal and end of the edit. The limits apply
    // at the end of the edit, so a check after this call sees the corrected value, as with 80
    // subdivisions that become 50.
    auto type = [](TimeScaleFrm& dialog, int box, const QString& text) {
        QLineEdit* field = dialog.SetValueTxb(box);
        field->setText(text);
        emit field->textEdited(text);
        emit field->editingFinished();
    };
    // Cancelled: the setup stays, whatever was typed.
    ui.answerDialog([&](QDialog& d) {
        // The cast to a reference throws when another dialog opens, so the test cannot go on with
        // the wrong one.
        auto& dialog = dynamic_cast<TimeScaleFrm&>(d);
        type(dialog, BoxMaximum, QStringLiteral("40"));
        dialog.Cbo()->setCurrentIndex(3);
        dialog.CancleCom_Click();
    });
    form->TimeScaleCom()->click();
    EXPECT_EQ(state().Setup.TimeVmax, 100);
    EXPECT_EQ(state().Setup.DrawLineWidth, 1);

    ui.answerDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TimeScaleFrm&>(d);
        // Reads 100 again although 40 was typed before the cancel, so a new dialog starts from the
        // setup and not from the values last typed.
        EXPECT_EQ(dialog.SetValueTxb(BoxMaximum)->text(), QStringLiteral("100"));
        // Traces 1 and 2 have variables: two couple entries, trace 1 chosen.
        ASSERT_EQ(dialog.CPosCbo()->count(), 2);
        EXPECT_EQ(dialog.UnitLbl()->text(), QStringLiteral("[rpm]"));
        dialog.CPosCbo()->setCurrentIndex(1);
        EXPECT_EQ(dialog.UnitLbl()->text(), QStringLiteral("[A]"));
        dialog.StateCbo()->setCurrentIndex(CoupleFall);
        type(dialog, BoxMaximum, QStringLiteral("40"));
        type(dialog, BoxSubdivisions, QStringLiteral("80"));
        EXPECT_EQ(dialog.SetValueTxb(BoxSubdivisions)->text(), QStringLiteral("50"));
        type(dialog, BoxLevel, QStringLiteral("-10.5"));
        dialog.Cbo()->setCurrentIndex(2);
        dialog.OkCom_Click();
    });
    // The queued answer runs inside this click. When the click returns, the dialog is closed, the
    // setup is written and the graph is already plotted with it.
    form->TimeScaleCom()->click();
    const RecordSetup& setup = state().Setup;
    EXPECT_EQ(setup.TimeVmax, 40);
    EXPECT_EQ(setup.TimeVsubdiv, 50);
    // CoupleSel counts from 0, so 1 means trace 2, the current. The line width is one more than
    // the chosen index: index 2 gives 3.
    EXPECT_EQ(setup.CoupleSel, 1);
    EXPECT_EQ(setup.CoupleOn, CoupleFall);
    EXPECT_EQ(setup.CouplePos, -10.5);
    EXPECT_EQ(setup.DrawLineWidth, 3);
    EXPECT_EQ(form->view().timeAxis().Max, 40);
    // Take 1's current falls through -10.5 at 44 ms: the take is drawn with that sample at 0.
    const std::vector<CursorSample>& plotted = form->view().cursors().samples();
    // The axis now runs from 0 to 40 ms, which takes 41 samples, and the first one beyond the edge
    // makes 42.
    ASSERT_EQ(plotted.size(), 42u);
    EXPECT_EQ(plotted.front().Time, 0);
    // The sample at 44 ms is moved to time 0: -44 / 4 is -11, the first value below -10.5, while
    // 43 ms still gives -10. The speed of the same sample is 44 / 2 = 22.
    EXPECT_EQ(plotted.front().Value[1], -11);
    EXPECT_EQ(plotted.front().Value[0], 22);
    EXPECT_TRUE(ui.allAnswersUsed());
}

// Uses the dialog on its own, without the recorder window, so the result is read from values() and
// not from the setup.
TEST_F(RecGraphicFrmTest, TimeScaleBoxesTakeEnterAndTheFocusKeysAndOkHoldsMinimumBelowMaximum)
{
    const RecMsgDef def = state().definitions.RecMsgDefs[0];
    TimeScaleValues in;
    in.Vmax = 100;
    in.Vsubdiv = 10;
    // The last argument gives for each of the four traces the index of its variable in the
    // definition, with -1 for a trace that has none.
    TimeScaleFrm dialog(in, &def, {0, 1, -1, -1});
    dialog.show();
    // Only a widget in the active window can have the keyboard focus, so hasFocus() would fail
    // without this.
    QApplication::setActiveWindow(&dialog);
    QLineEdit* minimum = dialog.SetValueTxb(BoxMinimum);
    QLineEdit* maximum = dialog.SetValueTxb(BoxMaximum);
    EXPECT_EQ(dialog.Cbo()->toolTip(), QStringLiteral("Width of the drawl ines"));
    minimum->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(minimum->hasFocus());
    EXPECT_EQ(minimum->selectedText(), QStringLiteral("0")) << "a box selects its text when it gets the focus";

    // Enter validates the box and leaves the dialog open.
    QTest::keyClicks(minimum, QStringLiteral("2000"));
    QTest::keyClick(minimum, Qt::Key_Return);
    // The typed 2000 is cut to 100 and so becomes equal to the maximum. Enter accepts that; the
    // comparison of the two boxes is left to Ok, which refuses it further down.
    EXPECT_EQ(minimum->text(), QStringLiteral("100"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(minimum->selectedText(), QStringLiteral("100"));

    // Ctrl+Down and Ctrl+Up move the focus between the boxes.
    QTest::keyClick(minimum, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(maximum->hasFocus());
    QApplication::processEvents();
    EXPECT_EQ(maximum->selectedText(), QStringLiteral("100"));
    QTest::keyClick(maximum, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(minimum->hasFocus());

    // Ok with the minimum not below the maximum: a message, and the dialog stays open.
    dialog.OkCom_Click();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Time-Scale"));
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Min. Value must be below Max. Value!"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.values().Changed);
    EXPECT_TRUE(minimum->hasFocus());

    // The box has its text selected, so the typing replaces 100 by 20. No Enter follows: Ok has to
    // take a value that is still being edited.
    QTest::keyClicks(minimum, QStringLiteral("20"));
    dialog.OkCom_Click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.values().Changed);
    EXPECT_EQ(dialog.values().Vmin, 20);
    EXPECT_EQ(dialog.values().Vmax, 100);
}

// One take that cannot be coupled does not stop the others: the user gets one message and the
// remaining take is drawn.
TEST_F(RecGraphicFrmTest, TakesThatCannotBeCoupledAreReportedOncePerScan)
{
    // Speed rises through 60 only in take 2 (50..100); take 1 stays below.
    state().Setup.CoupleOn = CoupleRise;
    state().Setup.CoupleSel = 0;
    // Take 2 reaches 60 at 20 ms, since 50 + 20 / 2 = 60. Take 1 ends at 50 and never gets there,
    // so the message is about take 1.
    state().Setup.CouplePos = 60;
    auto form = open();
    form->RecordLst()->item(0)->setSelected(true);
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("Couple information")});
    EXPECT_EQ(ui.messages().back().text, QStringLiteral("Not possible to couple records!"));
    // Take 2 is drawn with its crossing at 0: trace 1 is there.
    EXPECT_GT(ink(form->view().canvas(), kTraceColours[0]), 0);
    // The scan is complete: later ticks read nothing and report nothing.
    form->RefreshTimer_Timer();
    EXPECT_EQ(messageTitles().size(), 1);
}

// Checks the way the shell gets the window: after the installation the factory stored under the
// form's ID has to build a RecGraphicFrm.
TEST_F(RecGraphicFrmTest, TheRecorderInstallsTheWindow)
{
    installRecorderWindow(state(), shared);
    const shell::FormFactory& factory = shell::installedFormFactory(shell::FormId::RecGraphicFrm);
    ASSERT_TRUE(factory);
    const std::unique_ptr<shell::SubsystemForm> form = factory();
    EXPECT_NE(dynamic_cast<RecGraphicFrm*>(form.get()), nullptr);
}

TEST_F(RecGraphicFrmTest, TheMainWindowsFrameTakesTheWindowInAtItsOpeningSize)
{
    // The main window puts its child windows into sub-windows of its client
    // area, which size themselves by the window's size hint.
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    // Made with new because addSubWindow() hands the widget to the frame, and the local area
    // deletes both at the end of the test. A unique_ptr would delete it a second time.
    auto* form = new RecGraphicFrm(state(), shared, memory);
    const QSize opening = form->size();
    QMdiSubWindow* frame = area.addSubWindow(form);
    frame->show();
    form->RefreshTimer().stop();
    EXPECT_GE(opening.width(), 700);
    EXPECT_EQ(form->size(), opening);
}

// The definitions change from the main menu or a workspace load while the
// window stays open: its next activation reads the rows anew, so an export
// names the variables its columns hold.
TEST_F(RecGraphicFrmTest, AnActivationReadsTheRowsAnewFromTheDefinitions)
{
    auto form = open();
    form->RecordLst()->item(1)->setSelected(true);
    ASSERT_EQ(form->MsgVarCbo(1)->currentText(), QStringLiteral("speed"));
    // The count for the speed trace, compared below with the count after the current has taken
    // over the same colour.
    const int green = ink(form->view().canvas(), kTraceColours[0]);

    RecMsgDef changed = speedAndCurrent();
    changed.Name = QStringLiteral("Changed");
    changed.Values[0].TraceNo = 0;
    changed.Values[1].TraceNo = 1;
    changed.Values[1].GraphMode = TraceFull;
    // Written straight into the state, so the window hears nothing of it. Only the activation
    // event sent next makes it read the definitions again.
    state().definitions.RecMsgDefs = {changed};
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form.get(), &activate);
    EXPECT_EQ(form->MsgDefCbo()->currentText(), QStringLiteral("00000181 Changed"));
    EXPECT_EQ(form->MsgVarCbo(1)->currentText(), QStringLiteral("current"));
    EXPECT_EQ(form->MsgVarCbo(2)->currentIndex(), -1);
    EXPECT_EQ(form->TraceUnitLbl(1)->text(), QStringLiteral("[A"));
    EXPECT_EQ(form->TraceUnit100Lbl(1)->text(), QStringLiteral("100%]"));
    // Drawn anew: trace 1 is the current now, which runs below 0 in take 1.
    EXPECT_NE(ink(form->view().canvas(), kTraceColours[0]), green);
    EXPECT_EQ(ink(form->view().canvas(), kTraceColours[1]), 0);

    ui.answerFile(path(QStringLiteral("out.xls")));
    form->ExportBtn()->click();
    const QString description = QString::fromUtf8(readBytes(path(QStringLiteral("out.xls"))));
    EXPECT_TRUE(description.contains(QStringLiteral("Message ID/Name\t00000181 Changed"))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("Variable 1\tcurrent\t[A]"))) << description.toStdString();

    // In the main window's client area the frame's activation counts too.
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    auto* framed = new RecGraphicFrm(state(), shared, memory);
    QMdiSubWindow* frame = area.addSubWindow(framed);
    QMdiSubWindow* other = area.addSubWindow(new QWidget);
    framed->show();
    other->show();
    framed->RefreshTimer().stop();
    // The other window is made active first, so that activating the frame below is a real change
    // and brings an activation event. The name changes in between, while the recorder window is
    // inactive.
    area.setActiveSubWindow(other);
    state().definitions.RecMsgDefs[0].Name = QStringLiteral("Again");
    area.setActiveSubWindow(frame);
    EXPECT_EQ(framed->MsgDefCbo()->currentText(), QStringLiteral("00000181 Again"));
}

// Each opening puts the window at the top left of the main window's client area.
TEST_F(RecGraphicFrmTest, TheWindowOpensAtTheTopLeftOfTheClientArea)
{
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    QMdiSubWindow* other = area.addSubWindow(new QWidget);
    // Occupies the top left corner, so a placement that looks for free space would put the frame
    // somewhere else and fail the check.
    other->setGeometry(0, 0, 300, 200);
    other->show();
    auto* form = new RecGraphicFrm(state(), shared, memory);
    QMdiSubWindow* frame = area.addSubWindow(form);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        form->show();
        form->RefreshTimer().stop();
        QApplication::processEvents();
        EXPECT_EQ(frame->pos(), QPoint(0, 0));
        // Moves the frame away before closing, so the second round shows that the position is set
        // anew and not merely kept. That round uses the same form and frame, so both have to
        // survive the close.
        frame->move(150, 120);
        frame->close();
    }
}

// Ctrl+Up and Ctrl+Down move the focus between the window's controls;
// Ctrl+Left and Ctrl+Right stay the cursor keys. A value box selects its
// text when it gets the focus.
TEST_F(RecGraphicFrmTest, CtrlUpAndDownMoveTheFocusAndBoxesSelectTheirText)
{
    auto form = open();
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
    ASSERT_TRUE(form->SetValueTxb(1)->hasFocus());
    EXPECT_EQ(form->SetValueTxb(1)->selectedText(), form->SetValueTxb(1)->text());
    QTest::keyClick(form->SetValueTxb(1), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(form->SetValueTxb(2)->hasFocus());
    QApplication::processEvents();
    EXPECT_EQ(form->SetValueTxb(2)->selectedText(), QStringLiteral("50.0"));
    QTest::keyClick(form->SetValueTxb(2), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(form->SetValueTxb(1)->hasFocus());

    const int cursor = form->view().cursors().index(1);
    QTest::keyClick(form->SetValueTxb(1), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(form->SetValueTxb(1)->hasFocus());
    // The cursor stops at the last sample. The conversion to int comes before the subtraction, so
    // an empty sample list gives -1 and not a huge unsigned number.
    EXPECT_EQ(form->view().cursors().index(1), std::min(cursor + 1, int(form->view().cursors().samples().size()) - 1));

    // In the record list too: Ctrl+Down is a focus key there, not the list's own
    // (nothing lies below the list, so the focus stays).
    form->RecordLst()->setFocus();
    // Makes row 0 the current one without selecting it. The list's own handling of Ctrl+Down would
    // move the current row to 1, so a row that stays at 0 shows that the window took the key.
    form->RecordLst()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(form->RecordLst(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(form->RecordLst()->currentRow(), 0);
    QTest::keyClick(form->RecordLst(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(form->RecordLst()->hasFocus());
}

// One export gives a description file under the chosen name and a data file for each selected
// take, with the two-digit take number added to the name: out.xls and out02.xls for take 2.
TEST_F(RecGraphicFrmTest, ExportWritesTheSelectedTakesAndRemembersThePath)
{
    auto form = open();
    form->RecordLst()->item(2)->setSelected(true);
    EXPECT_EQ(form->ExportBtn()->text(), QStringLiteral("Export Recor&d"));

    // Cancelled: nothing written, nothing remembered.
    form->ExportBtn()->click();
    auto files = ui.interactions(shell::Interaction::Kind::File);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].file.title, QStringLiteral("Export Graph"));
    EXPECT_EQ(files[0].file.mode, shell::FileDialogRequest::Mode::Save);
    EXPECT_TRUE(files[0].file.overwritePrompt);
    EXPECT_EQ(files[0].file.defaultExtension, QStringLiteral("xls"));
    // With no path remembered yet the dialog starts in the current directory and without a file
    // name.
    EXPECT_EQ(files[0].file.initialDir, QDir::currentPath());
    EXPECT_TRUE(files[0].file.fileName.isEmpty());
    EXPECT_TRUE(memory.ExportPath.isEmpty());

    // Without an extension the default one is added.
    ui.answerFile(path(QStringLiteral("out")));
    form->ExportBtn()->click();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out.xls"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out02.xls"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out01.xls")))) << "take 1 is not selected";
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(memory.ExportPath, path(QStringLiteral("out.xls")));
    const QString description = QString::fromUtf8(readBytes(path(QStringLiteral("out.xls"))));
    EXPECT_TRUE(description.contains(QStringLiteral("Message ID/Name\t00000181 Drive")));
    EXPECT_TRUE(description.contains(QStringLiteral("Variable 2\tcurrent\t[A]")));

    // The next dialog starts at the last choice, also in a reopened window.
    form->close();
    // open() builds the new window before the assignment destroys the old one, so the old one is
    // closed first and has stored its memory by then.
    form = open();
    form->ExportBtn()->click();
    files = ui.interactions(shell::Interaction::Kind::File);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2].file.initialDir, folder());
    EXPECT_EQ(files[2].file.fileName, QStringLiteral("out.xls"));
}

// The recording's own files are never overwritten by an export, however
// their path is spelled: the user is told the file could not be saved.
TEST_F(RecGraphicFrmTest, ExportToOneOfTheRecordingsOwnFilesIsRefused)
{
    writeBytes(path(QStringLiteral("run.grh")), "setup");
    writeBytes(path(QStringLiteral("run.mdf")), "definitions");
    // The directory has to exist for the path with "sub/.." to lead back to run.rec on systems
    // that look up each part of a path.
    QDir().mkpath(path(QStringLiteral("sub")));
    const QString targets[] = {
        path(QStringLiteral("run.rec")),
        path(QStringLiteral("sub/../run.rec")),
        path(QStringLiteral("run.grh")),
        path(QStringLiteral("run.mdf")),
    };
    const QByteArray data = readBytes(path(QStringLiteral("run.rec")));
    auto form = open();
    form->RecordLst()->item(0)->setSelected(true);
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        // Drops the messages of the round before, so that exactly one message is expected in each
        // round.
        ui.clear();
        ui.answerFile(target);
        form->ExportBtn()->click();
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Could not save File"));
        EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Error file save"));
        EXPECT_EQ(ui.messages()[0].icon, shell::MsgIcon::Critical);
        EXPECT_EQ(memory.ExportPath, target) << "remembered also after a failure";
    }
    EXPECT_EQ(readBytes(path(QStringLiteral("run.rec"))), data);
    EXPECT_EQ(readBytes(path(QStringLiteral("run.grh"))), QByteArray("setup"));
    EXPECT_EQ(readBytes(path(QStringLiteral("run.mdf"))), QByteArray("definitions"));
}

// Without a recording the chosen path is still remembered, with its own extension .txt, since the
// default one is added only to a name that has none.
TEST_F(RecGraphicFrmTest, ExportWithoutARecordingWritesNothingAndSaysNothing)
{
    state().RecordFileName.clear();
    auto form = open();
    ui.answerFile(path(QStringLiteral("out.txt")));
    form->ExportBtn()->click();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out.txt"))));
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(memory.ExportPath, path(QStringLiteral("out.txt")));
}

// The editor runs twice: Abort drops the definition just created, Ok takes it over.
TEST_F(RecGraphicFrmTest, TheMessageDefinitionButtonOpensTheEditorAndShowsItsChoice)
{
    auto form = open();
    EXPECT_EQ(form->MsgDefBtn()->text(), QStringLiteral("&Msg Definition"));
    EXPECT_EQ(form->MsgDefBtn()->toolTip(), QStringLiteral("Shows the Message definition window"));

    // Abort: the recording's definitions stay.
    ui.answerDialog([](QDialog& d) {
        auto& editor = dynamic_cast<RecMsgDefFrm&>(d);
        editor.Btn(RecMsgDefFrm::NewIdBtn)->click();
        editor.Btn(RecMsgDefFrm::AbortBtn)->click();
    });
    form->MsgDefBtn()->click();
    ASSERT_EQ(ui.interactions(shell::Interaction::Kind::Dialog).size(), 1u);
    EXPECT_EQ(ui.interactions(shell::Interaction::Kind::Dialog)[0].dialogName, shell::formName(shell::FormId::RecMsgDefFrm));
    EXPECT_EQ(form->MsgDefCbo()->count(), 1);

    // Ok: the new definition is the recorder's current one, and the window lists and shows it.
    ui.answerDialog([](QDialog& d) {
        auto& editor = dynamic_cast<RecMsgDefFrm&>(d);
        editor.Btn(RecMsgDefFrm::NewIdBtn)->click();
        editor.Btn(RecMsgDefFrm::OkBtn)->click();
    });
    form->MsgDefBtn()->click();
    ASSERT_EQ(state().definitions.RecMsgDefs.size(), 2u);
    // The editor writes the definitions back in its list's order.
    EXPECT_EQ(state().definitions.RecMsgDefs[0].Name, QStringLiteral("no name"));
    // The new definition stands ahead of "00000181 Drive" in the written order, so the selection
    // has to be 0 and the old definition moves to 1.
    EXPECT_EQ(state().definitions.Selection, 0);
    ASSERT_EQ(form->MsgDefCbo()->count(), 2);
    EXPECT_EQ(form->MsgDefCbo()->itemText(0), QStringLiteral("00000000 no name"));
    EXPECT_EQ(form->MsgDefCbo()->currentText(), QStringLiteral("00000000 no name"));
    EXPECT_EQ(form->MsgVarCbo(1)->count(), 0) << "the new definition has no values";
}

// Deleting a window hides it after its members are gone: the box that holds
// the focus reports its edit then, and no handler may take it.
TEST_F(RecGraphicFrmTest, DeletingTheWindowsWithATypedEditLeavesTheEditUntaken)
{
    const RecMsgDef before = state().definitions.RecMsgDefs[0];
    const std::array<std::int32_t, 4> variables{0, 1, -1, -1};
    // Each entry builds one window and reports the box to type into through the reference.
    // Ownership goes to the loop, which can then destroy the window at the chosen moment.
    const struct {
        const char* what;
        std::function<std::unique_ptr<QWidget>(QLineEdit*&)> make;
    } cases[] = {
        {"value for 100 %", [&](QLineEdit*& box) -> std::unique_ptr<QWidget> {
             auto form = open();
             box = form->SetValueTxb(1);
             return form;
         }},
        {"offset", [&](QLineEdit*& box) -> std::unique_ptr<QWidget> {
             auto form = open();
             box = form->OffsetTxb(2);
             return form;
         }},
        {"time scale", [&](QLineEdit*& box) -> std::unique_ptr<QWidget> {
             auto dialog = std::make_unique<TimeScaleFrm>(TimeScaleValues{}, &before, variables);
             dialog->show();
             box = dialog->SetValueTxb(BoxMaximum);
             return dialog;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit* box = nullptr;
        std::unique_ptr<QWidget> window = c.make(box);
        QApplication::setActiveWindow(window.get());
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        // Real key strokes and no Enter, so the edit is still open when the window is destroyed.
        // After the reset below, box points to a deleted widget and must not be used.
        QTest::keyClicks(box, QStringLiteral("42"));
        window.reset();
        EXPECT_EQ(state().definitions.RecMsgDefs[0], before);
    }
}

// Pairs controls with their help topics. The print button has no topic of its own here and gives
// that of the window, and each topic listed has to have a text.
TEST_F(RecGraphicFrmTest, TheHelpButtonEntersWhatsThisModeOverTheWindowsTopics)
{
    auto form = open();
    const struct {
        QWidget* control;
        int topic;
    } cases[] = {
        {form.get(), kHelpRecorderWindow},
        {form->MsgVarCbo(3), kHelpRecorderVariables},
        {form->OffsetTxb(2), kHelpRecorderOffsets},
        {form->SetValueTxb(4), kHelpRecorderFullScales},
        {form->TraceCkb(1), kHelpRecorderTraceModes},
        {form->RecordLst(), kHelpRecorderTakes},
        {form->GraphicPbx(), kHelpRecorderGraph},
        {form->CursorValueLbl(2), kHelpRecorderCursors},
        {form->RecordStartCom(), kHelpRecorderStart},
        {form->PrintGraphCom(), kHelpRecorderWindow},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::helpTopicOf(c.control), c.topic) << c.control->objectName().toStdString();
        EXPECT_FALSE(RecorderGraphHelpText(c.topic).isEmpty());
    }
    EXPECT_EQ(form->HelpBtn()->text(), QStringLiteral("?"));
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    form->HelpBtn()->click();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // The mode belongs to the whole application, so leaving it on would let it take the clicks of
    // later tests.
    QWhatsThis::leaveWhatsThisMode();
}

TEST_F(RecGraphicFrmTest, OnlyTheFirstOpeningPutsTheFocusOnTheFirstValueFor100)
{
    auto form = open();
    // focusWidget() names the child that has the focus within its window even when that window is
    // not active, so no activation is needed here.
    EXPECT_EQ(form->focusWidget(), form->SetValueTxb(1));
    form->close();
    // This is a new window object with the same state and memory as the first, so the rule reaches
    // beyond a single window.
    form = open();
    EXPECT_NE(form->focusWidget(), form->SetValueTxb(1));
}

} // namespace
} // namespace korvane::test
