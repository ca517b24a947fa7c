// An open Communication Setup shows the bit rate and port the program has
// chosen, whoever wrote them last: the user at 125 k where nothing answers,
// then F7's rate detection, File > Load or File > New. Showing them takes
// nothing: no reopening, no changed workspace.
#include "composed_program_fixture.h"

#include "comm/com_setup.h"
#include "comm/windows/com_setup_window.h"
#include "shell/core/workspace_file.h"
#include "shell/ui/choice_combo_box.h"
#include "shell/windows/status_panel.h"

#include <QTemporaryDir>

#include <ostream>

namespace korvane::test {
namespace {

enum class Writer { Receive, FileLoad, FileNew };

struct Row {
    const char* name;
    Writer writer;
    const char* rate;   // what the list shows afterwards
    const char* port;
    const char* panel;
    bool online;
    bool changed;   // the workspace marked changed: by a Receive's upload, never by the showing
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ComSetupDisplayTest : public ComposedProgramTest, public testing::WithParamInterface<Row> {
protected:
    comm::ComFrm& comSetup() { return static_cast<comm::ComFrm&>(*window->form(shell::FormId::ComFrm)); }
    // The user drops the list down and clicks entry `index`.
    static void pick(shell::ChoiceComboBox* box, int index)
    {
        box->showPopup();
        box->setCurrentIndex(index);
        box->hidePopup();
        emit box->activated(index);
    }
};

TEST_P(ComSetupDisplayTest, TheOpenWindowShowsTheRateInUse)
{
    const Row row = GetParam();
    build({{{.node = 1, .bitRate = 500}}});
    shell::model().WorkspaceComm.NodeID = 1;
    shell::shared().Settings.Offline = 0;
    QTemporaryDir folder;
    const QString workspace = folder.filePath(QStringLiteral("w.vok"));
    comm::commState().ComFrm = {250, 2};
    ASSERT_TRUE(shell::WriteWorkspaceFile(workspace).ok);
    comm::commState().ComFrm = {500, 0};

    window->menuEntry(QStringLiteral("ComSetup"))->trigger();   // Ctrl+F2
    comm::ComFrm& setup = comSetup();
    ASSERT_TRUE(setup.isVisible());
    pick(setup.CANBaudrateCbo(), comm::BaudEntryOf(125));
    ASSERT_EQ(comm::commState().ComFrm.Baudrate, 125);
    ASSERT_FALSE(shell::shared().Online) << "nothing answers at 125 k";
    ASSERT_EQ(setup.CANBaudrateCbo()->currentText(), QStringLiteral("125 k"));
    shell::shared().WorkspaceChanged = false;
    const std::int16_t baudIndex = comm::adapter().CanBaudIndex;

    switch (row.writer) {
    case Writer::Receive:
        window->menuEntry(shell::MenuReceive)->trigger();   // F7
        break;
    case Writer::FileLoad:
        ui.answerFile(workspace);
        window->menuEntry(shell::MenuFileLoad)->trigger();
        EXPECT_EQ(comm::adapter().CanBaudIndex, baudIndex) << "a load leaves the adapter where it is";
        break;
    case Writer::FileNew:
        window->menuEntry(shell::MenuFileNew)->trigger();
        EXPECT_EQ(comm::adapter().CanBaudIndex, baudIndex) << "a new workspace leaves the adapter where it is";
        break;
    }

    EXPECT_EQ(shell::shared().Online, row.online);
    EXPECT_EQ(setup.CANBaudrateCbo()->currentText(), QString::fromLatin1(row.rate));
    EXPECT_EQ(setup.CANPortCbo()->currentText(), QString::fromLatin1(row.port));
    EXPECT_EQ(window->panel(QStringLiteral("Baudrate"))->text(), QString::fromLatin1(row.panel));
    EXPECT_EQ(shell::shared().WorkspaceChanged, row.changed) << "showing the rate is no choice";
    chain->clearWire();

    // Ctrl+F2 brings the window back as it is.
    window->menuEntry(QStringLiteral("ComSetup"))->trigger();
    EXPECT_TRUE(setup.isVisible());
    EXPECT_EQ(setup.CANBaudrateCbo()->currentText(), QString::fromLatin1(row.rate));
    EXPECT_EQ(setup.CANPortCbo()->currentText(), QString::fromLatin1(row.port));
    EXPECT_TRUE(chain->adapterRates().empty()) << "nothing reopened the adapter";
    EXPECT_EQ(shell::shared().WorkspaceChanged, row.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ComSetupDisplayTest,
    testing::Values(Row{"RateDetection", Writer::Receive, "500 k", "LPT 1", "500 kBaud on LPT1", true, true},
                    Row{"FileLoad", Writer::FileLoad, "250 k", "LPT 3", "250 kBaud on LPT3", false, false},
                    Row{"FileNew", Writer::FileNew, "1000 k", "LPT 1", "1000 kBaud on LPT1", false, false}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane::test
