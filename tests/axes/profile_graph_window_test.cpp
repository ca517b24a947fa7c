// The profile graph window as the user opens it from the axis window's
// profile page ("Show graphical"), over the simulated module: its traces on
// the grabbed plot, its controls, the cursors and the printout.

#include "profile_graph_window_fixture.h"

#include "axes/profile_graph_data.h"
#include "axes/windows/profile_graph_printout.h"
#include "axes/windows/profile_graph_window.h"
#include "axes/windows/profile_page.h"
#include "shell/ui/help_topics.h"
#include "recorder/windows/rec_graphic_frm.h"
#include "shell/windows/print_window.h"
#include "support/file_bytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "axes/profile_graph_help.h"
#include "shell/ui/twips.h"

#include <QScreen>
#include <QWhatsThis>

#include <algorithm>
#include <tuple>

#include "plot_image.h"

namespace korvane::test {
namespace {

// Drives the profile graph window as a user would and reads the result back from a grabbed plot,
// from labels and from printed pages. The window tests call showGraphical, which selects the
// profile, presses the button and activates the window; opening also fills the graph record that
// the fixture emptied. Clicks, typed values, keys and mouse events then change the record or the
// view, and the plot is grabbed afterwards because the image is a snapshot. Print tests queue the
// print file and the dialog's answer before the click that needs them.
TEST_F(ProfileGraphWindowTest, ShowGraphicalOpensTheProfilesTraces)
{
    ProfGraphicFrm& graph = showGraphical();
    EXPECT_TRUE(graph.isVisible());
    EXPECT_EQ(graph.Axis, 0);
    EXPECT_EQ(graph.Prof, kProfile);
    EXPECT_EQ(graph.windowTitle(), QStringLiteral("[Axis 1] Hoist: [Profile 1] lift"));
    const axes::ProfileGraphData& r = axes::profileGraphs().record(0, kProfile);
    EXPECT_EQ(r.TimeMax, 20);
    // Traces count from 0 while the window's controls count from 1, so Traces[1] and
    // SetValueTxb(2) are both the velocity. The 70000 thousandths are shown as 70.000.
    EXPECT_EQ(r.Traces[1].FullScale, 70000);
    EXPECT_EQ(r.Traces[1].Caption, QStringLiteral("Velocity"));
    EXPECT_EQ(graph.SetValueTxb(2)->text(), QStringLiteral("70.000"));
    EXPECT_EQ(graph.view().PlotPoints.size(), 3u);

    const QImage image = plotImage(graph);
    // Each trace halfway along its first segment, where a wrong scale, time
    // axis or colour would leave no ink.
    EXPECT_GT(inkNear(image, kVelocityColour, graph.plotPixel(5, velocityPercent(55, 70))), 0);
    EXPECT_GT(inkNear(image, kAngleColour, graph.plotPixel(5, 25)), 0);
    EXPECT_GT(inkNear(image, kTorqueColour, graph.plotPixel(5, 100)), 0);
    // The counter-check: the curve passes 5 ms at 55 * 100 / 70 = 78.6 %, so velocity ink at 30 %
    // would mean the plot is wrong.
    EXPECT_EQ(inkNear(image, kVelocityColour, graph.plotPixel(5, 30)), 0);
}

TEST_F(ProfileGraphWindowTest, ControlsChangeWhatIsDrawn)
{
    // Every case opens the graph again and counts on the velocity trace starting at 100 % of 70
    // RPM. Two clicks then go through ±100 % to off; if the mode of the previous case survived,
    // they would end at 100 %.
    const struct {
        const char* name;
        std::function<void(ProfGraphicFrm&)> act;
        std::optional<double> velocityAt5ms;   // percent; none: no velocity ink in the plot
        const char* label;
        bool panelRowShown;
    } cases[] = {
        {"one click: ±100 %", [](ProfGraphicFrm& g) { g.TraceCkb(2)->click(); }, velocityPercent(55, 70) / 2 + 50,
         "±100%]", true},
        {"two clicks: off", [](ProfGraphicFrm& g) { g.TraceCkb(2)->click(); g.TraceCkb(2)->click(); }, std::nullopt,
         "OFF]", false},
        {"three clicks: 100 % again",
         [](ProfGraphicFrm& g) { for (int i = 0; i < 3; ++i) g.TraceCkb(2)->click(); }, velocityPercent(55, 70),
         "100%]", true},
        {"100 % at 140 RPM",
         [](ProfGraphicFrm& g) { typeInto(g.SetValueTxb(2), QStringLiteral("140")); leave(g.SetValueTxb(2)); },
         velocityPercent(55, 140), "100%]", true},
        {"100 % of 0: the trace has no scale",
         [](ProfGraphicFrm& g) { typeInto(g.SetValueTxb(2), QStringLiteral("0")); leave(g.SetValueTxb(2)); },
         std::nullopt, "100%]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfGraphicFrm& graph = showGraphical();
        c.act(graph);
        const QImage image = plotImage(graph);
        // At 5 ms the curve is at 55 RPM: 78.6 % of 70 RPM, 78.6 / 2 + 50 = 89.3 % on a ±100 %
        // trace, and 39.3 % once 140 RPM is full scale.
        if (c.velocityAt5ms) {
            EXPECT_GT(inkNear(image, kVelocityColour, graph.plotPixel(5, *c.velocityAt5ms)), 0);
        } else {
            EXPECT_EQ(inkIn(image, kVelocityColour, graph.plotRect()), 0);
        }
        EXPECT_GT(inkNear(image, kAngleColour, graph.plotPixel(5, 25)), 0) << "the other traces stay";
        EXPECT_EQ(graph.TraceUnit100Lbl(2)->text(), QString::fromUtf8(c.label));
        // The cursor row depends on the mode and not on the scale: a trace with full scale 0 draws
        // nothing but keeps its row.
        EXPECT_EQ(graph.CursorValueLbl(2)->isVisible(), c.panelRowShown);
    }
}

TEST_F(ProfileGraphWindowTest, ZeroFullScalesAndAnUnbuiltRecordDrawNoScale)
{
    ProfGraphicFrm& graph = showGraphical();
    for (int t = 1; t <= 3; ++t) {
        typeInto(graph.SetValueTxb(t), QStringLiteral("0"));
        leave(graph.SetValueTxb(t));
    }
    QImage image = plotImage(graph);
    for (std::int32_t colour : {kAngleColour, kVelocityColour, kTorqueColour})
        EXPECT_EQ(inkIn(image, colour, graph.plotRect()), 0) << colour;

    // A profile whose record was never built: no time scale, no traces.
    shell::model().WorkspaceAxes[0].Profile[2].Points = threePoints();
    // Going through showGraphical would fill the record, so the profile is chosen on the axis
    // window instead, and the graph picks it up when it is activated again.
    axes::profileGraphs().record(0, 2) = {};
    axisWindow().SelectedProf = 2;
    QEvent activate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&graph, &activate);
    QEvent again(QEvent::WindowActivate);
    QApplication::sendEvent(&graph, &again);
    // Needed because the first profile's scales are all 0 by now: its plot would be just as empty
    // as the one expected below.
    EXPECT_EQ(graph.Prof, 2);
    image = plotImage(graph);
    for (std::int32_t colour : {kAngleColour, kVelocityColour, kTorqueColour})
        EXPECT_EQ(inkIn(image, colour, graph.plotRect()), 0) << colour;
}

TEST_F(ProfileGraphWindowTest, CursorKeysStepThroughTheDrawnPoints)
{
    ProfGraphicFrm& graph = showGraphical();
    // The cases share one window, so each starts from the rows the previous one left. Ctrl moves
    // the first cursor and Alt the second; three steps right from row 0 stop at row 2, the last.
    // Shift makes the step longer: one press takes the first cursor from row 2 to row 0.
    const struct {
        Qt::KeyboardModifiers modifiers;
        int key;
        int times;
        std::array<int, 2> rows;
    } cases[] = {
        {Qt::ControlModifier, Qt::Key_Right, 3, {2, 0}},
        {Qt::AltModifier, Qt::Key_Right, 1, {2, 1}},
        {Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Left, 1, {2, 0}},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left, 1, {0, 0}},
        {Qt::NoModifier, Qt::Key_Right, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < c.times; ++i) {
            // The key goes to a 100 % box and not to the window, so the cursors have to respond
            // even when an edit field gets the key first.
            QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
            QApplication::sendEvent(graph.SetValueTxb(1), &press);
        }
        EXPECT_EQ(graph.view().CursorRow[0], c.rows[0]) << c.modifiers << " " << c.key;
        EXPECT_EQ(graph.view().CursorRow[1], c.rows[1]) << c.modifiers << " " << c.key;
    }
    // With the first cursor on the last row and the second on row 0, the difference is 0 - 20 ms.
    // The labels count the time as 0 and the traces from 1.
    graph.LineCursor(1, 2);
    EXPECT_EQ(graph.CursorValueLbl(0)->text(), QStringLiteral("0.020"));
    EXPECT_EQ(graph.CursorDifValLbl(0)->text(), QStringLiteral("@-0.020"));
    EXPECT_EQ(graph.CursorValueLbl(2)->text(), QStringLiteral("70.000"));
}

TEST_F(ProfileGraphWindowTest, DraggingZoomsAndTheRightButtonReturns)
{
    ProfGraphicFrm& graph = showGraphical();
    // Takes a point in the plot widget's own coordinates and derives the global position from it,
    // so the two agree. A move names no button of its own and reports the held one in buttons.
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), graph.GraphicPbx()->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(graph.GraphicPbx(), &event);
    };
    const QPoint from = graph.plotPixel(5, 80);
    const QPoint to = graph.plotPixel(15, 40);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(graph.zoomed());
    // A pixel rarely falls exactly on a whole unit and the zoom's edges are rounded, hence the
    // tolerance of 1.
    EXPECT_NEAR(graph.view().TimeAxis.Min, 5, 1);
    EXPECT_NEAR(graph.view().TimeAxis.Max, 15, 1);
    EXPECT_NEAR(graph.view().LeftAxis.Min, 40, 1);
    EXPECT_NEAR(graph.view().LeftAxis.Max, 80, 1);
    EXPECT_EQ(graph.view().TimeAxis.Format, QStringLiteral("0.0"));

    mouse(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(graph.zoomed());
    EXPECT_EQ(graph.view().TimeAxis.Max, 20);

    // A click without a move does not zoom.
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(graph.zoomed());
}

TEST_F(ProfileGraphWindowTest, ADoubleClickHidesAndShowsTheCursors)
{
    ProfGraphicFrm& graph = showGraphical();
    graph.LineCursor(1, 1);   // off the plot's edge, at 10 ms
    const QPoint at = graph.plotPixel(10, 50);
    // The first double click hides the panel and the cursor lines, the second brings both back.
    for (const bool shown : {false, true}) {
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), graph.GraphicPbx()->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(graph.GraphicPbx(), &click);
        EXPECT_EQ(graph.CursorPbx()->isVisible(), shown);
        // Colours keep red in the lowest byte, so 0x0000FF is red. A radius of 1 keeps the search
        // close to the line itself.
        EXPECT_EQ(inkNear(plotImage(graph), 0x0000FF, graph.plotPixel(10, 50), 1) > 0, shown) << "the cursor line";
    }
    EXPECT_EQ(hintOver(graph.GraphicPbx()),
              QStringLiteral("(DblClick > Trace)  (Alt + left&right > trace1)  (Ctrl + left&right > trace2)"));
}

// At the window's default size every text is whole: the cursor panel's
// columns leave room for their longest texts, and a 100 % box for its widest value.
TEST_F(ProfileGraphWindowTest, TextsAreWholeAtTheDefaultSizes)
{
    ProfilePoints& points = shell::model().WorkspaceAxes[0].Profile[kProfile].Points;
    // points[3] is row 2 of the table, because the points start at 1 behind the header. The change
    // comes before the window opens, so the graph is built from it. It makes the velocity
    // difference between rows 0 and 2 exactly 1000 RPM, a wide text for its column.
    points[3].Velocity = static_cast<std::int16_t>(points[1].Velocity + 1000);
    ProfGraphicFrm& graph = showGraphical();
    graph.LineCursor(1, 0);
    graph.LineCursor(2, 2);
    ASSERT_EQ(graph.CursorDifValLbl(2)->text(), "@1000.000");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        for (const QLabel* label : {graph.CursorValueLbl(i), graph.CursorDifValLbl(i), graph.CursorUnitLbl(i)})
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        EXPECT_LE(graph.CursorValueLbl(i)->geometry().right(), graph.CursorDifValLbl(i)->x());
        EXPECT_LE(graph.CursorDifValLbl(i)->geometry().right(), graph.CursorUnitLbl(i)->x()) << "the unit does not cover it";
        EXPECT_LE(graph.CursorUnitLbl(i)->geometry().right(), graph.CursorPbx()->width());
    }

    // Anything above 999999.999 is cut to it, so this is the largest positive value a box shows;
    // the loop below measures the same number with a minus sign, which is one character longer.
    QLineEdit* box = graph.SetValueTxb(1);
    box->setFocus();
    typeInto(box, "5000000");
    leave(box);
    ASSERT_EQ(box->text(), "999999.999");
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        QLineEdit* value = graph.SetValueTxb(t);
        // The box's frame and its text margins take 4 pixels on each side.
        EXPECT_LE(value->fontMetrics().horizontalAdvance(QStringLiteral("-999999.999")) + 8, value->width());
        EXPECT_LT(value->geometry().right(), graph.TraceUnit100Lbl(t)->x());
        // Measured with the longer label text whatever the mode shows now, so that a click to ±100
        // % cannot run into the print button.
        EXPECT_LE(graph.TraceUnit100Lbl(t)->x() + graph.TraceUnit100Lbl(t)->fontMetrics().horizontalAdvance("±100%]"),
                  graph.PrintGraphCom()->x());
    }
}

// A trace pass every 250 ms while the window is loaded, none after it closed.
TEST_F(ProfileGraphWindowTest, TheRefreshTimerRunsWhileTheWindowIsLoaded)
{
    ProfGraphicFrm& graph = showGraphical();
    auto* timer = graph.findChild<QTimer*>(QStringLiteral("RefreshTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 250);
    EXPECT_TRUE(timer->isActive());
    // Closing unloads the window but does not destroy it: the pointer to the timer stays valid,
    // and the next opening returns the same object.
    graph.closeWindow();
    EXPECT_FALSE(graph.loaded());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(&showGraphical(), &graph);
    EXPECT_TRUE(timer->isActive()) << "again with the next load";
}

TEST_F(ProfileGraphWindowTest, PrintGraphWritesThePageToPdf)
{
    const QString pdf = QDir(QString::fromStdString(env.root().string())).filePath(QStringLiteral("graph.pdf"));
    script.setPrintFile(pdf);
    ProfGraphicFrm& graph = showGraphical();
    // The answer has to be queued first, as the click runs the dialog and the whole print before
    // it returns.
    script.answerPrintDialog(true);
    graph.PrintGraphCom()->click();
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(script.interactions(shell::Interaction::Kind::PrintDialog).size(), 1u);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts page objects by the character after the name; a plain search for /Type /Page would
    // also match the /Type /Pages node of the page tree.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page>") + bytes.count("/Type /Page "), 1)
        << "one page";
}

TEST_F(ProfileGraphWindowTest, APrintFailureTellsTheUser)
{
    script.setPrintFile(QStringLiteral("/nonexistent-folder/graph.pdf"));
    ProfGraphicFrm& graph = showGraphical();
    script.answerPrintDialog(true);
    graph.PrintGraphCom()->click();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages().front().title, QStringLiteral("Print Graph"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
}

// Print Graph asks for the printer each time; a cancelled dialog prints
// nothing, and a print that failed (a printer set up for no file at all)
// leaves every later print of either graph window working.
TEST_F(ProfileGraphWindowTest, PrintGraphAsksForThePrinterAndAFailedPrintBlocksNoLaterOne)
{
    const QDir dir(QString::fromStdString(env.root().string()));
    const QString graphPdf = dir.filePath(QStringLiteral("graph.pdf"));
    const QString recorderPdf = dir.filePath(QStringLiteral("recorder.pdf"));
    ProfGraphicFrm& graph = showGraphical();
    // The recorder window stands beside the graph with its own state, so the loop can check that a
    // failed graph print does not block the other window's print either.
    recorder::RecorderState recorderState;
    shell::SharedState recorderShared;
    recorder::RecGraphicMemory memory;
    recorder::RecGraphicFrm recorderWindow(recorderState, recorderShared, memory);
    // Clearing first makes the message count start at 0, and clearing at the end lets the caller
    // expect no messages. The ASSERT leaves only this lambda, so the test itself goes on after a
    // failure here.
    const auto failOnce = [&] {
        script.clear();
        script.setPrintFile(QString());
        script.answerPrintDialog(true);
        graph.PrintGraphCom()->click();
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].text, "The profile graph could not be printed.");
        script.clear();
    };
    const auto printedPdf = [](const QString& file) { return fileBytes(file).startsWith("%PDF"); };

    script.setPrintFile(graphPdf);
    script.answerPrintDialog(false);
    graph.PrintGraphCom()->click();
    EXPECT_EQ(script.interactions(shell::Interaction::Kind::PrintDialog).size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(graphPdf)) << "cancelled: nothing printed";
    EXPECT_TRUE(script.messages().empty());

    const struct {
        const char* what;
        bool recorder;
    } cases[] = {{"the profile graph", false}, {"the recorder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failOnce();
        const QString pdf = c.recorder ? recorderPdf : graphPdf;
        // Without this, a file from an earlier print could satisfy the check.
        QFile::remove(pdf);
        script.setPrintFile(pdf);
        script.answerPrintDialog(true);
        if (c.recorder)
            recorderWindow.PrintGraphCom_Click();
        else
            graph.PrintGraphCom()->click();
        EXPECT_TRUE(script.messages().empty());
        EXPECT_TRUE(printedPdf(pdf));
    }

    // After the recorder's print the graph goes where the dialog says, not into the recorder's file.
    script.clear();
    // The recorder's file is kept as bytes and compared at the end: if the graph still printed to
    // the old target, the content would change.
    const QByteArray recorderPage = fileBytes(recorderPdf);
    QFile::remove(graphPdf);
    script.setPrintFile(graphPdf);
    script.answerPrintDialog(true);
    graph.PrintGraphCom()->click();
    EXPECT_EQ(script.interactions(shell::Interaction::Kind::PrintDialog).size(), 1u);
    EXPECT_TRUE(printedPdf(graphPdf));
    EXPECT_EQ(fileBytes(recorderPdf), recorderPage);
}

TEST_F(ProfileGraphWindowTest, ThePrintedPageShowsTheWindowsView)
{
    ProfGraphicFrm& graph = showGraphical();
    graph.TraceCkb(3)->click();
    graph.TraceCkb(3)->click();   // torque off
    graph.LineCursor(1, 1);       // the first cursor off the plot's edge, at 10 ms
    const axes::ProfileGraphData& r = axes::profileGraphs().record(0, kProfile);
    const struct {
        const char* name;
        bool cursors;
    } cases[] = {{"cursors shown", true}, {"cursors hidden", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotImage page(800, 1000);
        // The page position must start at 0, because the plot area lies 1200 twips below it and
        // the rectangle computed here assumes exactly that.
        page.surface().CurrentY = 0;
        axes::PrintProfileGraph(page.surface(), {0, kProfile, r, shell::model().WorkspaceAxes[0].Profile[kProfile].Points,
                                                 QStringLiteral("lift"), graph.view(), c.cursors, QString()});
        // The area: 1500 twips from the left, 1200 below the start, 8500 x 7500.
        const QRect area(qRound(page.surface().width() > 0 ? 1500 / page.surface().pixelWidth() : 0),
                         qRound(1200 / page.surface().pixelHeight()), qRound(8500 / page.surface().pixelWidth()),
                         qRound(7500 / page.surface().pixelHeight()));
        // Three pixels off each side keep whatever is drawn on the area's edge out of the counts.
        const QRect inside = area.adjusted(3, 3, -3, -3);
        EXPECT_GT(page.inkCount(kVelocityColour, inside), 0);
        EXPECT_GT(page.inkCount(kAngleColour, inside), 0);
        EXPECT_EQ(page.inkCount(kTorqueColour, inside), 0) << "a trace that is off has no curve";
        EXPECT_GT(page.inkCount(kTorqueColour, QRect(0, 0, 800, area.top())), 0) << "but its legend line";
        EXPECT_EQ(page.inkCount(0x0000FF, inside) > 0, c.cursors) << "the cursor lines";
    }
}

// Pixels of a design size in twips.
QRect pixelsOf(int left, int top, int width, int height)
{
    return {shell::twipsToPixels(left), shell::twipsToPixels(top), shell::twipsToPixels(width),
            shell::twipsToPixels(height)};
}

TEST_F(ProfileGraphWindowTest, TheWindowLoadsAtItsSizeAndLaysTheControlsOutInTwips)
{
    ProfGraphicFrm& graph = showGraphical();
    // 10950 twips wide and the screen's height less 1815, borders and title bar included.
    const int screenHeight = shell::pixelsToTwips(graph.screen()->geometry().height());
    EXPECT_EQ(graph.pos(), QPoint(0, 0));
    // The constants turn the outer size into the inner one: 120 twips come off the width and 405
    // off the height, title bar included. 10950 wide therefore leaves 10830.
    EXPECT_EQ(graph.size(), QSize(shell::twipsToPixels(10950 - 120), shell::twipsToPixels(screenHeight - 1815 - 405)));
    EXPECT_EQ(graph.GraphicPbx()->geometry(), pixelsOf(600, 1080, 10950 - 1400, screenHeight - 1815 - 2100));
    // The buttons move right only as far as the 100 % boxes' widest texts (in
    // any mode), 60 twips clear of them, push them.
    int textsRight = 0;
    for (int t = 1; t <= 3; ++t)
        for (const QString& text : {QStringLiteral("100%]"), QStringLiteral("±100%]")})
            textsRight = std::max(textsRight, graph.TraceUnit100Lbl(t)->x()
                                                  + graph.TraceUnit100Lbl(t)->fontMetrics().horizontalAdvance(text));
    // Everything is compared in pixels. If the texts end at least 60 twips left of 8640 the shift
    // is 0; if they reach 4 pixels too far, both buttons move 4 pixels right and keep the distance
    // between them.
    const int shift = std::max(0, textsRight + shell::twipsToPixels(60) - shell::twipsToPixels(8640));
    EXPECT_EQ(graph.PrintGraphCom()->geometry(), pixelsOf(8640, 120, 1275, 855).translated(shift, 0));
    EXPECT_EQ(graph.WhatsThisHelpBtn()->geometry(), pixelsOf(9960, 120, 375, 855).translated(shift, 0));
    EXPECT_LE(graph.WhatsThisHelpBtn()->geometry().right(), graph.width()) << "inside the window";
    EXPECT_EQ(graph.WhatsThisHelpBtn()->text(), QStringLiteral("?"));
    EXPECT_EQ(graph.WhatsThisHelpBtn()->toolTip(), QStringLiteral("What's this help"));
    EXPECT_EQ(graph.PrintGraphCom()->toolTip(), QStringLiteral("Print profile"));
    for (int t = 1; t <= 3; ++t) {
        // Only positions are compared, so the size passed is 0. The rows lie 300 twips apart: 120,
        // 420 and 720.
        EXPECT_EQ(graph.TraceCkb(t)->geometry().topLeft(), pixelsOf(3720, 120 + 300 * (t - 1), 0, 0).topLeft()) << t;
        EXPECT_EQ(graph.SetValueTxb(t)->geometry().left(), shell::twipsToPixels(5880)) << t;
        EXPECT_EQ(graph.SetValueTxb(t)->geometry().top(), graph.TraceCkb(t)->geometry().top()) << t;
    }
    // The cursor panel at the top, its left edge on the plot's.
    EXPECT_EQ(graph.CursorPbx()->geometry().topLeft(), QPoint(graph.GraphicPbx()->x(), shell::twipsToPixels(120)));
    EXPECT_LT(graph.CursorPbx()->geometry().bottom(), graph.GraphicPbx()->y());
}

TEST_F(ProfileGraphWindowTest, SmallMinimisedAndRestoredWindowsKeepTheirLayoutAndZoom)
{
    ProfGraphicFrm& graph = showGraphical();
    // The list is built before its first event is sent, so the pixels for press, move and release
    // are all worked out in the same scales.
    auto zoom = [&graph] {
        for (const auto& [type, at, button, buttons] :
             {std::tuple{QEvent::MouseButtonPress, graph.plotPixel(5, 80), Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseMove, graph.plotPixel(15, 40), Qt::NoButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseButtonRelease, graph.plotPixel(15, 40), Qt::LeftButton, Qt::MouseButtons()}}) {
            QMouseEvent event(type, QPointF(at), graph.GraphicPbx()->mapToGlobal(QPointF(at)), button, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(graph.GraphicPbx(), &event);
        }
        ASSERT_TRUE(graph.zoomed());
    };
    // Outer sizes in twips.
    auto resizeTo = [&graph](int width, int height) {
        graph.resize(shell::twipsToPixels(width - 120), shell::twipsToPixels(height - 405));
        QApplication::processEvents();
    };
    resizeTo(9000, 6000);
    const QRect laidOut = pixelsOf(600, 1080, 9000 - 1400, 6000 - 2100);
    // Later cases compare with this rectangle of 7600 by 3900 twips, so the test stops here if the
    // starting layout is wrong.
    ASSERT_EQ(graph.GraphicPbx()->geometry(), laidOut);

    const struct {
        const char* name;
        std::function<void()> act;
        bool layoutKept;
    } cases[] = {
        {"below 3100 high", [&] { resizeTo(9000, 3000); }, true},
        {"below 1500 wide", [&] { resizeTo(1400, 6000); }, true},
        {"minimised and restored, the window system resizing it on the way back",
         [&] {
             const QSize size = graph.size();
             // Events sent by hand stand in for the window system: they report 160 x 30 and then
             // the old size, without resizing the widget themselves. The return to the same size
             // must not count as a new layout, or the zoom would be lost.
             graph.setWindowState(Qt::WindowMinimized);
             QResizeEvent iconised(QSize(160, 30), size);
             QApplication::sendEvent(&graph, &iconised);
             graph.setWindowState(Qt::WindowNoState);
             QResizeEvent restored(size, QSize(160, 30));
             QApplication::sendEvent(&graph, &restored);
         },
         true},
        {"any other size", [&] { resizeTo(8000, 5000); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resize first, then zoom: a new layout drops the zoom, so in the other order there would
        // be nothing left to test after a case that changed the size.
        resizeTo(9000, 6000);
        zoom();
        c.act();
        EXPECT_EQ(graph.zoomed(), c.layoutKept) << "a new layout returns to the full view";
        if (c.layoutKept)
            EXPECT_EQ(graph.GraphicPbx()->geometry(), laidOut);
        else
            EXPECT_EQ(graph.GraphicPbx()->geometry(), pixelsOf(600, 1080, 8000 - 1400, 5000 - 2100));
    }
}

TEST_F(ProfileGraphWindowTest, WhatsThisHelpShowsTheTopicsOfPlotTracesValuesAndCursors)
{
    ProfGraphicFrm& graph = showGraphical();
    // Each control is checked by topic number and by text. The labels inside the cursor panel
    // answer with the panel's topic, and the print button has none, which is topic 0.
    const struct {
        QWidget* control;
        int topic;
    } cases[] = {
        {graph.GraphicPbx(), axes::kHelpProfileGraphPlot},
        {graph.TraceCkb(1), axes::kHelpProfileGraphTraces},
        {graph.TraceCkb(3), axes::kHelpProfileGraphTraces},
        {graph.SetValueTxb(2), axes::kHelpProfileGraphFullScale},
        {graph.CursorPbx(), axes::kHelpProfileGraphCursors},
        {graph.CursorValueLbl(0), axes::kHelpProfileGraphCursors},
        {graph.CursorUnitLbl(3), axes::kHelpProfileGraphCursors},
        {graph.PrintGraphCom(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::helpTopicOf(c.control), c.topic) << c.control->objectName().toStdString();
        EXPECT_EQ(c.control->whatsThis(), axes::ProfileGraphHelpText(c.topic));
    }
    for (int topic = 1200; topic <= 1203; ++topic)
        EXPECT_FALSE(axes::ProfileGraphHelpText(topic).isEmpty()) << topic;
    EXPECT_TRUE(axes::ProfileGraphHelpText(1204).isEmpty());

    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    graph.WhatsThisHelpBtn()->click();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // The mode belongs to the whole application, so it would carry over into later tests if left
    // on.
    QWhatsThis::leaveWhatsThisMode();
}

TEST_F(ProfileGraphWindowTest, CtrlUpAndDownMoveBetweenTheControlsLeftAndRightMoveTheCursor)
{
    ProfGraphicFrm& graph = showGraphical();
    auto press = [&graph](int key, Qt::KeyboardModifiers modifiers) {
        // The key goes to whichever widget has the focus now, so each step starts where the last
        // one left it.
        QWidget* focused = QApplication::focusWidget();
        EXPECT_NE(focused, nullptr);
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(focused, &event);
    };
    graph.SetValueTxb(1)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), graph.SetValueTxb(1));
    // Focus and cursor row both carry over from step to step. Ctrl with Up or Down moves the focus
    // and stops at the last box; Ctrl with Right moves the cursor and leaves the focus; a plain Up
    // does neither.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QWidget* focus;
        int firstCursorRow;
    } steps[] = {
        {Qt::Key_Down, Qt::ControlModifier, graph.SetValueTxb(2), 0},
        {Qt::Key_Down, Qt::ControlModifier, graph.SetValueTxb(3), 0},
        {Qt::Key_Down, Qt::ControlModifier, graph.SetValueTxb(3), 0},   // nothing below
        {Qt::Key_Up, Qt::ControlModifier, graph.SetValueTxb(2), 0},
        {Qt::Key_Right, Qt::ControlModifier, graph.SetValueTxb(2), 1},   // the cursor, not the focus
        {Qt::Key_Up, Qt::ControlModifier, graph.SetValueTxb(1), 1},
        {Qt::Key_Up, Qt::NoModifier, graph.SetValueTxb(1), 1},
    };
    int i = 0;
    for (const auto& s : steps) {
        press(s.key, s.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), s.focus) << "step " << i;
        EXPECT_EQ(graph.view().CursorRow[0], s.firstCursorRow) << "step " << i;
        ++i;
    }
}

TEST(ProfileGraphTitle, NamesAxisAndProfileFromOne)
{
    // Axis 1 and profile 0 are indices; the title adds one to both, giving AX2 and _1. Two spaces
    // separate the name.
    EXPECT_EQ(axes::ProfileGraphTitle(1, 0, QStringLiteral("lift")), QStringLiteral("Profile: AX2_PROF.I_1  lift"));
}

} // namespace
} // namespace korvane::test
