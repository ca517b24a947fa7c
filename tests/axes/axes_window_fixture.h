#pragma once
// The axis window as the program runs it: the main window (offscreen) opens
// the real window from its axis menu; the program's device poll, display
// refresh and type databases work over the simulated chain to one module,
// whose parameters are uploaded and copied into the workspace.

#include "monitor_chain_fixture.h"

#include "axes/windows/axes_install.h"
#include "axes/windows/axes_window.h"
#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "databases/databases_install.h"
#include "databases/type_databases.h"
#include "monitor/configuration_word_reads.h"
#include "monitor/display_refresh.h"
#include "shell/core/program_state.h"
#include "shell/core/text_tables.h"
#include "shell/windows/status_panel.h"
#include "support/typed_keys.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <functional>
#include <string>
#include <vector>

namespace korvane::test {

class AxesWindowTest : public MonitorChainTest {
protected:
    void SetUp() override
    {
        MonitorChainTest::SetUp();
        shell::InitErrorTexts();
        axes::installAxisWindows(actual(), shell::model(), shell::shared());
        monitor::installDisplayRefresh(actual(), shell::model(), shell::shared());
        monitor::configurationWordReads().forget();
        databases::installTypeDatabases(shell::model(), shell::shared());
        host.realFileDownloads = true;
        window->show();
    }
    void TearDown() override
    {
        shell::shared().AutoPhaseAxis = 0;
        shell::installDisplayRefresh(nullptr);
        monitor::configurationWordReads().forget();
        comm::installTypeFileDownloads({});
        databases::closeTypeDatabases();
        MonitorChainTest::TearDown();
    }

    // Connected to a module with these settings, its parameters in the workspace.
    void connectModule(std::vector<std::string> options = {})
    {
        ModuleDescription module;
        module.options = std::move(options);
        attach(module);
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        ASSERT_NE(shell::shared().DeviceProfile, 0);
        ASSERT_TRUE(errors().empty());
    }

    // The window opened from the main window's axis menu (entry n shows axis n).
    axes::NerxAxesFrm& openAxis(int n = 0)
    {
        window->OpenAxisFromMenu(n);
        return axisWindow();
    }
    // The window shown without the menu (which opens it only for a module with axes).
    axes::NerxAxesFrm& showAxisWindow()
    {
        window->ShowForm(shell::FormId::NerxAxesFrm, true);
        return axisWindow();
    }
    axes::NerxAxesFrm& axisWindow()
    {
        auto* form = dynamic_cast<axes::NerxAxesFrm*>(window->form(shell::FormId::NerxAxesFrm));
        EXPECT_NE(form, nullptr) << "the axis window is the real one";
        return *form;
    }

    QString hintOver(QWidget* control)
    {
        window->panel("Status")->setText(QString());
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &move);
        return window->panel("Status")->text();
    }

    // Working passes up to and including the next slow pass, which reads the
    // status words, then one tick of the display refresh.
    void slowPassAndRefresh()
    {
        do
            poll.PollDevice(true);
        while (poll.PollCounter() != 0);
        window->RefreshMonitor();
    }
    // The main loop and the display timer until `done` holds; false when it
    // never did within the hang guard.
    bool runUntil(const std::function<bool()>& done)
    {
        for (int pass = 0; pass < 3000; ++pass) {
            if (done())
                return true;
            pollAfterInterval();
            window->RefreshMonitor();
        }
        return done();
    }
};

} // namespace korvane::test
