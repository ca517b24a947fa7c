// The windows with a fixed frame (NMT, start-up, communication, digital
// inputs and outputs) opened from the main window's menus while another child
// window is maximised: each opens at its own size and place, whole, with its
// title bar, and the maximised window is restored beside it.
#include "composed_program_fixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <ostream>

namespace korvane::test {
namespace {

struct FixedWindow {
    const char* name;
    QString menuEntry;
    shell::FormId form;
};

void PrintTo(const FixedWindow& row, std::ostream* os) { *os << row.name; }

class MaximisedAreaTest : public ComposedProgramTest, public testing::WithParamInterface<FixedWindow> {
protected:
    QMdiSubWindow* frameOf(shell::FormId id)
    {
        return qobject_cast<QMdiSubWindow*>(window->ensureForm(id).widget()->parentWidget());
    }
    QMdiSubWindow* open(const QString& menuEntry, shell::FormId id)
    {
        window->menuEntry(menuEntry)->trigger();
        QApplication::processEvents();
        return frameOf(id);
    }
};

TEST_P(MaximisedAreaTest, AFixedWindowOpensAtItsOwnSize)
{
    const FixedWindow row = GetParam();
    QMdiArea* area = window->mdiArea();

    // Where and how large it opens in an area where nothing is maximised.
    QMdiSubWindow* fixed = open(row.menuEntry, row.form);
    ASSERT_NE(fixed, nullptr);
    ASSERT_TRUE(fixed->isVisible());
    ASSERT_FALSE(fixed->isMaximized());
    const QRect own = fixed->geometry();
    fixed->close();
    ASSERT_FALSE(fixed->isVisible());

    // The user value window maximised by its maximise button.
    QMdiSubWindow* values = open(shell::MenuUserValues, shell::FormId::UserValueFrm);
    ASSERT_NE(values, nullptr);
    values->showMaximized();
    ASSERT_TRUE(values->isMaximized());

    ASSERT_EQ(open(row.menuEntry, row.form), fixed);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(area->activeSubWindow(), fixed);
    EXPECT_FALSE(fixed->isMaximized());
    EXPECT_EQ(fixed->geometry(), own) << "its own size and place";
    EXPECT_TRUE(area->viewport()->rect().contains(fixed->geometry())) << "whole inside the area";
    EXPECT_FALSE(values->isMaximized()) << "the maximised window is restored";
    EXPECT_TRUE(values->isVisible());

    // Left open behind the user value window, maximised again, and opened
    // from the menu once more: the area maximises the window it activates.
    // (Opened from closed, the communication window's road restores its frame
    // after showing it; only here does it rest on the frame's own rule.)
    area->setActiveSubWindow(values);
    values->showMaximized();
    ASSERT_TRUE(values->isMaximized());
    ASSERT_TRUE(fixed->isVisible());
    ASSERT_EQ(open(row.menuEntry, row.form), fixed);
    EXPECT_EQ(area->activeSubWindow(), fixed);
    EXPECT_FALSE(fixed->isMaximized());
    EXPECT_EQ(fixed->geometry(), own) << "its own size and place";
    EXPECT_FALSE(values->isMaximized()) << "the maximised window is restored";
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MaximisedAreaTest,
    testing::Values(FixedWindow{"OperationalMode", QStringLiteral("OPMODE"), shell::FormId::OPModeFrm},
                    FixedWindow{"Startup", QStringLiteral("VOKStartup"), shell::FormId::VOKStartupFrm},
                    FixedWindow{"Communication", shell::MenuCommunication, shell::FormId::VOKComFrm},
                    FixedWindow{"DigitalInputs", QStringLiteral("NerxModuleMnu(1)"), shell::FormId::DIFrm},
                    FixedWindow{"DigitalOutputs", QStringLiteral("NerxModuleMnu(2)"), shell::FormId::DOFrm}),
    [](const testing::TestParamInfo<FixedWindow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane::test
