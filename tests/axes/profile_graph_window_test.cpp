// The profile graph window as the user opens it from the axis window's
// profile page ("Show graphical"), over the simulated module: its traces on
// the grabbed plot, its controls, the cursors and the printout.

#include "axes_window_fixture.h"
#include "profile_records.h"

#include "axes/profile_graph_data.h"
#include "axes/windows/profile_graph_printout.h"
#include "axes/windows/profile_graph_window.h"
#include "axes/windows/profile_page.h"
#include "shell/windows/print_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "plot_image.h"

namespace korvane::test {
namespace {

using axes::ProfGraphicFrm;
using axes::ProfilePage;
using axes::ProfilePoints;

constexpr std::int32_t kAngleColour = 0x008000;
constexpr std::int32_t kVelocityColour = 0x800000;
constexpr std::int32_t kTorqueColour = 0x000080;
constexpr int kProfile = 1;

// Pixels of the colour within `radius` of the point.
int inkNear(const QImage& image, std::int32_t colour, QPoint at, int radius = 2)
{
    const QRgb wanted = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF).rgb();
    int count = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.rect().contains(x, y) && image.pixel(x, y) == wanted)
                ++count;
    return count;
}
int inkIn(const QImage& image, std::int32_t colour, const QRect& region)
{
    const QPoint centre = region.center();
    return inkNear(image, colour, centre, std::max(region.width(), region.height()) / 2);
}

class ProfileGraphWindowTest : public AxesWindowTest {
protected:
    void SetUp() override
    {
        AxesWindowTest::SetUp();
        connectModule();
        shell::model().WorkspaceAxes[0].Profile[kProfile].Points = threePoints();
        shell::model().WorkspaceAxes[0].Profile[kProfile].Name = QStringLiteral("lift");
        shell::model().WorkspaceAxes[0].Desc = QStringLiteral("Hoist");
        axes::profileGraphs().record(0, kProfile) = {};
    }
    void TearDown() override
    {
        // The print window keeps the printer and its file between jobs.
        shell::PrintFrm::destroyInstance();
        AxesWindowTest::TearDown();
    }

    // The axis window's profile page on the profile, then "Show graphical".
    ProfGraphicFrm& showGraphical()
    {
        axes::NerxAxesFrm& w = openAxis(0);
        w.SSTab1()->setCurrentIndex(axes::NerxAxesFrm::ProfilePage);
        ProfilePage& page = *w.profilePage();
        page.ProfilesCbo()->setCurrentIndex(kProfile);
        page.ProfilesCbo_Click();
        EXPECT_TRUE(page.ProfileBtn(ProfilePage::ShowGraph)->isEnabled());
        page.ProfileBtn(ProfilePage::ShowGraph)->click();
        ProfGraphicFrm* graph = page.graphWindow();
        EXPECT_NE(graph, nullptr);
        QApplication::processEvents();
        if (!graph->windowActive()) {
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(graph, &activate);
        }
        return *graph;
    }
    static QImage plotImage(ProfGraphicFrm& graph) { return graph.GraphicPbx()->grab().toImage(); }
    static double velocityPercent(double rpm, double fullScaleRpm) { return rpm * 100 / fullScaleRpm; }
};

TEST_F(ProfileGraphWindowTest, ShowGraphicalOpensTheProfilesTraces)
{
    ProfGraphicFrm& graph = showGraphical();
    EXPECT_TRUE(graph.isVisible());
    EXPECT_EQ(graph.Axis, 0);
    EXPECT_EQ(graph.Prof, kProfile);
    EXPECT_EQ(graph.windowTitle(), QStringLiteral("[Axis 1] Hoist: [Profile 1] lift"));
    const axes::ProfileGraphData& r = axes::profileGraphs().record(0, kProfile);
    EXPECT_EQ(r.TimeMax, 20);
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
    EXPECT_EQ(inkNear(image, kVelocityColour, graph.plotPixel(5, 30)), 0);
}

TEST_F(ProfileGraphWindowTest, ControlsChangeWhatIsDrawn)
{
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
        if (c.velocityAt5ms) {
            EXPECT_GT(inkNear(image, kVelocityColour, graph.plotPixel(5, *c.velocityAt5ms)), 0);
        } else {
            EXPECT_EQ(inkIn(image, kVelocityColour, graph.plotRect()), 0);
        }
        EXPECT_GT(inkNear(image, kAngleColour, graph.plotPixel(5, 25)), 0) << "the other traces stay";
        EXPECT_EQ(graph.TraceUnit100Lbl(2)->text(), QString::fromUtf8(c.label));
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
    axes::profileGraphs().record(0, 2) = {};
    axisWindow().SelectedProf = 2;
    QEvent activate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&graph, &activate);
    QEvent again(QEvent::WindowActivate);
    QApplication::sendEvent(&graph, &again);
    EXPECT_EQ(graph.Prof, 2);
    image = plotImage(graph);
    for (std::int32_t colour : {kAngleColour, kVelocityColour, kTorqueColour})
        EXPECT_EQ(inkIn(image, colour, graph.plotRect()), 0) << colour;
}

TEST_F(ProfileGraphWindowTest, CursorKeysStepThroughTheDrawnPoints)
{
    ProfGraphicFrm& graph = showGraphical();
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
            QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
            QApplication::sendEvent(graph.SetValueTxb(1), &press);
        }
        EXPECT_EQ(graph.view().CursorRow[0], c.rows[0]) << c.modifiers << " " << c.key;
        EXPECT_EQ(graph.view().CursorRow[1], c.rows[1]) << c.modifiers << " " << c.key;
    }
    graph.LineCursor(1, 2);
    EXPECT_EQ(graph.CursorValueLbl(0)->text(), QStringLiteral("0.020"));
    EXPECT_EQ(graph.CursorDifValLbl(0)->text(), QStringLiteral("@-0.020"));
    EXPECT_EQ(graph.CursorValueLbl(2)->text(), QStringLiteral("70.000"));
}

TEST_F(ProfileGraphWindowTest, DraggingZoomsAndTheRightButtonReturns)
{
    ProfGraphicFrm& graph = showGraphical();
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
    for (const bool shown : {false, true}) {
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), graph.GraphicPbx()->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(graph.GraphicPbx(), &click);
        EXPECT_EQ(graph.CursorPbx()->isVisible(), shown);
        EXPECT_EQ(inkNear(plotImage(graph), 0x0000FF, graph.plotPixel(10, 50), 1) > 0, shown) << "the cursor line";
    }
    EXPECT_EQ(hintOver(graph.GraphicPbx()),
              QStringLiteral("(DblClick > Trace)  (Alt + left&right > trace1)  (Ctrl + left&right > trace2)"));
}

TEST_F(ProfileGraphWindowTest, PrintGraphWritesThePageToPdf)
{
    const QString pdf = QDir(QString::fromStdString(env.root().string())).filePath(QStringLiteral("graph.pdf"));
    script.setPrintFile(pdf);
    ProfGraphicFrm& graph = showGraphical();
    graph.PrintGraphCom()->click();
    EXPECT_TRUE(script.messages().empty());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page>") + bytes.count("/Type /Page "), 1)
        << "one page";
}

TEST_F(ProfileGraphWindowTest, APrintFailureTellsTheUser)
{
    script.setPrintFile(QStringLiteral("/nonexistent-folder/graph.pdf"));
    ProfGraphicFrm& graph = showGraphical();
    graph.PrintGraphCom()->click();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages().front().title, QStringLiteral("Print Graph"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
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
        page.surface().CurrentY = 0;
        axes::PrintProfileGraph(page.surface(), {0, kProfile, r, shell::model().WorkspaceAxes[0].Profile[kProfile].Points,
                                                 QStringLiteral("lift"), graph.view(), c.cursors});
        // The area: 1500 twips from the left, 1200 below the start, 8500 x 7500.
        const QRect area(qRound(page.surface().width() > 0 ? 1500 / page.surface().pixelWidth() : 0),
                         qRound(1200 / page.surface().pixelHeight()), qRound(8500 / page.surface().pixelWidth()),
                         qRound(7500 / page.surface().pixelHeight()));
        const QRect inside = area.adjusted(3, 3, -3, -3);
        EXPECT_GT(page.inkCount(kVelocityColour, inside), 0);
        EXPECT_GT(page.inkCount(kAngleColour, inside), 0);
        EXPECT_EQ(page.inkCount(kTorqueColour, inside), 0) << "a trace that is off has no curve";
        EXPECT_GT(page.inkCount(kTorqueColour, QRect(0, 0, 800, area.top())), 0) << "but its legend line";
        EXPECT_EQ(page.inkCount(0x0000FF, inside) > 0, c.cursors) << "the cursor lines";
    }
}

TEST(ProfileGraphTitle, NamesAxisAndProfileFromOne)
{
    EXPECT_EQ(axes::ProfileGraphTitle(1, 0, QStringLiteral("lift")), QStringLiteral("Profile: AX2_PROF.I_1  lift"));
}

} // namespace
} // namespace korvane::test
