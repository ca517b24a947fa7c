// The reply route of a driven axis: the COB-ID and transmission type of its
// transmit PDO (0x1800 + axis, subs 1 and 2), by which its replies leave and
// its window sees it switched off. While a window of the composed program has
// axis 1 of the simulated module on, Update > Send keeps them (a user value
// row, or the workspace's type, is listed as kept), and the communication
// window's Transmit PDO page closes the driving windows before it moves them;
// either way the replies keep coming until the switch-off, and the window
// sees the axis off.
#include "driven_axis_fixture.h"

#include "comm/device_commands.h"
#include "comm/held_objects.h"
#include "comm/sdo_error_list.h"
#include "parameters/com_commands.h"
#include "shell/core/sdo_error_kinds.h"
#include "shell/core/text_tables.h"
#include "shell/forms/device_commands.h"
#include "shell/ui/color_code.h"

#include <QFocusEvent>
#include <QLabel>
#include <QTabWidget>

#include <string>

namespace korvane::test {
namespace {

using shell::MsgResult;
using startup_tuning::TuningFrm;
using startup_tuning::VOKStartupFrm;

constexpr std::uint16_t kTransmitPdo1 = 0x1800;
constexpr std::int64_t kAsynchronous = 254;   // the module's transmission type

// What would change the reply route of axis 1.
enum class Change {
    RowCobIdNotValid,   // a user value row 0x1800 sub 1 = 80000181h, typed as a signed number
    RowCobId1F1,        // the same row = 1F1h
    RowTypeZero,        // a user value row 0x1800 sub 2 = 0
    WorkspaceType253,   // the Transmit PDO page's type 253 "asynchronous, RTR only", written by Send
    PageCobId1F1,       // the Transmit PDO page's "Send COB-ID values" with PDO 1 at 1F1h
};
// How the axis is switched off afterwards: (O)n released or the start-up
// window closed, or the tuning window closed. On the page's road the page
// itself closes the window; "released" there follows a Cancel at its
// question.
enum class SwitchOff { Released, StartupClose, TuningClose };

struct Case {
    Change change;
    SwitchOff off;
};

std::string caseName(const Case& c)
{
    static const char* const changes[] = {"RowCobIdNotValid", "RowCobId1F1", "RowTypeZero", "WorkspaceType253",
                                          "PageCobId1F1"};
    static const char* const offs[] = {"Released", "StartupClose", "TuningClose"};
    return std::string(changes[static_cast<int>(c.change)]) + "_" + offs[static_cast<int>(c.off)];
}

void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

class ReplyRouteTest : public DrivenAxisTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        DrivenAxisTest::SetUp();
        shell::installDeviceCommands(&comm::deviceCommands());
    }
    void TearDown() override
    {
        shell::installDeviceCommands(nullptr);
        DrivenAxisTest::TearDown();
    }

    QWidget& transmitPdoPage()
    {
        window->ShowForm(shell::FormId::VOKComFrm, true);
        QApplication::processEvents();
        QWidget& com = *window->form(shell::FormId::VOKComFrm)->widget();
        com.findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(parameters::TabTxPdo);
        return com;
    }
    // One read-writeable user value row, its device value what the module holds.
    void userRow(std::uint8_t sub, double value)
    {
        shell::ModelData& m = shell::model();
        m.UserParReWrite.renew(1);
        m.UserParReWriteDevice.renew(1);
        m.UserParReWrite[0].Index = kTransmitPdo1 << 8 | sub;
        m.UserParReWrite[0].Safety = 1;
        m.UserParReWrite[0].Value = value;
        m.UserParReWriteDevice[0].Value = static_cast<double>(odNumber(kTransmitPdo1, sub));
    }
    void chooseWorkspaceType(int code)
    {
        auto* list = transmitPdoPage().findChild<QComboBox*>(QStringLiteral("TxPDOTypeCbo(0)"));
        ASSERT_NE(list, nullptr);
        const int entry = list->findData(code);
        ASSERT_GE(entry, 0) << "offered for the program's own modules";
        list->setCurrentIndex(entry);
        emit list->activated(entry);
        ASSERT_EQ(shell::model().WorkspaceComm.TransmitPdo[0].TransmissionType, code);
    }
    void sendCobIds(const QString& typed)
    {
        QWidget& com = transmitPdoPage();
        auto* box = com.findChild<QLineEdit*>(QStringLiteral("TxPDOTxt(0)"));
        ASSERT_NE(box, nullptr);
        box->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
        com.findChild<QPushButton*>(QStringLiteral("SendCOBIDBtn"))->click();
        QApplication::processEvents();
    }
    // The row the Send roads keep, as the error list names it.
    bool listedAsKept(std::int32_t key)
    {
        for (const comm::SdoErrorEntry& e : errors())
            if (e.ObjectKey == key && e.Code == comm::KeptReplyRoute && e.Kind == shell::SdoErrorWrite) {
                EXPECT_EQ(shell::sdoErrorCodeText(e.Kind, e.Code, e.Value),
                          QStringLiteral("Not sent: this would move or stop the replies of an axis"));
                return true;
            }
        return false;
    }
    // SDO writes of transmit PDO 1's parameters since the wire was cleared.
    std::size_t transmitPdoWrites()
    {
        std::size_t count = 0;
        for (const WireEntry& e : chain->wire()) {
            const auto& d = e.frame.data;
            count += e.fromAdapter && e.frame.id == 0x601 && (d[0] & 0xE0) == 0x20 && d[1] == 0x00 && d[2] == 0x18;
        }
        return count;
    }
    // The module's replies for axis 1 on its reply identifier since the wire was cleared.
    std::size_t replies()
    {
        std::size_t count = 0;
        for (const WireEntry& e : chain->wire())
            count += !e.fromAdapter && !e.frame.remote && e.frame.id == kReplyId;
        return count;
    }
    void tick()
    {
        if (startup_)
            runStartupTimers(*chain, *startup_, 3);
        else
            tickTuning(*tuning_);
    }
    bool windowActive() const { return startup_ ? startup_->Active() : tuning_->Active(); }
    bool askedMayStillBeEnabled() const
    {
        for (const shell::MessageRequest& m : ui.messages())
            if (m.text == shell::axisMayStillBeEnabledText(1))
                return true;
        return false;
    }

    VOKStartupFrm* startup_ = nullptr;
    TuningFrm* tuning_ = nullptr;
};

TEST_P(ReplyRouteTest, TheDrivenAxissRepliesKeepTheirRouteUntilItsSwitchOffIsSeen)
{
    const Case c = GetParam();
    if (c.off == SwitchOff::TuningClose)
        tuning_ = &axisOnInTuningWindow();
    else
        startup_ = &axisOnInStartupWindow();
    ASSERT_FALSE(HasFailure());
    const bool page = c.change == Change::PageCobId1F1;
    std::int32_t keptKey = kTransmitPdo1 << 8 | 1;
    switch (c.change) {
    case Change::RowCobIdNotValid: userRow(1, -2147483263.0); break;
    case Change::RowCobId1F1: userRow(1, 0x1F1); break;
    case Change::RowTypeZero:
        userRow(2, 0);
        keptKey = kTransmitPdo1 << 8 | 2;
        break;
    case Change::WorkspaceType253:
        chooseWorkspaceType(253);
        keptKey = kTransmitPdo1 << 8 | 2;
        break;
    case Change::PageCobId1F1: break;
    }
    ASSERT_FALSE(HasFailure());
    comm::ClearSdoErrorList();
    ui.clear();
    chain->clearWire();

    if (page) {
        // 1F1h is the reply identifier of axis 1 of node 113: asked first.
        ui.answerMessage(MsgResult::Yes);
        if (startup_)
            ui.answerMessage(c.off == SwitchOff::Released ? MsgResult::Cancel : MsgResult::Ok);
        sendCobIds(QStringLiteral("1F1"));
        ASSERT_FALSE(ui.messages().empty());
        EXPECT_EQ(ui.messages().front().title, QStringLiteral("Send COB-ID values"));
        EXPECT_TRUE(ui.allAnswersUsed());
    } else {
        window->menuEntry(shell::MenuSend)->trigger();
        chain->settle();
        EXPECT_EQ(messageTitles(), std::vector<QString>{});
        EXPECT_TRUE(listedAsKept(keptKey));
    }

    const bool closedByThePage = page && c.off != SwitchOff::Released;
    if (!closedByThePage) {
        EXPECT_EQ(transmitPdoWrites(), 0u);
        EXPECT_EQ(odNumber(kTransmitPdo1, 1), std::int64_t{kReplyId}) << "the module's transmit PDO is unchanged";
        EXPECT_EQ(odNumber(kTransmitPdo1, 2), kAsynchronous);
        EXPECT_TRUE(windowActive());
        EXPECT_TRUE(moduleEnabled());
        chain->clearWire();
        tick();
        EXPECT_GT(replies(), 0u) << "the replies keep coming";
        ui.clear();
        switch (c.off) {
        case SwitchOff::Released:
            startup_->OnChk(kBase)->click();
            runStartupTimers(*chain, *startup_, 5);
            break;
        case SwitchOff::StartupClose:
            ui.answerMessage(MsgResult::Ok);   // "Close Startup window"
            startup_->closeWindow();
            break;
        case SwitchOff::TuningClose: tuning_->closeWindow(); break;
        }
    }

    EXPECT_FALSE(askedMayStillBeEnabled()) << "the switch-off is confirmed";
    EXPECT_TRUE(lastReplyShowsTheAxisOff());
    EXPECT_FALSE(moduleEnabled());
    if (c.off == SwitchOff::Released) {
        EXPECT_NE(startup_->LED(kBase)->toolTip(), QStringLiteral("Axis 1: switch-off not confirmed"));
        EXPECT_EQ(shell::BackgroundCode(*startup_->LED(kBase)), 0x00004000u) << "the lamp no longer lit";
        EXPECT_TRUE(windowActive());
    } else {
        EXPECT_FALSE(windowActive());
    }
    if (closedByThePage) {
        EXPECT_EQ(odNumber(kTransmitPdo1, 1), 0x1F1) << "written once the window was closed";
        EXPECT_EQ(static_cast<std::uint32_t>(shell::model().DeviceComm.TransmitPdo[0].COBIDusedByPDO), 0x1F1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ReplyRouteTest,
    testing::ValuesIn([] {
        std::vector<Case> cases;
        for (Change change : {Change::RowCobIdNotValid, Change::RowCobId1F1, Change::RowTypeZero,
                              Change::WorkspaceType253, Change::PageCobId1F1})
            for (SwitchOff off : {SwitchOff::Released, SwitchOff::StartupClose, SwitchOff::TuningClose})
                cases.push_back({change, off});
        return cases;
    }()),
    [](const testing::TestParamInfo<Case>& info) { return caseName(info.param); });

} // namespace
} // namespace korvane::test
