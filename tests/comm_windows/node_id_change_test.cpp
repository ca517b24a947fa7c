/*
 * These tests run the dialog that changes a module's node-ID and bit rate against a simulated
 * module chain. The fixture connects the workspace to node 5, showing the dialog starts its search
 * for devices, and OK writes object 0x100B, resets the node and moves the adapter, the workspace
 * and the node list to the new values. Results are checked in three places: the frames on the
 * wire, the program's shared state and the simulated module itself. A hook that runs while the
 * program processes events lets a test act in the middle of a search or a wait.
 */
#include "chain_fixture.h"
#include "node_open_counter.h"

#include "comm/windows/com_setup_window.h"
#include "comm/node_id_change.h"
#include "comm/windows/node_id_change_window.h"
#include "comm/node_list.h"
#include "comm/node_probe.h"
#include "shell/ui/scripted_ui.h"
#include "shell/windows/main_window.h"
#include "shell/windows/status_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace korvane::test {
namespace {

class NodeIdChangeTest : public CommChainTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so that the settings below are not overwritten by its own
        // setup.
        CommChainTest::SetUp();
        // Limits the search to IDs 1 to 8, which keeps it short; a module meant to be found needs
        // an ID in that range.
        shell::shared().Settings.MaxNumOfNodes = 8;
        // 127 is the CANopen state pre-operational. The dialog closes at once in another state, as
        // the test with state 5 shows.
        shell::shared().NodeState = 127;
        comm::commState().ComFrm.Baudrate = 500;
    }
    void TearDown() override
    {
        shell::MainFrm::destroyInstance();
        // The counter takes its table out of the library's path while the library is still loaded,
        // so it has to go before the base teardown. Resetting is harmless in tests that never
        // created one.
        opens.reset();
        CommChainTest::TearDown();
    }
    // The workspace connected to node 5 at 500 kbit/s; further modules at
    // `others`, at the same rate.
    void connectNode5(std::vector<int> others = {})
    {
        // Node 5 is the first module, the others follow in the order given. All share one bit
        // rate, since modules with different rates cannot talk on the same bus.
        ChainDescription d{{{.node = 5, .bitRate = 500}}};
        for (int node : others)
            d.modules.push_back({.node = node, .bitRate = 500});
        connect(d);
        shell::model().DeviceComm.NodeID = 5;
        shell::model().DeviceComm.DeviceName = QStringLiteral("Nerx servo module");
        // Created only after connecting, so the opens of the connection itself are not counted and
        // a test starts from zero.
        opens = std::make_unique<NodeOpenCounter>();
    }
    // Shows the dialog and lets its activation run.
    void open(comm::ChangeIDFrm& w)
    {
        // Stands in for the device search that follows a successful change; the tests only count
        // how often it is asked for. A test that needs its own callback must set it after this
        // call.
        w.setSearchDevice([this] { ++searches; });
        w.show();
        // The search runs inside this call, so when it returns the dialog has either finished
        // searching or closed.
        QCoreApplication::processEvents();
    }
    // SDO downloads of object 0x100B sub 0 with their 32-bit value.
    std::vector<std::uint32_t> idWrites()
    {
        std::vector<std::uint32_t> values;
        for (const WireEntry& f : chain->wire()) {
            const auto& d = f.frame.data;
            // 0x600 plus the node-ID is the identifier of an SDO request, so masking with 0x780
            // accepts every node. The top three bits of the first byte are 001 for the start of a
            // download. The index follows with its low byte first, hence 0x0B before 0x10, and
            // then the subindex.
            if (f.fromAdapter && (f.frame.id & 0x780) == 0x600 && (d[0] & 0xE0) == 0x20 && d[1] == 0x0B
                && d[2] == 0x10 && d[3] == 0)
                values.push_back(d[4] | d[5] << 8 | d[6] << 16 | std::uint32_t(d[7]) << 24);
        }
        return values;
    }

    // The two ways of ending a search share one body; byClose picks the window's close over the
    // Abort button.
    void stopSearchAtNode10(bool byClose);

    shell::ScriptedUi ui;
    int searches = 0;
    std::unique_ptr<NodeOpenCounter> opens;
};

// The full path of a successful change, from the search through the write and the reset to the
// module answering under its new ID and rate.
TEST_F(NodeIdChangeTest, Node5At500BecomesNode7At125)
{
    connectNode5();
    comm::ChangeIDFrm w;
    open(w);

    const comm::NodeList& list = comm::nodeList();
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(list.entry(5).startsWith(QStringLiteral("005 ")));
    EXPECT_FALSE(list.entry(5).contains(QChar(0))) << "the probe's padding is not listed";
    EXPECT_EQ(list.entry(5), list.entry(5).trimmed());
    EXPECT_TRUE(list.listed(5));
    // Sampled IDs within the searched range at which no module answers.
    for (int id : {1, 4, 6, 8})
        EXPECT_FALSE(list.listed(id)) << id;
    EXPECT_EQ(w.MessageLbl()->text(), QStringLiteral("Choose new NODE-ID and Baudrate"));
    EXPECT_EQ(w.StatusPBar()->value(), 100);
    EXPECT_TRUE(w.CANBaudrateCbo()->isEnabled());
    // Index 2 of the rate list is 500 kbit/s, the rate at which the chain was built.
    EXPECT_EQ(w.CANBaudrateCbo()->currentIndex(), 2);
    EXPECT_TRUE(w.OkBtn()->isEnabled());
    EXPECT_FALSE(w.SearchActive());
    EXPECT_EQ(comm::adapter().CanNodeId, 5);

    w.NoTxt()->setText(QStringLiteral("7"));
    w.CANBaudrateCbo()->setCurrentIndex(4);
    // Drops the frames of the search, so that the counts below cover the OK click alone.
    chain->clearWire();
    w.OkBtn()->click();

    // The written value holds the rate index in the second byte and the node-ID in the lowest:
    // index 4 and node 7 give 0x0407.
    EXPECT_EQ(idWrites(), std::vector<std::uint32_t>{0x0407});
    // Identifier 0 carries NMT commands, and 0x81 is the node reset. The module takes on the new
    // values with it, so exactly one must follow the write.
    EXPECT_EQ(chain->sentCount(0x000, 0x81), 1u);
    const std::vector<WireEntry> wire = chain->wire();
    const auto nmt = std::find_if(wire.begin(), wire.end(),
                                  [](const WireEntry& f) { return f.fromAdapter && f.frame.id == 0; });
    ASSERT_NE(nmt, wire.end());
    EXPECT_EQ(nmt->frame.data[1], 5);   // the reset goes to the old node-ID

    EXPECT_EQ(comm::adapter().CanNodeId, 7);
    EXPECT_EQ(comm::adapter().CanBaudIndex, 4);
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 125);
    EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 7);
    EXPECT_EQ(shell::model().DeviceComm.NodeID, 7);
    EXPECT_FALSE(list.listed(5));
    EXPECT_TRUE(list.entry(5).isEmpty());
    EXPECT_TRUE(list.listed(7));
    // The new entry is built from the node number, padded to three digits, and the device name of
    // the workspace.
    EXPECT_EQ(list.entry(7), QStringLiteral("007 Nerx servo module"));
    EXPECT_EQ(searches, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);

    // The module itself now lives at node 7 and 125 kbit/s.
    ASSERT_TRUE(comm::OpenCan());
    EXPECT_FALSE(comm::ProbeNode(7).isEmpty());
    EXPECT_EQ(chain->module().nodeId(), 7);
    EXPECT_EQ(chain->module().bitRateIndex(), 4);
}

TEST_F(NodeIdChangeTest, TwoModulesLockTheRateAndATakenIdIsRefused)
{
    connectNode5({8});   // the last ID searched: the adapter must come back to node 5
    comm::ChangeIDFrm w;
    open(w);
    EXPECT_EQ(comm::nodeList().count(), 2);
    // With a second module present the rate is locked: changing it for one module would cut that
    // one off from the rest of the bus.
    EXPECT_FALSE(w.CANBaudrateCbo()->isEnabled());
    EXPECT_EQ(comm::adapter().CanNodeId, 5);
    EXPECT_TRUE(comm::adapter().CanAdapterOpen);
    EXPECT_TRUE(NodeOpenCounter::nodeOpen());

    // Cleared once for both attempts below. The refused ID must leave no write, so the counts at
    // the end belong to the second attempt.
    chain->clearWire();
    w.NoTxt()->setText(QStringLiteral("8"));
    w.OkBtn()->click();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Node-ID already exists!"));
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Node-ID Error"));
    EXPECT_TRUE(idWrites().empty());
    EXPECT_TRUE(w.isVisible());

    // Its own ID is no conflict: written with the rate shown, the node reset.
    w.NoTxt()->setText(QStringLiteral("5"));
    w.OkBtn()->click();
    // Rate index 2 and node 5, thus 0x0205: an unchanged ID is still written in full.
    EXPECT_EQ(idWrites(), std::vector<std::uint32_t>{0x0205});
    EXPECT_EQ(chain->sentCount(0x000, 0x81), 1u);
    // 0x605 is the SDO request to node 5, and 0x23 starts an expedited download of four bytes. The
    // search ended on node 8, so a write sent without going back would have used 0x608.
    EXPECT_EQ(chain->sentCount(0x605, 0x23), 1u) << "written to node 5, not to node 8";
    EXPECT_TRUE(comm::nodeList().listed(5));
}

TEST_F(NodeIdChangeTest, NodeNotPreOperationalClosesWithoutTouchingTheBus)
{
    connectNode5();
    chain->clearWire();
    // 5 is the CANopen state operational. It is set before the dialog opens, because the check
    // happens on activation, ahead of the search.
    shell::shared().NodeState = 5;
    comm::ChangeIDFrm w;
    open(w);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Select Pre-Operational Mode "));
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(ui.messages()[0].icon, shell::MsgIcon::Information);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(chain->wire().empty());
    // Neither an open nor a close: the dialog gives up before it touches the adapter.
    EXPECT_EQ(opens->opens(), 0);
    EXPECT_EQ(opens->closes(), 0);
}

TEST_F(NodeIdChangeTest, RefusedWriteKeepsEverythingAndTheDialogOpen)
{
    connectNode5();
    // The dialog still opens and gets as far as the write, so the refusal tested here comes from
    // the module and not from the dialog's own state check.
    comm::SendNmtCommand(0);   // operational: the module refuses 0x100B
    comm::ChangeIDFrm w;
    open(w);
    w.NoTxt()->setText(QStringLiteral("7"));
    chain->clearWire();
    w.OkBtn()->click();
    // One attempt only; the refused write is not repeated.
    EXPECT_EQ(idWrites().size(), 1u);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Could not change ID and Baudrate!"));
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("CANopen SDO-Communication"));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back().Kind, shell::SdoErrorWrite);
    EXPECT_EQ(errors().back().ObjectKey, comm::NodeIdBaudKey);
    // Without a successful write there must be no reset, and the adapter, the workspace and the
    // list stay on node 5.
    EXPECT_EQ(chain->sentCount(0x000, 0x81), 0u);
    EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 5);
    EXPECT_EQ(comm::adapter().CanNodeId, 5);
    EXPECT_TRUE(comm::nodeList().listed(5));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(searches, 0);
    EXPECT_EQ(chain->module().nodeId(), 5);
    EXPECT_EQ(chain->module().bitRateIndex(), 2);
}

// Stops the search of IDs 1..20 while node 10, which answers, is probed.
void NodeIdChangeTest::stopSearchAtNode10(bool byClose)
{
    // Twenty IDs leave 11 to 20 unsearched when the search stops at 10.
    shell::shared().Settings.MaxNumOfNodes = 20;
    connectNode5({10});
    comm::NodeList& list = comm::nodeList();
    // An entry beyond the stopping point. It must survive, because a stopped search may only
    // change the IDs it has reached.
    list.add(15, QStringLiteral("from before"));

    comm::ChangeIDFrm w;
    chain->clearWire();
    host.onEvents = [&] {
        // The adapter's node tells which ID is being probed. The hook also runs outside the
        // search, so both conditions are needed.
        if (comm::adapter().CanNodeId == 10 && w.SearchActive()) {
            if (byClose)
                w.close();
            else
                w.AbortBtn()->click();
            EXPECT_TRUE(w.isVisible());   // not before the probe has ended
        }
    };
    open(w);
    // The hook refers to locals of this function, so it must not stay installed after they are
    // gone.
    host.onEvents = nullptr;
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(list.listed(10));
    EXPECT_TRUE(list.listed(15));
    EXPECT_EQ(list.entry(15), QStringLiteral("015 from before"));
    // The probe of node 10 left the adapter on it; the workspace node is back.
    EXPECT_EQ(comm::adapter().CanNodeId, 5);
    EXPECT_TRUE(comm::adapter().CanAdapterOpen);
    EXPECT_TRUE(NodeOpenCounter::nodeOpen());
    // 0x60A is 0x600 + 10: node 10 was really asked before the search ended.
    EXPECT_GT(chain->sentCount(0x60A), 0u);
    for (const WireEntry& f : chain->wire()) {
        const std::uint32_t node = f.frame.id & 0x7F;
        // The low seven bits of an identifier are the node. Identifiers whose function bits are 0
        // belong to NMT, which is not a probe, and are left out.
        EXPECT_FALSE(f.fromAdapter && node > 10 && (f.frame.id & 0x780) != 0) << "node " << node << " was probed";
    }
    chain->clearWire();
    std::int32_t type = 0;
    // The key holds index 0x1000 with subindex 0 in its low byte. A successful read shows that the
    // adapter works again, beyond its stored settings being right.
    EXPECT_EQ(comm::ReadSdoValue(0x100000, type, 0.5), 0);
    EXPECT_EQ(chain->sentCount(0x605, 0x40), 1u) << "the adapter talks to node 5 again";
}

TEST_F(NodeIdChangeTest, AbortDuringTheSearchStopsAfterTheProbeAndReopensForTheWorkspaceNode)
{
    stopSearchAtNode10(false);
}

TEST_F(NodeIdChangeTest, CloseBoxDuringTheSearchStopsAfterTheProbeAndReopensForTheWorkspaceNode)
{
    stopSearchAtNode10(true);
}

TEST_F(NodeIdChangeTest, StatusPanelFollowsTheSearchAndTheMouse)
{
    connectNode5();
    shell::MainFrm& main = shell::MainFrm::instance();
    QStringList during;
    // Keeps each change of the status text once. The hook runs many times with the same text, and
    // comparing with the last entry drops the repeats but keeps their order.
    host.onEvents = [&] {
        const QString text = main.panel(QStringLiteral("Status"))->text();
        if (during.isEmpty() || during.back() != text)
            during << text;
    };
    comm::ChangeIDFrm w;
    open(w);
    host.onEvents = nullptr;
    ASSERT_TRUE(w.isVisible());
    // Node 5 counts as found once its own probe is over, hence 1 found at ID 5 of 8.
    EXPECT_TRUE(during.contains(QStringLiteral("Search for connected devices -> 1 ID found of 5 by a maximum of 8 IDs")));
    EXPECT_EQ(main.panel(QStringLiteral("Status"))->text(),
              QStringLiteral("Search for connected devices finished.  1 device(s) found"));
    EXPECT_EQ(main.panel(QStringLiteral("Baudrate"))->text(), QStringLiteral("500 kBaud on LPT1"));

    // The pointer moves over the dialog as the window system reports it.
    const auto moveTo = [&](QPoint inDialog) {
        QMouseEvent move(QEvent::MouseMove, inDialog, inDialog, w.mapToGlobal(inDialog), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Sent to the native window, not to a widget, so that Qt itself picks the control under
        // the pointer as it does for a real mouse.
        QApplication::sendEvent(w.windowHandle(), &move);
        return main.panel(QStringLiteral("Status"))->text();
    };
    const QPoint free(2, 2);
    // Guards the test's own assumption: if a control covered this point, the moves to free space
    // would test something else.
    ASSERT_EQ(w.childAt(free), nullptr);
    const QPoint field = w.NoTxt()->geometry().center();
    const QString nodeHint = QStringLiteral("Actual NODE: 5  Limit: 1 - 127");
    EXPECT_EQ(moveTo(free), QStringLiteral("ID-Changing"));
    EXPECT_EQ(moveTo(field), nodeHint);
    EXPECT_EQ(moveTo(free), QStringLiteral("ID-Changing"));
    EXPECT_EQ(moveTo(field), nodeHint);
    // Replaces the text while the pointer stays inside the field. The next move of one pixel must
    // bring the hint back, so showing it only on entering the field would not do.
    main.SetStatusText(QStringLiteral("Search device again"));
    EXPECT_EQ(moveTo(field + QPoint(1, 0)), nodeHint) << "every move over the field shows the hint";
    // The hint names the workspace's node as it is now.
    shell::model().WorkspaceComm.NodeID = 9;
    EXPECT_EQ(moveTo(field), QStringLiteral("Actual NODE: 9  Limit: 1 - 127"));
    // Over another control the panel keeps its text.
    EXPECT_EQ(moveTo(w.OkBtn()->geometry().center()), QStringLiteral("Actual NODE: 9  Limit: 1 - 127"));
}

TEST_F(NodeIdChangeTest, NoBitRateFoundIsListedAndClosesSilently)
{
    // An empty chain without a connected workspace. The failure shows up in the error list only,
    // with no message box.
    build({});   // nobody on the bus
    comm::ChangeIDFrm w;
    open(w);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(ui.messages().empty());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorBaudrate);
    EXPECT_EQ(errors()[0].Code, 1);
}

TEST_F(NodeIdChangeTest, NodeFieldRule)
{
    struct Case {
        int maxNodes;
        const char* text;
        const char* shown;
    };
    // Text that does not start with a number counts as too small and becomes 1, while "12x" keeps
    // its leading 12. The upper limit is the smaller of the setting and 127: with 200 allowed, 150
    // still becomes 127.
    const Case cases[] = {
        {64, "200", "64"}, {64, "0", "1"}, {64, "abc", "1"}, {64, "12x", "12"},
        {64, "", "1"},     {200, "150", "127"}, {64, "-3", "1"},
    };
    for (const Case& c : cases) {
        shell::shared().Settings.MaxNumOfNodes = static_cast<std::uint8_t>(c.maxNodes);
        EXPECT_EQ(comm::NodeIdChange::ClampNodeText(QString::fromLatin1(c.text)), QString::fromLatin1(c.shown))
            << c.text;
    }
    // Typing in the field applies the rule at once.
    shell::shared().Settings.MaxNumOfNodes = 64;
    // The dialog is never shown, so no search runs; changing the text is enough to apply the rule.
    comm::ChangeIDFrm w;
    w.NoTxt()->setText(QStringLiteral("200"));
    EXPECT_EQ(w.NoTxt()->text(), QStringLiteral("64"));
}

TEST_F(NodeIdChangeTest, OkShowsItsProgressAndNothingClosesTheDialogWhileItWrites)
{
    connectNode5();
    shell::MainFrm& main = shell::MainFrm::instance();
    QTimer& display = main.MainTimer();
    // Started by hand so that there is a running timer for the dialog to stop on opening and to
    // start again on closing.
    display.start();
    comm::ChangeIDFrm w;
    open(w);
    EXPECT_FALSE(display.isActive()) << "no display refresh while the dialog is open";

    QString status;
    QString message;
    bool buttonsEnabled = true;
    bool closedDuringReset = false;
    host.onEvents = [&] {
        // Acts once, on the first event pass after the reset has gone out. The message filled in
        // below is what keeps later passes from repeating it.
        if (!message.isEmpty() || chain->sentCount(0x000, 0x81) == 0)
            return;
        // The reset went out; the 7 s wait runs.
        status = main.panel(QStringLiteral("Status"))->text();
        message = w.MessageLbl()->text();
        buttonsEnabled = w.OkBtn()->isEnabled() || w.AbortBtn()->isEnabled();
        // Closing the window and rejecting the dialog are separate ways out, and both have to be
        // refused during the wait.
        w.close();
        w.reject();
        closedDuringReset = !w.isVisible();
    };
    QString statusAtSearch;
    // Set after opening, since the fixture's helper installs its own callback. It runs once the
    // wait is over, when the buttons must work again.
    w.setSearchDevice([&] {
        statusAtSearch = main.panel(QStringLiteral("Status"))->text();
        EXPECT_TRUE(w.OkBtn()->isEnabled() && w.AbortBtn()->isEnabled());
    });
    w.NoTxt()->setText(QStringLiteral("6"));
    chain->clearWire();
    w.OkBtn()->click();
    host.onEvents = nullptr;

    EXPECT_EQ(status, QStringLiteral("Reset Node (That can take some seconds)"));
    EXPECT_EQ(message, QStringLiteral("Please wait a moment...(10 sec)"));
    EXPECT_FALSE(buttonsEnabled);
    EXPECT_FALSE(closedDuringReset);
    EXPECT_EQ(statusAtSearch, QStringLiteral("Search device again"));
    EXPECT_EQ(main.panel(QStringLiteral("Baudrate"))->text(), QStringLiteral("500 kBaud on LPT1"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(display.isActive()) << "the display refresh runs again";
    EXPECT_EQ(chain->module().nodeId(), 6);
}

TEST_F(NodeIdChangeTest, TheSetupWindowOpensTheChangeAndClosesAfterIt)
{
    shell::shared().NodeState = 5;
    comm::ComFrm setup;
    setup.show();
    bool seen = false;
    // The scripted interface hands the dialog to this callback in place of a user; the object name
    // tells which dialog was opened.
    ui.answerDialog([&](QDialog& d) { seen = d.objectName() == QStringLiteral("ChangeIDFrm"); });
    setup.ChangeParamBtn_Click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(setup.isVisible());
    EXPECT_FALSE(setup.Active());
}

} // namespace
} // namespace korvane::test
