#include "database_chain_fixture.h"

#include "comm/com_setup.h"
#include "comm/node_probe.h"
#include "databases/windows/hardware_definition_window.h"
#include "shell/forms/stand_in_forms.h"
#include "shell/ui/window_services.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace korvane::test {
namespace {

using databases::HWdefineFrm;

// The main window's part in a Send: its status panel and the communication
// window's search, which finds the rate, probes the workspace node and uploads.
class SearchingWindowServices final : public shell::WindowServices {
public:
    void SetStatusText(const QString& text) override { statuses << text; }
    void ShowBaudrate() override {}
    void SetBaudrateText(const QString&) override {}
    void SetNodeStateText(const QString&, bool) override {}
    void SearchDevice(bool silent) override
    {
        // The flag is recorded on each call, so a test can check both how often the search ran and
        // that it ran silently.
        searches << silent;
        foundRate = comm::DetectBaudrate();
        shell::SharedState& s = shell::shared();
        s.Online = !comm::ProbeNode(static_cast<std::int16_t>(shell::model().WorkspaceComm.NodeID)).isEmpty();
        if (s.Online && comm::OpenCan())
            comm::UploadAllParameters();
    }
    QMdiArea* mdiArea() const override { return nullptr; }
    shell::SubsystemForm& ensureForm(shell::FormId id) override
    {
        auto& slot = forms[static_cast<std::size_t>(id)];
        if (!slot)
            slot = shell::createForm(id);
        return *slot;
    }
    void ShowForm(shell::FormId id, bool) override { ensureForm(id).widget()->show(); }
    QString savePath() const override { return QStringLiteral("NoName"); }

    std::array<std::unique_ptr<shell::SubsystemForm>, shell::kFormIdCount> forms;
    QStringList statuses;
    QList<bool> searches;
    std::int16_t foundRate = -1;
};

class HardwareDefinitionWindowTest : public DatabaseChainTest {
protected:
    void SetUp() override
    {
        DatabaseChainTest::SetUp();
        shell::shared().NodeState = 127;
        shell::installWindowServices(&services);
    }
    void TearDown() override
    {
        // The installed pointer leads to a member of this fixture, so it is taken back before the
        // fixture ends.
        shell::installWindowServices(nullptr);
        DatabaseChainTest::TearDown();
    }
    static void typeAndLeave(QLineEdit* box, const QString& text)
    {
        // setText alone does not count as typing, so the box is entered and left with focus
        // events. sendEvent delivers them at once, and the corrected text is there when the
        // function returns.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(box, &in);
        box->setText(text);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }
    static void chooseEntry(QComboBox* list, int index)
    {
        // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the
        // signal is sent by hand, with the index already in place.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    SearchingWindowServices services;
};

TEST_F(HardwareDefinitionWindowTest, SendIsEnabledOnlyForADefinitionThatMayBeSent)
{
    QString file = odText(0x2000, 5);
    // Without its hwcode line the file reads as module code -99, no type set, which leaves the
    // list without a selection and Send disabled.
    file.remove(QRegularExpression(QStringLiteral("hwcode=[^\r\n]*\r\n")));
    setModuleFile(5, file.toStdString());

    HWdefineFrm window(comm::nodeList(), shell::model(), shell::shared());
    ASSERT_TRUE(window.Form_Load());
    window.show();
    EXPECT_EQ(window.Txt(4)->text(), "1");
    EXPECT_EQ(window.BaudrateCbo()->currentText(), comm::BaudEntryText(2));
    EXPECT_EQ(window.AxesCbo()->currentText(), "3");
    EXPECT_EQ(window.MotorLbl(1)->text(), "MT-3000");
    EXPECT_EQ(window.ModuleCbo()->currentIndex(), -1);
    EXPECT_FALSE(window.SendBtn()->isEnabled()) << "no module type";

    chooseEntry(window.ModuleCbo(), 0);   // "Nerx on PC" may be chosen while no type is set
    EXPECT_EQ(window.definition().ModuleCode, 0);
    EXPECT_TRUE(window.SendBtn()->isEnabled());
    EXPECT_FALSE(window.ModuleCbo()->isEnabled()) << "that module type is fixed";

    struct Case {
        int box;
        const char* typed;
        const char* shown;
    };
    // The cases run on one window in turn. Each value is corrected when its box is left, 60 to
    // week 52 or 200 to node 127, so Send stays enabled throughout.
    const Case cases[] = {{0, "60", "52"}, {0, "0", "1"}, {1, "1850", "1900"}, {4, "200", "127"}, {4, "", "1"}, {2, " Plant ", " Plant "}};
    for (const Case& c : cases) {
        typeAndLeave(window.Txt(c.box), c.typed);
        EXPECT_EQ(window.Txt(c.box)->text(), c.shown) << c.box << " " << c.typed;
        EXPECT_TRUE(window.SendBtn()->isEnabled());
    }

    window.DriveBtn(4)->click();   // Clr of axis 2
    EXPECT_EQ(window.DriveLbl(1)->text(), "Changeable");
    // Clearing gives the workspace axis the type the device reported, while the label shows the
    // emptied definition.
    EXPECT_EQ(shell::model().WorkspaceAxes[1].PowerSectionDriveType, shell::model().DeviceAxes[1].PowerSectionDriveType);

    // The answer has to be registered before the click, because the click opens the picker and the
    // lines after it already read the result.
    ui.answerDialog([](QDialog& picker) {
        auto* list = picker.findChild<QComboBox*>("MotorDBCbo");
        list->setCurrentIndex(list->findText("MT-4500"));
        picker.findChild<QPushButton*>("Btn3")->click();
    });
    window.MotorBtn(0)->click();
    EXPECT_EQ(window.MotorLbl(0)->text(), "MT-4500");
    EXPECT_EQ(shell::model().WorkspaceAxes[0].MotorType, "MT-4500");
}

TEST_F(HardwareDefinitionWindowTest, SendFromTheWindowFollowsTheModuleToItsNewNodeAndRate)
{
    HWdefineFrm window(comm::nodeList(), shell::model(), shell::shared());
    ASSERT_TRUE(window.Form_Load());
    window.show();
    ASSERT_TRUE(window.SendBtn()->isEnabled());
    typeAndLeave(window.Txt(4), "9");
    chooseEntry(window.BaudrateCbo(), 4);   // 125 kbit/s
    chain->clearWire();

    // The click runs the whole Send, reset and search included, so the results can be checked
    // right after it.
    window.SendBtn()->click();

    EXPECT_TRUE(ui.messages().empty()) << messageTexts().join(" | ").toStdString();
    EXPECT_FALSE(window.isVisible()) << "Send closes the window";
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(module->nodeId(), 9);
    EXPECT_EQ(module->bitRateIndex(), 4);
    EXPECT_TRUE(odText(0x2000, 5).contains("node_id=-9\r\n"));
    EXPECT_EQ(services.searches, QList<bool>{true});
    EXPECT_EQ(services.foundRate, 125);
    EXPECT_TRUE(shell::shared().Online);
    EXPECT_EQ(shell::model().DeviceComm.NodeID, 9);
    // value() gives an empty text for a missing index, so too few status texts fail the comparison
    // and do not end the run. Index 3 is the last of the four steps.
    EXPECT_EQ(services.statuses.value(0), "Reset Node (That can take some seconds)");
    EXPECT_EQ(services.statuses.value(3), "Actualize all data");
}

TEST_F(HardwareDefinitionWindowTest, WithoutAKnownDeviceTheWindowIsNotShown)
{
    // Profile 0 means that no device is known, so loading fails and the user gets the message
    // alone; the scripted interface has no dialog on record.
    shell::shared().DeviceProfile = 0;
    databases::OpenHardwareDefinition(comm::nodeList(), shell::model(), shell::shared(), nullptr);
    EXPECT_EQ(messageTexts(), QStringList{"Could not upload Hardware parameters"});
    EXPECT_TRUE(ui.interactions(shell::Interaction::Kind::Dialog).empty());
}

} // namespace
} // namespace korvane::test
