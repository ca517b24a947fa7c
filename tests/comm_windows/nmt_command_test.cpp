/*
 * The tests here click the buttons of the NMT command window and read back the single queue slot
 * in the shared communication state, where a click leaves its command and node. The node comes
 * from the adapter settings, or is 0 when the box for all nodes is ticked and the question is
 * answered with Yes. A scripted user interface records the message boxes and supplies their
 * answers in the order they were given.
 */
#include "comm/can_adapter.h"
#include "comm/comm_state.h"
#include "comm/windows/nmt_command_window.h"
#include "shell/core/program_state.h"
#include "shell/ui/scripted_ui.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace korvane::test {
namespace {

using shell::MsgResult;

class NmtWindowTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        // The fixture's members, the window included, are constructed before SetUp runs, so these
        // resets reach the window only because a click reads the state afresh. Clearing the state
        // also empties the queue left by an earlier test.
        shell::resetProgramState();
        comm::commState() = comm::CommState{};
        comm::resetAdapter();
        comm::adapter().CanNodeId = 5;
    }
    std::pair<int, int> queue() const
    {
        const comm::NmtQueue& q = comm::commState().NmtQueue;
        return {q.NmtCommand, q.NmtNode};
    }

    // Declared before the window so that it is constructed first and destroyed last; the window's
    // questions always find it in place.
    shell::ScriptedUi ui;
    comm::OPModeFrm window;
};

TEST_F(NmtWindowTest, EachButtonQueuesItsCommandForTheConnectedNode)
{
    struct Case {
        const char* caption;
        const char* toolTip;
        int command;
    };
    const Case cases[] = {
        {"&Start", "Node Start", 1},
        {"Sto&p", "Node Stop", 2},
        {"Pre-&Operational", "Goto Pre-Operational Mode", 0x80},
        {"&Reset Node", "Node Reset", 0x81},
        {"Reset &Communication", "Node Reset", 0x82},
    };
    // The index ties each row to the button named OPBtn(i), so the order of the cases matters.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* button = window.findChild<QPushButton*>(QStringLiteral("OPBtn(%1)").arg(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(cases[i].caption));
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(cases[i].toolTip));
        button->click();
        EXPECT_EQ(queue(), std::make_pair(cases[i].command, 5));
    }
    // With the box unticked no click may ask anything.
    EXPECT_TRUE(ui.interactions().empty());
}

TEST_F(NmtWindowTest, AllNodesAsksFirstAndNoLeavesAPendingCommand)
{
    // Gives the slot a value that differs from both an empty queue and the refused command, so the
    // check after No proves that nothing was written.
    window.OPBtn(3)->click();   // reset node for node 5, not sent yet
    window.AllNodeChk()->setChecked(true);

    ui.answerMessage(MsgResult::No);
    window.OPBtn(0)->click();
    EXPECT_EQ(queue(), std::make_pair(0x81, 5));

    ui.answerMessage(MsgResult::Yes);
    window.OPBtn(0)->click();
    // Node 0 addresses all nodes in an NMT command, so node 5 no longer appears.
    EXPECT_EQ(queue(), std::make_pair(1, 0));

    const auto asked = ui.messages();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, QStringLiteral("This action changes the operational mode of all nodes!\r\rAre you sure?"));
    EXPECT_EQ(asked[0].title, QStringLiteral("Change Operational Mode"));
    EXPECT_EQ(asked[0].buttons, shell::MsgButtons::YesNo);
    EXPECT_EQ(asked[0].icon, shell::MsgIcon::Question);
}

TEST_F(NmtWindowTest, OneSlotKeepsOnlyTheLastCommandAndTheNodeOutlivesTheSend)
{
    window.OPBtn(3)->click();
    window.OPBtn(0)->click();
    EXPECT_EQ(queue(), std::make_pair(1, 5));
    // The poll clears the command only; the node keeps its value.
    comm::commState().NmtQueue.NmtCommand = 0;
    // 0x107 & 0xFF gives 7, the node expected below.
    comm::adapter().CanNodeId = 0x107;   // only the low 8 bits count
    window.OPBtn(1)->click();
    EXPECT_EQ(queue(), std::make_pair(2, 7));
}

TEST_F(NmtWindowTest, ActivationClearsTheCheckBoxAndEscCloses)
{
    window.show();
    window.AllNodeChk()->setChecked(true);
    // Sent by hand, so the test does not depend on a window manager giving the window focus.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    EXPECT_FALSE(window.AllNodeChk()->isChecked());

    window.OPBtn(0)->setFocus();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &esc);
    EXPECT_FALSE(window.isVisible());
    // Closing does not take back a queued command.
    window.OPBtn(2)->click();
    window.close();
    EXPECT_EQ(queue(), std::make_pair(0x80, 5));
}

} // namespace
} // namespace korvane::test
