#include "chain_fixture.h"
#include "node_open_counter.h"

#include "shell/forms/stand_in_forms.h"
#include "shell/ui/choice_combo_box.h"
#include "comm/com_setup.h"
#include "comm/windows/com_setup_window.h"
#include "comm/windows/comm_install.h"
#include "comm/windows/nmt_command_window.h"
#include "shell/core/program_state.h"
#include "comm/node_probe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace korvane::test {
namespace {

class ComSetupTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        comm::commState().ComFrm = {500, 0};
        shell::shared().CanPortWord = 0x0005;
        comm::adapter().CanBaudIndex = 2;
    }
    void TearDown() override
    {
        opens.reset();
        CommChainTest::TearDown();
    }
    // Node 5 at 500 kbit/s on the bus; the program has not opened the adapter.
    void offline()
    {
        build({{{.node = 5}}});
        opens = std::make_unique<NodeOpenCounter>();
    }
    static void key(QWidget* target, int code)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // The user drops the list down and clicks entry `index`.
    static void pick(shell::ChoiceComboBox* box, int index)
    {
        box->showPopup();
        box->setCurrentIndex(index);
        box->hidePopup();
        emit box->activated(index);
    }

    std::unique_ptr<NodeOpenCounter> opens;
};

TEST_F(ComSetupTest, TakingABitRateOfflineSetsTheValuesAndOpensNothing)
{
    offline();
    comm::ComFrm w;
    pick(w.CANBaudrateCbo(), 4);
    const shell::SharedState& s = shell::shared();
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 125);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 4);
    EXPECT_TRUE(s.WorkspaceChanged);
    EXPECT_FALSE(s.Online);
    EXPECT_EQ(opens->opens(), 0);
    EXPECT_FALSE(NodeOpenCounter::nodeOpen());
    EXPECT_TRUE(chain->wire().empty());
    EXPECT_EQ(comm::BaudratePanelText(), QStringLiteral("125 kBaud on LPT1"));
}

TEST_F(ComSetupTest, OnlyAChoiceTheUserMakesInTheDroppedListIsTaken)
{
    offline();
    comm::ComFrm w;
    shell::ChoiceComboBox* box = w.CANBaudrateCbo();
    ASSERT_EQ(box->currentIndex(), 2);

    // Arrow key in the closed list: the selection moves, nothing is taken.
    key(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 3);
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 500);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 2);
    // A change by the program takes nothing either.
    box->setCurrentIndex(6);
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 500);
    EXPECT_FALSE(shell::shared().WorkspaceChanged);

    // Dropped down, moved with the arrows and Enter: taken.
    box->showPopup();
    QAbstractItemView* popup = box->view();
    popup->setCurrentIndex(box->model()->index(1, 0));
    key(popup, Qt::Key_Return);
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 800);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 1);

    // The same value again does not mark the workspace.
    shell::shared().WorkspaceChanged = false;
    pick(box, 1);
    EXPECT_FALSE(shell::shared().WorkspaceChanged);
}

TEST_F(ComSetupTest, PortKeepsTheNodeByteOfThePortWord)
{
    offline();
    comm::ComFrm w;
    pick(w.CANPortCbo(), 2);
    EXPECT_EQ(shell::shared().CanPortWord, 0x0205);
    EXPECT_EQ(comm::commState().ComFrm.Port, 2);
    EXPECT_TRUE(shell::shared().WorkspaceChanged);
    EXPECT_EQ(comm::BaudratePanelText(), QStringLiteral("500 kBaud on LPT3"));
    EXPECT_EQ(comm::TakePort(0), QStringLiteral("500 kBaud on LPT1"));
    EXPECT_EQ(shell::shared().CanPortWord, 0x0005);
}

TEST_F(ComSetupTest, OnlineTheAdapterIsReopenedAndTheDeviceCheckedAgain)
{
    connect({.node = 5, .bitRate = 500});
    shell::model().DeviceComm.NodeID = 5;   // the device image was read from it
    shell::shared().CanPortWord = 0x0005;
    opens = std::make_unique<NodeOpenCounter>();
    comm::ComFrm w;

    chain->clearWire();
    pick(w.CANBaudrateCbo(), 2);   // the module's own rate
    EXPECT_EQ(opens->opens(), 1);
    EXPECT_TRUE(shell::shared().Online);
    EXPECT_EQ(chain->sentCount(0x605, 0x40), 1u) << "the device check reads the device type";
    EXPECT_EQ(chain->adapterRates(), std::vector<double>{500e3});

    chain->clearWire();
    pick(w.CANBaudrateCbo(), 4);   // nobody talks 125 kbit/s here
    EXPECT_EQ(opens->opens(), 2);
    EXPECT_EQ(chain->adapterRates(), std::vector<double>{125e3});
    EXPECT_EQ(chain->receivedCount(), 0u);
    EXPECT_FALSE(shell::shared().Online);

    // Not online now, but the adapter is open: the right rate again reopens
    // it there and the device answers.
    chain->clearWire();
    pick(w.CANBaudrateCbo(), 2);
    EXPECT_EQ(opens->opens(), 3);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 2);
    EXPECT_EQ(chain->adapterRates(), std::vector<double>{500e3});
    EXPECT_GT(chain->receivedCount(), 0u);
    EXPECT_TRUE(shell::shared().Online);
}

// After a rate no device answers at has cleared Online, a new rate or port
// still goes to the adapter while it is open: the adapter must send at what
// the panel shows. Ticked Offline, or with the adapter closed, nothing opens.
struct Reopening {
    const char* name;
    bool port;   // the port list, else the bit-rate list
    int entry;
    bool offline;   // Offline ticked first
    bool closed;    // the adapter closed first
    int opens;      // node openings the choice makes
    std::vector<double> rates;   // the bit rates offered after the choice
    bool online;
};

void PrintTo(const Reopening& row, std::ostream* os) { *os << row.name; }

class ComSetupReopenTest : public ComSetupTest, public testing::WithParamInterface<Reopening> {};

TEST_P(ComSetupReopenTest, TheAdapterSendsAtTheChosenRateAndPort)
{
    const Reopening row = GetParam();
    connect({.node = 5, .bitRate = 500});
    shell::model().DeviceComm.NodeID = 5;
    comm::ComFrm w;
    pick(w.CANBaudrateCbo(), comm::BaudEntryOf(250));
    ASSERT_FALSE(shell::shared().Online) << "nobody talks 250 kbit/s here";
    if (row.offline)
        shell::shared().Settings.Offline = 1;
    if (row.closed)
        comm::CloseCan();
    opens = std::make_unique<NodeOpenCounter>();
    chain->clearWire();

    pick(row.port ? w.CANPortCbo() : w.CANBaudrateCbo(), row.entry);

    EXPECT_EQ(opens->opens(), row.opens);
    EXPECT_EQ(chain->adapterRates(), row.rates) << "the adapter no longer sends at 250 kbit/s on LPT1";
    EXPECT_EQ(shell::shared().Online, row.online);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ComSetupReopenTest,
    testing::Values(Reopening{"TheBusRateAgain", false, 2, false, false, 1, {500e3}, true},
                    Reopening{"APortWithoutAdapter", true, 1, false, false, 1, {}, false},
                    Reopening{"OfflineTicked", false, 2, true, false, 0, {}, false},
                    Reopening{"AdapterClosed", false, 2, false, true, 0, {}, false}),
    [](const testing::TestParamInfo<Reopening>& info) { return std::string(info.param.name); });

TEST_F(ComSetupTest, LoadingSelectsTheChosenValuesAndEnablesTheChangeButtonByRule)
{
    struct Case {
        std::int32_t profile;
        std::int32_t options;
        bool enabled;
    };
    const Case cases[] = {
        {0, shell::OptionIdChange, false},
        {100, shell::OptionIdChange, true},
        {100, 0, false},
        {101, shell::OptionIdChange | shell::OptionAutoConnect, true},
    };
    for (const Case& c : cases) {
        shell::shared().DeviceProfile = c.profile;
        shell::shared().Settings.OptionMasks.OptionFlags = c.options;
        comm::ComFrm w;
        EXPECT_EQ(w.ChangeParamBtn()->isEnabled(), c.enabled) << c.profile << " " << c.options;
    }

    comm::commState().ComFrm.Baudrate = 333;
    comm::commState().ComFrm.Port = 3;
    comm::ComFrm w;
    EXPECT_EQ(w.CANBaudrateCbo()->currentIndex(), -1);
    EXPECT_EQ(w.CANPortCbo()->currentText(), QStringLiteral("LPT 4"));
    EXPECT_FALSE(shell::shared().WorkspaceChanged);
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 333);

    w.show();
    EXPECT_TRUE(w.Active());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.Active());
    EXPECT_FALSE(w.isVisible());
}

TEST(ComSetupTable, EntriesFollowTheBitTimingTable)
{
    const char* texts[] = {"1000 k", "800 k", "500 k", "250 k", "125 k", "50 k", "20 k", "10 k"};
    const int rates[] = {1000, 800, 500, 250, 125, 50, 20, 10};
    for (int i = 0; i < comm::BaudEntryCount; ++i) {
        EXPECT_EQ(comm::BaudEntryText(i), QString::fromLatin1(texts[i]));
        EXPECT_EQ(comm::BaudEntryRate(i), rates[i]);
        EXPECT_EQ(comm::BaudEntryOf(rates[i]), i);
    }
    EXPECT_EQ(comm::BaudEntryOf(333), -1);
}

} // namespace
} // namespace korvane::test

namespace korvane::test {
namespace {

TEST(DialogForms, TheMainWindowCreatesTheRealWindows)
{
    comm::installComm(comm::commState(), shell::model(), shell::shared());
    const auto setup = shell::createForm(shell::FormId::ComFrm);
    const auto nmt = shell::createForm(shell::FormId::OPModeFrm);
    EXPECT_EQ(setup->widget()->objectName(), QStringLiteral("ComFrm"));
    EXPECT_NE(dynamic_cast<comm::ComFrm*>(setup.get()), nullptr);
    EXPECT_NE(dynamic_cast<comm::OPModeFrm*>(nmt.get()), nullptr);
    shell::installFormFactory(shell::FormId::ComFrm, {});
    shell::installFormFactory(shell::FormId::OPModeFrm, {});
}

} // namespace
} // namespace korvane::test
