// The main window's status bar at the window's opening size: the status
// text holds the longest text the program writes into it, and no panel moves
// when a panel's text changes.
#include "shell_fixture.h"

#include "monitor/node_state.h"
#include "shell/windows/command_rules.h"
#include "shell/windows/status_panel.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using shell::MainFrm;
using shell::StatusPanel;

class StatusBarTest : public ShellTest {
protected:
    // Where every panel stands across the bar: left edge and width.
    static std::vector<std::pair<int, int>> places(const MainFrm& w)
    {
        QApplication::processEvents();
        std::vector<std::pair<int, int>> out;
        for (const StatusPanel* p : w.statusBar()->findChildren<StatusPanel*>())
            out.emplace_back(p->x(), p->width());
        return out;
    }
    static const QLabel* textOf(const StatusPanel* panel)
    {
        const auto labels = panel->findChildren<QLabel*>();
        for (const QLabel* l : labels)
            if (l->text() == panel->text())
                return l;
        return nullptr;
    }
};

TEST_F(StatusBarTest, TheLongestStatusTextFitsAndNoPanelMovesWhenATextChanges)
{
    MainFrm& w = mainWindow();
    w.SetPanelText(QStringLiteral("Date"), QStringLiteral("15.12.2026"));
    w.SetPanelText(QStringLiteral("Time"), QStringLiteral("00:02"));
    const auto opened = places(w);

    // The bus search's progress, at the default highest node number.
    ASSERT_EQ(shell::shared().Settings.MaxNumOfNodes, 64);
    const QString search = QStringLiteral("Search for connected devices -> 12 ID found of 64 by a maximum of 64 IDs");
    w.SetStatusText(search);
    QApplication::processEvents();
    const QLabel* status = textOf(w.panel(QStringLiteral("Status")));
    ASSERT_NE(status, nullptr);
    EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(search)) << "cut short";
    EXPECT_EQ(places(w), opened);

    // Each panel through the texts the program writes into it.
    struct Case {
        const char* panel;
        QString text;
    };
    std::vector<Case> cases = {
        {"Baudrate", shell::baudratePanelText(1000, 0)}, {"Baudrate", shell::baudratePanelText(20, 3)},
        {"OPMODE", QStringLiteral("No Device: Offline")}, {"OPMODE", QStringLiteral("No Node Guarding by PLC")},
        {"Date", QStringLiteral("01.01.2027")},           {"Time", QStringLiteral("23:59")},
    };
    for (std::uint8_t state : {0, 1, 2, 3, 4, 5, 127})
        cases.push_back({"OPMODE", monitor::nodeStateText(127, state)});
    cases.push_back({"OPMODE", monitor::nodeStateText(1, 5)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        w.SetPanelText(QString::fromLatin1(c.panel), c.text);
        const QLabel* text = textOf(w.panel(QString::fromLatin1(c.panel)));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(places(w), opened);
        EXPECT_GE(text->contentsRect().width(), text->fontMetrics().horizontalAdvance(c.text)) << "cut short";
        EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(search)) << "status cut short";
    }
}

} // namespace
} // namespace korvane::test
