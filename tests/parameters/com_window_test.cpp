// The communication window inside the main window, offscreen, over the
// simulated chain: what it shows when it opens, editing through its controls,
// and the error histories with their hand-over to the emergency decoder.
#include "main_window_chain_fixture.h"

#include "comm/error_history.h"
#include "comm/node_list.h"
#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "monitor/compare_marks.h"
#include "monitor/device_poll.h"
#include "monitor/windows/emergency_decoder_window.h"
#include "parameters/com_commands.h"
#include "parameters/node_connection.h"
#include "parameters/windows/com_window.h"
#include "parameters/windows/parameters_install.h"
#include "shell/core/cob_id.h"
#include "shell/forms/stand_in_forms.h"
#include "shell/ui/color_code.h"
#include "shell/windows/main_window.h"
#include "shell/windows/status_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <optional>

namespace korvane::test {
namespace {

using parameters::VOKComFrm;
using shell::FormId;

// What the emergency decoder was handed.
struct Handed {
    // The fields up to list are the arguments of one hand-over, in the order in which
    // SetEmergencyError takes them.
    std::int32_t code;
    std::uint8_t reg;
    std::array<std::uint8_t, 6> data;
    std::int32_t list;
    // Not an argument of the call: it is a copy of the decoder's own IsVOKDevice, so it shows what
    // that member held when the entry was handed over.
    std::int32_t isVok;
};

// Takes the decoder's place under its form id and appends each hand-over to one static list. The
// tests can then read what the communication window passed on without reaching into the form
// itself.
class RecordingDecoder : public shell::StandInEmergencyDecoderForm {
public:
    void SetEmergencyError(std::int32_t code, std::uint8_t reg, const std::array<std::uint8_t, 6>& data,
                           std::int32_t list) override
    {
        // IsVOKDevice is read here, at the moment of the call, so a test sees the right value only
        // if the window sets the member before it hands the entry over.
        handed().push_back({code, reg, data, list, IsVOKDevice});
    }
    static std::vector<Handed>& handed()
    {
        // One list for the whole process, shared by every instance and outliving the forms. SetUp
        // empties it; without that, the sizes a test expects would include the hand-overs of the
        // tests before it.
        static std::vector<Handed> calls;
        return calls;
    }
};

// Puts the communication window under test into the simulated chain's main window. The usual path
// is connectAndUpload() for a connected node, optional changes to the model, then open(). After
// that the controls are found by object name and driven with events sent to them directly.
class ComWindowTest : public MainWindowChainTest {
protected:
    // The two form factories go in before the base SetUp and the window is touched only after it.
    // A form is made from the factory that is installed when it is first asked for, so a test may
    // still replace a factory as long as it has not opened that form.
    void SetUp() override
    {
        parameters::installParameterWindows(monitorState.DeviceActual, comm::nodeList(), comm::errorHistories(),
                                            shell::model(), shell::shared(), comm::commState().ComFrm,
                                            monitor::configurationWordReads());
        shell::installFormFactory(FormId::CANErrorFrm, [] { return std::make_unique<RecordingDecoder>(); });
        RecordingDecoder::handed().clear();
        MainWindowChainTest::SetUp();
        // With the timer stopped, a display refresh happens only where a test calls for one, so
        // the state between an event and its refresh can be checked.
        window->MainTimer().stop();   // the display refresh is not under test here
        shell::shared().Settings.RefreshTime = 0.1;
        shell::shared().Settings.MaxNumOfNodes = 64;
    }
    // The base goes first and takes the window down while the factories are still in place. The
    // empty factories then keep this fixture's forms out of the tests that follow.
    void TearDown() override
    {
        MainWindowChainTest::TearDown();
        shell::installFormFactory(FormId::VOKComFrm, {});
        shell::installFormFactory(FormId::CANErrorFrm, {});
    }

    // Connected as a search leaves it: device image uploaded and copied, the node listed.
    ServoModule& connectAndUpload(ModuleDescription module = {})
    {
        // The order matters: the upload fills DeviceComm, the copy makes the workspace equal to
        // it, and the node list takes its name from the uploaded image. A test therefore starts
        // with no difference between device and workspace.
        ServoModule& m = connect(module);
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        comm::NodeList& devices = comm::nodeList();
        devices.add(module.node, shell::model().DeviceComm.DeviceName);
        // Entries and count are kept separately: add() lists the node, countOne() counts it.
        // Restarting first makes the count exactly 1, which is what the device number label shows.
        devices.restartCount();
        devices.countOne();
        return m;
    }

    // Toggling means the window has to be closed when this is called; the tests that open it twice
    // close it in between. Pending events are then processed, so showing and activation are over
    // before the caller looks at a control.
    VOKComFrm& open()
    {
        window->ToggleForm(FormId::VOKComFrm);
        QCoreApplication::processEvents();
        return com();
    }
    // The cast is unchecked. It holds because SetUp installed the factory for this form id. The
    // same object is returned after the window was closed and reopened, so a reference kept by a
    // test stays usable.
    VOKComFrm& com() { return static_cast<VOKComFrm&>(window->ensureForm(FormId::VOKComFrm)); }

    // Finds a control by object name, with the members of a control array named like
    // "TxPDOTxt(2)". The search also filters by type, so a control of another class counts as not
    // found. A miss is recorded with EXPECT, because ASSERT cannot be used in a function that
    // returns a value, and the caller gets null.
    template <typename T>
    T* control(const char* name)
    {
        T* found = com().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* text(const char* name) { return control<QLineEdit>(name); }
    QCheckBox* box(const char* name) { return control<QCheckBox>(name); }
    QString label(const char* name) { return control<QLabel>(name)->text(); }

    // Sends the focus-out event straight to the widget. The handler for leaving a box has run when
    // this returns, and the result does not depend on which window the platform considers active.
    // The real focus stays where it was.
    static void leave(QWidget* w)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &out);
    }
    // Delivers only the press, synchronously, to the given widget. The event lives on the stack,
    // which is fine because sendEvent does not take ownership of it.
    static void key(QWidget* w, Qt::Key k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
    // Reads the code stored as item data behind each entry, in list order, so the tests compare
    // transmission types and not their wording.
    static std::vector<int> codes(QComboBox* list)
    {
        std::vector<int> result;
        for (int i = 0; i < list->count(); ++i)
            result.push_back(list->itemData(i).toInt());
        return result;
    }
    static QStringList items(QComboBox* list)
    {
        QStringList result;
        for (int i = 0; i < list->count(); ++i)
            result << list->itemText(i);
        return result;
    }
    // Joins the cells of a row with tabs. A check such as startsWith("2310\t") thus covers the
    // whole first cell and would not accept a longer text that merely begins with 2310. Each cell
    // of the row must have an item.
    static QString rowText(QTableWidget* grid, int row)
    {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->item(row, c)->text();
        return cells.join(QLatin1Char('\t'));
    }
    // The module raises the emergencies; the device poll takes one per pass.
    void emergencies(const std::vector<std::uint16_t>& codes)
    {
        // The first data byte is the low byte of the code and the others are fixed: 0x2310 carries
        // 10 02 03 04 05 and 0xFF00 carries 00 02 03 04 05. The expected row texts and decoder
        // data follow from this.
        chain->node().withModule([&](ServoModule& m) {
            for (std::uint16_t c : codes)
                m.raiseEmergency(c, {static_cast<std::uint8_t>(c & 0xFF), 2, 3, 4, 5}, 0x11);
        });
        // The chain has to run for a moment so that the messages have crossed it before the polls
        // look for them.
        chain->step(std::chrono::milliseconds(10));
        // One poll for each code raised, so none is left over for a later call. The tests that use
        // this helper set PollEnabled beforehand.
        for (std::size_t i = 0; i < codes.size(); ++i)
            devicePoll.PollDevice(true);
    }

    // SDO downloads the adapter started for an object.
    std::size_t downloads(int index, int sub)
    {
        // Counts requests and not their effect, so a test can prove that nothing was sent at all.
        // Call clearWire() first, or earlier traffic is counted too.
        std::size_t n = 0;
        // A frame counts if it goes to 0x601, the SDO request identifier of node 1, and the top
        // three bits of its command byte are 001, the start of a download. The index follows low
        // byte first: for 0x1003, data[1] is 03 and data[2] is 10, and the shift binds tighter
        // than the OR. Later segments of a long download have other command bits and are not
        // counted.
        for (const WireEntry& e : chain->wire())
            if (e.fromAdapter && !e.frame.remote && e.frame.id == 0x601u && (e.frame.data[0] & 0xE0) == 0x20
                && (e.frame.data[1] | e.frame.data[2] << 8) == index && e.frame.data[3] == sub)
                ++n;
        return n;
    }

    // The program's own poll, for the emergencies it takes in.
    monitor::DevicePoll devicePoll{monitorState.DeviceActual, comm::errorHistories()[comm::EmergencyHistory],
                                  shell::model(), shell::shared(), comm::commState().NmtQueue};
};

TEST_F(ComWindowTest, OpensConnectedAndShowsTheNodeItsDataAndItsHistories)
{
    connectAndUpload();
    shell::shared().PollEnabled = true;
    // The emergencies must be raised before the error field is read, since the read takes over
    // what the device holds at that moment. That is why three entries are expected.
    emergencies({0x8110, 0xFF00, 0x2310});
    comm::ReadErrorField();
    const shell::CommData& ws = shell::model().WorkspaceComm;
    const shell::CommData& dev = shell::model().DeviceComm;
    ASSERT_EQ(dev.PreDefErrorField, 3);

    VOKComFrm& w = open();
    EXPECT_TRUE(w.Active());
    EXPECT_TRUE(w.HasFocus);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("VOK-Communication"));

    // Connection area and device information.
    EXPECT_EQ(text("IDTxt")->text(), QStringLiteral("1"));
    auto* devices = control<QComboBox>("AllDevicesCbo");
    EXPECT_TRUE(devices->isEnabled());
    EXPECT_EQ(devices->currentText(), comm::NodeList::EntryText(1, dev.DeviceName));
    EXPECT_EQ(label("DeviceNoLbl"), QStringLiteral("1"));
    EXPECT_FALSE(control<QPushButton>("ClearDeviceListBtn")->isEnabled()) << "one node only";
    // The label shows the low 16 bits of the device type and then the rest, obtained by signed
    // division by 65536. The type is a signed number, so the division matters once bit 31 is set.
    EXPECT_EQ(label("DeviceInfoLbl(0)"),
              QString::number(dev.DeviceType & 0xFFFF) + QStringLiteral("    ") + QString::number(dev.DeviceType / 65536));
    EXPECT_EQ(label("DeviceInfoLbl(1)"), QStringLiteral("1"));
    EXPECT_FALSE(ws.DeviceName.isEmpty());
    EXPECT_EQ(label("DeviceInfoLbl(2)"), ws.DeviceName);
    EXPECT_EQ(label("DeviceInfoLbl(4)"), ws.SWVersion);

    // The pages from the workspace.
    EXPECT_EQ(text("NodeGuardTxt(0)")->text(), QString::number(ws.GuardTime));
    // Identifier boxes show the number without its flag bits, in capital hex digits. The flags in
    // the upper bits have check boxes of their own.
    EXPECT_EQ(text("NodeGuardTxt(2)")->text(), QString::number(shell::GetCobId(ws.NodeGuardingID), 16).toUpper());
    // Bit 31 means "not valid", so the box is ticked when the bit is clear.
    EXPECT_EQ(box("NodeGuardValidChk")->isChecked(), (ws.NodeGuardingID & 0x80000000) == 0);
    EXPECT_EQ(text("COBIDEmergencyTxt")->text(), QString::number(shell::GetCobId(ws.COBIDEmergencyMes), 16).toUpper());
    EXPECT_EQ(text("TxPDOTxt(0)")->text(), QString::number(shell::GetCobId(ws.TransmitPdo[0].COBIDusedByPDO), 16).toUpper());
    EXPECT_EQ(text("InhibitTimeTxt(1)")->text(), QString::number(ws.TransmitPdo[1].InhibitTime));
    EXPECT_EQ(label("COBIDLbl(0)"), QString::number(shell::GetCobId(ws.ServerSdoPar[0].COBIDClientToServer), 16).toUpper());
    // One of the program's own module types: each list offers 253 (remote frames allowed) and 254.
    ASSERT_NE(shell::shared().DeviceProfile, 0);
    for (const char* name : {"RxPDOTypeCbo(0)", "RxPDOTypeCbo(3)", "TxPDOTypeCbo(0)", "TxPDOTypeCbo(2)"}) {
        SCOPED_TRACE(name);
        auto* list = control<QComboBox>(name);
        const std::vector<int> offered = codes(list);
        // Which of the two lists is right depends on bit 30 of the PDO's COB-ID: when it is set,
        // remote frames are not allowed and 253 is left out.
        EXPECT_TRUE(offered == std::vector<int>({253, 254}) || offered == std::vector<int>({254}));
        EXPECT_TRUE(list->isEnabled());
    }
    // The selected entry is turned back into its code, which ties the list position to the type in
    // the workspace.
    EXPECT_EQ(ws.ReceivePdo[0].TransmissionType, codes(control<QComboBox>("RxPDOTypeCbo(0)"))
                  [static_cast<std::size_t>(control<QComboBox>("RxPDOTypeCbo(0)")->currentIndex())]);

    // Store and restore while connected to a module of three axes.
    auto* store = control<QComboBox>("StoreRestoreCbo");
    EXPECT_TRUE(store->isEnabled());
    EXPECT_TRUE(control<QPushButton>("StoreAllBtn")->isEnabled());
    const QStringList storeItems = items(store);
    ASSERT_GE(storeItems.size(), 4);
    // Only the end of the list is compared: one entry for the module and one for each of its three
    // axes. The size check before it keeps the start position from becoming negative.
    EXPECT_EQ(storeItems.mid(storeItems.size() - 4),
              (QStringList{"  Modul parameters", "  Axis1 parameters", "  Axis2 parameters", "  Axis3 parameters"}));
    EXPECT_EQ(store->currentData().toInt(), w.StoreRestorePar());
    // The store date and time come from the device's image, unlike the pages above, which show the
    // workspace.
    EXPECT_EQ(label("LastAllStoreDateLbl"), parameters::LastStoreDateText(dev.ConfigDate));
    EXPECT_EQ(label("LastAllStoreTimeLbl"), parameters::LastStoreTimeText(dev.ConfigTime));

    // The histories, newest first: the emergencies as received, the device's field as read.
    auto* field = control<QTableWidget>("EmergencyErrorGrid(0)");
    auto* received = control<QTableWidget>("EmergencyErrorGrid(1)");
    EXPECT_EQ(field->columnCount(), 2);
    EXPECT_EQ(received->columnCount(), 3);
    EXPECT_EQ(received->horizontalHeaderItem(1)->text(), QStringLiteral("Reg."));
    // Each number is the ring position whose entry a row shows. Three messages fill positions 0, 1
    // and 2, so newest first gives 2, 1, 0.
    EXPECT_EQ(w.gridPositions(1), (std::vector<int>{2, 1, 0}));
    ASSERT_EQ(received->rowCount(), 3);
    EXPECT_TRUE(rowText(received, 0).startsWith(QStringLiteral("2310\t")));
    // Data bytes are written from the last to the first: the message carried 10 02 03 04 05 and
    // the row ends in 05 04 03 02 10.
    EXPECT_TRUE(rowText(received, 0).endsWith(QStringLiteral("05  04  03  02  10")));
    EXPECT_TRUE(rowText(received, 2).startsWith(QStringLiteral("8110\t")));
    EXPECT_EQ(label("TotalErrorsLbl(1)"), QStringLiteral("3"));
    // The first index moves up to the write index when entries are listed. Had it stayed behind,
    // the next refresh would put the same three messages on top again.
    EXPECT_EQ(comm::errorHistories()[comm::EmergencyHistory].firstIndex(), 3) << "listed once, not again by the refresh";
    ASSERT_EQ(field->rowCount(), 3);
    // An entry of the error field has room for the code and two more bytes, here the first two
    // data bytes 10 02, again shown last byte first.
    EXPECT_EQ(rowText(field, 0), QStringLiteral("2310\t02  10"));
    EXPECT_EQ(rowText(field, 2), QStringLiteral("8110\t02  10"));
    EXPECT_EQ(label("TotalErrorsLbl(0)"), QStringLiteral("3"));

    EXPECT_TRUE(script.interactions().empty()) << "opening asks nothing";
}

TEST_F(ComWindowTest, OfflineEveryRowIsOpenAndStoreIsShut)
{
    connectAndUpload();
    // Set after the upload and before opening, so the workspace holds real values while the window
    // builds its lists for the offline case.
    shell::shared().Online = false;
    shell::model().WorkspaceComm.ReceivePdo[1].TransmissionType = 1;
    shell::model().WorkspaceComm.TransmitPdo[2].TransmissionType = 7;   // not offered
    open();
    for (const char* name : {"StoreRestoreCbo", "StoreBtn", "RestoreBtn", "StoreAllBtn"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(control<QWidget>(name)->isEnabled());
    }
    for (const char* name : {"RxPDOTypeCbo(0)", "RxPDOTypeCbo(3)", "TxPDOTypeCbo(1)", "TxPDOTypeCbo(3)"}) {
        SCOPED_TRACE(name);
        // Without a connection there is no node to narrow the choice, so the full set is offered
        // in every row, whatever bit 30 says.
        EXPECT_EQ(codes(control<QComboBox>(name)), (std::vector<int>{0, 1, 252, 253, 254, 255}));
        EXPECT_TRUE(control<QWidget>(name)->isEnabled());
    }
    EXPECT_EQ(control<QComboBox>("RxPDOTypeCbo(1)")->currentText(), QStringLiteral("cyclic, synchronous"));
    EXPECT_EQ(control<QComboBox>("TxPDOTypeCbo(2)")->currentIndex(), 0);
    // Showing a type that is missing from the list changes the data: 7 matches no entry, the list
    // falls back to its first one, and the code of that entry, 0, is written to the workspace.
    EXPECT_EQ(shell::model().WorkspaceComm.TransmitPdo[2].TransmissionType, 0) << "the first offered type replaces it";
}

TEST_F(ComWindowTest, ConnectedToAModuleTheListsReplaceTypesTheyDoNotOffer)
{
    connectAndUpload();
    shell::model().WorkspaceComm.ReceivePdo[2].TransmissionType = 1;
    // Bit 30 is cleared so that remote frames are allowed and 253 is sure to be in the list. Type
    // 1 from the line above is then missing from the list 253, 254 and becomes 253.
    shell::model().WorkspaceComm.ReceivePdo[2].COBIDusedByPDO &= ~0x40000000;
    open();
    auto* list = control<QComboBox>("RxPDOTypeCbo(2)");
    EXPECT_EQ(codes(list), (std::vector<int>{253, 254}));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(shell::model().WorkspaceComm.ReceivePdo[2].TransmissionType, 253);

    // Choosing an entry stores its code.
    list->setCurrentIndex(1);
    // QComboBox emits activated only when a user chooses an entry, not on setCurrentIndex. The
    // signal is therefore sent by hand after the index was moved.
    emit list->activated(1);
    EXPECT_EQ(shell::model().WorkspaceComm.ReceivePdo[2].TransmissionType, 254);
}

// Follows one PDO identifier through typing, leaving and its two check boxes. The rules to keep
// are that typing stores the value at once without rewriting the text, leaving tidies the text and
// marks the workspace, and bit 31 survives whatever is typed.
TEST_F(ComWindowTest, CobIdBoxesThroughTheirControls)
{
    connectAndUpload();
    open();
    shell::CommData& ws = shell::model().WorkspaceComm;
    // What is typed, and the state expected after it: the stored field, the 11-bit box, and the
    // text once the box has been left.
    struct Case {
        const char* typed;
        std::uint32_t identifierAndFlags;   // the field's bits 0..29
        bool checked;
        bool enabled;
        const char* shown;
    };
    // The cases build on each other because the 29-bit flag stays in the field. 7FF fits 11 bits,
    // so the box is ticked. 800 does not: flag 0x20000000 is set and the box is unticked and
    // disabled. The later values have identifiers that fit again, so the box is enabled, but the
    // flag remains until the box is ticked: 181 is stored as 0x20000181.
    const Case cases[] = {
        {"7FF", 0x000007FF, true, true, "7FF"},
        {"800", 0x20000800, false, false, "800"},
        {"20000000", 0x20000000, false, true, "0"},
        {"FFFFFFFF", 0x20000000, false, true, "0"},   // 0, the 29-bit flag of the case before stays
        {"181", 0x20000181, false, true, "181"},
    };
    QLineEdit* pdo = text("RxPDOTxt(1)");
    QCheckBox* bit = box("RxPDO11BitChk(1)");
    // Starts with bit 31 alone, so each case can show that typing leaves this flag untouched.
    ws.ReceivePdo[1].COBIDusedByPDO = static_cast<std::int32_t>(0x80000000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared for each case; otherwise the mark set by leaving the box in the case before
        // would hide whether typing sets it.
        shell::shared().WorkspaceChanged = false;
        pdo->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(static_cast<std::uint32_t>(ws.ReceivePdo[1].COBIDusedByPDO), 0x80000000u | c.identifierAndFlags);
        EXPECT_EQ(bit->isChecked(), c.checked);
        EXPECT_EQ(bit->isEnabled(), c.enabled);
        EXPECT_EQ(pdo->text(), QString::fromLatin1(c.typed)) << "typing is not rewritten";
        EXPECT_FALSE(shell::shared().WorkspaceChanged);
        leave(pdo);
        EXPECT_EQ(pdo->text(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(shell::shared().WorkspaceChanged) << "leaving a PDO box marks the workspace";
    }
    // Ticking the 11-bit box normalises; unticking the valid box sets bit 31 without touching the text.
    bit->setChecked(true);
    // Ticking the box removes bit 29 and keeps the identifier: 0xA0000181 becomes 0x80000181.
    EXPECT_EQ(static_cast<std::uint32_t>(ws.ReceivePdo[1].COBIDusedByPDO), 0x80000181u);
    QCheckBox* valid = box("RxPDO11ValidChk(1)");
    // The field was changed directly above, so the valid box may not agree with it, and setChecked
    // reports nothing when the state stays the same. Flipping the box first makes sure that a real
    // change to ticked happens, whichever state it was in, and that the handler clears bit 31.
    valid->setChecked(!valid->isChecked());
    valid->setChecked(true);
    EXPECT_EQ(ws.ReceivePdo[1].COBIDusedByPDO, 0x181);
    valid->setChecked(false);
    EXPECT_EQ(static_cast<std::uint32_t>(ws.ReceivePdo[1].COBIDusedByPDO), 0x80000181u);
    EXPECT_EQ(pdo->text(), QStringLiteral("181"));

    // The emergency box and Enter: leaving it does not mark the workspace.
    shell::shared().WorkspaceChanged = false;
    QLineEdit* emergency = text("COBIDEmergencyTxt");
    emergency->setText(QStringLiteral("0a1"));
    // Enter tidies the text just as leaving does: "0a1" is read as hex and shown as A1.
    key(emergency, Qt::Key_Return);
    EXPECT_EQ(emergency->text(), QStringLiteral("A1"));
    EXPECT_EQ(shell::GetCobId(ws.COBIDEmergencyMes), 0xA1);
    EXPECT_FALSE(shell::shared().WorkspaceChanged);
    box("COBIDEmergencyConSyncChk")->setChecked(true);
    box("COBIDEmergencyGenSyncChk")->setChecked(true);
    // The consumer box stands for bit 31 and the generator box for bit 30, together 0xC0000000
    // above the identifier 0xA1. Here a ticked box means a set bit, the reverse of the valid
    // boxes.
    EXPECT_EQ(static_cast<std::uint32_t>(ws.COBIDEmergencyMes), 0xC00000A1u);
    EXPECT_FALSE(shell::shared().WorkspaceChanged) << "flag boxes do not mark the workspace";
}

// A default button computes its value from the workspace's node number: a fixed base plus 5. It
// replaces the whole field, so flags that were set before are gone.
TEST_F(ComWindowTest, DefaultButtonsForNode5)
{
    connectAndUpload();
    open();
    shell::CommData& ws = shell::model().WorkspaceComm;
    ws.NodeID = 5;
    // Every field starts with all three flags set.
    const auto flagged = static_cast<std::int32_t>(0xE0000901u);
    ws.COBIDEmergencyMes = ws.NodeGuardingID = flagged;
    ws.ServerSdoPar[1].COBIDClientToServer = ws.ServerSdoPar[1].COBIDServertoClient = flagged;
    ws.ReceivePdo[2].COBIDusedByPDO = ws.TransmitPdo[3].COBIDusedByPDO = flagged;
    // The fields were written behind the window's back; without this refresh the boxes would still
    // show the uploaded values.
    com().Refresh_Form();
    EXPECT_FALSE(box("SDOServerValidChk")->isChecked());
    // The field is held as a pointer into the workspace because it is read again after the click.
    // The last member says whether the button marks the workspace as changed, which differs from
    // button to button.
    struct Case {
        const char* button;
        const std::int32_t* field;
        std::int32_t value;
        const char* text;
        const char* bitBox;
        bool marks;
    };
    // Each value is base plus node: 0x80 + 5 for the emergency, 0x700 + 5 for node guarding, 0x780
    // + 5 for the second server SDO, 0x400 + 5 for the third receive PDO and 0x480 + 5 for the
    // fourth transmit PDO.
    const Case cases[] = {
        {"COBIDEmergencyDefaultBtn", &ws.COBIDEmergencyMes, 0x85, "COBIDEmergencyTxt", "COBIDEmergency11BitChk", false},
        {"COBIDNodeGuardDefaultBtn", &ws.NodeGuardingID, 0x705, "NodeGuardTxt(2)", "NodeGuardBitChk", true},
        {"COBIDDefaultValuesBtn(0)", &ws.ServerSdoPar[1].COBIDClientToServer, 0x785, "COBIDTxt(0)", "SDOClientServerBitChk", false},
        {"RxPDODefaultBtn(2)", &ws.ReceivePdo[2].COBIDusedByPDO, 0x405, "RxPDOTxt(2)", "RxPDO11BitChk(2)", true},
        {"TxPDODefaultBtn(3)", &ws.TransmitPdo[3].COBIDusedByPDO, 0x485, "TxPDOTxt(3)", "TxPDO11BitChk(3)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        shell::shared().WorkspaceChanged = false;
        control<QPushButton>(c.button)->click();
        // Comparing the complete field also proves that the three flags were cleared, since none
        // of the expected values contains one.
        EXPECT_EQ(*c.field, c.value);
        EXPECT_EQ(text(c.text)->text(), QString::number(c.value, 16).toUpper());
        EXPECT_TRUE(box(c.bitBox)->isChecked());
        EXPECT_EQ(shell::shared().WorkspaceChanged, c.marks);
    }
    EXPECT_FALSE(box("COBIDEmergencyConSyncChk")->isChecked());
    EXPECT_TRUE(box("NodeGuardValidChk")->isChecked());
    EXPECT_TRUE(box("SDOServerValidChk")->isChecked());
    // Only the client-to-server identifier has been reset so far. The other one lost its bit 31
    // because the default ticked the shared valid box, whose handler writes both fields.
    EXPECT_EQ(ws.ServerSdoPar[1].COBIDServertoClient & 0x80000000, 0) << "the valid box clears bit 31 of both";
    EXPECT_TRUE(box("RxPDO11ValidChk(2)")->isChecked());
    control<QPushButton>("COBIDDefaultValuesBtn(1)")->click();
    // The button with index 1 belongs to the opposite direction: 0x680 + 5.
    EXPECT_EQ(ws.ServerSdoPar[1].COBIDServertoClient, 0x685);

    ws.TransmitPdo[1].InhibitTime = 77;
    control<QPushButton>("InhibitTimeDefaultBtn(1)")->click();
    EXPECT_EQ(ws.TransmitPdo[1].InhibitTime, 0);
    EXPECT_EQ(text("InhibitTimeTxt(1)")->text(), QStringLiteral("0"));
}

// A number box stores the clamped value while the user types, but it rewrites its text and marks
// the workspace only when it is left.
TEST_F(ComWindowTest, NumberBoxesClampAndMarkOnLeaving)
{
    connectAndUpload();
    open();
    shell::CommData& ws = shell::model().WorkspaceComm;
    struct Case {
        const char* box;
        const char* typed;
        // A function and not a value, because the field must be read after the text was typed and
        // the table is built before that.
        std::function<std::int32_t()> field;
        std::int32_t value;
    };
    // Three values lie above their limits and are cut to 30000, 255 and 65535. The last one shows
    // that reading stops at the first character that is not a digit: "12ms" gives 12.
    const Case cases[] = {
        {"NodeGuardTxt(0)", "40000", [&] { return ws.GuardTime; }, 30000},
        {"NodeGuardTxt(1)", "300", [&] { return std::int32_t{ws.LifeTimeFactor}; }, 255},
        {"InhibitTimeTxt(2)", "70000", [&] { return ws.TransmitPdo[2].InhibitTime; }, 65535},
        {"InhibitTimeTxt(0)", "12ms", [&] { return ws.TransmitPdo[0].InhibitTime; }, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        shell::shared().WorkspaceChanged = false;
        text(c.box)->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field(), c.value);
        EXPECT_FALSE(shell::shared().WorkspaceChanged);
        // At this point the box still holds the typed text, for example 40000, while the field is
        // already 30000. Leaving brings the two together.
        leave(text(c.box));
        EXPECT_EQ(text(c.box)->text(), QString::number(c.value));
        EXPECT_TRUE(shell::shared().WorkspaceChanged);
    }
}

// A display refresh shows the workspace and takes nothing back from the boxes
// it writes. Each case holds a value that the box's change handler would
// rewrite (clamp, or spread to the other field of the pair) had it run.
TEST_F(ComWindowTest, ADisplayRefreshRunsNoChangeHandlerOfTheBoxesItWrites)
{
    connectAndUpload();
    VOKComFrm& w = open();
    shell::CommData& ws = shell::model().WorkspaceComm;
    // Bit 31 as a signed number, to match the signed COB-ID fields it is combined with.
    const auto notValid = static_cast<std::int32_t>(0x80000000u);
    struct Case {
        const char* what;
        std::function<void(shell::CommData&)> set;
        const char* control;
        QString shown;
    };
    // If a change handler ran, it would cut the first value to 30000, the second to 65535 and the
    // third to the highest node number. Both the text and the workspace would then differ from
    // what is expected.
    const std::vector<Case> cases = {
        {"guard time above the box's limit", [](shell::CommData& c) { c.GuardTime = 40000; }, "NodeGuardTxt(0)",
         QStringLiteral("40000")},
        {"inhibit time above the box's limit", [](shell::CommData& c) { c.TransmitPdo[1].InhibitTime = 70000; },
         "InhibitTimeTxt(1)", QStringLiteral("70000")},
        {"node number above the highest node", [](shell::CommData& c) { c.NodeID = parameters::MaxNodeNumber() + 1; },
         "IDTxt", QString::number(parameters::MaxNodeNumber() + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(ws);
        // Copied after the value was set, so the comparison below covers the whole communication
        // data and not just the field of this case.
        const shell::CommData before = ws;
        shell::shared().WorkspaceChanged = false;
        w.Refresh_Form();
        EXPECT_EQ(text(c.control)->text(), c.shown);
        EXPECT_TRUE(ws == before) << "the refresh changed the workspace";
        EXPECT_FALSE(shell::shared().WorkspaceChanged);
    }

    // The second server SDO's valid box stands for both COB-IDs: shown
    // unticked for one that is not valid, it leaves the other valid.
    shell::ServerSdoPar& sdo = ws.ServerSdoPar[1];
    // Both identifiers are made valid and shown first, so that the next refresh has to change the
    // box from ticked to unticked. A box that was unticked already would report no change, and the
    // handler would have no occasion to run.
    sdo.COBIDClientToServer &= ~notValid;
    sdo.COBIDServertoClient &= ~notValid;
    w.Refresh_Form();
    ASSERT_TRUE(box("SDOServerValidChk")->isChecked());
    // Only one of the pair becomes not valid. If the handler ran on the refresh, it would set bit
    // 31 in the other one too.
    sdo.COBIDServertoClient |= notValid;
    const shell::CommData before = ws;
    w.Refresh_Form();
    EXPECT_FALSE(box("SDOServerValidChk")->isChecked());
    EXPECT_EQ(sdo.COBIDClientToServer & notValid, 0) << "the refresh took the box back into the other COB-ID";
    EXPECT_TRUE(ws == before);
}

TEST_F(ComWindowTest, ClearingTheFieldWritesTheDeviceAndReadsItBack)
{
    ServoModule& m = connectAndUpload();
    shell::shared().PollEnabled = true;
    emergencies({0x8110, 0x2310});
    comm::ReadErrorField();
    open();
    ASSERT_EQ(control<QTableWidget>("EmergencyErrorGrid(0)")->rowCount(), 2);
    ASSERT_EQ(control<QTableWidget>("EmergencyErrorGrid(1)")->rowCount(), 2);

    // The received list lives only in the program: clearing it sends nothing.
    chain->clearWire();
    control<QPushButton>("ClearErrorsBtn(1)")->click();
    EXPECT_EQ(downloads(0x1003, 0), 0u);
    EXPECT_EQ(control<QTableWidget>("EmergencyErrorGrid(1)")->rowCount(), 0);
    EXPECT_EQ(label("TotalErrorsLbl(1)"), QStringLiteral("0"));
    const comm::ErrorHistory& received = comm::errorHistories()[comm::EmergencyHistory];
    // None of the three numbers can be below zero in a ring, so a sum of 0 means that each of them
    // is 0.
    EXPECT_EQ(received.count() + received.writeIndex() + received.firstIndex(), 0);
    // Starts at -1 so that a read which left the variable alone could not be taken for a real
    // count.
    std::int32_t held = -1;
    // The number joins index and subindex: 0x1003 and subindex 00, where the device keeps how many
    // errors its field holds.
    ASSERT_EQ(comm::ReadSdoValue(0x100300, held, 1.0), 0);
    EXPECT_EQ(held, 2) << "the device's field is untouched";

    control<QPushButton>("ClearErrorsBtn(0)")->click();
    EXPECT_EQ(control<QTableWidget>("EmergencyErrorGrid(0)")->rowCount(), 0);
    // In CANopen, writing 0 to subindex 0 of the error field is the request to delete its entries.
    // Exactly one such write shows that the click was not handled twice.
    EXPECT_EQ(downloads(0x1003, 0), 1u) << "0 written to 0x1003 sub 0";
    std::int32_t left = -1;
    ASSERT_EQ(comm::ReadSdoValue(0x100300, left, 1.0), 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(shell::model().DeviceComm.PreDefErrorField, 0) << "read back";
    // The read-back raises the changed flag, which the next refresh uses to decide whether to
    // rebuild this grid.
    EXPECT_TRUE(comm::errorHistories()[comm::FieldHistory].changed());
    EXPECT_TRUE(errors().empty());

    // Offline the field's clear only empties the grid.
    shell::shared().Online = false;
    // Gives the device something to delete again, so the offline click is made while its field is
    // not empty.
    m.raiseEmergency(0x5000);
    chain->clearWire();
    control<QPushButton>("ClearErrorsBtn(0)")->click();
    EXPECT_EQ(downloads(0x1003, 0), 0u);
}

// Checks that a row is bound to the ring entry it displays. The decoder must get that entry even
// when newer messages have come in since the grid was filled.
TEST_F(ComWindowTest, ASelectedRowHandsItsOwnEntryToTheDecoder)
{
    connectAndUpload();
    shell::shared().PollEnabled = true;
    emergencies({0x8110, 0xFF00, 0x2310});
    open();
    auto* grid = control<QTableWidget>("EmergencyErrorGrid(1)");

    // Without the decoder window nothing is handed over.
    grid->setCurrentCell(1, 0);
    EXPECT_TRUE(RecordingDecoder::handed().empty());

    // From here on the decoder exists and is shown, so a change of the current row leads to a
    // hand-over.
    window->ShowForm(FormId::CANErrorFrm, false);
    grid->setCurrentCell(0, 0);
    grid->setCurrentCell(2, 0);
    ASSERT_EQ(RecordingDecoder::handed().size(), 2u);
    EXPECT_EQ(RecordingDecoder::handed()[0].code, 0x2310);
    EXPECT_EQ(RecordingDecoder::handed()[1].code, 0x8110);
    // The message had five data bytes and the decoder's array has six, so the last one is 0.
    EXPECT_EQ(RecordingDecoder::handed()[1].data, (std::array<std::uint8_t, 6>{0x10, 2, 3, 4, 5, 0}));
    // The list number equals the index of the grid: 1 for the received messages.
    EXPECT_EQ(RecordingDecoder::handed()[1].list, 1);
    EXPECT_EQ(RecordingDecoder::handed()[1].isVok, shell::shared().DeviceProfile) << "online: the node's profile";

    // Further messages arrive while the grid still shows the first three: the
    // bottom row still explains the message it shows.
    emergencies({0x3210, 0x4210});
    grid->setCurrentCell(0, 0);
    grid->setCurrentCell(2, 0);
    ASSERT_EQ(RecordingDecoder::handed().size(), 4u);
    EXPECT_EQ(RecordingDecoder::handed()[2].code, 0x2310);
    EXPECT_EQ(RecordingDecoder::handed()[3].code, 0x8110);

    shell::shared().Online = false;
    grid->setCurrentCell(1, 0);
    ASSERT_EQ(RecordingDecoder::handed().size(), 5u);
    EXPECT_EQ(RecordingDecoder::handed()[4].code, 0xFF00);
    // Offline there is no node whose profile could be used, so -1 is handed over in its place.
    EXPECT_EQ(RecordingDecoder::handed()[4].isVok, -1) << "offline: every bit set";
}

TEST_F(ComWindowTest, EscapeClosesTheWindowAndTheDecoder)
{
    connectAndUpload();
    VOKComFrm& w = open();
    window->ShowForm(FormId::CANErrorFrm, false);
    ASSERT_TRUE(window->ensureForm(FormId::CANErrorFrm).Active());
    // The key goes to a text box and not to the window, so this also covers the way from a control
    // to the window's own handling.
    key(text("RxPDOTxt(0)"), Qt::Key_Escape);
    EXPECT_FALSE(w.Active());
    EXPECT_FALSE(w.HasFocus);
    EXPECT_FALSE(window->ensureForm(FormId::CANErrorFrm).Active());

    // Reopened: the grids are built again from the lists.
    comm::ErrorHistoryEntry arrived;
    arrived.ErrorCode = 0x1234;
    // Pushed straight into the ring while the window is closed. No refresh is called afterwards,
    // so the row can only come from reopening.
    comm::errorHistories()[comm::EmergencyHistory].push(arrived);
    open();
    EXPECT_TRUE(w.Active());
    EXPECT_EQ(w.gridPositions(1), std::vector<int>{0});
}

// Escape closes the window from every control, the node-number box too:
// leaving the box as the window closes runs no connection rule.
TEST_F(ComWindowTest, EscapeClosesTheWindowFromEveryKindOfControl)
{
    // Not connected: leaving the node-number box would connect.
    build(ChainDescription{{ModuleDescription{}}});
    shell::shared().Online = false;
    shell::model().WorkspaceComm.NodeID = 1;
    // An answer is ready in case a question comes up, so that a connection made by mistake ends in
    // the failed checks below.
    script.answerMessage(shell::MsgResult::No);
    for (const char* name : {"IDTxt", "AllDevicesCbo", "OfflineChk", "SendCOBIDBtn", "NodeGuardTxt(0)", "SSTab1"}) {
        SCOPED_TRACE(name);
        VOKComFrm& w = open();
        ASSERT_TRUE(w.Active());
        // This local name hides the fixture's control() helper inside the loop, which is why the
        // widget is looked up through the form.
        auto* control = com().findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr);
        // Real focus is needed here: when the window closes, Qt then sends the control its own
        // focus-out event, which is just what must not connect.
        control->setFocus();
        // Both numbers are taken after opening, so only what the key causes is compared.
        const std::size_t asked = script.messages().size();
        const int listed = comm::nodeList().count();
        key(control, Qt::Key_Escape);
        // Lets the events that follow the closing arrive; a connection started by one of them
        // would still be caught.
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.Active());
        EXPECT_FALSE(w.parentWidget()->isVisible());
        EXPECT_EQ(script.messages().size(), asked);
        EXPECT_EQ(comm::nodeList().count(), listed) << "no connection";
    }
}

TEST_F(ComWindowTest, HoverTextsReachTheStatusPanel)
{
    connectAndUpload();
    open();
    // Changed after the window was opened: the hint is made when the mouse enters and reads the
    // device's image at that moment.
    shell::model().DeviceComm.TransmitPdo[1].COBIDusedByPDO = 0x281;
    shell::model().DeviceComm.GuardTime = 250;
    struct Case {
        const char* control;
        QString text;
    };
    // Identifiers appear in hex with an h and the guard time in decimal, while the limits are hex
    // in both. The hint for the node number is taken from the function that makes it, so the two
    // cannot drift apart.
    const Case cases[] = {
        {"TxPDOTxt(1)", QStringLiteral("Device value: 281h  Limit: 0 - 7FFFFFFFh")},
        {"NodeGuardTxt(0)", QStringLiteral("Device value: 250  Limit: 0 - FFFFh")},
        {"OfflineChk", QStringLiteral("With offline communication can explicit activated or deactivated")},
        {"SendCOBIDBtn", QStringLiteral("Send COB-ID of tab to device (only blue marked items will be sent)")},
        {"ComFrames(1)", QStringLiteral("Unchangable Device Informations")},
        {"IDTxt", parameters::NodeIdHint(shell::model())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(control<QWidget>(c.control), &enter);
        EXPECT_EQ(window->panel(QStringLiteral("Status"))->text(), c.text);
    }
}

// Sends the mouse through the window, unlike the test above, which sends the enter event to the
// control itself. On this way the frame around the control is entered as well, and its hint must
// not be the one that remains.
TEST_F(ComWindowTest, TheMouseOverAControlInAFrameShowsTheControlsOwnHint)
{
    connectAndUpload();
    open();
    struct Case {
        const char* control;
        QString text;
    };
    const Case cases[] = {
        {"SearchAllBtn", QStringLiteral("Searches all devices on the CAN-Bus")},
        {"ClearDeviceListBtn", QStringLiteral("Clears the devicelist except the selected devices")},
        {"OfflineChk", QStringLiteral("With offline communication can explicit activated or deactivated")},
        {"SendCOBIDBtn", QStringLiteral("Send COB-ID of tab to device (only blue marked items will be sent)")},
        {"IDTxt", parameters::NodeIdHint(shell::model())},
    };
    auto* status = window->panel(QStringLiteral("Status"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Emptied first, so a text left by the case before cannot pass for this one.
        status->setText({});
        auto* w = control<QWidget>(c.control);
        QTest::mouseMove(w, w->rect().center());
        EXPECT_EQ(status->text(), c.text);
    }

    // Where no control is, the frame speaks.
    auto* frame = control<QWidget>("ComFrames(0)");
    // A point two pixels in from the lower right corner. The check that follows proves that no
    // child covers it; if the layout changes, this fails before the hint is blamed.
    const QPoint free(frame->width() - 2, frame->height() - 2);
    ASSERT_EQ(frame->childAt(free), nullptr);
    QTest::mouseMove(frame, free);
    EXPECT_EQ(status->text(), QStringLiteral("Choose a device to communicate with by \"Search\""));
}

// The real decoder beside the window, driven with the mouse as a user drives it.
class ComWindowDecoderTest : public ComWindowTest {
protected:
    // Replaces the recording decoder put in by the base SetUp. No test has asked for the form yet
    // at this point, so the first use creates the real one, which is what the cast in decoder()
    // relies on.
    void SetUp() override
    {
        ComWindowTest::SetUp();
        shell::installFormFactory(FormId::CANErrorFrm, [] { return std::make_unique<monitor::CANErrorFrm>(); });
    }
    monitor::CANErrorFrm& decoder()
    {
        return static_cast<monitor::CANErrorFrm&>(window->ensureForm(FormId::CANErrorFrm));
    }
    // Handling one event can post others, as activation and focus changes do, so a single pass may
    // not be enough.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The position is relative to the grid's viewport, so the click goes there and not to the
    // grid. The grid's tab has to be in front and the row visible.
    static void clickRow(QTableWidget* grid, int row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
        settle();
    }
};

TEST_F(ComWindowDecoderTest, InterpretOpensTheDecoderAndTheRowsClickedInEitherGridAreExplained)
{
    connectAndUpload();
    shell::shared().PollEnabled = true;
    emergencies({0x8110, 0xFF00, 0x2310});
    comm::ReadErrorField();
    open();
    // The grids are on the third tab, and a click needs them to be on screen.
    control<QTabWidget>("SSTab1")->setCurrentIndex(2);
    settle();

    control<QPushButton>("InterpretBtn")->click();
    monitor::CANErrorFrm& d = decoder();
    ASSERT_TRUE(d.isVisible());
    // A window system that maps a new window late (X11 does) hands it the
    // focus it was given only after the communication window took it back.
    d.activateWindow();
    settle();
    ASSERT_TRUE(d.Active());
    EXPECT_EQ(QApplication::activeWindow(), window) << "the focus is back at the communication window";

    struct Case {
        int grid;
        int row;
        QString code;
        QString classText;
        // Decides whether the decoder's first list is shown, as entries of the error field have no
        // register to list.
        bool withRegister;   // an emergency message; the error field has none
    };
    const Case cases[] = {
        {1, 2, "8110", "CAN Overrun (Object lost)", true},
        {0, 0, "2310", "Current, deevice output side", false},
        {1, 1, "FF00", "Device specific", true},
        {0, 2, "8110", "CAN Overrun (Object lost)", false},
    };
    // False for the first click only, when the focus is still in the communication window. Each
    // later round starts from the decoder, so both ways of coming to the grid are covered.
    bool userFocusedTheDecoder = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid * 10 + c.row);
        if (userFocusedTheDecoder) {
            // The user was in the decoder; the window system activates the
            // window clicked into before the click arrives.
            window->activateWindow();
            settle();
        }
        clickRow(control<QTableWidget>(c.grid == 0 ? "EmergencyErrorGrid(0)" : "EmergencyErrorGrid(1)"), c.row);
        // Getting the focus back must not make the communication window close or reset the
        // decoder.
        ASSERT_TRUE(d.Active()) << "a click in the grid keeps the decoder";
        EXPECT_EQ(d.Lbl(0)->text(), c.code);
        EXPECT_EQ(d.Lbl(3)->text(), c.classText);
        EXPECT_EQ(d.ErrLst(0)->isHidden(), !c.withRegister);
        // Next time the user has clicked into the decoder first.
        d.activateWindow();
        settle();
        ASSERT_TRUE(d.isActiveWindow());
        userFocusedTheDecoder = true;
    }

    // The keyboard moves through a grid row by row, and the decoder follows.
    window->activateWindow();
    settle();
    auto* received = control<QTableWidget>("EmergencyErrorGrid(1)");
    // Puts the current row and the keyboard focus in the grid. Down then moves from row 0 to row
    // 1, the message FF00.
    clickRow(received, 0);
    QTest::keyClick(received, Qt::Key_Down);
    EXPECT_EQ(d.Lbl(0)->text(), "FF00");

    // Esc in the decoder closes it.
    QTest::keyClick(d.ErrLst(1), Qt::Key_Escape);
    EXPECT_FALSE(d.Active());
}

// Typing a number only stores it; leaving the box is what connects. The checks before and after
// leave() keep these two steps apart.
TEST_F(ComWindowTest, EnteringTheNodeNumberConnects)
{
    build(ChainDescription{{ModuleDescription{}}});
    shell::shared().Online = false;
    shell::model().WorkspaceComm.NodeID = 0;
    VOKComFrm& w = open();
    EXPECT_EQ(comm::nodeList().count(), 0);
    auto* devices = control<QComboBox>("AllDevicesCbo");
    EXPECT_FALSE(devices->isEnabled());
    EXPECT_EQ(items(devices), QStringList{"No Device connected"});

    QLineEdit* id = text("IDTxt");
    id->setText(QStringLiteral("300"));
    EXPECT_EQ(id->text(), QString::number(parameters::MaxNodeNumber())) << "clamped while typing";
    // The answer must be in place before the box is left, because the question is asked during the
    // connection.
    script.answerMessage(shell::MsgResult::Yes);
    id->setText(QStringLiteral("1"));
    EXPECT_EQ(shell::model().WorkspaceComm.NodeID, 1);
    leave(id);

    EXPECT_EQ(shell::model().DeviceComm.NodeID, 1) << "found, opened and uploaded";
    EXPECT_EQ(comm::nodeList().count(), 1);
    EXPECT_EQ(comm::commState().ComFrm.Baudrate, 500);
    const std::vector<shell::MessageRequest> asked = script.messages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("New connection"));
    // The question offers to copy the device's data to the workspace. With Yes both hold the same
    // name afterwards.
    EXPECT_EQ(shell::model().WorkspaceComm.DeviceName, shell::model().DeviceComm.DeviceName) << "Yes actualized";
    // The window shows the new node.
    EXPECT_EQ(devices->currentText(), comm::NodeList::EntryText(1, shell::model().DeviceComm.DeviceName));
    EXPECT_EQ(label("DeviceNoLbl"), QStringLiteral("1"));
    EXPECT_TRUE(w.Active());
}

// The node box to a node nobody answers at: the device information shows
// nothing of the node connected before, whose image stays as it was.
TEST_F(ComWindowTest, TheNodeBoxToAMissingNodeShowsNoDeviceOfAnother)
{
    connectAndUpload();
    // A copy and not a reference, to compare with after the attempt.
    const shell::CommData image = shell::model().DeviceComm;
    open();
    ASSERT_FALSE(label("DeviceInfoLbl(2)").isEmpty());
    script.answerMessage(shell::MsgResult::Ok);

    QLineEdit* id = text("IDTxt");
    id->setText(QStringLiteral("5"));
    leave(id);

    ASSERT_FALSE(script.messages().empty());
    EXPECT_EQ(script.messages().back().text, QStringLiteral("No answer from Node-ID 5"));
    EXPECT_EQ(label("DeviceInfoLbl(0)"), QStringLiteral("0    0"));
    // The label shows the number that was tried, although the device's image still belongs to node
    // 1.
    EXPECT_EQ(label("DeviceInfoLbl(1)"), QStringLiteral("5"));
    for (const char* name : {"DeviceInfoLbl(2)", "DeviceInfoLbl(3)", "DeviceInfoLbl(4)"})
        EXPECT_TRUE(label(name).isEmpty()) << name;
    EXPECT_EQ(shell::model().DeviceComm.NodeID, 1);
    EXPECT_EQ(shell::model().DeviceComm.DeviceName, image.DeviceName) << "node 1's image kept";
}

// The window lists, fills and shows the node list and the error histories it
// was handed, not the program's own.
TEST_F(ComWindowTest, TheWindowUsesTheNodeListAndHistoriesItWasHanded)
{
    // Both are separate from the program's own lists and are passed by reference, so the window
    // works on these very objects and the test can look into them.
    comm::NodeList nodes;
    comm::ErrorHistories histories;
    // Has to come before the window is first opened, since the form keeps the lists its factory
    // was given when the form was made.
    parameters::installParameterWindows(monitorState.DeviceActual, nodes, histories,
                                        shell::model(), shell::shared(), comm::commState().ComFrm,
                                        monitor::configurationWordReads());
    build(ChainDescription{{ModuleDescription{}}});
    shell::shared().Online = false;
    shell::model().WorkspaceComm.NodeID = 0;
    // Node 7 is not on the chain. It can only appear in the window by way of this list.
    nodes.add(7, QStringLiteral("Seven"));
    nodes.countOne();
    comm::ErrorHistoryEntry arrived;
    arrived.ErrorCode = 0x4321;
    histories[comm::EmergencyHistory].push(arrived);
    // Taken before the connection, so the check at the end shows that the program's own list did
    // not grow.
    const int programListed = comm::nodeList().count();

    VOKComFrm& w = open();
    EXPECT_EQ(label("DeviceNoLbl"), QStringLiteral("1"));
    EXPECT_EQ(items(control<QComboBox>("AllDevicesCbo")), QStringList{comm::NodeList::EntryText(7, "Seven")});
    EXPECT_EQ(w.gridPositions(1), std::vector<int>{0});
    EXPECT_EQ(label("TotalErrorsLbl(1)"), QStringLiteral("1"));

    // A connection enters its node into the handed list.
    script.answerMessage(shell::MsgResult::No);
    QLineEdit* id = text("IDTxt");
    id->setText(QStringLiteral("1"));
    leave(id);
    EXPECT_EQ(shell::model().DeviceComm.NodeID, 1) << "connected";
    EXPECT_TRUE(nodes.listed(1));
    // Node 7 from the start and node 1 from the connection.
    EXPECT_EQ(nodes.count(), 2);
    EXPECT_FALSE(comm::nodeList().listed(1));
    EXPECT_EQ(comm::nodeList().count(), programListed);
    EXPECT_EQ(label("DeviceNoLbl"), QStringLiteral("2"));
}

TEST_F(ComWindowTest, TheFirstActivationConnectsOnlyOnce)
{
    build(ChainDescription{{ModuleDescription{}}});
    shell::shared().Online = false;
    shell::model().WorkspaceComm.NodeID = 1;
    // With this option the window connects on its first activation, using the node number from the
    // workspace.
    shell::shared().Settings.OptionMasks.OptionFlags |= shell::OptionAutoConnect;
    script.answerMessage(shell::MsgResult::No);
    VOKComFrm& w = open();
    EXPECT_EQ(comm::nodeList().count(), 1);
    EXPECT_EQ(shell::model().DeviceComm.NodeID, 1);
    ASSERT_EQ(script.messages().size(), 1u);

    // Closed and opened again, offline to the window's eyes: no second connection.
    shell::shared().Online = false;
    // Set back to 0, so a second connection would show up as node 1 in the device's image as well
    // as in the number of questions.
    shell::model().DeviceComm.NodeID = 0;
    w.close();
    open();
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(shell::model().DeviceComm.NodeID, 0);
}

// The flag boxes sit inside small picture widgets, and a single frame is moved to whichever one
// has the focus.
TEST_F(ComWindowTest, AFocusedFlagBoxIsFramedWithItsPicture)
{
    connectAndUpload();
    open();
    auto* frame = control<QFrame>("FocusShp");
    for (const char* name : {"NodeGuardValidChk", "TxPDO11BitChk(2)", "SDOServerValidChk"}) {
        SCOPED_TRACE(name);
        QCheckBox* flag = box(name);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(flag, &in);
        EXPECT_FALSE(frame->isHidden());
        const QWidget* picture = flag->parentWidget();
        EXPECT_TRUE(picture->objectName().endsWith(QLatin1String("Pic")) || picture->objectName().contains("Pic("));
        EXPECT_EQ(frame->parentWidget(), picture->parentWidget());
        // One pixel wider on each side than the picture. The two rectangles can be compared only
        // because frame and picture have the same parent, as checked above.
        EXPECT_EQ(frame->geometry(), picture->geometry().adjusted(-1, -1, 1, 1));
        leave(flag);
        EXPECT_TRUE(frame->isHidden());
    }
}

TEST_F(ComWindowTest, ANodeOfAnotherTypeOpensOnlyTheRowsItHas)
{
    connectAndUpload();
    open();
    // Profile 0 stands for a node that is not one of the program's own types. The numbers of PDOs
    // and SDOs then decide which rows are open.
    shell::shared().DeviceProfile = 0;
    shell::CommData& dev = shell::model().DeviceComm;
    dev.NumOfRxPdos = 2;
    dev.NumOfTxPdos = 3;
    dev.NumOfServerSdos = 1;
    dev.DeviceType = static_cast<std::int32_t>(0x80020191u);
    com().Refresh_Form();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The names are patterns: %1 becomes the row number. With two receive PDOs, rows 0 and 1
        // are open and rows 2 and 3 are shut.
        for (const char* row : {"RxPDOTxt(%1)", "RxPDO11ValidChk(%1)", "RxPDODefaultBtn(%1)", "RxPDOTypeCbo(%1)"})
            EXPECT_EQ(control<QWidget>(QString::fromLatin1(row).arg(i).toLatin1().constData())->isEnabled(), i < 2);
        for (const char* row : {"TxPDOTxt(%1)", "TxPDO11BitChk(%1)", "InhibitTimeTxt(%1)", "InhibitTimeDefaultBtn(%1)",
                                "TxPDOTypeCbo(%1)"})
            EXPECT_EQ(control<QWidget>(QString::fromLatin1(row).arg(i).toLatin1().constData())->isEnabled(), i < 3);
    }
    // The full list has six types. When bit 30 forbids remote frames, two of them drop out and
    // four remain.
    EXPECT_EQ(codes(control<QComboBox>("TxPDOTypeCbo(2)")).size(), 6u - 2u * ((shell::model().WorkspaceComm.TransmitPdo[2].COBIDusedByPDO >> 30) & 1));
    for (const char* name : {"COBIDTxt(0)", "COBIDTxt(1)", "SDOServerValidChk", "COBIDDefaultValuesBtn(1)"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << "one server SDO only";
    }
    // The low half 0x0191 is 401. The whole value is -2147352175 as a signed number, and divided
    // by 65536 that is -32765.99, cut towards zero to -32765. A right shift would round down to
    // -32766.
    EXPECT_EQ(label("DeviceInfoLbl(0)"), QStringLiteral("401    -32765")) << "bit 31 gives a negative second number";
}

// One field of each mark kind, made to differ on the device: the controls it
// marks, online and offline. Every other control of the marks keeps the window
// background, and every mark finds its control.
TEST_F(ComWindowTest, CompareColoursMarkEachKindOfField)
{
    using shell::CobIdDiffColor;
    using shell::DiffColor;
    using shell::WindowBackgroundColor;
    connectAndUpload();
    VOKComFrm& w = open();
    ASSERT_TRUE(shell::shared().Online);
    shell::CommData& dev = shell::model().DeviceComm;
    const shell::CommData same = dev;

    // The controls listed as marked must take the given colour for the online and the offline
    // state; the other controls must keep the background.
    struct Case {
        const char* what;
        std::function<void(shell::CommData&)> change;
        std::vector<const char*> marked;
        shell::ColorCode online;
        shell::ColorCode offline;
    };
    // Ordinary fields are coloured only while online, COB-ID fields in both states. The identifier
    // and its flags are separate marks, so a difference in one flag colours just that flag's
    // picture.
    const std::vector<Case> cases = {
        {"guard time", [](shell::CommData& d) { d.GuardTime += 100; }, {"NodeGuardTxt(0)"}, DiffColor,
         WindowBackgroundColor},
        {"transmission type of the fourth transmit PDO", [](shell::CommData& d) { d.TransmitPdo[3].TransmissionType ^= 1; },
         {"TxPDOTypeCbo(3)"}, DiffColor, WindowBackgroundColor},
        {"identifier of node guarding", [](shell::CommData& d) { d.NodeGuardingID += 1; }, {"NodeGuardTxt(2)"},
         CobIdDiffColor, CobIdDiffColor},
        {"0x7FF against 0x800: identifier and format",
         [](shell::CommData& d) {
             // Both sides are set in this case: 0x800 needs 29 bits and 0x7FF fits 11, so the
             // format differs as well as the identifier, although bit 29 is clear in both.
             d.ServerSdoPar[1].COBIDClientToServer = 0x800;
             shell::model().WorkspaceComm.ServerSdoPar[1].COBIDClientToServer = 0x7FF;
         },
         {"COBIDTxt(0)", "COBID11BitPic(0)"}, CobIdDiffColor, CobIdDiffColor},
        {"format by bit 29 alone", [](shell::CommData& d) { d.TransmitPdo[1].COBIDusedByPDO ^= 0x20000000; },
         {"TxPDO11BitPic(1)"}, CobIdDiffColor, CobIdDiffColor},
        {"bit 31 of a receive PDO", [](shell::CommData& d) { d.ReceivePdo[2].COBIDusedByPDO ^= static_cast<std::int32_t>(0x80000000u); },
         {"RxPDO11ValidPic(2)"}, CobIdDiffColor, CobIdDiffColor},
        {"bit 31 of the server SDO", [](shell::CommData& d) { d.ServerSdoPar[1].COBIDServertoClient ^= static_cast<std::int32_t>(0x80000000u); },
         {"COBIDValidPic"}, CobIdDiffColor, CobIdDiffColor},
        {"bit 30 of the emergency", [](shell::CommData& d) { d.COBIDEmergencyMes ^= 0x40000000; },
         {"COBIDEmergencyGenSyncPic"}, CobIdDiffColor, CobIdDiffColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both images are put back for every case; otherwise the differences of earlier cases
        // would add up and colour more controls than listed.
        dev = same;
        shell::model().WorkspaceComm = same;
        c.change(dev);
        for (const bool online : {true, false}) {
            SCOPED_TRACE(online ? "online" : "offline");
            shell::shared().Online = online;
            w.PaintCompareColors();
            for (const monitor::ControlMark& mark :
                 monitor::CommunicationMarks(shell::model().WorkspaceComm, dev, online)) {
                const QString name =
                    mark.index < 0 ? mark.control : QStringLiteral("%1(%2)").arg(mark.control).arg(mark.index);
                SCOPED_TRACE(name.toStdString());
                QWidget* painted = w.findChild<QWidget*>(name);
                ASSERT_NE(painted, nullptr);
                const bool marked = std::any_of(c.marked.begin(), c.marked.end(),
                                                [&](const char* n) { return name == QLatin1String(n); });
                const shell::ColorCode expected = !marked ? WindowBackgroundColor : online ? c.online : c.offline;
                EXPECT_EQ(shell::BackgroundCode(*painted), expected);
                // The stored colour code and the colour in the palette are checked separately, so
                // a code that was noted but not painted is found too.
                EXPECT_EQ(painted->palette().color(QPalette::Window), shell::ColorOfCode(expected, *painted));
            }
        }
        shell::shared().Online = true;
    }
}

// The emergencies arrive over the chain in bursts between ticks: the grid keeps
// the newest 128, newest on top, each row naming its ring position.
TEST_F(ComWindowTest, TheRefreshPutsNewEmergenciesOnTopAndKeeps128)
{
    connectAndUpload();
    shell::shared().PollEnabled = true;
    VOKComFrm& w = open();
    auto* grid = control<QTableWidget>("EmergencyErrorGrid(1)");
    ASSERT_EQ(grid->rowCount(), 0);
    const comm::ErrorHistory& received = comm::errorHistories()[comm::EmergencyHistory];

    // Received offline, they wait in the ring.
    emergencies({0x1000});
    shell::shared().Online = false;
    w.RefreshErrorHistories();
    EXPECT_EQ(grid->rowCount(), 0);
    // The flag stays raised, which is what makes the first refresh after going online pick this
    // message up.
    EXPECT_TRUE(received.changed());
    shell::shared().Online = true;

    // Two more than the ring holds, so the last messages overwrite the first ones at positions 0
    // and 1.
    constexpr int total = 130;
    // Bursts of ten start at 1, 11 and so on up to 121; the last has only nine messages. Number 0
    // is the one received offline.
    for (int first = 1; first < total; first += 10) {
        std::vector<std::uint16_t> burst;
        for (int n = first; n < first + 10 && n < total; ++n)
            burst.push_back(static_cast<std::uint16_t>(0x1000 + n));
        emergencies(burst);
        w.RefreshErrorHistories();
        // The first burst gives 1 + 10 = 11 rows because the waiting message is listed along with
        // it. The last would give 121 + 9 = 130 and is held at 128.
        ASSERT_EQ(grid->rowCount(), std::min(first + static_cast<int>(burst.size()), 128));
        EXPECT_EQ(received.firstIndex(), received.writeIndex());
        EXPECT_FALSE(received.changed());
    }
    std::vector<int> expected;
    // Message n lies at ring position n % 128. Counting down from 129 to 2 gives the positions 1,
    // 0, 127, 126 and so on to 2.
    for (int n = total - 1; n >= total - 128; --n)
        expected.push_back(n % 128);
    EXPECT_EQ(w.gridPositions(1), expected);
    EXPECT_TRUE(rowText(grid, 0).startsWith(QString::number(0x1000 + total - 1, 16).toUpper() + QLatin1Char('\t')));
    // The oldest message left is 0x1000 + 130 - 128 = 0x1002, as 0x1000 and 0x1001 have been
    // overwritten.
    EXPECT_TRUE(rowText(grid, 127).startsWith(QString::number(0x1000 + total - 128, 16).toUpper() + QLatin1Char('\t')));
    // Samples the top, the middle and the bottom. Each row must match the entry at its position,
    // so rows that were not renewed when the ring wrapped round would show here.
    for (int r : {0, 64, 127})
        EXPECT_EQ(rowText(grid, r), parameters::ErrorHistoryRowText(1, received.at(expected[static_cast<std::size_t>(r)])));
    EXPECT_EQ(label("TotalErrorsLbl(1)"), QString::number(received.count()));
    EXPECT_EQ(received.count(), 128);
}

TEST_F(ComWindowTest, TheErrorFieldGridIsRebuiltOnlyWhenTheFieldWasRead)
{
    connectAndUpload();
    shell::shared().PollEnabled = true;
    emergencies({0x8110, 0x2310});
    comm::ReadErrorField();
    VOKComFrm& w = open();
    auto* field = control<QTableWidget>("EmergencyErrorGrid(0)");
    ASSERT_EQ(field->rowCount(), 2);

    // A new error on the device: the grid waits for the field to be read.
    emergencies({0x5000});
    w.RefreshErrorHistories();
    // The refresh did run, but nothing had read the field since, so the changed flag was down and
    // the grid was left alone.
    EXPECT_EQ(field->rowCount(), 2);
    EXPECT_EQ(label("TotalErrorsLbl(0)"), QStringLiteral("2"));

    comm::ReadErrorField();
    ASSERT_TRUE(comm::errorHistories()[comm::FieldHistory].changed());
    ASSERT_EQ(shell::model().DeviceComm.PreDefErrorField, 3);
    w.RefreshErrorHistories();
    // The refresh lowers the flag once it has rebuilt the grid, so the next one does not do the
    // work again.
    EXPECT_FALSE(comm::errorHistories()[comm::FieldHistory].changed());
    ASSERT_EQ(field->rowCount(), 3);
    EXPECT_EQ(w.gridPositions(0), (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(rowText(field, 0).startsWith(QStringLiteral("5000\t")));
    EXPECT_TRUE(rowText(field, 2).startsWith(QStringLiteral("8110\t")));
    EXPECT_EQ(label("TotalErrorsLbl(0)"), QStringLiteral("3"));
}

// The emergency tab's picture after each state of the two lists, in this order;
// offline it takes the first tab's picture and the grids stay.
TEST_F(ComWindowTest, TheEmergencyTabShowsWhatTheListsHold)
{
    connectAndUpload();
    shell::shared().PollEnabled = true;
    VOKComFrm& w = open();
    // The plain picture is taken from the first tab and not written out, because the emergency tab
    // is to look the same as that one.
    const QString firstTab = w.tabPicture(0);
    auto* tabs = control<QTabWidget>("SSTab1");
    struct Case {
        int fieldEntries;
        // No value means that no emergency arrives at all, which is different from a newest
        // message with code 0.
        std::optional<std::uint16_t> newestEmergency;
        QString picture;   // empty: the first tab's
    };
    // Entries in the device's field give the warning, a newest message with a code other than 0
    // gives the error, and both together give the combined picture. In CANopen code 0x0000 reports
    // that an error is gone, so it takes the error picture away even though 0x8110 is still listed
    // below it.
    const std::vector<Case> cases = {
        {2, 0x2310, "ErrorWarning"},
        {2, 0x0000, "Warning"},
        {0, 0x2310, "Error"},
        {0, 0x0000, {}},
        {0, std::nullopt, {}},
        {3, std::nullopt, "Warning"},
        {0, 0xFF00, "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldEntries);
        SCOPED_TRACE(c.newestEmergency ? static_cast<int>(*c.newestEmergency) : -1);
        // Empties the received list, so the emergencies of the case before have no part in this
        // one's picture.
        w.ClearErrorsBtn_Click(1);
        comm::ErrorHistory& field = comm::errorHistories()[comm::FieldHistory];
        field.clear();
        for (int n = 0; n < c.fieldEntries; ++n)
            field.push({});
        ASSERT_EQ(field.count(), c.fieldEntries);
        ASSERT_EQ(field.writeIndex(), c.fieldEntries);
        // Pushing alone is not relied on here: the flag is what tells the refresh that the field
        // was read anew, also when it is now empty.
        field.setChanged(true);
        // An older error comes before the message in question, so the case shows that the newest
        // one decides and not just some entry in the list.
        if (c.newestEmergency)
            emergencies({0x8110, *c.newestEmergency});
        w.RefreshErrorHistories();
        const QString expected = c.picture.isEmpty() ? firstTab : c.picture;
        EXPECT_EQ(w.tabPicture(2), expected);
        // An empty picture name has to go with an empty icon, so the tab does not keep the icon of
        // the case before.
        EXPECT_EQ(tabs->tabIcon(2).isNull(), expected.isEmpty());
    }

    // Offline with errors listed: the grids keep their rows, the tab goes plain.
    ASSERT_EQ(w.tabPicture(2), QStringLiteral("Error"));
    const int rows = control<QTableWidget>("EmergencyErrorGrid(1)")->rowCount();
    ASSERT_GT(rows, 0);
    // The last case left an error on show, so going offline has something to take away from the
    // tab.
    shell::shared().Online = false;
    w.RefreshErrorHistories();
    EXPECT_EQ(w.tabPicture(2), firstTab);
    EXPECT_EQ(tabs->tabIcon(2).isNull(), tabs->tabIcon(0).isNull());
    EXPECT_EQ(control<QTableWidget>("EmergencyErrorGrid(1)")->rowCount(), rows);
}

} // namespace
} // namespace korvane::test
