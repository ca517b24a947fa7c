// The communication window's pages over a workspace record, without widgets:
// each box edits its own field and nothing else, leaving a box marks the
// workspace where it should, and showing a field writes only what it names.
#include "parameters/com_page_model.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::parameters {
namespace {

using shell::CommData;

// Names one COB-ID box: the kind of field plus, for PDOs, the row from 0 to 3. The other kinds use
// index 0.
struct BoxId {
    CobIdField kind;
    int index;
};

// The twelve COB-ID boxes.
const BoxId kCobIdBoxes[] = {
    {CobIdField::Emergency, 0},    {CobIdField::NodeGuarding, 0}, {CobIdField::SdoClientToServer, 0},
    {CobIdField::SdoServerToClient, 0}, {CobIdField::ReceivePdo, 0}, {CobIdField::ReceivePdo, 1},
    {CobIdField::ReceivePdo, 2},   {CobIdField::ReceivePdo, 3},   {CobIdField::TransmitPdo, 0},
    {CobIdField::TransmitPdo, 1},  {CobIdField::TransmitPdo, 2},  {CobIdField::TransmitPdo, 3},
};

// Label for failure traces, kind and index as numbers with a slash between them.
std::string name(const BoxId& box) { return std::to_string(static_cast<int>(box.kind)) + "/" + std::to_string(box.index); }

// The page works directly on the three members declared before it, so tests edit the records and
// the flag and then look at what the page made of them.
class ComPageModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every COB-ID different, with bits 31 and 30 set, so a write to the wrong field shows.
        int n = 0;
        // The twelve boxes get 0xC0000101 to 0xC000010C, in the order of the list.
        for (const BoxId& box : kCobIdBoxes)
            CobIdFields::field(workspace, box.kind, box.index) = static_cast<std::int32_t>(0xC0000100u) + ++n;
        // The first server SDO has no edit box; its identifier is set for the test of the texts
        // that are shown only.
        workspace.ServerSdoPar[0].COBIDClientToServer = 0x601;
        workspace.NodeID = 5;
        workspace.GuardTime = 100;
        workspace.LifeTimeFactor = 3;
        for (int i = 0; i < 4; ++i)
            workspace.TransmitPdo[static_cast<std::size_t>(i)].InhibitTime = 10 + i;
    }

    CommData workspace;
    CommData device;
    bool changed = false;
    // Declared last because members are initialised in order: the records and the flag must exist
    // before the page receives them.
    ComPageModel page{workspace, device, changed};
};

TEST_F(ComPageModelTest, TypingIntoACobIdBoxWritesOnlyItsOwnField)
{
    struct Typed {
        const char* text;
        std::uint32_t identifierAndFormat;   // bits 0..29 after the edit
        bool checked;
        bool enabled;
    };
    // One text fits 11 bits and the other does not: 0x800 is just above 0x7FF, so bit 29 is added
    // and the format box is disabled.
    const Typed typed[] = {{"1a", 0x01A, true, true}, {"800", 0x20000800, false, false}};
    const CommData start = workspace;
    for (const BoxId& box : kCobIdBoxes) {
        for (const Typed& t : typed) {
            SCOPED_TRACE(name(box) + " " + t.text);
            // Going back to the same record keeps bit 29, set by typing "800", out of the other
            // edits; a short identifier would not clear it.
            workspace = start;
            CommData expected = workspace;
            // Bits 31 and 30 were set beforehand and have to survive typing, so "800" ends as
            // 0xE0000800.
            CobIdFields::field(expected, box.kind, box.index) =
                static_cast<std::int32_t>(0xC0000000u | t.identifierAndFormat);
            const CobIdTextResult result = page.typeCobId(box.kind, box.index, QString::fromLatin1(t.text));
            // Compares the whole record, which also catches a write to one of the other boxes.
            EXPECT_TRUE(workspace == expected);
            EXPECT_EQ(result.bitBoxChecked, t.checked);
            EXPECT_EQ(result.bitBoxEnabled, t.enabled);
            EXPECT_FALSE(changed) << "typing does not mark the workspace";
        }
    }
}

TEST_F(ComPageModelTest, LeavingACobIdBoxShowsTheIdentifierAndMarksWhereItShould)
{
    for (const BoxId& box : kCobIdBoxes) {
        SCOPED_TRACE(name(box));
        changed = false;
        const CommData before = workspace;
        // Reading stops at the x, and the text on leaving is built from the number, so the leading
        // zero is gone and the letter is a capital.
        page.typeCobId(box.kind, box.index, QStringLiteral("0a1xyz"));
        EXPECT_EQ(page.leaveCobId(box.kind, box.index), QStringLiteral("A1"));
        // Emergency and the two SDO kinds do not mark the workspace when left; the test spells the
        // rule out and does not ask LeavingMarksChanged, which could be wrong in the same way.
        const bool marks = box.kind == CobIdField::NodeGuarding || box.kind == CobIdField::ReceivePdo
                        || box.kind == CobIdField::TransmitPdo;
        EXPECT_EQ(changed, marks);
        EXPECT_EQ(static_cast<std::uint32_t>(CobIdFields::field(workspace, box.kind, box.index)), 0xC00000A1u);
        // Takes back the typed change, so that a remaining difference can only be something
        // written elsewhere.
        CobIdFields::field(workspace, box.kind, box.index) = CobIdFields::field(before, box.kind, box.index);
        EXPECT_TRUE(workspace == before) << "leaving writes no field";
    }
}

TEST_F(ComPageModelTest, FlagBoxesSetTheirBitsAndShowThem)
{
    struct Case {
        const char* what;
        FlagBox box;
        BoxId field;
        std::uint32_t before;
        bool checked;
        std::uint32_t after;
        // Can differ from the box as clicked: ticking 11-bit for 0x800 is refused, and the refresh
        // shows it unticked again.
        bool shown;   // the box as a refresh shows it then
    };
    // Bit 31 is used in opposite senses. Ticking the valid box clears it, 0x80000705 to 0x705,
    // while ticking consume sync on the emergency field sets it, 0x85 to 0x80000085. Generate sync
    // follows bit 30 directly.
    const Case cases[] = {
        {"11-bit unticked", FlagBox::Format, {CobIdField::ReceivePdo, 2}, 0x00000181, false, 0x20000181, false},
        {"11-bit ticked", FlagBox::Format, {CobIdField::NodeGuarding, 0}, 0x20000705, true, 0x00000705, true},
        {"11-bit ticked, a long identifier stays extended", FlagBox::Format, {CobIdField::TransmitPdo, 3}, 0x20000800,
         true, 0x20000800, false},
        {"valid unticked", FlagBox::Valid, {CobIdField::TransmitPdo, 1}, 0x00000281, false, 0x80000281, false},
        {"valid ticked", FlagBox::Valid, {CobIdField::NodeGuarding, 0}, 0x80000705, true, 0x00000705, true},
        {"consume sync ticked sets bit 31", FlagBox::ConsumeSync, {CobIdField::Emergency, 0}, 0x00000085, true,
         0x80000085, true},
        {"generate sync unticked clears bit 30", FlagBox::GenerateSync, {CobIdField::Emergency, 0}, 0x40000085, false,
         0x00000085, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A reference into the workspace, so the start value has to be assigned before the
        // expected record is copied from it.
        std::int32_t& field = CobIdFields::field(workspace, c.field.kind, c.field.index);
        field = static_cast<std::int32_t>(c.before);
        CommData expected = workspace;
        CobIdFields::field(expected, c.field.kind, c.field.index) = static_cast<std::int32_t>(c.after);
        changed = false;
        page.setFlag(c.box, c.field.kind, c.field.index, c.checked);
        EXPECT_TRUE(workspace == expected);
        EXPECT_FALSE(changed) << "flag boxes do not mark the workspace";
        EXPECT_EQ(page.flagChecked(c.box, c.field.kind, c.field.index), c.shown);
    }

    // The second server SDO's valid box stands for both COB-IDs, from either field.
    shell::ServerSdoPar& sdo = workspace.ServerSdoPar[1];
    // One identifier is valid and the other has bit 31 set, the mixed state in which the shared
    // box cannot describe both.
    sdo.COBIDClientToServer = 0x781;
    sdo.COBIDServertoClient = static_cast<std::int32_t>(0x80000681u);
    for (const CobIdField kind : {CobIdField::SdoClientToServer, CobIdField::SdoServerToClient})
        EXPECT_FALSE(page.flagChecked(FlagBox::Valid, kind, 0)) << "shown unticked while one is not valid";
    // Ticking from the server-to-client side clears bit 31 there and leaves the partner, which was
    // already valid, as it is.
    page.setFlag(FlagBox::Valid, CobIdField::SdoServerToClient, 0, true);
    EXPECT_EQ(sdo.COBIDClientToServer, 0x781);
    EXPECT_EQ(sdo.COBIDServertoClient, 0x681);
    EXPECT_TRUE(page.flagChecked(FlagBox::Valid, CobIdField::SdoClientToServer, 0));
    // Unticking from the other side sets bit 31 in both fields and keeps both identifiers.
    page.setFlag(FlagBox::Valid, CobIdField::SdoClientToServer, 0, false);
    EXPECT_EQ(static_cast<std::uint32_t>(sdo.COBIDClientToServer), 0x80000781u);
    EXPECT_EQ(static_cast<std::uint32_t>(sdo.COBIDServertoClient), 0x80000681u);
}

TEST_F(ComPageModelTest, DefaultsForNode5)
{
    struct Case {
        BoxId box;
        std::int32_t value;
        bool marks;
    };
    // The values follow from NodeID 5 of the fixture, for example 0x180 + 5 + 3 * 0x100 = 0x485
    // for transmit PDO 3.
    const Case cases[] = {
        {{CobIdField::Emergency, 0}, 0x85, false},
        {{CobIdField::NodeGuarding, 0}, 0x705, true},
        {{CobIdField::SdoClientToServer, 0}, 0x785, false},
        {{CobIdField::SdoServerToClient, 0}, 0x685, false},
        {{CobIdField::ReceivePdo, 2}, 0x405, true},
        {{CobIdField::TransmitPdo, 3}, 0x485, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.box));
        // Every field starts with all three flags set.
        for (const BoxId& box : kCobIdBoxes)
            CobIdFields::field(workspace, box.kind, box.index) = static_cast<std::int32_t>(0xE0000901u);
        CommData expected = workspace;
        // The default replaces the flags along with the identifier, so nothing of 0xE0000901
        // remains.
        CobIdFields::field(expected, c.box.kind, c.box.index) = c.value;
        // The two SDO identifiers share one valid box, so making one valid does the same for its
        // partner: 0xE0000901 without bit 31 is 0x60000901. Its identifier and the other flags
        // stay.
        if (c.box.kind == CobIdField::SdoClientToServer)
            expected.ServerSdoPar[1].COBIDServertoClient = 0x60000901;
        if (c.box.kind == CobIdField::SdoServerToClient)
            expected.ServerSdoPar[1].COBIDClientToServer = 0x60000901;
        changed = false;
        page.restoreDefault(c.box.kind, c.box.index);
        EXPECT_TRUE(workspace == expected) << "the second server SDO's other COB-ID only loses bit 31";
        EXPECT_EQ(changed, c.marks);
        // The defaults fit 11 bits and have bit 29 clear, so the format box comes back ticked
        // although the field started as extended.
        EXPECT_EQ(page.showCobId(c.box.kind, c.box.index).formatChecked, true);
    }
}

TEST_F(ComPageModelTest, NumberBoxesClampWhileTypingAndMarkOnLeaving)
{
    struct Case {
        NumberField kind;
        int index;
        const char* typed;
        // Picks the tested field out of a given record. The lambdas spell out the reference return
        // type because a deduced one would be a plain value, and the expected record could not be
        // changed through it.
        std::function<std::int32_t&(CommData&)> field;
        std::int32_t value;
    };
    const Case cases[] = {
        {NumberField::GuardTime, 0, "40000", [](CommData& c) -> std::int32_t& { return c.GuardTime; }, 30000},
        {NumberField::InhibitTime, 2, "70000",
         [](CommData& c) -> std::int32_t& { return c.TransmitPdo[2].InhibitTime; }, 65535},
        {NumberField::InhibitTime, 0, "12ms", [](CommData& c) -> std::int32_t& { return c.TransmitPdo[0].InhibitTime; },
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CommData expected = workspace;
        c.field(expected) = c.value;
        changed = false;
        // The limit applies while typing: "70000" is stored as 65535 before the box is left, and
        // the changed flag stays false until then.
        page.typeNumber(c.kind, c.index, QString::fromLatin1(c.typed));
        EXPECT_TRUE(workspace == expected);
        EXPECT_FALSE(changed);
        // Leaving returns the stored number, so "12ms" is replaced by "12". It sets the changed
        // flag but writes no field.
        EXPECT_EQ(page.leaveNumber(c.kind, c.index), QString::number(c.value));
        EXPECT_TRUE(changed);
        EXPECT_TRUE(workspace == expected);
    }
    // Checked apart from the table, through the text shown without leaving the box.
    page.typeNumber(NumberField::LifeTimeFactor, 0, QStringLiteral("300"));
    EXPECT_EQ(workspace.LifeTimeFactor, 255);
    EXPECT_EQ(page.numberText(NumberField::LifeTimeFactor, 0), QStringLiteral("255"));

    changed = false;
    // Row 1 started at 11. The default button sets 0 and marks the workspace at once, with no
    // leaving needed.
    page.restoreInhibitTimeDefault(1);
    EXPECT_EQ(workspace.TransmitPdo[1].InhibitTime, 0);
    EXPECT_EQ(page.numberText(NumberField::InhibitTime, 1), QStringLiteral("0"));
    EXPECT_TRUE(changed);
}

// Showing a field reads it; only the 29-bit mark of a long identifier is written.
TEST_F(ComPageModelTest, ShowingAFieldWritesOnlyTheFormatMark)
{
    struct Case {
        std::uint32_t field;
        std::uint32_t after;
        CobIdView view;
    };
    // In the second row 0x800 does not fit 11 bits, so showing it adds bit 29: 0x40000800 becomes
    // 0x60000800 and the box is disabled. In the third row a short identifier already marked
    // extended is left alone, with the box unticked but still usable.
    const Case cases[] = {
        {0x80000181, 0x80000181, {QStringLiteral("181"), true, true}},
        {0x40000800, 0x60000800, {QStringLiteral("800"), false, false}},
        {0x20000181, 0x20000181, {QStringLiteral("181"), false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        workspace.TransmitPdo[2].COBIDusedByPDO = static_cast<std::int32_t>(c.field);
        CommData expected = workspace;
        expected.TransmitPdo[2].COBIDusedByPDO = static_cast<std::int32_t>(c.after);
        // Must run before the comparison of the records, since the format mark is written by this
        // call.
        const CobIdView view = page.showCobId(CobIdField::TransmitPdo, 2);
        EXPECT_EQ(view.text, c.view.text);
        EXPECT_EQ(view.formatChecked, c.view.formatChecked);
        EXPECT_EQ(view.formatEnabled, c.view.formatEnabled);
        EXPECT_EQ(page.flagChecked(FlagBox::Format, CobIdField::TransmitPdo, 2), c.view.formatChecked);
        EXPECT_TRUE(workspace == expected);
    }

    // A number beyond its box's limit is shown as it is and stays.
    workspace.GuardTime = 40000;
    const CommData before = workspace;
    EXPECT_EQ(page.numberText(NumberField::GuardTime, 0), QStringLiteral("40000"));
    EXPECT_TRUE(workspace == before);
    EXPECT_FALSE(changed);
}

TEST_F(ComPageModelTest, ATypeListSelectsTheHeldTypeOrReplacesIt)
{
    struct Case {
        const char* what;
        bool online;
        std::int32_t profile;
        std::uint8_t held;
        std::vector<int> offered;
        // A position in the offered list and not a type code: 254 in the list of 253 and 254 is
        // position 1.
        int selected;
        std::uint8_t after;
    };
    // A held type that is not offered is replaced in the workspace by the first one offered. Type
    // 1 with the list 253 and 254 therefore selects position 0 and stores 253, while 254 is found
    // at position 1 and kept.
    const Case cases[] = {
        {"offline every type, the held one kept", false, 100, 1, {0, 1, 252, 253, 254, 255}, 1, 1},
        {"offline, a type no list offers gives way to the first", false, 100, 7, {0, 1, 252, 253, 254, 255}, 0, 0},
        {"one of the program's modules", true, 100, 1, {253, 254}, 0, 253},
        {"one of the program's modules, 254 held", true, 100, 254, {253, 254}, 1, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell::PdoCommPar& pdo = workspace.ReceivePdo[2];
        pdo.COBIDusedByPDO = 0x381;   // remote frames allowed
        pdo.TransmissionType = c.held;
        CommData expected = workspace;
        expected.ReceivePdo[2].TransmissionType = c.after;
        // False asks for the receive PDO's list; chooseType below passes true to reach the
        // transmit PDO.
        const TypeListView view = page.showTypeList(false, 2, c.online, c.profile);
        std::vector<int> codes;
        for (const TransmissionType& t : view.offered)
            codes.push_back(t.code);
        EXPECT_EQ(codes, c.offered);
        EXPECT_EQ(view.selected, c.selected);
        EXPECT_TRUE(workspace == expected);
    }
    page.chooseType(true, 3, 252);
    EXPECT_EQ(workspace.TransmitPdo[3].TransmissionType, 252);
    // The same row of the receive PDOs still holds its initial 0, so the choice went to the
    // transmit side alone.
    EXPECT_EQ(workspace.ReceivePdo[3].TransmissionType, 0);
}

TEST_F(ComPageModelTest, RowsAndTheSecondServerSdoOpenByTheConnectedNode)
{
    // Two receive PDOs are fewer than the four rows of the page and nine transmit PDOs are more,
    // so one count limits the rows and the other has to be capped.
    device.NumOfRxPdos = 2;
    device.NumOfTxPdos = 9;
    device.NumOfServerSdos = 1;
    struct Case {
        bool online;
        std::int32_t profile;
        // Row numbers counted from 0, receive first and then transmit: two receive PDOs open rows
        // 0 and 1, and nine transmit PDOs end at row 3.
        std::array<int, 2> lastOpen;
        bool sdo;
    };
    // Offline and with profile 100 the reported counts are ignored. With profile 0 they decide,
    // and a single server SDO leaves the second one closed.
    const Case cases[] = {
        {false, 0, {3, 3}, true},
        {true, 100, {3, 3}, true},
        {true, 0, {1, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.online * 1000 + c.profile);
        EXPECT_EQ(page.lastOpenPdoRows(c.online, c.profile), c.lastOpen);
        EXPECT_EQ(page.secondServerSdoOpen(c.online, c.profile), c.sdo);
    }
    device.NumOfServerSdos = 2;
    EXPECT_TRUE(page.secondServerSdoOpen(true, 0));
}

TEST_F(ComPageModelTest, HintsShowTheDeviceImage)
{
    // Bits 31 and 29 are set to show that the hint gives the bare identifier, 281h.
    device.TransmitPdo[1].COBIDusedByPDO = static_cast<std::int32_t>(0xA0000281u);
    device.NodeGuardingID = 0x705;
    device.GuardTime = 250;
    // The workspace holds 13 in this row, so a hint taken from the wrong record would be noticed.
    device.TransmitPdo[3].InhibitTime = 9;
    EXPECT_EQ(page.cobIdHint(CobIdField::TransmitPdo, 1), QStringLiteral("Device value: 281h  Limit: 0 - 7FFFFFFFh"));
    EXPECT_EQ(page.cobIdHint(CobIdField::NodeGuarding, 0), QStringLiteral("Device value: 705h  Limit: 0h - 1FFFFFFFh"));
    EXPECT_EQ(page.numberHint(NumberField::GuardTime, 0), QStringLiteral("Device value: 250  Limit: 0 - FFFFh"));
    EXPECT_EQ(page.numberHint(NumberField::InhibitTime, 3), QStringLiteral("Device value: 9  Limit: 0 - 7FFFFFFFh"));
}

// What the page shows and never edits: the device information, read from the
// device image (type) and the workspace (the rest), and the first server
// SDO's identifiers without their flag bits.
TEST_F(ComPageModelTest, TheShownOnlyTextsComeFromTheirOwnFields)
{
    // The low half 0x0191 is 401. The second number is the signed 32-bit value divided by 65536
    // and cut toward zero: about -32765.99 becomes -32765, where an arithmetic shift would give
    // -32766.
    device.DeviceType = static_cast<std::int32_t>(0x80020191u);
    // Differs from the device's type on purpose; taken from here, the text would begin with 402.
    workspace.DeviceType = 0x00070192;
    workspace.DeviceName = QStringLiteral("VOK 40");
    workspace.HWVersion = QStringLiteral("HW 2");
    workspace.SWVersion = QStringLiteral("SW 3.1");
    // Shown in decimal, so 0x81 is expected as 129. The "5" in the second place is the node number
    // set by the fixture.
    workspace.ErrorReg = 0x81;
    const std::array<QString, 6> expected = {QStringLiteral("401    -32765"), QStringLiteral("5"),
                                             QStringLiteral("VOK 40"), QStringLiteral("HW 2"),
                                             QStringLiteral("SW 3.1"), QStringLiteral("129")};
    EXPECT_EQ(page.deviceInformation(), expected);
    // A positive type has no rounding question: 0x0192 is 402 and the high half is 2.
    device.DeviceType = 0x00020192;
    EXPECT_EQ(page.deviceInformation()[0], QStringLiteral("402    2"));

    workspace.ServerSdoPar[0].COBIDServertoClient = static_cast<std::int32_t>(0x80000581u);
    // A different value in the device image; the expected 601 is the workspace's identifier from
    // SetUp, and 581 is 0x80000581 without bit 31.
    device.ServerSdoPar[0].COBIDClientToServer = 0x611;
    const std::array<QString, 2> sdo = {QStringLiteral("601"), QStringLiteral("581")};
    EXPECT_EQ(page.firstServerSdoTexts(), sdo);
}

} // namespace
} // namespace korvane::parameters
