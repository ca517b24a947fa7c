#pragma once
// The profile graph window as the user opens it from the axis window's
// profile page ("Show graphical"), over the simulated module, and the pixel
// queries its tests check.

#include "axes_window_fixture.h"
#include "profile_records.h"

#include "axes/profile_graph_data.h"
#include "axes/windows/profile_graph_window.h"
#include "axes/windows/profile_page.h"
#include "shell/windows/print_window.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>

namespace korvane::test {

using axes::ProfGraphicFrm;
using axes::ProfilePage;
using axes::ProfilePoints;

inline constexpr std::int32_t kAngleColour = 0x008000;
inline constexpr std::int32_t kVelocityColour = 0x800000;
inline constexpr std::int32_t kTorqueColour = 0x000080;
inline constexpr int kProfile = 1;

// Pixels of the colour within `radius` of the point.
inline int inkNear(const QImage& image, std::int32_t colour, QPoint at, int radius = 2)
{
    const QRgb wanted = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF).rgb();
    int count = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (image.rect().contains(x, y) && image.pixel(x, y) == wanted)
                ++count;
    return count;
}
inline int inkIn(const QImage& image, std::int32_t colour, const QRect& region)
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

} // namespace korvane::test
