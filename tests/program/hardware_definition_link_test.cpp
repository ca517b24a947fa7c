// The start-up window's "&Hardware definition..." in the composed program:
// the window opens through its load step, which uploads the module's
// definition (object 0x2000 sub 5) over the chain before the window shows,
// and a failed upload shows its messages instead of the window.
#include "composed_program_fixture.h"

#include "comm/parameter_map.h"
#include "databases/type_databases.h"
#include "databases/windows/hardware_definition_window.h"
#include "startup_tuning/windows/startup_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace korvane::test {
namespace {

using sim::vok::SdoFault;

constexpr std::uint16_t DefinitionIndex = 0x2000;
constexpr std::uint8_t DefinitionSub = 5;

class HardwareDefinitionLinkTest : public ComposedProgramTest {
protected:
    void TearDown() override
    {
        comm::installTypeFileDownloads({});
        databases::closeTypeDatabases();
        ComposedProgramTest::TearDown();
    }

    // A Ners module of two axes with a customer and series number of its own,
    // its parameters uploaded as the search does.
    void connectModule()
    {
        connect(ModuleDescription{.model = "Ners", .axes = 2, .options = {"Customer=Plant 7", "Serial=SN-4711"}});
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        ASSERT_NE(shell::shared().DeviceProfile, 0);
    }
    // Extras > "VOK-St&artup...", its status display run once so that the
    // button knows the module; the wire cleared.
    startup_tuning::VOKStartupFrm& openStartupWindow()
    {
        window->menuEntry(QStringLiteral("VOKStartup"))->trigger();
        auto* startup = dynamic_cast<startup_tuning::VOKStartupFrm*>(window->form(shell::FormId::VOKStartupFrm));
        EXPECT_NE(startup, nullptr);
        startup->RefreshTimer_Timer();
        EXPECT_TRUE(startup->HWdefineBtn()->isEnabled());
        chain->clearWire();
        return *startup;
    }
    // The SDO upload requests the adapter sent for the definition file.
    std::size_t definitionUploads()
    {
        std::size_t n = 0;
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && e.frame.id == 0x601 && (e.frame.data[0] & 0xE0) == 0x40
                && (e.frame.data[1] | e.frame.data[2] << 8) == DefinitionIndex && e.frame.data[3] == DefinitionSub)
                ++n;
        return n;
    }
};

TEST_F(HardwareDefinitionLinkTest, TheButtonUploadsTheModulesDefinitionAndTheWindowShowsIt)
{
    connectModule();
    startup_tuning::VOKStartupFrm& startup = openStartupWindow();

    QStringList shown;
    ui.answerDialog([&](QDialog& dialog) {
        auto* w = dynamic_cast<databases::HWdefineFrm*>(&dialog);
        ASSERT_NE(w, nullptr);
        shown << w->ModuleCbo()->currentText();
        for (int box = 0; box < 5; ++box)
            shown << w->Txt(box)->text();
        shown << w->BaudrateCbo()->currentText() << w->AxesCbo()->currentText();
        for (int axis = 0; axis < 3; ++axis)
            shown << w->DriveLbl(axis)->text() << w->MotorLbl(axis)->text();
        shown << (w->SendBtn()->isEnabled() ? "Send enabled" : "Send disabled");
    });
    startup.HWdefineBtn()->click();

    EXPECT_EQ(definitionUploads(), 1u);
    const QStringList expected{"Ners ",     "7",       "2003",       "Plant 7",    "SN-4711", "1",
                               "500 k",     "2",       "NX-5",       "MT-1500",    "NX-10",   "MT-3000",
                               "Changeable", "Changeable", "Send enabled"};
    EXPECT_EQ(shown, expected) << shown.join(" | ").toStdString();
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(HardwareDefinitionLinkTest, AFailedUploadShowsItsMessagesAndNoWindow)
{
    struct Case {
        const char* what;
        std::function<void()> spoil;
        QStringList titles;
    };
    const Case cases[] = {
        {"the module refuses the transfer",
         [this] { setFault(DefinitionIndex, DefinitionSub, {SdoFault::Kind::Abort, {}, 0x06010000}); },
         {"Upload File", "Parameter upload"}},
        {"a date without \"/\"",
         [this] {
             chain->node().withModule([](ServoModule& m) {
                 m.dictionary().find(DefinitionIndex, DefinitionSub)->setText("[Common]\r\nhwcode=1\r\ndate=2003\r\n");
             });
         },
         {"Parameter upload"}},
    };
    connectModule();
    startup_tuning::VOKStartupFrm& startup = openStartupWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        ui.clear();
        chain->clearWire();

        startup.HWdefineBtn()->click();

        EXPECT_EQ(definitionUploads(), 1u);
        QStringList titles;
        for (const shell::MessageRequest& m : ui.messages())
            titles << m.title;
        EXPECT_EQ(titles, c.titles) << titles.join(" | ").toStdString();
        if (!ui.messages().empty()) {
            EXPECT_TRUE(ui.messages().back().text.startsWith("Could not upload Hardware parameters"))
                << ui.messages().back().text.toStdString();
        }
        EXPECT_TRUE(ui.interactions(shell::Interaction::Kind::Dialog).empty()) << "no window";
        clearFaults();
    }
}

} // namespace
} // namespace korvane::test
