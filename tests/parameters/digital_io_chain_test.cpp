// The digital output and input windows over the simulated module: which
// boxes are enabled by module type and software input, a click writing the
// whole configuration word to its object, and the cases that must write
// nothing (a refresh, a device of another type, a word whose read failed).
#include "module_io_fixture.h"

#include "parameters/node_connection.h"
#include "parameters/windows/led_shape.h"
#include "shell/core/workspace_defaults.h"
#include "shell/core/workspace_file.h"
#include "shell/windows/status_panel.h"

#include <QCheckBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QtTest/QTest>

#include <functional>
#include <string>

namespace korvane::test {
namespace {

using parameters::DIFrm;
using parameters::DOFrm;
using shell::FormId;

using DigitalIoTest = ModuleIoTest;

// '1' for each true of the list, in order.
template <class Check>
std::string mask(int count, Check&& check)
{
    // The result is text so that one failed comparison shows the whole row of boxes at once: for
    // four items of which only the last passes the check, it is "0001".
    std::string bits;
    for (int i = 0; i < count; ++i)
        bits += check(i) ? '1' : '0';
    return bits;
}

// Each case attaches a new module, sets its words, lets a slow pass read them and then opens both
// windows. The same words are used throughout, so differences between the rows come from the
// module type and the state of the software input.
TEST_F(DigitalIoTest, ModuleTypeAndSoftwareInputDecideWhichBoxesTakeClicks)
{
    // One leaves the count as the module reports it, CountZero writes 0 to sub-index 0 of an
    // object that still exists, and Absent configures the module without the object.
    enum class SoftwareInput { One, CountZero, Absent };
    struct Case {
        const char* what;
        std::int32_t moduleType;
        SoftwareInput softwareInput;
        // Whether the bit boxes of output 3 take clicks, which the table expects for type 1 and
        // not for types 2 and 3.
        bool output3Bits;
        // In the output strings the leftmost character is output 0, so "1110" means that output 3
        // alone is disabled.
        const char* outputInvertEnabled;
        // All four output words have bit 30 (Invert) set, yet the boxes are expected unchecked
        // when there is no software input. Enabled and checked are separate: on type 2 with a
        // software input, output 3 shows its Invert but cannot be clicked.
        const char* outputInvertChecked;
        // Output 2 is '0' in every row because its word selects signals, and a selected signal
        // rules out Force. Output 3 is '1' for type 1 alone.
        const char* forceEnabled;
        // With these words the expected lamp is Force exclusive-or the Invert in effect. Output 0
        // holds Invert alone and is lit with a software input, dark without; output 3 holds both
        // bits, so it is the other way round. That turns "1110" into "0001".
        const char* wordLeds;
        bool circles;
        // Inputs 4 and 5 take clicks on types 2 and 3 but not on type 1.
        bool inputs45;
        const char* inputInvertEnabled;   // inputs 0 to 5, then the software input
        // Input 4 has its Invert bit set in every case, but it is expected checked only in the
        // type 2 row with a software input: "0000101" there against "0000001" for type 1. The last
        // position is the software input's own Invert.
        const char* inputInvertChecked;
        bool softwareColumn;
    };
    // A count of 0 and a missing object must look the same to the user: the second and third rows
    // differ in nothing but how the software input is taken away.
    const Case cases[] = {
        {"type 1, one software input", 1, SoftwareInput::One, true, "1111", "1111", "1101", "1110", true, false,
         "1111001", "0000001", true},
        {"type 1, software input count 0", 1, SoftwareInput::CountZero, true, "0000", "0000", "1101", "0001", false,
         false, "0000000", "0000000", false},
        {"type 1, no software input object", 1, SoftwareInput::Absent, true, "0000", "0000", "1101", "0001", false,
         false, "0000000", "0000000", false},
        {"type 2, one software input", 2, SoftwareInput::One, false, "1110", "1111", "1100", "1110", true, true,
         "1111111", "0000101", true},
        {"type 2, software input count 0", 2, SoftwareInput::CountZero, false, "0000", "0000", "1100", "0001", false,
         true, "0000000", "0000000", false},
        {"type 3, no software input object", 3, SoftwareInput::Absent, false, "0000", "0000", "1100", "0001", false,
         true, "0000000", "0000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleDescription module;
        // The option belongs to the module's description, so it has to be set before attach()
        // starts the module from it.
        if (c.softwareInput == SoftwareInput::Absent)
            module.options = {"SoftwareInputs=0"};
        attach(module);
        if (c.softwareInput == SoftwareInput::CountZero)
            setModuleNumber(0x2009, 0, 0);
        // The sub-index is the output number plus 1. Bit 31 is Force, bit 30 Invert, and bits 0 to
        // 15 belong to the rows of boxes.
        setModuleNumber(0x2007, 1, 0x40000000);
        setModuleNumber(0x2007, 2, 0x40000000);
        setModuleNumber(0x2007, 3, 0x40000084);   // bits 2 and 7: no Force
        setModuleNumber(0x2007, 4, 0xC0000000);
        // Sub-index 5 is input 4: bit 4 ticks row 4 and bit 30 is Invert.
        setModuleNumber(0x2008, 5, 0x40000010);
        // Bit 31 is the software input's own box, bit 30 its Invert, and bit 1 ticks row 1 of its
        // column.
        if (c.softwareInput == SoftwareInput::One)
            setModuleNumber(0x2009, 1, 0xC0000002);
        shell::model().WorkspaceModul.ModulType = c.moduleType;
        // The polled data outlives a case. Without this reset, a case whose module lacks the
        // object could show the software input word of the case before.
        actual().SoftwareInp = {};
        // The words set above reach the windows through this read, so it has to come after the
        // last setModuleNumber() and before the windows are checked.
        slowPass();
        DOFrm& out = open<DOFrm>(FormId::DOFrm);
        DIFrm& in = open<DIFrm>(FormId::DIFrm);
        window->RefreshMonitor();

        for (int k = 0; k < parameters::IoRows; ++k) {
            EXPECT_TRUE(out.DOChk(0, k)->isEnabled() && out.DOChk(2, k)->isEnabled());
            EXPECT_EQ(out.DOChk(3, k)->isEnabled(), c.output3Bits) << "row " << k;
            // Row k stands for bit k, so 0x84 in output 2's word must tick rows 2 and 7 and leave
            // the others clear.
            EXPECT_EQ(out.DOChk(2, k)->isChecked(), k == 2 || k == 7) << "row " << k;
            EXPECT_TRUE(in.DOChk(0, k)->isEnabled() && in.DOChk(3, k)->isEnabled());
            EXPECT_EQ(in.DOChk(4, k)->isEnabled(), c.inputs45) << "row " << k;
            EXPECT_EQ(in.DOChk(5, k)->isEnabled(), c.inputs45) << "row " << k;
            EXPECT_EQ(in.DOChk(4, k)->isChecked(), k == 4) << "a disabled box still shows its bit, row " << k;
            EXPECT_EQ(in.DOChk(parameters::SoftwareColumn, k)->isEnabled(), c.softwareColumn) << "row " << k;
            EXPECT_EQ(in.DOChk(parameters::SoftwareColumn, k)->isChecked(),
                      c.softwareInput == SoftwareInput::One && k == 1) << "row " << k;
        }
        EXPECT_EQ(mask(4, [&](int n) { return out.DOinvChk(n)->isEnabled(); }), c.outputInvertEnabled);
        EXPECT_EQ(mask(4, [&](int n) { return out.DOinvChk(n)->isChecked(); }), c.outputInvertChecked);
        EXPECT_EQ(mask(4, [&](int n) { return out.DOoutChk(n)->isEnabled(); }), c.forceEnabled);
        // Force is shown as the word has it, whatever the type: of the four words only output 3's,
        // 0xC0000000, has bit 31.
        EXPECT_EQ(mask(4, [&](int n) { return out.DOoutChk(n)->isChecked(); }), "0001");
        EXPECT_EQ(mask(4, [&](int n) { return out.LEDoutshp(n)->lit(); }), c.wordLeds);
        EXPECT_EQ(mask(3, [&](int k) { return out.InvShp(k)->isVisible(); }), c.circles ? "111" : "000");
        EXPECT_EQ(mask(7, [&](int n) { return in.DOinvChk(n)->isEnabled(); }), c.inputInvertEnabled);
        EXPECT_EQ(mask(7, [&](int n) { return in.DOinvChk(n)->isChecked(); }), c.inputInvertChecked);
        EXPECT_EQ(in.SWIPChk()->isEnabled(), c.softwareColumn);
        EXPECT_EQ(in.SWIPChk()->isChecked(), c.softwareInput == SoftwareInput::One);
        // The module drives outputs 0 to 5 and no input.
        EXPECT_EQ(mask(8, [&](int k) { return out.LEDshp(k)->lit(); }), "11111100");
        // A lit lamp is bright green and an unlit one dark green, so the colour is checked once
        // for each state.
        EXPECT_EQ(out.LEDshp(0)->color(), QColor(0, 255, 0));
        EXPECT_EQ(out.LEDshp(7)->color(), QColor(0, 128, 0));
        EXPECT_EQ(mask(8, [&](int k) { return in.LEDshp(k)->lit(); }), "00000000");
        // The windows are closed before their chain is released; the next case attaches a new
        // module and opens them again.
        out.close();
        in.close();
        chain.reset();
    }
}

// The window flags alone do not prove the behaviour, so the test also goes through the system
// menu, tries to resize the frame and double-clicks its title.
TEST_F(DigitalIoTest, BothWindowsHaveAFixedDialogBorderWithoutMinimiseOrMaximise)
{
    for (const FormId id : {FormId::DOFrm, FormId::DIFrm}) {
        window->ShowForm(id, false);
        QWidget* io = window->form(id)->widget();
        SCOPED_TRACE(io->objectName().toStdString());
        auto* frame = qobject_cast<QMdiSubWindow*>(io->parentWidget());
        // The cast gives null if the form is not held by an MDI frame, and the assertion then
        // stops the test before the pointer is used.
        ASSERT_NE(frame, nullptr) << "a child window of the main window";
        const Qt::WindowFlags flags = frame->windowFlags();
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        // An entry may stay in the menu as long as it is hidden or disabled; a menu without the
        // entry passes too. The ampersands in the texts are Qt's shortcut marks and are part of
        // what text() returns.
        for (QAction* entry : frame->systemMenu()->actions()) {
            if (entry->text().contains(QStringLiteral("Mi&nimize")) || entry->text().contains(QStringLiteral("Ma&ximize"))) {
                EXPECT_FALSE(entry->isVisible() && entry->isEnabled()) << entry->text().toStdString();
            }
        }

        // The border is fixed: the frame keeps its size, and a double click
        // on the title does not maximise it.
        const QSize shown = frame->size();
        // Qt keeps a resize within the widget's minimum and maximum size, so an unchanged size
        // after asking for 40 pixels more each way shows that the frame cannot grow.
        frame->resize(shown + QSize(40, 40));
        EXPECT_EQ(frame->size(), shown);
        // The title's height comes from the style in use, so that half of it lands inside the
        // title bar, where a double click would normally maximise an MDI child.
        const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
        QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, title / 2));
        EXPECT_FALSE(frame->isMaximized());
        EXPECT_EQ(frame->size(), shown);
        frame->close();
    }
}

// The clicks run in order on one module without a poll in between, so each expected word builds on
// what the earlier clicks on the same object left. Moving a case changes the words the later ones
// must expect.
TEST_F(DigitalIoTest, AClickWritesTheWholeWordToItsObject)
{
    attach();
    // These upper bits must survive a click, since the object is written as a whole: ticking bit 3
    // has to give 0x12340008, not 0x00000008.
    setModuleNumber(0x2007, 1, 0x12340000);   // bits no box shows
    setModuleNumber(0x2007, 3, 0x00000000);
    setModuleNumber(0x2008, 3, 0x2A5A0001);
    setModuleNumber(0x2009, 1, 0x00550000);
    shell::model().WorkspaceModul.ModulType = 1;
    slowPass();
    DOFrm& out = open<DOFrm>(FormId::DOFrm);
    DIFrm& in = open<DIFrm>(FormId::DIFrm);

    struct Case {
        const char* what;
        std::function<QCheckBox*()> box;
        bool checked;   // what the box shows after the click
        int index;
        int sub;
        std::uint32_t word;
    };
    // The software input shows the build-up: 0x00550000 gains bit 9 and becomes 0x00550200, then
    // bit 31 makes it 0x80550200 and bit 30 makes it 0xC0550200. The first two cases tick and
    // clear the same box, which must bring back the starting word.
    const Case cases[] = {
        {"output 0, bit 3", [&] { return out.DOChk(0, 3); }, true, 0x2007, 1, 0x12340008u},
        {"output 0, bit 3 again", [&] { return out.DOChk(0, 3); }, false, 0x2007, 1, 0x12340000u},
        {"output 2, Force", [&] { return out.DOoutChk(2); }, true, 0x2007, 3, 0x80000000u},
        {"output 2, Invert", [&] { return out.DOinvChk(2); }, true, 0x2007, 3, 0xC0000000u},
        {"output 3, bit 15", [&] { return out.DOChk(3, 15); }, true, 0x2007, 4, 0x00008000u},
        {"input 2, bit 0 cleared", [&] { return in.DOChk(2, 0); }, false, 0x2008, 3, 0x2A5A0000u},
        {"input 3, Invert", [&] { return in.DOinvChk(3); }, true, 0x2008, 4, 0x40000000u},
        {"software input, bit 9", [&] { return in.DOChk(parameters::SoftwareColumn, 9); }, true, 0x2009, 1, 0x00550200u},
        {"software input, its box", [&] { return in.SWIPChk(); }, true, 0x2009, 1, 0x80550200u},
        {"software input, Invert", [&] { return in.DOinvChk(parameters::SoftwareColumn); }, true, 0x2009, 1, 0xC0550200u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the recorded traffic before the click means that the list checked below holds
        // this click's writes alone; it must be exactly one.
        chain->clearWire();
        QCheckBox* box = c.box();
        ASSERT_TRUE(box->isEnabled());
        box->click();
        EXPECT_EQ(sdoWrites(), (std::vector<ObjectRef>{{c.index, c.sub}}));
        // The value is read from the simulated module, not from the window's data. The cast is
        // needed because a word with bit 31 set is negative as a signed number.
        EXPECT_EQ(static_cast<std::uint32_t>(moduleWord(static_cast<std::uint16_t>(c.index), static_cast<std::uint8_t>(c.sub))), c.word);
        EXPECT_EQ(box->isChecked(), c.checked);
    }
    // No slow pass has run since the clicks, so these values show that a successful write also
    // updates the polled data itself.
    const monitor::ActualData& d = actual();
    EXPECT_EQ(static_cast<std::uint32_t>(d.DigitalOut[3]), 0xC0000000u);
    EXPECT_EQ(static_cast<std::uint32_t>(d.SoftwareInp[1]), 0xC0550200u);
    EXPECT_TRUE(errors().empty());
}

// Qt can signal a box's change when code sets it, not just when a user clicks. The new words must
// therefore reach the boxes without any of them being taken for a click and written back.
TEST_F(DigitalIoTest, ARefreshShowsTheNewWordsAndWritesNothing)
{
    attach();
    shell::model().WorkspaceModul.ModulType = 1;
    slowPass();
    DOFrm& out = open<DOFrm>(FormId::DOFrm);
    DIFrm& in = open<DIFrm>(FormId::DIFrm);
    // Bit 4 has to be clear at first, otherwise finding it ticked at the end would not prove that
    // the refresh changed anything.
    ASSERT_FALSE(out.DOChk(1, 4)->isChecked());

    setModuleNumber(0x2007, 2, 0x80000010);
    setModuleNumber(0x2008, 1, 0xC0000000);
    setModuleNumber(0x2009, 1, 0x80008000);
    slowPass();
    chain->clearWire();
    // Both ways of refreshing are exercised: the main window's repeated monitor tick and the call
    // that refreshes the open forms.
    for (int tick = 0; tick < 3; ++tick)
        window->RefreshMonitor();
    shell::RefreshOpenForms();

    EXPECT_TRUE(sdoWrites().empty());
    EXPECT_FALSE(out.Refreshing());
    EXPECT_FALSE(in.Refreshing());
    EXPECT_TRUE(out.DOChk(1, 4)->isChecked());
    EXPECT_TRUE(out.DOoutChk(1)->isChecked());
    EXPECT_FALSE(out.DOoutChk(1)->isEnabled()) << "bit 4 selects a signal";
    EXPECT_TRUE(in.DOinvChk(0)->isChecked());
    EXPECT_TRUE(in.LEDoutshp(0)->lit());
    // Input 0 was given a new word and input 1 was not, so the pair covers the lit yellow and the
    // dark one.
    EXPECT_EQ(in.LEDoutshp(0)->color(), QColor(255, 255, 0));
    EXPECT_EQ(in.LEDoutshp(1)->color(), QColor(128, 128, 0));
    EXPECT_TRUE(in.DOChk(parameters::SoftwareColumn, 15)->isChecked());
    EXPECT_TRUE(in.SWIPChk()->isChecked());
    EXPECT_EQ(moduleWord(0x2007, 2), static_cast<std::int32_t>(0x80000010u));
}

// The boxes stay enabled here, so Qt ticks the box before the write is refused. The window then
// has to put the box back and leave both the polled data and the module as they were.
TEST_F(DigitalIoTest, AClickThatMayNotWriteChangesNothingAndTheBoxFlipsBack)
{
    struct Case {
        const char* what;
        ModuleDescription module;
        std::int32_t softwareInputs;   // set after the poll; 1 as the module reports it
        std::function<QCheckBox*(DOFrm&, DIFrm&)> box;
        int index;
        int sub;
    };
    // The same simulated module reports a different device type, so its objects still exist and a
    // stray write would show up in them.
    const ModuleDescription foreign{.options = {"DeviceType=0x00020192"}};
    const Case cases[] = {
        {"a device of another type, output bit", foreign, 1, [](DOFrm& o, DIFrm&) { return o.DOChk(0, 2); }, 0x2007, 1},
        {"a device of another type, input Invert", foreign, 1, [](DOFrm&, DIFrm& i) { return i.DOinvChk(1); }, 0x2008, 2},
        {"a device of another type, software input", foreign, 1, [](DOFrm&, DIFrm& i) { return i.SWIPChk(); }, 0x2009, 1},
        {"a software input count below 0, its column", {}, -1,
         [](DOFrm&, DIFrm& i) { return i.DOChk(parameters::SoftwareColumn, 3); }, 0x2009, 1},
        {"a software input count below 0, its box", {}, -1, [](DOFrm&, DIFrm& i) { return i.SWIPChk(); }, 0x2009, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach(c.module);
        shell::model().WorkspaceModul.ModulType = 1;
        slowPass();
        // A device of another type is not polled: its words come from the workspace file.
        monitor::ActualData& d = actual();
        // Element 0 is the count and element 1 the word. The values lie in bits without a box, so
        // the boxes start unchecked while a changed word is still noticed.
        d.SoftwareInp = {c.softwareInputs, 0x00120000, 0};
        d.DigitalOut[1] = 0x00340000;
        d.DigitalInp[2] = 0x00560000;
        const monitor::ActualData before = d;
        DOFrm& out = open<DOFrm>(FormId::DOFrm);
        DIFrm& in = open<DIFrm>(FormId::DIFrm);
        chain->clearWire();
        QCheckBox* box = c.box(out, in);
        // A click on a disabled box does nothing in Qt, and the checks below would then pass
        // without testing the refusal.
        ASSERT_TRUE(box->isEnabled());
        box->click();
        EXPECT_TRUE(sdoWrites().empty());
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(d.SoftwareInp, before.SoftwareInp);
        EXPECT_EQ(d.DigitalOut, before.DigitalOut);
        EXPECT_EQ(d.DigitalInp, before.DigitalInp);
        EXPECT_EQ(moduleWord(static_cast<std::uint16_t>(c.index), static_cast<std::uint8_t>(c.sub)), 0);
        out.close();
        in.close();
        chain.reset();
    }
}

// Each case goes through three stages: a good read, a failed read during which clicks on that word
// are held back, and another good read after which they work again.
TEST_F(DigitalIoTest, AWordWhoseReadFailedKeepsItsLastValueAndIsNotWrittenUntilARead)
{
    struct Case {
        const char* what;
        std::uint16_t index;
        std::uint8_t sub;
        // Returns a reference into the polled data, so every call sees the current value and not
        // the one from when the table was built.
        std::function<std::int32_t&()> word;
        std::function<QCheckBox*(DOFrm&, DIFrm&)> box;   // bit 4 of the word
        std::function<QCheckBox*(DOFrm&, DIFrm&)> other;  // a box of another word
    };
    monitor::ActualData& d = actual();
    const Case cases[] = {
        {"output 1", 0x2007, 2, [&]() -> std::int32_t& { return d.DigitalOut[2]; },
         [](DOFrm& o, DIFrm&) { return o.DOChk(1, 4); }, [](DOFrm& o, DIFrm&) { return o.DOChk(0, 4); }},
        {"the software input", 0x2009, 1, [&]() -> std::int32_t& { return d.SoftwareInp[1]; },
         [](DOFrm&, DIFrm& i) { return i.DOChk(parameters::SoftwareColumn, 4); },
         [](DOFrm&, DIFrm& i) { return i.DOChk(0, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The error list identifies an object by index and sub-index in one number: 0x2007 with
        // sub-index 2 gives 0x200702.
        const std::int32_t key = (c.index << 8) | c.sub;
        attach();
        shell::model().WorkspaceModul.ModulType = 1;
        setModuleNumber(c.index, c.sub, 0x01000001);
        slowPass();
        ASSERT_EQ(c.word(), 0x01000001);
        DOFrm& out = open<DOFrm>(FormId::DOFrm);
        DIFrm& in = open<DIFrm>(FormId::DIFrm);

        // The module's value changes just as reading starts to fail. A write built from the old
        // 0x01000001 would wipe out 0x02000002, which is why the click must be held back.
        setModuleNumber(c.index, c.sub, 0x02000002);
        setFault(c.index, c.sub, {sim::vok::SdoFault::Kind::Abort, {}, 0x08000020});
        slowPass();
        EXPECT_EQ(c.word(), 0x01000001) << "the last good word";
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(errors().back().ObjectKey, key);
        EXPECT_EQ(errors().back().Kind, shell::SdoErrorRead);
        window->RefreshMonitor();

        chain->clearWire();
        c.box(out, in)->click();
        EXPECT_TRUE(sdoWrites().empty());
        EXPECT_FALSE(c.box(out, in)->isChecked());
        EXPECT_EQ(c.word(), 0x01000001);
        EXPECT_TRUE(window->panel("Status")->text().contains(QStringLiteral("failed")))
            << window->panel("Status")->text().toStdString();
        // The other word was read in the same pass and its write must go through, while the fault
        // on the first word is still set.
        c.other(out, in)->click();
        EXPECT_EQ(sdoWrites().size(), 1u) << "only the word that was not read is held";

        clearFaults();
        slowPass();
        EXPECT_EQ(c.word(), 0x02000002);
        chain->clearWire();
        c.box(out, in)->click();
        EXPECT_EQ(sdoWrites(), (std::vector<ObjectRef>{{c.index, c.sub}}));
        // The click sets bit 4 in the newly read word: 0x02000002 becomes 0x02000012. Built on the
        // old word it would have been 0x01000011.
        EXPECT_EQ(moduleWord(c.index, c.sub), 0x02000012);
        EXPECT_TRUE(c.box(out, in)->isChecked());
        out.close();
        in.close();
        chain.reset();
    }
}

// A word the module has not reported since it was connected is not the
// module's: the workspace file's, or the one of the connection before. A
// click on it writes nothing until the next slow pass has read it.
TEST_F(DigitalIoTest, AWordTheModuleHasNotReportedIsNotWrittenUntilTheNextSlowPass)
{
    attach();
    shell::model().WorkspaceModul.ModulType = 1;
    monitor::ActualData& d = actual();
    // The value has bit 4 set and the module's words below do not, so the two can be told apart.
    // It is saved to the file here and comes back in the last case.
    d.DigitalOut[2] = 0x00000010;   // as the workspace file leaves it
    const QString workspace = QString::fromStdString((env.root() / "io.vok").string());
    ASSERT_TRUE(shell::WriteWorkspaceFile(workspace).ok);
    // This works on the same shared node list, models and read records as the windows, so its
    // search affects what a click may write.
    parameters::NodeConnection connection{comm::nodeList(), shell::model(), shell::shared(), comm::commState().ComFrm,
                                          monitor::configurationWordReads()};
    DOFrm& out = open<DOFrm>(FormId::DOFrm);

    const char* notRead = "has not been read since connecting";
    struct Case {
        const char* what;
        std::uint32_t moduleWord;   // what the module holds meanwhile
        std::function<void()> replaceWord;
        const char* reason;
    };
    // The cases share one module and one open window and run in order. Each replaces the word in
    // its own way, and the reason in the status panel depends on whether the word is unread or was
    // overwritten after a read.
    const Case cases[] = {
        {"right after connecting", 0x01000001u, [&] { connection.SearchDevice(true); }, notRead},
        {"after connecting again", 0x02000002u, [&] { connection.SearchDevice(true); }, notRead},
        {"after the node was lost and came back", 0x04000004u,
         [&] {
             // With no answer for this object the poll takes the node as lost; once the fault is
             // cleared, the next poll brings it online again, and the words count as unread.
             setFault(0x1000, 0, {sim::vok::SdoFault::Kind::Silence, {}, 0});
             poll.PollDevice(true);
             EXPECT_FALSE(shell::shared().Online);
             clearFaults();
             poll.PollDevice(true);
         },
         notRead},
        {"after a workspace was loaded", 0x10000001u,
         [&] {
             // The slow pass first gives the word a good read, so that loading the file is what
             // makes it differ from the module's. That is why this case expects another reason
             // than the three before it.
             slowPass();
             poll.PollDevice(true);
             ASSERT_TRUE(shell::ReadWorkspaceFile(workspace).ok);
         },
         "holds a value the module has not reported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The module's word is changed before the connection or the file is, so the window is left
        // showing something the module does not hold.
        setModuleNumber(0x2007, 2, c.moduleWord);
        c.replaceWord();
        ASSERT_TRUE(shell::shared().Online);
        // Had a slow pass already run, the click would be allowed and the case would no longer
        // test the refusal.
        ASSERT_NE(poll.PollCounter(), 0) << "no slow pass has read the words";
        window->RefreshMonitor();
        const std::int32_t shownWord = d.DigitalOut[2];
        ASSERT_NE(static_cast<std::uint32_t>(shownWord), c.moduleWord);
        ASSERT_FALSE(out.DOChk(1, 3)->isChecked());

        chain->clearWire();
        out.DOChk(1, 3)->click();
        EXPECT_TRUE(sdoWrites().empty());
        EXPECT_FALSE(out.DOChk(1, 3)->isChecked()) << "the box flips back";
        EXPECT_EQ(d.DigitalOut[2], shownWord);
        EXPECT_EQ(static_cast<std::uint32_t>(moduleWord(0x2007, 2)), c.moduleWord);
        EXPECT_TRUE(window->panel("Status")->text().contains(QLatin1String(c.reason)))
            << window->panel("Status")->text().toStdString();

        slowPass();
        window->RefreshMonitor();
        chain->clearWire();
        out.DOChk(1, 3)->click();
        EXPECT_EQ(sdoWrites(), (std::vector<ObjectRef>{{0x2007, 2}}));
        // Bit 3 is added to the module's own word, not to the one shown before: 0x01000001 becomes
        // 0x01000009.
        EXPECT_EQ(static_cast<std::uint32_t>(moduleWord(0x2007, 2)), c.moduleWord | 0x8u);
        EXPECT_TRUE(out.DOChk(1, 3)->isChecked());
        // Clearing bit 3 again keeps it out of the word carried into the next case, which requires
        // this box to be unchecked at the start.
        out.DOChk(1, 3)->click();   // and back, for the next case
    }
    // Neither a refused click nor the lost node may leave an entry in the SDO error list.
    EXPECT_TRUE(errors().empty());
}

// Unlike the refused clicks above, this write does go out and the module aborts it. The new word,
// 0x40770000, must then not stay in the polled data or in the box.
TEST_F(DigitalIoTest, AFailedWriteShowsTheWordAsItWasAgain)
{
    attach();
    shell::model().WorkspaceModul.ModulType = 1;
    setModuleNumber(0x2008, 1, 0x00770000);
    slowPass();
    DIFrm& in = open<DIFrm>(FormId::DIFrm);
    // The fault is set after the slow pass, so the word counts as read and the click gets as far
    // as the write.
    setFault(0x2008, 1, {sim::vok::SdoFault::Kind::Abort, {}, 0x06010002});
    const std::size_t errorsBefore = errors().size();
    chain->clearWire();
    in.DOinvChk(0)->click();

    EXPECT_EQ(sdoWrites(), (std::vector<ObjectRef>{{0x2008, 1}})) << "the write was attempted";
    EXPECT_EQ(actual().DigitalInp[1], 0x00770000);
    EXPECT_FALSE(in.DOinvChk(0)->isChecked());
    ASSERT_EQ(errors().size(), errorsBefore + 1);
    EXPECT_EQ(errors().back().ObjectKey, 0x200801);
    EXPECT_EQ(errors().back().Kind, shell::SdoErrorWrite);
    EXPECT_EQ(moduleWord(0x2008, 1), 0x00770000);
}

} // namespace
} // namespace korvane::test
