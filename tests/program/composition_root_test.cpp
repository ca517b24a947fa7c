// The composition root hands monitoring's actual values to every part that
// fills, shows or stores them: the program's device poll and the upload fill
// them, the module and digital output windows show them, the workspace file
// carries the configuration words.
#include "composed_program_fixture.h"

#include "comm/comm_state.h"
#include "comm/parameter_transfer.h"
#include "comm/windows/transfer_window.h"
#include "monitor/device_poll.h"
#include "parameters/windows/digital_output_window.h"
#include "parameters/windows/module_window.h"
#include "shell/core/option_flags.h"
#include "shell/core/workspace_file.h"
#include "shell/windows/main_window.h"
#include "sim/module/object_dictionary.h"
#include "support/file_bytes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using shell::FormId;

class CompositionRootTest : public ComposedProgramTest {
protected:
    template <class Form>
    Form& open(FormId id)
    {
        window->ShowForm(id, false);
        auto* form = dynamic_cast<Form*>(window->form(id));
        EXPECT_NE(form, nullptr);
        return *form;
    }
};

TEST_F(CompositionRootTest, TheActualValuesTheProgramReadsReachTheWindowsAndTheWorkspaceFile)
{
    connect();
    shell::model().DeviceComm.NodeID = 1;
    constexpr std::uint32_t outputWord = 0x40000010u;   // output 1: Invert and bit 4
    chain->node().withModule([&](ServoModule& m) { m.dictionary().find(0x2007, 2)->setNumber(outputWord); });

    comm::UploadAllParameters();
    monitor::DevicePoll& poll = monitor::devicePoll();
    ASSERT_EQ(&shell::monitorServices(), &poll);
    do
        poll.PollDevice(true);
    while (poll.PollCounter() != 0);   // up to a slow pass, which reads the words
    ASSERT_TRUE(shell::shared().Online);
    ASSERT_NE(shell::shared().DeviceProfile, 0);

    auto& module = open<parameters::NerxModuleFrm>(FormId::NerxModuleFrm);
    auto& outputs = open<parameters::DOFrm>(FormId::DOFrm);
    window->RefreshMonitor();
    EXPECT_EQ(module.SetParamLbl(1)->text(), QStringLiteral("3.08")) << "the upload's DSP version";
    EXPECT_EQ(module.SetParamLbl(2)->text(), QStringLiteral("Korvane").leftJustified(16));
    EXPECT_TRUE(outputs.DOChk(1, 4)->isChecked()) << "the poll's configuration word";
    EXPECT_FALSE(outputs.DOChk(1, 3)->isChecked());
    EXPECT_TRUE(outputs.DOinvChk(1)->isChecked());

    const QString path = QString::fromStdString((env.root() / "root.vok").string());
    ASSERT_TRUE(shell::WriteWorkspaceFile(path).ok);
    const std::string text = fileBytes(path).toStdString();
    EXPECT_NE(text.find("[DigitalOut]\r\nValue0=4\r\nValue1=0\r\nValue2=1073741840\r\n"), std::string::npos)
        << text;
}

// A program started anew (as each walk of the random walk does in one
// process) starts from no actual values: what the former run read of its
// module must not show, nor steer what the new run does before its first poll.
TEST_F(CompositionRootTest, AProgramStartedAgainKeepsNothingTheFormerRunRead)
{
    connect();
    shell::model().DeviceComm.NodeID = 1;
    chain->node().withModule([&](ServoModule& m) { m.dictionary().find(0x2007, 2)->setNumber(0x40000010u); });
    comm::UploadAllParameters();
    monitor::DevicePoll& poll = monitor::devicePoll();
    do
        poll.PollDevice(true);
    while (poll.PollCounter() != 0);
    ASSERT_TRUE(open<parameters::DOFrm>(FormId::DOFrm).DOChk(1, 4)->isChecked()) << "the poll's configuration word";

    TearDown();
    SetUp();
    auto& outputs = open<parameters::DOFrm>(FormId::DOFrm);
    window->RefreshMonitor();
    EXPECT_FALSE(outputs.DOChk(1, 4)->isChecked()) << "nothing read yet in this run";
    EXPECT_FALSE(outputs.DOinvChk(1)->isChecked());
}

// Extras > Transfer opens the real project transfer window, whose "Backup
// Directory" names the folder a backup goes to: with none chosen, the
// program's current folder.
TEST_F(CompositionRootTest, TheTransferMenuShowsTheFolderABackupGoesTo)
{
    connect();
    shell::model().WorkspaceComm.NodeID = 1;
    shell::model().DeviceComm.NodeID = 1;
    monitor::devicePoll().PollDevice(true);
    ASSERT_TRUE(shell::shared().Online);
    shell::shared().Settings.OptionMasks.OptionFlags |= shell::OptionStandardTransfer;
    window->RefreshMonitor();   // a display tick: the connected device enables Transfer
    comm::commState().TransferFrm.BackupPath.clear();
    ASSERT_TRUE(window->menuEntry(shell::MenuTransfer)->isEnabled());
    window->menuEntry(shell::MenuTransfer)->trigger();
    QApplication::processEvents();
    auto* transfer = dynamic_cast<comm::TransferFrm*>(window->form(FormId::TransferFrm));
    ASSERT_NE(transfer, nullptr) << "the transfer window is the real one";
    auto* backup = transfer->findChild<QLineEdit*>(QStringLiteral("BackupPathTxt"));
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(backup->text(), QDir::currentPath() + QLatin1Char('/'));
}

} // namespace
} // namespace korvane::test
