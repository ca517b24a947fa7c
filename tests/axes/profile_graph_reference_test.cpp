// The profile graph window and its printed page, rendered and compared with
// the reference images in tests/axes/reference/ (see reference_image.h for
// the tolerance and how to refresh them on purpose).

#include "profile_graph_window_fixture.h"
#include "support/reference_image.h"

#include "axes/windows/profile_graph_printout.h"
#include "recorder/graph_print.h"

#include <QCheckBox>
#include <QDateTime>
#include <QPainter>

namespace korvane::test {
namespace {

// Four points over 200 ms: the angle rising to a turn, the velocity up to
// 1000 RPM and back to 200, the torque stepping down and up (15 Nm scale).
ProfilePoints referencePoints()
{
    ProfilePoints points;
    points.renew(5);
    points[0] = {65536, 100, 0, 150, 0};
    points[1] = {0, 0, 1, 8000, 0};
    points[2] = {16384, 1000, 2, 16000, 40};
    points[3] = {40960, 600, 3, -8000, 120};
    points[4] = {65536, 200, 4, 4000, 200};
    points[5] = {};   // spare
    return points;
}

class ProfileGraphReferenceTest : public ProfileGraphWindowTest {
protected:
    void SetUp() override
    {
        UseReferenceFonts();
        ProfileGraphWindowTest::SetUp();
        shell::model().WorkspaceAxes[0].Profile[kProfile].Points = referencePoints();
    }

    // The window at a fixed size with the cursors on the second and the last point.
    ProfGraphicFrm& shownGraph()
    {
        ProfGraphicFrm& graph = showGraphical();
        graph.resize(722, 460);
        QApplication::processEvents();
        graph.LineCursor(1, 1);
        graph.LineCursor(2, 3);
        return graph;
    }
};

TEST_F(ProfileGraphReferenceTest, TheWindow)
{
    ProfGraphicFrm& graph = shownGraph();
    ExpectMatchesReference(graph.grab().toImage(), QStringLiteral("profile_graph_window"));
}

TEST_F(ProfileGraphReferenceTest, TheWindowZoomedWithTheVelocityFromMinusToPlus100)
{
    ProfGraphicFrm& graph = shownGraph();
    graph.TraceCkb(2)->click();   // ±100 %
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), graph.GraphicPbx()->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(graph.GraphicPbx(), &event);
    };
    mouse(QEvent::MouseButtonPress, graph.plotPixel(30, 90), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, graph.plotPixel(150, 20), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, graph.plotPixel(150, 20), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(graph.zoomed());
    ExpectMatchesReference(graph.grab().toImage(), QStringLiteral("profile_graph_window_zoomed"));
}

// The right axis writes its last value after the time axis's last one, over
// its top: the last digit of "200" must still reach as high as the first.
TEST_F(ProfileGraphReferenceTest, TheLastTimeValueIsWholeBesideTheRightAxisValue)
{
    ProfGraphicFrm& graph = shownGraph();
    const QImage window = graph.grab().toImage();
    const QPoint corner = graph.GraphicPbx()->mapTo(&graph, graph.plotPixel(200, 0));
    // Below the right axis's "-100", which ends above corner.y() + 5.
    const QRect cell(corner.x() - 25, corner.y() + 5, 51, 16);
    QRect ink;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (window.rect().contains(x, y) && qGray(window.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isNull()) << "the value under the plot's right end";
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, corner.x(), 2) << "centred on the last grid line";
    const auto topRow = [&](int left, int right) {
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = left; x <= right; ++x)
                if (qGray(window.pixel(x, y)) < 128)
                    return y;
        return -1;
    };
    const int third = ink.width() / 3;
    EXPECT_EQ(topRow(ink.right() - third + 1, ink.right()), topRow(ink.left(), ink.left() + third - 1));
}

// The page as the printer gets it, through the same surface onto an image of
// A4 at 96 dots per inch, with a fixed date and workspace.
QImage printedPage(const ProfGraphicFrm& graph, bool cursors)
{
    QImage page(794, 1123, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    recorder::PlotSurface printer(painter);
    recorder::PrintGraphHeader(printer, axes::ProfileGraphTitle(0, kProfile, QStringLiteral("lift")),
                               QStringLiteral("ws1.VOK"), QStringLiteral("1"), QStringLiteral("/w/ws1"),
                               QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    axes::PrintProfileGraph(printer, {0, kProfile, axes::profileGraphs().record(0, kProfile),
                                      shell::model().WorkspaceAxes[0].Profile[kProfile].Points,
                                      QStringLiteral("lift"), graph.view(), cursors, QString()});
    painter.end();
    return page;
}

TEST_F(ProfileGraphReferenceTest, ThePrintedPage)
{
    ProfGraphicFrm& graph = shownGraph();
    ExpectMatchesReference(printedPage(graph, true), QStringLiteral("profile_graph_page"));
    graph.TraceCkb(3)->click();   // torque ±100 %
    graph.TraceCkb(3)->click();   // off
    ExpectMatchesReference(printedPage(graph, false), QStringLiteral("profile_graph_page_no_cursors"));
}

} // namespace
} // namespace korvane::test
