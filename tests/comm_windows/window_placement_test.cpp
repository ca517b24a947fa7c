// Where the main window opens the communication setup, the NMT window and the
// project list: each at its own point of the main window's client area.
#include "comm/windows/comm_install.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "shell/windows/main_window.h"
#include "support/test_environment.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace korvane::test {
namespace {

using shell::FormId;

class WindowPlacementTest : public IsolatedTest {
protected:
    // What the user sees move: a child window's frame, or the window itself.
    static QWidget& frameOf(QWidget& window)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget());
        return sub ? *static_cast<QWidget*>(sub) : window;
    }
    static QPoint screenPos(QWidget& window)
    {
        QWidget& frame = frameOf(window);
        return frame.isWindow() ? frame.pos() : frame.parentWidget()->mapToGlobal(frame.pos());
    }

    void SetUp() override
    {
        shell::resetProgramState();
        shell::resetNeighbourServices();
        comm::installComm(comm::commState(), shell::model(), shell::shared());
    }
    void TearDown() override
    {
        shell::MainFrm::destroyInstance();
        for (FormId id : {FormId::ComFrm, FormId::OPModeFrm, FormId::TransferFrm})
            shell::installFormFactory(id, {});
        shell::resetNeighbourServices();
    }
};

TEST_F(WindowPlacementTest, EachWindowLoadsAtItsPointOfTheClientArea)
{
    struct Case {
        FormId id;
        QPoint offset;   // from the client area's top left corner, in pixels
    };
    const Case cases[] = {
        {FormId::ComFrm, {0, 0}},
        {FormId::OPModeFrm, {655, 0}},      // 9825 twips across
        {FormId::TransferFrm, {0, 207}},    // 3100 twips down
    };
    shell::MainFrm& main = shell::MainFrm::instance();
    main.move(140, 90);
    main.show();
    const QPoint client = main.mdiArea()->viewport()->mapToGlobal(QPoint(0, 0));
    ASSERT_NE(client, QPoint(0, 0)) << "the client area lies below the bars, off the screen's corner";

    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        main.ShowForm(c.id);
        QWidget& window = *main.form(c.id)->widget();
        ASSERT_TRUE(window.isVisible());
        EXPECT_EQ(screenPos(window), client + c.offset);

        // Moved by the user, the window stays where it is while it is open...
        QWidget& frame = frameOf(window);
        frame.move(frame.pos() + QPoint(30, 40));
        main.ShowForm(c.id);
        EXPECT_EQ(screenPos(window), client + c.offset + QPoint(30, 40));
        // ...and the next loading puts it back.
        window.close();
        main.ShowForm(c.id);
        EXPECT_EQ(screenPos(window), client + c.offset);
    }
}

// The communication setup and NMT windows are child windows of the main
// window: they live in its client area and move with it.
TEST_F(WindowPlacementTest, SetupAndNmtWindowsAreChildWindows)
{
    shell::MainFrm& main = shell::MainFrm::instance();
    main.move(140, 90);
    main.show();
    for (FormId id : {FormId::ComFrm, FormId::OPModeFrm}) {
        SCOPED_TRACE(static_cast<int>(id));
        main.ShowForm(id);
        QWidget& window = *main.form(id)->widget();
        auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget());
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(main.mdiArea()->subWindowList().contains(sub));
        EXPECT_FALSE(window.isWindow());
        EXPECT_EQ(window.window(), &main);
        EXPECT_EQ(main.mdiArea()->activeSubWindow(), sub) << "shown with the focus";

        const QPoint before = screenPos(window);
        main.move(main.pos() + QPoint(25, 35));
        EXPECT_EQ(screenPos(window), before + QPoint(25, 35));
        main.move(main.pos() - QPoint(25, 35));

        window.close();
        EXPECT_FALSE(sub->isVisible()) << "closing the window closes its frame";
    }

    // Each activation of the NMT window, now a child window, clears its check box.
    main.ShowForm(FormId::OPModeFrm);
    main.ShowForm(FormId::ComFrm);
    QWidget& nmt = *main.form(FormId::OPModeFrm)->widget();
    auto* allNodes = nmt.findChild<QCheckBox*>("AllNodeChk");
    allNodes->setChecked(true);
    main.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(nmt.parentWidget()));
    EXPECT_FALSE(allNodes->isChecked());
}

// The NMT window is a small window of buttons: like the other small child
// windows its frame has neither a minimise nor a maximise button.
TEST_F(WindowPlacementTest, TheNmtWindowsFrameHasNoMinimiseOrMaximiseButton)
{
    shell::MainFrm& main = shell::MainFrm::instance();
    main.show();
    main.ShowForm(FormId::OPModeFrm);
    auto* sub = qobject_cast<QMdiSubWindow*>(main.form(FormId::OPModeFrm)->widget()->parentWidget());
    ASSERT_NE(sub, nullptr);
    const Qt::WindowFlags flags = sub->windowFlags();
    // A frame nobody customised carries every button.
    ASSERT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
}

} // namespace
} // namespace korvane::test
