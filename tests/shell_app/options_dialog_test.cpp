// The options dialog: validation of each row, OK applying everything (also a
// box edited but not left), Abort discarding, and the error ring resize.
#include "shell_fixture.h"

#include "comm/comm_state.h"
#include "comm/sdo_error_list.h"

#include "shell/forms/device_commands.h"
#include "support/counting_stand_ins.h"
#include "shell/windows/options_dialog.h"
#include "shell/windows/options_rules.h"
#include "shell/windows/status_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace korvane::shell;
using korvane::test::ShellTest;
using namespace korvane::test;

namespace {

// Fixture for the whole dialog path: openOptions queues an edit, fires the menu entry, and the
// test then compares shared().Settings, comm's error ring and the main window with what the boxes
// held. Rules that need no dialog are tested directly, through validateOptionText and
// ResizeErrorList.
class OptionsTest : public ShellTest {
protected:
    // The answer has to be queued before the trigger, because the dialog is opened and answered
    // inside trigger(). When this returns, the edit has run and the results can be checked. The
    // static_cast is unchecked, so it relies on this menu entry opening an OptionFrm and nothing
    // else.
    void openOptions(std::function<void(OptionFrm&)> edit)
    {
        script.answerDialog([edit](QDialog& d) { edit(static_cast<OptionFrm&>(d)); });
        mainWindow().menuEntry("ExtrasOptions")->trigger();
    }
};

// comm's list with `capacity` slots holding the last `entries` recorded.
const korvane::comm::SdoErrorRing& listWith(int capacity, int entries)
{
    // Creating the list anew gives every block a known start, even within one test. The returned
    // reference is to comm's own state, so a later resize shows through it, and so does the next
    // listWith call.
    korvane::comm::CreateSdoErrorList(capacity);
    // More entries than slots wrap the ring: 130 into 100 leaves values 30 to 129, with 129 in
    // slot 29 and the next write at slot 30.
    for (int i = 0; i < entries; ++i)
        korvane::comm::AddSdoError(0x100000, 1, SdoErrorRead, 0, i);   // value = age order
    return korvane::comm::commState().SdoErrors;
}

} // namespace

TEST(OptionRules, ValidationClampsAndFormats)
{
    // Each case is row, typed text, text shown. Rows differ in how they treat a bad tail: "12abc"
    // gives 12 in the whole-number row 4 but falls back to 0.100 in row 2. Values out of range go
    // to the nearest limit, such as 600 to 500 in row 4, and "&H2" is read as hexadecimal.
    const std::tuple<int, const char*, const char*> cases[] = {
        {1, "7", "1.000"},    {1, "0.005", "0.010"}, {2, "abc", "0.100"}, {3, " 1.5e0 ", "1.500"},
        {4, "600", "500"},    {4, "12abc", "12"},    {4, "", "1"},        {5, "200", "127"},
        {5, "64.4", "64"},    {6, "10.5", "10.000"}, {7, "&H2", "2.000"}, {2, "12abc", "0.100"},
    };
    for (const auto& [row, text, shown] : cases)
        EXPECT_EQ(validateOptionText(row, text), shown) << row << " " << text;
}

TEST_F(OptionsTest, ErrorListResize)
{
    {   // enlarge 100 -> 200 with 30 entries
        const auto& ring = listWith(100, 30);
        std::int32_t last = 100;
        ResizeErrorList(sdoErrorServices(), 200, last);
        // The array holds one element more than the capacity, so 200 slots give a size of 201.
        EXPECT_EQ(ring.SdoErrorList.size(), 201);
        EXPECT_EQ(ring.SdoErrorCount, 30);
        // The ring is not full, so the next write follows the 30 copied entries.
        EXPECT_EQ(ring.SdoErrorWriteIndex, 30);
        EXPECT_EQ(ring.SdoErrorList[0].Value, 0);
        EXPECT_EQ(ring.SdoErrorList[29].Value, 29);
        EXPECT_EQ(last, 200);
    }
    {   // reduce 100 -> 10 with a full, wrapped ring
        // Slots 0 to 29 hold the newest values 100 to 129 and slots 30 to 99 the older 30 to 99. A
        // plain copy of the first ten slots would keep the wrong entries; the resize must unroll
        // the ring and keep 120 to 129.
        const auto& ring = listWith(100, 130);
        std::int32_t last = 100;
        ResizeErrorList(sdoErrorServices(), 10, last);
        EXPECT_EQ(ring.SdoErrorCount, 10);
        // Ten entries fill all ten slots, so the write index wraps to 0, where the oldest entry
        // now lies.
        EXPECT_EQ(ring.SdoErrorWriteIndex, 0);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(ring.SdoErrorList[i].Value, 120 + i);
    }
    {   // reduce 100 -> 50 with 5 entries
        const auto& ring = listWith(100, 5);
        std::int32_t last = 100;
        ResizeErrorList(sdoErrorServices(), 50, last);
        EXPECT_EQ(ring.SdoErrorCount, 5);
        EXPECT_EQ(ring.SdoErrorWriteIndex, 5);
        EXPECT_EQ(ring.SdoErrorList[4].Value, 4);
    }
    {   // same size: untouched
        // A wrapped ring is used on purpose: a needless rebuild would move the oldest entry to
        // slot 0 and the write index with it, while an untouched ring still has 30 and 129 in slot
        // 29.
        const auto& ring = listWith(100, 130);
        std::int32_t last = 100;
        ResizeErrorList(sdoErrorServices(), 100, last);
        EXPECT_EQ(ring.SdoErrorWriteIndex, 30);
        EXPECT_EQ(ring.SdoErrorList[29].Value, 129);
    }
}

TEST_F(OptionsTest, OkValidatesEveryBoxAndAppliesAll)
{
    openOptions([](OptionFrm& d) {
        EXPECT_EQ(d.optionText(1)->text(), "0.100");
        EXPECT_EQ(d.optionText(4)->text(), "100");
        d.optionText(0)->setText("/usr/bin/less");
        // setText moves no focus, so no leaving of the box can validate it. OK must do so itself,
        // turning 0.005 into 0.010.
        d.optionText(1)->setText("0.005");   // edited, never left
        // Above the upper limit, so OK stores 5.0.
        d.optionText(2)->setText("9");
        d.optionText(5)->setText("100");
        d.optionText(4)->setText("10");
        d.findChild<QPushButton*>("OkBtn")->click();
    });
    const auto& s = shared().Settings;
    EXPECT_EQ(s.ViewerPath, "/usr/bin/less");
    EXPECT_DOUBLE_EQ(s.RefreshTime, 0.01);
    EXPECT_DOUBLE_EQ(s.SDOSTimeOut, 5.0);
    EXPECT_EQ(s.MaxNumOfNodes, 100);
    EXPECT_EQ(s.SDOErrorListSize, 10);
    EXPECT_EQ(shared().LastListSize, 10);
    EXPECT_EQ(korvane::comm::commState().SdoErrors.SdoErrorList.size(), 11);
    // The refresh time is in seconds and the timer interval in milliseconds: 0.01 s becomes 10 ms.
    EXPECT_EQ(MainFrm::instance().MainTimer().interval(), 10);
    EXPECT_TRUE(MainFrm::instance().MainTimer().isActive());
}

TEST_F(OptionsTest, OkResizesTheErrorListKeepingTheNewest)
{
    // The reference is taken before the dialog opens and read after OK, so the resize has to work
    // on comm's ring in place.
    const auto& ring = listWith(100, 30);
    openOptions([](OptionFrm& d) {
        d.optionText(4)->setText("10");
        d.findChild<QPushButton*>("OkBtn")->click();
    });
    EXPECT_EQ(shared().LastListSize, 10);
    ASSERT_EQ(ring.SdoErrorList.size(), 11);
    EXPECT_EQ(ring.SdoErrorCount, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ring.SdoErrorList[i].Value, 20 + i) << "the newest, oldest first";
    // The sequence counts entries ever recorded, so dropping 20 of the 30 must not lower it.
    EXPECT_EQ(korvane::comm::SdoErrorSequence(), 30) << "the entries keep their numbers";
}

TEST_F(OptionsTest, DefaultsEnterAndAbort)
{
    openOptions([](OptionFrm& d) {
        // A default button only fills its box; the settings checks after Abort show that nothing
        // was stored.
        d.findChild<QPushButton*>("DefaultBtn(3)")->click();
        EXPECT_EQ(d.optionText(3)->text(), "0.500");
        d.findChild<QPushButton*>("DefaultBtn(0)")->click();
        EXPECT_EQ(d.optionText(0)->text(), "NotePad");
        d.optionText(6)->setText("0");
        // The dialog must be visible for the focus request to take effect and for the later
        // isVisible check to mean anything.
        d.show();
        d.optionText(6)->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the text can be checked on the next line.
        QApplication::sendEvent(d.optionText(6), &enter);
        EXPECT_EQ(d.optionText(6)->text(), "0.100");
        EXPECT_TRUE(d.isVisible());   // Enter only validates
        d.findChild<QPushButton*>("AbortBtn")->click();
    });
    // The 0.500 and 0.100 left in the boxes are dropped along with the dialog.
    EXPECT_DOUBLE_EQ(shared().Settings.NMTTimeOut, 1.0);
    EXPECT_EQ(shared().Settings.ViewerPath, "");
}

TEST_F(OptionsTest, ToolbarListAppliesOnOkOnly)
{
    MainFrm& w = mainWindow();
    auto uncheckTransfer = [](OptionFrm& d) {
        auto* list = d.findChild<QListWidget*>("ToolbarOptLst");
        // A failed ASSERT leaves only this lambda; the caller still clicks its button, so the
        // dialog closes either way.
        ASSERT_EQ(list->count(), 14);
        EXPECT_EQ(list->item(10)->text(), "Up&Ac");
        list->item(12)->setCheckState(Qt::Unchecked);
    };
    script.answerDialog([&](QDialog& d) {
        uncheckTransfer(static_cast<OptionFrm&>(d));
        d.findChild<QPushButton*>("AbortBtn")->click();
    });
    w.menuEntry("ExtrasOptions")->trigger();
    EXPECT_TRUE(w.toolButton("Transfer")->isVisible());
    // -1 has all bits set, meaning no toolbar entry is hidden.
    EXPECT_EQ(shared().Settings.OptionMasks.ToolbarMask, -1);

    // The same edit is made again because Abort threw the first one away; this time OK ends it.
    script.answerDialog([&](QDialog& d) {
        uncheckTransfer(static_cast<OptionFrm&>(d));
        auto* status = d.findChild<QListWidget*>("StatusbarOptLst");
        status->item(3)->setCheckState(Qt::Unchecked);
        auto* options = d.findChild<QListWidget*>("AvailableOptLst");
        EXPECT_EQ(options->item(5)->text(), "Auto-actualize after connecting");
        options->item(0)->setCheckState(Qt::Unchecked);
        d.findChild<QPushButton*>("OkBtn")->click();
    });
    w.menuEntry("ExtrasOptions")->trigger();
    EXPECT_FALSE(w.toolButton("Transfer")->isVisible());
    EXPECT_FALSE(w.panel("Date")->isVisible());
    // The item's index is its bit number: unchecking item 12 clears bit 12 and leaves the others
    // set. The status bar and option lists follow the same rule with bits 3 and 0.
    EXPECT_EQ(shared().Settings.OptionMasks.ToolbarMask, ~(1 << 12));
    EXPECT_EQ(shared().Settings.OptionMasks.StatusbarMask, ~(1 << 3));
    EXPECT_EQ(shared().Settings.OptionMasks.OptionFlags, ~1);
}

TEST_F(OptionsTest, ChangedSdoChannelReconnectsOnlyOnline)
{
    CountingDeviceCommands commands;
    // The installed pointer refers to a local object, so it must be taken out again before the
    // test ends.
    installDeviceCommands(&commands);
    MainFrm& w = mainWindow();
    auto secondary = [](OptionFrm& d) {
        d.findChild<QComboBox*>("SDOSelectCbo")->setCurrentIndex(1);
        d.findChild<QPushButton*>("OkBtn")->click();
    };
    openOptions(secondary);   // offline: only the value changes
    EXPECT_EQ(shared().Settings.SDOchannel, 2);
    // No communication form exists yet, which shows that the offline change started no search.
    EXPECT_EQ(w.form(FormId::VOKComFrm), nullptr);

    // The channel goes 2, back to the first entry, then 2 again, so each OK from here on is a real
    // change while online.
    shared().Online = true;
    openOptions([](OptionFrm& d) {
        d.findChild<QComboBox*>("SDOSelectCbo")->setCurrentIndex(0);
        d.findChild<QPushButton*>("OkBtn")->click();
    });
    auto* com = dynamic_cast<CountingComForm*>(w.form(FormId::VOKComFrm));
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(com->searches, std::vector<bool>{true});   // option 0x20: silent, then actualize
    EXPECT_EQ(commands.actualizeCount, 1);

    // Clearing the flags also clears 0x20, bit 5, the auto-actualize option. The reconnect still
    // happens, but the search is recorded as false and the actualize count stays at 1.
    shared().Settings.OptionMasks.OptionFlags = 0;
    openOptions(secondary);
    EXPECT_EQ(com->searches, (std::vector<bool>{true, false}));
    EXPECT_EQ(commands.actualizeCount, 1);
    installDeviceCommands(nullptr);
}
